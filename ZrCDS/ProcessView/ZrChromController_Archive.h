#pragma once
// The archive viewer's chromatogram list: one row per archived sequence,
// under it its chromatograms; not restricted to a project. Runs on the
// user-interface thread.
#include "ZrCDS/ProcessView/ZrAllChromReportController.h"

class ZrChromController_Archive : public ZrAllChromReportController {
public:
    ZrChromController_Archive();

    // The sequences of the archive database, in the archive manager's order.
    bool FillReport() override;
    // "谱图叠加" only, with the view right.
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;
    // The list filled anew from the archive manager, the open chromatogram
    // revealed again.
    void OnSync() override;
    // No rows and nothing open, before the archive managers read their
    // lists again: every row points into the old ones.
    void Clear();
    // The rows made anew once the managers have read their lists again;
    // nothing is open.
    void Reload();
};
