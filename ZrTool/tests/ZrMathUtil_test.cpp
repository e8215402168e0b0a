#include "ZrTool/ZrTool/ZrMathUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

std::vector<ZrCaliPoint> Cali(std::initializer_list<std::pair<double, double>> xy)
{
    std::vector<ZrCaliPoint> points;
    for (const auto& p : xy)
        points.push_back({p.first, p.second});
    return points;
}

// Samples with index = position and x = position unless given.
std::vector<ZrPoint> Signal(const std::vector<double>& ys, double x0 = 0.0, double dx = 1.0)
{
    std::vector<ZrPoint> points;
    for (size_t i = 0; i < ys.size(); ++i)
        points.push_back({static_cast<int>(i), x0 + dx * static_cast<double>(i), ys[i]});
    return points;
}

std::vector<double> Ys(const std::vector<ZrPoint>& points)
{
    std::vector<double> ys;
    for (const ZrPoint& p : points)
        ys.push_back(p.y);
    return ys;
}

// Independent least squares: the normal equations over the given powers of
// x, solved by Gaussian elimination in long double.
std::vector<double> NormalEquations(const std::vector<ZrCaliPoint>& points, std::vector<int> powers)
{
    const size_t n = powers.size();
    std::vector<std::vector<long double>> m(n, std::vector<long double>(n + 1, 0.0L));
    for (const ZrCaliPoint& p : points)
        for (size_t r = 0; r < n; ++r) {
            for (size_t c = 0; c < n; ++c)
                m[r][c] += std::pow(static_cast<long double>(p.x), powers[r] + powers[c]);
            m[r][n] += std::pow(static_cast<long double>(p.x), powers[r]) * p.y;
        }
    for (size_t c = 0; c < n; ++c) {
        size_t pivot = c;
        for (size_t r = c + 1; r < n; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c]))
                pivot = r;
        std::swap(m[c], m[pivot]);
        for (size_t r = 0; r < n; ++r) {
            if (r == c)
                continue;
            const long double f = m[r][c] / m[c][c];
            for (size_t k = c; k <= n; ++k)
                m[r][k] -= f * m[c][k];
        }
    }
    std::vector<double> x(n);
    for (size_t r = 0; r < n; ++r)
        x[r] = static_cast<double>(m[r][n] / m[r][r]);
    return x;
}

// Scattered calibration points that no low polynomial fits exactly.
const std::vector<ZrCaliPoint> kScatter = Cali({{0.5, 1.9}, {1.0, 3.2}, {2.0, 4.1}, {3.0, 7.4},
                                                {4.5, 9.0}, {6.0, 14.2}, {8.0, 15.1}});

TEST(ZrMathUtilFit, LineByHand)
{
    // x̄ = 2.5, ȳ = 3.5, Sxy = 4, Sxx = 5: slope 0.8, intercept 1.5;
    // through the origin Σxy / Σx² = 39 / 30.
    const auto points = Cali({{1, 2}, {2, 3}, {3, 5}, {4, 4}});
    double k = 0, c = 0;
    ASSERT_TRUE(ZrMathUtil::CalcLiner(points, k, c));
    EXPECT_NEAR(k, 0.8, 1e-12);
    EXPECT_NEAR(c, 1.5, 1e-12);
    double k0 = 0;
    ASSERT_TRUE(ZrMathUtil::CalcLiner_PassZero(points, k0));
    EXPECT_NEAR(k0, 1.3, 1e-12);

    // The signal forms: the first count points, and count points from start.
    const auto signal = Signal({2, 3, 5, 4, 100}, 1.0);
    ASSERT_TRUE(ZrMathUtil::CalcLiner(signal, 4, k, c));
    EXPECT_NEAR(k, 0.8, 1e-12);
    EXPECT_NEAR(c, 1.5, 1e-12);
    const auto shifted = Signal({100, 100, 2, 3, 5, 4}, -1.0);
    ASSERT_TRUE(ZrMathUtil::CalcLiner(shifted, 2, 4, k, c));
    EXPECT_NEAR(k, 0.8, 1e-12);
    EXPECT_NEAR(c, 1.5, 1e-12);
}

TEST(ZrMathUtilFit, PolynomialsRecoverExactCoefficients)
{
    std::vector<ZrCaliPoint> quad, cubic, quad0, cubic0;
    for (double x = -2; x <= 5; x += 1) {
        quad.push_back({x, 2 + 3 * x - 0.5 * x * x});
        cubic.push_back({x, -1 + 0.5 * x + 2 * x * x - 0.25 * x * x * x});
        quad0.push_back({x, 3 * x - 0.5 * x * x});
        cubic0.push_back({x, 0.5 * x + 2 * x * x - 0.25 * x * x * x});
    }
    double b1 = 0, b2 = 0, b3 = 0, b0 = 0;
    ASSERT_TRUE(ZrMathUtil::CalcQuadratic(quad, b1, b2, b0));
    EXPECT_NEAR(b1, 3, 1e-9);
    EXPECT_NEAR(b2, -0.5, 1e-9);
    EXPECT_NEAR(b0, 2, 1e-9);
    ASSERT_TRUE(ZrMathUtil::CalcCubic(cubic, b1, b2, b3, b0));
    EXPECT_NEAR(b1, 0.5, 1e-9);
    EXPECT_NEAR(b2, 2, 1e-9);
    EXPECT_NEAR(b3, -0.25, 1e-9);
    EXPECT_NEAR(b0, -1, 1e-9);
    ASSERT_TRUE(ZrMathUtil::CalcQuadratic_PassZero(quad0, b1, b2));
    EXPECT_NEAR(b1, 3, 1e-9);
    EXPECT_NEAR(b2, -0.5, 1e-9);
    ASSERT_TRUE(ZrMathUtil::CalcCubic_PassZero(cubic0, b1, b2, b3));
    EXPECT_NEAR(b1, 0.5, 1e-9);
    EXPECT_NEAR(b2, 2, 1e-9);
    EXPECT_NEAR(b3, -0.25, 1e-9);
}

TEST(ZrMathUtilFit, LeastSquaresMatchNormalEquations)
{
    double b1 = 0, b2 = 0, b3 = 0, b0 = 0;
    std::vector<double> x;

    ASSERT_TRUE(ZrMathUtil::CalcLiner(kScatter, b1, b0));
    x = NormalEquations(kScatter, {0, 1});
    EXPECT_NEAR(b0, x[0], 1e-9);
    EXPECT_NEAR(b1, x[1], 1e-9);

    ASSERT_TRUE(ZrMathUtil::CalcLiner_PassZero(kScatter, b1));
    EXPECT_NEAR(b1, NormalEquations(kScatter, {1})[0], 1e-9);

    ASSERT_TRUE(ZrMathUtil::CalcQuadratic(kScatter, b1, b2, b0));
    x = NormalEquations(kScatter, {0, 1, 2});
    EXPECT_NEAR(b0, x[0], 1e-9);
    EXPECT_NEAR(b1, x[1], 1e-9);
    EXPECT_NEAR(b2, x[2], 1e-9);

    ASSERT_TRUE(ZrMathUtil::CalcQuadratic_PassZero(kScatter, b1, b2));
    x = NormalEquations(kScatter, {1, 2});
    EXPECT_NEAR(b1, x[0], 1e-9);
    EXPECT_NEAR(b2, x[1], 1e-9);

    ASSERT_TRUE(ZrMathUtil::CalcCubic(kScatter, b1, b2, b3, b0));
    x = NormalEquations(kScatter, {0, 1, 2, 3});
    EXPECT_NEAR(b0, x[0], 1e-8);
    EXPECT_NEAR(b1, x[1], 1e-8);
    EXPECT_NEAR(b2, x[2], 1e-8);
    EXPECT_NEAR(b3, x[3], 1e-8);

    ASSERT_TRUE(ZrMathUtil::CalcCubic_PassZero(kScatter, b1, b2, b3));
    x = NormalEquations(kScatter, {1, 2, 3});
    EXPECT_NEAR(b1, x[0], 1e-8);
    EXPECT_NEAR(b2, x[1], 1e-8);
    EXPECT_NEAR(b3, x[2], 1e-8);
}

TEST(ZrMathUtilFit, NothingToFitLeavesOutputs)
{
    double k = 7, c = 9;
    const auto signal = Signal({1, 2, 3});
    EXPECT_FALSE(ZrMathUtil::CalcLiner(signal, 0, k, c));
    EXPECT_FALSE(ZrMathUtil::CalcLiner(signal, 4, k, c));    // more than there are
    EXPECT_FALSE(ZrMathUtil::CalcLiner(signal, 2, 2, k, c)); // runs past the end
    EXPECT_FALSE(ZrMathUtil::CalcLiner(std::vector<ZrCaliPoint>{}, k, c));
    EXPECT_EQ(k, 7);
    EXPECT_EQ(c, 9);
}

TEST(ZrMathUtilRoots, RealRootsOnly)
{
    struct Case {
        std::vector<double> coefficients; // constant term first
        std::vector<double> roots;        // sorted
    };
    const Case cases[] = {
        {{-6, 11, -6, 1}, {1, 2, 3}},
        {{-8, 0, 2}, {-2, 2}},
        {{1, 0, 1}, {}},         // x² + 1
        {{-1, 0, 0, 1}, {1}},    // x³ − 1: one real root, a complex pair
        {{6, -5, 1}, {2, 3}},
        {{-4, 2, 0}, {2}},       // leading zero: a line
        {{5}, {}},               // a constant has no root
    };
    for (const Case& c : cases) {
        std::vector<double> roots;
        EXPECT_TRUE(ZrMathUtil::CalcPloy(c.coefficients, roots));
        std::sort(roots.begin(), roots.end());
        ASSERT_EQ(roots.size(), c.roots.size()) << c.coefficients.size();
        for (size_t i = 0; i < roots.size(); ++i)
            EXPECT_NEAR(roots[i], c.roots[i], 1e-9);
    }
}

TEST(ZrMathUtilRoots, RepeatedRootsWithRoundingSizedImaginaryPartsCountAsReal)
{
    // The solver gives (x − 0.5)² as 0.5 ± 2e-9 i and (x − 1)³ with parts of
    // 4e-10; both are real roots.
    struct Case {
        std::vector<double> coefficients;
        double root;
        size_t count;
    };
    const Case cases[] = {
        {{0.25, -1, 1}, 0.5, 2},
        {{-1, 3, -3, 1}, 1.0, 3},
        {{4, -4, 1}, 2.0, 2},
    };
    for (const Case& c : cases) {
        std::vector<double> roots;
        ASSERT_TRUE(ZrMathUtil::CalcPloy(c.coefficients, roots));
        ASSERT_EQ(roots.size(), c.count) << c.root;
        for (double r : roots)
            EXPECT_NEAR(r, c.root, 1e-6);
    }
}

TEST(ZrMathUtilRoots, AppendsAndRefusesNoPolynomial)
{
    std::vector<double> roots = {42};
    ASSERT_TRUE(ZrMathUtil::CalcPloy({-8, 0, 2}, roots));
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0], 42);
    EXPECT_FALSE(ZrMathUtil::CalcPloy({}, roots));
    EXPECT_FALSE(ZrMathUtil::CalcPloy({0, 0, 0}, roots));
    EXPECT_EQ(roots.size(), 3u);
}

TEST(ZrMathUtilCalibration, CorrelationCoefficient)
{
    // Sxy = 4, Sxx = Syy = 5: r = 0.8.
    EXPECT_NEAR(ZrMathUtil::CaliR(Cali({{1, 2}, {2, 3}, {3, 5}, {4, 4}})), 0.8, 1e-7);
    EXPECT_EQ(ZrMathUtil::CaliR(Cali({{3, 9}})), 1.0);
    EXPECT_EQ(ZrMathUtil::CaliR(Cali({{2, 1}, {2, 5}, {2, 7}})), 0.0); // Sxx = 0
    EXPECT_EQ(ZrMathUtil::CaliR(Cali({{1, 4}, {2, 4}, {3, 4}})), 0.0); // Syy = 0
    EXPECT_EQ(ZrMathUtil::CaliR(Cali({})), 0.0);
    // Single precision in the root: within float rounding of ±1.
    EXPECT_NEAR(ZrMathUtil::CaliR(Cali({{0.1, 1.3}, {0.7, 3.1}, {1.9, 6.7}, {2.3, 7.9}})), 1.0, 1e-6);
    EXPECT_NEAR(ZrMathUtil::CaliR(Cali({{1, 10}, {2, 7}, {3, 4}, {7, -8}})), -1.0, 1e-6);
}

TEST(ZrMathUtilCalibration, CurveQuality)
{
    const auto points = Cali({{1, 2}, {2, 3}, {3, 5}, {4, 4}});
    // Residuals of 0.8x + 1.5: −0.3, −0.1, 1.1, −0.7; SSres 1.8, SStot 5.
    EXPECT_NEAR(ZrMathUtil::CaliR(points, [](double x) { return 0.8 * x + 1.5; }), 0.8, 1e-6);
    EXPECT_EQ(ZrMathUtil::CaliR(points, [](double) { return 100.0; }), 0.0); // SSres > SStot
    EXPECT_EQ(ZrMathUtil::CaliR(Cali({{1, 4}, {2, 4}}), [](double) { return 4.0; }), 0.0);
    EXPECT_EQ(ZrMathUtil::CaliR(points, std::function<double(double)>()), 0.0);
}

TEST(ZrMathUtilCalibration, MeansDistancesAndMinimumQuantity)
{
    const ZrCaliPoint mean = ZrMathUtil::GetAverageCaliPoint(Cali({{1, 2}, {2, 3}, {3, 5}, {4, 4}}));
    EXPECT_DOUBLE_EQ(mean.x, 2.5);
    EXPECT_DOUBLE_EQ(mean.y, 3.5);
    const ZrCaliPoint none = ZrMathUtil::GetAverageCaliPoint({});
    EXPECT_EQ(none.x, 0.0);
    EXPECT_EQ(none.y, 0.0);

    struct Case {
        double k, b, px, py, distance;
    };
    const Case cases[] = {
        {0, 5, 3, 2, 3},                    // below a flat line: positive
        {0, 5, 3, 9, 4},
        {1, 0, 0, 2, std::sqrt(2.0)},
        {2, 1, 1, 0, 3 / std::sqrt(5.0)},   // |kx − y + b| / √(k² + 1)
        {-0.5, 4, 2, 3, 0},                 // on the line
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ZrMathUtil::CaliDistance(c.k, c.b, c.px, c.py), c.distance, 1e-12)
            << c.k << " " << c.b;

    EXPECT_NEAR(ZrMathUtil::CalcQMin(0.1, 4.0, 2.0, 10), 0.04, 1e-15);
    // No height: no limit, which must not read as a limit of 0.
    for (double noise : {0.1, 0.0}) {
        const double q = ZrMathUtil::CalcQMin(noise, 0.0, 2.0, 10);
        EXPECT_TRUE(std::isinf(q) && q > 0) << noise << " gives " << q;
    }
}

// A baseline 2x + 10 with deviations 1, −3, 2, 2, −3, 1 that leave the fit
// on the baseline (their sum and their moment about x̄ are 0).
std::vector<ZrPoint> NoisyBaseline(double x0 = 0.0)
{
    const double d[] = {1, -3, 2, 2, -3, 1};
    std::vector<ZrPoint> points;
    for (int i = 0; i < 6; ++i) {
        const double x = x0 + i;
        points.push_back({i, x, 2 * x + 10 + d[i]});
    }
    return points;
}

TEST(ZrMathUtilNoise, PeakToPeakAndSixSigmaByHand)
{
    const auto points = NoisyBaseline();
    double p2p = -1, sixSigma = -1, astm = -1;
    ASSERT_TRUE(ZrMathUtil::CalcNoise(points, 6, p2p, sixSigma, astm, 0, 0));
    // |e| = 1 3 2 2 3 1: the largest first at point 1 (y 9), the smallest
    // stays at point 0 (y 11); Σe² = 28 over 6 − 2.
    EXPECT_NEAR(p2p, 2.0, 1e-9);
    EXPECT_NEAR(sixSigma, 6 * std::sqrt(7.0), 1e-9);

    // From a start: the spread of |e| (3 − 1) and the same six sigma.
    std::vector<ZrPoint> longer = Signal({50, -50});
    for (const ZrPoint& p : NoisyBaseline(2.0))
        longer.push_back({p.index + 2, p.x, p.y});
    double spread = -1, sigma2 = -1, untouched = -7;
    ASSERT_TRUE(ZrMathUtil::CalcNoise(longer, 2, 6, spread, sigma2, untouched, 0));
    EXPECT_NEAR(spread, 2.0, 1e-9);
    EXPECT_NEAR(sigma2, 6 * std::sqrt(7.0), 1e-9);
    EXPECT_EQ(untouched, -7);
}

TEST(ZrMathUtilNoise, DegenerateCounts)
{
    const auto points = NoisyBaseline();
    double a = -1, b = -2, c = -3;
    EXPECT_TRUE(ZrMathUtil::CalcNoise(points, 0, a, b, c, 0, 0));
    EXPECT_TRUE(ZrMathUtil::CalcNoise(points, 0, 0, a, b, c, 0));
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, -3);

    // Two points leave no degree of freedom: no spread instead of 0/0.
    ASSERT_TRUE(ZrMathUtil::CalcNoise(points, 2, a, b, c, 0, 0));
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(c, -3); // fewer points than segments: ASTM left alone

    EXPECT_FALSE(ZrMathUtil::CalcNoise(points, 7, a, b, c, 0, 0)); // more than there are
}

// Segments of four points on the line 0.5x + 5, each bent by
// a·(2.5, −3.5, 0.5, 1.5), which leaves the segment's fit on the line
// (sum and moment 0). The largest |e| is the second point (y = line − 3.5a),
// the smallest the third (y = line + 0.5a): a segment gives 4a + 0.5.
std::vector<ZrPoint> AstmFixture(int segments)
{
    std::vector<ZrPoint> points;
    const double bend[] = {2.5, -3.5, 0.5, 1.5};
    for (int s = 0; s < segments; ++s)
        for (int j = 0; j < 4; ++j) {
            const int i = s * 4 + j;
            points.push_back({i, double(i), 0.5 * i + 5 + (s + 1) * bend[j]});
        }
    return points;
}

TEST(ZrMathUtilNoise, AstmOverSixOrTenSegments)
{
    double p2p = 0, sixSigma = 0, astm = -1;
    ASSERT_TRUE(ZrMathUtil::CalcNoise(AstmFixture(6), 24, p2p, sixSigma, astm, 0, 0));
    EXPECT_NEAR(astm, 4 * 3.5 + 0.5, 1e-9); // a = 1..6
    ASSERT_TRUE(ZrMathUtil::CalcNoise(AstmFixture(10), 40, p2p, sixSigma, astm, 1, 0));
    EXPECT_NEAR(astm, 4 * 5.5 + 0.5, 1e-9); // a = 1..10
    // Nine points cannot fill ten segments: ASTM is left alone.
    astm = -1;
    ASSERT_TRUE(ZrMathUtil::CalcNoise(AstmFixture(10), 9, p2p, sixSigma, astm, 1, 0));
    EXPECT_EQ(astm, -1);
}

TEST(ZrMathUtilSmoothing, EightPointMeansForwardThenBackward)
{
    std::vector<ZrPoint> out = Signal({9, 9});
    ZrMathUtil::GetSmoothingPoints({}, out);
    EXPECT_TRUE(out.empty());

    ZrMathUtil::GetSmoothingPoints(Signal(std::vector<double>(20, 3.25)), out);
    ASSERT_EQ(out.size(), 20u);
    for (const ZrPoint& p : out)
        EXPECT_DOUBLE_EQ(p.y, 3.25);

    // An impulse of 64 at 10: the forward mean puts 8 on 3..10, the
    // backward mean makes the triangle 1 2 .. 8 .. 2 1 over 3..17.
    std::vector<double> ys(21, 0.0);
    ys[10] = 64;
    const auto in = Signal(ys, 100.0, 0.5);
    ZrMathUtil::GetSmoothingPoints(in, out);
    ASSERT_EQ(out.size(), in.size());
    for (int j = 0; j < 21; ++j) {
        EXPECT_NEAR(out[j].y, std::max(0, 8 - std::abs(j - 10)) * (j >= 3 ? 1.0 : 0.0), 1e-12) << j;
        EXPECT_EQ(out[j].index, in[j].index);
        EXPECT_EQ(out[j].x, in[j].x);
    }

    // The edges: the last value stands in past the end, the first before
    // the start, so a step keeps its plateaus.
    ZrMathUtil::GetSmoothingPoints(Signal({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}), out);
    EXPECT_DOUBLE_EQ(out.front().y, 0.0);
    EXPECT_DOUBLE_EQ(out.back().y, 8.0);
}

TEST(ZrMathUtilMedian, CentredMedianOfThree)
{
    const auto in = Signal({0, 5, 0, 9, 0, 0, 7, 7, 0});
    std::vector<ZrPoint> out = Signal(std::vector<double>(9, -1.0));
    ASSERT_TRUE(ZrMathUtil::GetMedianSmoothPoints(in, 9, out, 3));
    // Positions 0, 1 and 8 are not reached and keep what out held.
    EXPECT_EQ(Ys(out), (std::vector<double>{-1, -1, 5, 0, 0, 0, 7, 7, -1}));
    EXPECT_EQ(out[2].index, 1); // the median sample itself, with its index and x
    EXPECT_EQ(out[2].x, 1.0);
}

TEST(ZrMathUtilMedian, MatchesPlainMedianOfEachWindow)
{
    std::vector<double> ys;
    for (int i = 0; i < 60; ++i)
        ys.push_back(std::sin(i * 0.7) * 10 + (i % 7 == 3 ? 25 : 0) + i * 0.1);
    const auto in = Signal(ys);
    for (unsigned window : {3u, 5u, 9u}) {
        std::vector<ZrPoint> out = in;
        ASSERT_TRUE(ZrMathUtil::GetMedianSmoothPoints(in, 60, out, window));
        const int h = static_cast<int>(window / 2);
        for (int k = h + 1; k < 60 - h; ++k) {
            std::vector<double> w(ys.begin() + k - h, ys.begin() + k + h + 1);
            std::nth_element(w.begin(), w.begin() + h, w.end());
            EXPECT_EQ(out[k].y, w[h]) << window << " at " << k;
        }
    }
}

TEST(ZrMathUtilMedian, WindowNotSmallerThanCountIsRefused)
{
    const auto in = Signal({1, 2, 3, 4, 5});
    std::vector<ZrPoint> out = Signal({7, 7});
    EXPECT_FALSE(ZrMathUtil::GetMedianSmoothPoints(in, 5, out, 5));
    EXPECT_FALSE(ZrMathUtil::GetMedianSmoothPointsRepair(in, 5, out, 7));
    EXPECT_FALSE(ZrMathUtil::GetMedianSmoothPoints(in, 6, out, 3)); // n beyond the input
    EXPECT_EQ(Ys(out), (std::vector<double>{7, 7}));
}

TEST(ZrMathUtilMedian, ShortOutputGrowsInsteadOfBeingOverrun)
{
    const auto in = Signal({0, 5, 0, 9, 0, 0, 7, 7, 0});
    std::vector<ZrPoint> out;
    ASSERT_TRUE(ZrMathUtil::GetMedianSmoothPoints(in, 9, out, 3));
    EXPECT_EQ(Ys(out), (std::vector<double>{0, 5, 5, 0, 0, 0, 7, 7, 0}));
    std::vector<ZrPoint> repaired(2);
    ASSERT_TRUE(ZrMathUtil::GetMedianSmoothPointsRepair(in, 9, repaired, 3));
    EXPECT_EQ(repaired.size(), 9u);
}

TEST(ZrMathUtilMedian, RepairOfAHeldMedian)
{
    // Medians of three: 3 4 4 8 8 at 2..6. The run 4 4 at 3..4 is h + 1 = 2
    // long: each position takes the larger of its input and the next
    // (window size 1, two values): 4 at 3, 9 at 4. The run 8 8 is still
    // open at the end and stays.
    const auto in = Signal({1, 2, 5, 3, 4, 9, 8, 7});
    std::vector<ZrPoint> plain = in, repaired = in;
    ASSERT_TRUE(ZrMathUtil::GetMedianSmoothPoints(in, 8, plain, 3));
    ASSERT_TRUE(ZrMathUtil::GetMedianSmoothPointsRepair(in, 8, repaired, 3));
    EXPECT_EQ(Ys(plain), (std::vector<double>{1, 2, 3, 4, 4, 8, 8, 7}));
    EXPECT_EQ(Ys(repaired), (std::vector<double>{1, 2, 3, 4, 9, 8, 8, 7}));
    EXPECT_EQ(repaired[4].index, 4); // only y is repaired
}

TEST(ZrMathUtilHighFidelity, SpikeRemovedPeakKept)
{
    std::vector<ZrPoint> out = Signal({1});
    ASSERT_TRUE(ZrMathUtil::GetMedianHighFidelityPoints(Signal({0, 0, 0, 10, 0, 0, 0}), out, 1));
    EXPECT_EQ(Ys(out), (std::vector<double>{0, 0, 0, 0, 0, 0, 0}));

    // A peak as wide as the window: the held median (sample 4 at 3..4) is
    // put back to the input where it differs, so the apex 6 stays; the flat
    // start 0 0 is then bridged to the rise by a line.
    const auto in = Signal({0, 0, 5, 6, 5, 0, 0}, 10.0);
    ASSERT_TRUE(ZrMathUtil::GetMedianHighFidelityPoints(in, out, 1));
    EXPECT_EQ(Ys(out), (std::vector<double>{0, 2.5, 5, 6, 5, 0, 0}));
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].index, in[i].index);
        EXPECT_EQ(out[i].x, in[i].x);
    }
}

TEST(ZrMathUtilHighFidelity, TooFewPointsGiveEmptyOutput)
{
    std::vector<ZrPoint> out = Signal({1, 2});
    EXPECT_FALSE(ZrMathUtil::GetMedianHighFidelityPoints(Signal({1, 2, 3, 4}), out, 2));
    EXPECT_TRUE(out.empty());
    out = Signal({1});
    EXPECT_FALSE(ZrMathUtil::GetMedianHighFidelityPoints(Signal({1, 2, 3}), out, 0));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(ZrMathUtil::GetMedianHighFidelityPoints({}, out, 1));

    out = Signal({1});
    EXPECT_TRUE(ZrMathUtil::RepeatedMedianHighFidelity(Signal({1, 2, 3, 4, 5}), out, 8));
    EXPECT_TRUE(out.empty());
}

TEST(ZrMathUtilHighFidelity, RepeatedRunsHalvesInAscendingOrder)
{
    std::vector<double> ys;
    for (int i = 0; i < 80; ++i)
        ys.push_back(std::cos(i * 0.3) * 4 + (i % 11 == 5 ? 12 : 0));
    const auto in = Signal(ys);
    // half 5: passes with 1, 2, 5 in that order.
    std::vector<ZrPoint> a, b, c, repeated;
    ASSERT_TRUE(ZrMathUtil::GetMedianHighFidelityPoints(in, a, 1));
    ASSERT_TRUE(ZrMathUtil::GetMedianHighFidelityPoints(a, b, 2));
    ASSERT_TRUE(ZrMathUtil::GetMedianHighFidelityPoints(b, c, 5));
    ASSERT_TRUE(ZrMathUtil::RepeatedMedianHighFidelity(in, repeated, 5));
    EXPECT_EQ(Ys(repeated), Ys(c));
    ASSERT_TRUE(ZrMathUtil::RepeatedMedianHighFidelity(in, repeated, 1));
    EXPECT_EQ(Ys(repeated), Ys(a));
}

TEST(ZrMathUtilGaussian, HeightAtCentreHalfAtHalfWidth)
{
    EXPECT_DOUBLE_EQ(ZrMathUtil::GetGaussian(8, 2, 5, 5), 8);
    EXPECT_NEAR(ZrMathUtil::GetGaussian(8, 2, 5, 4), 4, 1e-12);
    EXPECT_NEAR(ZrMathUtil::GetGaussian(8, 2, 5, 6), 4, 1e-12);
    EXPECT_EQ(ZrMathUtil::GetGaussian(0, 2, 5, 5), 0.0);
    EXPECT_EQ(ZrMathUtil::GetGaussian(8, 0, 5, 5), 0.0);

    std::vector<double> out = {1, 2, 3};
    EXPECT_FALSE(ZrMathUtil::GetGaussian(8, 0, 5, {4, 5}, out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(ZrMathUtil::GetGaussian(0, 2, 5, {4, 5, 6}, out));
    EXPECT_EQ(out, (std::vector<double>{0, 0, 0}));
    EXPECT_TRUE(ZrMathUtil::GetGaussian(8, 2, 5, {4, 5}, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0], 4, 1e-12);
    EXPECT_DOUBLE_EQ(out[1], 8);
}

TEST(ZrFPoint, EndTypes)
{
    const std::pair<ZrFPoint::Type, bool> cases[] = {
        {ZrFPoint::None, false}, {ZrFPoint::Start, false}, {ZrFPoint::Apex, false},
        {ZrFPoint::Knee, false}, {ZrFPoint::End, true},    {ZrFPoint::Valley, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZrFPoint(3, 1.5, 2.5, c.first).IsEndType(), c.second) << c.first;
    ZrFPoint p;
    EXPECT_EQ(p.type, ZrFPoint::None);
    p = ZrFPoint(7, 1.0, 2.0, ZrFPoint::Valley);
    EXPECT_EQ(p.index, 7);
    EXPECT_TRUE(p.IsEndType());
}

} // namespace
