/*
 * Stores integration methods with their operations in a database, reads them back and checks that
 * nothing is lost or left behind. Method() builds a sample in memory, ZrDBTool or ZrIntegralMgr
 * writes it, and ExpectSame() compares the loaded copy field by field, while plain SQL queries
 * confirm what the tables hold. The store is reached through a singleton rather than through the
 * fixture, so the fixture's database has to be ready before the first store call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/TestDatabase.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/IntegralInfo/ZrIntegralOp.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

namespace {

ZrDBTool& Store()
{
    return ZrDBTool::GetInstance();
}

// A method with parameters away from the defaults and two operations: a
// filter with its value and a timed operation with both points.
std::unique_ptr<IntegralInfo> Method(const std::string& name)
{
    auto info = std::make_unique<IntegralInfo>();
    info->m_name = name;
    info->Width = 0.25;
    info->Slope = 0.0125;
    info->Drift = 2.5;
    info->TDBL = 7.75;
    info->MinHeight = 0.5;
    info->MinArea = 0.125;
    info->RisingTrend = 6;
    info->baselinechromguid = "base-1";
    auto* filter = new ZrIntegralOp(5.0, static_cast<ChromOpType>(98));
    // The quotes and Chinese characters make faulty escaping or a wrong character set show up when
    // the name is read back.
    filter->m_name = "滤波 'odd'";
    auto* timed = new ZrIntegralOp(0.0, ChromOp_DelPeak);
    timed->SetPointA(ZrFPoint(120, 1.5, 0.25, ZrFPoint::None));
    timed->SetPointB(ZrFPoint(240, 3.0, -0.5, ZrFPoint::None));
    info->GetOps().push_back(filter);
    info->GetOps().push_back(timed);
    return info;
}

void ExpectSame(IntegralInfo& a, IntegralInfo& b)
{
    EXPECT_EQ(a.m_guid, b.m_guid);
    EXPECT_EQ(a.m_name, b.m_name);
    EXPECT_DOUBLE_EQ(a.Width, b.Width);
    EXPECT_DOUBLE_EQ(a.Slope, b.Slope);
    EXPECT_DOUBLE_EQ(a.Drift, b.Drift);
    EXPECT_DOUBLE_EQ(a.TDBL, b.TDBL);
    EXPECT_DOUBLE_EQ(a.MinHeight, b.MinHeight);
    EXPECT_DOUBLE_EQ(a.MinArea, b.MinArea);
    EXPECT_EQ(a.RisingTrend, b.RisingTrend);
    EXPECT_EQ(a.baselinechromguid, b.baselinechromguid);
    // Operations are compared by position, so their order must survive too. A size mismatch leaves
    // this helper before the loop can index past the shorter list, but the calling test goes on.
    ASSERT_EQ(a.GetOps().size(), b.GetOps().size());
    for (size_t i = 0; i < a.GetOps().size(); ++i) {
        SCOPED_TRACE(i);
        ZrIntegralOp* x = a.GetOps()[i];
        ZrIntegralOp* y = b.GetOps()[i];
        EXPECT_EQ(x->GetType(), y->GetType());
        EXPECT_EQ(x->m_guid, y->m_guid);
        EXPECT_EQ(x->m_name, y->m_name);
        EXPECT_DOUBLE_EQ(x->GetValue(), y->GetValue());
        EXPECT_EQ(x->GetPointA().index, y->GetPointA().index);
        EXPECT_DOUBLE_EQ(x->GetPointA().x, y->GetPointA().x);
        EXPECT_DOUBLE_EQ(x->GetPointB().y, y->GetPointB().y);
    }
}

class IntegralStore : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body.
    void SetUp() override { ASSERT_TRUE(db.Ok()) << db.Error(); }
    TestDatabase db;
};

TEST_F(IntegralStore, LibraryMethodsKeepEveryParameter)
{
    auto a = Method("A");
    auto b = Method("B");
    ASSERT_TRUE(Store().AddIntegral(a.get()));
    ASSERT_TRUE(Store().AddIntegral(b.get()));
    EXPECT_GT(a->m_id, 0);

    std::vector<IntegralInfo*> raw;
    ASSERT_TRUE(Store().GetIntegrals(raw));
    // The load hands out raw pointers; they are wrapped before the next assertion, which could
    // return early and leak them.
    std::vector<std::unique_ptr<IntegralInfo>> loaded(raw.begin(), raw.end());
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0]->m_name, "B");   // newest first
    ExpectSame(*loaded[1], *a);

    // A replacement that fails half-way keeps the stored method.
    a->m_name = std::string(300, 'x');
    // The 300-character name makes the update fail while the method in memory still has two
    // operations. A count of 0 afterwards would mean the old rows went before the failure.
    EXPECT_FALSE(Store().UpdateIntegral(a.get()));
    EXPECT_EQ(db.Value("select count(*) from tb_integralop where IntegralGuid = '" + a->m_guid +
                       "'"),
              "2");
    a->m_name = "A2";
    a->GetOps().pop_back();
    // One operation was dropped in memory, so the count must fall from 2 to 1: an update also
    // removes stored operations that have left the list.
    ASSERT_TRUE(Store().UpdateIntegral(a.get()));
    EXPECT_EQ(db.Value("select count(*) from tb_integralop where IntegralGuid = '" + a->m_guid +
                       "'"),
              "1");
    EXPECT_TRUE(Store().UpdateIntegralName(a->m_guid, "A3"));
    EXPECT_FALSE(Store().UpdateIntegralName("none", "A3"));
    EXPECT_TRUE(Store().DelIntegral(a->m_guid));
    EXPECT_EQ(db.Value("select count(*) from tb_integralinfo"), "1");
    // The deleted method's single operation went with it; the two left belong to B.
    EXPECT_EQ(db.Value("select count(*) from tb_integralop"), "2");
}

TEST_F(IntegralStore, ChromatogramMethodRoundTripsThroughTheDetailLoad)
{
    IC_Chromatogram c;
    c.SetIds("P", "S", "T");
    c.SetState(1);
    ASSERT_TRUE(Store().AddChrom(&c));
    auto info = Method("own");
    ASSERT_TRUE(Store().AddChromIntegral(c.m_guid, info.get()));
    EXPECT_GT(info->m_id, 0);
    EXPECT_EQ(db.Value("select BIntegral from tb_chromatogram"), "1");

    // Later saves rewrite every parameter, drift and T. DBL included.
    info->Drift = 9.5;
    info->TDBL = 0.5;
    info->RisingTrend = 4;
    info->GetOps()[0]->SetValue(7.0);
    ASSERT_TRUE(Store().UpdateChromIntegral(c.m_guid, info.get()));
    // The call gets only the guid and the new text, so info has to be brought into line by hand
    // before ExpectSame() can compare it.
    ASSERT_TRUE(Store().UpdateBaseLine(c.m_guid, "base-2"));
    info->baselinechromguid = "base-2";

    IC_Chromatogram back;
    back.m_guid = c.m_guid;
    ASSERT_TRUE(Store().GetChromIntegral(&back));
    ASSERT_NE(back.GetIntegral(), nullptr);
    ExpectSame(*back.GetIntegral(), *info);
    EXPECT_EQ(back.GetIntegral()->ChromGuid, c.m_guid);

    // No stored method: the chromatogram keeps its own.
    IC_Chromatogram none;
    none.GetIntegral()->Drift = 3.25;
    // Finding nothing still counts as success and leaves 3.25 in place, whereas the two updates
    // below return false when there is no stored row to change.
    EXPECT_TRUE(Store().GetChromIntegral(&none));
    EXPECT_DOUBLE_EQ(none.GetIntegral()->Drift, 3.25);
    EXPECT_FALSE(Store().UpdateChromIntegral(none.m_guid, info.get()));
    EXPECT_FALSE(Store().UpdateBaseLine(none.m_guid, "x"));
}

TEST_F(IntegralStore, LibraryManagerStoresItsMethods)
{
    auto stored = Method("stored");
    ASSERT_TRUE(Store().AddIntegral(stored.get()));
    ZrIntegralMgr* mgr = ZrIntegralMgr::GetInstance();   // loads what is stored
    IntegralInfo* loaded = mgr->GetIntegral(stored->m_guid);
    ASSERT_NE(loaded, nullptr);
    ExpectSame(*loaded, *stored);

    // No save call follows: SetName() itself must write to the table, and the wide string must
    // read back as the same text.
    loaded->SetName(L"改名");
    EXPECT_EQ(db.Value("select Name from tb_integralinfo"), "改名");
    IntegralInfo* added = mgr->AddIntegral("new");
    EXPECT_GT(added->m_id, 0);
    EXPECT_EQ(db.Value("select count(*) from tb_integralinfo"), "2");
    added->Drift = 4.5;
    EXPECT_TRUE(added->UpdateIntegral_Sql());
    EXPECT_EQ(db.Value("select Drift from tb_integralinfo where Name = 'new'"), "4.5");

    // A delete that fails keeps the method.
    ASSERT_TRUE(db.Exec("rename table tb_integralop to t_hidden"));
    EXPECT_FALSE(mgr->DelIntegral(added));
    EXPECT_EQ(mgr->GetIntegral(added->m_guid), added);
    ASSERT_TRUE(db.Exec("rename table t_hidden to tb_integralop"));
    // Copied first, because added must not be read once the delete has succeeded.
    const std::string guid = added->m_guid;
    EXPECT_TRUE(mgr->DelIntegral(added));
    EXPECT_EQ(mgr->GetIntegral(guid), nullptr);
    EXPECT_EQ(db.Value("select count(*) from tb_integralinfo"), "1");
}

}  // namespace
