#include "ZrTool/ZrTool/CWorkerThread.h"

#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrTool/platform/ZrThread.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWinEvent.h"
#include "ZrTool/platform/ZrWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr DWORD kLong = 20000;   // a wait that only ends by the awaited thing
constexpr DWORD kQuiet = 300;    // how long "nothing happens" is watched
constexpr DWORD kNoThread = static_cast<DWORD>(-1);

// Each pass waits until the test opens the gate once (or opens it for good).
class GatedWorker : public CWorkerThread {
public:
    GatedWorker()
        : m_gate(CreateEvent(nullptr, FALSE, FALSE, nullptr)),
          m_open(CreateEvent(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~GatedWorker() override
    {
        SetEvent(m_open);
        Stop();
        CloseHandle(m_gate);
        CloseHandle(m_open);
    }

    static bool Until(const std::atomic<int>& counter, int n)
    {
        for (int i = 0; i < 20000 && counter.load() < n; ++i)
            Sleep(1);
        return counter.load() >= n;
    }
    // Lets one pass finish and waits until it has.
    bool Step()
    {
        const int target = m_passes.load() + 1;
        SetEvent(m_gate);
        return Until(m_passes, target);
    }
    bool AwaitEntered(int n) { return Until(m_entered, n); }
    bool AwaitPasses(int n) { return Until(m_passes, n); }

    HANDLE m_gate, m_open;
    std::atomic<int> m_entered{0};
    std::atomic<int> m_passes{0};
    std::atomic<int> m_inits{0};
    std::atomic<DWORD> m_initThread{0};

protected:
    void InitThread() override
    {
        m_initThread = GetCurrentThreadId();
        ++m_inits;
    }
    void LoopFun() override
    {
        ++m_entered;
        HANDLE h[2] = {m_gate, m_open};
        WaitForMultipleObjects(2, h, FALSE, kLong);
        ++m_passes;
    }
};

TEST(CWorkerThread, StopOfAnObjectNeverStartedReturnsAtOnce)
{
    GatedWorker w;
    EXPECT_EQ(w.GetThreadID(), kNoThread);
    w.Stop();
    w.Pause();
    w.Continue();
    EXPECT_EQ(w.GetThreadID(), kNoThread);
    EXPECT_EQ(w.m_inits.load(), 0);
}

TEST(CWorkerThread, RunsPausesResumesAndStops)
{
    GatedWorker w;
    w.ReStart();
    ASSERT_NE(w.GetThreadID(), kNoThread);
    ASSERT_TRUE(w.Step());
    ASSERT_TRUE(w.Step());
    EXPECT_EQ(w.m_inits.load(), 1);
    EXPECT_EQ(w.m_initThread.load(), w.GetThreadID());

    // Paused: the pass under way ends, no new one starts.
    ASSERT_TRUE(w.AwaitEntered(3));
    w.Pause();
    ASSERT_TRUE(w.Step());
    SetEvent(w.m_gate);
    Sleep(kQuiet);
    EXPECT_EQ(w.m_passes.load(), 3);
    EXPECT_EQ(w.m_entered.load(), 3);

    // Resumed: the waiting gate lets the next pass through.
    w.Continue();
    EXPECT_TRUE(w.AwaitPasses(4));

    SetEvent(w.m_open);
    w.Stop();
    EXPECT_EQ(w.GetThreadID(), kNoThread);
    EXPECT_EQ(w.m_entered.load(), w.m_passes.load());
}

TEST(CWorkerThread, StopWakesAPausedThreadWithoutAnotherPass)
{
    GatedWorker w;
    w.ReStart();
    ASSERT_TRUE(w.AwaitEntered(1));
    w.Pause();
    ASSERT_TRUE(w.Step());
    SetEvent(w.m_open);  // a further pass would not block
    w.Stop();            // would hang if the paused thread were not woken
    EXPECT_EQ(w.m_entered.load(), 1);
    EXPECT_EQ(w.m_passes.load(), 1);
    EXPECT_EQ(w.GetThreadID(), kNoThread);
}

TEST(CWorkerThread, ReStartEndsTheOldThreadAndStartsANewOne)
{
    GatedWorker w;
    w.ReStart();
    ASSERT_TRUE(w.Step());
    const DWORD first = w.GetThreadID();
    SetEvent(w.m_open);  // the pass under way may end
    w.ReStart();
    ResetEvent(w.m_open);
    // A pass of the new thread follows its InitThread.
    EXPECT_TRUE(w.Step());
    EXPECT_EQ(w.m_inits.load(), 2);
    EXPECT_NE(w.GetThreadID(), first);
    EXPECT_EQ(w.m_initThread.load(), w.GetThreadID());

    // A stopped object starts again too.
    SetEvent(w.m_open);
    w.Stop();
    ResetEvent(w.m_open);
    w.ReStart();
    EXPECT_TRUE(w.Step());
    EXPECT_EQ(w.m_inits.load(), 3);
}

TEST(CWorkerThread, WaitReturnsOnceStopWasAskedBeforeTheThreadEnds)
{
    GatedWorker w;
    w.ReStart();
    ASSERT_TRUE(w.AwaitEntered(1));  // now blocked at the gate
    std::thread stopper([&] { w.Stop(); });
    w.Wait();
    // The thread is still in its pass: its id is only cleared by Stop.
    EXPECT_NE(w.GetThreadID(), kNoThread);
    EXPECT_EQ(w.m_passes.load(), 0);
    SetEvent(w.m_gate);
    stopper.join();
    EXPECT_EQ(w.GetThreadID(), kNoThread);
    EXPECT_EQ(w.m_passes.load(), 1);
}

// A worker that asks the owner thread (through a window) on every pass.
class SendingWorker : public CWorkerThread {
public:
    explicit SendingWorker(HWND owner) : m_owner(owner) {}
    ~SendingWorker() override { Stop(); }
    std::atomic<int> m_answers{0};

protected:
    void LoopFun() override
    {
        if (SendMessage(m_owner, WM_USER + 1, 0, 0) == 42)
            ++m_answers;
    }

private:
    HWND m_owner;
};

TEST(CWorkerThread, OwnerStoppingAWorkerThatSendsToItDoesNotDeadlock)
{
    ZrQueueWindow window;
    window.SetHandler([](UINT, WPARAM, LPARAM) -> LRESULT { return 42; });
    for (int round = 0; round < 10; ++round) {
        SendingWorker w(window.GetHwnd());
        w.ReStart();
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        // Let it run a few passes, then stop while it is likely in a send.
        while (w.m_answers.load() < 3)
            ASSERT_TRUE(window.WaitMessage(msg, wp, lp, kLong));
        w.Stop();
        EXPECT_EQ(w.GetThreadID(), kNoThread);
    }
}

// Stops itself from its own pass.
class SelfStoppingWorker : public CWorkerThread {
public:
    ~SelfStoppingWorker() override { Stop(); }
    std::atomic<int> m_passes{0};

protected:
    void LoopFun() override
    {
        ++m_passes;
        Stop();
    }
};

TEST(CWorkerThread, StopFromTheWorkerItselfEndsItWithoutHanging)
{
    SelfStoppingWorker w;
    w.ReStart();
    w.Wait();
    w.Stop();
    EXPECT_EQ(w.m_passes.load(), 1);
    EXPECT_EQ(w.GetThreadID(), kNoThread);
}

TEST(CloseZrHandle, SetsAndClosesAndIgnoresTheInvalidHandle)
{
    CloseZrHandle(INVALID_HANDLE_VALUE);

    HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> result{0xDEAD};
    HANDLE started = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread waiter([&] {
        SetEvent(started);
        result = WaitForSingleObject(e, kLong);
    });
    WaitForSingleObject(started, kLong);
    Sleep(20);
    CloseZrHandle(e);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    EXPECT_FALSE(CloseHandle(e));
    CloseHandle(started);
}

}  // namespace
