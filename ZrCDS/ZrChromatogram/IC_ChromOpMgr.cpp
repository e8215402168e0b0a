/*
 * Keeps the manual operations of one chromatogram on a done and a redo stack and carries them out
 * against its peaks. Do, UnDo and ReDo hold the peak lock while the operation works, then queue a
 * step in m_pending, and SavePending later sends that queue to the store. The operations call back
 * into the lookups here to find peaks and shapes, and into the add and erase calls to change them.
 * An operation belongs to one of the two stacks or to m_retired, while the queue merely points to
 * it, so an operation must outlive its waiting steps.
 */
#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"

#include <algorithm>

#include "ZrCDS/ZrChromatogram/ChromLog.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpAddPeak.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpBoundary.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpHorz.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpSplit.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpTangent.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrUser/ZrUser/ZrUserDefine.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"

namespace {

// Check has before using the result: for a peak without an apex the returned index means nothing.
int ApexIndex(ZrPeak* peak, bool& has)
{
    ZrFPoint a;
    has = peak->GetFPoint(ZrFPoint::Apex, a);
    return a.index;
}

IC_ChromOpStore& Store()
{
    // Built on first use, so SetStore works even during static initialisation, and shared by the
    // managers of every chromatogram.
    static IC_ChromOpStore store;
    return store;
}

void DeleteAll(std::stack<IC_ChromOp*>& ops)
{
    while (!ops.empty()) {
        delete ops.top();
        ops.pop();
    }
}

} // namespace

IC_ChromOpMgr::~IC_ChromOpMgr()
{
    // An operation sits in just one of these three containers, so nothing is deleted twice. Steps
    // still waiting in m_pending are dropped unsaved.
    DeleteAll(m_done);
    DeleteAll(m_redo);
    for (IC_ChromOp* op : m_retired)
        delete op;
}

void IC_ChromOpMgr::AddPendingStep(IC_ChromOp* op, int doFlag)
{
    if (op == nullptr)
        return;
    // A step that reverses the last waiting step of the same operation
    // cancels it: the store never saw either.
    auto last = std::find_if(m_pending.rbegin(), m_pending.rend(),
                             [op](const PendingStep& s) { return s.op == op; });
    // Zero means undone, and 1 and 2 both mean in force, so only the zero test tells whether two
    // steps are opposites. AddOp followed by UnDo queues 1 and then meets 0: the pair vanishes.
    // Undoing a stored operation queues 0, and a redo with 2 removes that again.
    if (last != m_pending.rend() && ((last->doFlag == 0) != (doFlag == 0))) {
        // base() of a reverse iterator points one element past it, so it is advanced first to
        // erase the found step itself.
        m_pending.erase(std::next(last).base());
        return;
    }
    // AddOp has already queued the step by the time Do runs for the same operation; without this
    // test it would be stored twice.
    if (last != m_pending.rend() && last->doFlag != 0 && doFlag != 0)
        return;
    m_pending.push_back({op, doFlag, {}});
}

void IC_ChromOpMgr::DeleteRedo()
{
    // A new operation makes the undone ones unreachable. One that was added and undone between two
    // saves has no waiting step left and is deleted at once; one with a waiting undo moves to
    // m_retired, because SavePending still has to pass its pointer to the store.
    while (!m_redo.empty()) {
        IC_ChromOp* op = m_redo.top();
        m_redo.pop();
        // Undone but stored: its undo still has to reach the store.
        auto waiting = std::find_if(m_pending.begin(), m_pending.end(),
                                    [op](const PendingStep& s) { return s.op == op; });
        if (waiting != m_pending.end())
            m_retired.push_back(op);
        else
            delete op;
    }
}

void IC_ChromOpMgr::AddPendingAudit(const std::string& content)
{
    // The null operation is what marks an entry as an audit line; its flag is not read.
    m_pending.push_back({nullptr, 0, content});
}

bool IC_ChromOpMgr::SavePending(const std::string& reason)
{
    const std::string guid = GetChromGuid();
    size_t done = 0;
    bool ok = true;
    // done counts the accepted entries and stays on the refused one. With three waiting and the
    // second refused, done is 1: the first is erased, and the next save starts again at the
    // second, so nothing is written twice or out of order.
    for (; done < m_pending.size(); ++done) {
        const PendingStep& step = m_pending[done];
        // With no add function set, the step counts as written and leaves the queue.
        if (step.op != nullptr)
            ok = !Store().add || Store().add(guid, step.op, step.doFlag);
        else
            ok = ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CHROM, m_chrom, step.audit,
                                                                   "", "", reason);
        if (!ok)
            break;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(done));
    // A retired operation may be named by an entry that is still waiting, so none is freed until
    // the queue is empty.
    if (m_pending.empty()) {
        for (IC_ChromOp* op : m_retired)
            delete op;
        m_retired.clear();
    }
    return ok;
}

void IC_ChromOpMgr::ReloadOps()
{
    // The queue goes first because its entries point to the operations deleted below. Waiting
    // audit lines are lost with it. The peaks are not touched here; only the stacks are replaced.
    m_pending.clear();
    for (IC_ChromOp* op : m_retired)
        delete op;
    m_retired.clear();
    DeleteAll(m_done);
    DeleteAll(m_redo);
    GetOp_Sql(GetChromGuid());
}

void IC_ChromOpMgr::SetStore(IC_ChromOpStore store)
{
    Store() = std::move(store);
}

void IC_ChromOpMgr::GetOp_Sql(const std::string& chromGuid)
{
    if (!Store().get)
        return;
    // The manager takes over the operations it receives and deletes them later. PushOp queues no
    // step for them, as they come from the store already.
    std::vector<IC_ChromOp*> ops;
    Store().get(chromGuid, ops);
    for (IC_ChromOp* op : ops)
        PushOp(op);
}

void IC_ChromOpMgr::AddOp_Sql(IC_ChromOp* op, int doFlag)
{
    // Writes straight to the store, past m_pending, so the save order and the cancelling of
    // opposite steps do not apply here.
    if (op != nullptr && Store().add)
        Store().add(GetChromGuid(), op, doFlag);
}

IC_ChromOp* IC_ChromOpMgr::CreateChromOp(ChromOpType type, const ZrFPoint& a, const ZrFPoint& b)
{
    // The caller owns the new operation. Most kinds take both points, but the start and
    // split-position kinds use a alone and the end kind uses b alone.
    switch (type) {
    case ChromOp_DelPeak:
        return new IC_ChromOp_Delete(a, b);
    case ChromOp_ValleySplit:
        return new IC_ChromOp_PeakSeparation(a, b);
    case ChromOp_VertSplit:
        return new IC_ChromOp_VerticalSeparation(a, b);
    case ChromOp_HorzForward:
        return new IC_ChromOp_HorizontalForward(a, b);
    case ChromOp_HorzBackward:
        return new IC_ChromOp_HorizontalBack(a, b);
    case ChromOp_FrontTangent:
        return new IC_ChromOp_TangentForward(a, b);
    case ChromOp_BackTangent:
        return new IC_ChromOp_TangentBack(a, b);
    case ChromOp_PeakStart:
        return new IC_ChromOp_PeakStart(a);
    case ChromOp_PeakEnd:
        return new IC_ChromOp_PeakEnd(b);
    case ChromOp_SplitPos:
        return new IC_ChromOp_PeakSeprationPos(a);
    case ChromOp_AddPositive:
        return new IC_ChromOp_AddPositivePeak(a, b);
    case ChromOp_AddNegative:
        return new IC_ChromOp_AddNegativePeak(a, b);
    default:
        // The negative-peak tools have no behaviour of their own yet; they
        // must not turn into another operation.
        CHROMLOG(WARNING) << "no manual operation of kind " << static_cast<int>(type);
        return nullptr;
    }
}

std::string IC_ChromOpMgr::GetChromGuid()
{
    return m_chrom->m_guid;
}

void IC_ChromOpMgr::GetChromOps(std::vector<IC_ChromOp*>& out)
{
    // A std::stack cannot be walked, so a copy is emptied from the top. Inserting at the front
    // turns the order round: with 3 on top of 2 on top of 1, the vector ends as 1, 2, 3.
    std::stack<IC_ChromOp*> copy = m_done;
    while (!copy.empty()) {
        out.insert(out.begin(), copy.top());
        copy.pop();
    }
}

IC_ChromOp* IC_ChromOpMgr::AddOp(ChromOpType type, const ZrFPoint& a, const ZrFPoint& b)
{
    DeleteRedo();
    IC_ChromOp* op = CreateChromOp(type, a, b);
    if (op != nullptr) {
        // The operation is on the done stack before its Do has run. Do does not push it, so an
        // operation has to come through AddOp or PushOp first for UnDo to find it.
        m_done.push(op);
        AddPendingStep(op, 1);
    }
    return op;
}

void IC_ChromOpMgr::PushOp(IC_ChromOp* op)
{
    if (op != nullptr)
        m_done.push(op);
}

bool IC_ChromOpMgr::Do(IC_ChromOp* op)
{
    // An edit is one change of the peaks to readers on other threads.
    ZrCSLock peaks(m_chrom->GetPeakLock());
    if (op == nullptr)
        return false;
    std::vector<ZrPoint> points;
    m_chrom->GetPoints(points);
    std::vector<ZrPeakShape*> shapes;
    const bool r = op->Do(this, shapes, points, m_chrom->GetRadio());
    // The new shapes reach the chromatogram only when the operation succeeds. The step is queued
    // either way, since the operation stays on the done stack.
    if (r)
        m_chrom->AddPeakShapes(shapes, false);
    AddPendingStep(op, 1);
    m_chrom->UpdateLastModifyTime(true);
    return r;
}

IC_ChromOp* IC_ChromOpMgr::UnDo()
{
    // An edit is one change of the peaks to readers on other threads.
    ZrCSLock peaks(m_chrom->GetPeakLock());
    if (m_done.empty())
        return nullptr;
    // The operation moves to the redo stack whatever its own UnDo answers, so the stacks and the
    // queued step stay in agreement.
    IC_ChromOp* op = m_done.top();
    m_done.pop();
    op->UnDo(this);
    m_redo.push(op);
    AddPendingStep(op, 0);
    m_chrom->UpdateLastModifyTime(true);
    return op;
}

IC_ChromOp* IC_ChromOpMgr::ReDo()
{
    // An edit is one change of the peaks to readers on other threads.
    ZrCSLock peaks(m_chrom->GetPeakLock());
    if (m_redo.empty())
        return nullptr;
    IC_ChromOp* op = m_redo.top();
    m_redo.pop();
    op->ReDo(this);
    m_done.push(op);
    AddPendingStep(op, 2);
    m_chrom->UpdateLastModifyTime(true);
    return op;
}

IC_ChromOp* IC_ChromOpMgr::UnDoPending()
{
    if (m_done.empty())
        return nullptr;
    // Takes no peak lock and leaves the modify time alone, because only the stacks and the queue
    // change.
    IC_ChromOp* op = m_done.top();
    m_done.pop();
    m_redo.push(op);
    AddPendingStep(op, 0);
    return op;
}

IC_ChromOp* IC_ChromOpMgr::ReDoPending()
{
    if (m_redo.empty())
        return nullptr;
    IC_ChromOp* op = m_redo.top();
    m_redo.pop();
    m_done.push(op);
    AddPendingStep(op, 2);
    return op;
}

void IC_ChromOpMgr::ClearOps()
{
    if (Store().clear)
        Store().clear(GetChromGuid());
    // The waiting steps name the operations deleted here.
    std::erase_if(m_pending, [](const PendingStep& s) { return s.op != nullptr; });
    // Retired operations can go now that no waiting step names them. Audit lines stay in the
    // queue, as they hold no operation.
    for (IC_ChromOp* op : m_retired)
        delete op;
    m_retired.clear();
    DeleteAll(m_done);
}

std::vector<ZrPeak*>& IC_ChromOpMgr::GetPeakOps()
{
    return m_chrom->GetPeaks();
}

std::vector<ZrPeakShape*>& IC_ChromOpMgr::GetPeakShapes()
{
    return m_chrom->GetPeakShapes();
}

ZrPeak* IC_ChromOpMgr::GetPeak(const ZrFPoint& p)
{
    for (ZrPeak* peak : GetPeakOps()) {
        ZrFPoint s, e;
        if (peak->bDel || !peak->GetFPoint(ZrFPoint::Start, s) || !peak->GetEndPoint(e))
            continue;
        // Both bounds are strict, so a point exactly on the boundary shared by two peaks lies in
        // neither. Peaks lacking a start or an end are passed over.
        if (s.x < p.x && p.x < e.x)
            return peak;
    }
    return nullptr;
}

ZrPeak* IC_ChromOpMgr::GetPeakNext(const ZrFPoint& p)
{
    for (ZrPeak* peak : GetPeakOps()) {
        bool has = false;
        const int apex = ApexIndex(peak, has);
        // Strictly after the point, while GetPeakPrev also accepts an apex at the point. With
        // apexes at 100, 200 and 300 and a point at 200, next gives 300 and previous gives 200.
        // Both take the first hit in list order, which is the nearest peak only while the list is
        // sorted by apex.
        if (!peak->bDel && has && apex > p.index)
            return peak;
    }
    return nullptr;
}

ZrPeak* IC_ChromOpMgr::GetPeakPrev(const ZrFPoint& p)
{
    std::vector<ZrPeak*>& peaks = GetPeakOps();
    for (auto it = peaks.rbegin(); it != peaks.rend(); ++it) {
        bool has = false;
        const int apex = ApexIndex(*it, has);
        if (!(*it)->bDel && has && apex <= p.index)
            return *it;
    }
    return nullptr;
}

ZrPeak* IC_ChromOpMgr::GetPeakNext_ValleyOrEnd(ZrFPoint::Type type, const ZrFPoint& p)
{
    for (ZrPeak* peak : GetPeakOps()) {
        ZrFPoint f;
        // Only the given point type is tested; a peak that lacks it is skipped, not judged by
        // another point.
        if (!peak->bDel && peak->GetFPoint(type, f) && f.index > p.index)
            return peak;
    }
    return nullptr;
}

ZrPeak* IC_ChromOpMgr::GetPeakPrev_ValleyOrEnd(ZrFPoint::Type type, const ZrFPoint& p)
{
    std::vector<ZrPeak*>& peaks = GetPeakOps();
    for (auto it = peaks.rbegin(); it != peaks.rend(); ++it) {
        ZrFPoint f;
        if (!(*it)->bDel && (*it)->GetFPoint(type, f) && f.index <= p.index)
            return *it;
    }
    return nullptr;
}

ZrPeak* IC_ChromOpMgr::GetPeakNext(ZrPeak* peak)
{
    // The neighbour by list position, so unlike the lookups by point it can return a peak marked
    // bDel. Null or a peak outside the list gives null.
    std::vector<ZrPeak*>& peaks = GetPeakOps();
    auto it = std::find(peaks.begin(), peaks.end(), peak);
    if (it == peaks.end() || it + 1 == peaks.end())
        return nullptr;
    return *(it + 1);
}

ZrPeak* IC_ChromOpMgr::GetPeakPrev(ZrPeak* peak)
{
    std::vector<ZrPeak*>& peaks = GetPeakOps();
    auto it = std::find(peaks.begin(), peaks.end(), peak);
    if (it == peaks.end() || it == peaks.begin())
        return nullptr;
    return *(it - 1);
}

void IC_ChromOpMgr::GetPeaks(std::vector<ZrPeak*>& out, ZrPeak* first, ZrPeak* last)
{
    // Appends first to last, both included. From A B C D, the pair B and C gives B C, and C and A
    // gives nothing. A last that is null or not in the list lets the run go on to D.
    std::vector<ZrPeak*>& peaks = GetPeakOps();
    auto from = std::find(peaks.begin(), peaks.end(), first);
    if (from == peaks.end())
        return;
    auto lastIt = std::find(peaks.begin(), peaks.end(), last);
    if (lastIt != peaks.end() && lastIt < from)
        return;
    for (auto it = from; it != peaks.end(); ++it) {
        out.push_back(*it);
        if (*it == last)
            break;
    }
}

ZrPeakShape* IC_ChromOpMgr::FindPeakShape(ZrPeak* peak)
{
    if (peak == nullptr)
        return nullptr;
    for (ZrPeakShape* shape : GetPeakShapes())
        if (shape->HasPeak(peak))
            return shape;
    return nullptr;
}

ZrPeakShape* IC_ChromOpMgr::GetPeakShape(const ZrFPoint& p)
{
    for (ZrPeakShape* shape : GetPeakShapes())
        if (shape->IsPointIn(p))
            return shape;
    return nullptr;
}

void IC_ChromOpMgr::GetPeakShapes(std::vector<ZrPeakShape*>& out, const ZrFPoint& a,
                                  const ZrFPoint& b)
{
    for (ZrPeakShape* shape : GetPeakShapes())
        if (shape->IsInRange(a, b))
            out.push_back(shape);
}

bool IC_ChromOpMgr::IsOverLapFirstPeak(ZrPeak* peak)
{
    // The cast gives null both for a peak without a shape and for a shape that is no overlap
    // group, so a peak standing alone is neither first nor last.
    auto* group = dynamic_cast<ZrPeakOverLap*>(FindPeakShape(peak));
    return group != nullptr && !group->m_peaks.empty() && group->m_peaks.front() == peak;
}

bool IC_ChromOpMgr::IsOverLapLastPeak(ZrPeak* peak)
{
    auto* group = dynamic_cast<ZrPeakOverLap*>(FindPeakShape(peak));
    return group != nullptr && !group->m_peaks.empty() && group->m_peaks.back() == peak;
}

ZrPeak* IC_ChromOpMgr::GetFirstPeak(ZrPeak* peak)
{
    // Null means the peak is in no overlap group; callers that need a peak must fall back to their
    // own, as GetNeedHorzDealType does.
    auto* group = dynamic_cast<ZrPeakOverLap*>(FindPeakShape(peak));
    return group == nullptr || group->m_peaks.empty() ? nullptr : group->m_peaks.front();
}

ZrPeak* IC_ChromOpMgr::GetLastPeak(ZrPeak* peak)
{
    auto* group = dynamic_cast<ZrPeakOverLap*>(FindPeakShape(peak));
    return group == nullptr || group->m_peaks.empty() ? nullptr : group->m_peaks.back();
}

void IC_ChromOpMgr::AddPeak(ZrPeak* peak, bool before)
{
    ZrFPoint apex;
    // The place is found from the new peak's apex, so its points must be filled in before the
    // call. If no later apex exists, the reference passed on is null.
    peak->GetFPoint(ZrFPoint::Apex, apex);
    m_chrom->InsertPeak(peak, GetPeakNext(apex), before);
}

void IC_ChromOpMgr::AddPeak(ZrPeak* peak, ZrPeak* reference, bool before)
{
    m_chrom->InsertPeak(peak, reference, before);
}

void IC_ChromOpMgr::ErasePeak(ZrPeak* peak)
{
    // The argument may be a recorded copy instead of the live object, as in
    // IC_ChromOp_Delete::ReDo.
    m_chrom->ErasePeak_Match(peak);
}

void IC_ChromOpMgr::ErasePeaks(std::vector<ZrPeak*>& peaks)
{
    m_chrom->ErasePeaks(peaks);
}

void IC_ChromOpMgr::AddRidingPeaks(ZrPeak* parent, std::vector<ZrPeak*>& riders)
{
    for (ZrPeak* rider : riders) {
        rider->SetRiding(RIDING_CHILD);
        m_chrom->AddRidingPeak(parent, rider);
    }
}

void IC_ChromOpMgr::EraseRidingPeaks(ZrPeak* parent, std::vector<ZrPeak*>& riders)
{
    for (ZrPeak* rider : riders)
        m_chrom->EraseRidingPeak(parent, rider);
}

namespace {

ZrPeak* FindByApex(std::vector<ZrPeak*>& peaks, ZrPeak* like)
{
    // Recorded shapes hold other peak objects than the live list, so pointers cannot be compared.
    for (ZrPeak* peak : peaks)
        if (peak->IsMatch(like))
            return peak;
    return nullptr;
}

void BindShape(IC_Chromatogram* chrom, ZrPeakShape* shape, std::vector<ZrPeak*>& live)
{
    // Works on a copy, so the recorded shape stays as it was and can be bound again at the next
    // undo or redo.
    auto* copy = static_cast<ZrPeakShape*>(shape->Copy());
    std::vector<ZrPeak*> peaks;
    shape->GetPeaks(peaks);
    for (ZrPeak* q : peaks) {
        ZrPeak* peak = FindByApex(live, q);
        // A peak with no live match is left out of the shape, so deleted peaks must be back in the
        // list before their shape is bound.
        if (peak == nullptr)
            continue;
        // The live peak takes the recorded values first; the points then sent on are those
        // restored ones.
        peak->CopyFrom_Noriding(q);
        for (const ZrFPoint& f : peak->GetFPoints())
            peak->UpdateFpoint_Sql(f);
        copy->AddPeak(peak);
    }
    // When the chromatogram refuses the shape, the copy is still owned here.
    if (!chrom->AddPeakShape(copy))
        delete copy;
}

} // namespace

void IC_ChromOpMgr::_AddPeakShape(ZrPeakShape* shape)
{
    if (shape != nullptr)
        BindShape(m_chrom, shape, GetPeakOps());
}

void IC_ChromOpMgr::AddPeakShapes(std::vector<ZrPeakShape*>& shapes)
{
    for (ZrPeakShape* shape : shapes)
        _AddPeakShape(shape);
}

void IC_ChromOpMgr::AddPeakRidingShapes(ZrPeak* parent, std::vector<ZrPeakShape*>& shapes)
{
    if (parent == nullptr)
        return;
    // Riding peaks are looked up among the parent's riders, not in the chromatogram's own peak
    // list.
    for (ZrPeakShape* shape : shapes)
        BindShape(m_chrom, shape, parent->GetAllRidings());
}

int IC_ChromOpMgr::GetNeedHorzDealType(ZrPeak* peak, ZrPeak* next, bool& split)
{
    // The first peak of the group answers for the whole group.
    ZrPeak* f = GetFirstPeak(peak);
    if (f == nullptr)
        f = peak;
    if (f->RidingType == RIDING_CHILD || f->HorzType == 0)
        return 0;
    ZrFPoint s, e;
    f->GetFPoint(ZrFPoint::Start, s);
    next->GetEndPoint(e);
    const bool pNeg = peak->IsNegativePeak();
    const bool nNeg = next->IsNegativePeak();
    // split is only ever set to true here, so the caller must start it at false. For two positive
    // peaks a level running from 5 down to 3 sets it; for two negative ones a level rising from 3
    // to 5 does. Peaks of mixed sign leave it alone.
    if ((s.y > e.y && !pNeg && !nNeg) || (e.y > s.y && pNeg && nNeg))
        split = true;
    return f->HorzType;
}
