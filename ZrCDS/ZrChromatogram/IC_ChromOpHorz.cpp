/*
 * Applies a horizontal baseline, forward or backward, to the peaks between A and B. Do first
 * treats the groups that the range cuts through, one at A and one at B, and rebuilds them through
 * DealOverLap_Horz. It then marks the shapes inside the range in place, without a rebuild. The
 * subclasses supply only the marking calls, so both directions share this path.
 */
#include "ZrCDS/ZrChromatogram/IC_ChromOpHorz.h"

#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"

namespace {

double StartValue(ZrPeak* peak)
{
    ZrFPoint s;
    peak->GetFPoint(ZrFPoint::Start, s);
    return s.y;
}

// An empty group gives 0.0, so no B at a time of zero or later counts as lying before its last
// apex.
double LastApexTime(const std::vector<ZrPeak*>& peaks)
{
    return peaks.empty() ? 0.0 : peaks.back()->get_retentiontime();
}

} // namespace

// Marks the peaks from the group's first up to `last`, but only if none of their ends leaves the
// level; HorzSplitTest may shift that level along the way. With peaks P1, P2, P3 and P2 as last,
// P1 and P2 are marked and P3 is not tested. On false no peak is marked.
bool IC_ChromOpHorz::SetHorzPeaks(IC_ChromOpMgr* mgr, ZrPeakShape* shape, ZrPeak* last)
{
    std::vector<ZrPeak*> peaks;
    shape->GetPeaks(peaks);
    if (peaks.empty() || last == nullptr)
        return false;
    double level = StartValue(peaks[0]);
    std::vector<ZrPeak*> collected;
    for (ZrPeak* peak : peaks) {
        ZrFPoint e;
        peak->GetEndPoint(e);
        if (HorzSplitTest(peak, e.y, level, GetHorzType()))
            return false;
        collected.push_back(peak);
        if (peak == last) {
            // The shape is copied before its peaks are marked, so undo gets the earlier state.
            AddShape(shape, true);
            for (ZrPeak* p : collected)
                SetPeakHorz(p);
            return true;
        }
    }
    (void)mgr;
    return false;
}

bool IC_ChromOpHorz::Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm)
{
    if (!CheckValid(mgr))
        return false;
    ZrPeak* n = mgr->GetPeakNext(m_a);
    if (n != nullptr && mgr->IsOverLapFirstPeak(n)) {
        ZrPeakShape* shape = mgr->FindPeakShape(n);
        std::vector<ZrPeak*> group;
        shape->GetPeaks(group);
        // B before the group's last apex means the range ends inside this group, so only part of
        // it turns horizontal.
        if (m_b.x < LastApexTime(group) && SetHorzPeaks(mgr, shape, mgr->GetPeakPrev(m_b)))
            DealOverLap_Horz(StartValue(group[0]), group, mgr, out, points, ppm, GetHorzType());
    }
    ZrPeak* p = mgr->GetPeakPrev(m_b);
    // Looked up only now, because the step above may have replaced p's shape.
    ZrPeakShape* s = mgr->FindPeakShape(p);
    if (s != nullptr && s->GetType() == 1) {
        AddShape(s, true);
    } else if (s != nullptr) {
        std::vector<ZrPeak*> group;
        s->GetPeaks(group);
        // Comparing first peaks keeps a group that contains both A and B from being processed a
        // second time.
        ZrPeak* nFirst = n != nullptr ? mgr->GetFirstPeak(n) : nullptr;
        if (!group.empty() && m_b.x < LastApexTime(group) && group[0] != nFirst
            && SetHorzPeaks(mgr, s, p))
            DealOverLap_Horz(StartValue(group[0]), group, mgr, out, points, ppm, GetHorzType());
    }
    std::vector<ZrPeakShape*> inside;
    mgr->GetPeakShapes(inside, m_a, m_b);
    if (!inside.empty()) {
        // Order matters: copy the old state, mark shapes and peaks, then copy the new state. Taken
        // later, the old copies would already carry the horizontal marks.
        AddShapes(inside, true);
        for (ZrPeakShape* shape : inside)
            SetShapeHorz(shape);
        std::vector<ZrPeak*> peaks;
        mgr->GetPeaks(peaks, mgr->GetPeakNext(m_a), mgr->GetPeakPrev(m_b));
        for (ZrPeak* peak : peaks)
            SetPeakHorz(peak);
        AddShapes(inside, false);
    }
    return true;
}

IC_ChromOp_HorizontalForward::IC_ChromOp_HorizontalForward(const ZrFPoint& a, const ZrFPoint& b)
    : IC_ChromOpHorz(a, b)
{
    SetKind(ChromOp_HorzForward, L"水平向前");
}

// Do calls this for whole shapes, while SetPeakHorz also serves the partial walk in SetHorzPeaks.
bool IC_ChromOp_HorizontalForward::SetShapeHorz(ZrPeakShape* shape)
{
    return shape->SetForward();
}

bool IC_ChromOp_HorizontalForward::SetPeakHorz(ZrPeak* peak)
{
    return peak->SetForward();
}

IC_ChromOp_HorizontalBack::IC_ChromOp_HorizontalBack(const ZrFPoint& a, const ZrFPoint& b)
    : IC_ChromOpHorz(a, b)
{
    SetKind(ChromOp_HorzBackward, L"水平向后");
}

bool IC_ChromOp_HorizontalBack::SetShapeHorz(ZrPeakShape* shape)
{
    return shape->SetBackward();
}

bool IC_ChromOp_HorizontalBack::SetPeakHorz(ZrPeak* peak)
{
    return peak->SetBackward();
}
