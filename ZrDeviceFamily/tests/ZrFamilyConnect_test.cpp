// A VQ instrument and the external eluent generator connect, poll and
// disconnect over each transport of the simulator.
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"

#include "support/FamilyOnSim.h"
#include "testing/kit/WaitFor.h"

#include <chrono>
#include <future>

namespace {
// One run of the connect test: the model decides which units are checked, the transport how the
// simulator is reached.
struct ConnectCase {
    const char* model;
    Transport transport;
};

class FamilyConnect : public FamilyOnSim, public ::testing::WithParamInterface<ConnectCase> {};

// Compares the whole content of each entry, so an entry that merely contains the text does not
// count.
bool AuditHas(const std::string& text)
{
    for (ZrAuditTrail* entry : ZrAuditTrailMgr::GetInstance()->GetTrails())
        if (entry->Content == text)
            return true;
    return false;
}
}

TEST_P(FamilyConnect, StartsPollsAndGoesOfflineAfterThreeLostPolls)
{
    // Build comes first: device and info are used from here on, and the simulator must be up
    // before StartDevice talks to it.
    Build(GetParam().model, GetParam().transport);
    ASSERT_TRUE(device->StartDevice());
    EXPECT_TRUE(device->HasPollThread());
    EXPECT_TRUE(AuditHas("打开设备" + device->m_name));
    EXPECT_EQ(device->GetDevNo(), info->modelNo);

    if (std::string(GetParam().model) == "VQ7") {
        auto* temp = Unit<ZrSubDevice_Temp>(ZrUnitKind::Temp);
        auto* pump = Unit<ZrSubDevice_LC>(ZrUnitKind::Pump);
        ASSERT_TRUE(temp && pump);
        // The poll thread writes the states: read them as copies under
        // their protocols' locks.
        EXPECT_TRUE(WaitFor([&] {
            ZrSubDeviceState_Temp state;
            // Register 6104 holds hundredths, so 2500 there would be 25.0 in the state. Both sides
            // are read anew on each try, and a failed CopyState just leads to the next try.
            return temp->GetProtocol()->CopyState(state) && state.m_tempCol == Reg(6104) / 100.0;
        }));
        // The set point is changed in the simulator, not through the pump's protocol, so only a
        // poll can bring it into the state. The register holds thousandths: 1500 becomes 1.5.
        SimOk("set m 5082 1500");
        EXPECT_TRUE(WaitFor([&] {
            ZrFamilyState_Pump state;
            return pump->GetProtocol()->CopyState(state) && state.m_setFlow == 1.5;
        }));
    } else {
        auto* eluent = Unit<ZrSubDevice_Eluent>(ZrUnitKind::EluentExt);
        ASSERT_TRUE(eluent);
        // Concentration is kept in tenths: 123 in the register must be polled back as 12.3.
        SimOk("set m 8702 123");
        EXPECT_TRUE(WaitFor([&] {
            ZrSubDeviceState_Eluent state;
            return eluent->GetProtocol()->CopyState(state) && state.m_setConc == 12.3;
        }));
    }

    // From here on requests get no answer. The fault comes after the checks above because they
    // need answered polls.
    SimOk("fault m noanswer");
    ASSERT_TRUE(WaitFor([&] { return !device->IsConnected(); }, 60));
    EXPECT_TRUE(device->GetException()->IsDisconn());
    std::wstring text;
    EXPECT_TRUE(device->GetException()->GetException(text));
    EXPECT_NE(text.find(L"掉线"), std::wstring::npos);
    // An assertion and not an expectation, because back() on an empty list is undefined.
    ASSERT_FALSE(device->CopyExceptions().empty());
    EXPECT_EQ(device->CopyExceptions().back()->m_content, "掉线");
    // The unit that counted the third loss is marked; the others are
    // polled no more once the channel is shut.
    int lost = 0;
    // The comparison adds 1 for a unit marked as not found and 0 for one in another state, so the
    // sum is the number of lost units.
    for (ZrSubDevice* unit : device->GetSubDevices())
        lost += unit->GetState()->GetHWFound() == HWFound_No;
    EXPECT_EQ(lost, 1);
    // Stopping must still succeed on a device that is already offline, and it must end the poll
    // thread, which the loss alone is not required to do.
    EXPECT_TRUE(device->StopDevice());
    EXPECT_FALSE(device->HasPollThread());
}

// Two models times three transports give six runs; the model strings must match what the test
// compares with, since any name but VQ7 takes the eluent branch.
INSTANTIATE_TEST_SUITE_P(Transports, FamilyConnect,
                         ::testing::Values(ConnectCase{"VQ7", Transport::Pty}, ConnectCase{"VQ7", Transport::Tcp},
                                           ConnectCase{"VQ7", Transport::Udp},
                                           ConnectCase{"EluentExt", Transport::Pty},
                                           ConnectCase{"EluentExt", Transport::Tcp},
                                           ConnectCase{"EluentExt", Transport::Udp}));

class FamilyConnectOnce : public FamilyOnSim {};

TEST_F(FamilyConnectOnce, AWrongModelNumberDoesNotConnect)
{
    Build("VQ7", Transport::Udp);
    // Set between Build and StartDevice, so that the start already meets the wrong number. A
    // refused start must not leave a poll thread behind.
    SimOk("set m 4000 5");
    EXPECT_FALSE(device->StartDevice());
    EXPECT_FALSE(device->HasPollThread());
}

TEST_F(FamilyConnectOnce, ATcpCloseInTheMiddleOfACommandEndsWithinTheTimeOut)
{
    Build("VQ7", Transport::Tcp);
    ASSERT_TRUE(device->StartDevice());
    auto* pump = Unit<ZrSubDevice_LC>(ZrUnitKind::Pump);
    auto* protocol = dynamic_cast<ZrSubDeviceProtocol_Pump*>(pump->GetProtocol());
    ASSERT_TRUE(protocol);
    SimOk("fault m disconnect");
    // SetFlow runs on a thread of its own so that the wait below can put a limit of 30 s on it.
    // The command must end as failed, not merely end.
    auto result = std::async(std::launch::async, [&] { return protocol->SetFlow(1.0); });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_TRUE(device->StopDevice());
}

// A box whose process dies closes its TCP connections: the channel shuts
// itself, no poll is sent any more, and the loss is told as after lost
// answers, once.
TEST_F(FamilyConnectOnce, APeerThatClosesTheConnectionLeavesTheDeviceOffline)
{
    ZrQueueWindow notify;
    // Registered before the device starts, so that the message about the loss cannot come before
    // there is a window to take it.
    ZrDevice::SetNotifyWindow(notify.GetHwnd());
    Build("VQ7", Transport::Tcp);
    ASSERT_TRUE(device->StartDevice());
    SimOk("fault m disconnect");
    // The test sends no command after the fault, so the device has to notice the loss by itself.
    ASSERT_TRUE(WaitFor([&] { return device->GetException()->IsDisconn(); }, 60));
    EXPECT_FALSE(device->IsConnected());
    UINT msg = 0;
    WPARAM wp = 0;
    LPARAM lp = 0;
    ASSERT_TRUE(notify.WaitMessage(msg, wp, lp, 20000));
    EXPECT_EQ(msg, WM_DEVICE_DISCONNECTED);
    // The message carries the device's address in wParam, which tells the receiver which device
    // was lost.
    EXPECT_EQ(wp, reinterpret_cast<WPARAM>(device.get()));
    int lost = 0;
    for (ZrSubDevice* unit : device->GetSubDevices())
        lost += unit->GetState()->GetHWFound() == HWFound_No;
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(device->StopDevice());
    // Counted after StopDevice, so that a second entry made while stopping would show up too.
    ASSERT_EQ(device->CopyExceptions().size(), 1u);
    EXPECT_EQ(device->CopyExceptions()[0]->m_content, "掉线");
    // With a time-out of 0 this only looks for a message already queued: the loss must have been
    // posted once.
    EXPECT_FALSE(notify.WaitMessage(msg, wp, lp, 0));
    // The setting is static while notify is local to this test, so it is cleared before the window
    // is destroyed.
    ZrDevice::SetNotifyWindow(nullptr);
}
