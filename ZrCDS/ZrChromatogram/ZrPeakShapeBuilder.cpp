/*
 * Divides a list of peaks into single and overlapped shapes and moves peak limits where the signal
 * passes through a baseline. BuildAll finds runs of joined peaks; SplitValleyGroup cuts them at
 * valleys beyond the group's line, and SplitCrossGroup then cuts at data points beyond it. What
 * remains becomes one overlapped shape, while a lone peak goes through ZrPeakOpCross before it
 * becomes a single shape. The peaks are edited in place, so later steps see the moved limits.
 * m_points and m_output must be set before building starts.
 */
#include "ZrCDS/ZrChromatogram/ZrPeakShapeBuilder.h"

#include <algorithm>

#include "ZrCDS/ZrChromatogram/ChromLog.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrTool/ZrTool/ZrMathUtil.h"

namespace {

// A line in (point index, value) coordinates.
struct Line {
    double k = 0.0;
    double b = 0.0;
    double At(double index) const { return k * index + b; }
};

// The two indexes must differ, since their difference is the divisor. Points (10, 5) and (20, 10)
// give k 0.5 and b 0.
Line Through(double i1, double v1, double i2, double v2)
{
    Line line;
    line.k = (v2 - v1) / (i2 - i1);
    line.b = v1 - line.k * i1;
    return line;
}

// Signed for a horizontal line, the perpendicular distance otherwise.
double DistanceFrom(const Line& line, double index, double value)
{
    if (line.k == 0.0)
        return value - line.b;
    return ZrMathUtil::CaliDistance(line.k, line.b, index, value);
}

// The side a baseline should not leave any signal on: below the line for positive peaks, above it
// for negative ones.
bool Beyond(const Line& line, const ZrPoint& p, bool negative)
{
    const double v = line.At(p.index);
    return negative ? p.y >= v : p.y <= v;
}

// Without equality, so that a data point lying exactly on the group's line does not cause a cut.
bool StrictlyBeyond(const Line& line, const ZrPoint& p, bool negative)
{
    const double v = line.At(p.index);
    return negative ? p.y > v : p.y < v;
}

ZrFPoint FromPoint(const ZrPoint& p, ZrFPoint::Type type)
{
    return ZrFPoint(p.index, p.x, p.y, type);
}

bool InPoints(const std::vector<ZrPoint>& points, int i)
{
    return i >= 0 && static_cast<size_t>(i) < points.size();
}

// Like EndOf and ApexOf, drops the lookup's result, so callers rely on the peak having that point.
ZrFPoint StartOf(ZrPeak* peak)
{
    ZrFPoint p;
    peak->GetFPoint(ZrFPoint::Start, p);
    return p;
}

ZrFPoint EndOf(ZrPeak* peak)
{
    ZrFPoint p;
    peak->GetEndPoint(p);
    return p;
}

ZrFPoint ApexOf(ZrPeak* peak)
{
    ZrFPoint p;
    peak->GetFPoint(ZrFPoint::Apex, p);
    return p;
}

// The point of from..to (both included) beyond the line (touching counts)
// that lies farthest from it; of equal distances the later. -1 when none.
int FarthestBeyond(const std::vector<ZrPoint>& points, const Line& line, int from, int to,
                   bool negative)
{
    int kept = -1;
    double keptD = 0.0;
    // The loop runs over positions while the line uses p.index, and feature points carry that
    // index back into such loops, so point i has to carry index i.
    for (int i = std::max(from, 0); i <= to && InPoints(points, i); ++i) {
        if (!Beyond(line, points[i], negative))
            continue;
        const double d = DistanceFrom(line, points[i].index, points[i].y);
        if (kept < 0 || d >= keptD) {
            kept = i;
            keptD = d;
        }
    }
    return kept;
}

// Bounds the recursion in SplitCrossGroup, where a retry can cover the same range of peaks again.
constexpr int kMaxDepth = 256;

} // namespace

void ZrPeakShapeBuilder::BuildAll(std::vector<ZrPeak*>& list)
{
    const int size = static_cast<int>(list.size());
    for (int a = 0; a < size; ++a) {
        // A peak that is neither overlapped nor single gets no shape from this loop.
        if (list[a]->IsOverLap()) {
            const int e = FindGroupEnd(list, a);
            SplitValleyGroup(list, a, e);
            // Together with the loop's own increment this goes on after the group's last peak.
            a = e;
        } else if (list[a]->IsSingle()) {
            BuildSingle(list[a]);
        }
    }
}

// Returns the position of the group's last peak, so a caller can continue behind it.
int ZrPeakShapeBuilder::BuildGroupAt(std::vector<ZrPeak*>& list, int i)
{
    const int e = FindGroupEnd(list, i);
    SplitValleyGroup(list, i, e);
    return e;
}

void ZrPeakShapeBuilder::BuildGroup(std::vector<ZrPeak*>& list, ZrPeak* peak)
{
    auto it = std::find(list.begin(), list.end(), peak);
    if (it != list.end())
        BuildGroupAt(list, static_cast<int>(it - list.begin()));
}

int ZrPeakShapeBuilder::FindGroupEnd(std::vector<ZrPeak*>& list, int s)
{
    int result = s;
    const int size = static_cast<int>(list.size());
    for (int i = s; i < size; ++i) {
        // Deleted peaks neither end a group nor become its last member.
        if (list[i]->bDel)
            continue;
        // A single peak right after the joined ones closes the group and belongs to it:
        // overlapped, overlapped, single at 3, 4 and 5 give 5. A peak of another kind ends the
        // group before itself.
        if (!list[i]->IsOverLap())
            return list[i]->IsSingle() ? i : result;
        result = i;
    }
    return result;
}

void ZrPeakShapeBuilder::SplitValleyGroup(std::vector<ZrPeak*>& list, int f, int l)
{
    // A start above the apex marks a negative group, for which the comparisons below are mirrored.
    const bool negative = StartOf(list[f]).y > ApexOf(list[f]).y;
    const ZrFPoint g0 = StartOf(list[f]);
    const ZrFPoint g1 = EndOf(list[l]);
    const double B = (g1.y - g0.y) / (g1.index - g0.index);
    int split = -1;
    double best = 0.0;
    for (int i = f; i < l; ++i) {
        const ZrFPoint p = EndOf(list[i]);
        // Comparing slopes from the common start tells on which side of the group's line a valley
        // lies. With the group from (0, 0) to (100, 10), B is 0.1; a valley at (50, 2) has w 0.04
        // and lies below the line, which is at 5 there.
        const double w = (p.y - g0.y) / (p.index - g0.index);
        if (!negative) {
            // A valley that falls below the start while the group rises is taken at once, the
            // first one found winning. In the example above, (50, -1) with w -0.02 does this.
            if (B > 0 && w < 0) {
                split = i;
                break;
            }
            if ((B > 0 && w < B) || (B < 0 && w < B)) {
                // Otherwise the valley with the lowest slope wins, and the earlier of equal ones.
                if (split < 0 || w < best) {
                    split = i;
                    best = w;
                }
            }
        } else {
            if (B < 0 && w > 0) {
                split = i;
                break;
            }
            if ((B > 0 && w > B) || (B < 0 && w > B)) {
                if (split < 0 || w > best) {
                    split = i;
                    best = w;
                }
            }
        }
    }
    // No valley qualifies, so the data points between the valleys are tested next.
    if (split < 0) {
        SplitCrossGroup(list, f, l);
        return;
    }
    ZrFPoint end = EndOf(list[split]);
    // The valley turns into a plain end because this peak now closes its own part.
    end.type = ZrFPoint::End;
    list[split]->UpdateEndPoint(end);
    // One-peak parts must go to BuildSingle, since the group methods build nothing for them. Both
    // parts are smaller than the range f to l, so this recursion ends.
    if (split == f)
        BuildSingle(list[f]);
    else
        SplitValleyGroup(list, f, split);
    if (split + 1 == l)
        BuildSingle(list[l]);
    else
        SplitValleyGroup(list, split + 1, l);
}

void ZrPeakShapeBuilder::BuildPart(std::vector<ZrPeak*>& list, int f, int l, int depth)
{
    // The same rule for one-peak parts as in SplitValleyGroup.
    if (f == l)
        BuildSingle(list[f]);
    else
        SplitCrossGroup(list, f, l, depth + 1);
}

void ZrPeakShapeBuilder::SplitCrossGroup(std::vector<ZrPeak*>& list, int f, int l, int depth)
{
    if (f == l)
        return;
    // At the limit the range is kept as one group, so its peaks still get a shape.
    if (depth > kMaxDepth) {
        CHROMLOG(WARNING) << "peak group " << f << ".." << l << " kept whole: no stable split";
        BuildOverlap(list, f, l);
        return;
    }
    int s = -1;
    // 0 means no point lies beyond the line, 1 that the start of peak s was moved, 2 that its end
    // was.
    const int kind = FindGroupCross(list, f, l, s);
    if (kind == 0) {
        BuildOverlap(list, f, l);
    } else if (kind == 1) {
        // Nothing lies before the first peak to cut off, but its new start changes the group's
        // line, so the same range is tested again.
        if (s == f) {
            SplitCrossGroup(list, f, l, depth + 1);
        } else {
            // A moved start makes s the first peak of the right part: for 2 to 6 with s at 4, the
            // parts are 2 to 3 and 4 to 6.
            BuildPart(list, f, s - 1, depth);
            BuildPart(list, s, l, depth);
        }
    } else {
        // A moved end makes s the last peak of the left part: 2 to 4 and 5 to 6 in the same case.
        // If s is l, the whole range is tested again with its new end.
        BuildPart(list, f, s, depth);
        if (s < l)
            BuildPart(list, s + 1, l, depth);
    }
}

int ZrPeakShapeBuilder::FindGroupCross(std::vector<ZrPeak*>& list, int f, int l, int& s)
{
    const std::vector<ZrPoint>& points = *m_points;
    const bool negative = StartOf(list[f]).y > ApexOf(list[f]).y;
    const ZrFPoint g0 = StartOf(list[f]);
    const ZrFPoint g1 = EndOf(list[l]);
    const Line line = Through(g0.index, g0.y, g1.index, g1.y);
    int kept = -1;
    double keptD = 0.0;
    for (int i = f; i <= l; ++i) {
        const int from = StartOf(list[i]).index;
        const int to = EndOf(list[i]).index;
        // The limits of the peak are left out, so a cut falls inside a peak; valleys were handled
        // by SplitValleyGroup.
        for (int j = from + 1; j < to; ++j) {
            if (!InPoints(points, j) || !StrictlyBeyond(line, points[j], negative))
                continue;
            const double d = DistanceFrom(line, points[j].index, points[j].y);
            // Negative groups keep the largest distance, the others the smallest, and of equal
            // ones the later point.
            if (kept < 0 || (negative ? d >= keptD : d <= keptD)) {
                kept = j;
                keptD = d;
                s = i;
            }
        }
    }
    if (kept < 0)
        return 0;
    const ZrFPoint c = FromPoint(points[kept], ZrFPoint::End);
    const ZrFPoint apex = ApexOf(list[s]);
    if (c.index < apex.index) {
        // A preceding peak that was joined to this one must end where this one now starts, or the
        // two limits would drift apart.
        if (s > 0 && list[s - 1]->IsOverLap()) {
            ZrFPoint end = c;
            end.type = ZrFPoint::End;
            list[s - 1]->UpdateEndPoint(end);
        }
        ZrFPoint start = c;
        start.type = ZrFPoint::Start;
        list[s]->UpdateFPoint(ZrFPoint::Start, start);
        return 1;
    }
    // Read before the end is updated, because the update gives the peak a point of type End where
    // a valley may have been.
    const bool wasValley = list[s]->IsOverLap();
    list[s]->UpdateEndPoint(c);
    // The next peak shared the valley, so its start moves along; an end that was not shared moves
    // alone.
    if (wasValley && s + 1 < static_cast<int>(list.size())) {
        ZrFPoint start = c;
        start.type = ZrFPoint::Start;
        list[s + 1]->UpdateFPoint(ZrFPoint::Start, start);
    }
    return 2;
}

void ZrPeakShapeBuilder::BuildOverlap(std::vector<ZrPeak*>& list, int f, int l)
{
    if (f == l)
        return;
    auto* shape = new ZrPeakOverLap();
    // Added in list order, which the group relies on for its first start and last end.
    for (int i = f; i <= l; ++i)
        shape->AddPeak(list[i]);
    m_output->push_back(shape);
}

void ZrPeakShapeBuilder::BuildSingle(ZrPeak* peak)
{
    ZrPeakOpCross cross(peak);
    // May move the peak's start and end. The shape holds just the pointer, so it reads the moved
    // points when it is asked for them.
    cross.Apply(*m_points, m_pointsPerMinute);
    auto* shape = new ZrPeakSingle();
    shape->AddPeak(peak);
    m_output->push_back(shape);
}

ZrPeakOpCross::ZrPeakOpCross(ZrPeak* target) : m_target(target)
{
    // The limits are copied here, and the searches work on these copies; the peak itself changes
    // only in Apply.
    target->GetFPoint(ZrFPoint::Start, m_start);
    target->GetEndPoint(m_end);
}

bool ZrPeakOpCross::IsNegative()
{
    ZrFPoint apex;
    m_target->GetFPoint(ZrFPoint::Apex, apex);
    return m_start.y > apex.y;
}

void ZrPeakOpCross::Apply(const std::vector<ZrPoint>& points, int)
{
    ZrFPoint apex;
    m_target->GetFPoint(ZrFPoint::Apex, apex);
    FindCross(points, apex);
    if (!m_found)
        return;
    // Bit 1 of m_moved stands for a new start and bit 2 for a new end; both can be set after one
    // search.
    if (m_moved & 1) {
        ZrFPoint start = m_newStart;
        start.type = ZrFPoint::Start;
        m_target->UpdateFPoint(ZrFPoint::Start, start);
    }
    if (m_moved & 2) {
        ZrFPoint end = m_newEnd;
        // A peak still joined to its successor keeps a valley as its end, whatever type the search
        // gave the point.
        end.type = m_target->IsOverLap() ? ZrFPoint::Valley : ZrFPoint::End;
        m_target->UpdateEndPoint(end);
    }
}

void ZrPeakOpCross::FindCross(const std::vector<ZrPoint>& points, const ZrFPoint& apex)
{
    const bool negative = IsNegative();
    // Without a point between the limits there is nothing to test, and equal indexes would make
    // the line's divisor 0.
    if (m_start.index + 1 >= m_end.index)
        return;
    const Line line = Through(m_start.index, m_start.y, m_end.index, m_end.y);
    const int kept = FarthestBeyond(points, line, m_start.index + 1, m_end.index - 1, negative);
    if (kept < 0)
        return;
    m_found = 1;
    ZrFPoint c = FromPoint(points[kept], ZrFPoint::None);
    // A point before the apex becomes the new start, one at or after it the new end. With start
    // 10, apex 50, end 90 and a point at 20, the start is searched again in 20 to 49 and the end
    // in 50 to 89.
    if (c.index < apex.index) {
        FarthestBefore(points, apex.index, m_end.index, c, negative);
        m_newStart = c;
        m_moved |= 1;
        // Needs m_newStart, as the end is tested against the line from the new start to the old
        // end.
        RefitEnd(points, apex);
    } else {
        FarthestAfter(points, m_start.index, apex.index, c, negative);
        m_newEnd = c;
        m_moved |= 2;
        RefitStart(points, apex);
    }
}

void ZrPeakOpCross::FarthestBefore(const std::vector<ZrPoint>& points, int n, int e, ZrFPoint& c,
                                   bool negative)
{
    // The start candidate has to lie before n; from there the search covers c up to n - 1 against
    // the line from c to the data point at e. If nothing is found, c stays as it is.
    if (c.index >= n || !InPoints(points, e))
        return;
    const Line line = Through(c.index, c.y, e, points[e].y);
    const int kept = FarthestBeyond(points, line, c.index, n - 1, negative);
    if (kept >= 0)
        c = FromPoint(points[kept], c.type);
}

void ZrPeakOpCross::FarthestAfter(const std::vector<ZrPoint>& points, int s, int n, ZrFPoint& c,
                                  bool negative)
{
    // Mirror of FarthestBefore: the line runs from the data point at s to c, and the search covers
    // n up to c.index - 1.
    if (n >= c.index || !InPoints(points, s))
        return;
    const Line line = Through(s, points[s].y, c.index, c.y);
    const int kept = FarthestBeyond(points, line, n, c.index - 1, negative);
    if (kept >= 0)
        c = FromPoint(points[kept], c.type);
}

void ZrPeakOpCross::RefitEnd(const std::vector<ZrPoint>& points, const ZrFPoint& apex)
{
    const Line line = Through(m_newStart.index, m_newStart.y, m_end.index, m_end.y);
    // The range stops before the old end, so the end can only move inward and stays at or after
    // the apex. With no point found, bit 2 stays clear and Apply leaves the end alone.
    const int kept = FarthestBeyond(points, line, apex.index, m_end.index - 1, IsNegative());
    if (kept >= 0) {
        m_newEnd = FromPoint(points[kept], ZrFPoint::End);
        m_moved |= 2;
    }
}

void ZrPeakOpCross::RefitStart(const std::vector<ZrPoint>& points, const ZrFPoint& apex)
{
    const Line line = Through(m_start.index, m_start.y, m_newEnd.index, m_newEnd.y);
    // The mirror case: from the old start up to the point before the apex, against the line to the
    // new end.
    const int kept = FarthestBeyond(points, line, m_start.index, apex.index - 1, IsNegative());
    if (kept >= 0) {
        m_newStart = FromPoint(points[kept], ZrFPoint::Start);
        m_moved |= 1;
    }
}
