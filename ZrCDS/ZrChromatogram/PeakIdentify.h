#pragma once
// The identification context of one integration run (points, derivative
// curves, feature points, peaks) and the derivative detector.
#include <cstddef>
#include <vector>

#include "ZrTool/ZrTool/ZrPoint.h"

class IntegralInfo;
class ZrPeak;
class IdentifyAg;

class PeakIdentify {
public:
    PeakIdentify(IntegralInfo* method, int pointsPerMinute);
    PeakIdentify(const PeakIdentify&) = delete;
    PeakIdentify& operator=(const PeakIdentify&) = delete;
    virtual ~PeakIdentify();

    // The algorithm's derivative stage.
    virtual bool Prepare();
    // The algorithm's detection, then the peak list.
    virtual bool Identify();

    // Points of the time span a..b (minutes); sets the span end.
    void GetSpanPoints(double a, double b, std::vector<ZrPoint>& out);
    // The same span as positions first..last-1 of the points (times rise
    // with the position), without a copy.
    void GetSpanRange(double a, double b, std::size_t& first, std::size_t& last);
    bool IsNegativeAllowed(int index);
    // Size test of a closed peak (minimum area and height).
    bool Accept(ZrPeak* peak);

    std::vector<ZrPoint> m_points;
    double m_spanEnd = 0.0;
    std::vector<double> m_d1;
    std::vector<double> m_d2;
    std::vector<ZrFPoint> m_fpoints;
    std::vector<ZrPeak*> m_peaks;
    std::vector<ZrPeak*> m_peaks2;
    IntegralInfo* m_method = nullptr;
    IdentifyAg* m_algorithm = nullptr;
    int m_pointsPerMinute = 0;

private:
    void BuildPeaks();
    // Per point: negative peaks allowed there (worked out once per run).
    std::vector<char> m_negativeAllowed;
};

// Abstract detection algorithm; the base does nothing and answers true.
class IdentifyAg {
public:
    IdentifyAg() = default;
    virtual ~IdentifyAg() = default;
    virtual bool CalcDerivative() { return true; }
    virtual bool Identify() { return true; }
};

// Median smoothing, then first and second derivative of an exact quartic
// over every five-point window; detection by the state machine.
class IdentifyAg_dt : public IdentifyAg {
public:
    IdentifyAg_dt(int window, int step) : m_window(window), m_step(step) {}
    bool CalcDerivative() override;
    bool Identify() override;

    PeakIdentify* m_context = nullptr;
    int m_window = 5;
    int m_step = 1;
};
