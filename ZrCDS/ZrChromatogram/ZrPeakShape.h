#pragma once
// The baseline unit of an integration: one peak with its own baseline, or
// an overlapped group of peaks sharing one baseline. Shapes point to the
// chromatogram's live peaks and never delete them (except Clone's copies,
// released by DeletePeaks).
#include <vector>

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

    bool IsMatch(ZrPeakShape* other);
    bool SetForward();
    bool SetBackward();

    int m_horzType = 0;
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
    void AddPeak(ZrPeak* peak) override { m_peaks.push_back(peak); }
    ZrPeakShape* Clone() override;

    std::vector<ZrPeak*> m_peaks;
};
