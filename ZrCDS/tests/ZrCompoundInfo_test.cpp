/*
 * Follows one compound's calibration from picking its peak in an entry, through giving that peak a
 * response and a concentration, to averaged points, the equation text and a change of the level
 * count. Compound takes name, expected time, level count and concentrations; Entry takes name,
 * level, a type in which 3 is a blank, and records of time, area, height and forced name.
 * IdentifyPeaks runs after the entries are added and before points are built, because the points
 * come from the assigned peaks.
 */
#include <gtest/gtest.h>

#include <memory>

#include "support/CalibTestKit.h"
#include "ZrCDS/Calibration/ZrCalibrateAg.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"

using calibkit::Compound;
using calibkit::Entry;

// The limits need no tolerance because bounds such as 4 - 4 * 0.25 = 3 are exact in binary. 5 % of
// 5 min gives 4.75..5.25, so 5.2 is in and 5.3 is out.
TEST(ZrCompoundInfo, IdentificationWindowIncludesBothBounds)
{
    struct Case {
        int type;
        double window, band, expected, t;
        bool in;
    };
    // Relative 25 % of 4 min is 3..5; an absolute band of 0.25 min is 3.75..4.25.
    const Case cases[] = {
        {0, 25, 0, 4, 3.0, true},    {0, 25, 0, 4, 5.0, true},    {0, 25, 0, 4, 2.999, false},
        {0, 25, 0, 4, 5.001, false}, {1, 0, 0.25, 4, 3.75, true}, {1, 0, 0.25, 4, 4.25, true},
        {1, 0, 0.25, 4, 3.74, false}, {2, 0, 0.25, 4, 4.26, false},
        {0, 5, 0, 5, 5.2, true},     {0, 5, 0, 5, 5.3, false},
    };
    for (const Case& c : cases) {
        QuantitativeInfo s;
        s.QualitativeType = c.type;
        s.WindowValue = c.window;
        s.BandValue = c.band;
        EXPECT_EQ(IsRetentionTimeInWindow(s, c.t, c.expected), c.in)
            << "type " << c.type << " t " << c.t;
    }
}

TEST(ZrCompoundInfo, PeakChoiceByForcedNameThenNearestTime)
{
    struct Case {
        const char* what;
        std::vector<calibkit::Rec> records;
        int chosen;   // index of the record, -1 none
    };
    // The window in every row is 25 % of 4.0, that is 3..5. The peak forced to A is taken at 9.0,
    // so a forced name bypasses the window, while one forced to B is skipped even at distance 0.
    const Case cases[] = {
        {"nearest wins", {{3.9, 1}, {4.05, 2}, {4.3, 3}}, 1},
        {"equal distance: first", {{3.5, 1}, {4.5, 2}}, 0},
        {"other compound's forced name never by time", {{4.0, 1, 0, "B"}, {4.5, 2}}, 1},
        {"own forced name beats time", {{4.0, 1}, {9.0, 2, 0, "A"}}, 1},
        {"outside the window", {{2.0, 1}, {6.5, 2}}, -1},
        {"bound is inside", {{3.0, 1}}, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZrCompoundInfo> a(Compound("A", 4.0, 1, {1}));
        a->GetQuantitativeInfo().WindowValue = 25;
        std::unique_ptr<IC_CalibrateData_Chrom> e(Entry("e", 1, 1, c.records));
        IC_CalibrateData_Chrom_Peak* want = c.chosen < 0 ? nullptr : e->GetPeaks()[c.chosen];
        EXPECT_EQ(FindCompoundPeak(a.get(), e.get()), want) << c.what;
    }
}

TEST(ZrCompoundInfo, AssignTakesAreaOrHeightAndTheLevelConcentration)
{
    for (int base : {0, 1}) {
        // Levels count from 1 and the list from 0, so an entry at level 2 takes the concentration
        // 0.125.
        std::unique_ptr<ZrCompoundInfo> a(Compound("A", 4.0, 3, {0.005, 0.125, 1.5}));
        a->GetQuantitativeInfo().ResponseBase = base;
        a->TargetType = TARGET_REFERENCE;
        std::unique_ptr<IC_CalibrateData_Chrom> e(Entry("e", 2, 1, {{4.0, 12.5, 3.25}}));
        ASSERT_TRUE(AssignCompoundPeak(a.get(), e.get()));
        const IC_CalibrateData_Chrom_Peak* p = e->GetPeaks()[0];
        EXPECT_EQ(p->X, base == 0 ? 12.5 : 3.25);
        EXPECT_EQ(p->Y, 0.125);   // full precision of the level concentration
        EXPECT_EQ(p->m_name, "A");
        EXPECT_TRUE(p->bCalc);
        EXPECT_EQ(p->TargetType, TARGET_REFERENCE);
        EXPECT_EQ(p->ResponseBase, base);
    }
}

TEST(ZrCompoundInfo, BlankSubtractionNeverGoesNegative)
{
    std::unique_ptr<ZrCompoundInfo> a(Compound("A", 4.0, 3, {0, 1, 2}));
    a->AddChrom(Entry("b1", 1, 3, {{4.0, 4}}));
    a->AddChrom(Entry("b2", 1, 3, {{4.0, 6}}));
    a->AddChrom(Entry("s2", 2, 1, {{4.0, 3}}));
    a->IdentifyPeaks();
    // Only the blanks count: (4 + 6) / 2 = 5. With the 3 of s2 the mean would be 4.33.
    EXPECT_DOUBLE_EQ(a->GetBlankResponse(), 5.0);
    EXPECT_EQ(a->EraseBlank(12), 12);   // subtraction off
    a->GetQuantitativeInfo().BEraseEmpty = true;
    // 12 - 5 = 7 and 5.5 - 5 = 0.5 are kept as they are, while 3 - 5 = -2 is raised to 0.
    const std::pair<double, double> cases[] = {{12, 7}, {3, 0}, {5, 0}, {5.5, 0.5}};
    for (auto [v, want] : cases)
        EXPECT_DOUBLE_EQ(a->EraseBlank(v), want) << v;
    std::vector<ZrCaliPoint> points;
    ZrCalibrateAg_STD::BuildPoints(a.get(), points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[1].x, 0.0);   // level 2 response 3 minus blank 5
}

TEST(ZrCompoundInfo, OneAveragedPointPerLevelInRisingOrder)
{
    std::unique_ptr<ZrCompoundInfo> a(Compound("A", 4.0, 3, {1, 2, 4}));
    a->AddChrom(Entry("s3", 3, 1, {{4.0, 40}}));
    a->AddChrom(Entry("s2a", 2, 1, {{4.0, 10}}));
    a->AddChrom(Entry("s1", 1, 1, {{4.0, 5}}));
    a->AddChrom(Entry("s2b", 2, 1, {{4.0, 14}}));
    a->AddChrom(Entry("s3b", 3, 1, {{7.0, 99}}));   // no peak of A: no point
    a->IdentifyPeaks();
    std::vector<ZrCaliPoint> p;
    ZrCalibrateAg_STD::BuildPoints(a.get(), p);
    ASSERT_EQ(p.size(), 3u);
    // Level 2 is the mean (10 + 14) / 2 = 12. Level 3 stays 40 because s3b is left out of the
    // divisor too; counted as zero it would give 20. The entries were added from level 3 down, so
    // the rising order comes from BuildPoints.
    const double want[3][2] = {{5, 1}, {12, 2}, {40, 4}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(p[i].x, want[i][0]);
        EXPECT_DOUBLE_EQ(p[i].y, want[i][1]);
    }
}

TEST(ZrCompoundInfo, InternalStandardPointsAreRatiosAndNeedBothPeaks)
{
    std::unique_ptr<ZrCompoundInfo> a(Compound("A", 5.0, 3, {1, 2, 3}));
    std::unique_ptr<ZrCompoundInfo> is(Compound("IS", 2.0, 3, {4, 4, 4}));
    is->TargetType = TARGET_ISTD;
    a->AddChrom(Entry("c1", 1, 1, {{5.0, 10}}));
    a->AddChrom(Entry("c2", 2, 1, {{5.0, 30}}));
    a->AddChrom(Entry("c3", 3, 1, {{5.0, 50}}));
    is->AddChrom(Entry("c1", 1, 1, {{2.0, 20}}));
    is->AddChrom(Entry("c2", 2, 1, {{2.0, 20}}));
    is->AddChrom(Entry("c3", 3, 1, {{9.0, 20}}));   // the IS peak is missing here
    a->IdentifyPeaks();
    is->IdentifyPeaks();
    ZrCalibrateAg_ISTD calc;
    calc.SetCompounds(a.get(), is.get());
    std::vector<ZrCaliPoint> p;
    calc.GetPoints(p);
    ASSERT_EQ(p.size(), 2u);
    // The response is 10 / 20 and the concentration 1 / 4; the second point is 30 / 20 and 2 / 4.
    // c3 gives none, as its standard lies at 9.0 instead of 2.0.
    EXPECT_DOUBLE_EQ(p[0].x, 0.5);
    EXPECT_DOUBLE_EQ(p[0].y, 0.25);
    EXPECT_DOUBLE_EQ(p[1].x, 1.5);
    EXPECT_DOUBLE_EQ(p[1].y, 0.5);
}

TEST(ZrCompoundInfo, EquationTexts)
{
    struct Case {
        int fit;
        double k3, k2, k, b, r;
        std::wstring text;
    };
    // Fit 0 is the line, 3 the line through zero, 1 the quadratic and 2 the cubic; an unknown 7
    // gives an empty text. A negative constant becomes "- 2.5", but a negative higher term keeps
    // its sign behind the plus, as in "+ -0.5 * x^2".
    const Case cases[] = {
        {0, 0, 0, 2, 1, 1, L"y = 2 * x + 1"},
        {3, 0, 0, 2, 0, 1, L"y = 2 * x"},
        {0, 0, 0, 1.5, -2.5, 1, L"y = 1.5 * x - 2.5"},
        {1, 0, 0.5, 2, 1, 1, L"y = 0.5 * x^2 + 2 * x + 1"},
        {2, 0.1, -0.5, 3, 2, 1, L"y = 0.1 * x^3 + -0.5 * x^2 + 3 * x + 2"},
        {7, 0, 0, 2, 1, 1, L""},
    };
    for (const Case& c : cases) {
        ZrCompoundInfo a;
        a.GetQuantitativeInfo().CurveFitType = c.fit;
        a.k3 = c.k3;
        a.k2 = c.k2;
        a.k = c.k;
        a.b = c.b;
        EXPECT_EQ(a.GetEquation(), c.text) << c.fit;
    }
    ZrCompoundInfo a;
    a.k = 2;
    a.r = 0.9993994;
    EXPECT_EQ(a.GetEquationAndR(), L"y = 2 * x  \r\nr = 0.999399");
}

TEST(ZrCompoundInfo, LevelCountDropsEntriesAndKeepsConcentrations)
{
    EXPECT_EQ(ZrCompoundInfo().Concents, std::vector<double>(5, 0.0));   // five levels by default

    std::unique_ptr<ZrCompoundInfo> a(Compound("A", 4.0, 5, {1, 2, 3, 4, 5}));
    for (int level = 1; level <= 5; ++level)
        a->AddChrom(Entry("s" + std::to_string(level), level, 1, {{4.0, 1.0 * level}}));
    // Entries of levels 4 and 5 go together with their concentrations, as a left-over entry would
    // have no concentration to refer to.
    a->SetLevelCount(3);
    EXPECT_EQ(a->Concents, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(a->GetChroms().size(), 3u);
    // Growing again appends zeros; the dropped 4 and 5 do not come back, and neither do their
    // entries.
    a->SetLevelCount(5);
    EXPECT_EQ(a->Concents, (std::vector<double>{1, 2, 3, 0, 0}));
    EXPECT_EQ(a->GetChroms().size(), 3u);

    ZrCompoundInfo copy;
    copy.CopyFrom(a.get());
    EXPECT_EQ(copy.Concents, a->Concents);
    ASSERT_EQ(copy.GetChroms().size(), 3u);
    EXPECT_NE(copy.GetChroms()[0], a->GetChroms()[0]);   // deep copy
    EXPECT_EQ(copy.GetChroms()[2]->GetPeaks()[0]->Area, 3.0);
}
