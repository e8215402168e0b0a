#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWinEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kLong = 20000;  // a wait that only ends by a signal

// Threads that each wait once on an event and count their wake-ups.
class Waiters {
public:
    Waiters(HANDLE event, int n)
    {
        for (int i = 0; i < n; ++i)
            m_threads.emplace_back([this, event] {
                ++m_started;
                if (WaitForSingleObject(event, kLong) == WAIT_OBJECT_0)
                    ++m_woken;
            });
    }
    ~Waiters() { Join(); }
    void Join()
    {
        for (auto& t : m_threads)
            if (t.joinable())
                t.join();
    }
    int Woken() const { return m_woken.load(); }
    // Spins until n threads were woken (or a generous limit passes).
    bool AwaitWoken(int n) const
    {
        for (int i = 0; i < 20000 && m_woken.load() < n; ++i)
            Sleep(1);
        return m_woken.load() >= n;
    }
    void AwaitStarted(int n) const
    {
        while (m_started.load() < n)
            Sleep(1);
        Sleep(50);  // let them reach the wait; a late one only makes the test weaker
    }

private:
    std::vector<std::thread> m_threads;
    std::atomic<int> m_started{0};
    std::atomic<int> m_woken{0};
};

TEST(ZrWinEvent, StatesAndSingleWaits)
{
    struct Case {
        BOOL manual;
        BOOL initial;
        DWORD firstWait;   // on the new event
        DWORD secondWait;  // right after the first
    };
    const Case cases[] = {
        {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},   // manual stays set
        {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},   // auto is taken by one wait
        {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const Case& c : cases) {
        HANDLE e = CreateEvent(nullptr, c.manual, c.initial, nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(WaitForSingleObject(e, 0), c.firstWait) << c.manual << c.initial;
        EXPECT_EQ(WaitForSingleObject(e, 10), c.secondWait) << c.manual << c.initial;
        EXPECT_TRUE(SetEvent(e));
        EXPECT_TRUE(ResetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(CloseHandle(e));
        EXPECT_FALSE(CloseHandle(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
        EXPECT_FALSE(SetEvent(e));
    }
}

TEST(ZrWinEvent, AutoResetWakesOneWaiterPerSet)
{
    HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    Waiters waiters(e, 4);
    waiters.AwaitStarted(4);
    SetEvent(e);
    ASSERT_TRUE(waiters.AwaitWoken(1));
    Sleep(100);
    EXPECT_EQ(waiters.Woken(), 1);
    for (int i = 0; i < 3; ++i)
        SetEvent(e);
    // Sets while nobody waits do not pile up, so set until all are through.
    for (int i = 0; i < 4000 && waiters.Woken() < 4; ++i) {
        SetEvent(e);
        Sleep(5);
    }
    EXPECT_TRUE(waiters.AwaitWoken(4));
    waiters.Join();
    EXPECT_EQ(waiters.Woken(), 4);
    CloseHandle(e);
}

TEST(ZrWinEvent, ManualResetWakesAllWaiters)
{
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    Waiters waiters(e, 4);
    waiters.AwaitStarted(4);
    SetEvent(e);
    waiters.Join();
    EXPECT_EQ(waiters.Woken(), 4);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    CloseHandle(e);
}

TEST(ZrWinEvent, SameNameSameEvent)
{
    HANDLE a = CreateEvent(nullptr, FALSE, FALSE, "ZrWinEventTest.shared");
    HANDLE b = CreateEvent(nullptr, TRUE, TRUE, "ZrWinEventTest.shared");  // settings of the first hold
    HANDLE other = CreateEvent(nullptr, FALSE, FALSE, "ZrWinEventTest.other");
    ASSERT_NE(a, b);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);  // auto-reset, taken through b

    // The event lives while one handle is open.
    SetEvent(a);
    CloseHandle(a);
    HANDLE c = CreateEvent(nullptr, FALSE, FALSE, "ZrWinEventTest.shared");
    EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_OBJECT_0);
    CloseHandle(b);
    CloseHandle(c);
    // Once all handles are closed the name makes a new event.
    HANDLE d = CreateEvent(nullptr, TRUE, TRUE, "ZrWinEventTest.shared");
    SetEvent(d);
    EXPECT_EQ(WaitForSingleObject(d, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(d, 0), WAIT_OBJECT_0);
    CloseHandle(d);
    CloseHandle(other);
}

TEST(ZrWinEvent, WaitForMultipleObjects)
{
    HANDLE h[3] = {CreateEvent(nullptr, FALSE, FALSE, nullptr), CreateEvent(nullptr, TRUE, FALSE, nullptr),
                   CreateEvent(nullptr, FALSE, FALSE, nullptr)};
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(h[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0 + 2);
    SetEvent(h[1]);
    SetEvent(h[2]);
    // The lowest index wins; the manual one stays set.
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0 + 1);

    // Wait for all: nothing is taken until all are set together.
    EXPECT_EQ(WaitForMultipleObjects(3, h, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(h[2], 0), WAIT_OBJECT_0) << "a failed wait-all took a signal";
    SetEvent(h[2]);
    std::thread setter([&] {
        Sleep(20);
        SetEvent(h[0]);
    });
    EXPECT_EQ(WaitForMultipleObjects(3, h, TRUE, kLong), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForSingleObject(h[0], 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(h[1], 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h[2], 0), WAIT_TIMEOUT);

    HANDLE bad[2] = {h[0], reinterpret_cast<HANDLE>(0x7)};
    EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(0, h, FALSE, 0), WAIT_FAILED);
    for (HANDLE x : h)
        CloseHandle(x);
}

TEST(ZrWinEvent, CloseWhileAnotherThreadWaits)
{
    HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE second = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> result{0xDEAD};
    std::thread waiter([&] { result = WaitForSingleObject(e, kLong); });
    Sleep(50);
    // The waiter keeps the event alive; it is woken by a set made before.
    SetEvent(e);
    CloseHandle(e);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    CloseHandle(second);
}

TEST(ZrTick, CountsMillisecondsAndSleeps)
{
    const DWORD start = GetTickCount();
    Sleep(50);
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 50u);
    EXPECT_LT(elapsed, 60000u);
}

}  // namespace
