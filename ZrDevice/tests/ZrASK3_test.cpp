/*
 * Drives a ZrASK3 against a simulated instrument and compares the Modbus requests, the log text
 * and the device state with what each call should cause. The fixture connects the device first; a
 * test then notes the last request number, calls a method and looks at the requests that came
 * later. Simple commands are finished by a completion frame read from the port, while the calls
 * ending in _New change the state at once and need a state query after the simulator has been
 * advanced. Other tests cover refused values, lost answers, the port search and the step event.
 */
#include "ZrDevice/ZrASK3/ZrASK3.h"

#include <gtest/gtest.h>

#include <functional>

#include "ZrDevice/tests/support/SimAsk3.h"
#include "testing/kit/PtyPair.h"
#include "testing/kit/WaitFor.h"

namespace {

// Initialised with the other namespace variables, ahead of the tests, so that the app folder is
// already chosen when the first fixture is set up.
const bool g_useAppFolder = UseTestAppFolder();

class ZrASK3Test : public SimAsk3Test {
protected:
    void SetUp() override
    {
        SimAsk3Test::SetUp();
        // The base set-up has to run first, since the port number is inherited from it. A result
        // other than 1 is fatal here, so no test body runs without a connection.
        ASSERT_EQ(m_device.ConnComm(m_asPort, 1, 115200, 8, 1, 'N'), 1);
    }
    // The completion frame the instrument sends when the command is done.
    std::string ReadCompletion()
    {
        unsigned char frame[8] = {};
        // Asks for at most 8 bytes. If fewer arrive the text is shorter, and after a failed read
        // the loop does not run and the text is empty.
        const int n = m_device.GetModbus().Read(frame, 8, true, false);
        std::string hex;
        // Room for two hex digits and the closing NUL. The frame bytes are unsigned, so 0xff
        // prints as two digits and is not widened to a negative int.
        char b[3];
        for (int i = 0; i < n; ++i) {
            std::snprintf(b, sizeof b, "%02x", frame[i]);
            hex += b;
        }
        return hex;
    }

    ZrASK3 m_device;
};

struct Command {
    std::function<bool(ZrASK3&)> send;
    int reg;
    int value;
    const char* log; // "" for a command that logs nothing
};

TEST_F(ZrASK3Test, EveryCommandSendsItsFrameAndLogsItsText)
{
    // For the sideways and depth moves the second argument picks the register block: -1 is the
    // wash port with 1500 to 1503, 0 to 60 the left side with 1512 to 1515, 61 to 120 the right
    // side with 1506 to 1509. Registers 1506 to 1508 are also used by XMoveParam, YMoveParam and
    // Flash_R. PumpSwitch(3) is sent although its log line names no side.
    const Command commands[] = {
        {[](ZrASK3& d) { return d.MoveToZero(); }, 1000, 1, "移到原点"},
        {[](ZrASK3& d) { return d.MoveToSamplerNo(12); }, 1001, 12, "移到样品瓶12"},
        {[](ZrASK3& d) { return d.MoveToWash(); }, 1002, 1, "移到洗针口"},
        {[](ZrASK3& d) { return d.MoveToWaste(); }, 1003, 1, "移到废液口"},
        {[](ZrASK3& d) { return d.MoveToWasteFromWash(); }, 1004, 1, "从废液口移到洗针口"},
        {[](ZrASK3& d) { return d.UpNeedle(); }, 1005, 1, "Z轴上针"},
        {[](ZrASK3& d) { return d.DownNeedle(); }, 1006, 1, "Z轴下针"},
        {[](ZrASK3& d) { return d.PumpInit(1); }, 1100, 1, "泵初始化"},
        {[](ZrASK3& d) { return d.PumpSwitch(1); }, 1101, 1, "泵切：左"},
        {[](ZrASK3& d) { return d.PumpSwitch(2); }, 1101, 2, "泵切：右"},
        {[](ZrASK3& d) { return d.PumpSwitch(3); }, 1101, 3, "泵切："},
        {[](ZrASK3& d) { return d.PumpFlowSpeed(1); }, 1102, 1, "泵流速：快速"},
        {[](ZrASK3& d) { return d.PumpFlowSpeed(0); }, 1102, 0, "泵流速：慢速"},
        {[](ZrASK3& d) { return d.PumpSuckWater(4000); }, 1103, 4000, "泵吸水：4000"},
        {[](ZrASK3& d) { return d.PumpPushWater(4000); }, 1104, 4000, "泵打水：4000"},
        {[](ZrASK3& d) { return d.PumpSuckSampler(25); }, 1105, 25, "泵吸样品：25"},
        {[](ZrASK3& d) { return d.PumpPushSampler(25); }, 1106, 25, "泵打样品：25"},
        {[](ZrASK3& d) { return d.PumpSuckSamplerRepeat(25); }, 1107, 25, "泵重复吸样品：25"},
        {[](ZrASK3& d) { return d.PumpPushSamplerRepeat(50); }, 1108, 50, "泵重复打样品：50"},
        {[](ZrASK3& d) { return d.Valve(1); }, 1200, 1, "阀位置：A"},
        {[](ZrASK3& d) { return d.Valve(2); }, 1200, 2, "阀位置：B"},
        {[](ZrASK3& d) { return d.ValveA(1); }, 1300, 1, "触发A信号"},
        {[](ZrASK3& d) { return d.ValveB(0); }, 1301, 0, "触发B信号"},
        {[](ZrASK3& d) { return d.MoveL(200, -1); }, 1500, 200, "洗针口X轴左移200"},
        {[](ZrASK3& d) { return d.MoveR(5, -1); }, 1501, 5, "洗针口X轴右移5"},
        {[](ZrASK3& d) { return d.MoveF(5, -1); }, 1502, 5, "洗针口Y轴前移5"},
        {[](ZrASK3& d) { return d.MoveB(5, -1); }, 1503, 5, "洗针口Y轴后移5"},
        {[](ZrASK3& d) { return d.MoveL(200, 60); }, 1512, 200, "LX轴左移200"},
        {[](ZrASK3& d) { return d.MoveR(5, 0); }, 1513, 5, "LX轴右移5"},
        {[](ZrASK3& d) { return d.MoveF(5, 1); }, 1514, 5, "LY轴前移5"},
        {[](ZrASK3& d) { return d.MoveB(5, 60); }, 1515, 5, "LY轴后移5"},
        {[](ZrASK3& d) { return d.MoveL(200, 61); }, 1506, 200, "RX轴左移200"},
        {[](ZrASK3& d) { return d.MoveR(5, 120); }, 1507, 5, "RX轴右移5"},
        {[](ZrASK3& d) { return d.MoveF(5, 61); }, 1508, 5, "RY轴前移5"},
        {[](ZrASK3& d) { return d.MoveB(5, 61); }, 1509, 5, "RY轴后移5"},
        {[](ZrASK3& d) { return d.MoveU(23, 0); }, 1510, 23, "Z轴上移23"},
        {[](ZrASK3& d) { return d.MoveD(23, 0); }, 1511, 23, "Z轴下移23"},
        {[](ZrASK3& d) { return d.XMoveParam(7); }, 1506, 7, ""},
        {[](ZrASK3& d) { return d.YMoveParam(8); }, 1507, 8, ""},
        {[](ZrASK3& d) { return d.Flash_R(); }, 1508, 0, ""},
        {[](ZrASK3& d) { return d.ZCalibrate(); }, 1518, 0, ""},
        {[](ZrASK3& d) { return d.Init(); }, 1519, 1, ""},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.reg);
        const uint64_t since = LastSeq("as");
        // The log grows from command to command, so its length is noted and only the text after it
        // is searched.
        const size_t logBefore = Log("ZrASK3").size();
        ASSERT_TRUE(c.send(m_device));
        const auto requests = Requests("as", since);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].hex, WriteHex(c.reg, c.value));
        const std::string logged = Log("ZrASK3").substr(logBefore);
        // The search text runs from the bracket before the message to the line end, so it matches
        // the whole message. Without the line end, "泵切：" would also be found in "泵切：左".
        if (*c.log)
            EXPECT_NE(logged.find(std::string("] ") + c.log + "\n"), std::string::npos) << logged;
        else
            EXPECT_EQ(logged, "");
        // The instrument reports the end of the command by its register.
        char reg[5];
        std::snprintf(reg, sizeof reg, "%04x", c.reg);
        // Characters 4 to 7 are the third and fourth byte of the frame, the register: 1005 gives
        // 03ed. Reading the frame also takes it off the port before the next command is sent.
        EXPECT_EQ(ReadCompletion().substr(4, 4), reg);
    }
}

TEST_F(ZrASK3Test, InstrumentRunProtocolAndVersion)
{
    uint64_t since = LastSeq("as");
    EXPECT_TRUE(m_device.GetVer(true));
    // Function 04 reads one register at 0x06A4, which is 1700.
    EXPECT_EQ(Requests("as", since).back().hex, RequestHex({0x01, 0x04, 0x06, 0xA4, 0x00, 0x01}));
    EXPECT_NE(Log("ZrASK3").find("] 获取版本\n"), std::string::npos);

    since = LastSeq("as");
    ASSERT_TRUE(m_device.Init_New());
    // The state changes as soon as the command is accepted; it returns to idle in the query that
    // follows once the simulator has moved on.
    EXPECT_EQ(m_device.GetState(), ZrASK3::StateInit);
    EXPECT_EQ(Requests("as", since).back().hex, WriteHex(1609, 1));
    SimOk("advance 20");
    EXPECT_TRUE(m_device.GetInitState_New());
    EXPECT_EQ(m_device.GetState(), ZrASK3::StateIdle);

    since = LastSeq("as");
    ASSERT_TRUE(m_device.Wash_New());
    EXPECT_EQ(m_device.GetState(), ZrASK3::StateWash);
    EXPECT_EQ(Requests("as", since).back().hex, WriteHex(1603, 0));
    SimOk("advance 20");
    EXPECT_TRUE(m_device.GetWashState_New());
    EXPECT_EQ(m_device.GetState(), ZrASK3::StateIdle);

    // Vial 3, 25 µL, per vial, two injections.
    since = LastSeq("as");
    ASSERT_TRUE(m_device.Inject_New(3, 25, 21, 2, 1, 3, 1, 0));
    // Function 0x10 writes 8 registers, 16 bytes, from 0x0640, which is 1600. The values follow
    // the argument order: 3, then 0x19 for 25, 0x15 for 21, 2, 1, 3, 1 and 0.
    EXPECT_EQ(Requests("as", since).back().hex,
              RequestHex({0x01, 0x10, 0x06, 0x40, 0x00, 0x08, 0x10, 0x00, 0x03, 0x00, 0x19, 0x00, 0x15, 0x00, 0x02,
                          0x00, 0x01, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00}));
    EXPECT_NE(Log("ZrASK3").find("] 进样New\n"), std::string::npos);
    EXPECT_EQ(m_device.GetState(), ZrASK3::StateInject);
    // Advances in small steps and asks after each one, so that both injections can be noticed. The
    // limit of 40 rounds ends the loop if the state never leaves StateInject.
    for (int i = 0; i < 40 && m_device.GetState() == ZrASK3::StateInject; ++i) {
        SimOk("advance 2");
        EXPECT_TRUE(m_device.GetInjectState_New());
    }
    EXPECT_EQ(m_device.GetState(), ZrASK3::StateInjectOver);
    // Injection n sets bit n, so two finished injections give 2 + 4 = 6, and bit 0 stays clear.
    EXPECT_EQ(m_device.GetFinishMask(), (1 << 1) | (1 << 2));
    EXPECT_EQ(m_device.GetLastFinish(), 2);
}

TEST_F(ZrASK3Test, AnErrorCodeStopsTheInjectionWithItsText)
{
    EXPECT_EQ(m_device.GetErrStr(), "");
    ASSERT_TRUE(m_device.Inject_New(9, 25, 21, 1, 1, 3, 1, 0)); // vial 9 is empty
    SimOk("advance 5");
    // The injection itself was accepted; the error shows up in the state query, which returns
    // false and moves the device to StateError.
    EXPECT_FALSE(m_device.GetInjectState_New());
    EXPECT_EQ(m_device.GetState(), ZrASK3::StateError);
    EXPECT_EQ(m_device.GetErrCode(), 18105);
    EXPECT_EQ(m_device.GetErrStr(), "空瓶");
    // The static overload needs no device. Code 0 and a code without an entry give an empty text.
    // The X in the text for 18202 is a full-width letter, so an ASCII X would not compare equal.
    const std::pair<int, const char*> texts[] = {{18101, "Z轴 行程开关 错误"}, {18202, "Ｘ轴 马达丢步 错误"},
                                                 {18802, "注射泵三通阀 马达丢步 错误"}, {0, ""}, {18103, ""}};
    for (const auto& [code, text] : texts)
        EXPECT_EQ(ZrASK3::GetErrStr(code), text) << code;
}

// A value its register cannot hold is refused unsent, never cut to its low
// 16 bits: the command fails, with the register, the value and the range
// logged, and the state stays as it was.
TEST_F(ZrASK3Test, ValuesTheRegistersCannotHoldAreRefusedUnsent)
{
    struct Case {
        const char* name;
        std::function<bool(ZrASK3&)> send;
        const char* module;
        const char* logged;
    };
    // Cut to 16 bits, 70000 would become 4464 and be sent as a plausible position or volume.
    // Single writes are refused and logged under ZrSerialPort; Inject_New logs under ZrASK3 and
    // names the value by its place, here the second.
    const Case cases[] = {
        {"vial 70000", [](ZrASK3& d) { return d.MoveToSamplerNo(70000); }, "ZrSerialPort",
         "写寄存器1001未发送：值 70000 不在 0-65535 内"},
        {"water -1", [](ZrASK3& d) { return d.PumpSuckWater(-1); }, "ZrSerialPort",
         "写寄存器1103未发送：值 -1 不在 0-65535 内"},
        {"injection 70000", [](ZrASK3& d) { return d.Inject_New(3, 70000, 21, 2, 1, 3, 1, 0); }, "ZrASK3",
         "进样New未发送：值2 70000 不在 0-65535 内"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t since = LastSeq("as");
        const size_t logBefore = Log(c.module, "ERROR").size();
        EXPECT_FALSE(c.send(m_device));
        EXPECT_TRUE(Requests("as", since).empty());
        EXPECT_NE(Log(c.module, "ERROR").substr(logBefore).find(c.logged), std::string::npos);
        EXPECT_EQ(m_device.GetState(), ZrASK3::StateIdle);
    }
}

TEST_F(ZrASK3Test, OnlyFailuresInARowTakeTheDeviceOffline)
{
    // A short timeout, because this test waits through seven unanswered requests.
    m_device.SetTimeOut(150);
    SimOk("fault as noanswer count=2");
    EXPECT_FALSE(m_device.CheckConnRT());
    EXPECT_FALSE(m_device.CheckConnRT());
    // The answered request sets the count of failures back. Otherwise the two before it and the
    // four after it would already make six, and the device would go offline too early.
    EXPECT_TRUE(m_device.CheckConnRT());
    SimOk("fault as noanswer count=4");
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(m_device.CheckConnRT());
    // Four in a row after a success: still connected.
    EXPECT_EQ(m_device.GetState(), ZrASK3::StateIdle);
    EXPECT_TRUE(m_device.IsConn());
    // The fifth failure in a row is the one that changes the state and ends the connection.
    SimOk("fault as noanswer count=1");
    EXPECT_FALSE(m_device.CheckConnRT());
    EXPECT_EQ(m_device.GetState(), ZrASK3::StateNoAnswer);
    EXPECT_FALSE(m_device.IsConnected());
    EXPECT_TRUE(m_device.IsCanExit());
}

// Uses the base fixture, so that no device is connected to the simulator's port before AutoConn
// tries it.
TEST_F(SimAsk3Test, AutoConnTriesThePortsFromTheLastListed)
{
    PtyPair silent1, silent2;
    ASSERT_TRUE(silent1.Ok() && silent2.Ok());
    // The simulator has the lowest number, so a search from the last entry must pass both silent
    // ports, 33 and 32, before it gets an answer at 31.
    std::map<int, std::string> ports = {{31, SimModule("as").pty}, {32, silent1.SlavePath()},
                                        {33, silent2.SlavePath()}};
    WritePortMap(TestAppFolder().Path(), ports);
    ZrASK3 device;
    device.SetTimeOut(100);
    EXPECT_EQ(device.AutoConn(), 1);
    EXPECT_TRUE(device.IsConnected());
    EXPECT_EQ(device.GetModbus().port, 31);
    // COM33 and COM32 were asked first: each got the version request.
    auto asked = [](PtyPair& p) {
        unsigned char b[8] = {};
        // Reads from the far end of the pair, where a request sent to that port arrives; a
        // complete one has 8 bytes.
        return read(p.Master(), b, sizeof b) == 8;
    };
    EXPECT_TRUE(asked(silent2));
    EXPECT_TRUE(asked(silent1));
}

TEST_F(ZrASK3Test, StepEventLetsOneCommandOut)
{
    // Starts set: the first wait returns at once and takes the turn.
    m_device.WaitEvent();
    std::atomic<bool> passed{false};
    std::thread second([&] {
        m_device.WaitEvent();
        passed = true;
    });
    // The first wait has used up the event, so the second thread must still be blocked here.
    EXPECT_FALSE(WaitFor([&] { return passed.load(); }, 1));
    m_device.SetEvent();
    // The join returns only after the second wait has ended, so the flag and both log lines are
    // final when they are checked.
    second.join();
    EXPECT_TRUE(passed);
    const std::string log = Log("ZrASK3");
    EXPECT_NE(log.find("] 重置信号\n"), std::string::npos);
    EXPECT_NE(log.find("] 触发信号\n"), std::string::npos);
}

} // namespace
