// Synthetic chromatograms against peak tables worked out from the
// detection and integration rules: the derivatives by the textbook
// five-point stencils, the quantities by their defining formulas, and the
// Gaussian truths (area H*sigma*sqrt(2*pi), half width 2.3548*sigma).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "support/ChromTestKit.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"

using namespace chromkit;

namespace {

constexpr int kHz = 5;
constexpr int kPpm = kHz * 60;
const double kSqrt2Pi = std::sqrt(2.0 * M_PI);

ZrFPoint Fp(ZrPeak* p, ZrFPoint::Type type)
{
    ZrFPoint f;
    EXPECT_TRUE(p->GetFPoint(type, f)) << "feature point " << type << " missing";
    return f;
}

ZrFPoint EndOf(ZrPeak* p)
{
    ZrFPoint f;
    EXPECT_TRUE(p->GetEndPoint(f));
    return f;
}

// Area above the straight baseline S..E by the trapezoid rule of the peak
// quantities.
double PartArea(const std::vector<double>& y, const ZrFPoint& s, const ZrFPoint& e)
{
    const double k = (s.y - e.y) / (s.x - e.x);
    const double b = s.y - s.x * k;
    double area = 0.0;
    double prevT = s.x, prevH = y[s.index] - s.y;
    for (int i = s.index + 1; i <= e.index; ++i) {
        const double t = static_cast<double>(i) / kPpm;
        const double h = y[i] - (b + k * t);
        area += std::fabs((t - prevT) * (h + prevH) / 2.0);
        prevT = t;
        prevH = h;
    }
    return area;
}

// Perpendicular distance of the apex from the baseline, in (time, value).
double PartHeight(const ZrFPoint& a, const ZrFPoint& s, const ZrFPoint& e)
{
    const double k = (s.y - e.y) / (s.x - e.x);
    const double b = s.y - s.x * k;
    return std::fabs(a.y - (k * a.x + b)) / std::sqrt(1 + k * k);
}

// As and Tf by their definitions: the crossings of the signal with the
// line parallel to the baseline through the point at fraction f of the
// perpendicular height line; front searched from the start, back from
// the end.
double AsymmetryByDefinition(const std::vector<double>& y, const ZrFPoint& s, const ZrFPoint& a,
                             const ZrFPoint& e, double f, bool tailing)
{
    const double k = (s.y - e.y) / (s.x - e.x);
    const double b = s.y - s.x * k;
    const double d = -1.0 / k;
    const double c = a.y - a.x * d;
    const double fx = (c - b) / (k - d), fy = fx * d + c;
    const double pt = fx + (a.x - fx) * f, pv = fy + (a.y - fy) * f;
    const double l = pv - pt * k;
    auto cross = [&](int i, double& t, double& v) {
        const double t0 = double(i) / kPpm, t1 = double(i + 1) / kPpm;
        const double g0 = y[i] - (k * t0 + l), g1 = y[i + 1] - (k * t1 + l);
        if ((g0 > 0) == (g1 > 0) && g0 != 0 && g1 != 0)
            return false;
        t = t0 + (t1 - t0) * g0 / (g0 - g1);
        v = k * t + l;
        return true;
    };
    double lt = 0, lv = 0, rt = 0, rv = 0;
    for (int i = s.index; i + 1 <= e.index - 1; ++i)
        if (cross(i, lt, lv))
            break;
    for (int i = e.index - 1; i >= a.index + 1; --i)
        if (cross(i, rt, rv))
            break;
    const double left = std::hypot(lt - pt, lv - pv), right = std::hypot(rt - pt, rv - pv);
    return tailing ? (left + right) / (2 * left) : right / left;
}

struct Integrated {
    std::unique_ptr<IC_Chromatogram> chrom;
    std::vector<ZrPeak*> peaks;
};

Integrated Integrate(const std::vector<double>& y, const std::function<void(IntegralInfo&)>& setup = {})
{
    Integrated r;
    r.chrom.reset(MakeChrom(y, kHz));
    if (setup)
        setup(*r.chrom->GetIntegral());
    r.chrom->PeakIntegral(false, false);
    r.peaks = r.chrom->GetPeaks();
    return r;
}

} // namespace

// A Gaussian on a slowly rising baseline: start where the slope first
// rises above the threshold, apex at the highest point, end RisingTrend
// points after the first flat point past the apex.
TEST(PeakDetection, SingleGaussianGivesThePeakTableOfTheRules)
{
    const double H = 10, c = 2.0, s = 0.05, drift = 0.001;
    const auto y = Sample(kHz, 5, [&](double t) { return drift * t + Gauss(t, H, c, s); });
    auto r = Integrate(y);
    ASSERT_EQ(r.peaks.size(), 1u);
    ZrPeak* p = r.peaks[0];
    const double th = 0.005 / kPpm;

    const ZrFPoint start = Fp(p, ZrFPoint::Start), apex = Fp(p, ZrFPoint::Apex), end = EndOf(p);
    EXPECT_EQ(start.index, ExpectedPositiveStart(y, th, 3, 0));
    EXPECT_EQ(apex.index, ArgMax(y, 0, static_cast<int>(y.size()) - 1));
    const int flat = ExpectedFlat(y, th, apex.index + 4);
    EXPECT_NEAR(end.index, flat + 3, 2);
    EXPECT_EQ(end.type, ZrFPoint::End);
    EXPECT_FALSE(p->IsNegativePeak());

    EXPECT_NEAR(p->Area, PartArea(y, start, end), 1e-9);
    EXPECT_NEAR(p->Area, H * s * kSqrt2Pi, 0.01 * H * s * kSqrt2Pi);
    EXPECT_NEAR(p->Height, PartHeight(apex, start, end), 1e-9);
    EXPECT_NEAR(p->Height, H, 0.005 * H);
    EXPECT_NEAR(p->WidthHalfHeight, 2.3548 * s, 0.01 * 2.3548 * s);
    EXPECT_DOUBLE_EQ(p->RetainTime, apex.x);
    EXPECT_NEAR(p->TheoreticalPlateNumber, 5.54 * std::pow(p->RetainTime / p->WidthHalfHeight, 2),
                1e-6);
    EXPECT_NEAR(p->As, AsymmetryByDefinition(y, start, apex, end, 0.1, false), 1e-6);
    EXPECT_NEAR(p->Tf, AsymmetryByDefinition(y, start, apex, end, 0.05, true), 1e-6);
    EXPECT_DOUBLE_EQ(p->GetAreaPercent(), 1.0);
    EXPECT_DOUBLE_EQ(p->GetResolution(), 0.0);
    ASSERT_EQ(r.chrom->GetPeakShapes().size(), 1u);
    EXPECT_EQ(r.chrom->GetPeakShapes()[0]->GetType(), 1);
}

// Two overlapped peaks share the lowest point between their apexes as
// valley and start, one drop-line group over one baseline.
TEST(PeakDetection, TwoOverlappedPeaksShareTheValleyAndOneBaseline)
{
    const double s = 0.05;
    const auto y = Sample(kHz, 5, [&](double t) {
        return 0.001 * t + Gauss(t, 10, 2.0, s) + Gauss(t, 6, 2.25, s);
    });
    auto r = Integrate(y);
    ASSERT_EQ(r.peaks.size(), 2u);
    ZrPeak* a = r.peaks[0];
    ZrPeak* b = r.peaks[1];
    const ZrFPoint a1 = Fp(a, ZrFPoint::Apex), b1 = Fp(b, ZrFPoint::Apex);
    EXPECT_EQ(a1.index, ArgMax(y, 0, 650));
    EXPECT_EQ(b1.index, ArgMax(y, 650, 800));
    const ZrFPoint valley = EndOf(a);
    EXPECT_EQ(valley.type, ZrFPoint::Valley);
    EXPECT_EQ(valley.index, ArgMin(y, a1.index, b1.index));
    EXPECT_EQ(Fp(b, ZrFPoint::Start).index, valley.index);
    EXPECT_EQ(EndOf(b).type, ZrFPoint::End);

    ASSERT_EQ(r.chrom->GetPeakShapes().size(), 1u);
    ZrPeakShape* group = r.chrom->GetPeakShapes()[0];
    EXPECT_EQ(group->GetType(), 2);
    // Each peak's area is measured against the group's line at its ends.
    ZrFPoint S = Fp(a, ZrFPoint::Start), E = EndOf(b);
    auto onLine = [&](ZrFPoint p) {
        p.y = S.y + (E.y - S.y) * (p.index - S.index) / (E.index - S.index);
        return p;
    };
    EXPECT_NEAR(a->Area, PartArea(y, onLine(S), onLine(valley)), 1e-9);
    EXPECT_NEAR(b->Area, PartArea(y, onLine(valley), onLine(E)), 1e-9);
    EXPECT_NEAR(a->Area + b->Area, 16 * s * kSqrt2Pi, 0.01 * 16 * s * kSqrt2Pi);

    EXPECT_NEAR(a->GetResolution(),
                1.18 * (b->RetainTime - a->RetainTime) / (a->WidthHalfHeight + b->WidthHalfHeight),
                1e-12);
    EXPECT_NEAR(a->GetResolution(), 1.18 * 0.25 / (2 * 2.3548 * s), 0.1);
    EXPECT_DOUBLE_EQ(b->GetResolution(), 0.0);
    EXPECT_NEAR(a->GetAreaPercent() + b->GetAreaPercent(), 1.0, 1e-12);
    EXPECT_NEAR(a->GetAreaPercent(), a->Area / (a->Area + b->Area), 1e-12);
}

// A small peak on the tail of a large one: the tail's valley parts them,
// and the common line from the large peak's start to the small one's end
// never cuts the signal, so they stay one group.
TEST(PeakDetection, RiderOnATailIsPartedAtItsValley)
{
    const auto y = Sample(kHz, 5, [&](double t) {
        return 0.001 * t + Gauss(t, 10, 2.0, 0.1) + Gauss(t, 1, 2.35, 0.03);
    });
    auto r = Integrate(y);
    ASSERT_EQ(r.peaks.size(), 2u);
    ZrPeak* main = r.peaks[0];
    ZrPeak* rider = r.peaks[1];
    const ZrFPoint m1 = Fp(main, ZrFPoint::Apex), r1 = Fp(rider, ZrFPoint::Apex);
    EXPECT_EQ(m1.index, 600);
    EXPECT_EQ(r1.index, ArgMax(y, 680, 750));
    const ZrFPoint valley = EndOf(main);
    EXPECT_EQ(valley.type, ZrFPoint::Valley);
    EXPECT_EQ(valley.index, ArgMin(y, m1.index, r1.index));
    ASSERT_EQ(r.chrom->GetPeakShapes().size(), 1u);
    EXPECT_EQ(r.chrom->GetPeakShapes()[0]->GetType(), 2);
    // The rider's share holds its own area and the tail below it.
    const double own = 1 * 0.03 * kSqrt2Pi;
    EXPECT_GT(rider->Area, own);
    EXPECT_LT(rider->Area, own + 10 * 0.1 * kSqrt2Pi * 0.01);
    EXPECT_NEAR(main->Area + rider->Area, 10 * 0.1 * kSqrt2Pi + own, 0.01 * 10 * 0.1 * kSqrt2Pi);
}

// A dip is a peak only inside a range that allows negative peaks; there
// only negative starts count, and the range's end closes the peak.
TEST(PeakDetection, NegativePeakInsideANegativeRange)
{
    const auto y = Sample(kHz, 5, [&](double t) {
        return 0.001 * t + Gauss(t, 8, 1.5, 0.05) - Gauss(t, 5, 3.0, 0.05);
    });
    auto without = Integrate(y);
    ASSERT_EQ(without.peaks.size(), 1u);
    EXPECT_EQ(Fp(without.peaks[0], ZrFPoint::Apex).index, 450);

    auto with = Integrate(y, [](IntegralInfo& m) {
        auto* op = new ZrIntegralOp(ChromOp_Negative);
        op->SetPointA(ZrFPoint(750, 2.5, 0, ZrFPoint::None));
        op->SetPointB(ZrFPoint(945, 3.151, 0, ZrFPoint::None));
        m.AddOrUpdateOp("", op);
    });
    ASSERT_EQ(with.peaks.size(), 2u);
    ZrPeak* dip = with.peaks[1];
    EXPECT_TRUE(dip->IsNegativePeak());
    EXPECT_EQ(Fp(dip, ZrFPoint::Apex).index, 900);
    EXPECT_GE(Fp(dip, ZrFPoint::Start).index, 750);
    // Still rising steeply when the range ends: closed at the first point
    // past it (946), the end RisingTrend points further.
    EXPECT_EQ(EndOf(dip).index, 946 + 3);
    const ZrFPoint s = Fp(dip, ZrFPoint::Start), a = Fp(dip, ZrFPoint::Apex);
    EXPECT_NEAR(dip->Area, PartArea(y, s, EndOf(dip)), 1e-9);
    EXPECT_NEAR(dip->Height, PartHeight(a, s, EndOf(dip)), 1e-9);
    EXPECT_GT(dip->Area, 0.9 * 5 * 0.05 * kSqrt2Pi);
}

// Two integration ranges: only the peaks inside them are detected.
TEST(PeakDetection, TwoTimedRangesLimitDetection)
{
    const auto y = Sample(kHz, 5, [&](double t) {
        double v = 0.001 * t;
        for (double c : {1.0, 2.0, 3.0, 4.0})
            v += Gauss(t, 5, c, 0.05);
        return v;
    });
    EXPECT_EQ(Integrate(y).peaks.size(), 4u);
    auto r = Integrate(y, [](IntegralInfo& m) {
        for (auto [a, b] : {std::pair{0.5, 1.5}, std::pair{2.5, 3.5}}) {
            auto* op = new ZrIntegralOp(ChromOp_Range);
            op->SetPointA(ZrFPoint(0, a, 0, ZrFPoint::None));
            op->SetPointB(ZrFPoint(0, b, 0, ZrFPoint::None));
            m.AddOrUpdateOp("", op);
        }
    });
    ASSERT_EQ(r.peaks.size(), 2u);
    EXPECT_EQ(Fp(r.peaks[0], ZrFPoint::Apex).index, 300);
    EXPECT_EQ(Fp(r.peaks[1], ZrFPoint::Apex).index, 900);
    for (ZrPeak* p : r.peaks) {
        EXPECT_GE(Fp(p, ZrFPoint::Start).x, 0.5);
        EXPECT_LE(EndOf(p).x, 3.5);
    }
}

// A steep drifting baseline: the height is the perpendicular distance from
// the apex to the sloped baseline in (time, value), the area stays the
// Gaussian's.
TEST(PeakDetection, DriftingBaselineGivesPerpendicularHeight)
{
    const double drift = 0.3;
    const auto y = Sample(kHz, 5, [&](double t) { return drift * t + Gauss(t, 10, 2.0, 0.05); });
    auto r = Integrate(y, [](IntegralInfo& m) { m.Slope = 0.5; });
    ASSERT_EQ(r.peaks.size(), 1u);
    ZrPeak* p = r.peaks[0];
    const ZrFPoint s = Fp(p, ZrFPoint::Start), a = Fp(p, ZrFPoint::Apex), e = EndOf(p);
    EXPECT_EQ(s.index, ExpectedPositiveStart(y, 0.5 / kPpm, 3, 0));
    EXPECT_NEAR(p->Height, PartHeight(a, s, e), 1e-9);
    EXPECT_NEAR(p->Height, 10 / std::sqrt(1 + drift * drift), 0.1);
    EXPECT_NEAR(p->Area, PartArea(y, s, e), 1e-9);
    EXPECT_NEAR(p->Area, 10 * 0.05 * kSqrt2Pi, 0.02 * 10 * 0.05 * kSqrt2Pi);
}

// Noise: the peak is still found once, near its place and size; the
// noise's own blips fall below the minimum area.
TEST(PeakDetection, NoisyGaussianIsFoundOnce)
{
    std::mt19937 rng(17);
    std::normal_distribution<double> noise(0.0, 0.01);
    auto y = Sample(kHz, 5, [&](double t) { return Gauss(t, 10, 2.0, 0.05); });
    for (double& v : y)
        v += noise(rng);
    auto r = Integrate(y, [](IntegralInfo& m) { m.Slope = 5; });
    ASSERT_EQ(r.peaks.size(), 1u);
    ZrPeak* p = r.peaks[0];
    const ZrFPoint s = Fp(p, ZrFPoint::Start), a = Fp(p, ZrFPoint::Apex), e = EndOf(p);
    EXPECT_NEAR(a.index, 600, 3);
    EXPECT_NEAR(p->Area, PartArea(y, s, e), 1e-9);
    EXPECT_NEAR(p->Height, PartHeight(a, s, e), 1e-9);
    EXPECT_NEAR(p->Area, 10 * 0.05 * kSqrt2Pi, 0.1 * 10 * 0.05 * kSqrt2Pi);
    EXPECT_GT(p->WidthHalfHeight, 0.0);
}

// Minimum height drops a small peak; the kept peak before it ends with an
// end point.
TEST(PeakDetection, MinimumHeightDropsSmallPeaks)
{
    const auto y = Sample(kHz, 5, [&](double t) {
        return 0.001 * t + Gauss(t, 10, 1.5, 0.05) + Gauss(t, 0.5, 3.0, 0.05);
    });
    EXPECT_EQ(Integrate(y).peaks.size(), 2u);
    auto r = Integrate(y, [](IntegralInfo& m) { m.MinHeight = 1.0; });
    ASSERT_EQ(r.peaks.size(), 1u);
    EXPECT_EQ(Fp(r.peaks[0], ZrFPoint::Apex).index, 450);
    EXPECT_EQ(EndOf(r.peaks[0]).type, ZrFPoint::End);
}

// Fewer than ten display points are not integrated; ten are.
TEST(PeakDetection, TenPointsAreIntegratedNineAreNot)
{
    for (int n : {9, 10}) {
        std::unique_ptr<IC_Chromatogram> chrom(MakeChrom(std::vector<double>(n, 1.0), kHz));
        chrom->GetPeaks().push_back(new ZrPeak());
        chrom->PeakIntegral(false, false);
        EXPECT_EQ(chrom->GetPeaks().size(), n == 9 ? 1u : 0u) << n << " points";
    }
}
