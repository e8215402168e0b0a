// The automatic start sends the start commands to the simulated modules
// in index order; a pump leak refuses it; a timed start counts down and
// starts; a running "wait" never holds up closing the instrument.
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "support/InstrumentOnSim.h"
#include "testing/kit/WaitFor.h"

#include <algorithm>

namespace {

// The tests push the returned command into the instrument's own list and don't delete it. The
// index is stored as given, so it can disagree with the position at which the command is pushed.
StartCmdParam* Cmd(int index, int type, const char* module, const char* param, const char* value)
{
    auto* p = new StartCmdParam;
    p->m_index = index;
    p->m_subDeviceType = type;
    p->m_module = module;
    p->m_param = param;
    p->m_value = value;
    return p;
}

// Position of a request in the list; npos when absent.
size_t Find(const std::vector<std::string>& list, const std::string& hex)
{
    const auto it = std::find(list.begin(), list.end(), hex);
    return it == list.end() ? std::string::npos : static_cast<size_t>(it - list.begin());
}

class InstrumentAutoStart : public InstrumentOnSim {
protected:
    void SetUp() override
    {
        m_prevHook = ZrSetMessageBoxHook([this](const QString& text, const QString&, UINT) {
            boxes.push_back(text.toStdString());
            return IDOK;
        });
    }
    // The hook captures this fixture, so the previous one goes back before the base class tears
    // down. The tick scale is set through a static call, and a scale of 600 left behind would
    // speed up the next test too.
    void TearDown() override
    {
        ZrSetMessageBoxHook(m_prevHook);
        ZrTick::SetScale(1);
        InstrumentOnSim::TearDown();
    }
    // Both halves are needed: IsAutoStarting is also false when no start is under way, so the
    // three posted states (1, 2 and 4) show that one has run.
    bool Finished() { return Posted(WM_AUTOSTART_STATE).size() >= 3 && !instrument->IsAutoStarting(); }

    std::vector<std::string> boxes;

private:
    ZrMessageBoxHook m_prevHook;
};

}

TEST_F(InstrumentAutoStart, CommandsRunInIndexOrderAgainstTheSimulator)
{
    Build({{"vq", "VQ7"}});
    ASSERT_TRUE(instrument->ConnectDevice());
    // Taken after connecting, so writes made by the connection itself are not mistaken for the
    // start's commands.
    const uint64_t since = LastSeq("vq");
    // Stored out of order; a command for a kind the instrument lacks and
    // a non-numeric wait are skipped.
    auto& cmds = instrument->GetCmdParams();
    cmds.push_back(Cmd(2, 17, "supp", "elec", "50"));
    cmds.push_back(Cmd(0, 22, "pump", "flow", "1.5"));
    cmds.push_back(Cmd(3, 32, "as", "enable", ""));
    cmds.push_back(Cmd(1, 64, "time", "wait", "abc"));
    cmds.push_back(Cmd(4, 19, "tempcol", "tempcol", "30"));

    instrument->AutoStart();
    ASSERT_TRUE(WaitFor([&] { return Finished(); }, 60));
    EXPECT_EQ(Posted(WM_AUTOSTART_STATE), (std::vector<LPARAM>{1, 2, 4}));
    EXPECT_TRUE(boxes.empty());

    const auto writes = Writes("vq", since);
    // The registers hold scaled numbers: flow 1.5 is written as 1500 (times 1000) and temperature
    // 30 as 3000 (times 100). Flow has index 0 and the column temperature index 4, so flow must
    // come first.
    const size_t flow = Find(writes, Write06(5082, 1500));
    const size_t temp = Find(writes, Write06(5001, 3000));
    ASSERT_NE(flow, std::string::npos);
    ASSERT_NE(temp, std::string::npos);
    EXPECT_LT(flow, temp);
}

TEST_F(InstrumentAutoStart, PumpLeakRefusesTheStart)
{
    Build({{"vq", "VQ7"}});
    ASSERT_TRUE(instrument->ConnectDevice());
    instrument->GetCmdParams().push_back(Cmd(0, 22, "pump", "flow", "1.5"));
    SimOk("fault vq leak");
    ZrSubDevice* pump = Unit(22);
    ASSERT_NE(pump, nullptr);
    // The leak is set in the simulator and shows in the pump's state only later. Starting before
    // that would test a pump that still looks dry.
    ASSERT_TRUE(WaitFor([&] {
        auto* state = dynamic_cast<ZrSubDeviceState_LC*>(pump->GetState());
        return state && state->IsLeakage();
    }));
    const uint64_t since = LastSeq("vq");

    instrument->AutoStart();
    // Checked without waiting: the refusal must be complete when AutoStart returns.
    EXPECT_EQ(boxes, std::vector<std::string>{"漏液，不能自动开启"});
    EXPECT_FALSE(instrument->IsAutoStarting());
    EXPECT_TRUE(Posted(WM_AUTOSTART_STATE).empty());
    EXPECT_EQ(Find(Writes("vq", since), Write06(5082, 1500)), std::string::npos);
}

TEST_F(InstrumentAutoStart, TimedStartCountsDownThenStarts)
{
    Build({{"vq", "VQ7"}});
    ASSERT_TRUE(instrument->ConnectDevice());
    instrument->GetCmdParams().push_back(Cmd(0, 22, "pump", "flow", "1.5"));
    const uint64_t since = LastSeq("vq");
    // One process-clock minute passes in 100 ms.
    ASSERT_TRUE(ZrTick::SetScale(600));
    instrument->TimedStart(1);
    EXPECT_TRUE(instrument->IsTimedStart());
    unsigned long start = 0, length = 0;
    instrument->GetTimedStartInfo(start, length);
    // The length is one minute in process-clock milliseconds; the scale of 600 does not shorten
    // this number.
    EXPECT_EQ(length, 60000ul);

    // Five states are awaited because the flag can fall between the two 4s, and the count below
    // needs both.
    ASSERT_TRUE(WaitFor([&] { return Posted(WM_AUTOSTART_STATE).size() >= 5 && !instrument->IsAutoStarting(); }, 60));
    EXPECT_FALSE(instrument->IsTimedStart());
    // 5 counting, then the start's 1, 2 and 4, and 4 for the countdown's end
    // (the two 4s may come in either order).
    const auto states = Posted(WM_AUTOSTART_STATE);
    EXPECT_EQ(states.front(), 5);
    EXPECT_EQ(std::count(states.begin(), states.end(), 4), 2);
    EXPECT_NE(Find(Writes("vq", since), Write06(5082, 1500)), std::string::npos);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(InstrumentAutoStart, TimedStartOfAnUnreachableInstrumentShowsNoBox)
{
    Build({{"vq", "VQ7"}});
    SimOk("fault vq disconnect");
    ASSERT_TRUE(ZrTick::SetScale(600));
    instrument->TimedStart(1);
    ASSERT_TRUE(WaitFor([&] { return !instrument->IsTimedStart(); }, 60));
    EXPECT_TRUE(boxes.empty());
    // The timed flag may clear before the last state is posted, hence a second wait. The exact
    // list 5, 4 then shows that the start's 1 and 2 were not posted.
    EXPECT_TRUE(WaitFor([&] { return Posted(WM_AUTOSTART_STATE).size() >= 2; }));
    EXPECT_EQ(Posted(WM_AUTOSTART_STATE), (std::vector<LPARAM>{5, 4}));
}

TEST_F(InstrumentAutoStart, ClosingDuringALongWaitDoesNotHang)
{
    Build({{"vq", "VQ7"}});
    ASSERT_TRUE(instrument->ConnectDevice());
    instrument->GetCmdParams().push_back(Cmd(0, 64, "time", "wait", "3600"));
    instrument->AutoStart();
    // The instrument must be closed while the start is running. The scale is 1 here, so the wait
    // of 3600 cannot run out by itself during the test.
    ASSERT_TRUE(WaitFor([&] { return instrument->IsAutoStarting(); }));
    instrument.reset();  // returns once the wait is interrupted
    SUCCEED();
}
