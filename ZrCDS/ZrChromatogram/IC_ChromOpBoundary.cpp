/*
 * Moves one peak's start or end to a picked point and repairs the shapes around it. Each Do finds
 * the peaks on both sides of the point and follows one of three paths: shrink the peak, which can
 * part it from a neighbour, extend it onto the neighbour and join the two, or extend it into free
 * space. Old shapes are recorded before points change, since undo depends on those copies. A join
 * goes through a plain group or a horizontal baseline, as the manager decides.
 */
#include "ZrCDS/ZrChromatogram/IC_ChromOpBoundary.h"

#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShapeBuilder.h"

namespace {

// Accepts a null peak and answers false, so callers can pass a missing neighbour.
bool HasPoint(ZrPeak* peak, ZrFPoint::Type type)
{
    ZrFPoint f;
    return peak != nullptr && peak->GetFPoint(type, f);
}

// An End point takes precedence: a peak that holds one does not count as joined to the next peak,
// even if it also has a Valley.
bool EndsInValley(ZrPeak* peak)
{
    return !HasPoint(peak, ZrFPoint::End) && HasPoint(peak, ZrFPoint::Valley);
}

ZrFPoint AsBoundaryType(const ZrFPoint& p, ZrFPoint::Type type)
{
    return ZrFPoint(p.index, p.x, p.y, type);
}

} // namespace

IC_ChromOp_PeakStart::IC_ChromOp_PeakStart(const ZrFPoint& a) : IC_ChromOp(a, a)
{
    SetKind(ChromOp_PeakStart, L"峰起点");
}

// The start must lie more than five samples before the last peak's apex. With that apex at index
// 100, index 94 passes and 95 is refused.
bool IC_ChromOp_PeakStart::CheckValid(IC_ChromOpMgr* mgr)
{
    std::vector<ZrPeak*>& peaks = mgr->GetPeakOps();
    ZrFPoint apex;
    if (peaks.empty() || !peaks.back()->GetFPoint(ZrFPoint::Apex, apex)
        || m_a.index + 5 >= apex.index) {
        m_valid = false;
        return false;
    }
    return true;
}

bool IC_ChromOp_PeakStart::Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points,
                              int ppm)
{
    if (!CheckValid(mgr))
        return false;
    ZrPeak* n = mgr->GetPeakNext(m_a);
    ZrPeak* p = mgr->GetPeakPrev(m_a);
    if (n == nullptr)
        return false;
    ZrFPoint s;
    n->GetFPoint(ZrFPoint::Start, s);
    // An unchanged start counts as success, with nothing recorded or published.
    if (m_a.x == s.x)
        return true;
    ShapeList built;
    ZrPeakShapeBuilder builder(&built, &points, ppm);
    // Call this after n's start has moved. A peak with an End point is built alone; otherwise n
    // begins a group that BuildGroup follows from n.
    auto rebuildNext = [&] {
        EraseShapeOf(mgr, n);
        if (HasPoint(n, ZrFPoint::End))
            builder.BuildSingle(n);
        else
            builder.BuildGroup(mgr->GetPeakOps(), n);
        Publish(built, out);
    };
    if (m_a.x > s.x) {
        RecordOld(mgr, n);
        m_a.type = ZrFPoint::Start;
        n->UpdateFPoint(ZrFPoint::Start, m_a);
        // Moving the start later opens a gap after a p that was joined to n, so p gets a real End
        // at A and the old group is split into a part ending with p and a part starting with n.
        if (p != nullptr && EndsInValley(p)) {
            RecordOld(mgr, p);
            p->UpdateEndPoint(AsBoundaryType(m_a, ZrFPoint::End));
            // The first peak and p's place in the group are read before EraseShapeOf removes the
            // shape they are judged by.
            ZrPeak* first = mgr->GetFirstPeak(p);
            const bool firstOfGroup = mgr->IsOverLapFirstPeak(p);
            EraseShapeOf(mgr, p);
            if (firstOfGroup || first == nullptr)
                builder.BuildSingle(p);
            else
                builder.BuildGroup(mgr->GetPeakOps(), first);
            Publish(built, out);
        }
        rebuildNext();
        return true;
    }
    ZrFPoint pe;
    if (p != nullptr && p->GetEndPoint(pe) && m_a.x <= pe.x) {
        const ZrFPoint v = AsBoundaryType(m_a, ZrFPoint::Valley);
        m_a.type = ZrFPoint::Valley;
        // The two peaks are already joined, so only their common boundary moves and the shape
        // stays. The new copy is taken after both points are updated, so that redo restores the
        // moved boundary.
        if (EndsInValley(p)) {
            RecordOld(mgr, p);
            p->UpdateEndPoint(v);
            n->UpdateFPoint(ZrFPoint::Start, AsBoundaryType(v, ZrFPoint::Start));
            AddShape(mgr->FindPeakShape(n), false);
            return true;
        }
        bool block = false;
        const int type = mgr->GetNeedHorzDealType(p, n, block);
        // Type 0 means no horizontal baseline is involved: p and n lose their separate shapes and
        // are rebuilt as one group from p's first peak.
        if (type == 0) {
            RecordOld(mgr, p);
            RecordOld(mgr, n);
            p->UpdateEndPoint(v);
            n->UpdateFPoint(ZrFPoint::Start, AsBoundaryType(v, ZrFPoint::Start));
            ZrPeak* first = mgr->GetFirstPeak(p);
            EraseShapeOf(mgr, n);
            EraseShapeOf(mgr, p);
            BuildJoinedGroup(mgr, built, points, ppm, first != nullptr ? first : p);
            Publish(built, out);
            return true;
        }
        // A blocked join is refused while neither peak's points have been changed.
        if (block)
            return false;
        // The start moves to the join as well, not only the previous end.
        RecordOld(mgr, n);
        n->UpdateFPoint(ZrFPoint::Start, AsBoundaryType(v, ZrFPoint::Start));
        return DealHorz(mgr, out, points, ppm, n, p, type);
    }
    RecordOld(mgr, n);
    m_a.type = ZrFPoint::Start;
    n->UpdateFPoint(ZrFPoint::Start, m_a);
    rebuildNext();
    return true;
}

IC_ChromOp_PeakEnd::IC_ChromOp_PeakEnd(const ZrFPoint& b) : IC_ChromOp(b, b)
{
    SetKind(ChromOp_PeakEnd, L"峰终点");
}

// Mirrors the start check against the first peak: with its apex at index 100, an end at 105 is
// refused and 106 passes.
bool IC_ChromOp_PeakEnd::CheckValid(IC_ChromOpMgr* mgr)
{
    std::vector<ZrPeak*>& peaks = mgr->GetPeakOps();
    ZrFPoint apex;
    if (peaks.empty() || !peaks.front()->GetFPoint(ZrFPoint::Apex, apex)
        || m_b.index <= apex.index + 5) {
        m_valid = false;
        return false;
    }
    return true;
}

bool IC_ChromOp_PeakEnd::Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points,
                            int ppm)
{
    if (!CheckValid(mgr))
        return false;
    ZrPeak* p = mgr->GetPeakPrev(m_b);
    ZrPeak* n = mgr->GetPeakNext(m_b);
    ZrFPoint e;
    if (p == nullptr || !p->GetEndPoint(e))
        return false;
    if (m_b.x == e.x)
        return true;
    ShapeList built;
    ZrPeakShapeBuilder builder(&built, &points, ppm);
    // The first peak is fetched before the erase; if the manager finds none, the rebuild starts at
    // the peak itself.
    auto rebuildGroupOf = [&](ZrPeak* peak) {
        ZrPeak* first = mgr->GetFirstPeak(peak);
        EraseShapeOf(mgr, peak);
        builder.BuildGroup(mgr->GetPeakOps(), first != nullptr ? first : peak);
    };
    if (m_b.x < e.x) {
        // Read before UpdateEndPoint replaces the Valley with an End, after which the former link
        // to the next peak could no longer be seen.
        const bool wasGrouped = EndsInValley(p);
        RecordOld(mgr, p);
        m_b.type = ZrFPoint::End;
        p->UpdateEndPoint(m_b);
        if (mgr->IsOverLapLastPeak(p) || wasGrouped) {
            // As the first member, p is left alone once its link is cut, so it becomes a single
            // shape; otherwise the group is rebuilt from its first peak.
            if (mgr->IsOverLapFirstPeak(p)) {
                EraseShapeOf(mgr, p);
                builder.BuildSingle(p);
            } else {
                rebuildGroupOf(p);
            }
            Publish(built, out);
            // When p belonged to a group, the next peak is rebuilt as well, alone or as the start
            // of its own group, because the shape it shared with p may be gone.
            if (n != nullptr) {
                EraseShapeOf(mgr, n);
                if (HasPoint(n, ZrFPoint::End))
                    builder.BuildSingle(n);
                else
                    builder.BuildGroup(mgr->GetPeakOps(), n);
                Publish(built, out);
            }
        } else {
            EraseShapeOf(mgr, p);
            builder.BuildSingle(p);
            Publish(built, out);
        }
        return true;
    }
    ZrFPoint ns;
    if (n != nullptr && n->GetFPoint(ZrFPoint::Start, ns) && ns.x <= m_b.x) {
        // A blocked join is refused before anything moves.
        bool block = false;
        // A pair already joined by a valley needs no baseline decision, so the manager is not
        // asked and the type is 0.
        const bool valley = EndsInValley(p);
        const int type = valley ? 0 : mgr->GetNeedHorzDealType(p, n, block);
        if (type != 0 && block)
            return false;
        RecordOld(mgr, n);
        n->UpdateFPoint(ZrFPoint::Start, AsBoundaryType(m_b, ZrFPoint::Start));
        m_b.type = ZrFPoint::Valley;
        // Only the common boundary moved, so the existing shape is kept and recorded as new once
        // both peaks agree on the point.
        if (valley) {
            p->UpdateEndPoint(m_b);
            AddShape(mgr->FindPeakShape(n), false);
            return true;
        }
        if (type == 0) {
            RecordOld(mgr, p);
            p->UpdateEndPoint(m_b);
            ZrPeak* f = mgr->GetFirstPeak(p);
            if (f == nullptr)
                f = p;
            EraseShapeOf(mgr, p);
            EraseShapeOf(mgr, n);
            BuildJoinedGroup(mgr, built, points, ppm, f);
            Publish(built, out);
            return true;
        }
        // DealHorz receives no boundary argument, so A is brought in line with B, including its
        // new Valley type.
        m_a = m_b;
        return DealHorz(mgr, out, points, ppm, n, p, type);
    }
    RecordOld(mgr, p);
    // Tested before the end point changes, since UpdateEndPoint turns a Valley end into an End.
    const bool grouped = EndsInValley(p) || mgr->IsOverLapLastPeak(p);
    m_b.type = ZrFPoint::End;
    p->UpdateEndPoint(m_b);
    if (grouped) {
        rebuildGroupOf(p);
    } else {
        EraseShapeOf(mgr, p);
        builder.BuildSingle(p);
    }
    Publish(built, out);
    return true;
}
