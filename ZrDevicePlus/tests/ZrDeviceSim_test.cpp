// A device of the test model on the instrument simulator's external eluent
// generator: connected, polled, commanded, disconnected when the box stops
// answering, and stopped. The eluent commands themselves are in the eluent
// protocol's tests.
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Eluent.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrTool/platform/ZrQueueWindow.h"

#include "support/TestModel.h"
#include "support/ThreadCount.h"
#include "testing/kit/WaitFor.h"
#include "testing/sim/SimFixture.h"

#include <algorithm>
#include <memory>

using testmodel::Unit;

namespace {
// Runs the device against a simulated module named eg. The simulator starts first, because the
// channel settings are taken from it through UdpConfig.
class DeviceOnSim : public SimFixture {
protected:
    void SetUp() override
    {
        StartSim(R"({"modules":[{"id":"eg","model":"EluentExt","transports":[{"udp":0}]}]})");
        testmodel::Register();
        device.reset(dynamic_cast<TestDevice*>(
            ZrFactoryMgr::GetInstance()->CreateFactory(testmodel::kTypeId)->CreateDevice(0)));
        ASSERT_TRUE(device);
        device->m_name = "EG1";
        device->GetTestConfig()->m_channels[0].CopyFrom(UdpConfig("eg"));
        unit = dynamic_cast<ZrSubDevice_Eluent*>(AddTestUnit(device.get(), Unit::Eluent, "淋洗液发生器"));
        protocol = dynamic_cast<ZrSubDeviceProtocol_Eluent*>(unit->GetProtocol());
        ASSERT_TRUE(unit && protocol);
        protocol->SetAnswerTimeout(1000);
    }

    // The order matters: the window is cleared first, then the device is destroyed, which ends its
    // polling, and only then does the simulator go down.
    void TearDown() override
    {
        ZrDevice::SetNotifyWindow(nullptr);
        device.reset();
        SimFixture::TearDown();
    }

    // Compares the whole frame text, so one differing digit is a miss. It tells that a request was
    // sent at some time, not when or in which order.
    bool SawRequest(const std::string& hex)
    {
        for (const ZrSimFrame& f : Frames("eg"))
            if (f.dir == '>' && f.hex == hex)
                return true;
        return false;
    }

    std::unique_ptr<TestDevice> device;
    ZrSubDevice_Eluent* unit = nullptr;
    ZrSubDeviceProtocol_Eluent* protocol = nullptr;
};
}

TEST_F(DeviceOnSim, ConnectsPollsTakesCommandsAndStopsLeavingNoThread)
{
    ASSERT_TRUE(device->StartDevice());
    device->StopDevice();
    // The first start and stop bring up any thread that outlives a stop, so the baseline already
    // includes it.
    const int baseline = ThreadCount();

    ASSERT_TRUE(device->StartDevice());
    EXPECT_EQ(ThreadCount(), baseline + 1);
    EXPECT_EQ(unit->GetState()->GetHWFound(), HWFound_Yes);
    // The generator is off: the concentration switches it on first.
    EXPECT_TRUE(WaitFor([&] { return !unit->GetState()->IsEnabled(); }));
    EXPECT_TRUE(protocol->SetConcent(12.3));
    EXPECT_TRUE(SawRequest("010621FC00018206"));
    EXPECT_TRUE(SawRequest("010621FE007BA225"));
    // One copy must show both the new concentration and the switched-on state; seeing them in
    // different copies is not enough.
    EXPECT_TRUE(WaitFor([&] {
        ZrSubDeviceState_Eluent state;
        return protocol->CopyState(state) && state.m_setConc == 12.3 && state.IsEnabled();
    }));
    // The two adjacent literals join into one frame text.
    EXPECT_TRUE(SawRequest("0104213400" "08BA3E"));

    EXPECT_TRUE(device->StopDevice());
    EXPECT_FALSE(device->IsConnected());
    EXPECT_EQ(ThreadCount(), baseline);
}

TEST_F(DeviceOnSim, ThreeUnansweredPollsMakeTheDeviceDisconnected)
{
    ZrQueueWindow notify;
    ZrDevice::SetNotifyWindow(notify.GetHwnd());
    protocol->SetFailThreshold(3);  // as the models set it
    ASSERT_TRUE(device->StartDevice());
    const int baseline = ThreadCount();

    // Two lost answers in a row are tolerated.
    SimOk("fault eg noanswer count=2");
    // Both waits are needed. The fault leaving the list shows that the two answers were withheld;
    // the fail count returning to 0 shows that a later poll was answered. The count alone could be
    // 0 before the first loss, and without it old failures could add to those of the next fault.
    ASSERT_TRUE(WaitFor([&] { return Sim("faults eg").find("noanswer") == std::string::npos; }));
    ASSERT_TRUE(WaitFor([&] { return protocol->GetFailCount() == 0; }));
    EXPECT_TRUE(device->IsConnected());
    EXPECT_TRUE(device->CopyExceptions().empty());

    // Without a count the fault stays on, so the failures run up to the threshold of 3.
    SimOk("fault eg noanswer");
    ASSERT_TRUE(WaitFor([&] { return !device->IsConnected(); }, 60));
    // The list was empty after the two tolerated losses, so this one record belongs to the
    // disconnect.
    ASSERT_EQ(device->CopyExceptions().size(), 1u);
    EXPECT_EQ(device->CopyExceptions()[0]->m_content, "掉线");
    EXPECT_TRUE(device->GetException()->IsDisconn());
    EXPECT_EQ(unit->GetState()->GetHWFound(), HWFound_No);
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    ASSERT_TRUE(notify.WaitMessage(msg, wp, lp, 20000));
    EXPECT_EQ(msg, WM_DEVICE_DISCONNECTED);

    // The poll thread keeps running on the closed channel until stopped.
    EXPECT_TRUE(device->HasPollThread());
    EXPECT_TRUE(device->StopDevice());
    // This baseline was taken with the device running and includes the poll thread, hence one less
    // after the stop.
    EXPECT_EQ(ThreadCount(), baseline - 1);
}
