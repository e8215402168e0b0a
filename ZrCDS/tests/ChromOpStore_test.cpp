// Manual operations in the store: each step written when the waiting steps
// are saved, the operations in force loaded back in the order made with
// their shapes.
#include <gtest/gtest.h>

#include <memory>

#include "support/ChromOpFixture.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"

using namespace chromop;

namespace {

std::vector<std::string> Column(const std::string& sql, const std::string& chromGuid,
                                const char* name)
{
    std::vector<ZrQueryResult> rows;
    EXPECT_TRUE(ZrDBPool_MySql::GetInstance().Query(sql, {chromGuid}, rows));
    std::vector<std::string> values;
    for (const ZrQueryResult& r : rows)
        values.push_back(r.GetValue(name));
    return values;
}

// Apex indices and horizontal kinds of a shape list, in order.
std::string Shapes(const std::vector<ZrPeakShape*>& shapes)
{
    std::string text;
    for (ZrPeakShape* shape : shapes) {
        std::vector<ZrPeak*> peaks;
        shape->GetPeaks(peaks);
        text += "[" + std::to_string(shape->GetType()) + ":";
        for (ZrPeak* p : peaks) {
            ZrFPoint a, e;
            p->GetFPoint(ZrFPoint::Apex, a);
            p->GetEndPoint(e);
            text += " " + std::to_string(a.index) + "/" + std::to_string(e.index) + "t"
                    + std::to_string(e.type) + "h" + std::to_string(p->HorzType);
        }
        text += "]";
    }
    return text;
}

class ChromOpStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        ZrDBTool::InstallOpStore();
    }
    void TearDown() override { IC_ChromOpMgr::SetStore({}); }

    IC_ChromOp* Apply(Fixture& f, ChromOpType type, int a, int b)
    {
        IC_ChromOp* op = f.mgr->AddOp(type, f.At(a), f.At(b));
        EXPECT_TRUE(f.mgr->Do(op));
        EXPECT_TRUE(f.mgr->SavePending(""));
        return op;
    }

    // An undo or redo saved at once, as each step of a batch.
    static IC_ChromOp* Saved(Fixture& f, IC_ChromOp* op)
    {
        EXPECT_TRUE(f.mgr->SavePending(""));
        return op;
    }

    TestDatabase db;
};

} // namespace

TEST_F(ChromOpStore, EachStepIsWrittenAndLogged)
{
    Fixture f;
    const std::string guid = f.chrom->m_guid;
    Apply(f, ChromOp_ValleySplit, 185, 200);
    ASSERT_NE(Saved(f, f.mgr->UnDo()), nullptr);
    ASSERT_NE(Saved(f, f.mgr->ReDo()), nullptr);

    EXPECT_EQ(Column("select DoFlag from tb_ChromOp where ChromGuid = ?", guid, "DoFlag"),
              std::vector<std::string>{"2"});
    EXPECT_EQ(Column("select DoFlag from tb_ChromOp_Log where ChromGuid = ? order by ID", guid,
                     "DoFlag"),
              (std::vector<std::string>{"1", "0", "2"}));
    // The group's first peak ended in a valley before the split.
    EXPECT_FALSE(Column("select p.EndPType from tb_chromopshapepeak p join tb_chromopshape s on "
                        "s.ShapeGuid = p.ShapeGuid join tb_ChromOp_Log l on l.Guid = "
                        "s.ChromOpGuid where l.ChromGuid = ? and p.EndPType = 8",
                        guid, "EndPType")
                     .empty());

    // An undone operation is not in force.
    ASSERT_NE(Saved(f, f.mgr->UnDo()), nullptr);
    std::vector<IC_ChromOp*> ops;
    ASSERT_TRUE(ZrDBTool::GetInstance().GetOps(guid, ops));
    EXPECT_TRUE(ops.empty());

    EXPECT_TRUE(ZrDBTool::GetInstance().ClearOps("no-such-chromatogram"));
    f.mgr->ClearOps();
    EXPECT_TRUE(Column("select DoFlag from tb_ChromOp_Log where ChromGuid = ?", guid, "DoFlag")
                    .empty());
}

TEST_F(ChromOpStore, ReloadKeepsTheOrderAndUndoesTheLast)
{
    Fixture f;
    const std::string guid = f.chrom->m_guid;
    IC_ChromOp* first = Apply(f, ChromOp_HorzForward, 50, 70);
    const std::string afterFirst = Table(f.chrom.get());
    // Undone and redone: stored again, still one operation with its shapes once.
    Saved(f, f.mgr->UnDo());
    Saved(f, f.mgr->ReDo());
    IC_ChromOp* second = Apply(f, ChromOp_VertSplit, 350, 400);
    IC_ChromOp* third = Apply(f, ChromOp_DelPeak, 195, 215);
    const std::string afterAll = Table(f.chrom.get());

    IC_ChromOpMgr reloaded(f.chrom.get());
    reloaded.GetOp_Sql(guid);
    std::vector<IC_ChromOp*> ops;
    reloaded.GetChromOps(ops);
    ASSERT_EQ(ops.size(), 3u);
    const IC_ChromOp* made[] = {first, second, third};
    for (size_t i = 0; i < 3; ++i) {
        IC_ChromOp* original = const_cast<IC_ChromOp*>(made[i]);
        EXPECT_EQ(ops[i]->m_guid, original->m_guid) << i;
        EXPECT_EQ(ops[i]->GetType(), original->GetType());
        EXPECT_EQ(ops[i]->GetOpTime(), original->GetOpTime());
        EXPECT_EQ(ops[i]->GetPointA().index, original->GetPointA().index);
        EXPECT_EQ(ops[i]->GetPointB().index, original->GetPointB().index);
        EXPECT_TRUE(ops[i]->IsValid());
        // Each peak keeps its own horizontal kind.
        EXPECT_EQ(Shapes(ops[i]->m_old), Shapes(original->m_old)) << i;
        EXPECT_EQ(Shapes(ops[i]->m_new), Shapes(original->m_new)) << i;
    }
    EXPECT_NE(Shapes(ops[0]->m_new).find("h1"), std::string::npos);

    ASSERT_EQ(reloaded.UnDo(), ops[2]);
    EXPECT_NE(Table(f.chrom.get()), afterAll);
    ASSERT_EQ(reloaded.UnDo(), ops[1]);
    EXPECT_EQ(Table(f.chrom.get()), afterFirst);
}

// Steps wait for the save: an undo before it drops the step, a new
// operation after undoing a stored one still stores that undo, and a reload
// forgets what waits.
TEST_F(ChromOpStore, StepsWaitForTheSaveInTheOrderMade)
{
    Fixture f;
    const std::string guid = f.chrom->m_guid;
    const char* const inForce = "select Guid from tb_ChromOp where ChromGuid = ? order by ID";
    const char* const logged = "select DoFlag from tb_ChromOp_Log where ChromGuid = ? order by ID";

    IC_ChromOp* kept = f.mgr->AddOp(ChromOp_HorzForward, f.At(50), f.At(70));
    ASSERT_TRUE(f.mgr->Do(kept));
    IC_ChromOp* dropped = f.mgr->AddOp(ChromOp_VertSplit, f.At(350), f.At(400));
    ASSERT_TRUE(f.mgr->Do(dropped));
    ASSERT_EQ(f.mgr->UnDo(), dropped);
    EXPECT_TRUE(f.mgr->HasPending());
    EXPECT_TRUE(Column(logged, guid, "DoFlag").empty());

    ASSERT_TRUE(f.mgr->SavePending("why"));
    EXPECT_FALSE(f.mgr->HasPending());
    EXPECT_EQ(Column(inForce, guid, "Guid"), std::vector<std::string>{kept->m_guid});
    EXPECT_EQ(Column(logged, guid, "DoFlag"), std::vector<std::string>{"1"});

    // The stored operation undone, then replaced by a new one: the undo
    // reaches the store although the operation left the stacks.
    ASSERT_EQ(f.mgr->UnDo(), kept);
    IC_ChromOp* next = f.mgr->AddOp(ChromOp_DelPeak, f.At(195), f.At(215));
    ASSERT_TRUE(f.mgr->Do(next));
    const std::string nextGuid = next->m_guid;
    ASSERT_TRUE(f.mgr->SavePending("why"));
    EXPECT_EQ(Column(inForce, guid, "Guid"), std::vector<std::string>{nextGuid});
    EXPECT_EQ(Column(logged, guid, "DoFlag"), (std::vector<std::string>{"1", "0", "1"}));

    // Waiting steps are forgotten by a reload; the stored operation returns.
    IC_ChromOp* unsaved = f.mgr->AddOp(ChromOp_HorzForward, f.At(50), f.At(70));
    ASSERT_TRUE(f.mgr->Do(unsaved));
    f.mgr->ReloadOps();
    EXPECT_FALSE(f.mgr->HasPending());
    std::vector<IC_ChromOp*> ops;
    f.mgr->GetChromOps(ops);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0]->m_guid, nextGuid);
    EXPECT_EQ(Column(logged, guid, "DoFlag").size(), 3u);
}
