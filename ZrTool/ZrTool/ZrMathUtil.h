#pragma once
#include <functional>
#include <vector>

#include "ZrTool/ZrTool/ZrPoint.h"

// Signal and calibration mathematics. Every fit returns the coefficients of
// the powers 1, 2, 3 first and the constant term last.
class ZrMathUtil {
public:
    ZrMathUtil() {}

    // Least-squares line over the first count points.
    static bool CalcLiner(const std::vector<ZrPoint>& points, int count,
                          double& slope, double& intercept);
    // Least-squares line over the count points beginning at start.
    static bool CalcLiner(const std::vector<ZrPoint>& points, int start, int count,
                          double& slope, double& intercept);
    static bool CalcLiner(const std::vector<ZrCaliPoint>& points,
                          double& slope, double& intercept);
    static bool CalcLiner_PassZero(const std::vector<ZrCaliPoint>& points, double& slope);
    static bool CalcQuadratic(const std::vector<ZrCaliPoint>& points,
                              double& b1, double& b2, double& b0);
    static bool CalcQuadratic_PassZero(const std::vector<ZrCaliPoint>& points,
                                       double& b1, double& b2);
    static bool CalcCubic(const std::vector<ZrCaliPoint>& points,
                          double& b1, double& b2, double& b3, double& b0);
    static bool CalcCubic_PassZero(const std::vector<ZrCaliPoint>& points,
                                   double& b1, double& b2, double& b3);

    // Real roots of c0 + c1*x + ... + cn*x^n, appended to roots.
    static bool CalcPloy(const std::vector<double>& coefficients, std::vector<double>& roots);

    // Correlation coefficient of the points.
    static double CaliR(const std::vector<ZrCaliPoint>& points);
    // Square root of the coefficient of determination of a curve.
    static double CaliR(const std::vector<ZrCaliPoint>& points,
                        std::function<double(double)> curve);
    static ZrCaliPoint GetAverageCaliPoint(const std::vector<ZrCaliPoint>& points);
    // Distance of (px, py) from the line y = slope*x + intercept.
    static double CaliDistance(double slope, double intercept, double px, double py);
    // Minimum detectable quantity; +infinity (no limit) for a height of 0.
    static double CalcQMin(double noise, double height, double concentration, int factor);

    // Noise of the first count points: peak-to-peak, six sigma and ASTM over
    // 10 segments (segmentsFlag != 0) or 6.
    static bool CalcNoise(const std::vector<ZrPoint>& points, int count,
                          double& peakToPeak, double& sixSigma, double& astm,
                          int segmentsFlag, int unused);
    // Noise of the count points from start: residual spread and six sigma.
    static bool CalcNoise(const std::vector<ZrPoint>& points, int start, int count,
                          double& spread, double& sixSigma, double& untouched, int unused);

    // Two eight-point moving averages, forward then backward.
    static void GetSmoothingPoints(const std::vector<ZrPoint>& points, std::vector<ZrPoint>& out);
    // Sliding median over window points; out keeps its first and last
    // window/2 (+1) positions.
    static bool GetMedianSmoothPoints(const std::vector<ZrPoint>& points, int n,
                                      std::vector<ZrPoint>& out, unsigned window);
    // The sliding median with flat runs of the held median repaired.
    static bool GetMedianSmoothPointsRepair(const std::vector<ZrPoint>& points, int n,
                                            std::vector<ZrPoint>& out, unsigned window);
    // Sliding median of 2*half+1 points that keeps peaks and bridges flat
    // stretches; indices are expected to equal positions.
    static bool GetMedianHighFidelityPoints(const std::vector<ZrPoint>& points,
                                            std::vector<ZrPoint>& out, unsigned half);
    static bool RepeatedMedianHighFidelity(const std::vector<ZrPoint>& points,
                                           std::vector<ZrPoint>& out, unsigned half);

    // Gaussian curve of full width at half maximum width.
    static double GetGaussian(double height, double width, double centre, double x);
    static bool GetGaussian(double height, double width, double centre,
                            std::vector<double> xs, std::vector<double>& out);

private:
    static bool CalcAstm(const std::vector<ZrPoint>& points, int count, double& result,
                         int segmentsFlag, int unused);
};
