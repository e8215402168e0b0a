/*
 * Fits calibration curves and baselines, measures noise around a fitted line and smooths sampled
 * signals. The line, quadratic and cubic fits all end in one least-squares solver, which reports
 * failure by its return value and leaves the caller's coefficients alone. The noise functions fit
 * a line first, which also checks the range, and then scan the residuals. The median filters slide
 * a window kept sorted by y and find the sample to drop by its index, so indices must be distinct.
 * No state is kept between calls.
 */
#include "ZrTool/ZrTool/ZrMathUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <complex>
#include <opencv2/core.hpp>

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

// Least-squares solution of A*X = b by singular value decomposition. Each
// row of A is made by row(i, rowData). False (logged) when the solver fails.
template <class RowFn>
bool SolveLeastSquares(int rows, int unknowns, RowFn row, std::vector<double>& x)
{
    // An empty system is refused before a matrix is built. This path, like a false from cv::solve,
    // logs nothing; only an exception does.
    if (rows <= 0 || unknowns <= 0)
        return false;
    cv::Mat A(rows, unknowns, CV_64F);
    cv::Mat b(rows, 1, CV_64F);
    for (int i = 0; i < rows; ++i)
        row(i, A.ptr<double>(i), b.at<double>(i, 0));
    cv::Mat X;
    try {
        // SVD accepts more rows than unknowns and also gives an answer when columns depend on each
        // other, as when all x are equal. With fewer rows than unknowns OpenCV throws, so a line
        // through a single point ends in the handler below.
        if (!cv::solve(A, b, X, cv::DECOMP_SVD))
            return false;
    } catch (const cv::Exception& e) {
        ZRLOG_NOMODULE(ZrMathUtil, ERROR) << "least squares failed: " << e.what();
        return false;
    }
    x.assign(X.begin<double>(), X.end<double>());
    return true;
}

// Fits y as a sum of the powers firstPower to lastPower of x; x[0] receives the coefficient of
// firstPower. Starting at power 1 leaves out the constant column, which forces the curve through
// the origin.
bool CaliFit(const std::vector<ZrCaliPoint>& points, int firstPower, int lastPower,
             std::vector<double>& x)
{
    return SolveLeastSquares(static_cast<int>(points.size()), lastPower - firstPower + 1,
        [&](int i, double* a, double& y) {
            // Each column is the previous one times x: for x = 3 and powers 1 to 3 the row is 3,
            // 9, 27. Power 0 gives 1 even for x = 0, so the constant column holds there too.
            double v = std::pow(points[i].x, firstPower);
            for (int p = firstPower; p <= lastPower; ++p, v *= points[i].x)
                a[p - firstPower] = v;
            y = points[i].y;
        }, x);
}

bool InRange(const std::vector<ZrPoint>& points, int start, int count)
{
    // Both values are widened after the sign checks, so a large start plus a large count cannot
    // overflow int. An empty range at the very end passes.
    return start >= 0 && count >= 0
        && static_cast<size_t>(start) + static_cast<size_t>(count) <= points.size();
}

// The y at the largest and at the smallest absolute residual of a line
// (both starting from the first point; later points replace them only when
// strictly larger or smaller), the largest and smallest |residual|, and the
// sum of squared residuals.
struct Residuals {
    double yAtMax = 0.0, yAtMin = 0.0;
    double maxAbs = 0.0, minAbs = 0.0;
    double sumSq = 0.0;
};

// Does no range check of its own: callers run CalcLiner on the same start and count first, and it
// rejects a range outside points.
Residuals ScanResiduals(const std::vector<ZrPoint>& points, int start, int count,
                        double slope, double intercept)
{
    Residuals r;
    for (int i = start; i < start + count; ++i) {
        const double e = points[i].y - points[i].x * slope - intercept;
        const double a = std::fabs(e);
        if (i == start) {
            r.maxAbs = r.minAbs = a;
            r.yAtMax = r.yAtMin = points[i].y;
        } else if (a > r.maxAbs) {
            r.maxAbs = a;
            r.yAtMax = points[i].y;
        } else if (a < r.minAbs) {
            r.minAbs = a;
            r.yAtMin = points[i].y;
        }
        r.sumSq += e * e;
    }
    return r;
}

// Six times the standard deviation of the residuals of a line fit (two
// degrees of freedom used); no spread can be told from two points or fewer.
double SixSigma(const Residuals& r, int count)
{
    if (count <= 2)
        return 0.0;
    // Slope and intercept use up two degrees of freedom. With ten points and a squared sum of 8
    // the deviation is sqrt(8 / 8) = 1 and the result 6.
    return std::sqrt(r.sumSq / (count - 2)) * 6.0;
}

bool ByY(const ZrPoint& a, const ZrPoint& b) { return a.y < b.y; }

// Removes the first window sample with the given index (nothing if none).
void EraseIndex(std::vector<ZrPoint>& window, int index)
{
    auto it = std::find_if(window.begin(), window.end(),
                           [index](const ZrPoint& p) { return p.index == index; });
    if (it != window.end())
        window.erase(it);
}

// Window sizes for repairing a flat run of m positions: s, s-2, ..., 1 and
// back up to s, where s is m rounded down to odd (1 twice when m is even).
std::vector<int> RepairSizes(int m)
{
    // There is one size for each position of the run: m = 5 gives 5, 3, 1, 3, 5 and m = 4 gives 3,
    // 1, 1, 3. The smallest windows thus fall in the middle of the run and the widest at its ends.
    const int s = (m % 2 == 0) ? m - 1 : m;
    std::vector<int> sizes;
    for (int a = s; a >= 1; a -= 2)
        sizes.push_back(a);
    for (int a = (m % 2 == 0) ? 1 : 3; a <= s; a += 2)
        sizes.push_back(a);
    return sizes;
}

// Rewrites the y of out at positions r to r + m - 1 with medians of narrower windows. They are
// taken from the unsmoothed points, so one repaired position never feeds the next; index and x in
// out stay.
void RepairRun(const std::vector<ZrPoint>& points, std::vector<ZrPoint>& out, int r, int m)
{
    const std::vector<int> sizes = RepairSizes(m);
    if (static_cast<int>(sizes.size()) != m)
        return;
    const int n = static_cast<int>(points.size());
    std::vector<double> ys;
    for (int j = 0; j < m; ++j) {
        const int a = sizes[j];
        const int from = r + j - a / 2;
        // The sample at from + a is read too, so it must exist. A position whose window leaves the
        // input keeps its smoothed value.
        if (from < 0 || from + a >= n || r + j >= static_cast<int>(out.size()))
            continue;
        ys.clear();
        for (int q = from; q <= from + a; ++q)
            ys.push_back(points[q].y);
        std::sort(ys.begin(), ys.end());
        // The window holds a + 1 samples, an even number, and the upper of the two middle ones is
        // taken: for a = 3, the third of four sorted values.
        out[r + j].y = ys[a / 2 + 1];
    }
}

// The sliding median shared by the two plain median filters; onWritten(k)
// runs after output position k was written.
template <class OnWritten>
bool MedianSmooth(const std::vector<ZrPoint>& points, int n, std::vector<ZrPoint>& out,
                  unsigned window, OnWritten onWritten)
{
    // The window must be smaller than n; the comparison is made in long long so that a large
    // unsigned window is not turned negative. On refusal out is not changed.
    if (n <= 0 || static_cast<long long>(window) >= n
        || static_cast<size_t>(n) > points.size())
        return false;
    // Positions the filter does not reach keep what out held; a short out
    // gets the input there.
    for (size_t i = out.size(); i < static_cast<size_t>(n); ++i)
        out.push_back(points[i]);
    const int h = static_cast<int>(window / 2);
    std::vector<ZrPoint> win(points.begin(), points.begin() + window);
    std::stable_sort(win.begin(), win.end(), ByY);
    // The first position written is h + 1, the last n - h - 1. With n = 10 and window 5, h is 2
    // and positions 3 to 7 are written; at k = 3 sample 0 leaves and sample 5 enters, so the
    // window covers 1 to 5.
    for (int k = h + 1; k < n - h; ++k) {
        EraseIndex(win, points[k - h - 1].index);
        const ZrPoint& in = points[2 * h + 1 + (k - h - 1)];
        // Inserting at the lower bound keeps the window sorted without sorting it again, which the
        // lookup of the median by position depends on.
        win.insert(std::lower_bound(win.begin(), win.end(), in, ByY), in);
        // The whole sample is copied, so out[k] also takes over the index and x of the median
        // sample.
        out[k] = win[std::min<size_t>(h, win.size() - 1)];
        onWritten(k);
    }
    return true;
}

} // namespace

// Fits the first count points. The outputs are written only on success, as in the other fits.
bool ZrMathUtil::CalcLiner(const std::vector<ZrPoint>& points, int count,
                           double& slope, double& intercept)
{
    if (count == 0)
        return false;
    return CalcLiner(points, 0, count, slope, intercept);
}

bool ZrMathUtil::CalcLiner(const std::vector<ZrPoint>& points, int start, int count,
                           double& slope, double& intercept)
{
    if (!InRange(points, start, count))
        return false;
    std::vector<double> x;
    // Column 0 is the constant and column 1 is x, hence the intercept comes back in x[0] and the
    // slope in x[1].
    if (!SolveLeastSquares(count, 2, [&](int i, double* a, double& y) {
            a[0] = 1.0;
            a[1] = points[start + i].x;
            y = points[start + i].y;
        }, x))
        return false;
    slope = x[1];
    intercept = x[0];
    return true;
}

bool ZrMathUtil::CalcLiner(const std::vector<ZrCaliPoint>& points, double& slope,
                           double& intercept)
{
    std::vector<double> x;
    if (!CaliFit(points, 0, 1, x))
        return false;
    slope = x[1];
    intercept = x[0];
    return true;
}

bool ZrMathUtil::CalcLiner_PassZero(const std::vector<ZrCaliPoint>& points, double& slope)
{
    std::vector<double> x;
    if (!CaliFit(points, 1, 1, x))
        return false;
    slope = x[0];
    return true;
}

bool ZrMathUtil::CalcQuadratic(const std::vector<ZrCaliPoint>& points, double& b1,
                               double& b2, double& b0)
{
    std::vector<double> x;
    if (!CaliFit(points, 0, 2, x))
        return false;
    // The solver orders coefficients by rising power, while the parameters put the constant last.
    b1 = x[1];
    b2 = x[2];
    b0 = x[0];
    return true;
}

bool ZrMathUtil::CalcQuadratic_PassZero(const std::vector<ZrCaliPoint>& points, double& b1,
                                        double& b2)
{
    std::vector<double> x;
    if (!CaliFit(points, 1, 2, x))
        return false;
    // Without a constant column the linear coefficient moves to x[0], one place lower than in
    // CalcQuadratic.
    b1 = x[0];
    b2 = x[1];
    return true;
}

bool ZrMathUtil::CalcCubic(const std::vector<ZrCaliPoint>& points, double& b1, double& b2,
                           double& b3, double& b0)
{
    std::vector<double> x;
    if (!CaliFit(points, 0, 3, x))
        return false;
    b1 = x[1];
    b2 = x[2];
    b3 = x[3];
    b0 = x[0];
    return true;
}

bool ZrMathUtil::CalcCubic_PassZero(const std::vector<ZrCaliPoint>& points, double& b1,
                                    double& b2, double& b3)
{
    std::vector<double> x;
    if (!CaliFit(points, 1, 3, x))
        return false;
    b1 = x[0];
    b2 = x[1];
    b3 = x[2];
    return true;
}

// Coefficients run from the constant upwards: {6, -5, 1} stands for x*x - 5x + 6 and gives the
// roots 2 and 3. Real roots are appended to roots, which is not cleared first. True means that the
// solving worked, not that a real root exists.
bool ZrMathUtil::CalcPloy(const std::vector<double>& coefficients, std::vector<double>& roots)
{
    // A zero leading coefficient lowers the degree instead of dividing by 0.
    size_t n = coefficients.size();
    while (n > 0 && coefficients[n - 1] == 0.0)
        --n;
    if (n == 0) {
        ZRLOG_NOMODULE(ZrMathUtil, WARNING) << "CalcPloy: no polynomial to solve";
        return false;
    }
    if (n == 1)
        return true; // a non-zero constant has no root
    cv::Mat c(1, static_cast<int>(n), CV_64F);
    // Dividing by the leading coefficient makes it 1 and leaves the roots as they are; the loop
    // above made sure that it is not zero.
    for (size_t i = 0; i < n; ++i)
        c.at<double>(0, static_cast<int>(i)) = coefficients[i] / coefficients[n - 1];
    cv::Mat found;
    try {
        cv::solvePoly(c, found, 300);
    } catch (const cv::Exception& e) {
        ZRLOG_NOMODULE(ZrMathUtil, ERROR) << "CalcPloy failed: " << e.what();
        return false;
    }
    // The iterative solver leaves real roots with imaginary parts of rounding
    // size (about 1e-16 relative, more for repeated roots): such a root is
    // real when its imaginary part is negligible against its magnitude.
    const int count = static_cast<int>(found.total());
    for (int i = 0; i < count; ++i) {
        const cv::Vec2d z = found.at<cv::Vec2d>(i);
        // The floor of 1 keeps the tolerance at 1e-7 for roots near zero, where a purely relative
        // limit would shrink to nothing. A root of size 1000 may have an imaginary part of up to
        // 1e-4.
        const double magnitude = std::max(1.0, std::hypot(z[0], z[1]));
        if (std::fabs(z[1]) <= 1e-7 * magnitude)
            roots.push_back(z[0]);
    }
    return true;
}

// Correlation coefficient of x and y, negative for a falling line. One point counts as a perfect
// fit; no points, or no spread in x or in y, give 0.
double ZrMathUtil::CaliR(const std::vector<ZrCaliPoint>& points)
{
    if (points.size() == 1)
        return 1.0;
    const ZrCaliPoint mean = GetAverageCaliPoint(points);
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (const ZrCaliPoint& p : points) {
        sxx += (p.x - mean.x) * (p.x - mean.x);
        syy += (p.y - mean.y) * (p.y - mean.y);
        sxy += (p.x - mean.x) * (p.y - mean.y);
    }
    if (sxx * syy == 0.0)
        return 0.0;
    // The product and its root are narrowed to float, so the result carries only float precision.
    // A product too small for a float becomes 0, and the check for a finite result then turns the
    // failed division into 0.
    const float d = static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(sxx * syy))));
    const double r = sxy / d;
    return std::isfinite(r) ? r : 0.0;
}

// Square root of 1 - ssRes / ssTot, so it carries no sign: residuals of 1 against a total of 4
// give sqrt(0.75), about 0.866.
double ZrMathUtil::CaliR(const std::vector<ZrCaliPoint>& points,
                         std::function<double(double)> curve)
{
    if (!curve)
        return 0.0;
    const ZrCaliPoint mean = GetAverageCaliPoint(points);
    double ssRes = 0.0, ssTot = 0.0;
    for (const ZrCaliPoint& p : points) {
        const double e = p.y - curve(p.x);
        ssRes += e * e;
        ssTot += (p.y - mean.y) * (p.y - mean.y);
    }
    const float v = static_cast<float>(1.0 - ssRes / ssTot);
    const float r = std::sqrt(v);
    // A curve that fits worse than the mean makes the root's argument negative, and equal y values
    // divide by zero. Neither leaves a finite number, so both yield 0.
    return std::isfinite(r) ? r : 0.0;
}

ZrCaliPoint ZrMathUtil::GetAverageCaliPoint(const std::vector<ZrCaliPoint>& points)
{
    ZrCaliPoint mean;
    if (points.empty())
        return mean;
    for (const ZrCaliPoint& p : points) {
        mean.x += p.x;
        mean.y += p.y;
    }
    mean.x /= static_cast<double>(points.size());
    mean.y /= static_cast<double>(points.size());
    return mean;
}

// Perpendicular distance from (px, py) to the line, found through the foot of the perpendicular.
// For slope 1, intercept 0 and the point (2, 0) the foot is (1, 1) and the distance sqrt(2).
double ZrMathUtil::CaliDistance(double slope, double intercept, double px, double py)
{
    // A level line has no finite perpendicular slope, so the division below must not be reached;
    // the distance is then the difference in y.
    if (slope == 0.0)
        return std::fabs(py - intercept);
    const double e = -1.0 / slope;
    const double x0 = (py - e * px - intercept) / (slope - e);
    const double y0 = e * x0 + (py - e * px);
    return std::sqrt((px - x0) * (px - x0) + (py - y0) * (py - y0));
}

double ZrMathUtil::CalcQMin(double noise, double height, double concentration, int factor)
{
    // No peak height: no quantity is detectable, the limit lies at infinity
    // (never 0, which would read as a real limit).
    if (height == 0.0)
        return std::numeric_limits<double>::infinity();
    return (noise + noise) * concentration * factor / (height * 25.0);
}

bool ZrMathUtil::CalcNoise(const std::vector<ZrPoint>& points, int count, double& peakToPeak,
                           double& sixSigma, double& astm, int segmentsFlag, int unused)
{
    // An empty range counts as success and leaves the outputs as the caller set them.
    if (count == 0)
        return true;
    double k = 0.0, c = 0.0;
    if (!CalcLiner(points, count, k, c))
        return false;
    const Residuals r = ScanResiduals(points, 0, count, k, c);
    sixSigma = SixSigma(r, count);
    // This is the difference between the y values at the largest and the smallest absolute
    // residual, not the highest y less the lowest.
    peakToPeak = std::fabs(r.yAtMax - r.yAtMin);
    // The result is not checked: with fewer points than segments astm keeps its old value and the
    // call still succeeds.
    CalcAstm(points, count, astm, segmentsFlag, unused);
    return true;
}

bool ZrMathUtil::CalcNoise(const std::vector<ZrPoint>& points, int start, int count,
                           double& spread, double& sixSigma, double& untouched, int unused)
{
    if (count == 0)
        return true;
    double k = 0.0, c = 0.0;
    if (!CalcLiner(points, start, count, k, c))
        return false;
    const Residuals r = ScanResiduals(points, start, count, k, c);
    sixSigma = SixSigma(r, count);
    // Unlike the overload above, this takes the difference of the absolute residuals themselves:
    // 0.5 and 0.1 give 0.4. The parameter untouched is never written.
    spread = r.maxAbs - r.minAbs;
    return true;
}

bool ZrMathUtil::CalcAstm(const std::vector<ZrPoint>& points, int count, double& result,
                          int segmentsFlag, int unused)
{
    const int segments = segmentsFlag != 0 ? 10 : 6;
    // Integer division drops the rest: 65 points in 6 segments give a length of 10, and the last 5
    // points are not used.
    const int length = count / segments;
    if (length <= 0 || !InRange(points, 0, count))
        return false;
    double sum = 0.0;
    for (int s = 0; s < segments; ++s) {
        double k = 0.0, c = 0.0;
        // Each segment gets its own line, so slow drift across the whole range does not count as
        // noise. One failed fit ends the call with result unchanged.
        if (!CalcLiner(points, s * length, length, k, c))
            return false;
        const Residuals r = ScanResiduals(points, s * length, length, k, c);
        sum += std::fabs(r.yAtMax - r.yAtMin);
    }
    result = sum / segments;
    return true;
}

// Two running means of eight, one looking forward and one back, whose shifts cancel. A single
// spike of 64 far from the ends becomes 8 at its own place and falls evenly to 1 seven positions
// away. The vector out must not be points itself, as it is cleared before the input is read.
void ZrMathUtil::GetSmoothingPoints(const std::vector<ZrPoint>& points, std::vector<ZrPoint>& out)
{
    out.clear();
    const size_t n = points.size();
    if (n == 0)
        return;
    out.resize(n);
    // Forward look: mean of a value and the next seven, the last value
    // standing in past the end.
    double sum = 8.0 * points[n - 1].y;
    for (size_t i = n; i-- > 0;) {
        // The sum slides by one: the new value enters and the one eight places on leaves. At i = n
        // - 1 both are the last value, so the starting sum stays right.
        sum += points[i].y - points[std::min(i + 8, n - 1)].y;
        out[i].index = points[i].index;
        out[i].x = points[i].x;
        out[i].y = sum * 0.125;
    }
    // Backward look over that: a value and the previous seven, the first
    // value standing in before the start. The last eight forward means are
    // kept aside, since out is overwritten behind the window.
    double recent[8];
    const double first = out[0].y;
    sum = 8.0 * first;
    for (size_t i = 0; i < n; ++i) {
        const double forward = out[i].y;
        // Slot i % 8 still holds the forward mean of position i - 8 until the next line replaces
        // it, so it must be read first. Before i = 8 the slots are unset and first is used
        // instead.
        sum += forward - (i >= 8 ? recent[i % 8] : first);
        recent[i % 8] = forward;
        out[i].y = sum * 0.125;
    }
}

bool ZrMathUtil::GetMedianSmoothPoints(const std::vector<ZrPoint>& points, int n,
                                       std::vector<ZrPoint>& out, unsigned window)
{
    return MedianSmooth(points, n, out, window, [](int) {});
}

bool ZrMathUtil::GetMedianSmoothPointsRepair(const std::vector<ZrPoint>& points, int n,
                                             std::vector<ZrPoint>& out, unsigned window)
{
    const int h = static_cast<int>(window / 2);
    double p = 0.0;
    int r = 0; // start of an open run of equal medians; 0: none
    return MedianSmooth(points, n, out, window, [&](int k) {
        // A run opens at the position before the first equal pair, since that one already holds
        // the same median.
        if (ZrTool::IsDoubleEqual(p, out[k].y, 6)) {
            if (r == 0) {
                p = out[k - 1].y;
                r = k - 1;
            }
            return;
        }
        p = out[k].y;
        // Only a run of exactly h + 1 positions is repaired. With window 5, equal medians at 10,
        // 11 and 12 and a different one at 13 give 3 = h + 1, and those three are redone. A run
        // still open at the end stays.
        if (r != 0 && k - r == h + 1)
            RepairRun(points, out, r, k - r);
        r = 0;
    });
}

// Median filter that undoes its own flattening: long holds of one sample get their input back, and
// remaining flat stretches become slopes. Window samples are removed by position, so the index of
// each input sample must equal its position.
bool ZrMathUtil::GetMedianHighFidelityPoints(const std::vector<ZrPoint>& points,
                                             std::vector<ZrPoint>& out, unsigned half)
{
    out.clear();
    if (half == 0 || points.empty() || points.size() < 2 * static_cast<size_t>(half) + 1)
        return false;
    const int count = static_cast<int>(points.size());
    const int h = static_cast<int>(half);
    std::vector<ZrPoint> win(points.begin(), points.begin() + 2 * h + 1);
    std::stable_sort(win.begin(), win.end(), ByY);
    out.reserve(count);

    int t = -1; // start of a run of one held median sample; -1: none
    for (int i = 0; i < count; ++i) {
        if (i < h || i > count - h - 1) {
            out.push_back(points[i]);
        } else if (i == h) {
            out.push_back(win[h]);
        } else {
            EraseIndex(win, i - h - 1);
            const ZrPoint& in = points[i + h];
            win.insert(std::upper_bound(win.begin(), win.end(), in, ByY), in);
            out.push_back(win[std::min<size_t>(h, win.size() - 1)]);
        }
        if (i <= h)
            continue;
        if (t < 0) {
            // Equal indices mean that the very same sample is the median at both positions, which
            // is stricter than equal y values.
            if (out[i].index == out[i - 1].index)
                t = i - 1;
        } else if (out[i].index != out[i - 1].index) {
            // With h = 2, a sample held at positions 10 to 12 and released at 13 gives 3 > 2, so
            // these positions return to the input. Shorter holds keep the median.
            if (i - t > h) {
                for (int q = t; q < i; ++q)
                    if (out[q].y != points[q].y)
                        out[q] = points[q];
            }
            t = -1;
        }
    }

    // Bridge flat stretches by a straight line from the point before them.
    int j = -1;
    for (int i = 1; i < count; ++i) {
        const double step = std::fabs(out[i].y - out[i - 1].y);
        if (j < 0) {
            if (step <= 1e-5)
                j = i - 1;
        } else if (step > 1e-5) {
            // The line starts one point before the stretch, or at the stretch itself when it opens
            // the data. For 1, 4, 4, 4, 9 the slope is (9 - 1) / 4 = 2 and the result 1, 3, 5, 7,
            // 9. A stretch reaching the last point is left flat.
            const int f = j == 0 ? 0 : j - 1;
            const double slope = (out[i].y - out[f].y) / (i - f);
            for (int q = f + 1; q < i; ++q)
                out[q].y = out[f].y + (q - f) * slope;
            j = -1;
        }
    }

    for (int i = 0; i < count; ++i) {
        // Medians brought their own index and x along. Putting back those of the position restores
        // the order, which RepeatedMedianHighFidelity needs to feed the result into the next pass.
        out[i].index = points[i].index;
        out[i].x = points[i].x;
    }
    return true;
}

bool ZrMathUtil::RepeatedMedianHighFidelity(const std::vector<ZrPoint>& points,
                                            std::vector<ZrPoint>& out, unsigned half)
{
    std::vector<unsigned> halves;
    // Halving from half down to 1 and sorting runs the narrow windows first: half = 8 gives passes
    // of 1, 2, 4 and 8. For 0 or 1 there is a single pass of 1.
    for (unsigned v = half; v >= 2; v /= 2)
        halves.push_back(v);
    halves.push_back(1);
    std::sort(halves.begin(), halves.end());
    std::vector<ZrPoint> work = points;
    for (unsigned v : halves) {
        GetMedianHighFidelityPoints(work, out, v);
        // Each pass clears out before it reads its input, so the input has to live in a separate
        // vector.
        work = out;
    }
    out = std::move(work);
    return true;
}

double ZrMathUtil::GetGaussian(double height, double width, double centre, double x)
{
    if (height == 0.0 || width == 0.0)
        return 0.0;
    // Here width is the full width at half height: at x = centre + width / 2 the result is height
    // / 2.
    const double sigma = width / (2.0 * std::sqrt(2.0 * std::log(2.0)));
    return height * std::exp(-(x - centre) * (x - centre) / (2.0 * sigma * sigma));
}

bool ZrMathUtil::GetGaussian(double height, double width, double centre,
                             std::vector<double> xs, std::vector<double>& out)
{
    // The positions in xs are a copy, so clearing out does not lose them even if the caller passes
    // the same vector for both. A zero width leaves out empty; a zero height gives a row of zeros.
    out.clear();
    if (width == 0.0)
        return false;
    out.reserve(xs.size());
    for (double x : xs)
        out.push_back(GetGaussian(height, width, centre, x));
    return true;
}
