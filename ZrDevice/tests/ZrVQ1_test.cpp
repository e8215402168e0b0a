#include "ZrDevice/ZrVQ1/ZrVQ1.h"

#include <gtest/gtest.h>

#include <thread>

#include "ZrDevice/ZrVQ1/ZrCondMgr.h"
#include "ZrDevice/tests/support/SimAsk3.h"
#include "ZrTool/platform/ZrTick.h"

namespace {

const bool g_useAppFolder = UseTestAppFolder();

class ZrVQ1Test : public SimAsk3Test {
protected:
    void SetUp() override
    {
        SimAsk3Test::SetUp();
        ASSERT_EQ(m_vq.ConnComm(m_vqPort, 1, 115200, 8, 1, 'N'), 1);
    }
    ZrVQ1 m_vq;
};

TEST_F(ZrVQ1Test, SetPointsWriteTheirRegisters)
{
    struct Step {
        std::function<bool(ZrVQ1&)> call;
        std::vector<WrittenReg> writes;
    };
    const Step steps[] = {
        {[](ZrVQ1& v) { return v.SetPumpFlowRate(1.0f); }, {{5501, 1}, {5082, 1000}}},
        {[](ZrVQ1& v) { return v.SetPumpFlowRate(0.5f); }, {{5082, 500}}},
        {[](ZrVQ1& v) { return v.SetCCTemp(35.5f); }, {{5500, 1}, {5000, 3550}}},
        {[](ZrVQ1& v) { return v.SetCCTemp(30.0f); }, {{5000, 3000}}},
        {[](ZrVQ1& v) { return v.SetTCCTemp(40.0f); }, {{5500, 3}, {5001, 4000}}},
        {[](ZrVQ1& v) { return v.CloseCCTemp(); }, {{5500, 2}}},
        {[](ZrVQ1& v) { return v.SetCCTemp(35.0f); }, {{5500, 3}, {5000, 3500}}},
        {[](ZrVQ1& v) { return v.CloseTCCTemp(); }, {{5500, 1}}},
        {[](ZrVQ1& v) { return v.SetSuppElec(50.7f); }, {{5503, 1}, {5116, 50}}},
        {[](ZrVQ1& v) { return v.SetSuppElec(60.0f); }, {{5116, 60}}},
        {[](ZrVQ1& v) { return v.SetZero(); }, {{5021, 2}}},
        {[](ZrVQ1& v) { return v.SetReSet(); }, {{5021, 0}}},
        {[](ZrVQ1& v) { return v.CloseSuppElec(); }, {{5503, 0}}},
        {[](ZrVQ1& v) { return v.ClosePump(); }, {{5501, 0}}},
    };
    int i = 0;
    for (const Step& s : steps) {
        const uint64_t since = LastSeq("vq");
        EXPECT_TRUE(s.call(m_vq)) << i;
        EXPECT_EQ(Writes("vq", since), s.writes) << i;
        ++i;
    }
    EXPECT_FALSE(m_vq.m_bPumpOn);
    EXPECT_FALSE(m_vq.m_bSuppOn);
    EXPECT_NE(Log("ZrVQ1").find("] 设置流速chenggong\n"), std::string::npos);
    EXPECT_NE(Log("ZrVQ1").find("] 设置电导池温度成功\n"), std::string::npos);
}

TEST_F(ZrVQ1Test, FlowIsNotSetWhenThePumpDoesNotStart)
{
    m_vq.SetTimeOut(200);
    SimOk("fault vq noanswer count=1");
    const uint64_t since = LastSeq("vq");
    EXPECT_FALSE(m_vq.SetPumpFlowRate(1.0f));
    for (const WrittenReg& w : Writes("vq", since))
        EXPECT_NE(w.reg, 5082);
    EXPECT_NE(Log("ZrSerialPort", "ERROR").find("WriteWord_06Err5501"), std::string::npos);
}

TEST_F(ZrVQ1Test, ReadsBackPumpTemperatureAndSuppressor)
{
    ASSERT_TRUE(m_vq.SetPumpFlowRate(1.0f));
    ASSERT_TRUE(m_vq.SetTCCTemp(35.0f));
    ASSERT_TRUE(m_vq.SetSuppElec(50));
    SimOk("advance 600");
    ASSERT_TRUE(m_vq.GetPumpState());
    EXPECT_NEAR(m_vq.m_fFlow, 1.0, 0.01);
    EXPECT_TRUE(m_vq.m_bPumpOn);
    ASSERT_TRUE(m_vq.GetTemp());
    EXPECT_EQ(m_vq.m_nTempBits, 2);
    EXPECT_NEAR(m_vq.m_fTCCTemp, 35.0, 0.5);
    ASSERT_TRUE(m_vq.GetSuppState());
    EXPECT_TRUE(m_vq.m_bSuppOn);
    const uint64_t since = LastSeq("vq");
    ASSERT_TRUE(m_vq.GetVer());
    EXPECT_EQ(Requests("vq", since).back().hex, RequestHex({0x01, 0x04, 0x0F, 0xA0, 0x00, 0x03}));
}

TEST_F(ZrVQ1Test, ConductivityIsCollectedAtItsPeriod)
{
    ASSERT_TRUE(m_vq.SetPumpFlowRate(1.0f));
    ASSERT_TRUE(m_vq.SetSuppElec(50));
    SimOk("advance 60");
    ZrCondMgr& cond = *ZrCondMgr::GetInstance();
    cond.Start("A");
    // A collector reads the cell every 100 ms while the display drains the list.
    constexpr int kReads = 10;
    std::vector<ZrPoint> drained;
    for (int i = 0; i < kReads; ++i) {
        const DWORD start = GetTickCount();
        ASSERT_TRUE(m_vq.GetCCState());
        cond.AddOneValue("A", m_vq.m_fCC1);
        if (i % 4 == 3) {
            std::vector<ZrPoint> batch;
            cond.GetPoints("A", batch);
            drained.insert(drained.end(), batch.begin(), batch.end());
        }
        const DWORD spent = GetTickCount() - start;
        if (spent < 100)
            Sleep(100 - spent);
    }
    cond.Stop("A");
    cond.AddOneValue("A", 99.0);
    std::vector<ZrPoint> rest;
    cond.GetPoints("A", rest);
    drained.insert(drained.end(), rest.begin(), rest.end());
    ASSERT_EQ(drained.size(), static_cast<size_t>(kReads));
    for (int i = 0; i < kReads; ++i) {
        EXPECT_EQ(drained[i].index, i);
        EXPECT_NEAR(drained[i].y, 1.8, 0.5) << i;
    }
}

} // namespace
