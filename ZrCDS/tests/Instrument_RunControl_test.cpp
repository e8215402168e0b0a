// Run control from two threads: a stop from the user interface as a task
// ends, while the sequence thread moves on to the next task, and the close
// of the instrument at that moment.
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/StateContext/ZrStateContext.h"
#include "support/InstrumentRunKit.h"
#include "testing/kit/WaitFor.h"

#include <chrono>
#include <thread>

namespace {
class RunControl : public InstrumentRun {
protected:
    // Three tasks; the first has just ended when this returns.
    void RunUntilTheFirstEnds()
    {
        BuildRun();
        for (int vial = 1; vial <= 3; ++vial)
            tasks.push_back(AddTask(vial, 1));
        ASSERT_TRUE(instrument->StartSeq(seq.get()));
        ASSERT_TRUE(WaitFor([&] {
            ChartMessages();
            return tasks[0]->State == TASK_FINISH;
        }, 120));
    }
    // Long enough for the sequence thread to start a next task.
    void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            ChartMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    std::vector<IC_Task*> tasks;
};
}

TEST_F(RunControl, AStopAsATaskEndsKeepsItFinishedAndEndsTheSequence)
{
    RunUntilTheFirstEnds();
    instrument->StopRun(tasks[0], TASK_STOP);
    Settle();
    EXPECT_EQ(tasks[0]->State, TASK_FINISH);
    // The next task either never started or was stopped with the run.
    EXPECT_TRUE(tasks[1]->State == TASK_WAIT || tasks[1]->State == TASK_STOP) << tasks[1]->State;
    EXPECT_EQ(tasks[2]->State, TASK_WAIT);
    EXPECT_LE(Posted(WM_TASK_START).size(), 2u);
    EXPECT_EQ(seq->GetState(), IC_Seq::SEQ_STOPPED);
    EXPECT_NE(instrument->GetStateContext()->GetCode(), ZrStateContext::CODE_RUNNING);
    EXPECT_FALSE(instrument->IsRunning());
}

TEST_F(RunControl, ClosingAsTheSequenceMovesOnLeavesNoRunBehind)
{
    RunUntilTheFirstEnds();
    // The sequence thread is starting the next task now: the close waits
    // for that, and no run-state pass outlives the instrument.
    CloseInstrument();
    const size_t starts = Posted(WM_TASK_START).size();
    EXPECT_GE(starts, 1u);
    EXPECT_LE(starts, 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Posted(WM_TASK_START).size(), starts);
    // The tasks go with their sequence while nothing uses them.
    seq.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}
