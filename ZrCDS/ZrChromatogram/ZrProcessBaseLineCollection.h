#pragma once
// What a peak shape hands the processing chart: the baseline of a single
// peak or of an overlapped group, and the filled area of each peak, all in
// chart units (argument = time in minutes, value = signal). Plain geometry:
// the chart's views draw it.
#include <utility>
#include <vector>

#include "ZrTool/ZrTool/ZrPoint.h"

// One chart point (argument, value).
struct ZrChartPointD {
    double x = 0.0;
    double y = 0.0;
};

// One closed area polygon in chart units.
using ZrProcessAreaPoints = std::vector<ZrChartPointD>;

// Whatever takes the area polygons of the shapes (the processing chart's
// series); it takes ownership of each collection.
class ZrProcessAreaSink {
public:
    virtual ~ZrProcessAreaSink() = default;
    virtual void AddPointsAreaCollection(ZrProcessAreaPoints* area) = 0;
};

// The lines of one baseline as its view draws them: the main line or lines
// (dotted when the baseline is dashed), then the dotted connectors and drop
// lines, each as a pair of points.
struct ZrBaseLineLines {
    using Segment = std::pair<ZrChartPointD, ZrChartPointD>;
    std::vector<Segment> main;
    std::vector<Segment> dotted;
    bool dashed = false;
};

class ZrProcessBaseLineCollection {
public:
    ZrProcessBaseLineCollection(const ZrFPoint& start, const ZrFPoint& end, bool dashed)
        : m_start(start), m_end(end), m_dashed(dashed) {}
    virtual ~ZrProcessBaseLineCollection() = default;

    // The lines to draw, copied from the points (a view keeps no reference).
    virtual ZrBaseLineLines GetLines() const;

    ZrFPoint m_start;
    ZrFPoint m_end;
    bool m_dashed;

protected:
    ZrChartPointD Start() const { return {m_start.x, m_start.y}; }
    ZrChartPointD End() const { return {m_end.x, m_end.y}; }
};

// Level from the start (forward) or back from the end, with a dotted
// connector to the other end point.
class ZrProcessBaseLineCollection_Horz : public ZrProcessBaseLineCollection {
public:
    ZrProcessBaseLineCollection_Horz(bool forward, const ZrFPoint& start, const ZrFPoint& end,
                                     bool dashed)
        : ZrProcessBaseLineCollection(start, end, dashed), m_forward(forward) {}
    ZrBaseLineLines GetLines() const override;
    // (end time, start value) forward, (start time, end value) backward.
    ZrChartPointD Corner() const;

    bool m_forward;
};

// The straight baseline of a group with a dotted drop line from every
// valley down to it.
class ZrProcessBaseLineCollection_OverLap : public ZrProcessBaseLineCollection {
public:
    using ZrProcessBaseLineCollection::ZrProcessBaseLineCollection;
    ZrBaseLineLines GetLines() const override;

    std::vector<ZrFPoint> m_valleys;
};

// A group on a level baseline; the drop lines end on the level.
class ZrProcessBaseLineCollection_OverLapHorz : public ZrProcessBaseLineCollection_OverLap {
public:
    ZrProcessBaseLineCollection_OverLapHorz(bool forward, const ZrFPoint& start,
                                            const ZrFPoint& end, bool dashed)
        : ZrProcessBaseLineCollection_OverLap(start, end, dashed), m_forward(forward) {}
    ZrBaseLineLines GetLines() const override;

    bool m_forward;
};
