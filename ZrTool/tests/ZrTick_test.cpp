// The process clock: scaled against the real one, continuous across scale
// changes, and its sleeps follow the scale.
#include "ZrTool/platform/ZrTick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
class ProcessClock : public ::testing::Test {
protected:
    void TearDown() override { ZrTick::SetScale(1.0); }
};
}

TEST_F(ProcessClock, RefusesScalesThatAreNotPositive)
{
    for (double bad : {0.0, -2.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_FALSE(ZrTick::SetScale(bad)) << bad;
        EXPECT_EQ(ZrTick::GetScale(), 1.0);
    }
    EXPECT_TRUE(ZrTick::SetScale(60));
    EXPECT_EQ(ZrTick::GetScale(), 60.0);
}

TEST_F(ProcessClock, NeverGoesBackWhenTheScaleChanges)
{
    DWORD last = ZrTick::GetTickCount();
    for (double scale : {1000.0, 0.5, 200.0, 1.0, 10.0}) {
        ASSERT_TRUE(ZrTick::SetScale(scale));
        for (int i = 0; i < 50; ++i) {
            const DWORD now = ZrTick::GetTickCount();
            EXPECT_LT(static_cast<int32_t>(last - now), 1) << scale;
            last = now;
        }
    }
}

TEST_F(ProcessClock, ASleepOfProcessTimeTakesScaledRealTime)
{
    ASSERT_TRUE(ZrTick::SetScale(1000));
    const DWORD realStart = GetTickCount();
    const DWORD processStart = ZrTick::GetTickCount();
    ZrTick::Sleep(20000);
    EXPECT_GE(ZrTick::GetTickCount() - processStart, 20000u);
    // 20 s of process time at 1000x is 20 ms of real time; a loaded
    // machine may add much, never 20 s.
    EXPECT_LT(GetTickCount() - realStart, 10000u);
}

TEST_F(ProcessClock, RealDelaysOfProcessDelays)
{
    ASSERT_TRUE(ZrTick::SetScale(60));
    EXPECT_EQ(ZrTick::ToRealMs(60000), 1000u);
    EXPECT_EQ(ZrTick::ToRealMs(10), 1u);
    EXPECT_EQ(ZrTick::ToRealMs(0), 0u);
    ASSERT_TRUE(ZrTick::SetScale(0.5));
    EXPECT_EQ(ZrTick::ToRealMs(100), 200u);
}
