#pragma once
// The workstation's one top-level window: the ribbon over a tabbed MDI
// client, the status bar, the docking panes (instrument list and
// chromatogram list), and the commands of the system tab with the looks.
// Made after the login; on close it asks, logs the user out and keeps the
// ribbon and pane layout in the user's profile; the pane layout is put back
// at the next start.
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ZrTool/platform/ZrWinTypes.h"

class CTreeCtrlPane;
class IC_TreeInstrumentController;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMouseEvent;
class QTabBar;
class QToolButton;
class ZrAuditTrailViewDlg;
class ZrInstrument;
class QDialog;
class IC_Seq;
class IC_Task;
class ZrSubDevice;
class ZrLabDocs;
// Processing window.
class CZrSplitChildFrame_Process;
class IC_Chromatogram;
class ZrChromPane;
class ZrRibbon;
// Calibration and report commands.
class CZrChromCalculateDoc;
class CZrChromPrintDoc;
class CZrChromPrintView;
class IC_Chromatogram;
class ZrPrintTemplateRTDlg;
// Run-time window commands and failure notices.
class CZrInstrumentRunTimeViewNew;
class CZrMDITemplate;
class ZrFrameNotices;
// End of run-time window commands and failure notices.

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Builds ribbon, status bar, MDI client and panes, loads instruments
    // and calibrations and applies the stored look. False ends the program.
    bool OnCreate();

    // Runs a command by id as its control would (nothing for a command
    // without a handler here), once the cell editors left open in the
    // program's windows are ended (a text refused stops it).
    void OnCommand(int id);
    // Enables and checks every command from the current state and rights.
    void UpdateCommandUI();

    ZrRibbon* GetRibbon() const { return m_pRibbon; }
    QAction* GetAction(int id) const;
    QMdiArea* GetMdiClient() const { return m_pMdiClient; }
    QDockWidget* GetPane(int id) const;
    QToolButton* GetUserButton() const { return m_pUserButton; }
    IC_TreeInstrumentController* GetTreeController() const { return m_pTreeController.get(); }
    ZrAuditTrailViewDlg* GetAuditTrailView() const { return m_pAuditTrailView; }
    // The log-clearing script while it runs, else null.
    QProcess* GetClearLogProcess() const { return m_pClearLog; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The kinds of MDI window and their open documents.
    ZrLabDocs* GetDocs() const { return m_pDocs.get(); }

    // The ribbon tab by id; tabs of window kinds switch the side pane.
    void SelectRibbonTab(int tabId);
    void ShowPane(int id, bool focus);
    void ClosePane(int id);

    // The user's profile of the program (command bars, pane layout).
    static std::unique_ptr<QSettings> Profile();
    // "<program folder>/processSetInfo.ini".
    static std::string ProcessSetInfoPath();

    // The run-mode box shows the mode of the active sequence window's
    // sequence.
    void SetModeBoxFromActiveSeq();
    // Every second: the run-state labels follow the active sequence window.
    void OnTimer();

    // Processing window: opens the chromatogram for processing (details
    // loaded, the processing window shows it, the processing tab selected).
    void OpenChromProcess(IC_Chromatogram* chrom);
    // Opens the chromatograms overlaid in the processing window, led by the
    // active window's own when it is one of them.
    void OpenChromOverlap(const std::vector<IC_Chromatogram*>& chosen);
    // The active window when it is a processing window, or null.
    CZrSplitChildFrame_Process* GetActiveProcessFrame() const;
    ZrChromPane* GetChromPane() const { return m_pChromPane; }
    QLabel* GetReadout() const { return m_pReadout; }
    // Calibration and report commands (their own file).
    // Runs a calibration or report command; false for another id.
    bool OnCalibCmd(int id);
    bool IsCalibCmdEnabled(int id) const;
    // Opens the chromatogram's report in a new print window and shows the
    // report tab.
    CZrChromPrintDoc* PrintChrom(IC_Chromatogram* chrom);
    CZrChromCalculateDoc* GetActiveCalibrateDoc() const;
    CZrChromPrintView* GetActivePrintView() const;
    ZrPrintTemplateRTDlg* GetTemplateRTDlg() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    // Presses on the MDI client's tabs.
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Whether the frame may close: asks the user (telling of chromatograms
    // still waiting for the database), has every changed
    // window's changes kept or discarded, closes instruments if told to,
    // logs out and saves the command bars.
    bool OnClose();

private:
    void CreateStatusBar();
    void CreateRibbon();
    void CreatePanes();
    void OnRibbonTabChanged(int tabId);
    // A press on an MDI tab activates its window; a left press brings the
    // ribbon tab of the window's kind. True when the press is used up.
    bool OnMdiTabPress(QMouseEvent* e);

    // System tab and looks.
    void OnSystemCmd(int id);
    bool IsSystemCmdEnabled(int id) const;
    void OnThemeCmd(int id);
    void OnAppAbout();
    void SwitchProject();
    void ClearLogs();
    void ShowAuditTrail();

    // Instrument tree callbacks.
    void OnAddMachine(ZrInstrument* instrument, int kind);
    void OnOpenSeq(IC_Seq* seq);
    // The task tables of the instrument's sequence windows check again.
    void RecheckTaskTables(ZrInstrument* instrument);

    // Instrument and run commands, run and failure messages
    // (CMainFrame_Run.cpp).
    static bool IsRunCmd(int id);
    void OnRunCmd(int id);
    bool IsRunCmdEnabled(int id);
    void InitRunControl();
    // The instrument of the active instrument window, or null.
    ZrInstrument* GetActiveInstrument() const;
    void StartTask(ZrInstrument* instrument, IC_Seq* seq, IC_Task* task);
    void StopTask(ZrInstrument* instrument, IC_Task* task, int state);
    // Runs at once, or once the manual-injection question has been
    // answered: its sender waits for the answer.
    void AfterManualInject(std::function<void()> fn);
    void RefreshMethodLists(ZrInstrument* instrument);
    void CloseInstrumentWindows(ZrInstrument* instrument);
    LRESULT OnTaskException(IC_Seq* seq, int code);
    // Before the sequence thread starts a task: an editor left open on its
    // row is ended as 运行 ends it.
    LRESULT OnTaskEndEdit(IC_Task* task);
    // Tasks whose row refused its text before they started: they wait,
    // without the box again, until that row's editor is closed. The
    // frame's thread only (the sequence threads ask through a message).
    std::set<const IC_Task*> m_editHeldTasks;
    LRESULT OnManualInject(int mode, ZrSubDevice* perPump);
    QPointer<QDialog> m_pManualInjectDlg;
    int m_nManualInject = 0;

    HWND m_hWnd = nullptr;
    ZrRibbon* m_pRibbon = nullptr;
    QMdiArea* m_pMdiClient = nullptr;
    QTabBar* m_pMdiTabs = nullptr;  // the MDI client's
    QLabel* m_pLogo = nullptr;
    QLabel* m_pReadout = nullptr;
    QToolButton* m_pUserButton = nullptr;
    std::map<int, QDockWidget*> m_panes;
    CTreeCtrlPane* m_pTreePane = nullptr;
    std::unique_ptr<IC_TreeInstrumentController> m_pTreeController;
    ZrAuditTrailViewDlg* m_pAuditTrailView = nullptr;  // owned
    QPointer<QProcess> m_pClearLog;
    bool m_bCreated = false;
    // The pane layout of the last close was put back: the widths the user
    // left hold, and only titles that would not fit widen a pane.
    bool m_bLayoutKept = false;

    // Processing window: the chromatogram list pane, the commands of the
    // processing tab and the messages of the processing panes.
    void InitProcessing();
    void OnProcessCmd(int id);
    bool IsProcessCmdEnabled(int id) const;
    bool IsProcessCmdChecked(int id) const;
    void OnTaskOpenChrom(WPARAM wParam);
    void OnChartCursor(WPARAM wParam, LPARAM lParam);
    void OnSSTShowChrom(WPARAM wParam);
    // A suitability test, named by the user, of the chromatograms that a
    // calculated calibration quantified.
    void CreateSST(const std::vector<IC_Chromatogram*>& chroms);
    ZrChromPane* m_pChromPane = nullptr;
    // Calibration and report commands.
    bool IsCalibrateModified();
    void OnCalibrateNew();
    void OnCalibrateOpen();
    void OnTemplateModify();
    void OnTemplateSelect();
    void OnTemplateCurrent();
    void OnTemplateHeader();
    QPointer<ZrPrintTemplateRTDlg> m_pTemplateRT;  // the floating template view, a child

    // After the tree controller: documents tell the tree when they go.
    std::unique_ptr<ZrLabDocs> m_pDocs;

    // Run-time window commands and failure notices.
    // The view of the active instrument window, or null.
    CZrInstrumentRunTimeViewNew* GetActiveRunTimeView() const;
    // 1602 and 1603: the background curves of the active run-time view.
    void OnBackgroundCmd(int id);
    // The first window of the tab's kind, unless a window of that kind is
    // already active.
    void ActivateTabDoc(int tabId);
    // The kind of window of a ribbon tab, null for the system tab or while
    // no window of the kind was ever opened.
    CZrMDITemplate* TabTemplate(int tabId) const;
    // Database failures and falsifications of any thread, shown here.
    std::unique_ptr<ZrFrameNotices> m_pNotices;
    // End of run-time window commands and failure notices.
};
