/*
 * Checks an integration method on its own: default values, how time windows are read, copying, the
 * undo and redo stack, and the manager that stores methods. Most tests build a method, feed it
 * operations through AddOrUpdateOp and compare the list or the fields. Listed operations are
 * handed over with new and belong to the method from then on, while minimum operations and
 * deletions are copied onto the stack and stay the caller's. Many checks compare pointers, because
 * undo and redo must move the same object, not a look-alike. Only the manager test needs a
 * database.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "testing/TestDatabase.h"

namespace {

// The second argument of ZrFPoint is the time, read back later as x. The caller owns the result
// until it passes it to AddOrUpdateOp.
ZrIntegralOp* Timed(ChromOpType type, double a, double b)
{
    auto* op = new ZrIntegralOp(type);
    op->SetPointA(ZrFPoint(0, a, 0, ZrFPoint::None));
    op->SetPointB(ZrFPoint(0, b, 0, ZrFPoint::None));
    return op;
}

} // namespace

TEST(IntegralInfo, NewMethodHasTheDefaults)
{
    IntegralInfo m;
    EXPECT_DOUBLE_EQ(m.Drift, 1.0);
    EXPECT_DOUBLE_EQ(m.TDBL, 1.0);
    EXPECT_EQ(m.RisingTrend, 3);
    EXPECT_DOUBLE_EQ(m.Width, 0.0);
    EXPECT_DOUBLE_EQ(m.MinHeight, 0.0);
    EXPECT_DOUBLE_EQ(m.MinArea, 0.05);
    EXPECT_DOUBLE_EQ(m.Slope, 0.005);
}

TEST(IntegralInfo, OverlappingRangesMerge)
{
    struct Case {
        std::vector<std::pair<double, double>> ranges;
        std::vector<std::pair<double, double>> spans;
    };
    // In the third case 5 lies before 6, so 4-6 and 5-8 join to 4-8 while 1-3 stays apart. The
    // last case is unsorted and has 2-2.5 wholly inside 1-3: the end must stay 3 and not shrink to
    // 2.5, and the spans come out in order of time.
    const Case cases[] = {
        {{}, {}},
        {{{1, 3}, {2, 5}, {7, 8}}, {{1, 5}, {7, 8}}},
        {{{1, 3}, {4, 6}, {5, 8}}, {{1, 3}, {4, 8}}},
        {{{7, 8}, {1, 3}, {2, 2.5}}, {{1, 3}, {7, 8}}},
    };
    for (const Case& c : cases) {
        IntegralInfo m;
        for (auto [a, b] : c.ranges)
            m.AddOrUpdateOp("", Timed(ChromOp_Range, a, b));
        // If it were counted, 0.5-9 would swallow every span, and the case with no ranges would
        // yield one.
        m.AddOrUpdateOp("", Timed(ChromOp_Negative, 0.5, 9)); // not a range
        std::vector<ZrIntegralOp> spans;
        m.GetSpans(spans);
        // Stops the test on a mismatch, since the loop below indexes both vectors by the size of
        // one.
        ASSERT_EQ(spans.size(), c.spans.size());
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_DOUBLE_EQ(spans[i].GetPointA().x, c.spans[i].first);
            EXPECT_DOUBLE_EQ(spans[i].GetPointB().x, c.spans[i].second);
        }
    }
}

// A window includes its start and excludes its end: with 0.5-1, 0.5 is inside and 1.0 is not. An
// end of 0 means no end, so 2-0 covers 2.0 and 1000; taken literally it would cover nothing.
TEST(IntegralInfo, NegativeRangeWithEndZeroLastsToTheEnd)
{
    IntegralInfo m;
    m.AddOrUpdateOp("", Timed(ChromOp_Negative, 2, 0));
    m.AddOrUpdateOp("", Timed(ChromOp_Negative, 0.5, 1));
    EXPECT_FALSE(m.IsCanNegative(0.4));
    EXPECT_TRUE(m.IsCanNegative(0.5));
    EXPECT_FALSE(m.IsCanNegative(1.0));
    EXPECT_FALSE(m.IsCanNegative(1.9));
    EXPECT_TRUE(m.IsCanNegative(2.0));
    EXPECT_TRUE(m.IsCanNegative(1000.0));
}

// The seven values are those checked in the defaults test. The name is not among them, so two
// methods with different names can be equal.
TEST(IntegralInfo, IsEqualComparesTheSevenValuesOnly)
{
    IntegralInfo a, b;
    b.m_name = "other";
    EXPECT_TRUE(a.IsEqual(b));
    b.Drift = 2.0;
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_DOUBLE_EQ(a.Drift, 1.0);
    EXPECT_DOUBLE_EQ(b.Drift, 2.0);
}

// Assignment and SetValue copy the operations deeply: both methods can be
// destroyed without freeing each other's operations.
TEST(IntegralInfo, AssignmentCopiesOperationsDeeply)
{
    // Held by pointer so that it can be destroyed before its copies are read again.
    auto a = std::make_unique<IntegralInfo>();
    a->AddOrUpdateOp("", Timed(ChromOp_Range, 1, 2));
    a->Slope = 0.7;
    IntegralInfo b;
    // Gives b an operation and a step of its own, which the assignment must replace: afterwards b
    // lists just the range, and its undo count is 0.
    b.AddOrUpdateOp("", Timed(ChromOp_Filter, 0, 0));
    b = *a;
    IntegralInfo c;
    c.SetValue(*a);
    IntegralInfo d(*a);
    ASSERT_EQ(b.GetOps().size(), 1u);
    EXPECT_NE(b.GetOps()[0], a->GetOps()[0]);
    EXPECT_NE(c.GetOps()[0], a->GetOps()[0]);
    EXPECT_NE(d.GetOps()[0], a->GetOps()[0]);
    EXPECT_DOUBLE_EQ(b.Slope, 0.7);
    EXPECT_EQ(b.GetUndoCount(), 0u);
    a.reset();
    EXPECT_EQ(b.GetOps()[0]->GetType(), ChromOp_Range);
    EXPECT_DOUBLE_EQ(b.GetOps()[0]->GetPointB().x, 2.0);
    // At least one of the two ways of copying does not take over the guid of a, or these would be
    // equal.
    EXPECT_NE(d.m_guid, b.m_guid);
}

// Timed operations as one table: each kind added to the same method with
// the change it must make, and its undo.
TEST(IntegralInfo, TimedOperationsTable)
{
    // One method serves all the cases, so their effects add up; the checks after the loop rely on
    // that.
    IntegralInfo m;
    struct Case {
        ChromOpType type;
        double value;
        // Also selects the branch below: a null field marks an operation that goes into the list.
        double IntegralInfo::*field; // changed minimum, or null
    };
    const Case cases[] = {
        {ChromOp_MinHeight, 0.3, &IntegralInfo::MinHeight},
        {ChromOp_MinArea, 0.4, &IntegralInfo::MinArea},
        {ChromOp_MinWidth, 0.5, &IntegralInfo::Width},
        {ChromOp_MinSlope, 0.6, &IntegralInfo::Slope},
        {ChromOp_Range, 0, nullptr},
        {ChromOp_Negative, 0, nullptr},
        {ChromOp_Filter, 5, nullptr},
        {ChromOp_Reverse, 0, nullptr},
        {ChromOp_ValleySplit, 0, nullptr},
    };
    size_t listed = 0;
    for (const Case& c : cases) {
        if (c.field != nullptr) {
            // Read before AddOrUpdateOp overwrites the field. For the minimum area the value runs
            // 0.05, 0.4, back to 0.05 on undo, and 0.4 again on redo.
            const double before = m.*c.field;
            // The caller's operation goes at once: the stack holds a copy.
            auto op = std::make_unique<ZrIntegralOp_Min>(before, c.type);
            op->SetValue(c.value);
            m.AddOrUpdateOp("", op.get());
            op.reset();
            EXPECT_DOUBLE_EQ(m.*c.field, c.value) << ZrIntegralOp::GetTypeName(c.type);
            ZrIntegralOp* undone = m.UnDo();
            ASSERT_NE(undone, nullptr);
            EXPECT_EQ(undone->GetType(), c.type);
            EXPECT_DOUBLE_EQ(m.*c.field, before) << "undo of " << ZrIntegralOp::GetTypeName(c.type);
            // Redo hands back the object that undo returned, and leaves the new value in place for
            // the checks after the loop.
            EXPECT_EQ(m.ReDo(), undone);
            EXPECT_DOUBLE_EQ(m.*c.field, c.value);
            EXPECT_EQ(m.GetOps().size(), listed) << "minimum operations stay out of the list";
        } else {
            auto* op = new ZrIntegralOp(c.value, c.type);
            m.AddOrUpdateOp("", op);
            ++listed;
            ASSERT_EQ(m.GetOps().size(), listed);
            // The list holds the very object passed in, unlike the copy made of a minimum
            // operation.
            EXPECT_EQ(m.GetIntegralOp(c.type), op);
        }
    }
    EXPECT_DOUBLE_EQ(m.MinArea, 0.4);
    EXPECT_DOUBLE_EQ(m.Width, 0.5);
    EXPECT_TRUE(m.GetIntegralOp(ChromOp_Filter)->IsFilter());
    EXPECT_TRUE(m.GetIntegralOp(ChromOp_Reverse)->IsReverse());
    // The groups overlap: 2, 1 and 5 add up to more than the five listed operations.
    std::vector<ZrIntegralOp*> ranges, manual, dynamic;
    m.GetChromOpsRange(ranges);
    m.GetChromOpsManual(manual);
    m.GetOpsdynamic(dynamic);
    EXPECT_EQ(ranges.size(), 2u);
    EXPECT_EQ(manual.size(), 1u);
    EXPECT_EQ(dynamic.size(), 5u);

    // Undo of a plain operation takes it out; redo puts it back once.
    ZrIntegralOp* last = m.GetOps().back();
    EXPECT_EQ(m.UnDo(), last);
    EXPECT_EQ(m.GetOps().size(), listed - 1);
    EXPECT_EQ(m.ReDo(), last);
    // A redo that put the operation back without taking it off the redo stack would leave it there
    // to be listed twice.
    EXPECT_EQ(std::count(m.GetOps().begin(), m.GetOps().end(), last), 1);
    EXPECT_EQ(m.GetRedoCount(), 0u);
}

TEST(IntegralInfo, UndoOfADeletionRestoresSortOrder)
{
    IntegralInfo m;
    std::vector<ZrIntegralOp*> ops;
    for (int i = 0; i < 4; ++i) {
        auto* op = Timed(ChromOp_Range, i, i + 0.5);
        // Index and list position agree, so the order after the undo can be checked against ops.
        op->SortIndex = i;
        m.AddOrUpdateOp("", op);
        ops.push_back(op);
    }
    {
        // The maker's deletion goes at once: the stack holds a copy.
        ZrIntegralOp_DeleteOp del({ops[0], ops[2]});
        m.DoDel(&del);
    }
    ASSERT_EQ(m.GetOps().size(), 2u);
    EXPECT_EQ(m.GetOps()[0], ops[1]);
    ZrIntegralOp* undone = m.UnDo();
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->GetType(), ChromOp_DeleteOp);
    ASSERT_EQ(m.GetOps().size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m.GetOps()[i], ops[i]);
    EXPECT_EQ(m.ReDo(), undone);
    EXPECT_EQ(m.GetOps().size(), 2u);
    // The deleted operations belong to the method again after an undo.
    m.UnDo();
}

// An operation an undo or a deletion took out, handed in again (as a table
// commits a row it still shows), stays out: the step that took it out is
// still the one to take back, it comes back once, and the method frees it
// once.
TEST(IntegralInfo, AnOperationTakenOutComesBackOnlyByAStep)
{
    // Each case pairs a way to take the operation out with the step that reverses it: redo after
    // an undo, undo after a deletion.
    struct Case {
        const char* name;
        void (*takeOut)(IntegralInfo&, ZrIntegralOp*);
        ZrIntegralOp* (*bringBack)(IntegralInfo&);
    };
    const Case cases[] = {
        {"undone", [](IntegralInfo& m, ZrIntegralOp*) { m.UnDo(); },
         [](IntegralInfo& m) { return m.ReDo(); }},
        {"deleted",
         [](IntegralInfo& m, ZrIntegralOp* op) {
             ZrIntegralOp_DeleteOp del({op});
             m.DoDel(&del);
         },
         [](IntegralInfo& m) { return m.UnDo(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = std::make_unique<IntegralInfo>();
        ZrIntegralOp* kept = Timed(ChromOp_Range, 0.5, 1.0);
        ZrIntegralOp* op = Timed(ChromOp_Range, 2.0, 3.0);
        m->AddOrUpdateOp("", kept);
        m->AddOrUpdateOp("", op);
        c.takeOut(*m, op);
        ASSERT_EQ(m->GetOps(), std::vector<ZrIntegralOp*>{kept});
        // The operation is out of the list but still alive, held by the step. The new end must be
        // there when it returns, which shows that the same object comes back.
        op->GetPointB().x = 3.5;
        // This must neither list the operation nor record a step, as bringBack relies on takeOut
        // still being the latest one.
        m->AddOrUpdateOp("", op);
        EXPECT_EQ(m->GetOps(), std::vector<ZrIntegralOp*>{kept});
        EXPECT_NE(c.bringBack(*m), nullptr);
        EXPECT_EQ(m->GetOps(), (std::vector<ZrIntegralOp*>{kept, op}));
        EXPECT_DOUBLE_EQ(op->GetPointB().x, 3.5);
        // Destroys the method inside the traced case; an operation held by both the list and a
        // step must still be freed once.
        m.reset();
    }
}

TEST(IntegralInfo, TypeNames)
{
    EXPECT_EQ(ZrIntegralOp::GetTypeName(ChromOp_DelPeak), "删除峰");
    EXPECT_EQ(ZrIntegralOp::GetTypeName(ChromOp_Range), "积分区间");
    EXPECT_EQ(ZrIntegralOp::GetTypeName(ChromOp_Negative), "检测负峰");
    EXPECT_EQ(ZrIntegralOp::GetTypeName(ChromOp_Reverse), "信号翻转");
    EXPECT_EQ(ZrIntegralOp::GetTypeName(ChromOp_DeleteOp), "删除操作");
    // A value that is no known kind gives an empty name.
    EXPECT_EQ(ZrIntegralOp::GetTypeName(static_cast<ChromOpType>(50)), "");
    std::vector<ZrIntegralOp> sel;
    IntegralInfo::GetSelOps(sel);
    ASSERT_EQ(sel.size(), 2u);
    EXPECT_EQ(sel[1].m_name, "检测负峰");
}

TEST(ZrIntegralMgr, AddFindAndDelete)
{
    TestDatabase db;   // a method is listed once stored
    ASSERT_TRUE(db.Ok()) << db.Error();
    // Declared after the database, so it is destroyed first.
    ZrIntegralMgr mgr;
    IntegralInfo* m = mgr.AddIntegral(std::string("Anions"));
    EXPECT_DOUBLE_EQ(m->Slope, 0.005);
    EXPECT_DOUBLE_EQ(m->MinArea, 0.05);
    EXPECT_EQ(m->RisingTrend, 3);
    EXPECT_EQ(mgr.GetIntegral(m->m_guid), m);
    EXPECT_TRUE(mgr.IsNameExist("Anions"));
    // Names are compared with regard to case.
    EXPECT_FALSE(mgr.IsNameExist("anions"));
    // This method lives on the stack and was never added, so DelIntegral must neither free it nor
    // drop the listed one.
    IntegralInfo stranger;
    mgr.DelIntegral(&stranger);
    EXPECT_EQ(mgr.GetIntegrals().size(), 1u);
    mgr.DelIntegral(m);
    EXPECT_EQ(mgr.GetIntegrals().size(), 0u);
}
