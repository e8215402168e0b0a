// Run control from two threads: a stop from the user interface as a task
// ends, while the sequence thread moves on to the next task, and the close
// of the instrument at that moment.
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/StateContext/ZrStateContext.h"
#include "support/InstrumentRunKit.h"
#include "testing/kit/WaitFor.h"

#include <atomic>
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
            return tasks[0]->GetState() == TASK_FINISH;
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
    EXPECT_EQ(tasks[0]->GetState(), TASK_FINISH);
    // The next task either never started or was stopped with the run.
    EXPECT_TRUE(tasks[1]->GetState() == TASK_WAIT || tasks[1]->GetState() == TASK_STOP) << tasks[1]->GetState();
    EXPECT_EQ(tasks[2]->GetState(), TASK_WAIT);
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

// While tasks follow one another (each run takes its own method copy on the
// sequence thread), a chart thread reads the run's data rate on every tick
// and another finds the method in the instrument's list, which the user
// interface copies into and deletes from meanwhile.
TEST_F(RunControl, TheRunsMethodAndTheMethodListStayWholeWhileTasksFollowAndMethodsChange)
{
    BuildRun();
    GUID clsid{};
    ZrMethod_Detector* part = method->GetDetectorMed(clsid);
    ASSERT_NE(part, nullptr);
    part->HZ = 10;
    for (int vial = 1; vial <= 4; ++vial)
        tasks.push_back(AddTask(vial, 1));
    ASSERT_TRUE(instrument->StartSeq(seq.get()));

    std::atomic<bool> stop{false};
    std::atomic<int> rates{0}, wrongRates{0}, finds{0}, wrongFinds{0};
    std::thread chartTick([&] {
        while (!stop) {
            const int hz = instrument->GetHz();
            ++rates;
            if (hz != 10)
                ++wrongRates;
        }
    });
    const std::string guid = method->m_guid;
    std::thread runTick([&] {
        while (!stop) {
            ZrMethod_Analyse* found = instrument->GetMed(guid);
            ++finds;
            if (found != method)
                ++wrongFinds;
        }
    });
    int changes = 0;
    const bool ended = WaitFor([&] {
        ChartMessages();
        // The user copies a method and deletes the copy.
        ZrMethod_Analyse* copy = instrument->CreateAnalyseMed();
        copy->m_name = "C" + std::to_string(++changes);
        instrument->AddMed(copy);
        EXPECT_TRUE(instrument->DelMed(copy));
        return !Posted(WM_SEQ_FINISH).empty();
    }, 180);
    stop = true;
    chartTick.join();
    runTick.join();
    ASSERT_TRUE(ended);
    for (IC_Task* task : tasks)
        EXPECT_EQ(task->GetState(), TASK_FINISH) << task->m_name;
    EXPECT_GT(changes, 4);
    EXPECT_GT(rates.load(), 0);
    EXPECT_EQ(wrongRates.load(), 0) << "of " << rates.load();
    EXPECT_GT(finds.load(), 0);
    EXPECT_EQ(wrongFinds.load(), 0) << "of " << finds.load();
}
