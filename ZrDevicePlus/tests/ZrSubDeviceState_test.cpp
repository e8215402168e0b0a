/*
 * Checks the unit state classes on their own, without a device or channel. Setters or raw register
 * answers go in; status text, permission to run, scaled values and lock ownership come out. The
 * decoding tests feed complete answer frames, because SetValue expects the header bytes in front
 * of the data.
 */
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"

#include "testing/kit/ByteText.h"

#include <gtest/gtest.h>

TEST(ZrSubDeviceState, StatusTextFollowsItsPriority)
{
    struct Case {
        const char* what;
        HWFoundState found;
        bool enabled;
        bool ready;
        bool sent;
        int run;
        int exception;
        const wchar_t* status;
        bool canRun;
    };
    // A unit that is not found reads as unconnected even when enabled, and off comes next. A
    // missing method is told apart from plain not-ready by the sent flag. Exception code 7 changes
    // the text but not CanRun, and run state 2 counts as ready again.
    const Case cases[] = {
        {"new", HWFound_Unknown, false, true, false, 0, 0, L"未连接", false},
        {"lost", HWFound_No, true, true, false, 0, 0, L"未连接", false},
        {"off", HWFound_Yes, false, true, false, 0, 0, L"关闭", true},
        {"ready", HWFound_Yes, true, true, false, 0, 0, L"准备", true},
        {"running", HWFound_Yes, true, true, false, 1, 0, L"运行中", false},
        {"finished", HWFound_Yes, true, true, false, 2, 0, L"准备", true},
        {"no method", HWFound_Yes, true, false, false, 0, 0, L"方法未发送", false},
        {"not ready", HWFound_Yes, true, false, true, 0, 0, L"未就绪", false},
        {"fault", HWFound_Yes, true, true, false, 0, 7, L"异常", true},
    };
    for (const Case& c : cases) {
        ZrSubDeviceState s;
        s.SetHWFound(c.found);
        s.SetEnabled(c.enabled);
        s.SetReady(c.ready);
        s.SetMethodSent(c.sent);
        s.SetRunState(c.run);
        s.SetExceptionCode(c.exception);
        EXPECT_EQ(s.GetStatusInfo(), c.status) << c.what;
        EXPECT_EQ(s.CanRun(), c.canRun) << c.what;
    }
    // This kind does not count the stored code as an exception.
    ZrSubDeviceState_Supp supp;
    supp.SetExceptionCode(5);
    EXPECT_FALSE(supp.IsException());
}

TEST(ZrSubDeviceState, RegisterValuesDecode)
{
    // The high byte comes first and the result is signed 16-bit: FF FE is -2, and 01 2C is 300.
    EXPECT_EQ(ZrSubDeviceState::GetValue(0xFF, 0xFE), -2);
    EXPECT_EQ(ZrSubDeviceState::GetValue(0x01, 0x2C), 300);
    // Here the lowest byte comes first: 0, 0, 128, 63 is the IEEE pattern 3F800000, which is 1.0.
    EXPECT_FLOAT_EQ(ZrSubDeviceState::GetValue_float(0, 0, 128, 63), 1.0f);
    EXPECT_FLOAT_EQ(ZrSubDeviceState::GetValue_float(0, 0, 0x20, 0x40), 2.5f);
}

TEST(ZrSubDeviceState, EluentRunInformationAndMismatch)
{
    ZrSubDeviceState_Eluent s;
    // Three header bytes, then 16-bit values: 1 is on, 000A is flow 1.0, 01F4 is set 50.0, 021C is
    // actual 54.0; one value later 0320 is 80.0 remaining. All but the switch are in tenths.
    Bytes answer = BytesOf("01 04 10 00 01 00 0A 01 F4 02 1C 00 00 03 20 00 00 00 00 DF 28");
    s.SetValue(answer.data());
    EXPECT_TRUE(s.IsEnabled());
    EXPECT_DOUBLE_EQ(s.m_flowSpeed, 1.0);
    EXPECT_DOUBLE_EQ(s.m_setConc, 50.0);
    EXPECT_DOUBLE_EQ(s.m_actualConc, 54.0);
    EXPECT_DOUBLE_EQ(s.m_remain, 80.0);
    EXPECT_FALSE(s.IsException());
    s.m_mismatch = 1;
    EXPECT_EQ(s.GetStatusInfo(), L"淋洗液发生器实际浓度与设置浓度不匹配");

    // Values are signed: FFF6 is -10, so -1.0, and FF9C is -100, so -10.0.
    Bytes negative = BytesOf("01 04 10 00 00 FF F6 00 00 FF 9C 00 00 00 00 00 00 00 00 00 00");
    s.SetValue(negative.data());
    EXPECT_FALSE(s.IsEnabled());
    EXPECT_DOUBLE_EQ(s.m_flowSpeed, -1.0);
    EXPECT_DOUBLE_EQ(s.m_actualConc, -10.0);
}

TEST(ZrSubDeviceState, AutosamplerLockHasOneOwner)
{
    ZrSubDeviceState_AS s;
    // CheckLock takes a free lock as well as testing it: 3 becomes the owner, 4 is refused, and
    // owner 0 frees it again. A copy keeps the owner.
    EXPECT_TRUE(s.CheckLock(3));
    EXPECT_FALSE(s.CheckLock(4));
    EXPECT_TRUE(s.CheckLock(3));
    s.SetLockOwner(0);
    EXPECT_TRUE(s.CheckLock(4));
    ZrSubDeviceState_AS copy(s);
    EXPECT_EQ(copy.GetLockOwner(), 4);
}
