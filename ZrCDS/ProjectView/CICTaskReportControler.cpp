/*
 * Shows the tasks of one sequence as rows of an editable grid and carries the user's edits back to
 * them. RefreshItem copies a task's value into its cell; UpdateItem goes the other way, comparing,
 * asking for a reason, storing the column and recording the change. An edit that arrives while Qt
 * is still committing the editor is queued by task GUID and replayed later through
 * TakePendingEdit. Since dialogs let messages run in between, rows are looked up again by task
 * instead of being kept. Run messages change only the state display and whether a row can be
 * edited.
 */
#include "ZrCDS/ProjectView/CICTaskReportControler.h"

#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/ZrChangeTaskDlg.h"
#include "ZrCDS/ProjectView/ZrTaskOp.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrDeviceFamily/ZrFamilyAS.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrModuleRange.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_AS.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportColumn.h"
#include "ZrUI/Tray/TrayWndDlg.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

// Pixels of the state column: the longest state of a running task shows
// whole in the grid's font.
int StateColumnWidth(QWidget* grid)
{
    QString widest;
    for (int code = 0; code < IC_TASK_RUN_STATE_COUNT; ++code) {
        const QString text = QStringLiteral("运行中-") +
                             QString::fromStdWString(IC_Task::GetRunStateText(static_cast<IC_TaskRunState>(code)));
        // The empty starting text has width 0, so the first state text with any width replaces it.
        if (grid->fontMetrics().horizontalAdvance(text) > grid->fontMetrics().horizontalAdvance(widest))
            widest = text;
    }
    // The cell's text lies inside the item's margins and the focus frame's:
    // the narrowest cell whose text room holds it.
    const int text = grid->fontMetrics().horizontalAdvance(widest);
    // Qt's own item styles pad the text by this margin plus one pixel on each side, hence the 2 *
    // focus below.
    const int focus = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    QStyleOptionViewItem opt;
    opt.initFrom(grid);
    opt.text = widest;
    opt.features = QStyleOptionViewItem::HasDisplay;
    int width = text;
    // Tries one pixel more at a time, because the style alone knows how much room it leaves for
    // the text. The search ends at 200 extra pixels, which is then the width even if the text does
    // not fit.
    for (; width < text + 200; ++width) {
        opt.rect = QRect(0, 0, width, 20);
        if (grid->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, grid).width() - 2 * focus >= text)
            break;
    }
    return width;
}

// Vials on offer when the instrument has no AS device: the list runs from 1 to 60 and UpdateItem
// does not take 61.
constexpr int kVialsWithoutAS = 60;

// Caption and starting layout of one grid column; the caption is UTF-8 and is also used in the
// change record that UpdateItem writes.
struct ColumnInfo {
    const char* caption;
    int width;
    bool centred;
};

// Indexed by the COL_ numbers, so the entries must stay in the order of that enumeration; a
// swapped pair would put the wrong caption both in the header and in the change record.
const std::array<ColumnInfo, CICTaskRecord::COL_COUNT> kColumns = {{
    {"选择", 20, false},       {"样品ID", 40, false},      {"样品名称", 80, false},
    {"循环次数", 40, true},    {"重量[g]", 40, true},      {"定容体积[mL]", 40, true},
    {"稀释倍数", 40, true},    {"进样体积[μL]", 40, true}, {"进样时间[min]", 40, true},
    {"进样盘编号", 40, true},  {"谱图名称", 40, false},    {"样品类型", 40, true},
    {"选择方法", 40, false},   {"状态", 40, true},
}};

// The position is the number stored in SampleType: choosing 标准样品 stores 1. Reordering the texts
// would change what tasks already stored mean.
const char* const kSampleTypes[4] = {"未知样品", "标准样品", "基线", "空白"};

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The chromatogram-name cell: the task's name template, or without one the
// name of the task's newest stored chromatogram; its editor starts with the
// template.
class CChromNameItem : public CRecordItemWithString {
public:
    CChromNameItem() : CRecordItemWithString(QString()) {}
    // When the template is empty the cell shows the stored chromatogram's name as its caption.
    // That name is not part of m_strText, so the editor opens empty and the name is not taken for
    // a template.
    QString GetEditText(CXTPReportColumn*) override { return m_strText; }
};

// The injection volume cell: whatever the task's method is now, the range
// of the instrument's injection.
class CInjectVolItem : public CXTPReportRecordItemInt {
public:
    explicit CInjectVolItem(const IC_Task* task) : CXTPReportRecordItemInt(0), m_pTask(task) {}

protected:
    bool GetRange(double& minimum, double& maximum) const override
    {
        // Asked of the task at each call and not fixed with SetLimit when the cell is made, so a
        // changed method takes effect without rebuilding the row.
        int low = 0;
        int high = 0;
        m_pTask->GetInjectVolRange(low, high);
        minimum = low;
        maximum = high;
        return true;
    }

private:
    // Not owned; the task must outlive the cell.
    const IC_Task* m_pTask;
};

// The name of the task's newest stored chromatogram: the latest made, of
// injections made in the same second the last one.
QString StoredChromName(IC_Task* task)
{
    std::vector<IC_Chromatogram*> chroms;
    IC_ChromatogramMgr::GetInstance()->GetChromsByTask(chroms, task->m_guid);
    const auto newest = std::max_element(chroms.begin(), chroms.end(), [](IC_Chromatogram* a, IC_Chromatogram* b) {
        // Pairs compare the time first and the index only for equal times: of two made in the same
        // second with indexes 1 and 2, the second wins.
        return std::pair(a->GetCreateTime(), a->GetCurIndex()) < std::pair(b->GetCreateTime(), b->GetCurIndex());
    });
    return newest == chroms.end() ? QString() : Q((*newest)->m_name);
}

// The stored values of a task a cell can change, to compare and put back.
struct TaskFields {
    // Of fills these members by position, so their order is part of its contract.
    bool check;
    std::string id, name, chromName;
    int loop, vol, time, vial, type;
    double massic, mateVol, dilute;

    // The list must follow the declaration order of the members; two swapped values of the same
    // type, such as vol and time, would compile and end up in each other's field.
    static TaskFields Of(const IC_Task* t)
    {
        return {t->bCheck, t->SampleID, t->m_name, t->ChromName, t->LoopCount, t->InjectVol, t->InjectTime,
                t->VialNum, t->SampleType, t->Massic, t->MateVol, t->Dilute};
    }
    // Writes back all the fields that Of reads, so a snapshot can undo an edit whichever column it
    // touched. The name is assigned directly, without SetName.
    void Into(IC_Task* t) const
    {
        t->bCheck = check;
        t->SampleID = id;
        t->m_name = name;
        t->ChromName = chromName;
        t->LoopCount = loop;
        t->InjectVol = vol;
        t->InjectTime = time;
        t->VialNum = vial;
        t->SampleType = type;
        t->Massic = massic;
        t->MateVol = mateVol;
        t->Dilute = dilute;
    }
    // The value of one column as it is stored.
    std::string Text(int column) const
    {
        // UpdateItem compares these texts to decide whether anything changed, and records them as
        // the old and new value.
        switch (column) {
        case CICTaskRecord::COL_CHECK: return check ? "1" : "0";
        case CICTaskRecord::COL_SAMPLEID: return id;
        case CICTaskRecord::COL_NAME: return name;
        case CICTaskRecord::COL_LOOP: return std::to_string(loop);
        // Four decimals, as the cell shows them: going from 1.0 to 1.00001 gives "1.0000" both
        // times and counts as no change.
        case CICTaskRecord::COL_MASSIC: return QString::asprintf("%.4f", massic).toStdString();
        case CICTaskRecord::COL_MATEVOL: return QString::asprintf("%.4f", mateVol).toStdString();
        case CICTaskRecord::COL_DILUTE: return QString::asprintf("%.4f", dilute).toStdString();
        case CICTaskRecord::COL_INJECTVOL: return std::to_string(vol);
        case CICTaskRecord::COL_INJECTTIME: return std::to_string(time);
        case CICTaskRecord::COL_VIAL: return std::to_string(vial);
        case CICTaskRecord::COL_CHROMNAME: return chromName;
        case CICTaskRecord::COL_SAMPLETYPE: return std::to_string(type);
        // The method and state columns have no text here; UpdateItem turns them away before it
        // gets this far.
        default: return "";
        }
    }
};

} // namespace

// The message is the result of the task's check and is shown as the state of a failed task. The
// seven colours are indexed by the task's state number, so their order must match the states.
CICTaskRecord::CICTaskRecord(CICTaskReportControler* controller, IC_Task* task, const std::wstring& message)
    : m_pController(controller), m_pTask(task), m_strMsg(message),
      m_stateColors{QColor(181, 230, 29), QColor(255, 201, 14), QColor(181, 230, 29), QColor(181, 230, 29),
                    QColor(34, 177, 76),  QColor(237, 28, 36),  QColor(237, 28, 36)}
{
    SetReportController(controller);
}

// Cells are found by their position, so they must be added in the order of the COL_ numbers. The
// values are filled in at the end by RefreshItem, which needs the cells to exist and the
// controller to be set.
void CICTaskRecord::CreateItems()
{
    auto* check = new CXTPReportRecordItemInt(0);
    check->HasCheckbox(true);
    AddItem(check);
    // Sample id and sample name get the same kind of cell; the loop only runs twice.
    for (int column : {COL_SAMPLEID, COL_NAME}) {
        auto* text = new CRecordItemWithString(QString());
        text->SetMaxLen(50);
        text->SetTooltip(QStringLiteral("最大长度50"));
        AddItem(text);
        (void)column;
    }
    auto* loop = new CXTPReportRecordItemInt(1);
    // The same range as the list that InitReport offers for this column.
    loop->SetLimit(1, 99);
    AddItem(loop);
    // Weight, volume and dilution are never negative (0 counts as 1).
    for (int i = 0; i < 3; ++i) {
        auto* amount = new CXTPReportRecordItemDouble(0.0, QStringLiteral("%.4lf"));
        amount->SetLimit(0.0, std::numeric_limits<double>::infinity());
        AddItem(amount);
    }
    AddItem(new CInjectVolItem(m_pTask));
    auto* time = new CXTPReportRecordItemInt(1);
    using ZrModuleRanges::kInjectTime;
    // The cell holds whole numbers, so the limits of the shared range are cut to int, while the
    // tooltip prints them as they are.
    time->SetLimit(static_cast<int>(kInjectTime.minimum), static_cast<int>(kInjectTime.maximum));
    time->SetTooltip(QString::asprintf("最小值%g, 最大值%g.", kInjectTime.minimum, kInjectTime.maximum));
    AddItem(time);
    // A text cell, not a number, because the AS device decides how a vial is written; see
    // GetVialText.
    auto* vial = new CXTPReportRecordItemText;
    vial->SetTooltip(QStringLiteral("请点击下方托盘"));
    AddItem(vial);
    auto* chromName = new CChromNameItem;
    chromName->SetMaxLen(50);
    chromName->SetTooltip(QStringLiteral("最大长度50"));
    AddItem(chromName);
    AddItem(new CXTPReportRecordItemText);
    AddItem(new CXTPReportRecordItemText);
    auto* state = new CXTPReportRecordItemText_test;
    state->SetEditable(false);
    AddItem(state);
    for (int column = 0; column < COL_COUNT; ++column)
        RefreshItem(column);
}

// Puts the task's stored value into one cell and so also undoes what was typed there. Nothing
// flows back to the task.
void CICTaskRecord::RefreshItem(int column)
{
    CXTPReportRecordItem* item = GetItem(column);
    if (!item || !m_pTask)
        return;
    IC_Task* t = m_pTask;
    // Both helpers leave a cell of the other kind alone. They clear the caption so that an earlier
    // one, such as a fallback name, does not hide the new value.
    auto setText = [item](const QString& text) {
        if (auto* cell = dynamic_cast<CXTPReportRecordItemText*>(item)) {
            cell->SetValue(text);
            cell->SetCaption(QString());
        }
    };
    auto setNumber = [item](double value) {
        if (auto* cell = dynamic_cast<CXTPReportRecordItemNumber*>(item)) {
            cell->SetValue(value);
            cell->SetCaption(QString());
        }
    };
    switch (column) {
    case COL_CHECK:
        // This cell carries two things: the task's place in the sequence as its number and the
        // tick as its check mark. UpdateIndex refreshes it for the sake of the number.
        setNumber(t->SortIndex);
        item->SetChecked(t->bCheck);
        break;
    case COL_SAMPLEID: setText(Q(t->SampleID)); break;
    case COL_NAME: setText(Q(t->m_name)); break;
    case COL_LOOP: setNumber(t->LoopCount); break;
    case COL_MASSIC: setNumber(t->Massic); break;
    case COL_MATEVOL: setNumber(t->MateVol); break;
    case COL_DILUTE: setNumber(t->Dilute); break;
    case COL_INJECTVOL: setNumber(t->InjectVol); break;
    case COL_INJECTTIME: setNumber(t->InjectTime); break;
    case COL_VIAL: setText(m_pController->GetVialText(t, t->VialNum)); break;
    case COL_CHROMNAME:
        setText(Q(t->ChromName));
        // Set as a caption after setText has cleared it; the cell's value stays empty, so the
        // fallback name is not mistaken for a template.
        if (t->ChromName.empty())
            item->SetCaption(StoredChromName(t));
        break;
    case COL_SAMPLETYPE: setText(QString::fromStdWString(t->GetSampleTypeStr())); break;
    case COL_MED:
        setText(Q(t->MedName));
        // The method name is repeated as a tooltip because the column can be too narrow for it.
        item->SetTooltip(Q(t->MedName));
        break;
    case COL_STATE: UpdateStateItem(); break;
    default: break;
    }
}

void CICTaskRecord::UpdateStateItem()
{
    auto* item = dynamic_cast<CXTPReportRecordItemText_test*>(GetItem(COL_STATE));
    if (!item || !m_pTask)
        return;
    const int state = m_pTask->GetState();
    // A failed or broken-off task shows the stored message, so m_strMsg has to be set before this
    // is called; the other states describe themselves.
    const QString text = (state == TASK_EXCEPTION || state == TASK_CHECK_FAILED)
                             ? QString::fromStdWString(m_strMsg)
                             : QString::fromStdWString(m_pTask->GetStateInfo(true));
    item->SetValue(text);
    item->SetCaption(QString());
    item->SetTooltip(text);
    // A state outside the seven known ones keeps the colour the cell had, instead of reading past
    // the array.
    if (state >= 0 && state < 7)
        item->SetBackgroundColor(m_stateColors[state]);
    item->m_bHighlight = m_pTask->bCheck;
}

// Carries an edited cell into its task. With a null reason the user is asked for one; a caller
// that already has a reason passes it and no question appears. True means that the task was
// changed and the column handed on to be stored; false means that the task keeps its old value.
bool CICTaskRecord::UpdateItem(int column, const std::string* reason)
{
    CXTPReportRecordItem* item = GetItem(column);
    if (!item || !m_pTask || column == COL_MED || column == COL_STATE)
        return false;
    IC_Task* t = m_pTask;
    // Snapshot of the task before the edit. The cell's value is first written into the task, read
    // back as a second snapshot and then undone, so both sides are compared in the form the task
    // stores.
    const TaskFields before = TaskFields::Of(t);
    auto number = [item] {
        auto* cell = dynamic_cast<CXTPReportRecordItemNumber*>(item);
        return cell ? cell->GetValue() : 0.0;
    };
    const QString text = item->GetCaption(m_pController->GetColumn(column));
    switch (column) {
    case COL_CHECK: t->bCheck = item->IsChecked(); break;
    case COL_SAMPLEID: t->SampleID = text.toStdString(); break;
    case COL_NAME: t->SetName(text.toStdWString()); break;
    // The number is cut, not rounded, to a whole one: 2.9 would become 2.
    case COL_LOOP: t->LoopCount = static_cast<int>(number()); break;
    case COL_MASSIC: t->Massic = number(); break;
    case COL_MATEVOL: t->MateVol = number(); break;
    case COL_DILUTE: t->Dilute = number(); break;
    case COL_INJECTVOL: t->InjectVol = static_cast<int>(number()); break;
    case COL_INJECTTIME: t->InjectTime = static_cast<int>(number()); break;
    case COL_VIAL: {
        // Starts outside the valid range, so a text that yields no number leaves the task's vial
        // as it is.
        int vial = 0;
        ZrSubDevice_AS* as = m_pController->GetAS();
        ZrMethod_AS* part = m_pController->GetASMethod(t);
        // With a method, the AS device reads the text according to that method's part; without one
        // it uses its own reading. With no AS device the text is a plain number.
        if (as && t->GetAnalyseMed())
            as->GetVialNumber(part, text.toStdString(), vial);
        else if (as)
            as->GetVialNumber(text.toStdString(), vial);
        else
            vial = static_cast<int>(CXTPReportRecordItemNumber::StringToDouble(text));
        // A vial outside the tray is not taken.
        if (vial >= 1 && vial <= m_pController->GetVialCount(t))
            t->VialNum = vial;
        break;
    }
    case COL_CHROMNAME: t->ChromName = text.toStdString(); break;
    case COL_SAMPLETYPE:
        // A text that matches none of the four leaves the sample type unchanged.
        for (int i = 0; i < 4; ++i)
            if (text == QString::fromUtf8(kSampleTypes[i]))
                t->SampleType = i;
        break;
    default: break;
    }
    const TaskFields after = TaskFields::Of(t);
    // The task keeps its stored value until the change is stored.
    before.Into(t);
    const std::string oldText = before.Text(column);
    const std::string newText = after.Text(column);
    // Also reached when a value was not taken, such as a vial outside the tray; the refresh then
    // replaces what was typed with the stored value.
    if (oldText == newText) {
        RefreshItem(column);
        return false;
    }
    // Copied because the dialogs below can let the table be rebuilt, which may delete this record;
    // after them the member must not be read.
    CICTaskReportControler* controller = m_pController;
    // A task that started while its cell was edited keeps what it runs
    // with, and the user is told.
    auto started = [&] {
        // Tells the user and puts the stored value back on screen when the task can no longer be
        // edited. The row is searched again, as it may be a new one by now.
        if (CICTaskReportControler::IsTaskEditable(t))
            return false;
        ZrMessageBox(controller->GetEditReport(), QStringLiteral("当前任务已开始运行，修改未保存！"));
        if (CICTaskRecord* shown = controller->GetRecord(t))
            shown->RefreshItem(column);
        return true;
    };
    // Asked before the reason, so the user does not type one for an edit that would be refused.
    if (started())
        return false;
    std::string asked;
    if (reason == nullptr) {
        // The table may be refreshed while the reason is asked (a run's
        // message): only the task and the table are used after, the task's
        // row found again.
        if (!ZrTaskOp::AskReason(asked)) {
            if (CICTaskRecord* shown = controller->GetRecord(t))
                shown->RefreshItem(column);
            return false;
        }
        // Asked a second time because the task may have started while the reason dialog was open.
        if (started())
            return false;
        reason = &asked;
    }
    // The edit takes effect here; up to this point each way out leaves the task with its old
    // values.
    after.Into(t);
    std::wstring message;
    // The new value can make a failed check pass or a passed one fail, so the state cell is
    // renewed along with the edited one.
    t->Check(message);
    if (CICTaskRecord* shown = controller->GetRecord(t)) {
        shown->RefreshItem(column);
        shown->m_strMsg = message;
        shown->UpdateStateItem();
    }
    // Stores and records whether or not a row is still shown, since both need only the task and
    // the values taken above.
    t->Update_Sql(column);
    ZrTaskOp::Record(t, "序列任务修改" + std::string(kColumns[column].caption), *reason, oldText, newText);
    return true;
}

CICTaskReportControler::CICTaskReportControler(IC_Seq* seq) : m_pSeq(seq) {}

CICTaskReportControler::~CICTaskReportControler() = default;

// Looked up by GUID at each call and not kept, so no pointer is left over when the instrument is
// gone.
ZrInstrument* CICTaskReportControler::GetInstrument() const
{
    if (!m_pSeq)
        return nullptr;
    return ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(m_pSeq->InstrumentGuid);
}

ZrSubDevice_AS* CICTaskReportControler::GetAS() const
{
    ZrInstrument* instrument = GetInstrument();
    return instrument ? instrument->GetSubDeviceAS() : nullptr;
}

// The part of the task's method that belongs to the AS device, found by the device's interface id.
// Null without a device, task, method or id, or when the part is of another type; callers pass
// that null on to the device.
ZrMethod_AS* CICTaskReportControler::GetASMethod(IC_Task* task) const
{
    ZrSubDevice_AS* as = GetAS();
    if (!as || !task || !task->GetAnalyseMed() || !as->GetInterfaceCLSID())
        return nullptr;
    return dynamic_cast<ZrMethod_AS*>(task->GetAnalyseMed()->GetMethod(*as->GetInterfaceCLSID()));
}

int CICTaskReportControler::GetVialCount(IC_Task* task) const
{
    ZrSubDevice_AS* as = GetAS();
    if (!as)
        return kVialsWithoutAS;
    // This device's vial count depends on the method, so it can differ from task to task; it is
    // tried before the fixed count below.
    if (auto* spark = dynamic_cast<ZrSubDevice_ASSpark*>(as))
        return spark->GetMaxNum(GetASMethod(task));
    return as->m_value1;
}

// The device's own way of writing a vial number, or the plain number without an AS device.
// UpdateItem turns the text back into the number, so both must work with the same method part.
QString CICTaskReportControler::GetVialText(IC_Task* task, int vial) const
{
    ZrSubDevice_AS* as = GetAS();
    if (!as)
        return QString::number(vial);
    std::wstring text;
    as->GetVialString(GetASMethod(task), vial, text);
    return QString::fromStdWString(text);
}

bool CICTaskReportControler::IsCanModify() const
{
    return !m_bReadOnly && ZrUserRight::IsCanOperate(MODULE_TASK, RIGHT_MODIFY);
}

// A task whose check failed stays editable, since an edit is the way to correct what the check
// found.
bool CICTaskReportControler::IsTaskEditable(const IC_Task* task)
{
    return task->IsCanRun() || task->GetState() == TASK_CHECK_FAILED;
}

bool CICTaskReportControler::InitReport()
{
    if (!m_pReport)
        return false;
    // The columns are added to what the base class sets up, so this comes first.
    CEditReportController::InitReport();
    m_pReport->SetMultipleSelection(true);
    ZrSubDevice_AS* as = GetAS();
    // With a tray the vial is chosen by clicking a hole, and the column's own editor is switched
    // off below.
    const bool trayVials = as && as->IsTray();
    for (int i = 0; i < CICTaskRecord::COL_COUNT; ++i) {
        const ColumnInfo& info = kColumns[i];
        auto* col = new CXTPReportColumn(i, QString::fromUtf8(info.caption), info.width, true, -1, false, true);
        m_pReport->AddColumn(col);
        col->SetAllowDrag(false);
        if (info.centred) {
            col->SetAlignment(DT_CENTER);
            col->SetHeaderAlignment(DT_CENTER);
        }
        // This is the column's part of the decision; FillReport adds the right to modify and the
        // task's state for each row.
        bool editable = !m_bReadOnly;
        CXTPReportColumnEditOptions* opt = col->GetEditOptions();
        switch (i) {
        case CICTaskRecord::COL_LOOP:
            for (int n = 1; n <= 99; ++n)
                opt->AddConstraint(QString::number(n), static_cast<DWORD_PTR>(n));
            opt->m_bConstraintEdit = true;
            opt->AddComboButton(true);
            break;
        case CICTaskRecord::COL_VIAL:
            // No task is given here, so the list uses the count without a method; UpdateItem
            // checks the choice again with the task's own count.
            for (int n = 1; n <= GetVialCount(); ++n)
                opt->AddConstraint(QString::number(n), static_cast<DWORD_PTR>(n));
            opt->m_bConstraintEdit = true;
            opt->AddComboButton(true);
            editable = editable && !trayVials;
            break;
        case CICTaskRecord::COL_CHROMNAME:
            opt->m_nMaxLength = 50;
            opt->AddExpandButton(true);
            break;
        case CICTaskRecord::COL_SAMPLEID:
        case CICTaskRecord::COL_NAME:
            opt->m_nMaxLength = 50;
            break;
        case CICTaskRecord::COL_SAMPLETYPE:
            for (int n = 0; n < 4; ++n)
                opt->AddConstraint(QString::fromUtf8(kSampleTypes[n]), static_cast<DWORD_PTR>(n));
            opt->m_bConstraintEdit = true;
            opt->AddComboButton(true);
            break;
        case CICTaskRecord::COL_MED:
            // The text stays; the cell is there for its "..." button.
            opt->m_bAllowEdit = false;
            opt->AddExpandButton(true);
            break;
        case CICTaskRecord::COL_STATE:
            editable = false;
            // As wide as the longest state of a running task, whatever the
            // table's width: the state changes while the task runs.
            col->SetAutoSize(false);
            col->SetWidth(StateColumnWidth(m_pReport));
            break;
        default:
            break;
        }
        col->SetEditable(editable);
    }
    // Fills the list of a column, so it has to wait until the columns are there.
    UpdateCmbMedNo(CICTaskRecord::COL_MED);
    return true;
}

// Adds one row per task to the rows already present; a caller that wants a fresh table must empty
// it first. The right to modify is asked once for all the rows, the task's state for each.
bool CICTaskReportControler::FillReport()
{
    if (!m_pSeq || !m_pReport)
        return false;
    const bool canModify = IsCanModify();
    for (IC_Task* task : m_pSeq->GetTasks()) {
        CICTaskRecord* record = CreateRecord(task);
        m_pReport->AddRecord(record);
        record->SetEditable(canModify && IsTaskEditable(task));
    }
    Check();
    return true;
}

// The check runs first because CreateItems already draws the state cell, which shows the message
// of a failed task.
CICTaskRecord* CICTaskReportControler::CreateRecord(IC_Task* task)
{
    std::wstring message;
    task->Check(message);
    auto* record = new CICTaskRecord(this, task, message);
    record->CreateItems();
    return record;
}

// Searches the rows for the task's address. Null means that no row shows it at the moment, which
// the callers treat as a normal case, for example after the table was rebuilt.
CICTaskRecord* CICTaskReportControler::GetRecord(IC_Task* task)
{
    if (!m_pReport || !task)
        return nullptr;
    CXTPReportRecords* records = m_pReport->GetRecords();
    for (int i = 0; i < records->GetCount(); ++i)
        if (auto* r = dynamic_cast<CICTaskRecord*>(records->GetAt(i)); r && r->GetTask() == task)
            return r;
    return nullptr;
}

CICTaskRecord* CICTaskReportControler::GetRecordAt(int position)
{
    return m_pReport ? dynamic_cast<CICTaskRecord*>(m_pReport->GetRecords()->GetAt(position)) : nullptr;
}

// Needed after tasks were added, removed or moved: the check column shows each task's SortIndex.
void CICTaskReportControler::UpdateIndex()
{
    if (!m_pReport)
        return;
    CXTPReportRecords* records = m_pReport->GetRecords();
    for (int i = 0; i < records->GetCount(); ++i)
        if (auto* r = dynamic_cast<CICTaskRecord*>(records->GetAt(i)))
            r->RefreshItem(CICTaskRecord::COL_CHECK);
}

// Checks every task again and shows the result, with one redraw at the end instead of one per row.
void CICTaskReportControler::Check()
{
    if (!m_pReport)
        return;
    CXTPReportRecords* records = m_pReport->GetRecords();
    for (int i = 0; i < records->GetCount(); ++i) {
        auto* r = dynamic_cast<CICTaskRecord*>(records->GetAt(i));
        if (!r)
            continue;
        std::wstring message;
        r->GetTask()->Check(message);
        r->m_strMsg = message;
        r->UpdateStateItem();
    }
    m_pReport->RedrawControl();
}

void CICTaskReportControler::UpdateCmbMedNo(int column)
{
    CXTPReportColumn* col = GetColumn(column);
    if (!col)
        return;
    CXTPReportColumnEditOptions* opt = col->GetEditOptions();
    // Emptied first, so that a second call does not double the entries; without an instrument the
    // list stays empty.
    opt->GetConstraints()->RemoveAll();
    ZrInstrument* instrument = GetInstrument();
    if (!instrument)
        return;
    // Each entry carries the method's address as its data, so the list has to be filled again when
    // the instrument's methods change.
    for (ZrMethod_Analyse* method : instrument->GetMeds())
        opt->AddConstraint(Q(method->m_name), reinterpret_cast<DWORD_PTR>(method));
}

// Locks the row of a task that starts, together with its chromatogram-name button, and moves the
// focus there. The focus comes after Rebuild, which renews the rows. False when the task has no
// row.
bool CICTaskReportControler::StartRun(IC_Task* task)
{
    CICTaskRecord* record = GetRecord(task);
    if (!record)
        return false;
    record->SetEditable(false);
    record->UpdateStateItem();
    record->m_bChromBtnEnabled = false;
    Rebuild();
    SetFocusRecord(record);
    return true;
}

// Shows a task's new state. A task without a row is no error: there is nothing to draw and the
// answer is still true.
bool CICTaskReportControler::UpdateRunState(IC_Task* task)
{
    CICTaskRecord* record = GetRecord(task);
    if (!record)
        return true;
    // Stored before the cell is drawn, because a failed task shows m_strMsg and not its own state
    // text.
    record->m_strMsg = task->GetStateInfo(true);
    record->UpdateStateItem();
    Rebuild();
    return true;
}

// Renews the state cells of the whole table in place; unlike UpdateRunState it redraws without
// building the rows again.
void CICTaskReportControler::UpdateRunStates()
{
    if (!m_pReport)
        return;
    CXTPReportRecords* records = m_pReport->GetRecords();
    for (int i = 0; i < records->GetCount(); ++i) {
        auto* r = dynamic_cast<CICTaskRecord*>(records->GetAt(i));
        if (!r || !r->GetTask())
            continue;
        // A failed check keeps its own message.
        if (r->GetTask()->GetState() == TASK_EXCEPTION)
            r->m_strMsg = r->GetTask()->GetStateInfo(true);
        r->UpdateStateItem();
    }
    m_pReport->RedrawControl();
}

void CICTaskReportControler::UpdateChromNames()
{
    if (!m_pReport)
        return;
    // A cell being edited keeps what the user is typing.
    CXTPReportRow* editing = m_pReport->IsEditing() ? m_pReport->GetFocusedRow() : nullptr;
    CXTPReportRecords* records = m_pReport->GetRecords();
    for (int i = 0; i < records->GetCount(); ++i)
        if (auto* r = dynamic_cast<CICTaskRecord*>(records->GetAt(i));
            r && (!editing || editing->GetRecord() != r))
            r->RefreshItem(CICTaskRecord::COL_CHROMNAME);
    m_pReport->RedrawControl();
}

bool CICTaskReportControler::PauseRun(IC_Task* task)
{
    return UpdateRunState(task);
}

bool CICTaskReportControler::StopRun(IC_Task* task)
{
    return UpdateRunState(task);
}

void CICTaskReportControler::Rebuild()
{
    if (m_pReport)
        m_pReport->Populate();
}

// For use after tasks were added, removed or moved. A position outside the table means the last
// row: with 5 rows, both -1 and 5 focus row 4.
void CICTaskReportControler::RebuildAndFocus(int position)
{
    UpdateIndex();
    Rebuild();
    if (!m_pReport)
        return;
    const int count = m_pReport->GetRecords()->GetCount();
    if (count == 0)
        return;
    if (position < 0 || position >= count)
        position = count - 1;
    SetFocusRecord(m_pReport->GetRecords()->GetAt(position));
}

// Runs the selection handler for the focused row as if the user had just chosen it; with no tasks
// there is nothing to announce.
void CICTaskReportControler::Notify()
{
    if (!m_pSeq)
        return;
    if (m_pSeq->GetTasks().empty())
        return;
    if (m_pReport)
        OnReportSelChanged(m_pReport->GetRows()->GetFocusedRowIndex());
}

void CICTaskReportControler::SetFocusRow(int row)
{
    if (m_pReport)
        if (CXTPReportRow* r = m_pReport->GetRows()->GetAt(row))
            m_pReport->SetFocusedRow(r);
}

void CICTaskReportControler::OnReportSelChanged(int) {}

// An edit goes one of two ways: straight into UpdateItem, or, while the grid is committing its
// editor, into a queued call that does the same later. UpdateItem may open dialogs, which must not
// happen inside the commit.
void CICTaskReportControler::OnItemValueChanged(NMHDR* notify, LRESULT*)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    if (!nm || !nm->pItem || !nm->pRow)
        return;
    auto* record = dynamic_cast<CICTaskRecord*>(nm->pRow->GetRecord());
    if (!record)
        return;
    const int column = nm->pItem->GetIndex();
    // The method is set through the cell's button, so a value arriving here is replaced with the
    // task's own.
    if (column == CICTaskRecord::COL_MED) {
        record->RefreshItem(column);
        return;
    }
    if (m_pReport && m_pReport->IsCommitting()) {
        // Inside Qt's commit the reason is asked once the editor is closed:
        // posted to the grid, which a command ending the editors first runs
        // at once. What the cell took is read now, the row may be rebuilt.
        PendingEdit edit{record->GetTask()->m_guid, column, 0.0, QString()};
        // The column's cell kind decides which of the two values is filled; TakePendingEdit makes
        // the same choice when it puts the value back.
        if (auto* cell = dynamic_cast<CXTPReportRecordItemNumber*>(nm->pItem))
            edit.number = cell->GetValue();
        else if (auto* cell = dynamic_cast<CXTPReportRecordItemText*>(nm->pItem))
            edit.text = cell->GetValue();
        // Until it is taken, the task is held for it (a run waits).
        m_pendingTasks.insert(edit.taskGuid);
        // The call is bound to the grid, so Qt drops it if the grid is destroyed first. The guard
        // covers the controller: its QPointer turns null when m_guard is destroyed, and then no
        // member may be touched.
        QMetaObject::invokeMethod(
            m_pReport, [this, guard = QPointer<QObject>(&m_guard), edit] {
                if (!guard)
                    return;
                TakePendingEdit(edit);
                if (!guard)
                    return;
                // The hold ends only after the edit was taken or refused, so the task counts as
                // pending while the reason is being asked.
                if (auto it = m_pendingTasks.find(edit.taskGuid); it != m_pendingTasks.end())
                    m_pendingTasks.erase(it);
            },
            Qt::QueuedConnection);
        return;
    }
    record->UpdateItem(column);
    if (m_pReport)
        m_pReport->RedrawControl();
}

// Goes by GUID, as the queued edits do. Whoever starts a run can ask this to let a typed value
// reach the task first.
bool CICTaskReportControler::IsEditPending(const IC_Task* task) const
{
    return task && m_pendingTasks.count(task->m_guid) > 0;
}

// Finishes an edit queued by OnItemValueChanged. Task and row are looked up anew, and the edit is
// dropped when either has gone in the meantime.
void CICTaskReportControler::TakePendingEdit(const PendingEdit& edit)
{
    if (!m_pSeq)
        return;
    const std::vector<IC_Task*>& tasks = m_pSeq->GetTasks();
    const auto task = std::find_if(tasks.begin(), tasks.end(), [&](IC_Task* t) { return t->m_guid == edit.taskGuid; });
    CICTaskRecord* record = task == tasks.end() ? nullptr : GetRecord(*task);
    if (!record)
        return;
    // A row rebuilt meanwhile shows the task's value: the cell takes the
    // typed one again.
    CXTPReportRecordItem* item = record->GetItem(edit.column);
    if (auto* cell = dynamic_cast<CXTPReportRecordItemNumber*>(item)) {
        cell->SetValue(edit.number);
        // UpdateItem reads text cells through their caption, so a leftover one must not stand in
        // for the value just set.
        cell->SetCaption(QString());
    } else if (auto* cell = dynamic_cast<CXTPReportRecordItemText*>(item)) {
        cell->SetValue(edit.text);
        cell->SetCaption(QString());
    }
    record->UpdateItem(edit.column);
    if (m_pReport)
        m_pReport->RedrawControl();
}

// A tick takes the same path as a typed value, with the same question for a reason and the same
// record; if it is refused, UpdateItem sets the check mark back.
void CICTaskReportControler::OnReportCheckItem(NMHDR* notify)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    if (!nm || !nm->pItem || !nm->pRow)
        return;
    if (auto* record = dynamic_cast<CICTaskRecord*>(nm->pRow->GetRecord()))
        record->UpdateItem(nm->pItem->GetIndex());
    if (m_pReport)
        m_pReport->RedrawControl();
}

void CICTaskReportControler::OnReportGetItemMetrics(NMHDR* notify, LRESULT*)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTITEMMETRICS*>(notify);
    if (!nm || !nm->pDrawArgs || !nm->pItemMetrics || !nm->pDrawArgs->pRow)
        return;
    auto* record = dynamic_cast<CICTaskRecord*>(nm->pDrawArgs->pRow->GetRecord());
    // Only the state cell gets its own background, the colour that UpdateStateItem chose; the
    // other cells keep the grid's.
    if (record && nm->pDrawArgs->pItem == record->GetItem(CICTaskRecord::COL_STATE))
        nm->pItemMetrics->clrBackground = nm->pDrawArgs->pItem->GetBackgroundColor();
}

void CICTaskReportControler::OnLButtonDblClk(UINT, QPoint point)
{
    if (!m_pReport || !ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_VIEW))
        return;
    CXTPReportRow* row = m_pReport->HitTest(point);
    auto* record = row ? dynamic_cast<CICTaskRecord*>(row->GetRecord()) : nullptr;
    if (!record)
        return;
    // A window set for this controller comes before the workstation's main window.
    HWND main = m_hMainWnd ? m_hMainWnd : ZrProjectMgr::GetInstance().GetMainWnd();
    // Posted, not sent, so the double click is finished before the window acts on it. The message
    // carries the task's address, so the task must still exist when it is handled.
    PostMessage(main, WM_TASK_OPEN_CHROM, reinterpret_cast<WPARAM>(record->GetTask()), 0);
}

void CICTaskReportControler::OnLButtonDown(UINT, QPoint point)
{
    // A click beside the rows closes the tray, as no cell is left for it to fill.
    if (m_pReport && m_pTrayWnd && !m_pReport->HitTest(point))
        m_pTrayWnd->hide();
}

void CICTaskReportControler::OnReportLButtonUp(NMHDR* notify, LRESULT*)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    ZrSubDevice_AS* as = GetAS();
    if (!nm || !nm->pRow || !nm->pColumn || !as || !as->IsTray())
        return;
    auto* record = dynamic_cast<CICTaskRecord*>(nm->pRow->GetRecord());
    // The tray is another way of editing, so it asks for the same conditions as the editor: an
    // editable row and the right to modify.
    if (!record || !record->IsEditable() || !IsCanModify())
        return;
    ShowTray(record, nm->pColumn->GetItemIndex());
}

// Opens the tray at the vial cell or hides it for another column. The AS device must exist;
// OnReportLButtonUp has checked that.
void CICTaskReportControler::ShowTray(CICTaskRecord* record, int column)
{
    if (column != CICTaskRecord::COL_VIAL) {
        if (m_pTrayWnd)
            m_pTrayWnd->hide();
        return;
    }
    ZrSubDevice_AS* as = GetAS();
    ZrMethod_AS* part = GetASMethod(record->GetTask());
    // Made at the first use and kept for later clicks; if the device makes no window, the next
    // click tries again.
    if (!m_pTrayWnd) {
        m_pTrayWnd.reset(as->CreateTrayWnd(part));
        if (!m_pTrayWnd)
            return;
        m_pTrayWnd->SetClickHoleFunc([this](int vial) { UpdateSampleNo(vial); });
        m_pTrayWnd->CreateWnd(m_pReport->parentWidget());
    }
    // The window is shared by all rows, so it is set to this task's method part before each
    // showing.
    as->UpdateTrayWnd(m_pTrayWnd.get(), part);
    CXTPReportRow* row = m_pReport->GetRows()->Find(record);
    CXTPReportColumn* col = GetColumn(column);
    if (!row || !col)
        return;
    m_pTrayWnd->ShowAtCell(m_pReport, m_pReport->IndexOf(row, col->GetIndex()));
}

// Takes a clicked hole into the focused row. The number is first written as the cell's text and
// UpdateItem reads it back, so a tray click passes the same range check, reason and record as a
// typed vial.
void CICTaskReportControler::UpdateSampleNo(int vial)
{
    auto* record = dynamic_cast<CICTaskRecord*>(GetFocusRecord());
    if (!record || !record->IsEditable())
        return;
    auto* item = dynamic_cast<CXTPReportRecordItemText*>(record->GetItem(CICTaskRecord::COL_VIAL));
    if (!item)
        return;
    item->SetValue(GetVialText(record->GetTask(), vial));
    item->SetCaption(QString());
    record->UpdateItem(CICTaskRecord::COL_VIAL);
    if (m_pReport)
        m_pReport->RedrawControl();
}

void CICTaskReportControler::OnItemButtonClick(NMHDR* notify, LRESULT* result)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    if (!nm || !nm->pRow || !nm->pColumn)
        return;
    auto* record = dynamic_cast<CICTaskRecord*>(nm->pRow->GetRecord());
    if (!record)
        return;
    const int column = nm->pColumn->GetItemIndex();
    // The right is asked here for the method button; ChooseChromNameToken does its own checks.
    if (column == CICTaskRecord::COL_MED && ZrUserRight::IsCanOperate(MODULE_TASK, RIGHT_MODIFY)) {
        ClickBtnSelMed(record);
        if (result)
            *result = 1;
    } else if (column == CICTaskRecord::COL_CHROMNAME) {
        ChooseChromNameToken(record);
        // Reports the click as handled even when nothing was chosen.
        if (result)
            *result = 1;
    }
}

// Appends a chosen placeholder to the chromatogram-name template. True only when the longer
// template was stored; without a choice, a right or the user's reason the task keeps the old one.
bool CICTaskReportControler::ChooseChromNameToken(CICTaskRecord* record)
{
    if (!record || !record->IsEditable() || !record->m_bChromBtnEnabled || !IsCanModify())
        return false;
    const QString token = ZrChooseChromNameToken(m_pReport);
    if (token.isEmpty())
        return false;
    auto* item = dynamic_cast<CXTPReportRecordItemText*>(record->GetItem(CICTaskRecord::COL_CHROMNAME));
    if (!item)
        return false;
    // The template keeps its 50 characters.
    const QString text = item->GetValue() + token;
    // A token is added whole or not at all: 45 characters plus a token of 6 make 51, and the cell
    // stays as it was.
    if (text.size() > 50)
        return false;
    item->SetValue(text);
    item->SetCaption(QString());
    const bool done = record->UpdateItem(CICTaskRecord::COL_CHROMNAME);
    if (m_pReport)
        m_pReport->RedrawControl();
    return done;
}
