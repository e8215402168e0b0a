#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/ChromTestKit.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrNoiseDriftData.h"
#include "ZrTool/ZrTool/ZrMathUtil.h"

namespace {
// Alternating +-a around a level: six-sigma noise 6a (n/(n-2) aside).
std::vector<ZrPoint> Square(int n, double a, int ppm)
{
    std::vector<ZrPoint> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back(ZrPoint{i, double(i) / ppm, 3.0 + (i % 2 ? a : -a)});
    return pts;
}
}

// Ten minutes or less at 300 points a minute uses the short mode, more the
// long one; both give the noise of the data.
TEST(ZrNoiseDriftData, NoiseOfKnownDataInBothModes)
{
    for (int n : {3000, 3001}) {
        const auto pts = Square(n, 0.05, 300);
        ZrNoiseDriftData d;
        d.UpdateNoiseStartEnd(0, n);
        ASSERT_TRUE(d.DoNoise(pts, 300));
        EXPECT_NEAR(d.NoiseSigma6, 6 * 0.05, 0.001) << n;
        double pp = 0, s6 = 0, astm = 0;
        ZrMathUtil::CalcNoise(pts, n, pp, s6, astm, n > 3000 ? 1 : 2, 300);
        EXPECT_DOUBLE_EQ(d.NoiseP2P, pp);
        EXPECT_DOUBLE_EQ(d.NoiseAstm, astm);
        struct Name {
            const char* name;
            double value;
        };
        for (Name x : {Name{"pp", pp}, Name{"astm", astm}, Name{"sigma6", s6}, Name{"PP", 0.0},
                       Name{"", 0.0}}) {
            d.NoiseName = x.name;
            EXPECT_DOUBLE_EQ(d.GetNoise(), x.value) << x.name;
        }
    }
}

TEST(ZrNoiseDriftData, DriftIsSlopeTimesRangeLength)
{
    std::vector<ZrPoint> pts;
    for (int i = 0; i < 1000; ++i)
        pts.push_back(ZrPoint{i, i / 300.0, 2.0 + 0.5 * i / 300.0});
    ZrNoiseDriftData d;
    d.UpdateDriftStartEnd(100, 700);
    ASSERT_TRUE(d.DoDrift(pts, 300));
    EXPECT_NEAR(d.Drift, 1.0, 1e-9);
}

// Ranges that are empty, reversed or beyond the points give no result and
// leave the values as they were.
TEST(ZrNoiseDriftData, RangesOutsideThePointsGiveNoResult)
{
    const auto pts = Square(100, 0.1, 300);
    struct Case {
        int s, e;
    };
    for (Case c : {Case{5, 5}, Case{50, 10}, Case{-1, 20}, Case{90, 101}, Case{200, 300}}) {
        ZrNoiseDriftData d;
        d.NoiseP2P = d.NoiseAstm = d.NoiseSigma6 = d.Drift = 7;
        d.UpdateNoiseStartEnd(c.s, c.e);
        d.UpdateDriftStartEnd(c.s, c.e);
        EXPECT_FALSE(d.DoNoise(pts, 300)) << c.s << ".." << c.e;
        EXPECT_FALSE(d.DoDrift(pts, 300)) << c.s << ".." << c.e;
        EXPECT_EQ(d.NoiseP2P, 7);
        EXPECT_EQ(d.NoiseSigma6, 7);
        EXPECT_EQ(d.Drift, 7);
    }
}

TEST(ZrNoiseDriftData, ChromatogramComputesOverItsDisplayPoints)
{
    // Each measurement is stored; this chromatogram has no row.
    TestDatabase db;
    ASSERT_TRUE(db.Ok()) << db.Error();
    std::vector<double> y;
    for (int i = 0; i < 600; ++i)
        y.push_back(1.0 + (i % 2 ? 0.02 : -0.02) + 0.3 * i / 300.0);
    std::unique_ptr<IC_Chromatogram> c(chromkit::MakeChrom(y, 5));
    EXPECT_TRUE(c->DoNoise(0, 600));
    c->UpdateNoiseName("sigma6");
    EXPECT_NEAR(c->GetNoise(), 6 * 0.02, 0.001);
    EXPECT_TRUE(c->DoDrift(0, 600));
    EXPECT_NEAR(c->GetNoiseDrift().Drift, 0.3 * 2, 1e-3);
    EXPECT_FALSE(c->DoNoise(0, 601));
    EXPECT_EQ(c->GetNoiseDrift().NoiseEndIndex, 601);
}
