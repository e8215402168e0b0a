#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"

#include <algorithm>

#include "ZrCDS/ZrChromatogram/ZrPeak.h"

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
    for (ZrPeak* rider : copy->GetAllRidings())
        DeletePeakCopy(rider);
    delete copy;
}
}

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
    if (IsNegative() ? e.y >= s.y : s.y > e.y) {
        m_horzType = 2;
        return true;
    }
    return false;
}

ZrObj* ZrPeakSingle::Copy()
{
    auto* shape = new ZrPeakSingle();
    shape->m_horzType = m_horzType;
    return shape;
}

void ZrPeakSingle::DeletePeaks()
{
    DeletePeakCopy(m_peak);
    m_peak = nullptr;
}

bool ZrPeakSingle::IsPointIn(const ZrFPoint& point)
{
    return m_peak != nullptr && m_peak->IsPointIn(point);
}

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
    const double apex = m_peak->get_retentiontime();
    return a.x <= apex && apex <= b.x;
}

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
    if (!m_peak->IsRidingChild() && m_peak->HorzType != 0) {
        if (m_peak->HorzType == 1)
            e.y = s.y;
        else
            s.y = e.y;
    }
    m_peak->Cal(points, s, e);
    return true;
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
    return !m_peaks.empty() && m_peaks.front()->IsNegativePeak();
}

bool ZrPeakOverLap::IsInRange(const ZrFPoint& a, const ZrFPoint& b)
{
    if (m_peaks.empty())
        return false;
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
        s.y = slope * s.index + offset;
        e.y = slope * e.index + offset;
        peak->Cal(points, s, e);
    }
    return true;
}

ZrPeakShape* ZrPeakOverLap::Clone()
{
    auto* shape = static_cast<ZrPeakOverLap*>(Copy());
    for (ZrPeak* p : m_peaks)
        shape->m_peaks.push_back(ClonePeak(p));
    return shape;
}
