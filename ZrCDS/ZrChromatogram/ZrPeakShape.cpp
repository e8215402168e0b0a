/*
 * Computes and outlines the areas of peaks over a baseline, either for one peak or for a group
 * sharing one line. GetStartEnd supplies the ends of that baseline, and Cal, CreateBaseLine and
 * AddPointsArea each derive the line from them and the horizontal type, so the three have to stay
 * in step. AddPointsArea first stores the list of all shapes, because AddPeakAreaPoints looks up
 * riding peaks in it through GetRidingShapes. Clone makes deep copies of the peaks, which
 * DeletePeaks later frees.
 */
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"

#include <algorithm>

#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

namespace {
ZrPeak* ClonePeak(ZrPeak* source)
{
    auto* copy = new ZrPeak(source->GetChromGuid());
    copy->CopyFrom(source);
    return copy;
}

// A peak copy owns the rider copies CopyFrom made for it.
void DeletePeakCopy(ZrPeak* copy)
{
    if (copy == nullptr)
        return;
    // The riders go first, since their list is read from the copy that is deleted last; the
    // recursion also reaches riders of riders.
    for (ZrPeak* rider : copy->GetAllRidings())
        DeletePeakCopy(rider);
    delete copy;
}
}

// The numbers are those GetType returns. The caller owns the new shape, which holds no peak yet,
// and has to handle null.
ZrPeakShape* ZrPeakShape::CreatePeakShape(int type)
{
    if (type == 1)
        return new ZrPeakSingle();
    if (type == 2)
        return new ZrPeakOverLap();
    return nullptr;
}

bool ZrPeakShape::IsMatch(ZrPeakShape* other)
{
    if (other == nullptr)
        return false;
    std::vector<ZrPeak*> mine, theirs;
    GetPeaks(mine);
    other->GetPeaks(theirs);
    // Two shapes without peaks do not count as a match. Peaks are compared pairwise in stored
    // order, and neither the shape's type nor m_horzType takes part.
    if (mine.empty() || mine.size() != theirs.size())
        return false;
    for (size_t i = 0; i < mine.size(); ++i)
        if (!mine[i]->IsMatch(theirs[i]))
            return false;
    return true;
}

bool ZrPeakShape::SetForward()
{
    ZrFPoint s, e;
    if (!GetStartEnd(s, e))
        return false;
    // The line runs level at the start's value, allowed when the end lies on the peak's side of
    // it. A positive shape from 2 to 5 passes here and fails in SetBackward. Equal values pass
    // here for a positive shape and in SetBackward for a negative one.
    if (IsNegative() ? s.y > e.y : e.y >= s.y) {
        m_horzType = 1;
        return true;
    }
    return false;
}

bool ZrPeakShape::SetBackward()
{
    ZrFPoint s, e;
    if (!GetStartEnd(s, e))
        return false;
    // The mirror case, level at the end's value. On failure m_horzType keeps its former value.
    if (IsNegative() ? e.y >= s.y : s.y > e.y) {
        m_horzType = 2;
        return true;
    }
    return false;
}

namespace {
double ValueAt(const std::vector<ZrPoint>& points, int index)
{
    // An index outside the data counts as value 0.
    return index >= 0 && static_cast<size_t>(index) < points.size() ? points[index].y : 0.0;
}

// Data points from..to, both included, as chart points.
void AppendData(ZrProcessAreaPoints& area, const std::vector<ZrPoint>& points, int from, int to,
                int pointsPerMinute)
{
    // Held as a double so that the division below keeps fractions: index 150 at 100 points per
    // minute is 1.5. A rate of 0 counts as 1.
    const double ppm = pointsPerMinute != 0 ? pointsPerMinute : 1;
    from = std::max(from, 0);
    // Both ends are clipped to the data; with from beyond to, or no data, nothing is appended.
    to = std::min(to, static_cast<int>(points.size()) - 1);
    for (int i = from; i <= to; ++i)
        area.push_back({i / ppm, points[i].y});
}

// The group's own horizontal type, else its first peak's.
int GroupHorz(int own, const std::vector<ZrPeak*>& peaks)
{
    return own != 0 || peaks.empty() ? own : peaks.front()->HorzType;
}
}

void ZrPeakShape::GetRidingShapes(std::vector<ZrPeakShape*>& out, ZrPeak* parent, int side)
{
    if (parent == nullptr)
        return;
    // Finds shapes through m_allShapes, so it gives nothing before AddPointsArea has stored the
    // list. The result follows the order of the riders.
    for (ZrPeak* rider : parent->GetRidings(side)) {
        for (ZrPeakShape* shape : m_allShapes) {
            if (shape == nullptr || !shape->HasPeak(rider))
                continue;
            // Riders grouped in one overlapped shape would otherwise add that shape, and later its
            // baseline, several times.
            if (std::find(out.begin(), out.end(), shape) == out.end())
                out.push_back(shape);
            break;
        }
    }
}

void ZrPeakShape::AddPeakAreaPoints(ZrPeak* peak, ZrProcessAreaPoints& area,
                                    const std::vector<ZrPoint>& points, int pointsPerMinute)
{
    // Builds the outline from left to right: start point, riders before the apex, data curve,
    // riders after the apex, end point. The corners down to a level or shared baseline are added
    // by the caller.
    ZrFPoint s, e;
    peak->GetFPoint(ZrFPoint::Start, s);
    peak->GetEndPoint(e);
    area.push_back({s.x, s.y});
    int from = s.index, to = e.index;
    std::vector<ZrPeakShape*> before, after;
    GetRidingShapes(before, peak, RIDING_FORWARD);
    GetRidingShapes(after, peak, RIDING_BACKWARD);
    // A rider's own baseline replaces the curve under it.
    auto appendRider = [&area](ZrPeakShape* shape) {
        ZrFPoint rs, re;
        shape->GetStartEnd(rs, re);
        area.push_back({rs.x, rs.y});
        area.push_back({re.x, re.y});
        // The end index tells the caller where the data curve resumes.
        return re.index;
    };
    const bool parent = peak->RidingType >= RIDING_FORWARD;
    if (parent && peak->IsRidingForward()) {
        // The curve starts after the last of these riders; between two of them the outline runs
        // straight.
        for (ZrPeakShape* shape : before)
            from = appendRider(shape);
    }
    const bool ridersAfter = parent && peak->IsRidingBackward() && !after.empty();
    if (ridersAfter) {
        ZrFPoint rs, re;
        after.front()->GetStartEnd(rs, re);
        // The main stretch stops where the first rider after the apex begins. For a peak over 100
        // to 400 with a rider over 300 to 350, the data runs 100 to 300, then come the rider's two
        // points, then data 350 to 400.
        to = rs.index;
    }
    AppendData(area, points, from, to, pointsPerMinute);
    if (ridersAfter) {
        int last = to;
        for (ZrPeakShape* shape : after)
            last = appendRider(shape);
        AppendData(area, points, last, e.index, pointsPerMinute);
    }
    area.push_back({e.x, e.y});
}

// Copies the horizontal type but no peak; Clone adds a copied peak afterwards.
ZrObj* ZrPeakSingle::Copy()
{
    auto* shape = new ZrPeakSingle();
    shape->m_horzType = m_horzType;
    return shape;
}

// For shapes made by Clone. Called on a shape that points to live peaks, it would delete them
// while the chromatogram still uses them.
void ZrPeakSingle::DeletePeaks()
{
    DeletePeakCopy(m_peak);
    m_peak = nullptr;
}

bool ZrPeakSingle::IsPointIn(const ZrFPoint& point)
{
    return m_peak != nullptr && m_peak->IsPointIn(point);
}

// True says only that there is a peak. The results of the two lookups are not checked here, so
// AddPointsArea does its own lookups.
bool ZrPeakSingle::GetStartEnd(ZrFPoint& start, ZrFPoint& end)
{
    if (m_peak == nullptr)
        return false;
    m_peak->GetFPoint(ZrFPoint::Start, start);
    m_peak->GetEndPoint(end);
    return true;
}

bool ZrPeakSingle::IsNegative()
{
    return m_peak != nullptr && m_peak->IsNegativePeak();
}

bool ZrPeakSingle::IsInRange(const ZrFPoint& a, const ZrFPoint& b)
{
    if (m_peak == nullptr)
        return false;
    // The apex time alone decides, limits included; the feet of the peak may lie outside the
    // range.
    const double apex = m_peak->get_retentiontime();
    return a.x <= apex && apex <= b.x;
}

// Appends to out, while the overlapped version replaces its content; callers that pass an empty
// vector get the same from both.
void ZrPeakSingle::GetPeaks(std::vector<ZrPeak*>& out)
{
    if (m_peak != nullptr)
        out.push_back(m_peak);
}

bool ZrPeakSingle::Cal(const std::vector<ZrPoint>& points)
{
    if (m_peak == nullptr || points.empty())
        return false;
    ZrFPoint s, e;
    m_peak->GetFPoint(ZrFPoint::Start, s);
    m_peak->GetEndPoint(e);
    // A level baseline takes the start's value for type 1 and the end's for other nonzero types:
    // values 2 and 5 become 2 and 2, or 5 and 5. Riding peaks keep their sloped line. Only the
    // local copies of the points are changed here.
    if (!m_peak->IsRidingChild() && m_peak->HorzType != 0) {
        if (m_peak->HorzType == 1)
            e.y = s.y;
        else
            s.y = e.y;
    }
    m_peak->Cal(points, s, e);
    return true;
}

ZrProcessBaseLineCollection* ZrPeakSingle::CreateBaseLine()
{
    ZrFPoint s, e;
    if (!GetStartEnd(s, e))
        return nullptr;
    // The same condition as in Cal, so that the drawn line and the computed quantities belong
    // together.
    if (!m_peak->IsRidingChild() && m_peak->HorzType != 0)
        return new ZrProcessBaseLineCollection_Horz(m_peak->HorzType == 1, s, e, false);
    return new ZrProcessBaseLineCollection(s, e, m_peak->IsRidingChild());
}

void ZrPeakSingle::AddPointsArea(ZrProcessAreaSink* series, const std::vector<ZrPoint>& points,
                                 int pointsPerMinute, const std::vector<ZrPeakShape*>& allShapes)
{
    // Has to come before AddPeakAreaPoints, which searches this list for riders.
    m_allShapes = allShapes;
    ZrFPoint s, e;
    if (m_peak == nullptr || !m_peak->GetFPoint(ZrFPoint::Start, s) || !m_peak->GetEndPoint(e))
        return;
    auto* area = new ZrProcessAreaPoints;
    const bool horz = !m_peak->IsRidingChild();
    // With the line level at the end's value, the polygon opens on that line below or above the
    // start and goes to the curve before the outline follows.
    if (horz && m_peak->HorzType == 2) {
        area->push_back({s.x, e.y});
        area->push_back({s.x, ValueAt(points, s.index)});
    }
    AddPeakAreaPoints(m_peak, *area, points, pointsPerMinute);
    // With the line level at the start's value, the extra corner belongs at the other side, so it
    // is added after the outline.
    if (horz && m_peak->HorzType == 1) {
        area->push_back({e.x, ValueAt(points, e.index)});
        area->push_back({e.x, s.y});
    }
    series->AddPointsAreaCollection(area);
}

ZrPeakShape* ZrPeakSingle::Clone()
{
    auto* shape = static_cast<ZrPeakSingle*>(Copy());
    if (m_peak != nullptr)
        shape->m_peak = ClonePeak(m_peak);
    return shape;
}

ZrObj* ZrPeakOverLap::Copy()
{
    auto* shape = new ZrPeakOverLap();
    shape->m_horzType = m_horzType;
    return shape;
}

void ZrPeakOverLap::DeletePeaks()
{
    for (ZrPeak* p : m_peaks)
        DeletePeakCopy(p);
    m_peaks.clear();
}

bool ZrPeakOverLap::IsPointIn(const ZrFPoint& point)
{
    return std::any_of(m_peaks.begin(), m_peaks.end(),
                       [&](ZrPeak* p) { return p->IsPointIn(point); });
}

// Takes the first peak's start and the last peak's end, so the peaks must be added in time order;
// AddPeak does not sort.
bool ZrPeakOverLap::GetStartEnd(ZrFPoint& start, ZrFPoint& end)
{
    if (m_peaks.empty())
        return false;
    m_peaks.front()->GetFPoint(ZrFPoint::Start, start);
    m_peaks.back()->GetEndPoint(end);
    return true;
}

bool ZrPeakOverLap::IsNegative()
{
    // The first peak's direction stands for the whole group.
    return !m_peaks.empty() && m_peaks.front()->IsNegativePeak();
}

bool ZrPeakOverLap::IsInRange(const ZrFPoint& a, const ZrFPoint& b)
{
    if (m_peaks.empty())
        return false;
    // Testing the first and last apex covers those between them as long as the peaks are in time
    // order.
    return a.x <= m_peaks.front()->get_retentiontime()
        && m_peaks.back()->get_retentiontime() <= b.x;
}

bool ZrPeakOverLap::HasPeak(ZrPeak* peak)
{
    return std::find(m_peaks.begin(), m_peaks.end(), peak) != m_peaks.end();
}

bool ZrPeakOverLap::Cal(const std::vector<ZrPoint>& points)
{
    if (m_peaks.empty() || points.empty())
        return false;
    ZrFPoint S, E;
    GetStartEnd(S, E);
    // The areas follow the baseline the group is drawn with.
    const int horz = m_horzType != 0 ? m_horzType : m_peaks.front()->HorzType;
    // The line is in value per point index. From index 100, value 2, to index 300, value 6, the
    // slope is 0.02 and the offset 0, so a valley at index 200 gets baseline value 4.
    double slope = (S.y - E.y) / (S.index - E.index);
    double offset = S.y - S.index * slope;
    if (horz == 1 || horz == 2) {
        slope = 0.0;
        offset = horz == 1 ? S.y : E.y;
    }
    for (ZrPeak* peak : m_peaks) {
        ZrFPoint s, e;
        peak->GetFPoint(ZrFPoint::Start, s);
        peak->GetEndPoint(e);
        // The peak's own values at a valley lie on the curve, so both are replaced by the shared
        // line's values before the peak is computed.
        s.y = slope * s.index + offset;
        e.y = slope * e.index + offset;
        peak->Cal(points, s, e);
    }
    return true;
}

ZrProcessBaseLineCollection* ZrPeakOverLap::CreateBaseLine()
{
    ZrFPoint s, e;
    if (!GetStartEnd(s, e))
        return nullptr;
    const int horz = GroupHorz(m_horzType, m_peaks);
    const bool rider = m_peaks.front()->IsRidingChild();
    ZrProcessBaseLineCollection_OverLap* line = nullptr;
    if (horz == 0)
        line = new ZrProcessBaseLineCollection_OverLap(s, e, rider);
    else if (horz == 1 || horz == 2)
        line = new ZrProcessBaseLineCollection_OverLapHorz(horz == 1, s, e, rider);
    else
        return nullptr;
    // Valleys lie between neighbours, so the last peak is left out. Writing i + 1 on the left
    // avoids subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < m_peaks.size(); ++i) {
        ZrFPoint v;
        if (m_peaks[i]->GetFPoint(ZrFPoint::Valley, v))
            line->m_valleys.push_back(v);
    }
    return line;
}

void ZrPeakOverLap::AddPointsArea(ZrProcessAreaSink* series, const std::vector<ZrPoint>& points,
                                  int pointsPerMinute, const std::vector<ZrPeakShape*>& allShapes)
{
    m_allShapes = allShapes;
    ZrFPoint S, E;
    if (!GetStartEnd(S, E))
        return;
    const int horz = GroupHorz(m_horzType, m_peaks);
    // Here the slope is per unit of time, unlike in Cal, because the chart points use x. A group
    // of no width gets a flat line.
    const double slope = S.x != E.x ? (S.y - E.y) / (S.x - E.x) : 0.0;
    const double offset = S.y - S.x * slope;
    // The baseline under time t, as the group is drawn.
    auto base = [&](double t, bool& has) {
        // For a type outside 0 to 2 no baseline corners are added, and the polygon consists of the
        // outline alone.
        has = horz >= 0 && horz <= 2;
        return horz == 0 ? t * slope + offset : horz == 1 ? S.y : E.y;
    };
    for (ZrPeak* peak : m_peaks) {
        ZrFPoint s, e;
        // A peak without a start or end is skipped, and the others still get their polygons.
        if (!peak->GetFPoint(ZrFPoint::Start, s) || !peak->GetEndPoint(e))
            continue;
        auto* area = new ZrProcessAreaPoints;
        bool has = false;
        const double first = base(s.x, has);
        if (has)
            area->push_back({s.x, first});
        AddPeakAreaPoints(peak, *area, points, pointsPerMinute);
        const double last = base(e.x, has);
        if (has)
            area->push_back({e.x, last});
        series->AddPointsAreaCollection(area);
    }
}

ZrPeakShape* ZrPeakOverLap::Clone()
{
    auto* shape = static_cast<ZrPeakOverLap*>(Copy());
    // Keeping the order matters, as the first and last peak define the group's baseline.
    for (ZrPeak* p : m_peaks)
        shape->m_peaks.push_back(ClonePeak(p));
    return shape;
}
