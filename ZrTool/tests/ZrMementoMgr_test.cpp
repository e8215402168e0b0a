// The undo stack: last in, first out, and it never deletes a snapshot.
#include "ZrTool/ZrTool/ZrMementoMgr.h"

#include <gtest/gtest.h>

namespace {

// A snapshot that counts its own destruction.
struct CountedState : ZrMementoState {
    explicit CountedState(int* deleted) : m_deleted(deleted) {}
    ~CountedState() override { ++*m_deleted; }
    int* m_deleted;
};

} // namespace

TEST(ZrMementoMgr, PopsInReverseOrderThenNull)
{
    int deleted = 0;
    CountedState a(&deleted), b(&deleted);
    ZrMementoMgr mgr;
    mgr.PushMementoState(&a);
    mgr.PushMementoState(nullptr);  // stored like any other
    mgr.PushMementoState(&b);
    const ZrMementoState* expected[] = {&b, nullptr, &a, nullptr, nullptr, nullptr};
    for (const ZrMementoState* e : expected)
        EXPECT_EQ(mgr.PopMementoState(), e);
    // Popping past the bottom leaves the stack usable.
    mgr.PushMementoState(&a);
    EXPECT_EQ(mgr.PopMementoState(), &a);
    EXPECT_EQ(deleted, 0);
}

TEST(ZrMementoMgr, NeverDeletesSnapshots)
{
    int deleted = 0;
    auto* kept = new CountedState(&deleted);
    auto* popped = new CountedState(&deleted);
    {
        ZrMementoMgr mgr;
        mgr.PushMementoState(kept);
        mgr.PushMementoState(popped);
        ZrMementoState* mine = mgr.PopMementoState();
        ASSERT_EQ(mine, popped);
        delete mine;  // the caller owns what it popped
        EXPECT_EQ(deleted, 1);
    }
    // The manager is gone; the snapshot left on it is still alive.
    EXPECT_EQ(deleted, 1);
    delete kept;
    EXPECT_EQ(deleted, 2);
}
