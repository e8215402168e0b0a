// One unit's protocol serves the poll thread, the run-state thread (the
// unit's method) and the user interface (the grid's set points) at once:
// each command keeps its request and its answer to itself.
#include "ZrDeviceFamily/ZrFamilyProtocols.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/ZrDeviceException.h"

#include "support/FamilyOnSim.h"
#include "testing/kit/WaitFor.h"

#include <atomic>
#include <thread>

namespace {
class FamilyThreads : public FamilyOnSim {};
}

TEST_F(FamilyThreads, APumpPolledWhileTwoThreadsSetItsFlowAnswersEverySetPoint)
{
    Build("VQ5", Transport::Tcp);
    ZrSubDevice* pump = U(ZrUnitKind::Pump);
    ASSERT_NE(pump, nullptr);
    // Read at every poll, so the poll's reads meet the writes.
    pump->SetLoadStatePeriod(0);
    ASSERT_TRUE(device->StartDevice());
    auto* protocol = Proto<ZrSubDeviceProtocol_Pump>(ZrUnitKind::Pump);
    ASSERT_NE(protocol, nullptr);

    constexpr int kRounds = 120;
    std::atomic<int> methodFailed{0};
    std::atomic<int> gridFailed{0};
    std::thread run([&] {
        ZrMethod_Pump method;
        for (int i = 0; i < kRounds; ++i) {
            method.pumpFlow = 1.0 + (i % 10) / 10.0;
            methodFailed += !pump->SendMethod(&method);
        }
    });
    std::thread grid([&] {
        for (int i = 0; i < kRounds; ++i)
            gridFailed += !protocol->SetFlow(0.5 + (i % 10) / 100.0);
    });
    run.join();
    grid.join();

    EXPECT_EQ(methodFailed.load(), 0);
    EXPECT_EQ(gridFailed.load(), 0);
    EXPECT_FALSE(device->GetException()->IsDisconn());
    EXPECT_TRUE(device->IsConnected());
    // The last value written is the pump's, and the poll reads it back.
    ASSERT_TRUE(protocol->SetFlow(1.234));
    EXPECT_EQ(Reg(6108), 1234);
    // The poll thread writes the state: read it as a copy under the
    // protocol's lock.
    EXPECT_TRUE(WaitFor([&] {
        ZrFamilyState_Pump state;
        return protocol->CopyState(state) && state.m_setFlow == 1.234;
    }));
}
