#pragma once
// The chromatogram processing window: the document over one chromatogram
// with its unsaved re-integration, the chart above (which can overlay other
// chromatograms) and the nine result and parameter tabs below.
#include <QSplitter>
#include <functional>
#include <memory>
#include <vector>

#include "OrvelLab/ZrFrameDoc/CZrChartView.h"
#include "ZrUI/Tab/CTabCtrlController.h"
#include "ZrUI/Tab/CTabCtrlPane.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrTool/platform/ZrWinTypes.h"

class CICTaskReportControler;
class IC_Calibrate_ProcessWnd;
class IC_Chromatogram;
class IC_Seq;
class IntegralParameter_DlgProcess;
class ZrChromOpReportController;
class ZrChromResultReportController;
class ZrChrom_EventListenerOpCmd;
class ZrMethodTabController;
class ZrMultiChromProcessChartController;
class ZrProcessCmd;
class ZrProcessNoiseDriftWnd;
class ZrProcessSSTWnd;
class ZrProcessSummaryWnd;

class CZrChromProcessDoc : public CZrICDoc {
    Q_OBJECT
public:
    CZrChromProcessDoc();
    ~CZrChromProcessDoc() override;

    IC_Chromatogram* GetChrom() const;
    void UpdateTitle() override;
    void SetObject(IC_Object* object) override;
    // Marks the chromatogram unsaved as well.
    void SetModified() override;
    // The stored integration replaces the one in memory.
    void DiscardChanges() override;
    // Commits an edit left open in the operation table, asks a reason,
    // stores the integration and, once stored, audits it.
    bool DoFileSave() override;
    // False for a document whose changes are neither tracked nor saved:
    // its pages get no modified or process callback.
    virtual bool IsTracked() const { return true; }

    std::vector<IC_Chromatogram*> m_overlap;  // pointers not owned
    bool m_bOverlap = false;
};

// The processing chart of the document's chromatogram.
class CZrChromProcessView : public CZrChartView {
    Q_OBJECT
public:
    explicit CZrChromProcessView(CZrICDoc* doc);
    ~CZrChromProcessView() override;

    CZrChromProcessDoc* GetProcessDoc() const;
    ZrMultiChromProcessChartController* GetChart() const;
    void CreateController() override;
    void OnInitialUpdate() override;
    void OnUpdate(CZrView* sender) override;
    QString GetLabelName(int index);
    // 1697 to 1701 toggle a label or display switch.
    void OnLabelCommand(int id);
    bool IsLabelChecked(int id) const;
    // The chart command to run; owned until it ends.
    void SetCurrentCommand(ZrProcessCmd* cmd);
    ZrProcessCmd* GetCurrentCommand() const { return m_pCmd; }
    void UnDo();
    void ReDo();
    // Ends a pending range pick unless the focus went to the chart or view.
    void OnKillFocusTo(QWidget* gaining);

private:
    void OnCmdDone(ZrProcessCmd* cmd);
    void StepOps(bool undo);

    ZrProcessCmd* m_pCmd = nullptr;  // owned
};

// The tabs below the chart. The result table and the integration page are
// made with the tabs; every other page when its tab is first chosen or the
// page is first asked for.
class ZrProcessTabController : public CTabCtrlController {
public:
    // The tabs, in their order.
    enum Tab { kSummary, kResults, kIntegral, kCalibrate, kMethod, kSST, kNoise, kOps, kTasks };
    // Untracked, the integration page gets no process callback.
    explicit ZrProcessTabController(IC_Chromatogram* chrom, bool tracked = true);
    ~ZrProcessTabController() override;

    void InitTab() override;
    void OnSelChanged(int index) override;
    void UpdateChrom(IC_Chromatogram* chrom);
    // The result table, operation list and summary table show anew.
    void RefreshGrids();
    // The suitability test page, once made, shows the chromatogram's anew.
    void RefreshSST();
    // An edit left open in the operation table is committed, as leaving its
    // row commits it.
    void CommitEdits();

    IC_Chromatogram* GetChrom() const { return m_pChrom; }
    ZrProcessSummaryWnd* GetSummary();
    ZrChromResultReportController* GetResults() const { return m_pResults.get(); }
    ZrProcessNoiseDriftWnd* GetNoise();
    IntegralParameter_DlgProcess* GetIntegral();
    ZrChromOpReportController* GetOps();
    ZrProcessSSTWnd* GetSST();

    std::function<void()> m_fnModified;

private:
    // The page of tab index, made now if it was not yet.
    QWidget* Page(int index);
    QWidget* MakePage(int index);
    void Listen();
    void StopListening();

    // The chromatogram the pages show, marked shown for the store retry
    // (IC_Chromatogram::SetShown). Declared first: the mark goes only after
    // every page has let go of its method and peaks.
    struct ShownMark {
        IC_Chromatogram* chrom = nullptr;
        ~ShownMark();
        // Marks next; answers the one marked before, which stays marked.
        IC_Chromatogram* Take(IC_Chromatogram* next);
    };
    ShownMark m_shown;
    IC_Chromatogram* m_pChrom;
    bool m_bTracked;
    std::unique_ptr<ZrProcessSummaryWnd> m_pSummary;
    CEditReportPane m_resultPane;
    std::unique_ptr<ZrChromResultReportController> m_pResults;
    std::unique_ptr<ZrProcessNoiseDriftWnd> m_pNoise;
    std::unique_ptr<IntegralParameter_DlgProcess> m_pIntegral;
    std::unique_ptr<IC_Calibrate_ProcessWnd> m_pCalibrate;
    std::unique_ptr<CTabCtrlPane> m_pMethodPane;
    std::unique_ptr<ZrMethodTabController> m_pMethod;
    std::unique_ptr<CEditReportPane> m_pOpPane;
    std::unique_ptr<ZrChromOpReportController> m_pOps;
    std::unique_ptr<ZrProcessSSTWnd> m_pSST;
    std::unique_ptr<CEditReportPane> m_pTaskPane;
    std::unique_ptr<CICTaskReportControler> m_pTasks;
    // The sequence the tabs were made for (the sequence page's).
    IC_Seq* m_pSeq = nullptr;
    ZrChrom_EventListenerOpCmd* m_pListener = nullptr;  // owned
    IC_Chromatogram* m_pListened = nullptr;
};

// The tab pane under the chart.
class CZrChromProcessView2 : public CZrView {
    Q_OBJECT
public:
    explicit CZrChromProcessView2(CZrICDoc* doc);
    ~CZrChromProcessView2() override;

    void OnInitialUpdate() override;
    void OnUpdate(CZrView* sender) override;
    void ShowSummaryCompound(const std::string& name);
    ZrProcessTabController* GetTabs() const { return m_pTabs.get(); }
    CTabCtrlPane& GetPane() { return m_pane; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    CTabCtrlPane m_pane;
    std::unique_ptr<ZrProcessTabController> m_pTabs;
};

// The processing window's content: the chart above the tabs, half each.
class CZrSplitChildFrame_Process : public CZrView {
    Q_OBJECT
public:
    explicit CZrSplitChildFrame_Process(CZrICDoc* doc);
    ~CZrSplitChildFrame_Process() override;

    void OnInitialUpdate() override;
    CZrChromProcessView* GetChartView() const { return m_pChart; }
    CZrChromProcessView2* GetTabView() const { return m_pTabs; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QSplitter* m_pSplitter;
    CZrChromProcessView* m_pChart;
    CZrChromProcessView2* m_pTabs;
};

class IC_Task;
class QLabel;
class ZrWndBinding;

// The messages the processing panes post to a main window about the
// processing window `active` returns (null: none): 7634 to 7636, the noise
// and drift picks, 7646, 7647 and 7692.
void BindProcessPaneMessages(ZrWndBinding* wnd, std::function<CZrSplitChildFrame_Process*()> active);
// The integration-parameter page's threshold and timed-integration range
// picks on the active processing chart (the workstation only).
void BindIntegralPickMessages(ZrWndBinding* wnd, std::function<CZrSplitChildFrame_Process*()> active);
// The chromatogram of a task to open: its only one, else the user's choice
// (null when cancelled or none).
IC_Chromatogram* ChooseTaskChrom(IC_Task* task, QWidget* parent);
// Loads the details of a chromatogram to open for processing; when they
// cannot be loaded, tells the user why and answers false (nothing opens).
bool LoadChromToProcess(IC_Chromatogram* chrom, QWidget* parent);
// The chart's cursor readout (wParam the point, lParam whether shown) in
// the unit of the chromatogram under the pointer.
void ShowChartReadout(QLabel* readout, WPARAM wParam, LPARAM lParam, CZrSplitChildFrame_Process* frame);
