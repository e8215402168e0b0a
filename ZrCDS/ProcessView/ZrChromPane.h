#pragma once
// The docking pane of the current project's chromatograms: the list above,
// a preview of the chromatogram selected in it below (16:9 of the pane's
// width), and the search dialog.
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

#include "ZrCDS/ProcessView/ZrProcessChartController.h"
#include "ZrUI/Pane/CPaneWnd.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/ZrChart/ZrChartPane.h"

class IC_Chromatogram;
class ZrAllChromReportController;
class ZrChromQueryDlg;
class ZrChromQueryInfo;
class ZrProject;

class ZrChromPane : public CPaneWnd {
    Q_OBJECT
public:
    ZrChromPane();
    ~ZrChromPane() override;

    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    void Resize(int cx, int cy);

    void SetCBSetTitle(std::function<void(QString&)> func);
    void SetCBChoose(std::function<void(IC_Chromatogram*)> func);
    void SetCBDblClk(std::function<void(IC_Chromatogram*)> func);
    void SetCBBatchSST(std::function<void(std::vector<IC_Chromatogram*>&)> func);
    void SetCBBatchOverLap(std::function<void(std::vector<IC_Chromatogram*>&)> func);
    void SetCBSearch(std::function<void()> func);

    void SetCurProject(ZrProject* project);
    void RenameProject(ZrProject* project);
    void OpenChrom(IC_Chromatogram* chrom);
    // The preview shows the chromatogram; null empties it.
    void UpdateChrom(IC_Chromatogram* chrom);
    void Query(ZrChromQueryInfo* info);
    void QueryAll();
    void OnSearch();
    // A chromatogram was finished: the list adds the new ones. Under an
    // open menu it waits for the menu to close, since the menu's action
    // takes the row under the click.
    void AddNewChroms();

    ZrAllChromReportController* GetController() const { return m_pController; }
    CEditReportPane& GetListPane() { return m_listPane; }
    ZrChartPane& GetPreviewPane() { return m_previewPane; }
    ZrProcessChartController& GetPreviewController() { return m_previewController; }
    ZrChromQueryDlg* GetQueryDlg() const { return m_pQueryDlg; }
    // What the preview shows, or null.
    IC_Chromatogram* GetPreviewChrom() const { return m_previewController.GetChrom(); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    CEditReportPane m_listPane;
    ZrAllChromReportController* m_pController;
    ZrProcessChartController m_previewController;
    ZrChartPane m_previewPane;
    bool m_bCreated = false;
    ZrChromQueryDlg* m_pQueryDlg;
    std::function<void(QString&)> m_cbTitle;
    // Runs AddNewChroms again while a menu holds it back.
    QTimer m_addLater;
};
