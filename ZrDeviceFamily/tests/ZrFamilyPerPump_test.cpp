// The VQ7Plus per-pump path: the injection's register writes, the valve
// switch after the computed loading time raising one detector trigger, and
// the wash, which raises none.
#include "ZrDeviceFamily/ZrFamilyProtocols.h"
#include "ZrDeviceFamily/ZrMethod_Valve6VQ7Plus.h"
#include "ZrDevicePlus/SubDevice/ZrModuleRange.h"
#include "ZrDevicePlus/ZrDeviceEvents.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"

#include "support/FamilyOnSim.h"
#include "ZrTool/tests/support/LogText.h"

#include <atomic>

namespace {
class FamilyPerPump : public FamilyOnSim {};
}

TEST_F(FamilyPerPump, InjectLoadsTheLoopThenTheValveSwitchTriggersTheDetector)
{
    Build("VQ7Plus", Transport::Udp);
    for (ZrSubDevice* unit : device->GetSubDevices())
        ASSERT_TRUE(unit->OpenCommunication()) << unit->m_name;
    auto* vq = dynamic_cast<ZrFamilyDevice*>(device.get());
    ASSERT_NE(vq, nullptr);
    EXPECT_EQ(vq->GetDevNo(), ZrVQ7PlusDevNo);
    ZrSubDevice* perPump = vq->GetPerPumpSubDevice();
    ASSERT_NE(perPump, nullptr);
    auto* protocol = dynamic_cast<ZrSubDeviceProtocol_VQ7PlusPerPump*>(perPump->GetProtocol());
    ASSERT_NE(protocol, nullptr);
    auto* det = Unit<ZrSubDevice>(ZrUnitKind::Detector);
    auto* valve = Unit<ZrSubDevice>(ZrUnitKind::Valve);
    ASSERT_NE(dynamic_cast<ZrMethod_Valve6VQ7Plus*>(valve->GetMethod()), nullptr);

    std::atomic<int> triggers{0};
    IC_EventListenerTriggerDetector listener;
    listener.m_callback = [&](ZrEvent* e) {
        if (static_cast<IC_Event_Trigger_Detector*>(e)->m_detector == det)
            ++triggers;
    };
    ZrEventDispatcher::GetInstance().AddEventListener(&listener);

    // The run's valve part: manual, 0.5 mL/min.
    ZrMethod_Valve6VQ7Plus part;
    part.m_bManual = 1;
    part.m_perPumpFlow = 0.5;
    ASSERT_TRUE(valve->SendMethod(&part));
    det->Pool();

    uint64_t seq = LastSeq();
    ASSERT_TRUE(protocol->Inject(25));
    // 25 µL at 0.5 mL/min (8.33 µL/s): 3 s.
    EXPECT_EQ(Requests(seq), (std::vector<std::string>{Write06(5502, 1), Write06(5507, 1), Write06(5086, 10),
                                                        Write06(5087, 3), Write06(5506, 1)}));
    SimOk("advance 2");
    det->Pool();
    EXPECT_EQ(triggers, 0);
    EXPECT_EQ(Reg(6105), 1);
    SimOk("advance 1.5");
    det->Pool();
    EXPECT_EQ(triggers, 1);
    EXPECT_EQ(Reg(6105), 2);
    det->Pool();
    EXPECT_EQ(triggers, 1);

    seq = LastSeq();
    ASSERT_TRUE(protocol->Wash(25));
    EXPECT_EQ(Requests(seq), (std::vector<std::string>{Write06(5507, 3), Write06(5087, 3), Write06(5506, 1)}));
    SimOk("advance 10");
    det->Pool();
    EXPECT_EQ(triggers, 1);
    EXPECT_FALSE(protocol->Inject(0));
    ZrEventDispatcher::GetInstance().EraseEventListener(&listener);
}

// A loading time or flow the per-pump's registers cannot hold fails the
// injection before the valve moves, named in the log; the longest loading
// the range allows goes exactly.
TEST_F(FamilyPerPump, ALoadingTimeItsRegisterCannotHoldFailsTheInjectionUnsent)
{
    Build("VQ7Plus", Transport::Udp);
    for (ZrSubDevice* unit : device->GetSubDevices())
        ASSERT_TRUE(unit->OpenCommunication()) << unit->m_name;
    auto* vq = dynamic_cast<ZrFamilyDevice*>(device.get());
    ASSERT_NE(vq, nullptr);
    ZrSubDevice* perPump = vq->GetPerPumpSubDevice();
    auto* protocol = dynamic_cast<ZrSubDeviceProtocol_VQ7PlusPerPump*>(perPump->GetProtocol());
    ASSERT_NE(protocol, nullptr);
    ZrMethod_Valve6VQ7Plus part;
    part.m_perPumpFlow = 0.05;
    ASSERT_TRUE(Unit<ZrSubDevice>(ZrUnitKind::Valve)->SendMethod(&part));
    const auto errors = [] { return LogTextOf(ZrTool::GetApplicationPath(), ".ERROR.log"); };

    // 60000 µL at 0.05 mL/min: 72000 s.
    const int before = CountOf(errors(), "蠕动泵时间 72000 不在 0-65535 内");
    uint64_t seq = LastSeq();
    EXPECT_FALSE(protocol->Inject(60000));
    EXPECT_FALSE(protocol->Wash(60000));
    EXPECT_TRUE(Requests(seq).empty());
    EXPECT_EQ(CountOf(errors(), "蠕动泵时间 72000 不在 0-65535 内"), before + 2);

    // At 0.05 mL/min every 6 s load 5 µL: the most loaded exactly.
    const double most = ZrPerPumpLoadRange(0.05).maximum;
    EXPECT_EQ(most, 54610);
    seq = LastSeq();
    ASSERT_TRUE(protocol->Inject(static_cast<int>(most)));
    EXPECT_EQ(Requests(seq), (std::vector<std::string>{Write06(5502, 1), Write06(5507, 1), Write06(5086, 1),
                                                        Write06(5087, 65532), Write06(5506, 1)}));
    seq = LastSeq();
    EXPECT_FALSE(protocol->Inject(static_cast<int>(most) + 1));
    EXPECT_TRUE(Requests(seq).empty());

    seq = LastSeq();
    EXPECT_FALSE(protocol->SetFlow(5000));
    EXPECT_TRUE(Requests(seq).empty());
    EXPECT_GE(CountOf(errors(), "蠕动泵流速 5000 不在 0-3276.75 内"), 1);

    // The start list's flow: the per-pump's range, its ends exactly.
    const struct {
        const char* value;
        std::vector<std::string> frames;
    } cases[] = {
        {"5", {Write06(5086, 100)}}, {"0.05", {Write06(5086, 1)}}, {"5.5", {}}, {"0.04", {}}, {"5000", {}},
        {"1.15", {Write06(5086, 23)}}, {"0.07", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        seq = LastSeq();
        perPump->DoCmd("flow", c.value);
        EXPECT_EQ(Requests(seq), c.frames);
    }
}

// The per-pump loads exactly the task's volume or nothing: a flow between
// two steps of its register (0.07 mL/min would run as 0.05) or a volume
// that takes no whole number of seconds fails the injection unsent, named
// in the log; 100 µL at 0.05 mL/min take 120 s.
TEST_F(FamilyPerPump, AnInjectionLoadsExactlyItsVolumeOrNothing)
{
    Build("VQ7Plus", Transport::Udp);
    for (ZrSubDevice* unit : device->GetSubDevices())
        ASSERT_TRUE(unit->OpenCommunication()) << unit->m_name;
    auto* vq = dynamic_cast<ZrFamilyDevice*>(device.get());
    ASSERT_NE(vq, nullptr);
    auto* protocol = dynamic_cast<ZrSubDeviceProtocol_VQ7PlusPerPump*>(vq->GetPerPumpSubDevice()->GetProtocol());
    ASSERT_NE(protocol, nullptr);
    const auto errors = [] { return LogTextOf(ZrTool::GetApplicationPath(), ".ERROR.log"); };
    const struct {
        double flow;
        int vol;
        const char* logged;  // null: loaded
        std::vector<int> words;  // 5086, 5087
    } cases[] = {
        {0.07, 100, "蠕动泵进样未发送：流速0.07mL/min 装不准体积100μL", {}},
        {0.12, 100, "蠕动泵进样未发送：流速0.12mL/min 装不准体积100μL", {}},
        {0.05, 7, "蠕动泵进样未发送：流速0.05mL/min 装不准体积7μL", {}},
        {1.0, 25, "蠕动泵进样未发送：流速1mL/min 装不准体积25μL", {}},
        {0.05, 100, nullptr, {1, 120}},
        {1.15, 115, nullptr, {23, 6}},
        {5.0, 250, nullptr, {100, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flow) + " " + std::to_string(c.vol));
        ZrMethod_Valve6VQ7Plus part;
        part.m_bManual = 1;
        part.m_perPumpFlow = c.flow;
        ASSERT_TRUE(Unit<ZrSubDevice>(ZrUnitKind::Valve)->SendMethod(&part));
        const int before = c.logged ? CountOf(errors(), c.logged) : 0;
        const uint64_t seq = LastSeq();
        EXPECT_EQ(protocol->Inject(c.vol), c.logged == nullptr);
        if (c.logged) {
            EXPECT_TRUE(Requests(seq).empty());
            EXPECT_EQ(CountOf(errors(), c.logged), before + 1);
            continue;
        }
        EXPECT_EQ(Requests(seq), (std::vector<std::string>{Write06(5502, 1), Write06(5507, 1),
                                                            Write06(5086, c.words[0]), Write06(5087, c.words[1]),
                                                            Write06(5506, 1)}));
    }
}
