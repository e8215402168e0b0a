// Set points, commands and method downloads give the exact frames in the
// simulator's frame log; framing faults give the right outcome; unit
// faults reach the states and the device.
#include "ZrDevicePlus/StartCmdParam.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol_Eluent.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"

#include "support/FamilyOnSim.h"
#include "ZrTool/tests/support/LogText.h"
#include "testing/kit/WaitFor.h"

#include <functional>
#include <ostream>
#include <utility>

namespace {
// Base of the tests that check what a call puts on the wire. They share one pattern: bring
// registers and unit states to a known point with Prepare, take LastSeq as a mark, run the call,
// then compare Requests(mark) with the expected frames as hex text, in order and with nothing
// extra.
class FamilyCommands : public FamilyOnSim {
public:
    void Open(const char* model = "VQ5") { BuildOpen(model, Transport::Udp); }
    // The cases' operations reach the units through these.
    using FamilyOnSim::LastSeq;
    using FamilyOnSim::Proto;
    using FamilyOnSim::Requests;
    using FamilyOnSim::U;
    // Simulator commands, then a fresh state read of every unit.
    void Prepare(const std::vector<std::string>& commands)
    {
        for (const std::string& c : commands)
            SimOk(c);
        // The units build their writes on the state they last read, such as which switch bits are
        // set. Without this read they would act on the values from before the commands and could
        // send other frames.
        for (ZrSubDevice* unit : device->GetSubDevices())
            ASSERT_EQ(unit->GetProtocol()->CmdLoadState(0), LOADSTATE_LOADED) << unit->m_name;
    }
};

// One row of the frame test: setup goes to the simulator, op makes one call on a unit, and frames
// lists the writes it must give. An empty list means that the call must send nothing.
struct FrameCase {
    const char* what;
    std::vector<std::string> setup;
    std::function<bool(FamilyCommands&)> op;
    std::vector<std::string> frames;
    bool result = true;
};
}

TEST_F(FamilyCommands, SetPointsAndCommandsGiveTheirFrames)
{
    Open();
    using K = ZrUnitKind;
    // A frame reads address 01, function 06, register, value, CRC: 010613DA03E8 writes 03E8 = 1000
    // to 13DA = 5082, which is flow 1.0 x 1000. Temperatures go x 100 (35.0 as 0DAC = 3500),
    // concentrations x 10 (12.3 as 123), the suppressor current as it is. Registers 5500 and 5503
    // each hold two switches, so a unit changes its own bit and keeps the other: 4 + 1 = 5 and
    // back to 4 for the suppressor, 1 + 2 = 3 for the column oven.
    const FrameCase cases[] = {
        {"pump off, then flow", {"set m 5501 0"},
         [](FamilyCommands& t) { return t.Proto<ZrSubDeviceProtocol_Pump>(K::Pump)->SetFlow(1.0); },
         {"0106157D0001DC1E", "010613DA03E8AC0B"}},
        {"pump on: flow only", {"set m 5501 1"},
         [](FamilyCommands& t) { return t.Proto<ZrSubDeviceProtocol_Pump>(K::Pump)->SetFlow(1.0); },
         {"010613DA03E8AC0B"}},
        {"flow command", {"set m 5501 1"},
         [](FamilyCommands& t) { t.U(K::Pump)->DoCmd("flow", "0.5"); return true; }, {Write06(5082, 500)}},
        {"flow that is no number", {"set m 5501 1"},
         [](FamilyCommands& t) { t.U(K::Pump)->DoCmd("flow", "fast"); return true; }, {}},
        {"suppressor keeps the eluent bit", {"set m 5503 4"},
         [](FamilyCommands& t) { return t.Proto<ZrSubDeviceProtocol_Supp>(K::Supp)->SetSupp(50); },
         {Write06(5503, 5), Write06(5116, 50)}},
        {"suppressor off keeps the eluent bit", {"set m 5503 5"},
         [](FamilyCommands& t) { t.U(K::Supp)->DoCmd("disable", ""); return true; }, {Write06(5503, 4)}},
        {"column oven keeps the cell bit", {"set m 5500 1"},
         [](FamilyCommands& t) { return t.Proto<ZrSubDeviceProtocol_Temp>(K::Temp)->CmdSetCol(35.0); },
         {Write06(5500, 3), "010613890DAC5849"}},
        {"cell temperature command, cell on", {"set m 5500 3"},
         [](FamilyCommands& t) { t.U(K::Temp)->DoCmd("tempdec", "30"); return true; }, {Write06(5000, 3000)}},
        {"zero", {},
         [](FamilyCommands& t) { return t.Proto<ZrSubDeviceProtocol_Dectector>(K::Detector)->CmdZero(); },
         {"0106139D00029D61"}},
        {"built-in eluent keeps the suppressor bit", {"set m 5503 1"},
         [](FamilyCommands& t) { return t.Proto<ZrSubDeviceProtocol_Eluent>(K::EluentVQ5)->SetConcent(12.3); },
         {Write06(5503, 5), Write06(5118, 123)}},
        {"eluent concentration command, generator on", {"set m 5503 5"},
         [](FamilyCommands& t) { t.U(K::EluentVQ5)->DoCmd("concent", "8.5"); return true; }, {Write06(5118, 85)}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(c.setup);
        const uint64_t seq = LastSeq();
        EXPECT_EQ(c.op(*this), c.result);
        // The order counts too: with the pump off, the switch at 5501 has to go out before the
        // flow at 5082.
        EXPECT_EQ(Requests(seq), c.frames);
    }
}

namespace {
// What the units logged as errors so far.
std::string ErrorLog()
{
    return LogTextOf(ZrTool::GetApplicationPath(), ".ERROR.log");
}

struct RefusedCase {
    const char* what;
    std::function<bool(FamilyCommands&)> op;
    const char* logged;  // the value and the range its register holds
};

// Each write fails and sends nothing, not even a switch-on, and the log
// names the value and the range once.
void ExpectRefusedUnsent(FamilyCommands& t, const std::vector<RefusedCase>& cases)
{
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The log keeps growing and two cases can expect the same text, as with the gradient time,
        // so the count is compared with the one before the call.
        const int before = CountOf(ErrorLog(), c.logged);
        const uint64_t seq = t.LastSeq();
        EXPECT_FALSE(c.op(t));
        EXPECT_EQ(t.Requests(seq), std::vector<std::string>{});
        EXPECT_EQ(CountOf(ErrorLog(), c.logged), before + 1);
    }
}
}

TEST_F(FamilyCommands, ASetPointItsRegisterCannotHoldFailsUnsentNeverCutTo16Bits)
{
    Open();
    using K = ZrUnitKind;
    // Every unit off: a switch-on ahead of the set point would show.
    Prepare({"set m 5501 0", "set m 5500 0", "set m 5503 0"});
    // The limits are 65535, the most a 16-bit register holds, divided by the scale: 65.535 for
    // flow, 655.35 for temperatures, 6553.5 for the eluent, 65535 for the current. Flow 70 would
    // be 70000, and cut to 16 bits that is 4464, a plausible but wrong flow of 4.464; -5 degrees
    // would become 65036, or 650.36.
    ExpectRefusedUnsent(
        *this,
        {
            {"flow 70", [](FamilyCommands& t) { return t.Proto<ZrSubDeviceProtocol_Pump>(K::Pump)->SetFlow(70); },
             "流速 70 不在 0-65.535 内"},
            {"flow -1", [](FamilyCommands& t) { return t.Proto<ZrSubDeviceProtocol_Pump>(K::Pump)->SetFlow(-1); },
             "流速 -1 不在 0-65.535 内"},
            {"column -5", [](FamilyCommands& t) { return t.Proto<ZrSubDeviceProtocol_Temp>(K::Temp)->CmdSetCol(-5); },
             "柱温 -5 不在 0-655.35 内"},
            {"cell 700",
             [](FamilyCommands& t) { return t.Proto<ZrSubDeviceProtocol_Temp>(K::Temp)->CmdSetDetector(700); },
             "池温 700 不在 0-655.35 内"},
            {"current 70000",
             [](FamilyCommands& t) { return t.Proto<ZrSubDeviceProtocol_Supp>(K::Supp)->SetSupp(70000); },
             "抑制器电流 70000 不在 0-65535 内"},
            {"built-in eluent 7000",
             [](FamilyCommands& t) { return t.Proto<ZrSubDeviceProtocol_Eluent>(K::EluentVQ5)->SetConcent(7000); },
             "淋洗液浓度 7000 不在 0-6553.5 内"},
        });
    // The method download takes the same way.
    ZrMethod_Temp temp;
    temp.tempCol = -5;
    // The cell temperature is valid, yet nothing of the method may go out: the bad column value
    // stops the whole download, switches included.
    temp.tempDec = 30;
    const uint64_t seq = LastSeq();
    EXPECT_FALSE(U(K::Temp)->SendMethod(&temp));
    EXPECT_TRUE(Requests(seq).empty());
}

TEST_F(FamilyCommands, TheExternalGeneratorRefusesAValueItsRegisterCannotHold)
{
    Open("EluentExt");
    auto* protocol = Proto<ZrSubDeviceProtocol_Eluent>(ZrUnitKind::EluentExt);
    ASSERT_NE(protocol, nullptr);
    ZrFamilyMethod_Eluent method;
    method.m_eluentMode = 1;
    method.SetGradSize(2);
    method.GetGrad().SetRow(0, 0, 5);
    method.GetGrad().SetSelected(0, true);
    // The first row is valid and the second is not. No frame may go out, so the rows have to be
    // checked before the first one is written. The message counts rows from 1, so index 1 is 梯度2.
    method.GetGrad().SetRow(1, 7000, 10);
    method.GetGrad().SetSelected(1, true);
    // Off: the concentration would switch it on first.
    Prepare({"set m 8700 0"});
    ExpectRefusedUnsent(*this,
                        {{"concentration 7000", [&](FamilyCommands&) { return protocol->SetConcent(7000); },
                          "淋洗液发生器浓度 7000 不在 0-6553.5 内"},
                         {"gradient time 7000", [&](FamilyCommands&) { return protocol->SetGrad(&method); },
                          "梯度2 时间 7000 不在 0-6553.5 内"},
                         {"gradient method", [&](FamilyCommands& t) { return t.U(ZrUnitKind::EluentExt)->SendMethod(&method); },
                          "梯度2 时间 7000 不在 0-6553.5 内"}});
    Prepare({"set m 8700 1"});
    ExpectRefusedUnsent(*this,
                        {{"flow 7000", [&](FamilyCommands&) { return protocol->SetFlowSpeed(7000); },
                          "淋洗液发生器流速 7000 不在 0-6553.5 内"}});
}

// A start command's value outside its module's range, or between two steps
// of its register, is not sent at all; the range's ends go exactly, and
// every other value as the nearest step.
TEST_F(FamilyCommands, StartCommandsOutsideTheModulesRangeAreNotSentItsEndsAre)
{
    Open();
    using K = ZrUnitKind;
    // Everything is on, so no case adds a switch frame, and each list holds the value's own frame
    // or nothing.
    Prepare({"set m 5501 1", "set m 5500 3", "set m 5503 5"});
    // The module's range is narrower than the register's: flow 10.5 would fit as 10500 but is past
    // 10, and concentration 120.5 would fit as 1205 but is past 120. Between steps, 79.996 gives
    // 7999.6 and 12.35 gives 123.5, so neither is sent. Values such as 2.01 are on a step, but in
    // floating point 2.01 x 1000 lands just below 2010, so a plain cut to an integer would send
    // 2009; the test demands 2010.
    const struct {
        K unit;
        const char* name;
        const char* value;
        std::vector<std::string> frames;
    } cases[] = {
        {K::Pump, "flow", "10", {Write06(5082, 10000)}},
        {K::Pump, "flow", "0", {Write06(5082, 0)}},
        {K::Pump, "flow", "10.5", {}},
        {K::Pump, "flow", "-1", {}},
        {K::Pump, "flow", "70", {}},
        {K::Temp, "tempcol", "80", {Write06(5001, 8000)}},
        {K::Temp, "tempcol", "-5", {}},
        {K::Temp, "tempdec", "0", {Write06(5000, 0)}},
        {K::Temp, "tempdec", "80.5", {}},
        {K::Supp, "elec", "200", {Write06(5116, 200)}},
        {K::Supp, "elec", "201", {}},
        {K::Supp, "elec", "70000", {}},
        {K::EluentVQ5, "concent", "120", {Write06(5118, 1200)}},
        {K::EluentVQ5, "concent", "120.5", {}},
        // Inside the range: the nearest step of the register, or nothing
        // when the value lies between two steps.
        {K::Temp, "tempcol", "35.3", {Write06(5001, 3530)}},
        {K::Temp, "tempdec", "32.3", {Write06(5000, 3230)}},
        {K::Temp, "tempdec", "79.996", {}},
        {K::Pump, "flow", "2.01", {Write06(5082, 2010)}},
        {K::Pump, "flow", "1.001", {Write06(5082, 1001)}},
        {K::Supp, "elec", "150.7", {}},
        {K::EluentVQ5, "concent", "12.35", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        const uint64_t seq = LastSeq();
        U(c.unit)->DoCmd(c.name, c.value);
        EXPECT_EQ(Requests(seq), c.frames);
    }
}

TEST_F(FamilyCommands, MethodDownloadPerUnitGivesItsFrames)
{
    Open();
    using K = ZrUnitKind;
    Prepare({"set m 5501 1", "set m 5500 3", "set m 5503 5"});
    ZrMethod_Pump pump;
    pump.pumpFlow = 1.0;
    ZrMethod_Temp temp;
    temp.tempCol = 35.0;
    temp.tempDec = 30.0;
    ZrMethod_Detector detector;
    // The rate goes to 14B4 = 5300 as it is, and a second write sets 14B5 = 5301 to 2. The method
    // page's call further down, with false as its first argument, leaves out the second write.
    detector.HZ = 5;
    ZrMethod_Supp supp;
    supp.suppElec = 50;
    ZrFamilyMethod_Eluent eluent;
    eluent.m_eluentConc = 12.3;
    const struct {
        K unit;
        ZrMethod* method;
        std::vector<std::string> frames;
    } cases[] = {
        {K::Pump, &pump, {"010613DA03E8AC0B"}},
        {K::Temp, &temp, {"010613890DAC5849", Write06(5000, 3000)}},
        {K::Detector, &detector, {"010614B400050C1F", "010614B500021C1D"}},
        {K::Supp, &supp, {Write06(5116, 50)}},
        {K::EluentVQ5, &eluent, {Write06(5118, 123)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U(c.unit)->m_name);
        const uint64_t seq = LastSeq();
        EXPECT_TRUE(U(c.unit)->SendMethod(c.method));
        EXPECT_EQ(Requests(seq), c.frames);
    }
    // A method page sends the rate without arming the run buffer.
    uint64_t seq = LastSeq();
    EXPECT_TRUE(U(K::Detector)->GetProtocol()->CmdSendMethod(false, &detector));
    EXPECT_EQ(Requests(seq), std::vector<std::string>{"010614B400050C1F"});

    // A write that the box answers with an exception must make SendMethod return false, so that a
    // caller does not go on with a flow that was never set.
    SimOk("fault m exception=2 fail-write=5082");
    EXPECT_FALSE(U(K::Pump)->SendMethod(&pump));
}

TEST_F(FamilyCommands, FramingFaultsGiveWholeFramesOrFailures)
{
    Open();
    auto* pump = U(ZrUnitKind::Pump);
    auto* state = dynamic_cast<ZrFamilyState_Pump*>(pump->GetState());
    ASSERT_NE(state, nullptr);
    // Only damage to the framing is made good: an answer in pieces is put together and stray bytes
    // are skipped. A wrong CRC, an exception answer and silence all fail the read.
    const struct {
        const char* fault;
        LOADSTATE expected;
    } cases[] = {
        {"split count=1", LOADSTATE_LOADED},
        {"garbage count=1", LOADSTATE_LOADED},
        {"badcrc count=1", LOADSTATE_FAILED},
        {"exception=2 count=1", LOADSTATE_FAILED},
        {"noanswer count=1", LOADSTATE_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        SimOk(std::string("fault m ") + c.fault);
        EXPECT_EQ(pump->GetProtocol()->CmdLoadState(0), c.expected);
        Sim("clear m");
        // One failure is no lost box; a good read counts from zero again.
        EXPECT_TRUE(device->IsConnected());
        EXPECT_EQ(pump->GetProtocol()->CmdLoadState(0), LOADSTATE_LOADED);
    }

    // A late answer of the same length is never taken for the next one.
    SimOk("set m 5082 1000");
    ASSERT_EQ(pump->GetProtocol()->CmdLoadState(0), LOADSTATE_LOADED);
    EXPECT_EQ(state->m_setFlow, 1.0);
    SimOk("fault m delay=1500 count=1");
    EXPECT_EQ(pump->GetProtocol()->CmdLoadState(0), LOADSTATE_FAILED);
    // The old answer (set flow 1.0) is still on its way.
    SimOk("set m 5082 2000");
    // Reads may fail while the late answer is under way, so they are repeated. The first one that
    // loads must already give 2.0: the old answer is well formed and of the right length, so
    // taking it for the new one would show up as 1.0.
    ASSERT_TRUE(WaitFor([&] { return pump->GetProtocol()->CmdLoadState(0) == LOADSTATE_LOADED; }));
    EXPECT_EQ(state->m_setFlow, 2.0);
}

TEST_F(FamilyCommands, ALeakReachesThePumpStateAndTheDevice)
{
    Open("VQ7");
    auto* pump = dynamic_cast<ZrSubDevice_LC*>(U(ZrUnitKind::Pump));
    EXPECT_FALSE(device->GetException()->IsException());
    SimOk("fault m leak");
    // One state read by the pump's protocol is enough: it must set the pump's state and, with no
    // poll in between, the device's exception.
    ASSERT_EQ(pump->GetProtocol()->CmdLoadState(0), LOADSTATE_LOADED);
    EXPECT_TRUE(pump->GetState()->IsLeakage());
    EXPECT_TRUE(pump->GetState()->IsException());
    EXPECT_TRUE(device->GetException()->IsException());
    std::wstring text;
    EXPECT_TRUE(device->GetException()->GetException(text));
    EXPECT_NE(text.find(L"漏液"), std::wstring::npos);
}

TEST_F(FamilyCommands, AnEluentMismatchWithTheAlertOnIsFlaggedAndRecordedOnce)
{
    Open("EluentExt");
    StartCmdParam alert;
    alert.m_param = "EluentAlert";
    alert.m_value = "1";
    StartCmdParam range;
    range.m_param = "EluentFanwei";
    range.m_value = "5";
    device->SetProtectParams({&alert, &range});
    auto* eluent = dynamic_cast<ZrSubDevice_Eluent*>(U(ZrUnitKind::EluentExt));
    auto* protocol = dynamic_cast<ZrSubDeviceProtocol_Eluent*>(eluent->GetProtocol());
    ASSERT_TRUE(protocol->SetEluentOpen(1));
    ASSERT_TRUE(protocol->SetConcent(10.0));
    SimOk("fault m eg-mismatch=30");
    // Repeats the read until the device shows the exception, so the test does not depend on which
    // read first notices it.
    ASSERT_TRUE(WaitFor([&] {
        protocol->CmdLoadState(0);
        return device->GetException()->IsEluentConcentException();
    }));
    // The mismatch is still set in the simulator for this further read; it must keep the flag but
    // add no second record.
    protocol->CmdLoadState(0);
    EXPECT_EQ(eluent->GetState()->m_mismatch.load(), 1);
    int records = 0;
    for (ZrExceptionInfo* info : device->CopyExceptions())
        records += info->m_content.find("淋洗液浓度") != std::string::npos;
    EXPECT_EQ(records, 1);
}

// The external generator's audit lines name the device, then the unit once,
// though the unit's name (外置淋洗液发生器) ends with the words its keys
// begin with.
TEST_F(FamilyCommands, TheExternalGeneratorsAuditLinesNameItsUnitOnce)
{
    Open("EluentExt");
    auto* eluent = Unit<ZrSubDevice_Eluent>(ZrUnitKind::EluentExt);
    ASSERT_NE(eluent, nullptr);
    ASSERT_EQ(eluent->m_name, "外置淋洗液发生器");
    auto* protocol = dynamic_cast<ZrSubDeviceProtocol_Eluent*>(eluent->GetProtocol());
    ASSERT_NE(protocol, nullptr);
    ZrFamilyMethod_Eluent method;
    struct Case {
        const char* what;
        std::function<bool()> command;
        // Follows the device's name directly. Joining the unit's name and the key as they are
        // would give 外置淋洗液发生器淋洗液发生器开关 1, with the same words twice.
        std::string line;
    };
    const Case cases[] = {
        {"switch on", [&] { return protocol->SetEluentOpen(1); }, "外置淋洗液发生器开关 1"},
        {"concentration", [&] { return protocol->SetConcent(10.0); }, "外置淋洗液发生器浓度 10"},
        {"mode", [&] { return protocol->SetConcMod(0); }, "外置淋洗液发生器模式 0"},
        {"gradient", [&] { return protocol->SetGrad(&method); }, "外置淋洗液发生器设置梯度成功 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Trails from earlier cases are already in the list; only the lines added after this count
        // belong to the command.
        const size_t before = ZrAuditTrailMgr::GetInstance()->GetTrails().size();
        ASSERT_TRUE(c.command());
        const std::vector<ZrAuditTrail*> trails = ZrAuditTrailMgr::GetInstance()->GetTrails();
        std::vector<std::string> lines;
        for (size_t i = before; i < trails.size(); ++i)
            lines.push_back(trails[i]->Content);
        EXPECT_EQ(lines, std::vector<std::string>{device->m_name + c.line});
    }
}

namespace {
struct OpenSwitchCase {
    const char* what;
    int on;  // the generator's switch before the unit opens
    std::vector<std::pair<int, int>> writes;  // register, value
};

// GoogleTest finds this through the namespace of its argument, so it must stay in the same one as
// the struct. Failures then show the case's name instead of its raw bytes.
void PrintTo(const OpenSwitchCase& c, std::ostream* os)
{
    *os << c.what;
}

class FamilyEluentOpen : public FamilyOnSim, public ::testing::WithParamInterface<OpenSwitchCase> {};
}

// Opening the generator's communication reads its switch; an isocratic
// method sent before any poll switches an idle generator on first and
// leaves a running one as it is.
TEST_P(FamilyEluentOpen, AMethodSentRightAfterOpeningFindsTheSwitchAsRead)
{
    // Build leaves the unit closed, so the simulator's switch can be set before OpenCommunication
    // reads it.
    Build("EluentExt", Transport::Udp);
    SimOk("set m 8700 " + std::to_string(GetParam().on));
    auto* eluent = Unit<ZrSubDevice_Eluent>(ZrUnitKind::EluentExt);
    ASSERT_NE(eluent, nullptr);
    ASSERT_TRUE(eluent->OpenCommunication());
    EXPECT_EQ(eluent->GetState()->IsEnabled(), GetParam().on == 1);

    ZrFamilyMethod_Eluent method;
    method.m_eluentConc = 12.3;
    method.m_eluentFlowSpeed = 1.0;
    const uint64_t seq = LastSeq();
    EXPECT_TRUE(eluent->SendMethod(&method));
    std::vector<std::string> frames;
    for (const auto& [reg, value] : GetParam().writes)
        frames.push_back(Write06(reg, value));
    EXPECT_EQ(Requests(seq), frames);
    // The writes go to 8700 and 8702, while these checks read 8500 and 8502, where the simulator
    // shows the switch and the concentration it took on: 12.3 x 10 = 123.
    EXPECT_EQ(Reg(8500) & 1, 1);
    EXPECT_EQ(Reg(8502), 123);
    EXPECT_TRUE(eluent->GetState()->IsEnabled());
}

// Both cases start by writing 0 to 7500. Off then writes the switch, 8700 = 1, ahead of the
// values, and On leaves it out; last come 123 for 12.3 and 10 for flow 1.0. The what texts become
// part of the test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Switch, FamilyEluentOpen,
    ::testing::Values(OpenSwitchCase{"Off", 0, {{7500, 0}, {8700, 1}, {8702, 123}, {8701, 10}}},
                      OpenSwitchCase{"On", 1, {{7500, 0}, {8702, 123}, {8701, 10}}}),
    [](const ::testing::TestParamInfo<OpenSwitchCase>& info) { return std::string(info.param.what); });
