/*
 * Checks how repeated injections are summarised per compound and how the calibration manager finds
 * and orders its entries. The first test builds a calibration, quantifies three chromatograms with
 * it, ties them to one ZrSST by GUID, then reads back means, deviations, status and colour. Its
 * steps lean on each other: quantifying precedes the usable filter, and the status loop leaves
 * every chromatogram detached for the check after it. The managers are shared singletons, so both
 * tests look for their own entries and not for list sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/CalibTestKit.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ZrSST.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"

using calibkit::Compound;
using calibkit::Entry;

TEST(ZrSST, MeansStandardDeviationsAndStatus)
{
    TestDatabase db;   // the calculation stores the calibration
    ASSERT_TRUE(db.Ok()) << db.Error();
    // Calibration "A" y = 2x + 1 at 4 min and "B" at 6 min from one level-1 standard.
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    // The two levels give the points (1, 3) and (2, 5), which fix the line that the concentration
    // checks below invert.
    ZrCompoundInfo* a = Compound("A", 4.0, 2, {1, 2});
    a->AddChrom(Entry("sst-s1", 1, 1, {{4.0, 3}}));
    a->AddChrom(Entry("sst-s2", 2, 1, {{4.0, 5}}));
    ZrCompoundInfo* b = Compound("B", 6.0, 1, {1});
    b->AddChrom(Entry("sst-s1", 1, 1, {{6.0, 10}}));
    // B goes in before A, so insertion order alone cannot satisfy the later check that result 0 is
    // A.
    cal->AddCompound(b);
    cal->AddCompound(a);
    ASSERT_TRUE(cal->Calc());

    // Areas 100, 102, 104 of A; B only in the first chromatogram.
    std::vector<IC_Chromatogram*> chroms{
        calibkit::Chrom("r1", 0, {{3.99, 100, 10}, {6.0, 20, 2}}),
        calibkit::Chrom("r2", 0, {{4.0, 102, 11}}),
        calibkit::Chrom("r3", 0, {{4.01, 104, 12}}),
    };
    IC_Chromatogram* other = calibkit::Chrom("r4", 0, {{4.0, 1}});
    for (IC_Chromatogram* c : chroms)
        c->SetCalibrateGuid(cal->m_guid);
    cal->CalcUnstd(chroms, false);
    chroms.push_back(other);   // never quantified: not usable
    std::vector<IC_Chromatogram*> usable;
    ZrSST::GetSSTChrom(chroms, usable);
    // Fatal on a mismatch, because the code below indexes usable[0] to usable[2].
    ASSERT_EQ(usable.size(), 3u);

    auto* sst = new ZrSST;
    for (IC_Chromatogram* c : usable) {
        // The link is held on both sides: the chromatogram carries the SST's GUID, and the SST
        // records the chromatogram with its calibration. The status loop below changes only the
        // chromatogram's side.
        c->SetSSTGuid(sst->m_guid);
        sst->AddChrom(c->m_guid, cal->m_guid);
    }
    sst->Init();
    ZrSSTManager::GetInstance()->AddSST(sst);

    std::vector<ZrSSTResult*> results;
    sst->GetSSTResults(results);
    ASSERT_EQ(results.size(), 2u);
    ZrSSTResult* ra = sst->GetResult(0);
    ASSERT_EQ(ra->CompoundName, "A");   // ascending mean retention time
    EXPECT_EQ(sst->GetResult(2), nullptr);
    EXPECT_NEAR(ra->AvgArea, 102, 1e-9);
    // The squared differences are 4, 0 and 4; 8 / 2 = 4, whose root is 2. RSDArea is therefore an
    // absolute deviation, and the percentage needs the division by the mean in the next check.
    EXPECT_NEAR(ra->RSDArea, 2, 1e-5);   // n - 1 in the divisor
    EXPECT_NEAR(ra->RSDArea / ra->AvgArea * 100, 1.96, 0.01);
    EXPECT_NEAR(ra->AvgRetainTime, 4.0, 1e-9);
    EXPECT_NEAR(ra->RSDRetainTime, 0.01, 1e-6);
    EXPECT_NEAR(ra->AvgHeight, 11, 1e-9);
    EXPECT_NEAR(ra->RSDHeight, 1, 1e-6);
    // The concentrations are 49.5, 50.5 and 51.5, so the mean is 50.5 and the deviation 1.
    EXPECT_NEAR(ra->AvgConcent, (99.0 + 101 + 103) / 2 / 3, 1e-9);   // (area - 1) / 2
    EXPECT_NEAR(ra->RSDConcent, 1, 1e-5);
    ZrSSTResult* rb = sst->GetResult(1);
    EXPECT_EQ(rb->CompoundName, "B");
    EXPECT_NEAR(rb->AvgArea, 20, 1e-9);
    // With a single value the divisor n - 1 would be 0; the result must be exactly 0, and a NaN
    // would fail here too.
    EXPECT_EQ(rb->RSDArea, 0);
    EXPECT_EQ(rb->ChromGuids.size(), 1u);

    struct Case {
        int detached;
        int status;
        ZrSSTColor color;
    };
    const Case cases[] = {{0, 0, {181, 230, 29}}, {1, 1, {255, 201, 14}}, {3, 2, {237, 28, 36}}};
    for (const Case& c : cases) {
        // Each round sets all three GUIDs again, so no case inherits from the one before: with
        // detached = 1, usable[0] points elsewhere and the other two return to this SST.
        for (int i = 0; i < 3; ++i)
            usable[i]->SetSSTGuid(i < c.detached ? "another" : sst->m_guid);
        const int status = sst->GetStatus();
        EXPECT_EQ(status, c.status) << c.detached;
        const ZrSSTColor color = ZrSST::GetStatusColor(status);
        EXPECT_EQ(color.r, c.color.r);
        EXPECT_EQ(color.g, c.color.g);
        EXPECT_EQ(color.b, c.color.b);
    }
    // Relies on the last case having detached all three chromatograms.
    EXPECT_EQ(sst->GetCanUseChrom(), nullptr);

    // Do recalculates from the result's own chromatograms.
    ra->DelChrom(usable[2]->m_guid);
    sst->Do();
    // Without the 104 of the third chromatogram, 100 and 102 average to 101.
    EXPECT_NEAR(ra->AvgArea, 101, 1e-9);
    // Entries come in chromatogram GUID order.
    const std::string g0 = std::min(usable[0]->m_guid, usable[1]->m_guid);
    const std::string g1 = std::max(usable[0]->m_guid, usable[1]->m_guid);
    EXPECT_EQ(ra->GetGuids(), g0 + "," + g1);
    ZrSSTResult empty;
    EXPECT_EQ(empty.GetGuids(), "");

    EXPECT_TRUE(ZrSSTManager::GetInstance()->IsSSTNameExist(sst->m_name));
    EXPECT_FALSE(ZrSSTManager::GetInstance()->IsSSTNameExist(sst->m_name + " "));
    ZrSSTManager::GetInstance()->DelSST(sst);
    EXPECT_EQ(ZrSSTManager::GetInstance()->GetSST(sst->m_guid), nullptr);
}

// Gives two calibrations far-apart creation times, then checks order, lookup by GUID and by name,
// and deletion.
TEST(IC_CalibrateDataMgr, CreateFindAndDelete)
{
    auto* mgr = IC_CalibrateDataMgr::GetInstance();
    IC_CalibrateData* older = mgr->CreateCalibrateData();
    older->CreateTime = L"2020-01-01 00:00:00";
    older->m_name = "mgr-test";
    IC_CalibrateData* newer = mgr->CreateCalibrateData();
    newer->CreateTime = L"2030-01-01 00:00:00";
    std::vector<IC_CalibrateData*> all;
    mgr->GetChromDatas(all);
    ASSERT_FALSE(all.empty());
    // The later CreateTime must come first, although that entry was created second.
    EXPECT_EQ(all.front(), newer);
    EXPECT_EQ(mgr->GetCalibrateData(older->m_guid), older);
    EXPECT_TRUE(mgr->IsNameExist("mgr-test"));
    // Names match exactly: a change of case or a trailing space makes a different name.
    EXPECT_FALSE(mgr->IsNameExist("MGR-test"));
    EXPECT_FALSE(mgr->IsNameExist("mgr-test "));
    mgr->DeleteCalibrateData(older);
    EXPECT_EQ(mgr->GetCalibrateData(older->m_guid), nullptr);
}
