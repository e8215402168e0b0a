/*
 * Drives a ZrVQ1 object over a serial port to a simulated unit and compares what the unit received
 * with what the call promised. Each check follows one pattern: note the last frame number, make
 * the call, then look only at the register writes after that number, the return value and the new
 * log text. The refusal tests add bad values to this, and the last two tests go the other way,
 * reading the unit's values back into the object's members and passing conductivity on to
 * ZrCondMgr. Output states persist within a test, so the order of calls decides which writes are
 * expected.
 */
#include "ZrDevice/ZrVQ1/ZrVQ1.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <thread>

#include "ZrDevice/ZrVQ1/ZrCondMgr.h"
#include "ZrDevice/tests/support/SimAsk3.h"
#include "ZrTool/platform/ZrTick.h"

namespace {

// Initialised before main reaches the tests, so the application folder is already switched when
// the first fixture or driver logs something.
const bool g_useAppFolder = UseTestAppFolder();

class ZrVQ1Test : public SimAsk3Test {
protected:
    void SetUp() override
    {
        // Must come first: the base starts the simulator and fills m_vqPort, which is 0 until
        // then.
        SimAsk3Test::SetUp();
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests can assume an
        // open connection.
        ASSERT_EQ(m_vq.ConnComm(m_vqPort, 1, 115200, 8, 1, 'N'), 1);
    }
    // GoogleTest builds a new fixture for each test, so no output state is carried over from one
    // test to the next.
    ZrVQ1 m_vq;
};

TEST_F(ZrVQ1Test, SetPointsWriteTheirRegisters)
{
    struct Step {
        std::function<bool(ZrVQ1&)> call;
        std::vector<WrittenReg> writes;
    };
    // The rows are one sequence and can't be reordered. The first flow also writes 5501=1, the
    // second finds the pump on and writes only 5082. Flow is scaled by 1000, temperatures by 100,
    // and the current is rounded to whole units (50.7 gives 51). Register 5500 combines two bits,
    // 1 for SetCCTemp and 2 for SetTCCTemp: it goes 1, 3, then 2 after CloseCCTemp, 3 again, and 1
    // after CloseTCCTemp.
    const Step steps[] = {
        {[](ZrVQ1& v) { return v.SetPumpFlowRate(1.0f); }, {{5501, 1}, {5082, 1000}}},
        {[](ZrVQ1& v) { return v.SetPumpFlowRate(0.5f); }, {{5082, 500}}},
        // The nearest step, never the step below the binary form.
        {[](ZrVQ1& v) { return v.SetPumpFlowRate(2.01f); }, {{5082, 2010}}},
        {[](ZrVQ1& v) { return v.SetPumpFlowRate(1.001f); }, {{5082, 1001}}},
        {[](ZrVQ1& v) { return v.SetCCTemp(35.5f); }, {{5500, 1}, {5000, 3550}}},
        {[](ZrVQ1& v) { return v.SetCCTemp(30.0f); }, {{5000, 3000}}},
        {[](ZrVQ1& v) { return v.SetCCTemp(35.3f); }, {{5000, 3530}}},
        {[](ZrVQ1& v) { return v.SetTCCTemp(40.0f); }, {{5500, 3}, {5001, 4000}}},
        {[](ZrVQ1& v) { return v.SetTCCTemp(32.3f); }, {{5001, 3230}}},
        {[](ZrVQ1& v) { return v.CloseCCTemp(); }, {{5500, 2}}},
        {[](ZrVQ1& v) { return v.SetCCTemp(35.0f); }, {{5500, 3}, {5000, 3500}}},
        {[](ZrVQ1& v) { return v.CloseTCCTemp(); }, {{5500, 1}}},
        {[](ZrVQ1& v) { return v.SetSuppElec(50.7f); }, {{5503, 1}, {5116, 51}}},
        {[](ZrVQ1& v) { return v.SetSuppElec(60.0f); }, {{5116, 60}}},
        {[](ZrVQ1& v) { return v.SetZero(); }, {{5021, 2}}},
        {[](ZrVQ1& v) { return v.SetReSet(); }, {{5021, 0}}},
        {[](ZrVQ1& v) { return v.CloseSuppElec(); }, {{5503, 0}}},
        {[](ZrVQ1& v) { return v.ClosePump(); }, {{5501, 0}}},
    };
    int i = 0;
    for (const Step& s : steps) {
        // Taken before the call, so that the writes of earlier rows are left out of the
        // comparison.
        const uint64_t since = LastSeq("vq");
        EXPECT_TRUE(s.call(m_vq)) << i;
        EXPECT_EQ(Writes("vq", since), s.writes) << i;
        ++i;
    }
    // Holds because the last rows closed the suppressor and the pump.
    EXPECT_FALSE(m_vq.m_bPumpOn);
    EXPECT_FALSE(m_vq.m_bSuppOn);
    // The leading "] " and the closing line break pin the whole message, so a longer text that
    // merely contains it does not match.
    EXPECT_NE(Log("ZrVQ1").find("] 设置流速chenggong\n"), std::string::npos);
    EXPECT_NE(Log("ZrVQ1").find("] 设置电导池温度成功\n"), std::string::npos);
}

TEST_F(ZrVQ1Test, FlowIsNotSetWhenThePumpDoesNotStart)
{
    m_vq.SetTimeOut(200);
    // One request goes unanswered, and it has to be the pump start 5501, which precedes the flow
    // value.
    SimOk("fault vq noanswer count=1");
    const uint64_t since = LastSeq("vq");
    EXPECT_FALSE(m_vq.SetPumpFlowRate(1.0f));
    // Looks only for the absence of 5082, since the unanswered 5501 request may itself be among
    // the recorded frames.
    for (const WrittenReg& w : Writes("vq", since))
        EXPECT_NE(w.reg, 5082);
    EXPECT_NE(Log("ZrSerialPort", "ERROR").find("WriteWord_06Err5501"), std::string::npos);
}

// A set point whose scaled value its register cannot hold is refused
// unsent: the call fails, and the serial port's log names the register,
// the value and the range. The range's ends are sent exactly.
TEST_F(ZrVQ1Test, SetPointsTheirRegisterCannotHoldAreRefusedUnsent)
{
    // Switches every output on beforehand. Otherwise the first accepted case of each kind would
    // also write 5501, 5500 or 5503 and not match its single expected register.
    ASSERT_TRUE(m_vq.OpenPump());
    ASSERT_TRUE(m_vq.SetCCTemp(30.0f));
    ASSERT_TRUE(m_vq.SetTCCTemp(30.0f));
    ASSERT_TRUE(m_vq.SetSuppElec(50.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<bool(ZrVQ1&)> call;
        std::vector<WrittenReg> writes;  // empty: refused
        const char* logged;              // the refusal's log text
    };
    // The upper limits are 65535 divided by the scale: 65.535 for flow, 655.35 for temperatures,
    // 65535 for current. As a float 655.355 is about 655.35498, which scales to 65535.498 and
    // still rounds to 65535, so it is sent although it is above the printed limit.
    const Case cases[] = {
        {"flow 70", [](ZrVQ1& v) { return v.SetPumpFlowRate(70.0f); }, {}, "写寄存器5082未发送：值 70 不在 0-65.535 内"},
        {"flow -1", [](ZrVQ1& v) { return v.SetPumpFlowRate(-1.0f); }, {}, "写寄存器5082未发送：值 -1 不在 0-65.535 内"},
        {"flow 1e10", [](ZrVQ1& v) { return v.SetPumpFlowRate(1e10f); }, {}, "写寄存器5082未发送：值 1e+10 不在"},
        {"flow NaN", [nan](ZrVQ1& v) { return v.SetPumpFlowRate(nan); }, {}, "写寄存器5082未发送：值 nan 不在"},
        {"cell 700", [](ZrVQ1& v) { return v.SetCCTemp(700.0f); }, {}, "写寄存器5000未发送：值 700 不在 0-655.35 内"},
        {"column -5", [](ZrVQ1& v) { return v.SetTCCTemp(-5.0f); }, {}, "写寄存器5001未发送：值 -5 不在 0-655.35 内"},
        {"current 70000", [](ZrVQ1& v) { return v.SetSuppElec(70000.0f); }, {}, "写寄存器5116未发送：值 70000 不在 0-65535 内"},
        {"flow 0", [](ZrVQ1& v) { return v.SetPumpFlowRate(0.0f); }, {{5082, 0}}, nullptr},
        {"cell 0", [](ZrVQ1& v) { return v.SetCCTemp(0.0f); }, {{5000, 0}}, nullptr},
        {"column 655.355", [](ZrVQ1& v) { return v.SetTCCTemp(655.355f); }, {{5001, 65535}}, nullptr},
        {"current 0", [](ZrVQ1& v) { return v.SetSuppElec(0.0f); }, {{5116, 0}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t since = LastSeq("vq");
        // The log file grows through the whole test, so its size is kept here and only the text
        // added after it is examined.
        const size_t logBefore = Log("ZrSerialPort", "ERROR").size();
        // A case with expected writes must return true, and a refused one, with an empty list,
        // must return false.
        EXPECT_EQ(c.call(m_vq), !c.writes.empty());
        EXPECT_EQ(Writes("vq", since), c.writes);
        const std::string logged = Log("ZrSerialPort", "ERROR").substr(logBefore);
        if (c.logged)
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        else
            EXPECT_EQ(logged, "");
    }
    // Besides the serial port's error, the refused flow calls leave a warning in the device's own
    // log.
    EXPECT_NE(Log("ZrVQ1", "WARNING").find("] 设置流速失败\n"), std::string::npos);
}

// The register writes of every Modbus device: a whole value or tenths
// that the register cannot hold are refused unsent, never cut to their low
// 16 bits.
TEST_F(SimAsk3Test, RegisterWritesRefuseWhatTheRegisterCannotHold)
{
    // The using declarations make the two inherited methods public here, so the lambdas can call
    // them directly without going through a set point.
    struct Device : ZrVQ1 {
        using ZrDevice_Modbus::SetFloat;
        using ZrDevice_Modbus::SetInt;
    } vq;
    ASSERT_EQ(vq.ConnComm(m_vqPort, 1, 115200, 8, 1, 'N'), 1);
    struct Case {
        const char* name;
        std::function<bool(Device&)> write;
        // -1 can't clash with a sent value, because those lie between 0 and 65535.
        int sent;            // -1: refused
        const char* logged;  // the refusal's log text
    };
    // SetFloat sends tenths, rounded to nearest before the range check: 12.37 becomes 123.7 and is
    // sent as 124. That is why -0.04 passes (-0.4 rounds to 0) while -0.05 is refused (-0.5 rounds
    // to -1), and why 6553.6, or 65536, is just too large.
    const Case cases[] = {
        {"SetInt 0", [](Device& d) { return d.SetInt(5001, 0); }, 0, nullptr},
        {"SetInt 65535", [](Device& d) { return d.SetInt(5001, 65535); }, 65535, nullptr},
        {"SetInt 65536", [](Device& d) { return d.SetInt(5001, 65536); }, -1, "写寄存器5001未发送：值 65536 不在 0-65535 内"},
        {"SetInt -1", [](Device& d) { return d.SetInt(5001, -1); }, -1, "写寄存器5001未发送：值 -1 不在 0-65535 内"},
        {"SetFloat 12.37", [](Device& d) { return d.SetFloat(5001, 12.37f); }, 124, nullptr},
        {"SetFloat 0.7", [](Device& d) { return d.SetFloat(5001, 0.7f); }, 7, nullptr},
        {"SetFloat -0.04", [](Device& d) { return d.SetFloat(5001, -0.04f); }, 0, nullptr},
        {"SetFloat -0.05", [](Device& d) { return d.SetFloat(5001, -0.05f); }, -1, "写寄存器5001未发送：值 -0.05 不在 0-6553.5 内"},
        {"SetFloat 6553.5", [](Device& d) { return d.SetFloat(5001, 6553.5f); }, 65535, nullptr},
        {"SetFloat -1.5", [](Device& d) { return d.SetFloat(5001, -1.5f); }, -1, "写寄存器5001未发送：值 -1.5 不在 0-6553.5 内"},
        {"SetFloat 6553.6", [](Device& d) { return d.SetFloat(5001, 6553.6f); }, -1,
         "写寄存器5001未发送：值 6553.6 不在 0-6553.5 内"},
        {"SetFloat inf", [](Device& d) { return d.SetFloat(5001, std::numeric_limits<float>::infinity()); }, -1,
         "写寄存器5001未发送：值 inf 不在 0-6553.5 内"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t since = LastSeq("vq");
        const size_t logBefore = Log("ZrSerialPort", "ERROR").size();
        EXPECT_EQ(c.write(vq), c.sent >= 0);
        const std::vector<WrittenReg> sent = Writes("vq", since);
        if (c.sent >= 0)
            EXPECT_EQ(sent, (std::vector<WrittenReg>{{5001, c.sent}}));
        else
            EXPECT_TRUE(sent.empty());
        const std::string logged = Log("ZrSerialPort", "ERROR").substr(logBefore);
        if (c.logged)
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        else
            EXPECT_EQ(logged, "");
    }
}

TEST_F(ZrVQ1Test, ReadsBackPumpTemperatureAndSuppressor)
{
    ASSERT_TRUE(m_vq.SetPumpFlowRate(1.0f));
    ASSERT_TRUE(m_vq.SetTCCTemp(35.0f));
    ASSERT_TRUE(m_vq.SetSuppElec(50));
    // Lets simulated time pass so that the flow and the temperature can settle near their set
    // points before they are read.
    SimOk("advance 600");
    ASSERT_TRUE(m_vq.GetPumpState());
    EXPECT_NEAR(m_vq.m_fFlow, 1.0, 0.01);
    EXPECT_TRUE(m_vq.m_bPumpOn);
    ASSERT_TRUE(m_vq.GetTemp());
    // Only SetTCCTemp was called, so just bit 2 is set, the same coding as in register 5500.
    EXPECT_EQ(m_vq.m_nTempBits, 2);
    EXPECT_NEAR(m_vq.m_fTCCTemp, 35.0, 0.5);
    ASSERT_TRUE(m_vq.GetSuppState());
    EXPECT_TRUE(m_vq.m_bSuppOn);
    const uint64_t since = LastSeq("vq");
    ASSERT_TRUE(m_vq.GetVer());
    // Function 04 with start address 0x0FA0, which is 4000, and a count of 3 registers. RequestHex
    // appends the CRC.
    EXPECT_EQ(Requests("vq", since).back().hex, RequestHex({0x01, 0x04, 0x0F, 0xA0, 0x00, 0x03}));
}

TEST_F(ZrVQ1Test, ConductivityIsCollectedAtItsPeriod)
{
    ASSERT_TRUE(m_vq.SetPumpFlowRate(1.0f));
    ASSERT_TRUE(m_vq.SetSuppElec(50));
    SimOk("advance 60");
    // A process-wide instance, so the test stops its collection on "A" again before it ends.
    ZrCondMgr& cond = *ZrCondMgr::GetInstance();
    cond.Start("A");
    // A collector reads the cell every 100 ms while the display drains the list.
    constexpr int kReads = 10;
    std::vector<ZrPoint> drained;
    for (int i = 0; i < kReads; ++i) {
        const DWORD start = GetTickCount();
        ASSERT_TRUE(m_vq.GetCCState());
        cond.AddOneValue("A", m_vq.m_fCC1);
        // Drains after reads 3 and 7, four points each time. The remaining two are fetched after
        // Stop, which makes ten.
        if (i % 4 == 3) {
            std::vector<ZrPoint> batch;
            cond.GetPoints("A", batch);
            drained.insert(drained.end(), batch.begin(), batch.end());
        }
        // Unsigned subtraction stays correct even if the tick count wraps between the two
        // readings.
        const DWORD spent = GetTickCount() - start;
        // Without this test a read slower than 100 ms would make the unsigned difference wrap into
        // an enormous sleep.
        if (spent < 100)
            Sleep(100 - spent);
    }
    cond.Stop("A");
    // Added after Stop, so it must be dropped. If it were kept, the count below would be 11.
    cond.AddOneValue("A", 99.0);
    std::vector<ZrPoint> rest;
    cond.GetPoints("A", rest);
    drained.insert(drained.end(), rest.begin(), rest.end());
    // Asserted rather than expected, because the loop indexes drained up to kReads - 1.
    ASSERT_EQ(drained.size(), static_cast<size_t>(kReads));
    for (int i = 0; i < kReads; ++i) {
        // Numbering runs on across the drains instead of restarting with each batch. The level 1.8
        // is the background set in the scenario.
        EXPECT_EQ(drained[i].index, i);
        EXPECT_NEAR(drained[i].y, 1.8, 0.5) << i;
    }
}

} // namespace
