#pragma once
// Peak adaptation: groups peaks joined by valleys, splits groups where a
// valley or the signal falls below the common baseline, corrects lone
// peaks' baselines and makes a shape of every part.
#include <vector>

#include "ZrCDS/ZrChromatogram/ZrPeak.h"

class ZrPeakShape;

class ZrPeakShapeBuilder {
public:
    ZrPeakShapeBuilder(std::vector<ZrPeakShape*>* output, const std::vector<ZrPoint>* points,
                       int pointsPerMinute)
        : m_output(output), m_points(points), m_pointsPerMinute(pointsPerMinute) {}

    void BuildAll(std::vector<ZrPeak*>& list);
    void BuildSingle(ZrPeak* peak);
    // Returns the index of the group's last peak.
    int BuildGroupAt(std::vector<ZrPeak*>& list, int i);
    void BuildGroup(std::vector<ZrPeak*>& list, ZrPeak* peak);

    int FindGroupEnd(std::vector<ZrPeak*>& list, int s);
    void SplitValleyGroup(std::vector<ZrPeak*>& list, int f, int l);
    void SplitCrossGroup(std::vector<ZrPeak*>& list, int f, int l, int depth = 0);
    // 0 nothing found, 1 a crossing before the apex of peak s, 2 after it.
    int FindGroupCross(std::vector<ZrPeak*>& list, int f, int l, int& s);
    void BuildOverlap(std::vector<ZrPeak*>& list, int f, int l);

private:
    void BuildPart(std::vector<ZrPeak*>& list, int f, int l, int depth);

    std::vector<ZrPeakShape*>* m_output;
    const std::vector<ZrPoint>* m_points;
    int m_pointsPerMinute;
};

// A peak operation: a correction applied to a peak over the points.
class ZrPeakOp : public ZrPeak {
public:
    virtual void Apply(const std::vector<ZrPoint>& points, int pointsPerMinute) {}
};

// Moves a lone peak's start or end to where its straight baseline would
// otherwise cut through the signal.
class ZrPeakOpCross : public ZrPeakOp {
public:
    explicit ZrPeakOpCross(ZrPeak* target);
    void Apply(const std::vector<ZrPoint>& points, int pointsPerMinute) override;

    bool IsNegative();
    void FindCross(const std::vector<ZrPoint>& points, const ZrFPoint& apex);
    void RefitStart(const std::vector<ZrPoint>& points, const ZrFPoint& apex);
    void RefitEnd(const std::vector<ZrPoint>& points, const ZrFPoint& apex);
    void FarthestBefore(const std::vector<ZrPoint>& points, int n, int e, ZrFPoint& c,
                        bool negative);
    void FarthestAfter(const std::vector<ZrPoint>& points, int s, int n, ZrFPoint& c,
                       bool negative);

    ZrPeak* m_target;
    bool m_flag = false;
    ZrFPoint m_start;
    ZrFPoint m_end;
    int m_found = 0;
    int m_moved = 0;
    ZrFPoint m_newStart;
    ZrFPoint m_newEnd;
};
