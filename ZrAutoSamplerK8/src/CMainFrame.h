#pragma once
// The main frame of the autosampler programs: a ribbon with the settings,
// sequence and autosampler commands and the run-state display, the
// sequences' sample views as tabs, and the log pane. The run engine reaches
// it through WM_SAMPLER_STATE and WM_SAMPLE_FINISH on its window handle.
// Everything here runs on the user-interface thread.
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>
#include <set>

#include "ZrTool/platform/ZrWinTypes.h"

class CLogReportController;
class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTabWidget;
class ZrASModel;
class ZrASProxy;
class ZrASSequenceTable;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    enum : int {
        ID_RUN_TIMER = 111,
        ID_LOG_PANE = 11113,
        ID_ADD = 1505,
        ID_ADD_ROWS = 1506,
        ID_INSERT = 1507,
        ID_DELETE = 1508,
        ID_CLEAR = 1509,
        ID_SAVE_LIST = 1510,
        ID_LOAD_LIST = 1511,
        ID_EDIT_METHOD = 1512,
        ID_INIT = 1513,
        ID_WASH = 1514,
        ID_RUN = 1515,
        ID_RERUN = 1517,
        ID_HW_PATH = 1519,
        ID_SETTINGS = 1520,
        ID_STATE = 1522,
        ID_VIAL = 1524,
        ID_REMAIN = 1526,
        ID_FIRST = 1500,
        ID_LAST = 1527,
    };

    explicit CMainFrame(ZrASModel& model, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds the frame (command bars, tabs, ribbon, renamer, log pane, run
    // timer) and gives every proxy the frame's window.
    bool Create();
    // Hosts a sequence's sample view as a tab; the view implements
    // ZrASSequenceTable.
    void AddSequenceView(QWidget* view);

    void OnCommand(int id);
    // Enables and checks the commands for the active view.
    void UpdateCommands();
    // The run-state display of the active view's proxy; a run held by a
    // refused text goes on once the text is mended.
    void OnTimer();
    LRESULT OnSamplerState(WPARAM wParam, LPARAM lParam);
    LRESULT OnSampleFinish(WPARAM wParam, LPARAM lParam);

    HWND GetHwnd() const { return m_hwnd; }
    QAction* GetAction(int id) const;
    QLabel* GetLabel(int id) const;
    QMdiArea* GetMdiArea() const { return m_mdi; }
    ZrASSequenceTable* GetActiveTable() const;
    // The table of the view whose document holds the proxy; null without.
    ZrASSequenceTable* FindTable(const ZrASProxy* proxy) const;
    CLogReportController* GetLog() const { return m_log.get(); }
    bool IsHWPathSet() const { return m_bSetHWPath; }

protected:
    // Refused while renames are queued. What could not be written is
    // written again; what still cannot be is lost only after the user
    // agrees.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateRibbon();
    void CreateLogPane();
    void AddLogLine(const QString& text);
    void OnInit();
    void OnWash();
    void OnRun();
    // Runs the table's next sample. A cell editor left open on its row is
    // ended first, as 运行 ends it; refused, nothing is sent and the run is
    // held until no editor is open on that row.
    void RunNextSample(ZrASSequenceTable* table, ZrASProxy* proxy);
    void OnHWPath();
    void OnSettings();

    ZrASModel& m_model;
    HWND m_hwnd = nullptr;
    QMdiArea* m_mdi = nullptr;
    QPointer<QMdiSubWindow> m_lastActive;
    QTabWidget* m_ribbon = nullptr;
    QDockWidget* m_logPane = nullptr;
    std::unique_ptr<CLogReportController> m_log;
    std::map<int, QAction*> m_actions;
    std::map<int, QLabel*> m_labels;
    QTimer m_timer;
    bool m_bSetHWPath = false;
    // The runs held by a refused text, by proxy; set while RunNextSample
    // ends an editor (its box may run the event loop).
    std::set<ZrASProxy*> m_held;
    bool m_bEndingEdit = false;
};
