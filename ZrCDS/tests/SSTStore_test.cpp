/*
 * Saves suitability tests through the database tool and checks both the rows, by direct SQL, and
 * the objects loaded back. A test is one row in tb_SST with child rows for its chromatograms and
 * results, and the cases cover saving it twice, updating one result, and saves or deletes that
 * fail part-way. The last case reaches a stored test through the manager. The exact row counts
 * rely on a database that holds no other suitability tests when a case starts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/TestDatabase.h"
#include "ZrCDS/Calibration/ZrSST.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

namespace {

ZrDBTool& Store()
{
    return ZrDBTool::GetInstance();
}

ZrSSTResult* Result(const std::string& name, double base, std::vector<std::string> guids)
{
    auto* r = new ZrSSTResult;
    r->CompoundName = name;
    r->AvgRetainTime = base;
    r->RSDRetainTime = base / 100;
    r->AvgArea = base * 10;
    r->RSDArea = 12.3456789;
    r->AvgHeight = base * 2;
    r->RSDHeight = 0.5;
    r->AvgConcent = base / 3;
    r->RSDConcent = 0.0000004;
    r->ChromGuids = std::move(guids);
    return r;
}

class SSTStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.Ok()) << db.Error(); }

    // GetSSTs fills the vector with plain pointers that the caller must free, so they are wrapped
    // here.
    std::vector<std::unique_ptr<ZrSST>> LoadAll()
    {
        std::vector<ZrSST*> raw;
        EXPECT_TRUE(Store().GetSSTs(raw));
        std::vector<std::unique_ptr<ZrSST>> out;
        for (ZrSST* s : raw)
            out.emplace_back(s);
        return out;
    }
    std::string Count(const std::string& table)
    {
        return db.Value("select count(*) from " + table);
    }

    TestDatabase db;
};

TEST_F(SSTStore, TestRoundTripsWithItsChromatogramsAndResults)
{
    ZrSST sst;
    // A quote, a backslash, a Chinese character and a four-byte emoji test both the SQL escaping
    // and the character set.
    sst.m_name = "SST 'daily' \\ 氯 😀";
    sst.AddChrom("c-1", "cal-a");
    sst.AddChrom("c-2", "cal-b");
    sst.AddResult(Result("Cl", 4.0, {"c-1", "c-2", "c-3"}));
    // Added last but expected at index 0, because results are ordered by retention time and 3.0
    // comes before 4.0. Its empty guid list must come back empty, not as one empty guid.
    sst.AddResult(Result("F", 3.0, {}));
    sst.GetResult(1)->IsCalc = 0;   // "Cl" (later in time)
    ASSERT_TRUE(Store().AddSST(&sst));
    const int id = sst.m_id;
    EXPECT_GT(id, 0);
    // A second save rewrites the children only.
    ASSERT_TRUE(Store().AddSST(&sst));
    EXPECT_EQ(sst.m_id, id);
    EXPECT_EQ(Count("tb_SST"), "1");
    EXPECT_EQ(Count("tb_SSTchroms"), "2");
    EXPECT_EQ(Count("tb_SSTresult"), "2");
    EXPECT_EQ(db.Value("select RSDArea from tb_SSTresult where CompoundName = 'Cl'"), "12.345679");
    EXPECT_EQ(db.Value("select ChromGuids from tb_SSTresult where CompoundName = 'Cl'"),
              "c-1,c-2,c-3");

    auto all = LoadAll();
    ASSERT_EQ(all.size(), 1u);
    ZrSST& back = *all[0];
    EXPECT_EQ(back.m_id, id);
    EXPECT_EQ(back.m_guid, sst.m_guid);
    EXPECT_EQ(back.m_name, sst.m_name);
    EXPECT_EQ(back.CreateTime, sst.CreateTime);
    EXPECT_EQ(back.GetChromCalibrate(), sst.GetChromCalibrate());
    ZrSSTResult* f = back.GetResult(0);
    ZrSSTResult* cl = back.GetResult(1);
    ASSERT_TRUE(f && cl);
    EXPECT_EQ(f->CompoundName, "F");
    EXPECT_TRUE(f->ChromGuids.empty());
    EXPECT_EQ(f->IsCalc, 1);
    EXPECT_EQ(cl->ChromGuids, (std::vector<std::string>{"c-1", "c-2", "c-3"}));
    EXPECT_EQ(cl->IsCalc, 0);
    EXPECT_DOUBLE_EQ(cl->AvgRetainTime, 4.0);
    EXPECT_DOUBLE_EQ(cl->RSDRetainTime, 0.04);
    EXPECT_DOUBLE_EQ(cl->AvgArea, 40);
    EXPECT_DOUBLE_EQ(cl->RSDArea, 12.345679);
    EXPECT_DOUBLE_EQ(cl->AvgHeight, 8);
    EXPECT_DOUBLE_EQ(cl->RSDHeight, 0.5);
    EXPECT_DOUBLE_EQ(cl->AvgConcent, 1.333333);
    EXPECT_DOUBLE_EQ(cl->RSDConcent, 0.0);
}

TEST_F(SSTStore, UpdatesReachTheirRowOrAnswerFalse)
{
    ZrSST sst;
    sst.AddResult(Result("Cl", 4.0, {"c-1"}));
    ASSERT_TRUE(Store().AddSST(&sst));
    EXPECT_TRUE(sst.UpdateCompoundCalc("Cl", false));
    EXPECT_EQ(db.Value("select IsCalc from tb_SSTresult"), "0");
    // No result has this name, so there is no row to change and the answer is false.
    EXPECT_FALSE(sst.UpdateCompoundCalc("Br", false));

    ZrSSTResult* r = sst.GetResult(0);
    r->AvgArea = 77.25;
    r->ChromGuids = {"c-1", "c-9"};
    EXPECT_TRUE(Store().UpdateSSTResult(sst.m_guid, r));
    // The flag reads 1 again although the call above stored 0: this update writes the flag along
    // with the figures.
    EXPECT_EQ(db.Value("select concat(IsCalc, ' ', AvgArea, ' ', ChromGuids) from tb_SSTresult"),
              "1 77.25 c-1,c-9");
    ZrSSTResult missing;
    missing.CompoundName = "Br";
    EXPECT_FALSE(Store().UpdateSSTResult(sst.m_guid, &missing));
}

TEST_F(SSTStore, ReplacementAndDeleteAreAllOrNothing)
{
    ZrSST sst;
    sst.AddChrom("c-1", "cal-a");
    sst.AddResult(Result("Cl", 4.0, {"c-1"}));
    ASSERT_TRUE(Store().AddSST(&sst));

    // A result the table refuses: the stored chromatograms and results stay.
    sst.AddChrom("c-2", "cal-a");
    // The 300-character name makes the insert fail after the test already has a stored row, so the
    // replacement of its children has to be rolled back as a whole.
    sst.AddResult(Result(std::string(300, 'x'), 5.0, {"c-2"}));
    EXPECT_FALSE(Store().AddSST(&sst));
    EXPECT_EQ(Count("tb_SSTchroms"), "1");
    EXPECT_EQ(db.Value("select CompoundName from tb_SSTresult"), "Cl");

    // A new test that fails gets no row and no id.
    ZrSST fresh;
    fresh.AddResult(Result(std::string(300, 'y'), 5.0, {}));
    EXPECT_FALSE(Store().AddSST(&fresh));
    // The id stays at -1, the mark of a test without a row.
    EXPECT_EQ(fresh.m_id, -1);
    EXPECT_EQ(Count("tb_SST"), "1");

    // A delete that fails half-way removes nothing.
    ASSERT_TRUE(db.Exec("rename table tb_SSTchroms to t_hidden"));
    EXPECT_FALSE(sst.Del());
    ASSERT_TRUE(db.Exec("rename table t_hidden to tb_SSTchroms"));
    EXPECT_EQ(Count("tb_SSTresult"), "1");
    EXPECT_EQ(Count("tb_SST"), "1");

    EXPECT_TRUE(sst.Del());
    EXPECT_EQ(Count("tb_SSTresult"), "0");
    EXPECT_EQ(Count("tb_SSTchroms"), "0");
    EXPECT_EQ(Count("tb_SST"), "0");
    EXPECT_FALSE(Store().DelSST(&sst));   // nothing left to delete
}

TEST_F(SSTStore, ManagerLoadsStoredTests)
{
    auto* sst = new ZrSST;
    sst->m_name = "loaded";
    sst->AddChrom("c-1", "cal-a");
    ASSERT_TRUE(Store().AddSST(sst));
    const std::string guid = sst->m_guid;
    // The object is deleted before the manager is asked, so what GetSST returns can only have come
    // from the store.
    delete sst;
    ZrSSTManager* mgr = ZrSSTManager::GetInstance();
    ZrSST* loaded = mgr->GetSST(guid);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_name, "loaded");
    EXPECT_EQ(loaded->GetChromCalibrate().at("c-1"), "cal-a");
    // Removes the test from the manager as well as from the database, so the pointer must not be
    // used after this.
    EXPECT_TRUE(mgr->DelSST(loaded));
    EXPECT_EQ(mgr->GetSST(guid), nullptr);
    EXPECT_EQ(Count("tb_SST"), "0");
}

}  // namespace
