#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/CalibTestKit.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/IC_CalibrateData_Chrom.h"
#include "ZrCDS/Calibration/ZrCalibrateAg.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"

using calibkit::Compound;
using calibkit::Entry;

namespace {

// A calibration with one external-standard compound "A" at 4 min whose
// level i has the response responses[i] and concentration concents[i].
struct OneCompound {
    IC_CalibrateData cal;
    ZrCompoundInfo* a;

    OneCompound(const std::vector<double>& concents, const std::vector<double>& responses,
                int fit, int origin, int weight = 0)
    {
        a = Compound("A", 4.0, static_cast<int>(concents.size()), concents);
        QuantitativeInfo& s = a->GetQuantitativeInfo();
        s.CurveFitType = fit;
        s.Origin = origin;
        s.WeightMethod = weight;
        for (size_t i = 0; i < responses.size(); ++i)
            a->AddChrom(Entry("s" + std::to_string(i), static_cast<int>(i) + 1, 1,
                              {{4.0, responses[i]}}));
        cal.AddCompound(a);
    }
};

// Independent weighted polynomial fit: Cramer's rule on the normal equations.
std::vector<long double> WeightedFit(const std::vector<double>& x, const std::vector<double>& y,
                                     const std::vector<double>& w, int degree)
{
    const int n = degree + 1;
    long double m[4][4] = {}, v[4] = {};
    for (size_t i = 0; i < x.size(); ++i)
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c)
                m[r][c] += w[i] * std::pow((long double)x[i], r + c);
            v[r] += w[i] * std::pow((long double)x[i], r) * y[i];
        }
    auto det = [n](long double a[4][4]) {
        if (n == 2)
            return a[0][0] * a[1][1] - a[0][1] * a[1][0];
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const long double d = det(m);
    std::vector<long double> out;
    for (int k = 0; k < n; ++k) {
        long double t[4][4];
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                t[r][c] = c == k ? v[r] : m[r][c];
        out.push_back(det(t) / d);
    }
    return out;
}

// A calculation stores the calibration: every test has its database.
class IC_CalibrateDataTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.Ok()) << db.Error(); }

    TestDatabase db;
};

}  // namespace

TEST_F(IC_CalibrateDataTest, FitsByCurveTypeAndOrigin)
{
    struct Case {
        const char* what;
        std::vector<double> conc, resp;
        int fit, origin;
        double k3, k2, k, b, r;
    };
    // Hand values: the noisy line has x mean 2, y mean 13/3, Sxy 5, Sxx 2;
    // with the origin added x mean 1, y mean 8/3, Sxy 5, Sxx 2; through
    // zero k = sum(xy)/sum(x^2) = 13/5.
    const Case cases[] = {
        {"exact line", {1, 2, 3}, {3, 5, 7}, 0, 0, 0, 0, 2, 1, 1},
        {"noisy line", {1, 2, 3}, {2, 4, 7}, 0, 0, 0, 0, 2.5, -2.0 / 3,
         std::sqrt(1 - (1.0 / 6) / (38.0 / 3))},
        {"origin as a point", {1, 2}, {3, 5}, 0, 1, 0, 0, 2.5, 1.0 / 6,
         std::sqrt(1 - (1.0 / 6) / (114.0 / 9))},
        {"through zero", {1, 2}, {3, 5}, 0, 2, 0, 0, 2.6, 0,
         std::sqrt(1 - (0.16 + 0.04) / 2.0)},
        {"point to point keeps a line", {1, 2, 3}, {3, 5, 7}, 3, 0, 0, 0, 2, 1, 1},
        {"quadratic", {1, 2, 3, 4}, {3.5, 7, 11.5, 17}, 1, 0, 0, 0.5, 2, 1, 1},
        {"cubic", {1, 2, 3, 4, 5}, {4.6, 6.8, 9.2, 12.4, 17}, 2, 0, 0.1, -0.5, 3, 2, 1},
        {"single level through zero", {2}, {6}, 0, 0, 0, 0, 3, 0, 1},
    };
    for (const Case& c : cases) {
        OneCompound f(c.conc, c.resp, c.fit, c.origin);
        ASSERT_TRUE(f.cal.Calc()) << c.what << ": " << f.cal.GetLastError();
        EXPECT_NEAR(f.a->k3, c.k3, 1e-9) << c.what;
        EXPECT_NEAR(f.a->k2, c.k2, 1e-9) << c.what;
        EXPECT_NEAR(f.a->k, c.k, 1e-9) << c.what;
        EXPECT_NEAR(f.a->b, c.b, 1e-9) << c.what;
        EXPECT_NEAR(f.a->r, c.r, 1e-6) << c.what;   // r is taken in single precision
        EXPECT_TRUE(f.cal.BCalculate);
    }
}

TEST_F(IC_CalibrateDataTest, TooFewLevelsFailTheCompoundWithAMessage)
{
    struct Case {
        int fit, origin;
        std::vector<double> conc;
    };
    const Case cases[] = {{2, 0, {1, 2}}, {2, 2, {1, 2}}, {1, 0, {1, 2}}, {0, 0, {1, 0}}};
    for (const Case& c : cases) {
        calibkit::Messages messages;
        OneCompound f(c.conc, {3, 5}, c.fit, c.origin);
        if (c.conc[1] == 0)   // the second level was not found
            f.a->GetChroms().back()->GetPeaks()[0]->RetainTime = 9.0;
        f.a->k = 42;
        EXPECT_FALSE(f.cal.Calc()) << c.fit;
        EXPECT_FALSE(f.cal.BCalculate);
        EXPECT_EQ(f.a->k, 42);
        ASSERT_EQ(messages.texts.size(), 1u) << c.fit;
        EXPECT_NE(messages.texts[0].find("校准点数不足"), std::string::npos);
    }
}

TEST_F(IC_CalibrateDataTest, CalcRunsOnlyWhenChangedOrNotCalculated)
{
    OneCompound f({1, 2}, {3, 5}, 0, 0);
    EXPECT_TRUE(f.cal.Calc());
    EXPECT_FALSE(f.cal.Calc());
    EXPECT_TRUE(f.cal.ReCalc());
}

TEST_F(IC_CalibrateDataTest, WeightingIsWeightedLeastSquaresOnRawAxes)
{
    const std::vector<double> conc{1, 2, 4, 8}, resp{2.2, 3.9, 8.5, 15.6};
    for (int weight = 1; weight <= 4; ++weight)
        for (int fit : {0, 1}) {
            OneCompound f(conc, resp, fit, 0, weight);
            ASSERT_TRUE(f.cal.Calc()) << f.cal.GetLastError();
            std::vector<double> w;
            for (size_t i = 0; i < conc.size(); ++i) {
                const double v = weight == 1 || weight == 3 ? resp[i] : conc[i];
                w.push_back(weight <= 2 ? 1 / v : 1 / (v * v));
            }
            const auto want = WeightedFit(conc, resp, w, fit == 0 ? 1 : 2);
            EXPECT_NEAR(f.a->b, (double)want[0], 1e-9) << weight << "/" << fit;
            EXPECT_NEAR(f.a->k, (double)want[1], 1e-9) << weight << "/" << fit;
            if (fit == 1)
                EXPECT_NEAR(f.a->k2, (double)want[2], 1e-9) << weight;
        }
    // Exactly proportional points give the raw line, whatever the weights:
    // response 20 is concentration 2 (not 20 from a rescaled axis).
    for (int weight = 0; weight <= 4; ++weight) {
        OneCompound f({1, 2, 4}, {10, 20, 40}, 0, 0, weight);
        ASSERT_TRUE(f.cal.Calc());
        EXPECT_NEAR(f.cal.CalcConcent(f.a, 20, 0), 2.0, 1e-9) << weight;
    }
}

TEST_F(IC_CalibrateDataTest, ConcentrationOfAResponsePerCurveType)
{
    struct Case {
        int fit;
        double k3, k2, k, b, y, want;
    };
    // A response the curve cannot give, or a curve that was never
    // calculated, is not quantified; never a number, never below 0.
    const double none = kNotQuantified;
    const Case cases[] = {
        {0, 0, 0, 2, 1, 5, 2},     {0, 0, 0, 2, 1, 0.5, 0},  // below the curve
        {1, 0, 1, 0, 0, 4, 2},     {1, 0, -1, 4, 0, 3, 1},
        {1, 0, 1, 0, 5, 1, none},                             // no real root
        {1, 0, -1, 4, 0, 5, none},                            // above the top of the curve
        {1, 0, 1, 2, 1, 0.25, 0},                             // both roots below 0
        {2, 1, 0, 0, 0, 8, 2},     {2, 0.1, -0.5, 3, 2, 17, 5},
        {0, 0, 0, 0, 0, 5, none},  {1, 0, 0, 0, 0, 5, none}, // never calculated
        {2, 0, 0, 0, 0, 5, none},
        {0, 0, 0, 1e-300, 0, 1e10, none},                    // no finite value
        {9, 0, 0, 2, 1, 5, none},
    };
    for (const Case& c : cases) {
        ZrCompoundInfo a;
        a.GetQuantitativeInfo().CurveFitType = c.fit;
        a.k3 = c.k3;
        a.k2 = c.k2;
        a.k = c.k;
        a.b = c.b;
        IC_CalibrateData cal;
        EXPECT_NEAR(cal.CalcConcent(&a, c.y, 0), c.want, 1e-9) << c.fit << " y " << c.y;
    }
}

TEST_F(IC_CalibrateDataTest, PointToPointConcentrations)
{
    const std::vector<ZrCaliPoint> p{{10, 1}, {20, 2}, {40, 3}};
    const std::pair<double, double> cases[] = {{30, 2.5}, {50, 3.5}, {5, 0.5}, {10, 1}, {20, 2}};
    for (auto [y, want] : cases)
        EXPECT_DOUBLE_EQ(PointToPointConcent(p, y), want) << y;
    EXPECT_EQ(PointToPointConcent({}, 5), -1);
    EXPECT_DOUBLE_EQ(PointToPointConcent({{10, 1}}, 30), 3);

    OneCompound f({1, 2, 3}, {10, 20, 40}, 3, 0);
    ASSERT_TRUE(f.cal.Calc());
    EXPECT_DOUBLE_EQ(f.cal.CalcConcent(f.a, 30, 0), 2.5);
}

TEST_F(IC_CalibrateDataTest, QuantifiesUnknownsAndStandards)
{
    OneCompound f({1, 2}, {3, 5}, 0, 0);   // y = 2x + 1
    ASSERT_TRUE(f.cal.Calc());
    IC_Chromatogram* u = calibkit::Chrom("u", 0, {{4.0, 9}});
    IC_Chromatogram* s = calibkit::Chrom("s", 1, {{4.0, 9}});
    f.a->GetChroms()[1]->m_guid = s->m_guid;   // s is the level-2 standard
    f.a->IdentifyPeaks();
    f.cal.CalcUnstd({u, s, u}, false);
    f.cal.CalcUnstd({u}, false);
    EXPECT_EQ(f.cal.GetCaribrateChromsUnknow().size(), 2u);   // one entry per chromatogram
    IC_CalibrateData_Chrom_Peak* pu = f.cal.GetCalibrateChromPeakByName(u->m_guid, "A");
    IC_CalibrateData_Chrom_Peak* ps = f.cal.GetCalibrateChromPeakByName(s->m_guid, "A");
    ASSERT_TRUE(pu && ps);
    EXPECT_DOUBLE_EQ(pu->Y, 4);
    EXPECT_DOUBLE_EQ(pu->ResponseFactor, 4.0 / 9);
    EXPECT_EQ(pu->YUnit, "mg/L");
    EXPECT_DOUBLE_EQ(ps->Y, 2);   // known level concentration
    EXPECT_EQ(f.cal.GetCalibrateChromUnStd(u->m_guid)->CalibrateLevel, 0);
    EXPECT_EQ(f.cal.GetCalibrateChromUnStd(s->m_guid)->CalibrateLevel, -1);
    s->SetCalcStd(true);
    f.cal.CalcUnstd({s}, false);
    EXPECT_DOUBLE_EQ(f.cal.GetCalibrateChromPeakByName(s->m_guid, "A")->Y, 4);

    // A standard run that is not one of the levels (yet) has no known
    // concentration, calculated curve or not: not quantified, never 0.
    for (bool calculated : {true, false}) {
        f.cal.BCalculate = calculated;
        IC_Chromatogram* other = calibkit::Chrom("s3", 1, {{4.0, 9}});
        f.cal.CalcUnstd({other}, false);
        IC_CalibrateData_Chrom_Peak* po = f.cal.GetCalibrateChromPeakByName(other->m_guid, "A");
        ASSERT_NE(po, nullptr);
        EXPECT_EQ(po->Y, kNotQuantified) << calculated;
        EXPECT_EQ(po->ResponseFactor, 0) << calculated;
    }
}

TEST_F(IC_CalibrateDataTest, InternalStandardAmountFallbackAndZeroResponse)
{
    // IS at 2 min (4 units per standard), A at 5 min with 1 and 2 units:
    // ratio points (0.5, 0.25), (1, 0.5): response ratio = 2 * amount ratio.
    IC_CalibrateData cal;
    ZrCompoundInfo* is = Compound("IS", 2.0, 2, {4, 4});
    is->TargetType = TARGET_ISTD;
    ZrCompoundInfo* a = Compound("A", 5.0, 2, {1, 2});
    a->GetQuantitativeInfo().QuantifyType = 2;
    for (int level : {1, 2}) {
        const std::string guid = "istd-std" + std::to_string(level);
        is->AddChrom(Entry(guid, level, 1, {{2.0, 20}}));
        a->AddChrom(Entry(guid, level, 1, {{5.0, 10.0 * level}}));
    }
    cal.AddCompound(a);
    cal.AddCompound(is);
    ASSERT_TRUE(cal.Calc()) << cal.GetLastError();
    EXPECT_NEAR(a->k, 2, 1e-12);
    EXPECT_NEAR(a->b, 0, 1e-12);

    struct Case {
        double istdArea, istdVol, want;
    };
    // Response ratio 15/10 -> amount ratio 0.75, times the amount 3; without
    // an amount on the peak the IS level-1 concentration 4; no IS response:
    // not quantified.
    const Case cases[] = {{10, 3, 2.25}, {10, 0, 3}, {0, 3, kNotQuantified}};
    for (const Case& c : cases) {
        IC_Chromatogram* u = calibkit::Chrom("u", 0, {{2.0, c.istdArea, 0, "", c.istdVol}, {5.0, 15}});
        cal.CalcUnstd({u}, false);
        IC_CalibrateData_Chrom_Peak* p = cal.GetCalibrateChromPeakByName(u->m_guid, "A");
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->Y, c.want, 1e-12) << c.istdArea << "/" << c.istdVol;
    }
}

TEST_F(IC_CalibrateDataTest, UncalculatedCalibrationQuantifiesNothing)
{
    // A curve that is there but was never calculated and stored, and one
    // never calculated at all: not quantified, whatever the response.
    for (double k : {2.0, 0.0}) {
        OneCompound f({1, 2}, {3, 5}, 0, 0);
        f.a->k = k;
        f.a->IdentifyPeaks();
        IC_Chromatogram* u = calibkit::Chrom("u", 0, {{4.0, 9}});
        f.cal.CalcUnstd({u}, false);
        IC_CalibrateData_Chrom_Peak* p = f.cal.GetCalibrateChromPeakByName(u->m_guid, "A");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Y, kNotQuantified) << k;
        EXPECT_EQ(p->ResponseFactor, 0) << k;
        // Once calculated, the same chromatogram has its number.
        ASSERT_TRUE(f.cal.Calc());
        f.cal.CalcUnstd({u}, false);
        EXPECT_DOUBLE_EQ(f.cal.GetCalibrateChromPeakByName(u->m_guid, "A")->Y, 4) << k;
    }
}

TEST_F(IC_CalibrateDataTest, OnePeakGoesToOneCompound)
{
    // Bromide expected at 9.70, nitrate at 10.00 (windows 5 %: both hold
    // 9.70); the sample has bromide only. In either compound order the peak
    // is bromide's and nitrate has no record.
    for (bool nitrateFirst : {false, true}) {
        SCOPED_TRACE(nitrateFirst);
        IC_CalibrateDataMgr* mgr = IC_CalibrateDataMgr::GetInstance();
        IC_CalibrateData& cal = *mgr->CreateCalibrateData();
        ZrCompoundInfo* br = Compound("Br", 9.70, 1, {2});
        ZrCompoundInfo* no3 = Compound("NO3", 10.00, 1, {5});
        br->AddChrom(Entry("s-br", 1, 1, {{9.70, 20}}));
        no3->AddChrom(Entry("s-no3", 1, 1, {{10.00, 25}}));
        if (nitrateFirst) {
            cal.AddCompound(no3);
            cal.AddCompound(br);
        } else {
            cal.AddCompound(br);
            cal.AddCompound(no3);
        }
        ASSERT_TRUE(cal.Calc()) << cal.GetLastError();   // Br: 10 per unit, NO3: 5
        IC_Chromatogram* u = calibkit::Chrom("u", 0, {{9.71, 30}});
        cal.CalcUnstd({u}, false);
        IC_CalibrateData_Chrom* entry = cal.GetCalibrateChromUnStd(u->m_guid);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetPeaks().size(), 1u);   // the peak recorded once
        IC_CalibrateData_Chrom_Peak* p = cal.GetCalibrateChromPeak(u->m_guid, u->GetPeaks()[0]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_name, "Br");
        EXPECT_DOUBLE_EQ(p->Y, 3);
        EXPECT_EQ(cal.GetCalibrateChromPeakByName(u->m_guid, "NO3"), nullptr);
        // The chromatogram names its peak by the calibration.
        u->SetCalibrateGuid(cal.m_guid);
        EXPECT_EQ(u->GetPeakName(u->GetPeaks()[0]), "Br");
        ASSERT_TRUE(mgr->DeleteCalibrateData(&cal));
    }
}

TEST_F(IC_CalibrateDataTest, AStandardWithoutItsCompoundTakesNoNeighboursPeak)
{
    // A bromide standard (peak at 9.71) chosen for nitrate too: nitrate's
    // window holds 9.71, but the peak is bromide's.
    calibkit::Messages messages;
    IC_CalibrateData& cal = *IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    ZrCompoundInfo* br = Compound("Br", 9.70, 1, {2});
    ZrCompoundInfo* no3 = Compound("NO3", 10.00, 1, {5});
    cal.AddCompound(br);
    cal.AddCompound(no3);
    IC_Chromatogram* standard = calibkit::Chrom("s-br", 1, {{9.71, 30}});
    const std::vector<ZrCompoundInfo*> compounds = cal.CopyCompounds();
    EXPECT_EQ(no3->CreateCalibrateChrom(standard, 1, &compounds), nullptr);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "所选谱图 s-br 未找到该化合物NO3");
    std::unique_ptr<IC_CalibrateData_Chrom> entry(br->CreateCalibrateChrom(standard, 1, &compounds));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->GetPeaks().size(), 1u);
    EXPECT_DOUBLE_EQ(entry->GetPeaks()[0]->Area, 30);
    // A copy of the compound under edit still finds its own peak.
    ZrCompoundInfo copy;
    copy.CopyFrom(br);
    std::unique_ptr<IC_CalibrateData_Chrom> fromCopy(copy.CreateCalibrateChrom(standard, 1, &compounds));
    EXPECT_NE(fromCopy, nullptr);
    ASSERT_TRUE(IC_CalibrateDataMgr::GetInstance()->DeleteCalibrateData(&cal));
}

TEST_F(IC_CalibrateDataTest, InternalStandardMissingIsReported)
{
    calibkit::Messages messages;
    IC_CalibrateData cal;
    ZrCompoundInfo* a = Compound("A", 5.0, 1, {1});
    a->GetQuantitativeInfo().QuantifyType = 2;
    a->AddChrom(Entry("x", 1, 1, {{5.0, 10}}));
    cal.AddCompound(a);
    EXPECT_FALSE(cal.Calc());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "未指定内标物");
    ZrCompoundInfo* is = Compound("IS", 2.0, 1, {4});
    is->TargetType = TARGET_ISTD;
    cal.AddCompound(is);
    EXPECT_FALSE(cal.Calc());
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[1], "A所选谱图x未找到标准内标物，不参与校准计算。");
}

TEST_F(IC_CalibrateDataTest, LookupsAndSafePictureName)
{
    IC_CalibrateData cal;
    ZrCompoundInfo* a = Compound("A", 4.0, 1, {1});
    ZrCompoundInfo* b = Compound("B", 6.0, 1, {1});
    ZrCompoundInfo* c = Compound("../x/y", 5.0, 1, {1});
    for (ZrCompoundInfo* x : {a, b, c})
        x->GetQuantitativeInfo().WindowValue = 25;
    cal.AddCompound(a);
    cal.AddCompound(b);
    cal.AddCompound(c);
    EXPECT_EQ(cal.GetCompoundQuality(4.1), a);
    EXPECT_EQ(cal.GetCompoundQuality(5.5), b);   // equal distance to the later "../x/y"
    EXPECT_EQ(cal.GetCompoundQuality(1.0), nullptr);
    EXPECT_EQ(cal.GetCompoundByName("B"), b);
    const std::string path = cal.GetTempJpgPath(c);
    EXPECT_EQ(path.find("/x/"), std::string::npos);
    EXPECT_EQ(path.find(".."), std::string::npos);
    EXPECT_NE(path.find(cal.m_guid + "___x_y5.000000.emf"), std::string::npos) << path;
    EXPECT_TRUE(cal.GetTempJpgPath(nullptr).empty());
}
