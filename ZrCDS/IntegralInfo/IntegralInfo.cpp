/*
 * Keeps an integration method's detection values and its list of timed operations, with the
 * ownership that undo needs. An operation taken out of the list is moved to a retired list and not
 * freed, because the undo and redo stacks hold plain pointers to it. Minimum changes and deletions
 * never enter the list; the stacks get copies of them that the method holds separately. UnDo and
 * ReDo call the operation's own UnDo or Do on this method and move it to the other stack. Freeing
 * goes through DeleteOps, which empties the list and both stacks together.
 */
#include "ZrCDS/IntegralInfo/IntegralInfo.h"

#include <algorithm>

#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {
// Relies on the enum order. Each type in this range needs a case in MinField, whose result
// AddOrUpdateOp dereferences.
bool IsMinType(ChromOpType type)
{
    return type >= ChromOp_MinHeight && type <= ChromOp_MinSlope;
}
}

IntegralInfo::IntegralInfo() = default;

IntegralInfo::IntegralInfo(const IntegralInfo& other) : IC_Object()
{
    m_name = other.m_name;
    CopyValues(other);
    CopyOps(other);
}

IntegralInfo& IntegralInfo::operator=(const IntegralInfo& other)
{
    // Without this check DeleteOps would free the operations that CopyOps is about to read.
    if (this == &other)
        return *this;
    IC_Object::operator=(other);
    ChromGuid = other.ChromGuid;
    CopyValues(other);
    DeleteOps();
    CopyOps(other);
    return *this;
}

IntegralInfo::~IntegralInfo()
{
    // Going with its chromatogram, whose dispatcher may be gone already.
    m_pEvents = nullptr;
    DeleteOps();
}

void IntegralInfo::CopyValues(const IntegralInfo& other)
{
    Width = other.Width;
    Slope = other.Slope;
    Drift = other.Drift;
    TDBL = other.TDBL;
    RisingTrend = other.RisingTrend;
    MinHeight = other.MinHeight;
    MinArea = other.MinArea;
    baselinechromguid = other.baselinechromguid;
}

// Appends without clearing, so an assignment must run DeleteOps first.
void IntegralInfo::CopyOps(const IntegralInfo& other)
{
    for (ZrIntegralOp* op : other.m_ops)
        m_ops.push_back(new ZrIntegralOp(*op));
}

void IntegralInfo::DeleteOps()
{
    // Also without operations: a minimum row's pending value goes with the
    // minimum values replaced.
    if (m_pEvents != nullptr) {
        // Sent while the operations still exist, so a listener can compare its pointer with them
        // before letting go.
        ZrChrom_Event_IntegralOpsFreeing event(this);
        m_pEvents->DispatchEvent(&event);
    }
    // An operation sits either in this list or in the retired one. In both, it would be deleted
    // twice.
    for (ZrIntegralOp* op : m_ops)
        delete op;
    m_ops.clear();
    for (ZrIntegralOp* op : m_retired)
        delete op;
    m_retired.clear();
    m_undo.clear();
    m_redo.clear();
    m_stackOwned.clear();
}

// A new step ends the redo chain. Only pointers are dropped there: the copies behind them live in
// m_stackOwned until DeleteOps.
void IntegralInfo::PushOwned(ZrIntegralOp* op)
{
    m_stackOwned.emplace_back(op);
    m_undo.push_back(op);
    m_redo.clear();
}

void IntegralInfo::SetValue(const IntegralInfo& other)
{
    if (this == &other)
        return;
    // Takes the other method's GUID and name but leaves ChromGuid alone, so the method stays tied
    // to its chromatogram.
    m_guid = other.m_guid;
    m_name = other.m_name;
    CopyValues(other);
    // The stacks point into the list that is replaced.
    DeleteOps();
    CopyOps(other);
}

// Compares the seven detection values exactly. Name, operations and baseline chromatogram do not
// count, so methods with different ranges can be equal.
bool IntegralInfo::IsEqual(const IntegralInfo& other) const
{
    return Width == other.Width && Slope == other.Slope && Drift == other.Drift
        && TDBL == other.TDBL && RisingTrend == other.RisingTrend
        && MinHeight == other.MinHeight && MinArea == other.MinArea;
}

void IntegralInfo::SetName(const std::wstring& name)
{
    IC_Object::SetName(name);
    // A chromatogram's own method shares its GUID with the library method
    // it came from: only a library method renames the stored row.
    if (m_id > 0 && ChromGuid.empty())
        ZrDBTool::GetInstance().UpdateIntegralName(m_guid, m_name);
}

bool IntegralInfo::UpdateIntegral_Sql()
{
    return ZrDBTool::GetInstance().UpdateIntegral(this);
}

// Sorts the ranges by start and sweeps once, widening the current span while the next range
// overlaps or touches it. Ranges 5-7, 1-3 and 2-4 give 1-4 and 5-7. The spans are appended to out.
void IntegralInfo::GetSpans(std::vector<ZrIntegralOp>& out)
{
    std::vector<ZrIntegralOp*> ranges;
    for (ZrIntegralOp* op : m_ops)
        if (op->GetType() == ChromOp_Range)
            ranges.push_back(op);
    if (ranges.empty())
        return;
    std::sort(ranges.begin(), ranges.end(), [](ZrIntegralOp* a, ZrIntegralOp* b) {
        return a->GetPointA().x < b->GetPointA().x;
    });
    // A copy, so widening the span leaves the method's own operation unchanged.
    ZrIntegralOp current(*ranges[0]);
    for (size_t i = 1; i < ranges.size(); ++i) {
        ZrIntegralOp* r = ranges[i];
        if (r->GetPointA().x > current.GetPointB().x) {
            out.push_back(current);
            current.SetPointA(r->GetPointA());
            current.SetPointB(r->GetPointB());
        } else if (r->GetPointB().x > current.GetPointB().x) {
            current.SetPointB(r->GetPointB());
        }
    }
    out.push_back(current);
}

// An end of 0 means no end: an operation from 2 to 0 covers time 9. One from 2 to 5 covers 2 but
// not 5.
bool IntegralInfo::IsCanNegative(double time)
{
    for (ZrIntegralOp* op : m_ops) {
        if (op->GetType() != ChromOp_Negative)
            continue;
        const double end = op->GetPointB().x;
        if (op->GetPointA().x <= time && (ZrTool::IsDoubleEqual(end, 0.0, 8) || time < end))
            return true;
    }
    return false;
}

ZrIntegralOp* IntegralInfo::GetIntegralOp(ChromOpType type)
{
    for (ZrIntegralOp* op : m_ops)
        if (op->GetType() == type)
            return op;
    return nullptr;
}

// Replaces the contents of out, while the filtered getters below append to it. The pointers stay
// owned by the method.
void IntegralInfo::GetChromOps(std::vector<ZrIntegralOp*>& out)
{
    out = m_ops;
}

void IntegralInfo::GetOpsdynamic(std::vector<ZrIntegralOp*>& out)
{
    for (ZrIntegralOp* op : m_ops)
        if (!IsMinType(op->GetType()))
            out.push_back(op);
}

void IntegralInfo::GetChromOpsRange(std::vector<ZrIntegralOp*>& out)
{
    for (ZrIntegralOp* op : m_ops)
        if (op->GetType() == ChromOp_Range || op->GetType() == ChromOp_Negative)
            out.push_back(op);
}

// Also relies on the enum order: the types from ChromOp_DelPeak to ChromOp_Solvent must stay
// together.
void IntegralInfo::GetChromOpsManual(std::vector<ZrIntegralOp*>& out)
{
    for (ZrIntegralOp* op : m_ops)
        if (op->GetType() >= ChromOp_DelPeak && op->GetType() <= ChromOp_Solvent)
            out.push_back(op);
}

void IntegralInfo::GetSelOps(std::vector<ZrIntegralOp>& out)
{
    out.emplace_back(ChromOp_Range);
    out.emplace_back(ChromOp_Negative);
}

bool IntegralInfo::GetMinValueByType(ChromOpType, double&)
{
    return false;
}

double* IntegralInfo::MinField(ChromOpType type)
{
    switch (type) {
    case ChromOp_MinHeight: return &MinHeight;
    case ChromOp_MinArea: return &MinArea;
    case ChromOp_MinWidth: return &Width;
    case ChromOp_MinSlope: return &Slope;
    default: return nullptr;
    }
}

void IntegralInfo::DoMin(ChromOpType type, double& value)
{
    if (double* field = MinField(type))
        *field = value;
}

void IntegralInfo::AddOrUpdateOp(const std::string&, ZrIntegralOp* op)
{
    if (op == nullptr)
        return;
    if (IsMinType(op->GetType())) {
        ZrIntegralOp_Min* copy = nullptr;
        if (auto* min = dynamic_cast<ZrIntegralOp_Min*>(op)) {
            copy = new ZrIntegralOp_Min(*min);
        } else {
            copy = new ZrIntegralOp_Min(op->GetValue(), op->GetType());
            // Must be read before DoMin overwrites the field: changing MinArea from 0.05 to 0.2
            // keeps 0.05 here.
            copy->m_previous = *MinField(op->GetType());
        }
        PushOwned(copy);
        double value = op->GetValue();
        DoMin(op->GetType(), value);
        UpdateMinValue_Sql();
        return;
    }
    // An operation an undo or a deletion took out comes back only by a step
    // (its redo, the undo of the deletion): taken again here, as by a row
    // committed after it left, it would be owned twice and the undo lost.
    if (op->m_id < 0 && std::find(m_ops.begin(), m_ops.end(), op) == m_ops.end()
        && std::find(m_retired.begin(), m_retired.end(), op) == m_retired.end()) {
        // The list becomes the owner and the undo stack only points to the operation. Operations
        // dropped from the redo stack stay in m_retired.
        m_ops.push_back(op);
        m_undo.push_back(op);
        m_redo.clear();
    }
    AddOrUpdateOp_Sql();
}

// The way back from RemoveOps: the operation leaves the retired list as it enters this one, so it
// keeps a single owner.
void IntegralInfo::AppendOp(ZrIntegralOp* op)
{
    if (op != nullptr && std::find(m_ops.begin(), m_ops.end(), op) == m_ops.end()) {
        m_ops.push_back(op);
        m_retired.erase(std::remove(m_retired.begin(), m_retired.end(), op), m_retired.end());
    }
}

// Takes the operation out without recording an undo step, unlike DoDel.
void IntegralInfo::EraseOp(const std::string&, ZrIntegralOp* op)
{
    auto it = std::find(m_ops.begin(), m_ops.end(), op);
    if (it != m_ops.end()) {
        m_ops.erase(it);
        m_retired.push_back(op);
    }
    if (op != nullptr)
        op->m_id = -1;
}

// Entries not in the list are skipped before they are dereferenced, so one named twice is retired
// only once.
void IntegralInfo::RemoveOps(const std::vector<ZrIntegralOp*>& ops)
{
    for (ZrIntegralOp* op : ops) {
        auto it = std::find(m_ops.begin(), m_ops.end(), op);
        if (it != m_ops.end()) {
            op->m_id = -1;
            m_ops.erase(it);
            m_retired.push_back(op);
        }
    }
}

void IntegralInfo::DoDel(ZrIntegralOp_DeleteOp* deleteOp)
{
    if (deleteOp == nullptr)
        return;
    // The copy lets the caller free deleteOp at once, while the removed operations stay alive in
    // m_retired for the undo.
    PushOwned(new ZrIntegralOp_DeleteOp(*deleteOp));
    RemoveOps(deleteOp->GetDeleted());
}

// The minimum values keep their present figures; only the steps that led to them are lost.
void IntegralInfo::ClearIntegralOps()
{
    DeleteOps();
}

// With steps A and B, an undo moves B to the redo stack; a new step C then leaves A and C to undo
// and nothing to redo. The returned operation still belongs to the method.
ZrIntegralOp* IntegralInfo::UnDo()
{
    if (m_undo.empty())
        return nullptr;
    ZrIntegralOp* op = m_undo.back();
    m_undo.pop_back();
    op->UnDo(this);
    m_redo.push_back(op);
    return op;
}

ZrIntegralOp* IntegralInfo::ReDo()
{
    if (m_redo.empty())
        return nullptr;
    ZrIntegralOp* op = m_redo.back();
    m_redo.pop_back();
    op->Do(this);
    m_undo.push_back(op);
    return op;
}

void IntegralInfo::UpdateIntegral(const std::string&, const IntegralInfo& other)
{
    SetValue(other);
}

void IntegralInfo::UpdateBaseLineChrom(const std::string&, const std::string& guid)
{
    if (baselinechromguid != guid)
        baselinechromguid = guid;
}
