#pragma once
// The archive viewer's chromatogram pane: the archive list above, a small
// chart of the chromatogram selected in it below (9/16 of the pane's width).
#include <functional>
#include <vector>

#include "ZrCDS/ProcessView/ZrChromController_Archive.h"
#include "ZrCDS/ProcessView/ZrProcessChartController.h"
#include "ZrUI/Pane/CPaneWnd.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/ZrChart/ZrChartPane.h"

class IC_Chromatogram;

class ZrChromPane_Archive : public CPaneWnd {
    Q_OBJECT
public:
    ZrChromPane_Archive();
    ~ZrChromPane_Archive() override;

    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    void Resize(int cx, int cy);

    void SetCBChoose(std::function<void(IC_Chromatogram*)> func);
    void SetCBDblClk(std::function<void(IC_Chromatogram*)> func);
    void SetCBBatchOverLap(std::function<void(std::vector<IC_Chromatogram*>&)> func);

    // Reveals and selects the chromatogram in the list and shows it on the chart.
    void OpenChrom(IC_Chromatogram* chrom);
    // The chromatogram on the chart, or an empty chart for null.
    void UpdateChrom(IC_Chromatogram* chrom);
    // The list and the chart emptied, nothing open: the archive is about to
    // be read again.
    void Clear();
    // The list filled anew from the archive, the chart emptied, nothing open.
    void Reload();

    ZrChromController_Archive& GetController() { return m_controller; }
    ZrProcessChartController& GetChartController() { return m_chartController; }
    CEditReportPane& GetListPane() { return m_listPane; }
    ZrChartPane& GetChartPane() { return m_chartPane; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    ZrChromController_Archive m_controller;
    ZrProcessChartController m_chartController;
    CEditReportPane m_listPane;
    ZrChartPane m_chartPane;
    bool m_bCreated = false;
};
