/*
 * Places a hand-drawn peak between A and B and refits the neighbours it touches. The subclass Do
 * first searches the samples for an apex, then the shared Do picks one placement from where A and
 * B fall relative to the surrounding peaks. Each placement inserts the live peak, moves the shared
 * boundaries, drops the outdated shapes and publishes rebuilt ones. Undo and redo later find the
 * added peaks through the bNew flag on the peak copies in m_new.
 */
#include "ZrCDS/ZrChromatogram/IC_ChromOpAddPeak.h"

#include <algorithm>

#include "ZrCDS/ZrChromatogram/ChromLog.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShapeBuilder.h"

namespace {

double StartTime(ZrPeak* peak)
{
    ZrFPoint s;
    peak->GetFPoint(ZrFPoint::Start, s);
    return s.x;
}

double EndTime(ZrPeak* peak)
{
    ZrFPoint e;
    peak->GetEndPoint(e);
    return e.x;
}

// Callers need this answer before they replace the peak's end point, because the test reads the
// End point that a Valley then takes over.
bool EndsSingle(IC_ChromOpMgr* mgr, ZrPeak* peak)
{
    ZrFPoint e;
    return peak->GetFPoint(ZrFPoint::End, e) && !mgr->IsOverLapLastPeak(peak);
}

ZrFPoint As(const ZrFPoint& p, ZrFPoint::Type type)
{
    return ZrFPoint(p.index, p.x, p.y, type);
}

} // namespace

IC_ChromOp_AddPeak::IC_ChromOp_AddPeak(const ZrFPoint& a, const ZrFPoint& b) : IC_ChromOp(a, b)
{
    SetKind(ChromOp_AddPositive, L"添加正峰");
}

IC_ChromOp_AddNegativePeak::IC_ChromOp_AddNegativePeak(const ZrFPoint& a, const ZrFPoint& b)
    : IC_ChromOp_AddPeak(a, b)
{
    SetKind(ChromOp_AddNegative, L"添加负峰");
}

// Refuses a range in which the peak after A is also the peak before B, and a range that runs past
// a neighbour's apex. Only the first case clears m_valid; the other two just return false.
bool IC_ChromOp_AddPeak::CheckValid(IC_ChromOpMgr* mgr)
{
    ZrPeak* n = mgr->GetPeakNext(m_a);
    ZrPeak* p = mgr->GetPeakPrev(m_b);
    if (n != nullptr && p == n) {
        m_valid = false;
        return false;
    }
    if (n != nullptr && m_b.x > n->get_retentiontime())
        return false;
    if (p != nullptr && p->get_retentiontime() > m_a.x)
        return false;
    return true;
}

// The search starts from the higher end value for a positive peak and the lower one for a negative
// peak, so a sample must pass both ends to count. With A at index 10 (y 5), B at index 14 (y 7)
// and samples 6, 9, 9 at 11 to 13, the apex is index 12: the comparison is strict, so the first of
// equal samples wins. If nothing passes, m_apex stays at A and the result is false.
bool IC_ChromOp_AddPeak::FindApex(const ChromPoints& points, int ppm, bool negative)
{
    double level = negative ? std::min(m_a.y, m_b.y) : std::max(m_a.y, m_b.y);
    m_apex = ZrFPoint(m_a.index, m_a.x, m_a.y, ZrFPoint::Apex);
    bool found = false;
    const int last = std::min(m_b.index - 1, static_cast<int>(points.size()) - 1);
    for (int i = std::max(m_a.index + 1, 0); i <= last; ++i) {
        const double v = points[i].y;
        if (negative ? v < level : v > level) {
            // The time comes from the index alone: at ppm 600, index 1200 gives x = 2.0.
            m_apex = ZrFPoint(i, double(i) / ppm, v, ZrFPoint::Apex);
            level = v;
            found = true;
        }
    }
    return found;
}

bool IC_ChromOp_AddPositivePeak::Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points,
                                    int ppm)
{
    // The result is not checked: with no sample above both ends, the peak is still offered for
    // placement with its apex at A. The negative variant refuses instead.
    FindApex(points, ppm, false);
    return IC_ChromOp_AddPeak::Do(mgr, out, points, ppm);
}

bool IC_ChromOp_AddNegativePeak::Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points,
                                    int ppm)
{
    if (!FindApex(points, ppm, true))
        return false;
    return IC_ChromOp_AddPeak::Do(mgr, out, points, ppm);
}

// Builds the live peak from A, the apex and B, so m_apex must already be set. The neighbour and
// `before` fix its place in the manager's list; without a neighbour it goes to the chromatogram
// directly.
ZrPeak* IC_ChromOp_AddPeak::CreatePeak(IC_ChromOpMgr* mgr, ZrPeak* neighbour, bool before)
{
    auto* peak = new ZrPeak(mgr->GetChromGuid());
    peak->bNew = true;
    m_a.type = ZrFPoint::Start;
    m_b.type = ZrFPoint::End;
    peak->AddFPoint(m_a);
    peak->AddFPoint(m_apex);
    peak->AddFPoint(m_b);
    peak->RetainTime = m_apex.x;
    if (neighbour != nullptr)
        mgr->AddPeak(peak, neighbour, before);
    else
        mgr->GetChrom()->AddPeak(peak);
    return peak;
}

bool IC_ChromOp_AddPeak::Do(IC_ChromOpMgr* mgr, ShapeList& out, const ChromPoints& points, int ppm)
{
    if (!CheckValid(mgr))
        return false;
    ShapeList built;
    ZrPeakShapeBuilder builder(&built, &points, ppm);
    // Held by reference rather than copied, since CreatePeak adds a peak before BuildGroup walks
    // the list.
    std::vector<ZrPeak*>& list = mgr->GetPeakOps();
    ZrPeak* n = mgr->GetPeakNext(m_a);
    ZrPeak* p = mgr->GetPeakPrev(m_b);
    ZrPeak* q = mgr->GetPeakPrev(m_a);
    ZrPeak* m = mgr->GetPeakNext(m_b);
    // A peak that stood alone becomes the first of the new group; otherwise the group's first peak
    // is looked up before the shape is erased, and the rebuild starts there.
    auto buildFrom = [&](ZrPeak* peak, bool single) {
        ZrPeak* first = single ? peak : mgr->GetFirstPeak(peak);
        EraseShapeOf(mgr, peak);
        builder.BuildGroup(list, first != nullptr ? first : peak);
    };

    // Free space.
    if ((n == nullptr || m_b.x < StartTime(n)) && (p == nullptr || EndTime(p) < m_a.x)) {
        ZrPeak* peak = CreatePeak(mgr, n, true);
        builder.BuildSingle(peak);
        Publish(built, out);
        return true;
    }
    // Inside n's rise.
    if (n != nullptr && StartTime(n) <= m_a.x && m_b.x <= n->get_retentiontime()) {
        // The new peak takes over n's old start, so it is saved before n moves. For n starting at
        // 2.0 with its apex at 3.0, A at 2.2 and B at 2.6, the new peak spans 2.0 to 2.6 and n
        // starts at 2.6.
        ZrFPoint ns;
        n->GetFPoint(ZrFPoint::Start, ns);
        ZrPeak* peak = CreatePeak(mgr, n, true);
        RecordOld(mgr, n);
        peak->UpdateEndPoint(As(m_b, ZrFPoint::Valley));
        peak->UpdateFPoint(ZrFPoint::Start, ns);
        n->UpdateFPoint(ZrFPoint::Start, As(m_b, ZrFPoint::Start));
        EraseShapeOf(mgr, n);
        builder.BuildGroup(list, peak);
        Publish(built, out);
        return true;
    }
    // Inside p's fall.
    if (p != nullptr && m_b.x <= EndTime(p) && p->get_retentiontime() <= m_a.x) {
        ZrFPoint pe;
        p->GetEndPoint(pe);
        ZrPeak* peak = CreatePeak(mgr, p, false);
        RecordOld(mgr, p);
        const bool single = EndsSingle(mgr, p);
        // Within a group the new peak inherits p's old end, which keeps the link to the following
        // peak. After a single p it ends at B. For p ending at 4.0 with A at 3.3 and B at 3.7, p
        // ends at 3.3 and the new peak at 4.0 or 3.7 respectively.
        if (!single)
            peak->UpdateEndPoint(pe);
        p->UpdateEndPoint(As(m_a, ZrFPoint::Valley));
        buildFrom(p, single);
        Publish(built, out);
        return true;
    }
    // Across n's start.
    if (n != nullptr && m_a.x < StartTime(n) && StartTime(n) <= m_b.x
        && (q == nullptr || EndTime(q) < m_a.x)) {
        ZrPeak* peak = CreatePeak(mgr, n, true);
        RecordOld(mgr, n);
        // B becomes both the valley that ends the new peak and the start of n, so the two share
        // one boundary and form a group.
        peak->UpdateEndPoint(As(m_b, ZrFPoint::Valley));
        n->UpdateFPoint(ZrFPoint::Start, As(m_b, ZrFPoint::Start));
        EraseShapeOf(mgr, n);
        builder.BuildGroup(list, peak);
        Publish(built, out);
        return true;
    }
    // Across p's end.
    if (p != nullptr && m_a.x <= EndTime(p) && EndTime(p) < m_b.x
        && (m == nullptr || m_b.x < StartTime(m))) {
        const bool single = EndsSingle(mgr, p);
        ZrPeak* peak = CreatePeak(mgr, m, true);
        (void)peak;
        RecordOld(mgr, p);
        p->UpdateEndPoint(As(m_a, ZrFPoint::Valley));
        buildFrom(p, single);
        Publish(built, out);
        return true;
    }
    // Across the valley between q and m.
    if (m != nullptr && q != nullptr && m_a.x <= EndTime(q) && StartTime(m) <= m_b.x) {
        // With q ending at 4.0, m starting at 4.5, A at 3.9 and B at 4.6, q is cut to 3.9, m
        // starts at 4.6 and the new peak fills the gap as the middle member of one group.
        const bool single = EndsSingle(mgr, q);
        ZrPeak* peak = CreatePeak(mgr, m, true);
        RecordOld(mgr, q);
        RecordOld(mgr, m);
        q->UpdateEndPoint(As(m_a, ZrFPoint::Valley));
        m->UpdateFPoint(ZrFPoint::Start, As(m_b, ZrFPoint::Start));
        peak->UpdateEndPoint(As(m_b, ZrFPoint::Valley));
        // q and m may have separate shapes, so m's is dropped here and q's in buildFrom before one
        // group replaces both.
        EraseShapeOf(mgr, m);
        buildFrom(q, single);
        Publish(built, out);
        return true;
    }
    CHROMLOG(WARNING) << "added peak at " << m_a.x << " to " << m_b.x << " fits no place";
    return false;
}

// The returned pointers belong to the shape copies in m_new; callers must not delete them or add
// them to the live list.
std::vector<ZrPeak*> IC_ChromOp_AddPeak::NewPeakCopies()
{
    std::vector<ZrPeak*> added;
    for (ZrPeakShape* shape : m_new) {
        std::vector<ZrPeak*> peaks;
        shape->GetPeaks(peaks);
        for (ZrPeak* peak : peaks)
            if (peak->bNew)
                added.push_back(peak);
    }
    return added;
}

// The base class puts the old shapes back first; only then are the added peaks erased from the
// manager, which is handed the recorded copies rather than live pointers.
bool IC_ChromOp_AddPeak::UnDo(IC_ChromOpMgr* mgr)
{
    IC_ChromOp::UnDo(mgr);
    for (ZrPeak* copy : NewPeakCopies())
        mgr->ErasePeak(copy);
    return true;
}

// Runs in the reverse order of UnDo: the peaks return to the list before the base class restores
// the new shapes. Fresh peaks are made because the recorded copies stay with the operation for
// later undo and redo.
bool IC_ChromOp_AddPeak::ReDo(IC_ChromOpMgr* mgr)
{
    for (ZrPeak* copy : NewPeakCopies()) {
        auto* peak = new ZrPeak(copy->GetChromGuid());
        peak->CopyFrom(copy);
        mgr->AddPeak(peak, true);
    }
    return IC_ChromOp::ReDo(mgr);
}
