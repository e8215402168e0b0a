#pragma once
// The baseline unit of an integration: one peak with its own baseline, or
// an overlapped group of peaks sharing one baseline. Shapes point to the
// chromatogram's live peaks and never delete them (except Clone's copies,
// released by DeletePeaks).
#include <vector>

#include "ZrCDS/ZrChromatogram/ZrProcessBaseLineCollection.h"
#include "ZrDevicePlus/IC_Object.h"
#include "ZrTool/ZrTool/ZrPoint.h"

class ZrPeak;

class ZrPeakShape : public IC_Object {
public:
    ZrPeakShape() = default;
    ~ZrPeakShape() override = default;

    // 1 a single shape, 2 an overlapped one, anything else none.
    static ZrPeakShape* CreatePeakShape(int type);

    virtual void DeletePeaks() = 0;
    virtual bool IsPointIn(const ZrFPoint& point) = 0;
    virtual int GetType() = 0;
    virtual bool GetStartEnd(ZrFPoint& start, ZrFPoint& end) = 0;
    virtual bool IsNegative() = 0;
    virtual bool IsInRange(const ZrFPoint& a, const ZrFPoint& b) = 0;
    virtual bool HasPeak(ZrPeak* peak) = 0;
    virtual void GetPeaks(std::vector<ZrPeak*>& out) = 0;
    // Recomputes the peaks' quantities against the shape's baseline.
    virtual bool Cal(const std::vector<ZrPoint>& points) = 0;
    virtual void AddPeak(ZrPeak* peak) = 0;
    virtual ZrPeakShape* Clone() = 0;

    // What the processing chart draws: the baseline (none for a group of
    // an unknown horizontal type; the caller owns it) and one area polygon
    // per peak, handed to the series. AddPointsArea keeps allShapes to find
    // the shapes of riding peaks.
    virtual ZrProcessBaseLineCollection* CreateBaseLine() = 0;
    virtual void AddPointsArea(ZrProcessAreaSink* series, const std::vector<ZrPoint>& points,
                               int pointsPerMinute, const std::vector<ZrPeakShape*>& allShapes) = 0;
    // The outline of one peak's area with its riders cut out.
    void AddPeakAreaPoints(ZrPeak* peak, ZrProcessAreaPoints& area,
                           const std::vector<ZrPoint>& points, int pointsPerMinute);
    // The shapes holding the parent's riders on one side (2 before, 4 after
    // its apex), from the list AddPointsArea was given.
    void GetRidingShapes(std::vector<ZrPeakShape*>& out, ZrPeak* parent, int side);

    bool IsMatch(ZrPeakShape* other);
    // Horizontal baseline when the end points allow it; stored at once.
    bool SetForward();
    bool SetBackward();

    int m_horzType = 0;
    std::vector<ZrPeakShape*> m_allShapes;
};

class ZrPeakSingle : public ZrPeakShape {
public:
    ZrObj* Copy() override;
    void DeletePeaks() override;
    bool IsPointIn(const ZrFPoint& point) override;
    int GetType() override { return 1; }
    bool GetStartEnd(ZrFPoint& start, ZrFPoint& end) override;
    bool IsNegative() override;
    bool IsInRange(const ZrFPoint& a, const ZrFPoint& b) override;
    bool HasPeak(ZrPeak* peak) override { return peak != nullptr && peak == m_peak; }
    void GetPeaks(std::vector<ZrPeak*>& out) override;
    bool Cal(const std::vector<ZrPoint>& points) override;
    ZrProcessBaseLineCollection* CreateBaseLine() override;
    void AddPointsArea(ZrProcessAreaSink* series, const std::vector<ZrPoint>& points,
                       int pointsPerMinute, const std::vector<ZrPeakShape*>& allShapes) override;
    void AddPeak(ZrPeak* peak) override { m_peak = peak; }
    ZrPeakShape* Clone() override;

    ZrPeak* m_peak = nullptr;
};

class ZrPeakOverLap : public ZrPeakShape {
public:
    ZrObj* Copy() override;
    void DeletePeaks() override;
    bool IsPointIn(const ZrFPoint& point) override;
    int GetType() override { return 2; }
    bool GetStartEnd(ZrFPoint& start, ZrFPoint& end) override;
    bool IsNegative() override;
    bool IsInRange(const ZrFPoint& a, const ZrFPoint& b) override;
    bool HasPeak(ZrPeak* peak) override;
    void GetPeaks(std::vector<ZrPeak*>& out) override { out = m_peaks; }
    bool Cal(const std::vector<ZrPoint>& points) override;
    ZrProcessBaseLineCollection* CreateBaseLine() override;
    void AddPointsArea(ZrProcessAreaSink* series, const std::vector<ZrPoint>& points,
                       int pointsPerMinute, const std::vector<ZrPeakShape*>& allShapes) override;
    void AddPeak(ZrPeak* peak) override { m_peaks.push_back(peak); }
    ZrPeakShape* Clone() override;

    std::vector<ZrPeak*> m_peaks;
};
