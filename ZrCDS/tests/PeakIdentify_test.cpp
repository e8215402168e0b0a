/*
 * Exercises the numeric core of peak identification on small hand-made signals: derivatives,
 * building peaks from feature points, choosing a time span and refining an apex. The derivative
 * tests turn values into points with one helper, and a second one runs Prepare and copies out the
 * two derivative arrays. The other tests fill the context's members directly and then call a
 * single step, so a failure points at that step. Contexts hold plain pointers to a method and an
 * algorithm living on the test's stack, and the algorithm must be attached before Prepare or
 * Identify runs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/ChromTestKit.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/ZrChromatogram/DTState.h"
#include "ZrCDS/ZrChromatogram/PeakBuildContext.h"
#include "ZrCDS/ZrChromatogram/PeakIdentify.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"

namespace {

// First and second derivative per index step, not per unit of x, with one entry per input point.
struct Derivatives {
    std::vector<double> d1, d2;
};

// Context and algorithm refer to each other, so both links are set before Prepare. The arrays are
// copied into the result because both objects die on return. Prepare is expected to succeed even
// when the input is too short for derivatives.
Derivatives Derive(const std::vector<ZrPoint>& points)
{
    IntegralInfo method;
    PeakIdentify context(&method, 300);
    IdentifyAg_dt algorithm(5, 1);
    context.m_points = points;
    context.m_algorithm = &algorithm;
    algorithm.m_context = &context;
    EXPECT_TRUE(context.Prepare());
    return {context.m_d1, context.m_d2};
}

// Only the index scales with indexStep; x stays i / 300. With the default step, y[3] gets index 3
// and x 0.01.
std::vector<ZrPoint> Points(const std::vector<double>& y, int indexStep = 1)
{
    std::vector<ZrPoint> points;
    for (size_t i = 0; i < y.size(); ++i)
        points.push_back(ZrPoint{static_cast<int>(i) * indexStep, i / 300.0, y[i]});
    return points;
}

} // namespace

TEST(PeakIdentify, StraightLineHasConstantSlopeAndNoCurvature)
{
    // Five is the smallest size that yields derivatives, so there a single window has to serve
    // every position, both ends included.
    for (int n : {5, 6, 40}) {
        std::vector<double> y;
        for (int i = 0; i < n; ++i)
            y.push_back(2.5 + 0.75 * i);
        const Derivatives d = Derive(Points(y));
        ASSERT_EQ(d.d1.size(), static_cast<size_t>(n));
        ASSERT_EQ(d.d2.size(), static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(d.d1[i], 0.75, 1e-9) << n << " points, at " << i;
            EXPECT_NEAR(d.d2[i], 0.0, 1e-9) << n << " points, at " << i;
        }
    }
}

TEST(PeakIdentify, FewerThanFivePointsGiveNoDerivatives)
{
    const Derivatives d = Derive(Points({1, 2, 3, 4}));
    EXPECT_TRUE(d.d1.empty());
    EXPECT_TRUE(d.d2.empty());
}

// The weights worked out once give the quartic's derivatives: the textbook
// five-point formulas at the centre and, for the first and last two
// points, the one-sided ones. (Inside a monotone stretch the median
// smoothing keeps the values.)
TEST(PeakIdentify, DerivativesAreTheQuarticsOnEveryPosition)
{
    std::vector<double> y(50);
    // An exponential is no quartic: its true derivative, a tenth of the value, misses the
    // five-point formula by more than the 1e-9 allowed. Passing therefore shows that the same
    // weights are used, not merely a good approximation.
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = std::exp(i / 10.0);
    const Derivatives r = Derive(Points(y));
    ASSERT_EQ(r.d1.size(), y.size());
    for (int i = 4; i < 46; ++i) {
        EXPECT_NEAR(r.d1[i], chromkit::Stencil1(y, i), 1e-9);
        EXPECT_NEAR(r.d2[i], chromkit::Stencil2(y, i), 1e-9);
    }
    const double* a = y.data();
    // A quick check of such weights: on y = i they give (48 - 72 + 48 - 12) / 12 = 1, and on a
    // constant they sum to 0.
    EXPECT_NEAR(r.d1[0], (-25 * a[0] + 48 * a[1] - 36 * a[2] + 16 * a[3] - 3 * a[4]) / 12, 1e-9);
    EXPECT_NEAR(r.d1[1], (-3 * a[0] - 10 * a[1] + 18 * a[2] - 6 * a[3] + a[4]) / 12, 1e-9);
    EXPECT_NEAR(r.d2[0], (35 * a[0] - 104 * a[1] + 114 * a[2] - 56 * a[3] + 11 * a[4]) / 12, 1e-9);
    EXPECT_NEAR(r.d2[1], (11 * a[0] - 20 * a[1] + 6 * a[2] + 4 * a[3] - a[4]) / 12, 1e-9);
    // The last five samples, so z[4] is y[49]. The weights mirror those of the first point, with
    // the sign turned for the first derivative and kept for the second.
    const double* z = y.data() + 45;
    EXPECT_NEAR(r.d1[49], (3 * z[0] - 16 * z[1] + 36 * z[2] - 48 * z[3] + 25 * z[4]) / 12, 1e-9);
    EXPECT_NEAR(r.d2[49], (11 * z[0] - 56 * z[1] + 114 * z[2] - 104 * z[3] + 35 * z[4]) / 12, 1e-9);
}

// Windows over indices that are not consecutive are solved one by one:
// a line over irregular indices still has its slope per index unit.
TEST(PeakIdentify, IrregularIndicesAreSolvedPerWindow)
{
    std::vector<ZrPoint> points;
    int index = 0;
    for (int i = 0; i < 30; ++i) {
        points.push_back(ZrPoint{index, i / 300.0, 1.0 + 0.25 * index});
        // Steps of 1, 2 and 3 repeat, giving indices 0, 1, 3, 6, 7, 9, 12. The value follows the
        // index while x follows i, so 0.25 comes out only if the spacing of the indices is
        // respected.
        index += 1 + i % 3;
    }
    const Derivatives d = Derive(points);
    ASSERT_EQ(d.d1.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(d.d1[i], 0.25, 1e-6) << i;
        EXPECT_NEAR(d.d2[i], 0.0, 1e-6) << i;
    }
}

// Peak building: a rejected peak between two kept ones turns the first
// one's valley into an end; the last peak always ends with an end point.
TEST(PeakIdentify, PeakListClosesValleysOfRejectedPeaks)
{
    IntegralInfo method;
    method.MinArea = 0.1;
    PeakIdentify context(&method, 60);
    std::vector<double> y(40, 0.0);
    // A triangle from 2 to 10 with its top of 5 at 6, then a small bump up to 14. Even measured
    // down to zero the bump has an area of only 3.25 / 60, about 0.054, which is below MinArea.
    for (int i = 0; i < 40; ++i)
        y[i] = (i >= 2 && i <= 10) ? 5 - std::abs(i - 6) : (i >= 10 && i <= 14 ? 1 - std::abs(i - 12) * 0.25 : 0);
    // The third peak has an area of 13 / 60, about 0.217, and is kept.
    y[29] = y[31] = 4;
    y[30] = 5;
    context.m_points = Points(y);
    // Points spaces x by 1/300; this restores 1/60 to agree with the context's rate and the
    // feature points below.
    for (auto& p : context.m_points)
        p.x = p.index / 60.0;
    auto fp = [&](int i, ZrFPoint::Type t) { return ZrFPoint(i, i / 60.0, y[i], t); };
    // Three complete triples, then a start and an apex without an end, which must not become a
    // peak.
    context.m_fpoints = {fp(2, ZrFPoint::Start),  fp(6, ZrFPoint::Apex),  fp(10, ZrFPoint::Valley),
                         fp(10, ZrFPoint::Start), fp(12, ZrFPoint::Apex), fp(14, ZrFPoint::Valley),
                         fp(28, ZrFPoint::Start), fp(30, ZrFPoint::Apex), fp(32, ZrFPoint::Valley),
                         fp(33, ZrFPoint::Start), fp(34, ZrFPoint::Apex)};
    IdentifyAg base; // runs no state machine; the feature points stand
    context.m_algorithm = &base;
    ASSERT_TRUE(context.Identify());
    ASSERT_EQ(context.m_peaks.size(), 2u);
    ZrFPoint e;
    context.m_peaks[0]->GetEndPoint(e);
    EXPECT_EQ(e.type, ZrFPoint::End);
    EXPECT_EQ(e.index, 10);
    context.m_peaks[1]->GetEndPoint(e);
    EXPECT_EQ(e.type, ZrFPoint::End);
    EXPECT_EQ(e.index, 32);
    // Above the line at height 1 the samples are 0, 1, 2, 3, 4, 3, 2, 1, 0: they sum to 16, spaced
    // 1/60 apart.
    EXPECT_NEAR(context.m_peaks[0]->Area, 16.0 / 60.0, 1e-12);
}

TEST(PeakIdentify, SpanPointsFollowTheSpanRules)
{
    PeakIdentify context(nullptr, 60);
    for (int i = 0; i < 10; ++i)
        context.m_points.push_back(ZrPoint{i, i * 1.0, 0});
    std::vector<ZrPoint> out;
    // A start of -1 means from the first point, and an end of 0 or -1 means to the last. Each call
    // replaces the contents of out.
    context.GetSpanPoints(-1, -1, out);
    EXPECT_EQ(out.size(), 10u);
    EXPECT_DOUBLE_EQ(context.m_spanEnd, 9.0);
    context.GetSpanPoints(3, 0, out);
    EXPECT_EQ(out.size(), 7u);
    EXPECT_DOUBLE_EQ(context.m_spanEnd, 9.0);
    // Bounds are inclusive: points 0 to 4 make five.
    context.GetSpanPoints(-1, 4, out);
    EXPECT_EQ(out.size(), 5u);
    EXPECT_DOUBLE_EQ(context.m_spanEnd, 4.0);
    context.GetSpanPoints(2.5, 4.5, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].index, 3);
}

// The apex moves to the highest (lowest) point between the start and the
// apex found; among equal extremes the first stays.
TEST(PeakIdentify, RefineApexFindsTheExtremeBeforeTheApex)
{
    struct Case {
        bool negative;
        std::vector<double> y;
        int apex;
    };
    // Each search begins with the apex at index 8. The first case has 9 at both 2 and 4 and takes
    // 2; in the second, 8 is already the highest and stays; the third has -9 at 3 and 4 and takes
    // 3.
    const Case cases[] = {
        {false, {0, 6, 9, 7, 9, 3, 2, 1, 5}, 2},
        {false, {0, 1, 2, 3, 4, 4, 2, 1, 5}, 8},
        {true, {0, -6, -2, -9, -9, -3, -1, -1, -5}, 3},
    };
    for (const Case& c : cases) {
        PeakIdentify context(nullptr, 60);
        context.m_points = Points(c.y);
        DTContext ctx(&context);
        ctx.negative = c.negative;
        ctx.start = ctx.PointAt(0, ZrFPoint::Start);
        ZrFPoint apex = ctx.PointAt(8, ZrFPoint::Apex);
        ctx.RefineApex(apex);
        EXPECT_EQ(apex.index, c.apex) << (c.negative ? "negative" : "positive");
        EXPECT_DOUBLE_EQ(apex.y, c.y[c.apex]);
        EXPECT_EQ(apex.type, ZrFPoint::Apex);
    }
}
