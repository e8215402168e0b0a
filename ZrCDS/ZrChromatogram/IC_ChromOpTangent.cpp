/*
 * Turns the small peaks on one flank of a larger peak into its riders and moves the larger peak's
 * start or end so that its baseline spans them. Do picks parent and rider from the two user points
 * and hands over to one of three routes, depending on how the two peaks were grouped before. Each
 * route records the old shapes, marks the parent, attaches the riders, moves the boundaries and
 * rebuilds shapes, in that order. UnDo and ReDo work from the recorded shape copies in m_old and
 * m_new, whose peaks must first be matched to the live ones.
 */
#include "ZrCDS/ZrChromatogram/IC_ChromOpTangent.h"

#include <algorithm>

#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShapeBuilder.h"

namespace {

bool TangentEndsInValley(ZrPeak* peak)
{
    ZrFPoint v;
    return peak->GetFPoint(ZrFPoint::Valley, v);
}

// Asks for a point of type End alone. A peak that closes in a valley may have none, which is how
// the callers tell a group member from a peak that reaches the baseline.
bool HasEnd(ZrPeak* peak)
{
    ZrFPoint e;
    return peak->GetFPoint(ZrFPoint::End, e);
}

// The index must lie inside points, as it is not checked here; MoveBoundary tests it first. The
// cast keeps the division from truncating: index 300 at 600 samples per unit gives x = 0.5.
ZrFPoint Sample(const ChromPoints& points, int index, ZrFPoint::Type type, int ppm)
{
    return ZrFPoint(index, static_cast<double>(index) / ppm, points[index].y, type);
}

bool IsGroupFirst(IC_ChromOpMgr* mgr, ZrPeak* peak)
{
    return mgr->IsOverLapFirstPeak(peak);
}

// Recorded peaks are copies, so a pointer comparison would find nothing; IsMatch decides instead
// and the first match wins.
ZrPeak* FindLive(std::vector<ZrPeak*>& peaks, ZrPeak* like)
{
    for (ZrPeak* peak : peaks)
        if (peak->IsMatch(like))
            return peak;
    return nullptr;
}

} // namespace

IC_ChromOp_TangentForward::IC_ChromOp_TangentForward(const ZrFPoint& a, const ZrFPoint& b)
    : IC_ChromOp_Tangent(a, b)
{
    SetKind(ChromOp_FrontTangent, L"前切线");
}

IC_ChromOp_TangentBack::IC_ChromOp_TangentBack(const ZrFPoint& a, const ZrFPoint& b)
    : IC_ChromOp_Tangent(a, b)
{
    SetKind(ChromOp_BackTangent, L"后切线");
}

// If the first peak after A is also the last one before B, there is a single peak and nothing can
// ride on it.
bool IC_ChromOp_Tangent::CheckValid(IC_ChromOpMgr* mgr)
{
    return CheckVaildTwoPoint(mgr) && mgr->GetPeakNext(m_a) != mgr->GetPeakPrev(m_b);
}

void IC_ChromOp_Tangent::SetParentRiding(ZrPeak* peak)
{
    peak->SetRiding(RidingBit());
}

void IC_ChromOp_Tangent::ClearParentRiding(ZrPeak* peak)
{
    peak->UnSetRiding(RidingBit());
}

// The parent is the peak next to the point on its own side: the last before B for a front skim,
// the first after A for a back skim. Rider takes the opposite end of the range.
ZrPeak* IC_ChromOp_Tangent::Parent(IC_ChromOpMgr* mgr)
{
    return Front() ? mgr->GetPeakPrev(m_b) : mgr->GetPeakNext(m_a);
}

ZrPeak* IC_ChromOp_Tangent::Rider(IC_ChromOpMgr* mgr)
{
    return Front() ? mgr->GetPeakNext(m_a) : mgr->GetPeakPrev(m_b);
}

// Attaches the run of peaks from farRider up to, but without, the parent. The range query may
// return the parent at the near end, so it is taken off there, otherwise it would become its own
// rider.
void IC_ChromOp_Tangent::AttachRiders(IC_ChromOpMgr* mgr, ZrPeak* parent, ZrPeak* farRider)
{
    std::vector<ZrPeak*> riders;
    if (Front()) {
        mgr->GetPeaks(riders, farRider, parent);
        if (!riders.empty() && riders.back() == parent)
            riders.pop_back();
    } else {
        mgr->GetPeaks(riders, parent, farRider);
        if (!riders.empty() && riders.front() == parent)
            riders.erase(riders.begin());
    }
    // The old state has to be recorded before AddRidingPeaks changes the peaks, or undo would
    // restore the changed ones.
    for (ZrPeak* rider : riders)
        RecordOld(mgr, rider);
    mgr->AddRidingPeaks(parent, riders);
}

// Gives the parent the rider's outer boundary and pulls the rider in by one sample, so the rider
// lies inside the parent. With a front rider starting at sample 120, the parent then starts at 120
// and the rider at 121. At the edge of the data the rider keeps its boundary.
void IC_ChromOp_Tangent::MoveBoundary(ZrPeak* parent, ZrPeak* rider, const ChromPoints& points,
                                      int ppm)
{
    if (Front()) {
        ZrFPoint s;
        if (!rider->GetFPoint(ZrFPoint::Start, s))
            return;
        s.type = ZrFPoint::Start;
        parent->UpdateFPoint(ZrFPoint::Start, s);
        if (s.index + 1 < static_cast<int>(points.size()))
            rider->UpdateFPoint(ZrFPoint::Start,
                                Sample(points, s.index + 1, ZrFPoint::Start, ppm));
        return;
    }
    ZrFPoint e;
    if (!rider->GetEndPoint(e))
        return;
    parent->UpdateEndPoint(e);
    if (e.index >= 1 && e.index - 1 < static_cast<int>(points.size()))
        rider->UpdateEndPoint(Sample(points, e.index - 1, ZrFPoint::End, ppm));
}

// Keeps the sample where the last rider closes but makes the point an End, so that the rider no
// longer counts as running on into a following peak.
void IC_ChromOp_Tangent::EndLastRider(ZrPeak* parent)
{
    std::vector<ZrPeak*> riders = parent->GetRidings(RidingBit());
    ZrFPoint e;
    if (riders.empty() || !riders.back()->GetEndPoint(e))
        return;
    e.type = ZrFPoint::End;
    riders.back()->UpdateEndPoint(e);
}

// Erases the shapes that still hold the riders and builds new ones from the parent's current rider
// list, so it must run after the riders are attached.
void IC_ChromOp_Tangent::RebuildRiders(IC_ChromOpMgr* mgr, ZrPeak* parent, ShapeList& out,
                                       const ChromPoints& points, int ppm)
{
    std::vector<ZrPeak*> riders = parent->GetRidings(RidingBit());
    for (ZrPeak* rider : riders)
        EraseShapeOf(mgr, rider);
    ShapeList built;
    ZrPeakShapeBuilder builder(&built, &points, ppm);
    builder.BuildAll(riders);
    Publish(built, out);
}

// The end sample itself is left out of the scan, and both limits are clamped to the data. Among
// the samples across the line the most extreme value wins, not the greatest distance from the
// line; of equal values the first is kept. The line is changed through the references, so a caller
// can carry it on to the next peak.
int IC_ChromOp_Tangent::SearchTangent(ZrPeak* peak, const ChromPoints& points, double& slope,
                                      double& intercept, const ZrFPoint& anchor)
{
    ZrFPoint s, e;
    if (!peak->GetFPoint(ZrFPoint::Start, s) || !peak->GetEndPoint(e))
        return -1;
    const bool negative = peak->IsNegativePeak();
    const int from = std::max(s.index, 0);
    const int to = std::min(e.index, static_cast<int>(points.size()));
    int found = -1;
    double best = 0.0;
    for (int i = from; i < to; ++i) {
        const double v = points[i].y;
        const double line = slope * i + intercept;
        if (negative ? (v > line && (found < 0 || v > best))
                     : (v < line && (found < 0 || v < best))) {
            found = i;
            best = v;
        }
    }
    // A sample at the anchor's own index would make the divisor below zero, so the line is left as
    // it is.
    if (found < 0 || found == anchor.index)
        return found;
    // With the anchor at (100, 10) and the sample at (60, 2), the slope is 8 / 40 = 0.2 and the
    // intercept 10 - 20 = -10, which gives 2 at index 60 again.
    slope = (anchor.y - best) / (anchor.index - found);
    intercept = anchor.y - anchor.index * slope;
    return found;
}

// Starts with a line from the first rider's start to the parent's end and turns it about that end
// wherever the signal crosses it. The last crossing then decides which peaks ride.
bool IC_ChromOp_Tangent::PlaceFront(IC_ChromOpMgr* mgr, ZrPeak* parent, ZrPeak* rider,
                                    const ChromPoints& points, int ppm)
{
    ZrFPoint e, fs;
    if (!parent->GetEndPoint(e))
        return false;
    // A rider that belongs to a group brings in the group's first peak, so the line starts at the
    // group's start and not at an inner valley.
    ZrPeak* f = rider;
    if (TangentEndsInValley(rider) || mgr->IsOverLapLastPeak(rider)) {
        if (ZrPeak* first = mgr->GetFirstPeak(rider))
            f = first;
    }
    if (!f->GetFPoint(ZrFPoint::Start, fs) || e.index == fs.index)
        return false;
    double slope = (e.y - fs.y) / (e.index - fs.index);
    double intercept = fs.y - fs.index * slope;

    int j = -1;
    bool searching = false;
    // Walks from the rider towards the parent. Slope and intercept are carried from peak to peak,
    // so each one is tested against the line as already turned by those before it.
    for (ZrPeak* peak : mgr->GetPeakOps()) {
        if (peak->bDel)
            continue;
        if (peak == parent)
            break;
        if (peak == rider)
            searching = true;
        if (!searching)
            continue;
        const int found = SearchTangent(peak, points, slope, intercept, e);
        if (found >= 0)
            j = found;
    }
    if (j >= 0) {
        // The line touches the signal at j, so the riders begin with the peak after j, and the
        // parent starts where that peak does. Peaks before j stay out. If only the parent follows
        // j, there is nothing to attach.
        ZrPeak* q = mgr->GetPeakNext(Sample(points, j, ZrFPoint::End, ppm));
        if (q == nullptr || q == parent)
            return false;
        ZrFPoint qs;
        q->GetFPoint(ZrFPoint::Start, qs);
        AttachRiders(mgr, parent, q);
        qs.type = ZrFPoint::Start;
        parent->UpdateFPoint(ZrFPoint::Start, qs);
        EndLastRider(parent);
        return true;
    }
    AttachRiders(mgr, parent, f);
    MoveBoundary(parent, f, points, ppm);
    return true;
}

// Mirror of PlaceFront: the line is anchored at the parent's start, and the peaks are walked
// backwards from the last rider to the parent.
bool IC_ChromOp_Tangent::PlaceBack(IC_ChromOpMgr* mgr, ZrPeak* parent, ZrPeak* rider,
                                   const ChromPoints& points, int ppm)
{
    ZrFPoint e, ps;
    if (TangentEndsInValley(rider)) {
        if (ZrPeak* last = mgr->GetLastPeak(rider))
            rider = last;
    }
    if (!rider->GetEndPoint(e) || !parent->GetFPoint(ZrFPoint::Start, ps) || e.index == ps.index)
        return false;
    double slope = (e.y - ps.y) / (e.index - ps.index);
    double intercept = ps.y - ps.index * slope;

    int j = -1;
    bool searching = false;
    std::vector<ZrPeak*>& peaks = mgr->GetPeakOps();
    for (auto it = peaks.rbegin(); it != peaks.rend(); ++it) {
        ZrPeak* peak = *it;
        if (peak->bDel)
            continue;
        if (peak == parent)
            break;
        if (peak == rider)
            searching = true;
        if (!searching)
            continue;
        const int found = SearchTangent(peak, points, slope, intercept, ps);
        if (found >= 0)
            j = found;
    }
    if (j >= 0) {
        // The last peak before the touching sample becomes the outermost rider, and its end
        // becomes the parent's end. That end is read before AttachRiders works on the peaks.
        ZrPeak* q = mgr->GetPeakPrev(Sample(points, j, ZrFPoint::End, ppm));
        if (q == nullptr || q == parent)
            return false;
        ZrFPoint qe;
        q->GetEndPoint(qe);
        AttachRiders(mgr, parent, q);
        parent->UpdateEndPoint(qe);
        EndLastRider(parent);
        return true;
    }
    AttachRiders(mgr, parent, rider);
    MoveBoundary(parent, rider, points, ppm);
    return true;
}

bool IC_ChromOp_Tangent::Place(IC_ChromOpMgr* mgr, ZrPeak* parent, ZrPeak* rider,
                               const ChromPoints& points, int ppm)
{
    return Front() ? PlaceFront(mgr, parent, rider, points, ppm)
                   : PlaceBack(mgr, parent, rider, points, ppm);
}

bool IC_ChromOp_Tangent::DoSameGroup(IC_ChromOpMgr* mgr, ZrPeak* parent, ZrPeak* rider,
                                     ShapeList& out, const ChromPoints& points, int ppm)
{
    // The members are counted before the riders are attached, because the choice below depends on
    // the size of the group as it was.
    ZrPeakShape* group = mgr->FindPeakShape(parent);
    std::vector<ZrPeak*> members;
    group->GetPeaks(members);
    RecordOld(mgr, parent);
    SetParentRiding(parent);
    AttachRiders(mgr, parent, rider);
    MoveBoundary(parent, rider, points, ppm);
    if (Front())
        EndLastRider(parent);

    ShapeList built;
    ZrPeakShapeBuilder builder(&built, &points, ppm);
    // In a group of two nothing is left once one rides on the other, so both get single shapes.
    // The rider is built here directly, and RebuildRiders is not needed.
    if (members.size() == 2) {
        EraseShapeOf(mgr, parent);
        builder.BuildSingle(parent);
        builder.BuildSingle(rider);
        Publish(built, out);
        return true;
    }
    if (Front()) {
        if (dynamic_cast<ZrPeakOverLap*>(mgr->FindPeakShape(rider)) != nullptr
            && IsGroupFirst(mgr, rider)) {
            // Asked before the shape is erased, since the answer depends on the group. A parent
            // that closed the group stands alone once the peaks before it ride; otherwise it opens
            // the group of those after it.
            const bool parentLast = mgr->IsOverLapLastPeak(parent);
            EraseShapeOf(mgr, parent);
            if (parentLast)
                builder.BuildSingle(parent);
            else
                builder.BuildGroup(mgr->GetPeakOps(), parent);
        } else {
            DealOverLap_GetFirstPeak(mgr, built, points, ppm, rider);
        }
    } else {
        if (IsGroupFirst(mgr, parent) && mgr->IsOverLapLastPeak(rider)) {
            EraseShapeOf(mgr, parent);
            builder.BuildSingle(parent);
        } else {
            DealOverLap_GetFirstPeak(mgr, built, points, ppm, parent);
        }
    }
    Publish(built, out);
    RebuildRiders(mgr, parent, out, points, ppm);
    return true;
}

bool IC_ChromOp_Tangent::DoSeparate(IC_ChromOpMgr* mgr, ZrPeak* parent, ZrPeak* rider,
                                    ShapeList& out, const ChromPoints& points, int ppm)
{
    RecordOld(mgr, parent);
    SetParentRiding(parent);
    Place(mgr, parent, rider, points, ppm);

    // In both directions this is the peak just before B. If it ends in a valley, the peaks beyond
    // B still belong with it, and the parent is built as a group instead of a single peak.
    ZrPeak* v = Front() ? parent : rider;
    ShapeList built;
    ZrPeakShapeBuilder builder(&built, &points, ppm);
    if (TangentEndsInValley(v)) {
        EraseShapeOf(mgr, parent);
        builder.BuildGroup(mgr->GetPeakOps(), parent);
    } else {
        if (mgr->IsOverLapLastPeak(v))
            EndLastRider(parent);
        EraseShapeOf(mgr, parent);
        builder.BuildSingle(parent);
    }
    Publish(built, out);
    RebuildRiders(mgr, parent, out, points, ppm);
    return true;
}

bool IC_ChromOp_Tangent::DoGroupEnd(IC_ChromOpMgr* mgr, ZrPeak* parent, ZrPeak* rider,
                                    ShapeList& out, const ChromPoints& points, int ppm)
{
    RecordOld(mgr, parent);
    SetParentRiding(parent);
    const bool placed = Place(mgr, parent, rider, points, ppm);
    if (Front() && !placed) {
        // Nothing was attached: leave the parent as it was.
        ClearParentRiding(parent);
        return false;
    }

    ShapeList built;
    ZrPeakShapeBuilder builder(&built, &points, ppm);
    const bool parentLast = mgr->IsOverLapLastPeak(parent);
    if (Front()) {
        std::vector<ZrPeak*> riders = parent->GetRidings(RidingBit());
        // The chosen rider is still the first one attached, so no crossing or group start has
        // shifted the beginning of the riders.
        if (!riders.empty() && riders.front() == rider) {
            if (dynamic_cast<ZrPeakOverLap*>(mgr->FindPeakShape(rider)) != nullptr
                && IsGroupFirst(mgr, rider) && HasEnd(parent)) {
                if (parentLast)
                    EndLastRider(parent);
                EraseShapeOf(mgr, parent);
                builder.BuildSingle(parent);
            } else {
                DealOverLap_GetFirstPeak(mgr, built, points, ppm, rider);
            }
        } else if (!HasEnd(parent) && !parentLast) {
            EraseShapeOf(mgr, parent);
            builder.BuildGroup(mgr->GetPeakOps(), parent);
        } else {
            if (parentLast)
                EndLastRider(parent);
            EraseShapeOf(mgr, parent);
            builder.BuildSingle(parent);
        }
    } else if (IsGroupFirst(mgr, parent) && HasEnd(rider)) {
        EraseShapeOf(mgr, parent);
        builder.BuildSingle(parent);
    } else {
        DealOverLap_GetFirstPeak(mgr, built, points, ppm, parent);
    }
    // Recorded as new in every branch, so undo takes them away again.
    Publish(built, out);
    RebuildRiders(mgr, parent, out, points, ppm);
    return true;
}

bool IC_ChromOp_Tangent::Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm)
{
    if (!CheckValid(mgr))
        return false;
    ZrPeak* parent = Parent(mgr);
    ZrPeak* rider = Rider(mgr);
    ZrPeakShape* parentShape = mgr->FindPeakShape(parent);
    // The null test matters: two peaks without a shape would otherwise compare equal and pass for
    // one group.
    if (parentShape != nullptr && parentShape == mgr->FindPeakShape(rider))
        return DoSameGroup(mgr, parent, rider, out, points, ppm);

    ZrPeak* next = mgr->GetPeakNext(m_a);
    if (!TangentEndsInValley(next) && !mgr->IsOverLapLastPeak(next))
        return DoSeparate(mgr, parent, rider, out, points, ppm);

    // In both directions this is the same peak as next, the first after A.
    ZrPeak* tested = Front() ? rider : parent;
    if (!HasEnd(tested) || mgr->IsOverLapLastPeak(tested))
        return DoGroupEnd(mgr, parent, rider, out, points, ppm);
    return false;
}

// Sorts the peaks of the new shapes by riding type into riders and parent. The results belong to
// the recorded shapes, so callers look up their live counterparts before changing anything.
ZrPeak* IC_ChromOp_Tangent::RecordedPeaks(std::vector<ZrPeak*>& riders)
{
    ZrPeak* parent = nullptr;
    for (ZrPeakShape* shape : m_new) {
        std::vector<ZrPeak*> peaks;
        shape->GetPeaks(peaks);
        for (ZrPeak* peak : peaks) {
            if (peak->RidingType == RIDING_CHILD)
                riders.push_back(peak);
            else if (peak->RidingType > RIDING_CHILD)
                parent = peak;
        }
    }
    return parent;
}

bool IC_ChromOp_Tangent::UnDo(IC_ChromOpMgr* mgr)
{
    std::vector<ZrPeak*> riders;
    ZrPeak* copy = RecordedPeaks(riders);
    ZrPeak* parent = copy != nullptr ? FindLive(mgr->GetPeakOps(), copy) : nullptr;
    if (parent == nullptr)
        return false;
    // The bit and the riders go first, so that the peaks stand on their own again when the base
    // class undoes the shapes.
    ClearParentRiding(parent);
    mgr->EraseRidingPeaks(parent, riders);
    return IC_ChromOp::UnDo(mgr);
}

bool IC_ChromOp_Tangent::ReDo(IC_ChromOpMgr* mgr)
{
    std::vector<ZrPeak*> riders;
    ZrPeak* copy = RecordedPeaks(riders);
    ZrPeak* parent = copy != nullptr ? FindLive(mgr->GetPeakOps(), copy) : nullptr;
    if (parent == nullptr)
        return false;
    SetParentRiding(parent);
    for (ZrPeak* riderCopy : riders) {
        // AddRidingPeak takes the live peak out of the main list and gives it to the parent. A
        // rider with no live match is skipped.
        if (ZrPeak* live = FindLive(mgr->GetPeakOps(), riderCopy)) {
            live->SetRiding(RIDING_CHILD);
            mgr->GetChrom()->AddRidingPeak(parent, live);
        }
    }
    // The recorded old shapes are copies, so the live ones are erased by match and not by pointer.
    for (ZrPeakShape* shape : m_old)
        mgr->GetChrom()->ErasePeakShape2(shape);
    ShapeList riderShapes;
    for (ZrPeakShape* shape : m_new) {
        std::vector<ZrPeak*> peaks;
        shape->GetPeaks(peaks);
        // The first peak decides for the whole shape. Rider shapes are held back and added
        // together after the others.
        if (!peaks.empty() && peaks.front()->RidingType == RIDING_CHILD)
            riderShapes.push_back(shape);
        else
            mgr->_AddPeakShape(shape);
    }
    mgr->AddPeakRidingShapes(parent, riderShapes);
    return true;
}
