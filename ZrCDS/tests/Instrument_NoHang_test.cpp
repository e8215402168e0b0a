// No run waits for ever: faults are seen while a run waits for readiness,
// the readiness and injection-to-start waits end at their limits from
// "setinfo.ini", and stopping or closing an instrument returns in every
// waiting state without starting anything afterwards.
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/StateContext/ZrStateContext.h"
#include "support/InstrumentRunKit.h"
#include "testing/kit/TempAppFolder.h"
#include "testing/kit/WaitFor.h"

#include <ostream>

namespace {

struct WaitCase {
    const char* name;
    const char* before;  // simulator command before the run
    int waitState;       // run state the run waits in
    const char* then;    // simulator command once it waits ("" none)
    int readyMin;        // limits in "setinfo.ini"
    int injectStartMin;
    int code;
};

void PrintTo(const WaitCase& c, std::ostream* os)
{
    *os << c.name;
}

// A minute of process clock is one second here.
const WaitCase kWaits[] = {
    {"DisconnectWhileWaitingForReadiness", "fault as never-ready", 4, "fault vq noanswer", 0, 0, 21},
    {"PeerCloseWhileWaitingForReadiness", "fault as never-ready", 4, "fault vq disconnect", 0, 0, 21},
    {"LeakWhileWaitingForReadiness", "fault as never-ready", 4, "fault vq leak", 0, 0, 22},
    {"NeverReady", "fault as never-ready", 4, "", 1, 0, 22},
    {"SamplerNeverSignals", "fault as drop-signal", 6, "", 0, 1, 16},
};

class InstrumentWait : public InstrumentRun, public ::testing::WithParamInterface<WaitCase> {};

}

TEST_P(InstrumentWait, EndsWithItsCodeReportedOnce)
{
    const WaitCase& c = GetParam();
    SetRunLimits(c.readyMin, c.injectStartMin);
    BuildRun();
    IC_Task* task = AddTask(1, 1);
    SimOk(c.before);
    // The run starts once the poll has seen the autosampler not ready, or
    // it would go on on the state read before the fault.
    if (c.waitState == 4)
        ASSERT_TRUE(WaitFor([&] { return !instrument->IsReadyRun(); }, 60));
    ASSERT_TRUE(instrument->StartSeq(seq.get()));
    ASSERT_TRUE(WaitFor([&] { return task->m_runState == c.waitState; }, 60));
    if (*c.then)
        SimOk(c.then);
    ASSERT_TRUE(WaitFor([&] { return instrument->GetStateContext()->GetCode() == ZrStateContext::CODE_FAILED; }, 120));
    EXPECT_EQ(task->m_runState, c.code);
    EXPECT_EQ(task->GetState(), TASK_EXCEPTION);
    EXPECT_EQ(Posted(WM_TASK_EXCEPTION), std::vector<LPARAM>{c.code});
    instrument->StopRun(task, TASK_EXCEPTION);
}

INSTANTIATE_TEST_SUITE_P(Waits, InstrumentWait, ::testing::ValuesIn(kWaits),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

// A limit is read as minutes the 32-bit process clock can count; anything
// else gives the default, never an overflow or no limit at all.
TEST(InstrumentWaitLimits, ReadFromSetinfoWithinTheClocksRange)
{
    TempAppFolder app("orvel-limits");
    const std::pair<const char*, int> cases[] = {
        {"45", 45}, {"0", 0}, {"71582", 71582}, {"71583", -1}, {"abc", -1}, {"99999999999", -1},
        {"1e3", -1}, {"-5", -1}, {"", -1}};
    for (const auto& [text, minutes] : cases) {
        app.WriteFile("setinfo.ini", std::string("[Run]\nReadyTimeoutMin=") + text + "\nInjectStartTimeoutMin=" +
                                         text + "\n");
        EXPECT_EQ(ZrInstrument::GetReadyTimeoutMin(), minutes < 0 ? 30 : minutes) << text;
        EXPECT_EQ(ZrInstrument::GetInjectStartTimeoutMin(), minutes < 0 ? 10 : minutes) << text;
    }
}

namespace {

struct CloseCase {
    const char* name;
    bool manual;         // a VQ7Plus valve in manual mode, no autosampler
    const char* before;  // simulator command before the run ("" none)
    int waitState;
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

const CloseCase kCloses[] = {
    {"WaitingForReadiness", false, "fault as never-ready", 4},
    {"WaitingForTheStart", false, "fault as drop-signal", 6},
    {"Acquiring", false, "", 8},
    {"AskingForTheManualInjection", true, "", 11},
};

class InstrumentClose : public InstrumentRun, public ::testing::WithParamInterface<CloseCase> {
protected:
    IC_Task* StartWaiting()
    {
        const CloseCase& c = GetParam();
        SetRunLimits(0, 0);
        if (c.manual)
            BuildRun({{"vq", "VQ7Plus"}}, "");
        else
            BuildRun();
        // The stand-in answers only when the test thread pumps its messages.
        mainWnd->SetHandler([](UINT msg, WPARAM, LPARAM) -> LRESULT { return msg == WM_MANUAL_INJECT ? 1 : 0; });
        IC_Task* task = AddTask(1, 1);
        AddTask(1, 1);
        if (*c.before)
            SimOk(c.before);
        EXPECT_TRUE(instrument->StartSeq(seq.get()));
        // The chart answers the trigger; the main window is left waiting.
        EXPECT_TRUE(WaitFor([&] {
            ChartMessages();
            return task->m_runState == c.waitState;
        }, 60));
        return task;
    }
};

}

TEST_P(InstrumentClose, StoppingTheRunReturnsAndRestsTheMachine)
{
    IC_Task* task = StartWaiting();
    ASSERT_FALSE(HasFatalFailure());
    instrument->StopRun(task, TASK_STOP);
    EXPECT_EQ(task->GetState(), TASK_STOP);
    EXPECT_EQ(instrument->GetStateContext()->GetCode(), ZrStateContext::CODE_FINISHED);
    EXPECT_EQ(seq->GetState(), IC_Seq::SEQ_STOPPED);
    EXPECT_EQ(Posted(WM_SEQ_STOP).size(), 1u);
    EXPECT_EQ(Posted(WM_TASK_START).size(), 1u);
}

TEST_P(InstrumentClose, ClosingTheInstrumentEndsItsThreadsAndStartsNothing)
{
    StartWaiting();
    ASSERT_FALSE(HasFatalFailure());
    // The destructor stops every thread; waking the sequence thread on the
    // way must not start the second task.
    CloseInstrument();
    EXPECT_EQ(Posted(WM_TASK_START).size(), 1u);
    EXPECT_TRUE(Posted(WM_TASK_EXCEPTION).empty());
}

INSTANTIATE_TEST_SUITE_P(States, InstrumentClose, ::testing::ValuesIn(kCloses),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });
