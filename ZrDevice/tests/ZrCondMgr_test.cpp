/*
 * Feeds values to a ZrCondMgr under two names and checks which points GetPoints hands out. Values
 * count only while collecting is on for their name, and fetched points are not given again, though
 * their numbering runs on.
 */
#include "ZrDevice/ZrVQ1/ZrCondMgr.h"

#include <gtest/gtest.h>

namespace {

TEST(ZrCondMgr, CollectsOnlyWhileStartedAndHandsPointsOutOnce)
{
    ZrCondMgr mgr;
    mgr.AddOneValue("A", 1.0);
    std::vector<ZrPoint> points;
    mgr.GetPoints("A", points);
    EXPECT_TRUE(points.empty());

    mgr.Start("A");
    mgr.AddOneValue("A", 1.5);
    mgr.AddOneValue("A", 2.5);
    mgr.AddOneValue("B", 9.0);
    mgr.GetPoints("A", points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].index, 0);
    EXPECT_EQ(points[0].x, 0.0);
    EXPECT_EQ(points[0].y, 1.5);
    EXPECT_EQ(points[1].index, 1);
    mgr.GetPoints("A", points);
    EXPECT_TRUE(points.empty());
    mgr.AddOneValue("A", 3.5);
    mgr.GetPoints("A", points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].index, 2);

    mgr.Stop("A");
    mgr.AddOneValue("A", 4.0);
    mgr.GetPoints("A", points);
    EXPECT_TRUE(points.empty());
    mgr.SetCollectCond("A", true);
    mgr.AddOneValue("A", 5.0);
    // The copy keeps its own points: clearing the original leaves 5.0 in it. Its index is 0, not
    // 3, so numbering began again after the stop.
    ZrCondMgr copy(mgr);
    mgr.ClearPoint("A");
    mgr.GetPoints("A", points);
    EXPECT_TRUE(points.empty());
    copy.GetPoints("A", points);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].index, 0);
}

} // namespace
