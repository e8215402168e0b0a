#pragma once
// The task table of one sequence: one row per task, every cell edit
// written into the task and stored at once, the task's state in a coloured
// cell, vial picking on the autosampler's tray, and the commands of its
// tool bar and context menu (new, insert, delete, clear, fill, paste,
// method selection). The workstation frame tells it when tasks start,
// pause, stop or change their run state.
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>

#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

class CICTaskReportControler;
class IC_Seq;
class IC_Task;
class TrayWndDlg;
class ZrInstrument;
class ZrMethod_AS;
class ZrSubDevice_AS;

constexpr UINT WM_TASK_OPEN_CHROM = 7074;

class CICTaskRecord : public CEditRecord {
public:
    enum Column {
        COL_CHECK = 0, COL_SAMPLEID, COL_NAME, COL_LOOP, COL_MASSIC, COL_MATEVOL, COL_DILUTE, COL_INJECTVOL,
        COL_INJECTTIME, COL_VIAL, COL_CHROMNAME, COL_SAMPLETYPE, COL_MED, COL_STATE, COL_COUNT
    };

    CICTaskRecord(CICTaskReportControler* controller, IC_Task* task, const std::wstring& message);

    // The fourteen cells from the task.
    void CreateItems();
    // One cell again from the task.
    void RefreshItem(int column);
    void UpdateStateItem();
    // Takes the cell's value into the task, checks and stores it and
    // records the change. Without a reason given the user is asked for
    // one (the task keeps its value until then); false when nothing
    // changed, the reason was refused or the task started meanwhile (the
    // cell then shows the task's value again).
    bool UpdateItem(int column, const std::string* reason = nullptr);

    IC_Task* GetTask() const { return m_pTask; }

    CICTaskReportControler* m_pController;
    IC_Task* m_pTask;
    std::wstring m_strMsg;
    QColor m_stateColors[7];
    bool m_bChromBtnEnabled = true;
};

class CICTaskReportControler : public CEditReportController {
public:
    explicit CICTaskReportControler(IC_Seq* seq = nullptr);
    ~CICTaskReportControler() override;

    void SetSeq(IC_Seq* seq) { m_pSeq = seq; }
    IC_Seq* GetSeq() const { return m_pSeq; }
    // Where a double click asks to open a task's chromatogram.
    void SetMainWnd(HWND wnd) { m_hMainWnd = wnd; }

    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;
    bool DeleteItemData(CXTPReportRow* row) override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;
    void OnReportSelChanged(int row) override;
    void OnLButtonDown(UINT flags, QPoint point) override;
    void OnReportCheckItem(NMHDR* notify) override;
    void OnItemValueChanged(NMHDR* notify, LRESULT* result) override;
    void OnReportLButtonUp(NMHDR* notify, LRESULT* result) override;
    void OnItemButtonClick(NMHDR* notify, LRESULT* result) override;
    void OnReportGetItemMetrics(NMHDR* notify, LRESULT* result) override;

    ZrInstrument* GetInstrument() const;
    ZrSubDevice_AS* GetAS() const;
    // The autosampler's part of the task's own method, or null.
    ZrMethod_AS* GetASMethod(IC_Task* task) const;
    // Highest vial number: the autosampler's, 60 without one.
    int GetVialCount(IC_Task* task = nullptr) const;
    QString GetVialText(IC_Task* task, int vial) const;
    bool IsCanModify() const;
    // A task takes edits while it can run, and after a failed check so
    // that it can be mended.
    static bool IsTaskEditable(const IC_Task* task);

    CICTaskRecord* GetRecord(IC_Task* task);
    CICTaskRecord* GetRecordAt(int position);
    CICTaskRecord* CreateRecord(IC_Task* task);
    void UpdateIndex();
    void Check();
    void UpdateCmbMedNo(int column);

    bool StartRun(IC_Task* task);
    bool PauseRun(IC_Task* task);
    bool StopRun(IC_Task* task);
    bool UpdateRunState(IC_Task* task);
    // Every row's state cell from its task: a message comes after the
    // sequence may have gone on to its next task.
    void UpdateRunStates();
    // Every row's chromatogram-name cell anew: a chromatogram was stored.
    void UpdateChromNames();
    void UpdateSampleNo(int vial);
    void Notify();
    void SetFocusRow(int row);
    void ReSetState() {}

    // Commands.
    bool OnNew();
    bool OnNewMulti();
    bool OnInsert();
    bool OnInsertMulti();
    bool OnDel();
    bool OnRemoveAll();
    bool RClickReset(CXTPReportRow* row);
    bool RClickChangeName(CXTPReportRow* row);
    bool RClickChangeMassic(CXTPReportRow* row);
    bool RClickChangeSampleType(CXTPReportRow* row);
    // Runs a task's change dialog on the row and shows the columns it changed.
    template <class Dlg>
    bool ChangeTaskByDialog(CXTPReportRow* row, std::initializer_list<int> columns);
    bool FillStringInfo(int column, CXTPReportRow* row);
    bool FillNumberInfo(int column, CXTPReportRow* row);
    bool FillMedInfo(int column, CXTPReportRow* row);
    bool CopyFromExcelString(int column, CXTPReportRow* row);
    bool CopyFromExcelNumber(int column, CXTPReportRow* row);
    bool ClickBtnSelMed(CICTaskRecord* record);
    // A new task of the sequence, made after previous (or from the
    // sequence's defaults without one); not yet added.
    IC_Task* NewTask(IC_Task* previous);
    // The lines of a pasted text: "\r\n" or "\n" ends a line, and a last
    // line without an ending is kept.
    static void Split(const QString& text, const QString& separator, QStringList& out);
    // Appends the placeholder chosen on the chromatogram-name menu.
    bool ChooseChromNameToken(CICTaskRecord* record);

    TrayWndDlg* GetTrayWnd() const { return m_pTrayWnd.get(); }
    // Whether a value typed into the task's row is still being taken: its
    // editor closed, its reason not yet asked or being asked.
    bool IsEditPending(const IC_Task* task) const;

private:
    // A value a cell took inside Qt's commit, its reason not yet asked.
    struct PendingEdit {
        std::string taskGuid;
        int column;
        double number;   // a number cell's value
        QString text;    // a text cell's value
    };
    // The value into the task's row again, then its reason asked and the
    // task stored; nothing when the task is gone.
    void TakePendingEdit(const PendingEdit& edit);
    bool AddOneTask(IC_Task* previous, int position, const char* content);
    void Rebuild();
    void RebuildAndFocus(int position);
    // The common end of fills and pastes: the value into the cell, then
    // the cell edit with the command's reason.
    bool SetCellText(CICTaskRecord* record, int column, const QString& text, const std::string& reason);
    // A text the row's cell would refuse when typed: the box says why, true.
    bool RefuseCellText(CICTaskRecord* record, int column, const QString& text);
    bool PasteColumn(int column, CXTPReportRow* row, bool number);
    void ShowTray(CICTaskRecord* record, int column);

    IC_Seq* m_pSeq;
    std::unique_ptr<TrayWndDlg> m_pTrayWnd;
    bool m_bImageLoaded = false;
    HWND m_hMainWnd = nullptr;
    QObject m_guard;   // a reason asked later goes with the table
    // The tasks of the pending edits, each as often as it has one (GUI thread).
    std::multiset<std::string> m_pendingTasks;
};
