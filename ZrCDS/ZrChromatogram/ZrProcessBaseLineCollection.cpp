/*
 * Turns a stored baseline into drawable segments, returned as a fresh ZrBaseLineLines value. A
 * plain baseline gives one main line. The horizontal kinds bend it at a corner through HorzLines,
 * and the group kinds add one dotted drop line per valley, down to the slope or to the level.
 * GetLines changes no member, so a view may call it again after the points move.
 */
#include "ZrCDS/ZrChromatogram/ZrProcessBaseLineCollection.h"

namespace {
// The level baseline of a horizontal kind: level from the start forward
// (the end's connector dotted), back from the end backward (the start's).
void HorzLines(ZrBaseLineLines& out, ZrChartPointD s, ZrChartPointD e, ZrChartPointD corner,
               bool forward)
{
    if (forward) {
        out.main.push_back({s, corner});
        out.dotted.push_back({e, corner});
    } else {
        out.dotted.push_back({s, corner});
        out.main.push_back({corner, e});
    }
}
}

ZrBaseLineLines ZrProcessBaseLineCollection::GetLines() const
{
    ZrBaseLineLines out;
    out.dashed = m_dashed;
    out.main.push_back({Start(), End()});
    return out;
}

ZrChartPointD ZrProcessBaseLineCollection_Horz::Corner() const
{
    // Forward from (1, 10) to (3, 20) gives the corner (3, 10); backward gives (1, 20).
    return m_forward ? ZrChartPointD{m_end.x, m_start.y} : ZrChartPointD{m_start.x, m_end.y};
}

ZrBaseLineLines ZrProcessBaseLineCollection_Horz::GetLines() const
{
    ZrBaseLineLines out;
    out.dashed = m_dashed;
    HorzLines(out, Start(), End(), Corner(), m_forward);
    return out;
}

ZrBaseLineLines ZrProcessBaseLineCollection_OverLap::GetLines() const
{
    ZrBaseLineLines out = ZrProcessBaseLineCollection::GetLines();
    // A baseline without width has no slope: its valleys get no drop line.
    if (m_start.x == m_end.x)
        return out;
    // From (1, 10) to (3, 20), m is 5 and c is 5, so a valley at x = 2 drops to 15.
    const double m = (m_start.y - m_end.y) / (m_start.x - m_end.x);
    const double c = m_start.y - m_start.x * m;
    for (const ZrFPoint& v : m_valleys)
        out.dotted.push_back({{v.x, v.y}, {v.x, m * v.x + c}});
    return out;
}

ZrBaseLineLines ZrProcessBaseLineCollection_OverLapHorz::GetLines() const
{
    ZrBaseLineLines out;
    out.dashed = m_dashed;
    const ZrChartPointD corner =
        m_forward ? ZrChartPointD{m_end.x, m_start.y} : ZrChartPointD{m_start.x, m_end.y};
    HorzLines(out, Start(), End(), corner, m_forward);
    const double level = m_forward ? m_start.y : m_end.y;
    for (const ZrFPoint& v : m_valleys)
        out.dotted.push_back({{v.x, v.y}, {v.x, level}});
    return out;
}
