/*
 * Shows an integration method as a grid, four fixed rows for its minimum values followed by its
 * operations, and writes edits back to it. A typed cell is first noted in its row's change map;
 * Commit later stores the operation in the method, logs the difference and raises an event on the
 * chromatogram. This table listens to that event itself and rebuilds its rows, so a row pointer
 * must not be used after an event, and rows are found again by their operation. Pending edits are
 * committed before rows are rebuilt, added or deleted, or another method is shown.
 */
#include "ZrCDS/ProcessView/IC_IntegralopReportController.h"

#include <QColor>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <vector>

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/ZrChromatogram/ChromLog.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportColumn.h"
#include "ZrUI/Report/CXTPReportRow.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

constexpr int ID_ADD = 111;
constexpr int ID_FILTER = 112;
constexpr int ID_DELETE_OP = 113;
constexpr int ID_REVERSE = 114;

const char* const kKindNames[] = {"类型", "时间A", "时间B", "值"};

// A range test on the enum's numeric order: a type inserted between ChromOp_MinHeight and
// ChromOp_MinSlope would count as a minimum here, with a grey name and no deletion.
bool IsMinType(ChromOpType type)
{
    return type >= ChromOp_MinHeight && type <= ChromOp_MinSlope;
}

// Operations of these two types are described by their two times, the others by their value. The
// editable cells and the log text both follow this split.
bool IsTimed(ChromOpType type)
{
    return type == ChromOp_Range || type == ChromOp_Negative;
}

std::string Fixed6(double v)
{
    return QString::asprintf("%.6lf", v).toStdString();
}

// The text of a change-map value: a type name for kind 0, else "%.6lf".
std::string KindText(int kind, double value)
{
    // The change map keeps types as doubles so that one map serves the four kinds; the type is
    // cast back before its name is looked up.
    return kind == IntegralOpRecord::KIND_TYPE
               ? ZrIntegralOp::GetTypeName(static_cast<ChromOpType>(static_cast<int>(value)))
               : Fixed6(value);
}

double KindValue(ZrIntegralOp* op, int kind)
{
    switch (kind) {
    case IntegralOpRecord::KIND_TYPE: return op->GetType();
    case IntegralOpRecord::KIND_TIMEA: return op->GetPointA().x;
    case IntegralOpRecord::KIND_TIMEB: return op->GetPointB().x;
    default: return op->GetValue();
    }
}

}  // namespace

// A range from 1.5 to 2 gives "（时间A:1.500000,时间B:2.000000）", a filter of 5 gives "（值:5.000000）".
std::string IntegralOpDetail(ZrIntegralOp* op)
{
    if (IsTimed(op->GetType()))
        return QString::asprintf("（时间A:%.6lf,时间B:%.6lf）", op->GetPointA().x, op->GetPointB().x)
            .toStdString();
    return QString::asprintf("（值:%.6lf）", op->GetValue()).toStdString();
}

// ---- row ----

IntegralOpRecord::IntegralOpRecord(ZrIntegralOp* op, bool editable) : m_op(op), m_bEditable(editable)
{
    // The items go in by the order of the KIND_ constants, because GetItem is later called with a
    // kind as the index. UpdateEditable needs the four items to exist and so comes last.
    auto* name = new CXTPReportRecordItemText(QString::fromStdString(op->m_name));
    if (IsMinType(op->GetType()))
        name->SetTextColor(QColor(192, 192, 192));
    AddItem(name);
    AddItem(new CXTPReportRecordItemNumber(op->GetPointA().x, QStringLiteral("%.6lf")));
    AddItem(new CXTPReportRecordItemNumber(op->GetPointB().x, QStringLiteral("%.6lf")));
    auto* value = new CXTPReportRecordItemNumber(op->GetValue(), QStringLiteral("%.6lf"));
    if (op->GetType() == ChromOp_Filter) {
        value->SetFormatString(QStringLiteral("%lf"));
        value->SetTooltip(QStringLiteral("请输入奇数值"));
    }
    AddItem(value);
    UpdateEditable();
}

// A range or negative row opens its type and times and locks its value; the other types open the
// value alone, and a reverse row opens nothing. It has to run again when the type changes.
void IntegralOpRecord::UpdateEditable()
{
    const ChromOpType type = m_op->GetType();
    const bool timed = IsTimed(type);
    GetItem(KIND_TYPE)->SetEditable(m_bEditable && timed);
    GetItem(KIND_TIMEA)->SetEditable(m_bEditable && timed);
    GetItem(KIND_TIMEB)->SetEditable(m_bEditable && timed);
    GetItem(KIND_VALUE)->SetEditable(m_bEditable && !timed && type != ChromOp_Reverse);
}

void IntegralOpRecord::OnItemChanged(int kind, CEditReportController* table)
{
    if (kind < KIND_TYPE || kind > KIND_VALUE)
        return;
    // The first edit since the last commit records the four values before the operation is
    // touched, so later edits keep the true starting point. Typing 3 and then 4 over a value of 2
    // leaves oldValue 2 and newValue 4.
    if (!m_bChanged) {
        m_changes.clear();
        for (int k = KIND_TYPE; k <= KIND_VALUE; ++k) {
            const double v = KindValue(m_op, k);
            m_changes[k] = Change{v, v, false};
        }
        m_bChanged = true;
    }
    Change& change = m_changes[kind];
    if (kind == KIND_TYPE) {
        const int type = table->GetCmbCurSelData(GetItem(KIND_TYPE), KIND_TYPE);
        // 0 stands for no type picked, and the operation keeps its type. The row is still flagged
        // as changed, but its commit finds no difference to log.
        if (type == 0)
            return;
        m_op->SetType(static_cast<ChromOpType>(type));
        m_op->m_name = ZrIntegralOp::GetTypeName(m_op->GetType());
        UpdateEditable();
        change.newValue = type;
        // Picking the original type again counts as no change. The numeric kinds below are marked
        // changed regardless, and Commit drops those whose text is the same.
        change.changed = type != static_cast<int>(change.oldValue);
        return;
    }
    auto* item = static_cast<CXTPReportRecordItemNumber*>(GetItem(kind));
    const double value = item->GetValue();
    if (kind == KIND_TIMEA) {
        m_op->GetPointA().x = value;
    } else if (kind == KIND_TIMEB) {
        m_op->GetPointB().x = value;
    } else {
        // The value the method holds stays the one an undo goes back to,
        // however often the row is typed into before it is committed.
        if (auto* min = dynamic_cast<ZrIntegralOp_Min*>(m_op))
            min->m_previous = change.oldValue;
        m_op->SetValue(value);
    }
    change.newValue = value;
    change.changed = true;
}

// ---- table ----

IC_IntegralopReportController::IC_IntegralopReportController(IC_Chromatogram* chrom, IntegralInfo* method,
                                                             OpenFlag flag)
    : m_pChrom(chrom), m_pIntegral(method), m_openFlag(flag),
      m_minWidth(std::make_unique<ZrIntegralOp_Min>(method ? method->Width : 0.0, ChromOp_MinWidth)),
      m_minHeight(std::make_unique<ZrIntegralOp_Min>(method ? method->MinHeight : 0.0, ChromOp_MinHeight)),
      m_minArea(std::make_unique<ZrIntegralOp_Min>(method ? method->MinArea : 0.0, ChromOp_MinArea)),
      m_minSlope(std::make_unique<ZrIntegralOp_Min>(method ? method->Slope : 0.0, ChromOp_MinSlope))
{
    m_bReadOnly = flag == OPEN_VIEW;
    ListenTo(chrom);
}

IC_IntegralopReportController::~IC_IntegralopReportController() = default;

// Both listeners have to follow the same chromatogram, so they are started together whenever it
// changes. The second is registered under the id of the event that announces operations being
// freed.
void IC_IntegralopReportController::ListenTo(IC_Chromatogram* chrom)
{
    m_listener.Start(chrom, [this](ZrEvent*) { OnOpCmd(); });
    m_freeing.Start(chrom, [this](ZrEvent* e) { OnOpsFreeing(e); },
                    ZrChrom_EventListenerIntegralOpsFreeing().m_listenerId);
}

void IC_IntegralopReportController::OnOpCmd()
{
    m_pFocusOp = nullptr;
    ReFreshReport();
}

void IC_IntegralopReportController::OnOpsFreeing(ZrEvent* event)
{
    // The grid and the table are the GUI thread's; whoever replaces the
    // method there shows it again after (the document's views, the pane's
    // refresh message).
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    auto* freeing = static_cast<ZrChrom_Event_IntegralOpsFreeing*>(event);
    // Another method's operations may go without touching this grid. For its own method the rows
    // are dropped directly and not through ReFreshReport, which would commit pending edits into
    // operations that are being freed.
    if (freeing->m_pIntegral != m_pIntegral || m_pReport == nullptr)
        return;
    // An edit left in a row is not committed: its operation is going.
    m_pFocusOp = nullptr;
    m_pSelRecord = nullptr;
    m_pReport->ResetContent();
    m_pReport->Populate();
}

// The answer is taken when a row is created and stays with it, so a change of the user's right
// reaches the cells at the next refill.
bool IC_IntegralopReportController::CanModify() const
{
    return m_openFlag != OPEN_VIEW && ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY);
}

ZrIntegralOp_Min* IC_IntegralopReportController::GetMinOp(ChromOpType type) const
{
    switch (type) {
    case ChromOp_MinWidth: return m_minWidth.get();
    case ChromOp_MinHeight: return m_minHeight.get();
    case ChromOp_MinArea: return m_minArea.get();
    case ChromOp_MinSlope: return m_minSlope.get();
    default: return nullptr;
    }
}

bool IC_IntegralopReportController::InitReport()
{
    if (!CEditReportController::InitReport())
        return false;
    CXTPReportColumn* type = CreateComboColumn(0, QStringLiteral("色谱图操作"), 80);
    // The type choices are set up once, here. A table created without a method gets none, even if
    // a method is shown in it later.
    if (m_pIntegral != nullptr) {
        std::vector<ZrIntegralOp> kinds;
        IntegralInfo::GetSelOps(kinds);
        for (ZrIntegralOp& kind : kinds)
            type->GetEditOptions()->AddConstraint(QString::fromStdString(kind.m_name), kind.GetType());
    }
    const char* captions[] = {"时间A[min]", "时间B[min]", "值"};
    // Column 0 is the type, so the captions start at column 1: i = 0 makes column 1, "时间A[min]",
    // which matches the time A item of a row.
    for (int i = 0; i < 3; ++i)
        CreateOneCol(i + 1, CRecordItemInfo(0, i + 1, "", captions[i], "", 80, true, true, -1, true, true,
                                            false, 0));
    for (int i = 0; i < m_pReport->GetColumns()->GetCount(); ++i) {
        m_pReport->GetColumns()->GetAt(i)->SetAllowDrag(false);
        m_pReport->GetColumns()->GetAt(i)->SetEditable(!m_bReadOnly);
    }
    return true;
}

bool IC_IntegralopReportController::FillReport()
{
    if (m_pReport == nullptr || m_pIntegral == nullptr)
        return true;
    // The minimum rows show the method as it is now (an opened method, an
    // undo through the chart).
    for (ChromOpType type : {ChromOp_MinWidth, ChromOp_MinHeight, ChromOp_MinArea, ChromOp_MinSlope}) {
        ZrIntegralOp_Min* min = GetMinOp(type);
        double value = 0.0;
        switch (type) {
        case ChromOp_MinWidth: value = m_pIntegral->Width; break;
        case ChromOp_MinHeight: value = m_pIntegral->MinHeight; break;
        case ChromOp_MinArea: value = m_pIntegral->MinArea; break;
        default: value = m_pIntegral->Slope; break;
        }
        min->SetValue(value);
        // The undo value starts out equal to the shown one, so nothing from an earlier edit or
        // another method is left in it.
        min->m_previous = value;
        AddRecord(min);
    }
    std::vector<ZrIntegralOp*> ops;
    // The rows hold pointers to the method's own operations, so an edit in a cell acts on the
    // method's object and not on a copy.
    m_pIntegral->GetOpsdynamic(ops);
    for (ZrIntegralOp* op : ops)
        AddRecord(op);
    if (m_openFlag == OPEN_VIEW)
        m_pReport->AllowEdit(false);
    return true;
}

void IC_IntegralopReportController::ReFreshReport()
{
    // The rebuild replaces the rows and with them their change maps, so edits are committed first.
    // During a commit this call does nothing, because of m_bCommitting.
    CommitEdits();
    m_pFocusOp = nullptr;
    m_pSelRecord = nullptr;
    CEditReportController::ReFreshReport();
}

CEditRecord* IC_IntegralopReportController::AddRecord(ZrIntegralOp* op)
{
    if (m_pReport == nullptr || op == nullptr)
        return nullptr;
    auto* record = new IntegralOpRecord(op, CanModify());
    record->SetReportController(this);
    m_pReport->AddRecord(record);
    return record;
}

// Searches by the operation's address, which stays the same when the grid is sorted or rebuilt.
// The result is good until the next refresh.
IntegralOpRecord* IC_IntegralopReportController::GetRecord(ZrIntegralOp* op)
{
    CXTPReportRecords* records = m_pReport ? m_pReport->GetRecords() : nullptr;
    for (int i = 0; records && i < records->GetCount(); ++i)
        if (auto* r = dynamic_cast<IntegralOpRecord*>(records->GetAt(i)); r && r->GetOp() == op)
            return r;
    return nullptr;
}

void IC_IntegralopReportController::DealOp(ZrIntegralOp*)
{
    m_pFocusOp = nullptr;
    ReFreshReport();
}

void IC_IntegralopReportController::UpdateChromIntegral(IC_Chromatogram* chrom, IntegralInfo* method)
{
    // Must come before the members change: Commit writes to m_pIntegral and m_pChrom, so a late
    // commit would put the old method's edit into the new one.
    CommitEdits();
    if (chrom != m_pChrom) {
        m_pChrom = chrom;
        ListenTo(chrom);
    }
    // The same method again does not refill the grid, even if the chromatogram has changed.
    if (method == m_pIntegral)
        return;
    m_pIntegral = method;
    m_pFocusOp = nullptr;
    ReFreshReport();
}

bool IC_IntegralopReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    if (m_openFlag == OPEN_VIEW)
        return false;
    bar.CreateToolBar(0, parent);
    const bool right = CanModify();
    bar.AddCustumButton(ID_ADD, QStringLiteral("新增区间操作"), [this] { OnAdd(); }, right);
    bar.AddCustumButton(ID_FILTER, QStringLiteral("滤波"), [this] { OnFilter(); }, right);
    bar.AddCustumButton(ID_REVERSE, QStringLiteral("信号翻转"), [this] { OnReverse(); }, right);
    bar.AddCustumButton(ID_DELETE_OP, QStringLiteral("删除操作"), [this] { OnDel(); }, right);
    return true;
}

// Empty space offers adding and an operation's row offers deletion. A minimum row gets no menu,
// since it stands for a field of the method that cannot be removed.
bool IC_IntegralopReportController::CreateRClickMenus(QMenu& menu, QPoint point)
{
    if (m_pReport == nullptr || !CanModify() || m_pChrom == nullptr)
        return false;
    CXTPReportRow* row = m_pReport->HitTest(point);
    if (row == nullptr) {
        AppendMenuItem(menu, QStringLiteral("新增区间操作"), [this](CXTPReportRow* r) { return OnAddRclick(r); });
        return true;
    }
    auto* record = dynamic_cast<IntegralOpRecord*>(row->GetRecord());
    if (record == nullptr || IsMinType(record->GetOp()->GetType()))
        return false;
    AppendMenuItem(menu, QStringLiteral("删除操作"), [this](CXTPReportRow* r) { return OnDelRclick(r); });
    return true;
}

bool IC_IntegralopReportController::OnAddRclick(CXTPReportRow*)
{
    OnAdd();
    return true;
}

bool IC_IntegralopReportController::OnDelRclick(CXTPReportRow*)
{
    OnDel();
    return true;
}

void IC_IntegralopReportController::OnItemValueChanged(NMHDR* notify, LRESULT*)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    if (nm == nullptr || nm->pRow == nullptr || nm->pColumn == nullptr)
        return;
    if (auto* record = dynamic_cast<IntegralOpRecord*>(nm->pRow->GetRecord())) {
        // A method's operation takes the typed value at once, a minimum row's
        // once the row is committed: either changes the window now, so its
        // save commits the row and its close asks.
        Changing();
        record->OnItemChanged(nm->pColumn->GetItemIndex(), this);
    }
}

void IC_IntegralopReportController::OnReportSelChanged(int row)
{
    if (row == -1 || m_pReport == nullptr)
        return;
    // Rows are told by their operation: a sort moves them, and the commit's
    // event refreshes the grid, which deletes every row, so the focused
    // row's operation is read first.
    CXTPReportRow* focused = m_pReport->GetRows()->GetAt(row);
    auto* now = focused ? dynamic_cast<IntegralOpRecord*>(focused->GetRecord()) : nullptr;
    ZrIntegralOp* nowOp = now ? now->GetOp() : nullptr;
    if (m_pFocusOp != nullptr) {
        CHROMLOG(INFO) << "积分项selChanged";
        if (IntegralOpRecord* record = GetRecord(m_pFocusOp)) {
            m_pSelRecord = record;
            Commit(record);
            m_pSelRecord = nullptr;
        }
    }
    // Set after the commit, because the refresh that the commit causes resets m_pFocusOp to null.
    m_pFocusOp = nowOp;
}

void IC_IntegralopReportController::CommitEdits()
{
    // The event raised by Commit comes back here through OnOpCmd and ReFreshReport; the flag stops
    // a second commit from starting inside the first.
    if (m_pReport == nullptr || m_bCommitting)
        return;
    // A commit raises the event that refreshes the grid: look again each time.
    for (;;) {
        IntegralOpRecord* edited = nullptr;
        CXTPReportRecords* records = m_pReport->GetRecords();
        for (int i = 0; i < records->GetCount() && !edited; ++i)
            if (auto* r = dynamic_cast<IntegralOpRecord*>(records->GetAt(i)); r && r->m_bChanged)
                edited = r;
        if (edited == nullptr)
            return;
        Commit(edited);
    }
}

bool IC_IntegralopReportController::EndEdit()
{
    return m_pReport == nullptr || m_pReport->EndEdit();
}

void IC_IntegralopReportController::Commit(IntegralOpRecord* record)
{
    if (!record->m_bChanged) {
        CHROMLOG(INFO) << "UnChanged";
        return;
    }
    CHROMLOG(INFO) << "Changed";
    // Cleared ahead of the early return below, so the loop in CommitEdits comes to an end even
    // when the row's edit cannot be stored.
    record->m_bChanged = false;
    ZrIntegralOp* op = record->GetOp();
    // Moved out of the row because the event raised further down rebuilds the grid and deletes the
    // record; after this the record is not read again.
    const std::map<int, IntegralOpRecord::Change> changes = std::move(record->m_changes);
    record->m_changes.clear();
    // A row of a read-only table or one without a chromatogram changes nothing.
    if (m_pIntegral == nullptr || m_pChrom == nullptr)
        return;
    m_bCommitting = true;
    std::string list, oldList, newList;
    for (const auto& [kind, change] : changes) {
        if (!change.changed)
            continue;
        const std::string from = KindText(kind, change.oldValue);
        const std::string to = KindText(kind, change.newValue);
        // Compared as text, so a difference beyond six decimals is not logged: 1 and 1.0000001
        // both read "1.000000".
        if (from == to)
            continue;
        if (!list.empty())
            list += ";";
        // A value going from 5 to 7 adds 值从"5.000000"改为"7.000000" to the sentence, "值:5.000000;"
        // to the old list and "值:7.000000;" to the new one.
        list += std::string(kKindNames[kind]) + "从\"" + from + "\"改为\"" + to + "\"";
        oldList += std::string(kKindNames[kind]) + ":" + from + ";";
        newList += std::string(kKindNames[kind]) + ":" + to + ";";
    }
    if (!list.empty())
        Changing();
    // Called even when no text differs; the log entry and the event, however, need a visible
    // change.
    m_pIntegral->AddOrUpdateOp(m_pChrom->m_guid, op);
    if (!list.empty()) {
        // The first edit filled the map with every kind.
        const double oldType = changes.at(IntegralOpRecord::KIND_TYPE).oldValue;
        Record(m_pChrom->m_name + "改变操作\"" + KindText(IntegralOpRecord::KIND_TYPE, oldType) + "\":" + list,
               oldList, newList);
        RaiseOpCmd(op);
    }
    m_bCommitting = false;
}

void IC_IntegralopReportController::Changing()
{
    if (m_fnChanging)
        m_fnChanging();
}

// The event lives on the stack, so a listener may use it during the dispatch but must not keep it.
// This table is one of the listeners, and its rows are rebuilt by the time the call returns.
void IC_IntegralopReportController::RaiseOpCmd(ZrIntegralOp* op)
{
    if (m_pChrom == nullptr)
        return;
    CHROMLOG(INFO) << "发送事件";
    ZrChrom_Event_IntegralOpCmd event(op, 1);
    m_pChrom->GetEventDispatcher().DispatchEvent(&event);
    CHROMLOG(INFO) << "处理结束";
}

void IC_IntegralopReportController::Record(const std::string& content, const std::string& oldValue,
                                           const std::string& newValue)
{
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CHROM, m_pChrom, content, oldValue, newValue, "");
}

void IC_IntegralopReportController::AddOfType(ChromOpType type, double value)
{
    // EndEdit closes an open cell editor and can refuse; then nothing is added. It runs before
    // CommitEdits, so that what was typed last can be part of the commit.
    if (m_pChrom == nullptr || m_pIntegral == nullptr || !CanModify() || !EndEdit())
        return;
    CommitEdits();
    // A method may hold several ranges but one operation of another type: pressing the filter
    // button a second time moves the focus to the existing row and does not add another filter.
    if (type != ChromOp_Range) {
        if (ZrIntegralOp* existing = m_pIntegral->GetIntegralOp(type)) {
            if (IntegralOpRecord* record = GetRecord(existing))
                SetFocusRecord(record);
            return;
        }
    }
    _OnAddOp(new ZrIntegralOp(value, type));
}

void IC_IntegralopReportController::SetMinValue(ChromOpType type, double value)
{
    if (m_pChrom == nullptr || m_pIntegral == nullptr || m_pReport == nullptr || !CanModify())
        return;
    CommitEdits();
    // GetMinOp gives null for a type that is not a minimum, and no row has a null operation, so
    // such a call ends at the check below.
    IntegralOpRecord* record = GetRecord(GetMinOp(type));
    if (record == nullptr)
        return;
    // Goes the way of a typed edit, cell first, then the change map, then the commit, so undo
    // value, log entry and event come out the same.
    static_cast<CXTPReportRecordItemNumber*>(record->GetItem(IntegralOpRecord::KIND_VALUE))->SetValue(value);
    record->OnItemChanged(IntegralOpRecord::KIND_VALUE, this);
    Commit(record);
}

// Takes over the operation in every case: a refused one is deleted here, an accepted one goes on
// to the method.
void IC_IntegralopReportController::AddOp(ZrIntegralOp* op)
{
    if (m_pChrom == nullptr || m_pIntegral == nullptr || !CanModify()) {
        delete op;
        return;
    }
    CommitEdits();
    _OnAddOp(op);
}

void IC_IntegralopReportController::OnAdd()
{
    AddOfType(ChromOp_Range, 0.0);
}

void IC_IntegralopReportController::OnFilter()
{
    AddOfType(ChromOp_Filter, 5.0);
}

void IC_IntegralopReportController::OnReverse()
{
    AddOfType(ChromOp_Reverse, 0.0);
}

void IC_IntegralopReportController::_OnAddOp(ZrIntegralOp* op)
{
    if (m_pChrom == nullptr || m_pIntegral == nullptr) {
        delete op;
        return;
    }
    AddRecord(op);
    Changing();
    m_pIntegral->AddOrUpdateOp(m_pChrom->m_guid, op);
    RaiseOpCmd(op);
    // The event has rebuilt the grid, so the row made above may be gone and is looked up anew
    // before it gets the focus.
    if (IntegralOpRecord* record = GetRecord(op)) {
        m_pReport->Populate();
        SetFocusRecord(record);
    }
    Record(m_pChrom->m_name + "：" + ZrIntegralOp::GetTypeName(op->GetType()) + IntegralOpDetail(op));
}

void IC_IntegralopReportController::OnDel()
{
    if (m_pReport == nullptr || m_pChrom == nullptr || m_pIntegral == nullptr || !CanModify() || !EndEdit())
        return;
    std::vector<ZrIntegralOp*> deleted;
    // Operations are collected, not rows, because the commit below can rebuild the grid. Selected
    // minimum rows are passed over, and a selection of nothing else deletes nothing.
    for (CXTPReportRow* row : m_pReport->GetSelectedRows())
        if (auto* record = dynamic_cast<IntegralOpRecord*>(row->GetRecord());
            record && !IsMinType(record->GetOp()->GetType()))
            deleted.push_back(record->GetOp());
    if (deleted.empty())
        return;
    // An edit of a row about to go is committed first, so it is not lost
    // to the undo of the deletion.
    CommitEdits();
    // One delete operation covers the whole selection, so listeners get a single event, while the
    // log below gets an entry for each operation. Those entries read the operations after DoDel,
    // so DoDel has to leave them alive.
    ZrIntegralOp_DeleteOp deleteOp(deleted);
    Changing();
    m_pIntegral->DoDel(&deleteOp);
    RaiseOpCmd(&deleteOp);
    for (ZrIntegralOp* op : deleted)
        Record(m_pChrom->m_name + "：删除\"" + ZrIntegralOp::GetTypeName(op->GetType()) + IntegralOpDetail(op)
               + "\"");
}
