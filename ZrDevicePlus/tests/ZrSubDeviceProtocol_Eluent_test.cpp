/*
 * Drives the eluent generator's protocol and unit against a simulated box reached over UDP, and
 * checks both ends of each command. On the simulator side the tests read the register writes that
 * arrived; on the host side they read the audit trail, the unit's state, the device's exceptions
 * and the messages posted to windows. The frame log is consumed incrementally through m_seen, so a
 * test drains it before the command it wants to measure. Muting the simulator is not undone within
 * a test, so the muted steps come last.
 */
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Eluent.h"
#include "ZrDevicePlus/StartCmdParam.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"
#include "ZrTool/platform/ZrQueueWindow.h"

#include "support/TestModel.h"
#include "testing/kit/ByteText.h"
#include "testing/sim/SimFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using testmodel::Unit;

namespace {
// The simulator's external eluent generator, as a test sees it: the
// registers the device model wrote, and switches for a box that stops
// answering and for the values it reports.
class Eluent : public SimFixture {
protected:
    void SetUp() override
    {
        // The id "eg" ties everything together: the channel's UDP settings, the set and fault
        // commands and the frame filter in WritesLogged all name the module by it.
        StartSim(R"({"modules":[{"id":"eg","model":"EluentExt","transports":[{"udp":0}]}]})");
        testmodel::Register();
        device.reset(dynamic_cast<TestDevice*>(
            ZrFactoryMgr::GetInstance()->CreateFactory(testmodel::kTypeId)->CreateDevice(0)));
        device->m_name = "D1";
        device->GetTestConfig()->m_channels[0].CopyFrom(UdpConfig("eg"));
        unit = dynamic_cast<ZrSubDevice_Eluent*>(AddTestUnit(device.get(), Unit::Eluent, "EG"));
        protocol = dynamic_cast<ZrSubDeviceProtocol_Eluent*>(unit->GetProtocol());
        ASSERT_TRUE(unit && protocol);
        ASSERT_TRUE(device->OpenPipe(0));
    }

    // The caller notes the number of trails before a command and passes it here, so only entries
    // added since then are compared. The result is empty if nothing was added.
    std::vector<std::string> AuditSince(size_t from)
    {
        std::vector<std::string> out;
        auto trails = ZrAuditTrailMgr::GetInstance()->GetTrails();
        for (size_t i = from; i < trails.size(); ++i)
            out.push_back(trails[i]->Content);
        return out;
    }

    void TearDown() override
    {
        // The device goes first, while the base fixture that started the simulator is still up, so
        // its open channel is not left talking to a peer already taken down.
        device.reset();
        SimFixture::TearDown();
    }

    // The registers hold tenths, so 52.5 is stored as 525. The cast cuts off further digits, so
    // callers pass values with at most one decimal.
    void SetRunInfo(double set, double actual)
    {
        SimOk("set eg 8502 " + std::to_string(static_cast<int>(set * 10)));
        SimOk("set eg 8503 " + std::to_string(static_cast<int>(actual * 10)));
    }

    // The register writes the generator received since the last call, as
    // "register=value[,value...];". Given what is expected, reads again for a
    // while until that much has been logged: under load the simulator's log
    // may lag the answer a command already had.
    std::string Writes(const std::string& expected = {})
    {
        std::string s = WritesLogged();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Only the length is compared, not the text: a wrong answer of full length ends the wait
        // at once and fails in the caller's comparison. With nothing expected the loop is skipped,
        // so a plain Writes() is a single pass that can also serve to drain the log.
        while (s.size() < expected.size() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            s += WritesLogged();
        }
        return s;
    }

    std::string WritesLogged()
    {
        std::string s;
        for (const ZrSimFrame& f : Frames("eg", m_seen)) {
            // The mark moves before the filter below, so skipped frames count as seen too and the
            // next call starts behind them.
            m_seen = std::max(m_seen, f.seq);
            const Bytes b = BytesOf(f.hex);
            // Only requests towards the generator count. Eight bytes is the size of a Modbus
            // single-register write, and the check also keeps the fixed indexes below inside the
            // frame.
            if (f.dir != '>' || b.size() < 8)
                continue;
            // Register numbers and values come high byte first: 21 FC gives 8700.
            const int reg = b[2] << 8 | b[3];
            if (b[1] == 0x06) {
                s += std::to_string(reg) + "=" + std::to_string(b[4] << 8 | b[5]) + ";";
            } else if (b[1] == 0x10) {
                // A block write has its register count in bytes 4 and 5 and a byte count in byte
                // 6, so the values start at byte 7, two bytes each.
                const int count = b[4] << 8 | b[5];
                s += std::to_string(reg) + "=";
                for (int i = 0; i < count; ++i)
                    s += (i ? "," : "") + std::to_string(b[7 + 2 * i] << 8 | b[8 + 2 * i]);
                s += ";";
            }
        }
        return s;
    }
    void Mute() { SimOk("fault eg noanswer"); }

    // The allowed deviation is a percentage of the set concentration. Both settings travel as
    // text, the number as std::to_string prints it, for example 5.000000.
    void Protect(bool alert, double allowed)
    {
        StartCmdParam a, f;
        a.m_param = "EluentAlert";
        a.m_value = alert ? "1" : "0";
        f.m_param = "EluentFanwei";
        f.m_value = std::to_string(allowed);
        device->SetProtectParams({&a, &f});
    }

    std::unique_ptr<TestDevice> device;
    // Highest frame sequence number already read; it grows through WritesLogged and makes each
    // read return only new writes.
    uint64_t m_seen = 0;
    ZrSubDevice_Eluent* unit = nullptr;
    ZrSubDeviceProtocol_Eluent* protocol = nullptr;
};

}

// The rows run in order on one unit and build on each other: the switch-off row prepares the two
// "while off" rows, and the mute in the "unanswered" row still holds for the mode row after it.
TEST_F(Eluent, CommandsWriteTheirRegistersAndAuditEveryOutcome)
{
    std::vector<int> block(21, 0);
    std::string zeros;
    // The gradient goes out as one block of 21 registers starting at 7501, all zero for the method
    // as the unit holds it here.
    for (int i = 0; i < 21; ++i)
        zeros += (i ? ",0" : "0");
    struct Case {
        const char* what;
        std::function<bool()> command;
        bool ok;
        std::string writes;
        std::vector<std::string> audit;
        bool enabledAfter;
    };
    // While the unit is off, a flow command succeeds without a write or an audit entry, but a
    // concentration command first switches the generator on, giving 8700=1 and then 8702=50. A
    // refused or unanswered command adds one failure entry and leaves the on state as it was.
    const Case cases[] = {
        {"switch on", [&] { return protocol->CmdTurnOn(0); }, true, "8700=1;", {"D1EG淋洗液发生器开关 1"}, true},
        // The nearest step of the register, a half up: never cut to 12.3.
        {"concentration", [&] { return protocol->SetConcent(12.35); }, true, "8702=124;",
         {"D1EG淋洗液发生器浓度 12.35"}, true},
        {"flow", [&] { return protocol->SetFlowSpeed(1.0); }, true, "8701=10;", {"D1EG淋洗液发生器流速 1"}, true},
        {"mode", [&] { return protocol->SetConcMod(0); }, true, "7500=0;", {"D1EG淋洗液发生器模式 0"}, true},
        {"gradient", [&] { return protocol->SetGrad(dynamic_cast<ZrMethod_Eluent*>(unit->GetMethod())); }, true,
         "7501=" + zeros + ";", {"D1EG设置梯度成功 "}, true},
        {"inject", [&] { return protocol->Inject(); }, true, "8703=1;", {"D1EG淋洗液发生器触发成功 "}, true},
        {"switch off", [&] { return protocol->CmdTurnOff(0); }, true, "8700=0;", {"D1EG淋洗液发生器开关 0"}, false},
        {"flow while off", [&] { return protocol->SetFlowSpeed(2.0); }, true, "", {}, false},
        {"concentration while off", [&] { return protocol->SetConcent(5.0); }, true, "8700=1;8702=50;",
         {"D1EG淋洗液发生器开关 1", "D1EG淋洗液发生器浓度 5"}, true},
        {"concentration 0", [&] { return protocol->SetConcent(0); }, true, "8702=0;", {"D1EG淋洗液发生器浓度 0"}, true},
        // Values the registers cannot hold (× 10 above 65535, or below 0).
        {"concentration 7000", [&] { return protocol->SetConcent(7000); }, false, "",
         {"D1EG设置淋洗液发生器浓度失败 "}, true},
        {"flow -1", [&] { return protocol->SetFlowSpeed(-1); }, false, "", {"D1EG设置淋洗液发生器流速失败 "}, true},
        {"unanswered", [&] { Mute(); return protocol->SetConcent(7.0); }, false, "",
         {"D1EG设置淋洗液发生器浓度失败 "}, true},
        {"unanswered mode", [&] { return protocol->SetConcMod(1); }, false, "", {"D1EG设置淋洗液发生器模式失败 "}, true},
    };
    // Shortens the wait for the two unanswered rows at the end of the table.
    protocol->SetAnswerTimeout(500);
    for (const Case& c : cases) {
        // Drops whatever earlier rows logged, so the comparison below sees this command's writes
        // alone.
        Writes();
        const size_t trails = ZrAuditTrailMgr::GetInstance()->GetTrails().size();
        EXPECT_EQ(c.command(), c.ok) << c.what;
        // The writes column is compared only for commands that should succeed.
        if (c.ok)
            EXPECT_EQ(Writes(c.writes), c.writes) << c.what;
        EXPECT_EQ(AuditSince(trails), c.audit) << c.what;
        EXPECT_EQ(unit->GetState()->IsEnabled(), c.enabledAfter) << c.what;
    }
}

TEST_F(Eluent, SwitchingPostsTheNewOnStateToTheMonitors)
{
    ZrQueueWindow window;
    unit->AddHwnd(window.GetHwnd());
    ASSERT_TRUE(protocol->SetEluentOpen(1));
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    ASSERT_TRUE(window.WaitMessage(msg, wp, lp, 5000));
    EXPECT_EQ(msg, WM_SUBDEVICE_MONITOR);
    // The first parameter, 1, marks a state update and the second carries the new on state.
    EXPECT_EQ(wp, 1u);
    EXPECT_EQ(lp, 1);
    Mute();
    protocol->SetAnswerTimeout(300);
    // The unit's state follows the answer, not the request: without an answer it stays on, and no
    // window is told of a change.
    EXPECT_FALSE(protocol->SetEluentOpen(0));
    EXPECT_TRUE(unit->GetState()->IsEnabled());
    EXPECT_FALSE(window.WaitMessage(msg, wp, lp, 100));
}

// The alarm rises only when the deviation is strictly above the limit: 54 against 50 is 8 % and
// raises at a limit of 5 %, while 52.5 is exactly 5 % and clears. A set value of 0 has no
// percentage, yet an actual 3 raises and 0.1 does not.
TEST_F(Eluent, DeviationCheckOfEveryRead)
{
    struct Case {
        const char* what;
        bool alert;
        double allowed;
        bool raisedBefore;
        double set, actual;
        bool raisedAfter;
        int newRaises;
    };
    const Case cases[] = {
        {"8 % over 5 %", true, 5, false, 50, 54, true, 1},
        {"alert off", false, 5, false, 50, 54, false, 0},
        {"4 % clears", true, 5, true, 50, 52, false, 0},
        {"exactly the limit clears", true, 5, true, 50, 52.5, false, 0},
        {"already raised stays once", true, 5, true, 50, 60, true, 0},
        {"set 0, actual 0 clears", true, 5, true, 0, 0, false, 0},
        {"set 0, actual 3 raises", true, 5, false, 0, 3, true, 1},
        {"set 0, small actual clears", true, 5, true, 0, 0.1, false, 0},
    };
    TestException* e = device->GetTestException();
    for (const Case& c : cases) {
        Protect(c.alert, c.allowed);
        // The earlier alarm is planted directly in the field and the counter is read afterwards,
        // so the difference below counts only raises made by this read.
        e->m_eluent = c.raisedBefore;
        const int raises = e->m_raised;
        SetRunInfo(c.set, c.actual);
        EXPECT_EQ(protocol->CmdLoadState(0), LOADSTATE_LOADED) << c.what;
        // Shows that the read really fetched this row's registers, so the alarm result is not left
        // over from the row before.
        EXPECT_DOUBLE_EQ(unit->GetState()->m_setConc, c.set) << c.what;
        EXPECT_EQ(e->IsEluentConcentException(), c.raisedAfter) << c.what;
        EXPECT_EQ(e->m_raised - raises, c.newRaises) << c.what;
    }
    // Two zeros agree even at a limit of 0, while 1 and 0 are out of range even at a limit of
    // 1000.
    EXPECT_FALSE(ZrSubDeviceProtocol_Eluent::IsOutOfRange(0, 0, 0));
    EXPECT_TRUE(ZrSubDeviceProtocol_Eluent::IsOutOfRange(1, 0, 1000));
}

TEST_F(Eluent, AFailedReadDisconnectsAtOnce)
{
    SetRunInfo(10, 10);
    // A good read first brings the unit to HWFound_Yes, so the HWFound_No below is a real change.
    ASSERT_EQ(protocol->CmdLoadState(0), LOADSTATE_LOADED);
    EXPECT_EQ(unit->GetState()->GetHWFound(), HWFound_Yes);
    Mute();
    protocol->SetAnswerTimeout(300);
    // One unanswered read is enough to drop the connection and record the exception; the failure
    // count still reads 0 afterwards, so no series of failures is needed.
    EXPECT_EQ(protocol->CmdLoadState(0), LOADSTATE_FAILED);
    EXPECT_FALSE(device->IsConnected());
    EXPECT_TRUE(device->GetException()->IsDisconn());
    EXPECT_EQ(unit->GetState()->GetHWFound(), HWFound_No);
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(device->CopyExceptions().empty());
    EXPECT_EQ(device->CopyExceptions().back()->m_content, "掉线");
    EXPECT_EQ(protocol->GetFailCount(), 0);
}

TEST_F(Eluent, UnitCommandsAndTheEndOfAGradientRun)
{
    // Marks the unit as on without a register write; otherwise the first concentration command
    // would also send 8700=1.
    unit->GetState()->SetEnabled(true);
    Writes();
    unit->DoCmd("concent", "12.35");
    // Text that is no number is taken as 0 and is still written to the register.
    unit->DoCmd("concent", "abc");
    const std::string concentrations = "8702=124;8702=0;";
    EXPECT_EQ(Writes(concentrations), concentrations);

    auto* method = dynamic_cast<ZrMethod_Eluent*>(unit->GetMethod());
    EXPECT_TRUE(unit->StopRun());  // isocratic: nothing
    EXPECT_EQ(Writes(), "");
    // Mode 1 is the gradient mode. With it StopRun has work to do: it puts the generator back to
    // isocratic mode, and 8702=50 matches the 5 of row 0, not the 30 of the last row.
    method->m_eluentMode = 1;
    method->SetGradSize(2);
    method->GetGrad().SetRow(0, 0, 5);
    method->GetGrad().SetRow(1, 10, 30);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(unit->StopRun());
    // StopRun blocks its caller for about three seconds on a gradient method, so it must not be
    // expected to return at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
    const std::string backToIsocratic = "7500=0;8702=50;";
    EXPECT_EQ(Writes(backToIsocratic), backToIsocratic);
    EXPECT_TRUE(protocol->CmdSendMethod(true, method));
}
