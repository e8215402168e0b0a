/*
 * Changes how neighbouring peaks are divided: ends them at their valleys, joins them at valleys,
 * moves a shared boundary, or removes peaks. The operations look up the peaks around the user's
 * points, record the old shapes, change the start and end points, then rebuild the affected shapes
 * and publish them to the caller. Group membership has to be read before shapes are erased,
 * because the lookups answer from the current shapes. The split-position operation is simpler and
 * edits its peaks in place.
 */
#include "ZrCDS/ZrChromatogram/IC_ChromOpSplit.h"

#include <algorithm>

#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShapeBuilder.h"

namespace {

bool SplitHasPoint(ZrPeak* peak, ZrFPoint::Type type)
{
    // Accepts null, so the result of a neighbour lookup can be passed in directly.
    ZrFPoint f;
    return peak != nullptr && peak->GetFPoint(type, f);
}

double PointTime(ZrPeak* peak, ZrFPoint::Type type)
{
    ZrFPoint f;
    // The result of GetFPoint is not checked, so call this only for a peak known to have the
    // point.
    peak->GetFPoint(type, f);
    return f.x;
}

ZrFPoint EndOf(ZrPeak* peak)
{
    ZrFPoint e;
    peak->GetEndPoint(e);
    return e;
}

// Turns the peak's valley (or end) into an end point at the same place.
void EndAtPlace(ZrPeak* peak)
{
    ZrFPoint e;
    if (peak->GetEndPoint(e)) {
        // Only the type changes; index, time and height stay, so the peak keeps its extent.
        e.type = ZrFPoint::End;
        peak->UpdateEndPoint(e);
    }
}

} // namespace

IC_ChromOp_PeakSeparation::IC_ChromOp_PeakSeparation(const ZrFPoint& a, const ZrFPoint& b)
    : IC_ChromOp(a, b)
{
    SetKind(ChromOp_ValleySplit, L"峰谷分离");
}

bool IC_ChromOp_PeakSeparation::CheckVaildTwoPoint(IC_ChromOpMgr* mgr)
{
    ZrPeak* p = mgr->GetPeakNext_ValleyOrEnd(ZrFPoint::Valley, m_a);
    ZrPeak* q = mgr->GetPeakPrev_ValleyOrEnd(ZrFPoint::Valley, m_b);
    // p is the first peak with a valley after a, q the last with one at or before b. With valleys
    // at 10 and 20 and the points at 12 and 18, p has 20 and q has 10: the order is reversed, so
    // no valley lies between the points.
    if (mgr->GetPeakOps().empty() || p == nullptr || q == nullptr
        || PointTime(p, ZrFPoint::Valley) > PointTime(q, ZrFPoint::Valley)) {
        m_valid = false;
        return false;
    }
    return true;
}

bool IC_ChromOp_PeakSeparation::CheckValid(IC_ChromOpMgr* mgr)
{
    if (!CheckVaildTwoPoint(mgr))
        return false;
    for (ZrPeak* peak : mgr->GetPeakOps()) {
        ZrFPoint v;
        if (peak->GetFPoint(ZrFPoint::Valley, v) && v.x > m_a.x)
            return true;
    }
    return false;
}

bool IC_ChromOp_PeakSeparation::Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points,
                                   int ppm)
{
    if (!CheckValid(mgr))
        return false;
    ZrPeak* p = mgr->GetPeakNext_ValleyOrEnd(ZrFPoint::Valley, m_a);
    ZrPeak* q = mgr->GetPeakPrev_ValleyOrEnd(ZrFPoint::Valley, m_b);
    ZrPeak* r = mgr->GetPeakNext(q);
    // Read before any shape is erased; once the group is gone, r no longer counts as its last
    // peak.
    const bool rLast = r != nullptr && mgr->IsOverLapLastPeak(r);
    ShapeList built;
    ZrPeakShapeBuilder builder(&built, &points, ppm);

    ZrPeak* l = mgr->GetPeakPrev(p);
    // Without an end point of its own, l runs into p, so its side has to be closed before p is cut
    // loose.
    if (l != nullptr && !SplitHasPoint(l, ZrFPoint::End)) {
        RecordOld(mgr, p);
        DealEndPoint_PrevPeak(l, mgr->IsOverLapFirstPeak(l), mgr, built, points, ppm);
        Publish(built, out);
    }

    std::vector<ZrPeak*> range;
    mgr->GetPeaks(range, p, q);
    for (ZrPeak* peak : range) {
        if (peak->bDel)
            continue;
        RecordOld(mgr, peak);
        // Erasing at the group's first peak removes the shape its other members share, so a later
        // member with a valley needs only its end point changed.
        if (mgr->IsOverLapFirstPeak(peak)) {
            EraseShapeOf(mgr, peak);
            EndAtPlace(peak);
        } else if (SplitHasPoint(peak, ZrFPoint::Valley)) {
            EndAtPlace(peak);
        } else {
            EraseShapeOf(mgr, peak);
        }
        builder.BuildSingle(peak);
    }
    Publish(built, out);

    if (r != nullptr) {
        RecordOld(mgr, r);
        // What is left after q is a lone peak or a shorter group. In a group A B C D, points
        // around the valleys of A and B make those two single, and C, which still has a valley,
        // starts a new group. Points around three valleys leave D, the former last peak, as a
        // single.
        if (rLast)
            builder.BuildSingle(r);
        else if (SplitHasPoint(r, ZrFPoint::Valley))
            builder.BuildGroup(mgr->GetPeakOps(), r);
        Publish(built, out);
    }
    return true;
}

IC_ChromOp_VerticalSeparation::IC_ChromOp_VerticalSeparation(const ZrFPoint& a, const ZrFPoint& b)
    : IC_ChromOp(a, b)
{
    SetKind(ChromOp_VertSplit, L"垂直分离");
}

bool IC_ChromOp_VerticalSeparation::CheckValid(IC_ChromOpMgr* mgr)
{
    // There must be two different peaks to join. With apexes at 100 and 200, points at 50 and 150
    // both find the first peak and are refused; points at 50 and 250 find both peaks.
    return CheckVaildTwoPoint(mgr) && mgr->GetPeakNext(m_a) != mgr->GetPeakPrev(m_b);
}

bool IC_ChromOp_VerticalSeparation::Do(IC_ChromOpMgr* mgr, ShapeList& out,
                                       const ChromPoints& points, int ppm)
{
    if (!CheckValid(mgr))
        return false;
    ZrPeak* p = mgr->GetPeakNext(m_a);
    ZrPeak* q = mgr->GetPeakPrev(m_b);
    ZrPeak* start = p;
    ZrPeak* before = mgr->GetPeakPrev(p);
    // If the peak before p already runs into it, the rebuilt group must begin at the old group's
    // first peak. This is looked up now because the loop below erases that shape.
    if (before != nullptr && !SplitHasPoint(before, ZrFPoint::End) && SplitHasPoint(before, ZrFPoint::Valley))
        start = mgr->GetFirstPeak(p);

    // The join covers p to q only, whether q ends in a valley or not.
    std::vector<ZrPeak*> range;
    mgr->GetPeaks(range, p, q);
    for (size_t i = 0; i < range.size(); ++i) {
        ZrPeak* x = range[i];
        const bool valley = SplitHasPoint(x, ZrFPoint::Valley) && !SplitHasPoint(x, ZrFPoint::End);
        // q keeps its own end, as nothing is joined beyond it. Leaving here also keeps range[i +
        // 1] below within the vector, since q is its last element.
        if (x == q) {
            RecordOld(mgr, q);
            EraseShapeOf(mgr, q);
            break;
        }
        if (valley) {
            EraseShapeOf(mgr, x);
            continue;
        }
        ZrPeak* y = range[i + 1];
        RecordOld(mgr, x);
        EraseShapeOf(mgr, x);
        const ZrFPoint e = EndOf(x);
        ZrFPoint s;
        y->GetFPoint(ZrFPoint::Start, s);
        // With a gap between the two peaks, both are stretched to one common valley. The search
        // starts from x's end and takes the lowest sample up to y's start, or the highest for
        // negative peaks. If x ends at index 100 with height 2.0, y starts at 110 and the minimum
        // is 1.2 at 106, the valley goes to 106. Peaks of opposite sign have no common extreme, so
        // the valley stays at x's end.
        if (s.x != e.x) {
            ZrFPoint v(e.index, e.x, e.y, ZrFPoint::Valley);
            const bool xn = x->IsNegativePeak(), yn = y->IsNegativePeak();
            if (xn == yn) {
                for (int j = e.index + 1; j <= s.index && j < static_cast<int>(points.size());
                     ++j) {
                    const double value = points[j].y;
                    // The cast keeps the division from dropping the fraction: index 106 at a ppm
                    // of 50 gives 2.12, not 2. Equal heights keep the earlier sample.
                    if ((!xn && value < v.y) || (xn && value > v.y))
                        v = ZrFPoint(j, double(j) / ppm, value, ZrFPoint::Valley);
                }
            }
            x->UpdateEndPoint(v);
            RecordOld(mgr, y);
            EraseShapeOf(mgr, y);
            y->UpdateFPoint(ZrFPoint::Start, ZrFPoint(v.index, v.x, v.y, ZrFPoint::Start));
        } else {
            // The peaks already touch, so the end just becomes a valley and y keeps its start.
            x->UpdateEndPoint(ZrFPoint(e.index, e.x, e.y, ZrFPoint::Valley));
            EraseShapeOf(mgr, y);
        }
    }
    ShapeList built;
    BuildJoinedGroup(mgr, built, points, ppm, start);
    Publish(built, out);
    return true;
}

IC_ChromOp_PeakSeprationPos::IC_ChromOp_PeakSeprationPos(const ZrFPoint& a) : IC_ChromOp(a, a)
{
    SetKind(ChromOp_SplitPos, L"分界点");
}

bool IC_ChromOp_PeakSeprationPos::CheckValid(IC_ChromOpMgr* mgr)
{
    return CheckValidOverLap(mgr);
}

bool IC_ChromOp_PeakSeprationPos::Do(IC_ChromOpMgr* mgr, ShapeList&, const ChromPoints&, int)
{
    if (!CheckValid(mgr))
        return false;
    ZrPeak* n = mgr->GetPeakNext(m_a);
    ZrPeak* p = mgr->GetPeakPrev(m_a);
    // Leaves before anything is recorded or changed when one side has no peak.
    if (n == nullptr || p == nullptr)
        return false;
    RecordOld(mgr, n);
    // The start of n and the valley of p get the same place and height; moving just one would
    // leave a gap or an overlap between them.
    n->UpdateFPoint(ZrFPoint::Start, ZrFPoint(m_a.index, m_a.x, m_a.y, ZrFPoint::Start));
    p->UpdateFPoint(ZrFPoint::Valley, ZrFPoint(m_a.index, m_a.x, m_a.y, ZrFPoint::Valley));
    AddShape(mgr->FindPeakShape(n), false);
    return true;
}

IC_ChromOp_Delete::IC_ChromOp_Delete(const ZrFPoint& a, const ZrFPoint& b) : IC_ChromOp(a, b)
{
    SetKind(ChromOp_DelPeak, L"删除峰");
}

bool IC_ChromOp_Delete::CheckValid(IC_ChromOpMgr* mgr)
{
    return CheckVaildTwoPoint(mgr);
}

bool IC_ChromOp_Delete::Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm)
{
    if (!CheckValid(mgr))
        return false;
    ZrPeak* n = mgr->GetPeakNext(m_b);
    ZrPeak* m = mgr->GetPeakPrev(m_b);
    // These answers are taken first because the steps below erase shapes and may move an end
    // point.
    const bool nLast = n != nullptr && mgr->IsOverLapLastPeak(n);
    const bool mEnd = SplitHasPoint(m, ZrFPoint::End);
    const bool mValley = SplitHasPoint(m, ZrFPoint::Valley);
    m_pendingErase.clear();
    auto collect = [&](ZrPeak* peak) {
        RecordOld(mgr, peak);
        ZrPeakShape* shape = mgr->FindPeakShape(peak);
        // Several peaks of one group share a shape, so each shape is listed once; a second entry
        // would erase it twice.
        if (shape != nullptr
            && std::find(m_pendingErase.begin(), m_pendingErase.end(), shape)
                   == m_pendingErase.end())
            m_pendingErase.push_back(shape);
    };
    ZrPeak* f = mgr->GetPeakNext(m_a);
    // A point can lie inside a peak whose apex is outside the range. Such a peak survives, but its
    // shape changes and must be recorded too. With a on the tail of the peak at 100 and the next
    // apex at 200, f is the second peak and gA the first.
    ZrPeak* gA = mgr->GetPeak(m_a);
    ZrPeak* gB = mgr->GetPeak(m_b);
    std::vector<ZrPeak*> doomed;
    mgr->GetPeaks(doomed, f, m);
    for (ZrPeak* peak : doomed)
        collect(peak);
    if (gA != nullptr && gA != f)
        collect(gA);
    if (gB != nullptr && gB != m)
        collect(gB);
    // Taken out of the list now but freed only at the end: the shapes
    // still to be erased point to them.
    std::vector<ZrPeak*>& live = mgr->GetPeakOps();
    // The neighbour lookups and BuildGroup below read this same list, so the doomed peaks must be
    // out of it before the regrouping.
    for (ZrPeak* peak : doomed)
        live.erase(std::remove(live.begin(), live.end(), peak), live.end());

    ShapeList built;
    ZrPeakShapeBuilder builder(&built, &points, ppm);
    ZrPeak* l = mgr->GetPeakPrev(m_a);
    if (l != nullptr) {
        // Its shape is rebuilt below; undo must bring the old one back.
        RecordOld(mgr, l);
        // Taken before the end point is changed below, which would alter the answers.
        const bool lValley = SplitHasPoint(l, ZrFPoint::Valley);
        const bool lEnd = SplitHasPoint(l, ZrFPoint::End);
        const bool lLast = mgr->IsOverLapLastPeak(l);
        ZrPeakShape* lShape = mgr->FindPeakShape(l);
        const bool lSingle =
            mgr->IsOverLapFirstPeak(l) || (lShape != nullptr && lShape->GetType() == 1);
        ZrFPoint e = EndOf(l);
        // A point beyond l leaves its end in place and only changes the type; a point inside l
        // cuts it there. For l from 1.0 to 2.0, a at 2.3 keeps the end at 2.0, while a at 1.6
        // moves it to 1.6 at the height of the point.
        if (m_a.x > e.x) {
            e.type = ZrFPoint::End;
            l->UpdateEndPoint(e);
            if (lSingle) {
                EraseShapeOf(mgr, l);
                builder.BuildSingle(l);
            } else if (lValley) {
                DealOverLap_GetFirstPeak(mgr, built, points, ppm, l);
            }
        } else {
            l->UpdateEndPoint(ZrFPoint(m_a.index, m_a.x, m_a.y, ZrFPoint::End));
            if (lEnd && !lLast) {
                EraseShapeOf(mgr, l);
                builder.BuildSingle(l);
            } else {
                DealEndPoint_PrevPeak(l, lSingle, mgr, built, points, ppm);
            }
        }
        Publish(built, out);
    }

    if (n != nullptr) {
        ZrFPoint s;
        n->GetFPoint(ZrFPoint::Start, s);
        ZrPeakShape* nShape = mgr->FindPeakShape(n);
        // b falls at or past the start of n, so n loses its front part and begins at b.
        if (s.x <= m_b.x) {
            n->UpdateFPoint(ZrFPoint::Start, ZrFPoint(m_b.index, m_b.x, m_b.y, ZrFPoint::Start));
            DealEndPoint_NextPeak(n, nLast, mgr, built, points, ppm);
            Publish(built, out);
        } else if (mEnd) {
        } else if ((mValley && SplitHasPoint(n, ZrFPoint::End))
                   || (nShape != nullptr && nShape->GetType() == 1)) {
            EraseShapeOf(mgr, n);
            builder.BuildSingle(n);
            Publish(built, out);
        } else if (SplitHasPoint(n, ZrFPoint::Valley)) {
            EraseShapeOf(mgr, n);
            builder.BuildGroup(mgr->GetPeakOps(), n);
            Publish(built, out);
        }
    }

    // Only shapes no neighbour step has erased are still listed here.
    std::vector<ZrPeakShape*> pending;
    // The member list is emptied before the erasing starts, so it never holds a shape that is
    // already gone.
    pending.swap(m_pendingErase);
    for (ZrPeakShape* shape : pending)
        mgr->GetChrom()->ErasePeakShape(shape);
    for (ZrPeak* peak : doomed)
        delete peak;
    return true;
}

std::vector<ZrPeak*> IC_ChromOp_Delete::DeletedPeaks()
{
    std::vector<ZrPeak*> olds;
    // Peaks in the old shapes that match none in the new ones: old A B C and new A C give B. The
    // pointers still belong to the recorded shapes, so callers must copy the peaks and not delete
    // them.
    for (ZrPeakShape* shape : m_old) {
        std::vector<ZrPeak*> peaks;
        shape->GetPeaks(peaks);
        olds.insert(olds.end(), peaks.begin(), peaks.end());
    }
    for (ZrPeakShape* shape : m_new) {
        std::vector<ZrPeak*> peaks;
        shape->GetPeaks(peaks);
        for (ZrPeak* q : peaks) {
            auto it = std::find_if(olds.begin(), olds.end(),
                                   [&](ZrPeak* o) { return o->IsMatch(q); });
            if (it != olds.end())
                olds.erase(it);
        }
    }
    return olds;
}

bool IC_ChromOp_Delete::UnDo(IC_ChromOpMgr* mgr)
{
    // The peaks return to the list before the base class runs, because shapes put back through the
    // manager are bound only to peaks found live. Fresh copies are added, so the recorded ones
    // remain for the next redo.
    for (ZrPeak* copy : DeletedPeaks()) {
        auto* peak = new ZrPeak(copy->GetChromGuid());
        peak->CopyFrom(copy);
        mgr->AddPeak(peak, true);
    }
    return IC_ChromOp::UnDo(mgr);
}

bool IC_ChromOp_Delete::ReDo(IC_ChromOpMgr* mgr)
{
    // The reverse order of UnDo: the shapes are dealt with first, then the peaks are taken out by
    // match with their recorded copies.
    IC_ChromOp::ReDo(mgr);
    for (ZrPeak* copy : DeletedPeaks())
        mgr->ErasePeak(copy);
    return true;
}
