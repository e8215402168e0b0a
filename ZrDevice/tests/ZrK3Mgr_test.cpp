/*
 * Runs ZrK3Mgr and ThreadK3New against the simulated instrument, judging them by the registers
 * written and the window messages received. The usual order is to connect, start the manager's
 * threads, add tasks and start them; the manager's own threads then send the steps, and completion
 * frames move the work on. The test thread collects messages until the closing one arrives and
 * only then compares the list of writes. Further tests cover the hold flag, washing, the frame
 * callback, shutdown during a wait and the state poll for an injection run by the instrument.
 */
#include "ZrDevice/ZrASK3/ZrK3Mgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "ZrDevice/ZrASK3/ContextK3Thread.h"
#include "ZrDevice/tests/support/SimAsk3.h"
#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrTool/platform/ZrTick.h"
#include "testing/kit/WaitFor.h"

namespace {

// Chooses the app folder before the first fixture is built.
const bool g_useAppFolder = UseTestAppFolder();

struct Msg {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

class ZrK3MgrTest : public SimAsk3Test {
protected:
    // Collects the window's messages until one with that number came.
    bool CollectUntil(UINT last, std::vector<Msg>& got, DWORD timeoutMs = 120000)
    {
        const DWORD start = GetTickCount();
        // The unsigned difference stays right when the tick count wraps round. A single wait lasts
        // up to 500 ms, so the limit can be passed by about that much.
        while (GetTickCount() - start < timeoutMs) {
            Msg m{};
            if (!m_window.WaitMessage(m.msg, m.wParam, m.lParam, 500))
                continue;
            // Stored before the comparison, so the closing message is the last entry. After a
            // timeout the list still holds what came until then.
            got.push_back(m);
            if (m.msg == last)
                return true;
        }
        return false;
    }
    // Keeps the run-state messages as pairs of step number and phase, where 1 is the start of a
    // step and 2 its end.
    static std::vector<std::pair<int, int>> RunStates(const std::vector<Msg>& got)
    {
        std::vector<std::pair<int, int>> out;
        for (const Msg& m : got)
            if (m.msg == WM_AS_RUN_STATE)
                out.push_back({static_cast<int>(m.wParam), static_cast<int>(m.lParam)});
        return out;
    }
    static int Count(const std::vector<Msg>& got, UINT msg)
    {
        int n = 0;
        // The comparison counts as 0 or 1.
        for (const Msg& m : got)
            n += m.msg == msg;
        return n;
    }

    ZrQueueWindow m_window;
};

// Builds a task with fixed wash and volume settings; the tests change single fields afterwards.
// The device passed in is that of the manager which later gets the task, so the steps go out over
// the connected port. Tasks are made with new, because the manager keeps them beyond the calling
// function.
Context_Seq* Sample(ZrASK3& device, const char* name, int vial, int count, int mode)
{
    auto* task = new Context_Seq(device);
    task->m_strName = name;
    task->m_nVial = vial;
    task->m_nLoopCount = count;
    task->m_nMode = mode;
    task->m_nTimerSeconds = 1;
    task->m_nWashSpeed = 1;
    task->m_nWashCount = 1;
    task->m_nWashVol = 3;
    task->m_nSampleVol = 25;
    task->m_nSignalKind = 2;
    return task;
}

TEST_F(ZrK3MgrTest, StepMachinesDriveAWholeInjectionAndReportEachStep)
{
    ZrK3Mgr mgr(m_window.GetHwnd());
    ASSERT_EQ(mgr.Conn(m_asPort), 1);
    mgr.Start();
    // Noted after the connection is made, so its requests are not counted among the task's writes.
    const uint64_t since = LastSeq("as");
    mgr.AddTask(Sample(mgr.m_device, "样品1", 3, 1, 21));
    ASSERT_TRUE(mgr.StartTask());
    std::vector<Msg> got;
    ASSERT_TRUE(CollectUntil(WM_AS_POLL_STATE, got));

    // Move, suck, inject, signal; then the timer beside the push-back and wash.
    const std::vector<WrittenReg> expected = {
        {1005, 1}, {1000, 1}, {1001, 3}, {1006, 1},                                   // move to vial
        {1200, 1}, {1101, 1}, {1102, 0}, {1105, 25},                                  // draw
        {1200, 2},                                                                    // inject
        {1300, 1}, {1300, 0},                                                         // signal A
        {1005, 1}, {1000, 1}, {1002, 1}, {1006, 1}, {1101, 1}, {1102, 0}, {1106, 25}, // push back
        {1101, 2}, {1102, 1}, {1103, 3}, {1101, 1}, {1102, 0}, {1104, 3},             // wash
        {1005, 1}, {1000, 1}};
    EXPECT_EQ(Writes("as", since), expected);

    const auto states = RunStates(got);
    const std::vector<std::pair<int, int>> chain = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}};
    // Fatal, because the code below splits the list after eight entries and expects at least four
    // more.
    ASSERT_GE(states.size(), chain.size() + 4);
    const std::vector<std::pair<int, int>> first(states.begin(), states.begin() + 8);
    EXPECT_EQ(first, chain);
    // The timer and the wash run side by side; both start and finish.
    const std::vector<std::pair<int, int>> rest(states.begin() + 8, states.end());
    // Counts the pairs instead of comparing their order, since the two steps overlap and either
    // may report first.
    for (const auto& s : {std::pair{6, 1}, std::pair{6, 2}, std::pair{5, 1}, std::pair{5, 2}})
        EXPECT_EQ(std::count(rest.begin(), rest.end(), s), 1) << s.first << "," << s.second;
    EXPECT_EQ(Count(got, WM_AS_LOOP_STATE), 1);
    EXPECT_EQ(Count(got, WM_AS_ONE_OVER), 1);
    // The first cycle, then the task's start.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].msg, WM_AS_LOOP_STATE);
    EXPECT_EQ(got[0].lParam, 0);
    EXPECT_EQ(got[1].msg, WM_AS_START_STATE);
    EXPECT_STREQ(reinterpret_cast<const char*>(got[1].wParam), "样品1");
    EXPECT_EQ(got.back().lParam, 1);
    for (const Msg& m : got) {
        if (m.msg == WM_AS_TIMER) {
            // The timer was set to one second, so the value reported with it can be 0 or 1.
            EXPECT_TRUE(m.lParam >= 0 && m.lParam <= 1) << m.lParam;
        }
    }

    // The end is told once: polling stops by itself.
    UINT msg;
    WPARAM w;
    LPARAM l;
    EXPECT_FALSE(m_window.WaitMessage(msg, w, l, 1500)) << msg;
}

TEST_F(ZrK3MgrTest, PerInjectionModeMovesAndWashesEveryCycle)
{
    ZrK3Mgr mgr(m_window.GetHwnd());
    ASSERT_EQ(mgr.Conn(m_asPort), 1);
    mgr.Start();
    const uint64_t since = LastSeq("as");
    // Mode 20 treats each injection separately, so two cycles mean two moves to vial 5 and two
    // fresh draws.
    auto* task = Sample(mgr.m_device, "样品2", 5, 2, 20);
    // A wash count of 0 leaves out the wash, which is why register 1103 must not be written at
    // all.
    task->m_nWashCount = 0;
    task->m_nTimerSeconds = 0;
    mgr.AddTask(task);
    ASSERT_TRUE(mgr.StartTask());
    std::vector<Msg> got;
    ASSERT_TRUE(CollectUntil(WM_AS_POLL_STATE, got));
    const auto writes = Writes("as", since);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), WrittenReg{1001, 5}), 2);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), WrittenReg{1105, 25}), 2);
    // Two injections from one vial: each push-back returns the repeat volume too.
    EXPECT_EQ(std::count(writes.begin(), writes.end(), WrittenReg{1108, 25}), 2);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), WrittenReg{1103, 3}), 0);
    EXPECT_EQ(Count(got, WM_AS_LOOP_STATE), 2);
}

TEST_F(ZrK3MgrTest, PerVialModeMovesOnceAndRepeatsTheDraw)
{
    ZrK3Mgr mgr(m_window.GetHwnd());
    ASSERT_EQ(mgr.Conn(m_asPort), 1);
    mgr.Start();
    const uint64_t since = LastSeq("as");
    // Mode 21 stays at the vial between injections: one move, one first draw, one repeated draw,
    // but two signals.
    auto* task = Sample(mgr.m_device, "样品4", 4, 2, 21);
    task->m_nWashCount = 0;
    task->m_nTimerSeconds = 0;
    mgr.AddTask(task);
    ASSERT_TRUE(mgr.StartTask());
    std::vector<Msg> got;
    ASSERT_TRUE(CollectUntil(WM_AS_POLL_STATE, got));
    const auto writes = Writes("as", since);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), WrittenReg{1001, 4}), 1);
    // The second cycle starts at the draw, with the repeat register.
    EXPECT_EQ(std::count(writes.begin(), writes.end(), WrittenReg{1105, 25}), 1);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), WrittenReg{1107, 25}), 1);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), WrittenReg{1300, 1}), 2);
    // The push-back runs once, after the last injection, without a repeat push.
    EXPECT_EQ(std::count(writes.begin(), writes.end(), WrittenReg{1106, 25}), 1);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), WrittenReg{1108, 25}), 0);
    EXPECT_EQ(writes.back(), (WrittenReg{1000, 1}));
}

// The poll thread ends each task (its contexts deleted, the next task's
// made) while the task thread hands the same task's frames on; a reader
// asks for the current task all along. Every task runs whole, in order.
TEST_F(ZrK3MgrTest, TasksFollowOneAnotherWhileFramesAreHandedOn)
{
    ZrK3Mgr mgr(m_window.GetHwnd());
    ASSERT_EQ(mgr.Conn(m_asPort), 1);
    mgr.Start();
    const uint64_t since = LastSeq("as");
    constexpr int kTasks = 4;
    for (int i = 0; i < kTasks; ++i) {
        // Even tasks use mode 21 and odd ones mode 20, and each task has its own vial from 10 to
        // 13, so the vial writes reveal both the order and the number of moves.
        auto* task = Sample(mgr.m_device, i % 2 ? "样品B" : "样品A", 10 + i, 2, i % 2 ? 20 : 21);
        task->m_nWashCount = 0;
        task->m_nTimerSeconds = 0;
        mgr.AddTask(task);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop) {
            // The result can be null between tasks or after the last one, so it is tested before
            // use.
            if (Context_Seq* task = mgr.GetCurTask())
                reads += task->m_strName.size() > 0;
            reads += mgr.IsOver() ? 0 : 1;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    ASSERT_TRUE(mgr.StartTask());
    std::vector<Msg> got;
    // The result is kept and not asserted at once: a fatal assertion would leave the function
    // while the reader is still joinable, which ends the whole program. The reader also uses the
    // manager, so it has to stop first.
    const bool ended = CollectUntil(WM_AS_POLL_STATE, got, 300000);
    stop = true;
    reader.join();
    ASSERT_TRUE(ended);
    // Shows that the reader really ran beside the tasks; without this the test could pass with no
    // concurrent reads.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(Count(got, WM_AS_ONE_OVER), kTasks);
    EXPECT_EQ(Count(got, WM_AS_LOOP_STATE), 2 * kTasks);
    const auto writes = Writes("as", since);
    std::vector<int> vials;
    for (const WrittenReg& w : writes)
        if (w.reg == 1001)
            vials.push_back(w.value);
    // Per injection (mode 20) moves every cycle, per vial (21) once.
    const std::vector<int> expected = {10, 11, 11, 12, 13, 13};
    EXPECT_EQ(vials, expected);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), WrittenReg{1300, 1}), 2 * kTasks);
    EXPECT_TRUE(mgr.IsOver());
}

TEST_F(ZrK3MgrTest, HoldKeepsAFinishedContextUntilTheNextMessage)
{
    ZrK3Mgr mgr(m_window.GetHwnd());
    ASSERT_EQ(mgr.Conn(m_asPort), 1);
    mgr.Start();
    const uint64_t since = LastSeq("as");
    auto* task = Sample(mgr.m_device, "样品5", 6, 1, 21);
    task->m_nWashCount = 0;
    task->m_nTimerSeconds = 0;
    mgr.AddTask(task);
    // Set before the start, so that the first context to finish is already held.
    mgr.m_bHold = true;
    ASSERT_TRUE(mgr.StartTask());
    // The wait blocks its thread, so it runs on another one and the test can limit it to 60
    // seconds. It returns once the move has finished and is being held.
    auto held = std::async(std::launch::async, [&mgr] { mgr.WaitOneOverWhenErrorEvent(); });
    ASSERT_EQ(held.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // The move to the vial is done and nothing follows it.
    const std::vector<WrittenReg> move = {{1005, 1}, {1000, 1}, {1001, 6}, {1006, 1}};
    EXPECT_EQ(Writes("as", since), move);
    std::vector<Msg> got;
    // A full second without the end of the task, followed by the same four writes, shows that the
    // hold lasts and is not just a short delay.
    EXPECT_FALSE(CollectUntil(WM_AS_ONE_OVER, got, 1000));
    EXPECT_EQ(Writes("as", since), move);
    // Released, the next message hands the finished context over.
    mgr.m_bHold = false;
    mgr.Done("0000000000000000");
    ASSERT_TRUE(CollectUntil(WM_AS_POLL_STATE, got));
    const auto writes = Writes("as", since);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), WrittenReg{1105, 25}), 1);
    EXPECT_EQ(writes.back(), (WrittenReg{1000, 1}));
}

TEST_F(ZrK3MgrTest, WashContextSendsThirteenCommandsInOrder)
{
    ZrK3Mgr mgr(m_window.GetHwnd());
    ASSERT_EQ(mgr.Conn(m_asPort), 1);
    mgr.Start();
    const uint64_t since = LastSeq("as");
    // No task is added or started: the wash is a context of its own, uses 4000 for both pump
    // volumes, and ends with its own message instead of WM_AS_POLL_STATE.
    mgr.WashNeedle();
    std::vector<Msg> got;
    ASSERT_TRUE(CollectUntil(WM_AS_WASH_OVER, got));
    const std::vector<WrittenReg> expected = {{1005, 1}, {1000, 1}, {1002, 1}, {1006, 1}, {1200, 1},
                                              {1101, 2}, {1102, 1}, {1103, 4000}, {1101, 1}, {1102, 0},
                                              {1104, 4000}, {1005, 1}, {1000, 1}};
    EXPECT_EQ(Writes("as", since), expected);
    EXPECT_TRUE(mgr.IsOver());
}

TEST_F(ZrK3MgrTest, FramesWithoutAWaitingContextGoToTheCallback)
{
    ZrK3Mgr mgr(m_window.GetHwnd());
    ASSERT_EQ(mgr.Conn(m_asPort), 1);
    // The callback runs on a thread of the manager while the test looks at the same list, so both
    // take this lock.
    std::mutex lock;
    std::vector<std::string> seen;
    // Set before Start, so the callback is in place before frames are handled and is not changed
    // while a thread may call it.
    mgr.m_msgCallBack = [&](std::string msg) {
        std::lock_guard<std::mutex> g(lock);
        seen.push_back(msg);
    };
    mgr.Start();
    ASSERT_TRUE(mgr.m_device.UpNeedle());
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> g(lock);
        return !seen.empty();
    }));
    // 03ed is register 1005, the command UpNeedle just wrote.
    EXPECT_EQ(seen[0], "010603ed00010000");
    // Stopped and started again, frames are still handled.
    mgr.Stop();
    mgr.Start();
    ASSERT_TRUE(mgr.m_device.Valve(2));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> g(lock);
        return seen.size() >= 2;
    }));
    // 04b0 is 1200, the valve register, so the frame belongs to the command sent after the
    // restart.
    EXPECT_EQ(seen[1].substr(4, 4), "04b0");
}

TEST_F(ZrK3MgrTest, TestInitReadsTheCompletionItself)
{
    ZrK3Mgr mgr(m_window.GetHwnd());
    ASSERT_EQ(mgr.Conn(m_asPort), 1);
    // Start is not called in this test, so no thread of the manager takes the completion frame
    // before TestInit reads it.
    EXPECT_TRUE(mgr.TestInit());
    EXPECT_NE(Log("ZrASK3").find("] 测试命令执行结束：010603ed00010000\n"), std::string::npos);
    EXPECT_TRUE(mgr.CloseConn());
    EXPECT_FALSE(mgr.TestInit());
}

TEST_F(ZrK3MgrTest, StartTaskWithoutTasksPostsNothing)
{
    ZrK3Mgr mgr(m_window.GetHwnd());
    EXPECT_FALSE(mgr.StartTask());
    UINT msg;
    WPARAM w;
    LPARAM l;
    EXPECT_FALSE(m_window.WaitMessage(msg, w, l, 300));
}

TEST_F(ZrK3MgrTest, DestructorWakesAThreadWaitingForAStep)
{
    // Created with new, so that the test decides when and on which thread the destructor runs.
    auto* mgr = new ZrK3Mgr(m_window.GetHwnd());
    ASSERT_EQ(mgr->Conn(m_asPort), 1);
    mgr->Start();
    // A command whose completion never came leaves the step event reset:
    // the poll thread then waits for it when it starts the task's first step.
    mgr->m_device.WaitEvent();
    const uint64_t since = LastSeq("as");
    mgr->AddTask(Sample(mgr->m_device, "样品3", 2, 1, 21));
    ASSERT_TRUE(mgr->StartTask());
    std::vector<Msg> got;
    // No run-state message within a second means that the poll thread is stuck before the first
    // step.
    EXPECT_FALSE(CollectUntil(WM_AS_RUN_STATE, got, 1000));
    // Deleting on another thread lets the test put a time limit on the destructor.
    auto done = std::async(std::launch::async, [mgr] { delete mgr; });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Woken for the shutdown, the step was not sent.
    EXPECT_TRUE(Writes("as", since).empty());
}

TEST_F(ZrK3MgrTest, StatePollReportsTheInjectionsEndAndAnErrorWithItsText)
{
    // ThreadK3New is given just a window, so the injection is started on the shared instance,
    // whose state the poll follows.
    ZrASK3& device = ZrASK3::GetInstance();
    ASSERT_EQ(device.ConnComm(m_asPort, 1, 115200, 8, 1, 'N'), 1);
    std::vector<Msg> sent;
    // Messages that are sent go through this handler, where WM_K3OneStateOver is noted apart from
    // the posted ones.
    m_window.SetHandler([&](UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_K3OneStateOver)
            sent.push_back({msg, w, l});
        return LRESULT(0);
    });
    // Sent messages are not queued: drop them from what is collected.
    auto collect = [&](UINT last, std::vector<Msg>& got) {
        const bool ok = CollectUntil(last, got, 60000);
        got.erase(std::remove_if(got.begin(), got.end(), [](const Msg& m) { return m.msg == WM_K3OneStateOver; }),
                  got.end());
        return ok;
    };
    ThreadK3New poll(m_window.GetHwnd());
    ASSERT_TRUE(device.Inject_New(3, 25, 21, 1, 1, 3, 1, 0));
    // Polling starts after the injection was accepted, when the state is already StateInject.
    poll.ReStart();
    SimOk("advance 60");
    std::vector<Msg> got;
    ASSERT_TRUE(collect(WM_AS_POLL_STATE, got));
    // State 4 reached: 2247 with the state before, then 2249.
    ASSERT_GE(got.size(), 2u);
    // The last two entries are examined because earlier polls may have left messages before them.
    EXPECT_EQ(got[got.size() - 2].msg, WM_AS_START_STATE);
    EXPECT_EQ(got[got.size() - 2].wParam, static_cast<WPARAM>(ZrASK3::StateInject));
    EXPECT_EQ(got[got.size() - 2].lParam, 0);
    // The finished injection is sent after those posts: pump until it came.
    std::vector<Msg> more;
    // Sixty rounds of 500 ms give the sent message about 30 seconds to arrive.
    for (int i = 0; i < 60 && sent.empty(); ++i)
        CollectUntil(WM_K3OneStateOver, more, 500);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].wParam, static_cast<WPARAM>(ZrASK3::StateInject));
    EXPECT_EQ(device.GetState(), ZrASK3::StateInjectOver);

    // An empty vial: the error code ends the run with its text.
    poll.Stop();
    ASSERT_TRUE(device.Inject_New(9, 25, 21, 1, 1, 3, 1, 0));
    poll.ReStart();
    SimOk("advance 10");
    got.clear();
    ASSERT_TRUE(collect(WM_AS_ONE_OVER, got));
    EXPECT_EQ(got.back().wParam, 0u);
    EXPECT_EQ(device.GetState(), ZrASK3::StateError);
    EXPECT_EQ(device.GetErrStr(), "空瓶");
    poll.Stop();
    // The shared instance outlives this test, so its port is closed here, after the polling has
    // stopped.
    device.CloseComm();
}

} // namespace
