// The devices' fixed pauses and the sub-device time program run on the
// process clock: a scaled test waits hours of process time in moments.
// Were any of them on the real clock, the test would run into its time-out.
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Eluent.h"
#include "ZrTool/platform/ZrTick.h"

#include "support/FamilyOnSim.h"

namespace {
constexpr double kScale = 100000;

class FamilyProcessClock : public FamilyOnSim {
protected:
    void SetUp() override
    {
        FamilyOnSim::SetUp();
        ASSERT_TRUE(ZrTick::SetScale(kScale));
    }
    void TearDown() override
    {
        ZrTick::SetScale(1.0);
        FamilyOnSim::TearDown();
    }
};

// Counts the time program's steps and the seconds each was given.
class TimedUnit : public ZrSubDevice {
public:
    bool DoTimeProgram(DWORD seconds) override
    {
        steps.push_back(seconds);
        return true;
    }
    std::vector<DWORD> steps;
};
}

TEST_F(FamilyProcessClock, DeviceWaitCommandSleepsProcessTime)
{
    ZrRegisterFamilyModels();
    ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(ZrFindModelByName("VQ7")->typeId);
    std::unique_ptr<ZrDevice> vq(factory->CreateDevice(0));
    const DWORD start = ZrTick::GetTickCount();
    // Two hours of waiting (real ones at scale 1).
    vq->DoTime("wait", "7200");
    EXPECT_GE(ZrTick::GetTickCount() - start, 7200u * 1000u);
    // Other parameters and a wait of nothing do not wait.
    const DWORD before = ZrTick::GetTickCount();
    vq->DoTime("time", "7200");
    vq->DoTime("wait", "0");
    EXPECT_LT(ZrTick::GetTickCount() - before, 7200u * 1000u);
}

TEST_F(FamilyProcessClock, TimeProgramStepsFollowTheProcessClock)
{
    TimedUnit unit;
    unit.InitTimeProgram();
    EXPECT_FALSE(unit.LoopTimeProgram());  // starts the program's clock
    for (int i = 0; i < 3; ++i) {
        // The step is 5 s of process time; a real-clock program would see
        // well under a millisecond go by here.
        ZrTick::Sleep(5000);
        EXPECT_TRUE(unit.LoopTimeProgram());
    }
    ASSERT_EQ(unit.steps.size(), 3u);
    for (size_t i = 0; i < unit.steps.size(); ++i)
        EXPECT_GE(unit.steps[i], 5u * (i + 1));
}

TEST_F(FamilyProcessClock, EluentPausesAreProcessTime)
{
    Build("EluentExt", Transport::Tcp);
    auto* eluent = Unit<ZrSubDevice_Eluent>(ZrUnitKind::EluentExt);
    ASSERT_NE(eluent, nullptr);
    ASSERT_TRUE(eluent->OpenCommunication());
    auto* protocol = dynamic_cast<ZrSubDeviceProtocol_Eluent*>(eluent->GetProtocol());
    ASSERT_NE(protocol, nullptr);
    const uint64_t seq = LastSeq();
    const DWORD start = ZrTick::GetTickCount();
    // 3 s before every injection contact: 150 contacts would take 7.5
    // minutes on the real clock.
    constexpr int kContacts = 150;
    for (int i = 0; i < kContacts; ++i)
        ASSERT_TRUE(protocol->Inject());
    EXPECT_GE(ZrTick::GetTickCount() - start, kContacts * 3000u);
    int contacts = 0;
    for (const std::string& frame : Requests(seq))
        contacts += frame.compare(0, 8, "010621FF") == 0;
    EXPECT_EQ(contacts, kContacts);
}
