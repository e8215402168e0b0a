// Devices built through the registry, connected to a box, polled,
// disconnected when it stops answering, and stopped.
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"

#include "support/RegisterBank.h"
#include "support/TestModel.h"
#include "support/ThreadCount.h"
#include "testing/kit/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>

using testmodel::Unit;

namespace {
// Puts a device with two units in front of a RegisterBank that plays the box. Tests change
// registers on one side and watch state, messages and threads on the other. A failed ASSERT in
// SetUp keeps the test body from running.
class Poll : public ::testing::Test {
protected:
    void SetUp() override
    {
        testmodel::Register();
        device.reset(dynamic_cast<TestDevice*>(
            ZrFactoryMgr::GetInstance()->CreateFactory(testmodel::kTypeId)->CreateDevice(0)));
        ASSERT_TRUE(device);
        device->m_name = "VQ";
        device->GetTestConfig()->SetPort(0, bank.Port());
        pump = AddTestUnit(device.get(), Unit::Pump, "泵");
        detector = AddTestUnit(device.get(), Unit::Detector, "检测器");
        SetUnit(Unit::Pump, 15, 85, 1);
        SetUnit(Unit::Detector, 27, 0, 1);
    }

    // The notify window is set on the class, not on one device, so it would carry over into the
    // next test.
    void TearDown() override { ZrDevice::SetNotifyWindow(nullptr); }

    // Fills three registers in a row from the unit's base. They are written one by one, so a
    // running poll may come between two writes; tests wait for the value they need. The pump's
    // flow is in tenths: 15 reads as 1.5.
    void SetUnit(Unit unit, int v0, int v1, int on)
    {
        const int base = testmodel::StateBase(unit);
        bank.Set(base, v0);
        bank.Set(base + 1, v1);
        bank.Set(base + 2, on);
    }

    // The poll thread writes the state: read as a copy under the protocol's lock.
    double Flow()
    {
        ZrSubDeviceState_LC state;
        // A failed copy gives -1, which equals none of the flows the tests expect.
        return pump->GetProtocol()->CopyState(state) ? state.m_flow : -1;
    }

    // The trail manager is shared by the whole process and may hold entries from earlier tests, so
    // callers compare with a count taken beforehand.
    size_t TrailsWith(const std::string& content)
    {
        size_t n = 0;
        for (ZrAuditTrail* t : ZrAuditTrailMgr::GetInstance()->GetTrails())
            n += t->Content == content;
        return n;
    }

    // Members are destroyed in reverse order, so the device goes before the bank it talks to. Keep
    // bank declared above device.
    RegisterBank bank;
    std::unique_ptr<TestDevice> device;
    ZrSubDevice* pump = nullptr;
    ZrSubDevice* detector = nullptr;
};
}

TEST_F(Poll, AStartedDeviceKeepsItsUnitsCurrentAndStopsCleanly)
{
    ZrQueueWindow window;
    detector->AddHwnd(window.GetHwnd());
    const size_t opened = TrailsWith("打开设备VQ");

    ASSERT_TRUE(device->StartDevice());
    EXPECT_EQ(TrailsWith("打开设备VQ"), opened + 1);
    EXPECT_TRUE(device->HasPollThread());
    EXPECT_TRUE(device->HasPollTimer());
    // Checked without waiting: the state must already be loaded when StartDevice returns.
    EXPECT_DOUBLE_EQ(Flow(), 1.5);
    EXPECT_EQ(pump->GetState()->GetHWFound(), HWFound_Yes);
    EXPECT_TRUE(pump->GetState()->IsEnabled());

    SetUnit(Unit::Pump, 20, 90, 1);
    EXPECT_TRUE(WaitFor([&] { return Flow() == 2.0; }));
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    ASSERT_TRUE(window.WaitMessage(msg, wp, lp, 20000));
    EXPECT_EQ(msg, WM_SUBDEVICE_MONITOR);
    // A wParam of 0 comes with a connected unit; the disconnect test below waits for 1.
    EXPECT_EQ(wp, 0u);
    double newest = 0;
    // The buffer is waited for separately, since a current state does not prove that the buffer
    // has the value too.
    EXPECT_TRUE(WaitFor([&] { return pump->GetRTBuffer().GetNewest(newest) && newest == 2.0; }));

    ASSERT_TRUE(device->StartDevice());  // a second start adds no machinery
    EXPECT_TRUE(device->StopDevice());
    EXPECT_FALSE(device->HasPollThread());
    EXPECT_FALSE(device->HasPollTimer());
    EXPECT_FALSE(device->IsConnected());
    EXPECT_GE(TrailsWith("关闭设备VQ"), 1u);
}

TEST_F(Poll, ThreeUnansweredPollsDisconnectAndTheUserInterfaceIsToldByMessage)
{
    ZrQueueWindow notify, monitor;
    ZrDevice::SetNotifyWindow(notify.GetHwnd());
    pump->AddHwnd(monitor.GetHwnd());
    ASSERT_TRUE(device->StartDevice());
    const size_t before = device->CopyExceptions().size();

    bank.SetMute(true);
    ASSERT_TRUE(WaitFor([&] { return !device->IsConnected(); }, 60));
    EXPECT_TRUE(device->GetException()->IsDisconn());
    // Checked without waiting, so the record must be in the list by the time IsConnected turns
    // false. The loss adds exactly one.
    ASSERT_EQ(device->CopyExceptions().size(), before + 1);
    EXPECT_EQ(device->CopyExceptions().back()->m_content, "掉线");
    EXPECT_EQ(device->CopyExceptions().back()->m_subModuleName, "VQ");
    std::wstring text;
    EXPECT_TRUE(device->GetException()->GetException(text));
    EXPECT_EQ(text, L"VQ掉线");
    EXPECT_GE(bank.Requests(), 3u);

    UINT msg;
    WPARAM wp;
    LPARAM lp;
    ASSERT_TRUE(notify.WaitMessage(msg, wp, lp, 20000));
    EXPECT_EQ(msg, WM_DEVICE_DISCONNECTED);
    EXPECT_EQ(wp, reinterpret_cast<WPARAM>(device.get()));
    // From then on every poll reports the unit as not connected.
    bool sawType1 = false;
    // Messages queued before the loss can still carry 0, so the loop reads past them. A wait that
    // times out also uses up one of the 200 tries.
    for (int i = 0; i < 200 && !sawType1; ++i) {
        if (!monitor.WaitMessage(msg, wp, lp, 100))
            continue;
        sawType1 = wp == 1;
    }
    EXPECT_TRUE(sawType1);
    // Stopping here ends the polling before the two local windows are destroyed; TearDown runs
    // only after that.
    EXPECT_TRUE(device->StopDevice());
    EXPECT_FALSE(device->HasPollThread());
}

TEST_F(Poll, AUnitThatCannotOpenFailsTheStartWithoutMachinery)
{
    detector->SetChannelIndex(1);  // a channel the device does not have
    const size_t opened = TrailsWith("打开设备VQ");
    EXPECT_FALSE(device->StartDevice());
    EXPECT_EQ(TrailsWith("打开设备VQ"), opened);
    EXPECT_FALSE(device->HasPollThread());
    EXPECT_FALSE(device->HasPollTimer());
    EXPECT_TRUE(device->IsPipeOpen(0));  // opened by the first unit, as the Part says
    // The failed start left channel 0 open, so the device is stopped although it has neither poll
    // thread nor timer.
    device->StopDevice();
}

TEST_F(Poll, StoppingNeverHangsAndLeavesNoThread)
{
    ASSERT_TRUE(device->StartDevice());
    device->StopDevice();
    // Taken after one full start and stop, so that the timer queue's lasting thread is already
    // counted. The one thread more in each round is then the poll thread.
    const int baseline = ThreadCount();  // the timer queue's thread stays
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(device->StartDevice());
        EXPECT_EQ(ThreadCount(), baseline + 1);
        if (round == 1)
            device->StopTimer();  // the timer gone first: the thread still ends
        EXPECT_TRUE(device->StopDevice());
        EXPECT_EQ(ThreadCount(), baseline);
    }
    ASSERT_TRUE(device->StartDevice());
    device.reset();  // the destructor stops it too
    EXPECT_EQ(ThreadCount(), baseline);
}

TEST_F(Poll, ReopeningAChannelAppliesChangedSettings)
{
    RegisterBank other;
    SetUnit(Unit::Pump, 15, 85, 1);
    // The channel is opened directly, without StartDevice, so no poll thread adds requests and the
    // counts below are exact.
    ASSERT_TRUE(device->OpenPipe(0));
    ASSERT_EQ(pump->GetProtocol()->CmdLoadState(0), LOADSTATE_LOADED);
    const size_t first = bank.Requests();

    device->GetTestConfig()->SetPort(0, other.Port());
    // The channel is still open on the old port; opening it again has to move it to the new one.
    // The flow of 3.3 can come only from the other bank, where 33 was set.
    ASSERT_TRUE(device->OpenPipe(0));
    const int base = testmodel::StateBase(Unit::Pump);
    other.Set(base, 33);
    ASSERT_EQ(pump->GetProtocol()->CmdLoadState(0), LOADSTATE_LOADED);
    EXPECT_DOUBLE_EQ(Flow(), 3.3);
    EXPECT_EQ(bank.Requests(), first);
    EXPECT_EQ(other.Requests(), 1u);
    // Closes the channel before the local bank it is connected to is destroyed.
    device->CloseCommunication();
}

TEST_F(Poll, AnAnswerInPiecesIsTakenWhole)
{
    bank.SetSplit(true);
    ASSERT_TRUE(device->OpenPipe(0));
    // With no poll running, this single call has to gather the pieces itself before it reads the
    // state.
    EXPECT_EQ(pump->GetProtocol()->CmdLoadState(0), LOADSTATE_LOADED);
    EXPECT_DOUBLE_EQ(Flow(), 1.5);
    device->CloseCommunication();
}
