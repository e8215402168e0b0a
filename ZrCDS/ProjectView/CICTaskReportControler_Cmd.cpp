// The commands of the task table: tool bar, context menu, new, insert,
// delete, clear, reset, fills, paste and the method selection.
#include "ZrCDS/ProjectView/CICTaskReportControler.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <vector>

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/ProjectView/IC_TaskSelMedDlg.h"
#include "ZrCDS/ProjectView/ZrChangeTaskDlg.h"
#include "ZrCDS/ProjectView/ZrFillSeries.h"
#include "ZrCDS/ProjectView/ZrFillTextDlg.h"
#include "ZrCDS/ProjectView/ZrTaskOp.h"
#include "ZrDevicePlus/SubDevice/ZrModuleRange.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

// Carries out the commands of the task table, from adding and deleting tasks to filling, pasting
// and choosing methods. Tool bar and context menu bind them as callbacks, and a command tests the
// right and the task's state itself before it works. Rows point at the sequence's tasks, so a task
// is stored before its record is made, and a record is removed before its task is erased. Adding
// runs through NewTask and AddOneTask; fills and pastes run through SetCellText into the record's
// UpdateItem, with one reason for the whole command. Commands that add or remove rows end by
// rebuilding the grid.
constexpr const char* kModule = "CICTaskReportControler";

// Most characters a fill or paste puts into a text cell; SetCellText cuts the rest off.
constexpr int kMaxText = 50;

QString T(const char* text)
{
    return QString::fromUtf8(text);
}

// Null for a null row and for a record of another class, so callers need only this one test before
// they use the record.
CICTaskRecord* RecordOf(CXTPReportRow* row)
{
    return row ? dynamic_cast<CICTaskRecord*>(row->GetRecord()) : nullptr;
}

// Adding and removing tasks needs a sequence, a grid, an editable table and
// the user's right.
bool CanChangeTasks(const CICTaskReportControler& table, ZrRoleRightType right)
{
    return table.GetSeq() && table.m_pReport && !table.m_bReadOnly && ZrUserRight::IsCanOperate(MODULE_TASK, right);
}

// The row new tasks go before; without a focused row the user is told.
CXTPReportRecord* InsertBefore(CICTaskReportControler& table)
{
    CXTPReportRecord* focused = table.GetFocusRecord();
    if (!focused)
        ZrMessageBox(T("请选中行插入"), MB_OK);
    return focused;
}

// The columns that take free text: FillStringInfo accepts just these, and SetCellText limits the
// length only here, never on numbers.
bool IsTextColumn(int column)
{
    return column == CICTaskRecord::COL_SAMPLEID || column == CICTaskRecord::COL_NAME ||
           column == CICTaskRecord::COL_CHROMNAME;
}

// The answers to one task's method settings: a task with none stored has
// not changed, and its refusal is said, not recorded.
struct TaskStores {
    bool stored = false;
    bool refused = false;
    // Both flags can end up set: when the integral method is stored and the calibration refused,
    // the change is recorded and the failure is told as well.
    void Add(bool ok) { (ok ? stored : refused) = true; }
};

} // namespace

// A read-only table gets no buttons, which counts as success. The right is tested here only to
// grey a button out; the command tests it again through CanChangeTasks when it is clicked.
bool CICTaskReportControler::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    if (m_bReadOnly)
        return true;
    bar.CreateToolBar(0, parent, AFX_IDW_TOOLBAR);
    struct Button {
        int id;
        const char* caption;
        bool group;
        bool (CICTaskReportControler::*command)();
        ZrRoleRightType right;
    };
    const Button buttons[] = {
        {111, "新建", true, &CICTaskReportControler::OnNew, RIGHT_ADD},
        {115, "新建多行", false, &CICTaskReportControler::OnNewMulti, RIGHT_ADD},
        {112, "插入", true, &CICTaskReportControler::OnInsert, RIGHT_ADD},
        {116, "插入多行", false, &CICTaskReportControler::OnInsertMulti, RIGHT_ADD},
        {113, "删除", true, &CICTaskReportControler::OnDel, RIGHT_DELETE},
        {114, "清空", true, &CICTaskReportControler::OnRemoveAll, RIGHT_DELETE},
    };
    for (const Button& b : buttons) {
        auto* button = new CXTPToolBar_CustumButton;
        bar.AddButton(button, b.id, T(b.caption), b.group, xtpButtonCaption);
        // Copied out of the array because the callback runs after this method has returned and the
        // array is gone.
        auto command = b.command;
        button->SetClickCallBack([this, command] { (this->*command)(); });
        button->SetEnabled(ZrUserRight::IsCanOperate(MODULE_TASK, b.right));
    }
    return true;
}

// Chooses the entries by the clicked column and the task's state. A stopped or failed task can be
// set back to waiting from its state cell, a task closed to edits offers change dialogs, and an
// editable one offers fills and pastes. False when the cell has no entry, so that no empty menu
// opens.
bool CICTaskReportControler::CreateRClickMenus(QMenu& menu, QPoint point)
{
    if (!m_pReport || m_bReadOnly || !ZrUserRight::IsCanOperate(MODULE_TASK, RIGHT_MODIFY))
        return false;
    CXTPReportRow* row = m_pReport->HitTest(point);
    CXTPReportColumn* col = m_pReport->HitTestColumn(point);
    CICTaskRecord* record = RecordOf(row);
    if (!record || !col)
        return false;
    const int c = col->GetItemIndex();
    IC_Task* task = record->GetTask();
    using C = CICTaskRecord;
    // Binds the clicked column to a fill or paste command. Column and command are captured by
    // value, since the entry is chosen after this method has returned.
    auto fill = [this, c](bool (CICTaskReportControler::*f)(int, CXTPReportRow*)) {
        return [this, c, f](CXTPReportRow* r) { return (this->*f)(c, r); };
    };
    const int state = task->GetState();
    if ((state == TASK_STOP || state == TASK_EXCEPTION) && c == C::COL_STATE) {
        AppendMenuItem(menu, T("设置为等待"), [this](CXTPReportRow* r) { return RClickReset(r); });
    } else if (!IsTaskEditable(task)) {
        if (c == C::COL_SAMPLEID || c == C::COL_NAME || c == C::COL_CHROMNAME)
            AppendMenuItem(menu, T("修改名称"), [this](CXTPReportRow* r) { return RClickChangeName(r); });
        else if (c == C::COL_MASSIC || c == C::COL_MATEVOL || c == C::COL_DILUTE)
            AppendMenuItem(menu, T("修改配比"), [this](CXTPReportRow* r) { return RClickChangeMassic(r); });
        else if (c == C::COL_SAMPLETYPE)
            AppendMenuItem(menu, T("修改样品类型"),
                           [this](CXTPReportRow* r) { return RClickChangeSampleType(r); });
    } else {
        // The span from COL_LOOP to COL_VIAL relies on the order of the Column enum: a column put
        // between them gets the number fill, and FillNumberInfo must then know its range.
        if (IsTextColumn(c))
            AppendMenuItem(menu, T("填充"), fill(&CICTaskReportControler::FillStringInfo));
        else if (c >= C::COL_LOOP && c <= C::COL_VIAL)
            AppendMenuItem(menu, T("填充"), fill(&CICTaskReportControler::FillNumberInfo));
        else if (c == C::COL_MED)
            AppendMenuItem(menu, T("填充"), fill(&CICTaskReportControler::FillMedInfo));
        if (c == C::COL_SAMPLEID || c == C::COL_NAME)
            AppendMenuItem(menu, T("从excel粘贴"), fill(&CICTaskReportControler::CopyFromExcelString));
        else if (c == C::COL_MASSIC || c == C::COL_MATEVOL || c == C::COL_DILUTE)
            AppendMenuItem(menu, T("从excel粘贴"), fill(&CICTaskReportControler::CopyFromExcelNumber));
    }
    return !menu.actions().isEmpty();
}

// The caller owns the result until it hands the task to the sequence. With a previous task its
// settings are copied under a new guid; without one only the sequence's default method is looked
// up, and that needs an instrument.
IC_Task* CICTaskReportControler::NewTask(IC_Task* previous)
{
    auto* task = new IC_Task(m_pSeq);
    if (previous) {
        task->CopyFrom_NewGuid(previous);
        // The next vial, held at the highest one: with 60 vials, 12 gives 13 and 60 stays 60.
        task->VialNum = std::min(previous->VialNum + 1, GetVialCount(previous));
    } else if (ZrInstrument* instrument = GetInstrument()) {
        if (ZrMethod_Analyse* method = instrument->GetMed(m_pSeq->ChromMedGuid))
            task->SetMed(method);
    }
    task->SetSeq(m_pSeq);
    // The task is not in the sequence yet, hence the added one: with five tasks present the new
    // one is 样品6. This also replaces the name copied from the previous task.
    task->m_name = "样品" + std::to_string(m_pSeq->GetCount() + 1);
    return task;
}

// A negative position appends, any other inserts before that index, in the sequence and the grid's
// records alike, so that both keep the same order. The grid is not rebuilt here; callers do that
// once after their last task.
bool CICTaskReportControler::AddOneTask(IC_Task* previous, int position, const char* content)
{
    IC_Task* task = NewTask(previous);
    const bool stored = position < 0 ? m_pSeq->AddTask(task) : m_pSeq->InsertTask(position, task);
    // The row is made only for a stored task, so a failure leaves the table as it was and takes
    // the task out of the sequence again.
    if (!stored) {
        ZRLOG(CICTaskReportControler, kModule, ERROR) << "task not stored: " << task->m_name;
        m_pSeq->EraseTask(task);
        return false;
    }
    CICTaskRecord* record = CreateRecord(task);
    record->SetEditable(IsCanModify());
    if (position < 0)
        m_pReport->GetRecords()->Add(record);
    else
        m_pReport->GetRecords()->InsertAt(position, record);
    // Adding a task asks for no reason, so the entry is written with an empty one.
    ZrTaskOp::Record(task, content, "");
    return true;
}

bool CICTaskReportControler::OnNew()
{
    if (!CanChangeTasks(*this, RIGHT_ADD))
        return false;
    const int count = m_pReport->GetRecords()->GetCount();
    // The new task follows the last row's; in an empty table there is none, and NewTask starts
    // from the sequence's defaults.
    CICTaskRecord* last = GetRecordAt(count - 1);
    const bool done = AddOneTask(last ? last->GetTask() : nullptr, -1, "新建序列任务");
    RebuildAndFocus(m_pReport->GetRecords()->GetCount() - 1);
    return done;
}

bool CICTaskReportControler::OnNewMulti()
{
    if (!CanChangeTasks(*this, RIGHT_ADD))
        return false;
    const int rows = ZrSetRowsDlg::GetRows();
    if (rows <= 0)
        return false;
    bool done = true;
    for (int i = 0; i < rows && done; ++i) {
        // The last record is looked up anew on each pass, so each task continues the one just
        // made: after vial 5, three new rows get 6, 7 and 8 if the tray has them. The first
        // failure ends the loop and the rows made before it stay.
        CICTaskRecord* last = GetRecordAt(m_pReport->GetRecords()->GetCount() - 1);
        done = AddOneTask(last ? last->GetTask() : nullptr, -1, "新建序列任务");
    }
    RebuildAndFocus(m_pReport->GetRecords()->GetCount() - 1);
    return done;
}

bool CICTaskReportControler::OnInsert()
{
    if (!CanChangeTasks(*this, RIGHT_ADD))
        return false;
    CXTPReportRecord* focused = InsertBefore(*this);
    if (!focused)
        return false;
    const int position = focused->GetIndex();
    // The pattern is the task above the insertion point, not the focused one. At position 0 there
    // is none above, and the sequence's defaults apply.
    CICTaskRecord* above = GetRecordAt(position - 1);
    const bool done = AddOneTask(above ? above->GetTask() : nullptr, position, "插入序列任务");
    // The insertion pushed the focused row down by one, so the focus stays on the same task and a
    // further insert goes in front of it again.
    RebuildAndFocus(position + 1);
    return done;
}

bool CICTaskReportControler::OnInsertMulti()
{
    if (!CanChangeTasks(*this, RIGHT_ADD))
        return false;
    CXTPReportRecord* focused = InsertBefore(*this);
    if (!focused)
        return false;
    const int rows = ZrSetRowsDlg::GetRows();
    if (rows <= 0)
        return false;
    const int position = focused->GetIndex();
    int made = 0;
    bool done = true;
    // The counter also steps past a failed attempt, which the focus below takes back. From
    // position 2, three stored rows give 2 + 3 = 5; if the second attempt fails, made is 2 and the
    // focus 2 + 2 - 1 = 3. Both are where the originally focused row now stands.
    for (; made < rows && done; ++made) {
        CICTaskRecord* before = GetRecordAt(position + made - 1);
        done = AddOneTask(before ? before->GetTask() : nullptr, position + made, "插入序列任务");
    }
    RebuildAndFocus(position + made - (done ? 0 : 1));
    return done;
}

// Deletes the selected tasks in turn under one confirmation and one reason. A running task ends
// the loop: those deleted before it stay deleted, it and those after it remain, and the result is
// false.
bool CICTaskReportControler::OnDel()
{
    if (!CanChangeTasks(*this, RIGHT_DELETE))
        return false;
    // Records, not rows: removing a record leaves the rows stale until the
    // grid is rebuilt.
    std::vector<CICTaskRecord*> records;
    for (CXTPReportRow* row : m_pReport->GetSelectedRows())
        if (CICTaskRecord* record = RecordOf(row))
            records.push_back(record);
    if (records.empty())
        return false;
    if (ZrMessageBox(T("确定删除吗，删除后不可撤销！"), MB_OKCANCEL) != IDOK)
        return false;
    std::string reason;
    if (!ZrTaskOp::AskReason(reason))
        return false;
    int last = -1;
    bool running = false;
    for (CICTaskRecord* record : records) {
        IC_Task* task = record->GetTask();
        // Tested for each task after the dialogs, because a task may have started while they were
        // open.
        if (task->IsRunning()) {
            running = true;
            break;
        }
        // Asked for right before the removal, since the removals before it have moved later
        // records up.
        last = record->GetIndex();
        // The entry needs the task, so it comes first; then the record that points at the task
        // goes, and the task itself last.
        ZrTaskOp::Record(task, "删除序列任务", reason);
        m_pReport->GetRecords()->RemoveAt(last);
        m_pSeq->EraseTask(task);
    }
    RebuildAndFocus(last);
    if (running)
        ZrMessageBox(T("当前任务正在运行，不可删除！"), MB_OK);
    return !running;
}

// Deletes a single row with the same order of steps as OnDel. A running task is refused before any
// question is asked.
bool CICTaskReportControler::DeleteItemData(CXTPReportRow* row)
{
    CICTaskRecord* record = RecordOf(row);
    if (!record || !CanChangeTasks(*this, RIGHT_DELETE))
        return false;
    IC_Task* task = record->GetTask();
    if (task->IsRunning()) {
        ZrMessageBox(T("当前任务正在运行，不可删除！"), MB_OK);
        return false;
    }
    if (ZrMessageBox(T("确定删除吗，删除后不可撤销！"), MB_OKCANCEL) != IDOK)
        return false;
    // A deletion is recorded with its reason like the tool-bar's.
    std::string reason;
    if (!ZrTaskOp::AskReason(reason))
        return false;
    ZrTaskOp::Record(task, "删除序列任务", reason);
    const int position = record->GetIndex();
    m_pReport->GetRecords()->RemoveAt(position);
    m_pSeq->EraseTask(task);
    // The same index now holds the row that followed the deleted one.
    RebuildAndFocus(position);
    return true;
}

// All or nothing: one task that is not editable, such as a running or finished one, keeps the
// whole table.
bool CICTaskReportControler::OnRemoveAll()
{
    if (!CanChangeTasks(*this, RIGHT_DELETE))
        return false;
    std::vector<IC_Task*>& tasks = m_pSeq->GetTasks();
    if (tasks.empty())
        return false;
    if (std::any_of(tasks.begin(), tasks.end(), [](IC_Task* t) { return !IsTaskEditable(t); })) {
        ZrMessageBox(T("当前序列非等待状态任务，不可清空！"), MB_OK);
        return false;
    }
    if (ZrMessageBox(T("确定清空吗，清空后不可撤销！"), MB_OKCANCEL) != IDOK)
        return false;
    std::string reason;
    if (!ZrTaskOp::AskReason(reason))
        return false;
    // Recorded once against the sequence, not per task, and before the tasks are cleared.
    ZrTaskOp::Record(m_pSeq, "清空序列任务", reason);
    // The rows point at the tasks about to go.
    m_pReport->ResetContent();
    m_pSeq->ClearTask();
    ReFreshReport();
    return true;
}

// Makes a task that has run ready to run again. IsCanReRun decides whether it may, and until the
// reason is given nothing has been changed.
bool CICTaskReportControler::RClickReset(CXTPReportRow* row)
{
    CICTaskRecord* record = RecordOf(row);
    if (!record || !IsCanModify())
        return false;
    IC_Task* task = record->GetTask();
    if (!task->IsCanReRun())
        return false;
    // Running a sample again is a change of the record: asked and recorded.
    std::string reason;
    if (!ZrTaskOp::AskReason(reason))
        return false;
    record->SetEditable(true);
    task->Reset();
    std::wstring message;
    // The check follows the reset so that it judges the task in its new state. Its message goes
    // into the record before UpdateStateItem, which would otherwise work with the old one.
    task->Check(message);
    record->m_strMsg = message;
    record->m_bChromBtnEnabled = true;
    record->UpdateStateItem();
    ZrTaskOp::Record(task, "序列任务设置为等待", reason);
    Rebuild();
    return true;
}

// The dialog is given the task and makes the change itself; here only the named cells are read
// again from the task. The template's body is in this source file, so new dialogs have to be used
// from here.
template <class Dlg>
bool CICTaskReportControler::ChangeTaskByDialog(CXTPReportRow* row, std::initializer_list<int> columns)
{
    CICTaskRecord* record = RecordOf(row);
    if (!record || !IsCanModify())
        return false;
    // Declared before the dialog so that it outlives it: the resource setting holds from the
    // dialog's construction to its destruction.
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    Dlg dlg(record->GetTask(), m_pReport);
    if (dlg.DoModal() != IDOK)
        return false;
    for (int c : columns)
        record->RefreshItem(c);
    m_pReport->RedrawControl();
    return true;
}

bool CICTaskReportControler::RClickChangeName(CXTPReportRow* row)
{
    return ChangeTaskByDialog<ZrChangeTaskNameDlg>(
        row, {CICTaskRecord::COL_SAMPLEID, CICTaskRecord::COL_NAME, CICTaskRecord::COL_CHROMNAME});
}

bool CICTaskReportControler::RClickChangeMassic(CXTPReportRow* row)
{
    return ChangeTaskByDialog<ZrChangeTaskMassicDlg>(
        row, {CICTaskRecord::COL_MASSIC, CICTaskRecord::COL_MATEVOL, CICTaskRecord::COL_DILUTE});
}

bool CICTaskReportControler::RClickChangeSampleType(CXTPReportRow* row)
{
    return ChangeTaskByDialog<ZrChangeSampleTypeDlg>(row, {CICTaskRecord::COL_SAMPLETYPE});
}

// Follows the path of a typed value: the cell takes the text, then UpdateItem carries it into the
// task. The reason goes as a pointer that is not null, so UpdateItem does not ask for one on every
// row.
bool CICTaskReportControler::SetCellText(CICTaskRecord* record, int column, const QString& text,
                                         const std::string& reason)
{
    CXTPReportRecordItem* item = record->GetItem(column);
    if (!item)
        return false;
    item->OnEditChanged(nullptr, IsTextColumn(column) ? text.left(kMaxText) : text);
    return record->UpdateItem(column, &reason);
}

// Only asks the cell and changes nothing, so callers can judge a whole range of rows before they
// store the first value.
bool CICTaskReportControler::RefuseCellText(CICTaskRecord* record, int column, const QString& text)
{
    const QString refusal = record->GetItem(column)->RefuseEditText(GetColumn(column), text);
    if (refusal.isEmpty())
        return false;
    ZrMessageBox(m_pReport, refusal);
    return true;
}

// Fills downwards from the clicked row, with the same text or with a series that steps per row.
// The fill ends at the last record even when more rows were asked for.
bool CICTaskReportControler::FillStringInfo(int column, CXTPReportRow* row)
{
    CICTaskRecord* clicked = RecordOf(row);
    if (!clicked || !IsTextColumn(column) || !IsCanModify())
        return false;
    ZrFillText fill;
    const QString initial = clicked->GetItem(column)->GetCaption(GetColumn(column));
    if (!ZrFillTextDlg::GetFillText(fill, initial, column != CICTaskRecord::COL_CHROMNAME))
        return false;
    std::string reason;
    if (!ZrTaskOp::AskReason(reason))
        return false;
    ZrFillSeries series;
    if (fill.bStep)
        series.Parse(fill.text);
    const int start = clicked->GetIndex();
    // The series goes by distance from the clicked row, not by rows filled: if the third row is
    // locked it is skipped, and the fourth still gets the value for offset 3.
    for (int i = 0; i < fill.rows; ++i) {
        CICTaskRecord* record = GetRecordAt(start + i);
        if (!record)
            break;
        if (IsTaskEditable(record->GetTask()))
            SetCellText(record, column, fill.bStep ? series.GetAt(i, fill.step) : fill.text, reason);
    }
    Rebuild();
    return true;
}

// Puts one number into every editable row of the range; only vials advance by the step from row to
// row. Rows that are not editable are passed over without stopping the fill.
bool CICTaskReportControler::FillNumberInfo(int column, CXTPReportRow* row)
{
    using C = CICTaskRecord;
    CICTaskRecord* clicked = RecordOf(row);
    if (!clicked || column < C::COL_LOOP || column > C::COL_VIAL || !IsCanModify())
        return false;
    IC_Task* task = clicked->GetTask();
    int decimals = 0;
    // These starting limits, 1 to 99 without decimals, are what COL_LOOP uses; the other columns
    // replace at least the maximum below.
    float minimum = 1;
    float maximum = 99;
    switch (column) {
    case C::COL_MASSIC:
    case C::COL_MATEVOL:
    case C::COL_DILUTE:
        decimals = 4;
        minimum = 0;
        maximum = 10000;
        break;
    case C::COL_INJECTVOL: maximum = IC_Task::kMaxInjectVol; break;
    case C::COL_INJECTTIME: maximum = static_cast<float>(ZrModuleRanges::kInjectTime.maximum); break;
    case C::COL_VIAL: maximum = static_cast<float>(GetVialCount(task)); break;
    default: break;
    }
    const bool vial = column == C::COL_VIAL;
    // A vial cell shows the text of GetVialText, which need not be a plain number, so the dialog
    // starts from the task's vial number instead.
    QString text = vial ? QString::number(task->VialNum) : clicked->GetItem(column)->GetCaption(GetColumn(column));
    int rows = 0;
    int step = 1;
    if (!ZrFillNumberDlg::GetFillNumber(rows, text, step, decimals, true, minimum, maximum, vial))
        return false;
    const int start = clicked->GetIndex();
    // Each row's cell judges the number as a typed one before the reason
    // is asked (the injection volume's range is the row's method's): one
    // refused, nothing is stored.
    for (int i = 0; i < rows && !vial; ++i) {
        CICTaskRecord* record = GetRecordAt(start + i);
        if (!record)
            break;
        if (IsTaskEditable(record->GetTask()) && RefuseCellText(record, column, text))
            return false;
    }
    std::string reason;
    if (!ZrTaskOp::AskReason(reason))
        return false;
    ZrFillSeries series;
    series.Parse(text);
    for (int i = 0; i < rows; ++i) {
        CICTaskRecord* record = GetRecordAt(start + i);
        if (!record)
            break;
        IC_Task* target = record->GetTask();
        if (!IsTaskEditable(target))
            continue;
        if (vial) {
            // A series that runs past the tray stays on the highest vial: with 60 vials a value of
            // 63 becomes 60. The number is then turned into the text of the row's own task.
            const int number = std::min(series.GetAt(i, step).toInt(), static_cast<int>(maximum));
            SetCellText(record, column, GetVialText(target, number), reason);
        } else {
            SetCellText(record, column, text, reason);
        }
    }
    Rebuild();
    return true;
}

// Sets methods and print template on a range of rows. An empty guid from the dialog means that
// setting is left alone, and a guid the task already has is not stored again.
bool CICTaskReportControler::FillMedInfo(int column, CXTPReportRow* row)
{
    CICTaskRecord* clicked = RecordOf(row);
    if (!clicked || column != CICTaskRecord::COL_MED || !IsCanModify())
        return false;
    int rows = 0;
    std::string integral, calibrate, printTemplate, med;
    if (!ZrFillMedDlg::GetFillMed(clicked->GetTask(), rows, integral, calibrate, printTemplate, med))
        return false;
    // Methods and templates of many tasks change: asked and recorded.
    std::string reason;
    if (!ZrTaskOp::AskReason(reason))
        return false;
    ZrInstrument* instrument = GetInstrument();
    // Names of the tasks with a failed store are gathered, so that one box after the loop tells of
    // them all and a failure does not stop the remaining rows.
    QString refused;
    const int start = clicked->GetIndex();
    for (int i = 0; i < rows; ++i) {
        CICTaskRecord* record = GetRecordAt(start + i);
        if (!record)
            break;
        IC_Task* task = record->GetTask();
        if (!IsTaskEditable(task))
            continue;
        TaskStores stores;
        if (!integral.empty() && integral != task->IntegralGuid)
            stores.Add(task->UpdateIntegralGuid(integral));
        if (!calibrate.empty() && calibrate != task->CalibrateGuid)
            stores.Add(task->UpdateCalibrateGuid(calibrate));
        if (!printTemplate.empty() && printTemplate != task->PrintTemplateGuid)
            stores.Add(task->UpdateTemplateGuid(printTemplate));
        // Without an instrument, or when it does not know the guid, the analysis method stays
        // unchanged. Unlike the guids above it is not compared with the task's present one.
        if (ZrMethod_Analyse* method = (!med.empty() && instrument) ? instrument->GetMed(med) : nullptr)
            stores.Add(task->UpdateMed(method));
        if (stores.refused)
            refused += QStringLiteral("\n") + QString::fromStdString(task->m_name);
        // Done after refusals too, so the cell shows what the task really holds. The check is
        // repeated because other methods can change its outcome.
        record->RefreshItem(CICTaskRecord::COL_MED);
        std::wstring message;
        task->Check(message);
        record->m_strMsg = message;
        record->UpdateStateItem();
        if (stores.stored)
            ZrTaskOp::Record(task, "序列任务修改选择方法", reason);
    }
    Rebuild();
    if (!refused.isEmpty())
        ZrMessageBox(QStringLiteral("以下任务设置保存失败：") + refused, MB_OK | MB_ICONERROR);
    return true;
}

// With "\r\n" as separator, both kinds of line ending count, even mixed in one text. An empty text
// or an empty separator gives no lines.
void CICTaskReportControler::Split(const QString& text, const QString& separator, QStringList& out)
{
    out.clear();
    QString all = text;
    // Spreadsheets here end lines with "\n" alone.
    if (separator == QStringLiteral("\r\n"))
        all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString sep = separator == QStringLiteral("\r\n") ? QStringLiteral("\n") : separator;
    if (all.isEmpty() || sep.isEmpty())
        return;
    // "a\r\nb\n" has become "a\nb\n" and splits into "a", "b" and an empty end, which is dropped.
    // Just one is dropped, so "a\n\n" keeps its empty second line.
    out = all.split(sep);
    // The text's own last line ending makes no line.
    if (out.last().isEmpty())
        out.removeLast();
}

// Puts one pasted line into each row from the clicked one down; lines beyond the last record are
// dropped. Numbers are all judged first, while texts are not judged and are only cut to length by
// SetCellText.
bool CICTaskReportControler::PasteColumn(int column, CXTPReportRow* row, bool number)
{
    CICTaskRecord* clicked = RecordOf(row);
    if (!clicked || !IsCanModify())
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return false;
    QStringList lines;
    Split(data->text(), QStringLiteral("\r\n"), lines);
    if (lines.isEmpty())
        return false;
    // Each number is judged as a typed one before the reason is asked: one
    // refused, nothing is stored.
    const int start = clicked->GetIndex();
    // The values are taken from the clipboard before the reason is asked, so what is stored is
    // what was judged, even if the clipboard changes meanwhile.
    QStringList values;
    for (int i = 0; i < lines.size(); ++i) {
        CICTaskRecord* record = GetRecordAt(start + i);
        if (!record)
            break;
        // Only the first cell of a sheet row counts: "5\t7" gives "5".
        QString value = lines[i].section(QLatin1Char('\t'), 0, 0);
        if (number && IsTaskEditable(record->GetTask())) {
            if (value.trimmed().isEmpty())
                value = QStringLiteral("0");   // an empty sheet cell gives 0
            if (RefuseCellText(record, column, value))
                return false;
        }
        // Added for locked rows too, though they will not take it: values[i] must stay the value
        // for row start + i.
        values << value;
    }
    std::string reason;
    if (!ZrTaskOp::AskReason(reason))
        return false;
    for (int i = 0; i < values.size(); ++i) {
        CICTaskRecord* record = GetRecordAt(start + i);
        if (!record)
            break;
        // Asked again, because a task may have started while the reason box was open.
        if (IsTaskEditable(record->GetTask()))
            SetCellText(record, column, values[i], reason);
    }
    Rebuild();
    return true;
}

// The chromatogram name can be filled but not pasted, so the test names the two columns instead of
// using IsTextColumn.
bool CICTaskReportControler::CopyFromExcelString(int column, CXTPReportRow* row)
{
    if (column != CICTaskRecord::COL_SAMPLEID && column != CICTaskRecord::COL_NAME)
        return false;
    return PasteColumn(column, row, false);
}

bool CICTaskReportControler::CopyFromExcelNumber(int column, CXTPReportRow* row)
{
    // Relies on COL_MASSIC, COL_MATEVOL and COL_DILUTE standing next to each other in the Column
    // enum.
    if (column < CICTaskRecord::COL_MASSIC || column > CICTaskRecord::COL_DILUTE)
        return false;
    return PasteColumn(column, row, true);
}

// The selection for a single task, by the same rules as FillMedInfo: empty or unchanged guids are
// skipped, and the change is recorded only if something was stored. Cancelling the dialog or the
// reason leaves the task as it was.
bool CICTaskReportControler::ClickBtnSelMed(CICTaskRecord* record)
{
    // A running or finished task keeps the methods it ran with.
    if (!record || !ZrUserRight::IsCanOperate(MODULE_TASK, RIGHT_MODIFY) || !IsTaskEditable(record->GetTask()))
        return false;
    IC_Task* task = record->GetTask();
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    IC_TaskSelMedDlg dlg(task, m_pReport);
    if (dlg.DoModal() != IDOK)
        return false;
    std::string reason;
    if (!ZrTaskOp::AskReason(reason))
        return false;
    TaskStores stores;
    // The dialog's recalculation choice goes along with the integral and calibration methods only;
    // template and analysis method are stored without it.
    if (!dlg.m_integralGuid.empty() && dlg.m_integralGuid != task->IntegralGuid)
        stores.Add(task->UpdateIntegralGuid(dlg.m_integralGuid, dlg.m_bRecalc));
    if (!dlg.m_calibrateGuid.empty() && dlg.m_calibrateGuid != task->CalibrateGuid)
        stores.Add(task->UpdateCalibrateGuid(dlg.m_calibrateGuid, dlg.m_bRecalc));
    if (!dlg.m_printTemplateGuid.empty() && dlg.m_printTemplateGuid != task->PrintTemplateGuid)
        stores.Add(task->UpdateTemplateGuid(dlg.m_printTemplateGuid));
    ZrInstrument* instrument = GetInstrument();
    if (ZrMethod_Analyse* method =
            (!dlg.m_medGuid.empty() && instrument) ? instrument->GetMed(dlg.m_medGuid) : nullptr)
        stores.Add(task->UpdateMed(method));
    if (stores.refused)
        ZrMessageBox(QStringLiteral("设置保存失败"), MB_OK | MB_ICONERROR);
    record->RefreshItem(CICTaskRecord::COL_MED);
    std::wstring message;
    task->Check(message);
    record->m_strMsg = message;
    record->UpdateStateItem();
    if (stores.stored)
        ZrTaskOp::Record(task, "序列任务修改选择方法", reason);
    // No row was added or removed, so drawing the grid again is enough and no rebuild is needed.
    if (m_pReport)
        m_pReport->RedrawControl();
    return true;
}
