/*
 * Runs real callbacks through the shared timer queue and checks when they come, how often, and
 * that none touches its state once DeleteTimer has returned. Tests hand the queue a raw pointer to
 * an object they own; the callback records into it on the queue's thread, and the test thread
 * waits on an event or a count. The order create, wait, delete, then read or destroy keeps those
 * objects valid while calls can still come. Times are checked against lower bounds, with a long
 * timeout as the upper one, so a slow machine does not fail them.
 */
#include "ZrTool/ZrTool/ZrTimerQueue.h"

#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWinEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Milliseconds, used for single waits and as the whole budget of AwaitCount.
constexpr DWORD kLong = 20000;  // a wait that only ends by the awaited thing

// What a callback sees: when it fired, and an event to wake the test.
struct Counter {
    // Auto-reset: several SetEvent calls before a wait collapse into one wake-up, so AwaitCount
    // relies on count and not on the event.
    Counter() : fired(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {}
    ~Counter() { CloseHandle(fired); }
    std::mutex mutex;
    std::vector<Clock::time_point> times;
    std::atomic<int> count{0};
    HANDLE fired;

    // The time is stored before count rises and the event comes last, so a test that has seen
    // count reach n finds at least n entries in times.
    static void Callback(void* p, BOOLEAN)
    {
        auto* c = static_cast<Counter*>(p);
        {
            std::lock_guard<std::mutex> lock(c->mutex);
            c->times.push_back(Clock::now());
        }
        ++c->count;
        SetEvent(c->fired);
    }
    bool AwaitCount(int n)
    {
        // Unsigned subtraction keeps the elapsed time right even if the tick count wraps during
        // the wait.
        const DWORD start = GetTickCount();
        while (count.load() < n) {
            if (GetTickCount() - start > kLong)
                return false;
            // The short limit brings the loop back to the deadline check even when no callback
            // comes.
            WaitForSingleObject(fired, 100);
        }
        return true;
    }
};

// Runs first in a fresh process: nothing has made the queue yet.
TEST(ZrTimerQueue, ChangeBeforeAnyCreateReturnsZero)
{
    // An arbitrary value no CreateTimer gave out; the call has to answer 0 for it.
    HANDLE h = reinterpret_cast<HANDLE>(0x1000);
    EXPECT_EQ(ZrTimerQueue::GetInstance()->ChangeTimer(&h, 100), 0);
}

TEST(ZrTimerQueue, TimersFireAtTheirPeriodsNotAtOnce)
{
    struct Case {
        int periodMs;
        int fires;
    };
    // At least 180, 225 and 100 ms of running, so the three timers overlap.
    const Case cases[] = {{30, 6}, {75, 3}, {10, 10}};
    ZrTimerQueue* q = ZrTimerQueue::GetInstance();
    // All run at the same time on the one queue thread.
    std::vector<std::unique_ptr<Counter>> counters;
    // Sized up front, so the address given to CreateTimer stays valid while further timers are
    // added.
    std::vector<HANDLE> timers(std::size(cases));
    std::vector<Clock::time_point> created;
    for (size_t i = 0; i < std::size(cases); ++i) {
        counters.push_back(std::make_unique<Counter>());
        // Taken before CreateTimer, so a delay in between can only lengthen the measured gap and
        // not break the lower bound.
        created.push_back(Clock::now());
        ASSERT_NE(q->CreateTimer(&timers[i], &Counter::Callback, counters[i].get(), cases[i].periodMs), 0);
    }
    for (size_t i = 0; i < std::size(cases); ++i)
        ASSERT_TRUE(counters[i]->AwaitCount(cases[i].fires)) << cases[i].periodMs;
    // Deleted before the times are judged, so no callback is still appending to them.
    for (size_t i = 0; i < std::size(cases); ++i)
        q->DeleteTimer(&timers[i]);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto period = std::chrono::milliseconds(cases[i].periodMs);
        std::lock_guard<std::mutex> lock(counters[i]->mutex);
        // The k-th call comes no earlier than k periods after creation.
        for (size_t k = 0; k < counters[i]->times.size(); ++k)
            EXPECT_GE(counters[i]->times[k] - created[i], period * (k + 1))
                << "period " << cases[i].periodMs << " call " << k + 1;
        EXPECT_EQ(timers[i], INVALID_HANDLE_VALUE);
    }
}

// The first period is an hour, far beyond kLong, so calls within the wait prove that the new
// period took effect.
TEST(ZrTimerQueue, ChangeTimerRestartsWithTheNewPeriod)
{
    ZrTimerQueue* q = ZrTimerQueue::GetInstance();
    Counter c;
    HANDLE h = nullptr;
    ASSERT_NE(q->CreateTimer(&h, &Counter::Callback, &c, 3600 * 1000), 0);
    const auto changed = Clock::now();
    EXPECT_NE(q->ChangeTimer(&h, 20), 0);
    EXPECT_TRUE(c.AwaitCount(3));
    q->DeleteTimer(&h);
    std::lock_guard<std::mutex> lock(c.mutex);
    EXPECT_GE(c.times[0] - changed, std::chrono::milliseconds(20));

    HANDLE unknown = reinterpret_cast<HANDLE>(0x7);
    EXPECT_EQ(q->ChangeTimer(&unknown, 20), 0);
}

// The second timer serves as the clock: 20 calls at 5 ms span at least 100 ms, in which a
// repeating first timer would show a second call.
TEST(ZrTimerQueue, PeriodZeroFiresOnce)
{
    ZrTimerQueue* q = ZrTimerQueue::GetInstance();
    Counter once, ticker;
    HANDLE h1 = nullptr, h2 = nullptr;
    ASSERT_NE(q->CreateTimer(&h1, &Counter::Callback, &once, 0), 0);
    ASSERT_NE(q->CreateTimer(&h2, &Counter::Callback, &ticker, 5), 0);
    EXPECT_TRUE(once.AwaitCount(1));
    // Many ticks of the other timer later it has not fired again.
    EXPECT_TRUE(ticker.AwaitCount(20));
    EXPECT_EQ(once.count.load(), 1);
    q->DeleteTimer(&h1);
    q->DeleteTimer(&h2);
}

// A callback that holds on until released, to delete its timer meanwhile.
struct Blocking {
    // Both events are manual-reset: once set they stay set, so a wait that starts late still
    // passes.
    HANDLE entered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> calls{0};
    std::atomic<int> returned{0};
    ~Blocking()
    {
        CloseHandle(entered);
        CloseHandle(release);
    }
    static void Callback(void* p, BOOLEAN)
    {
        auto* b = static_cast<Blocking*>(p);
        ++b->calls;
        SetEvent(b->entered);
        WaitForSingleObject(b->release, kLong);
        ++b->returned;
    }
};

TEST(ZrTimerQueue, DeleteWaitsForTheRunningCallbackAndItNeverFiresAgain)
{
    ZrTimerQueue* q = ZrTimerQueue::GetInstance();
    Blocking b;
    HANDLE h = nullptr;
    ASSERT_NE(q->CreateTimer(&h, &Blocking::Callback, &b, 10), 0);
    ASSERT_EQ(WaitForSingleObject(b.entered, kLong), WAIT_OBJECT_0);

    std::atomic<int> returnedWhenDeleted{-1};
    // DeleteTimer is expected to block here, so it needs its own thread; the test thread must stay
    // free to release the callback.
    std::thread deleter([&] {
        q->DeleteTimer(&h);
        returnedWhenDeleted = b.returned.load();
    });
    // Lets the deleter reach DeleteTimer while the callback is held. An early return would then
    // store 0 in returnedWhenDeleted instead of 1.
    Sleep(100);
    SetEvent(b.release);
    deleter.join();
    EXPECT_EQ(returnedWhenDeleted.load(), 1) << "DeleteTimer returned while its callback ran";
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);

    // Other timers go on; the deleted one stays silent.
    Counter other;
    HANDLE h2 = nullptr;
    ASSERT_NE(q->CreateTimer(&h2, &Counter::Callback, &other, 5), 0);
    EXPECT_TRUE(other.AwaitCount(10));
    q->DeleteTimer(&h2);
    EXPECT_EQ(b.calls.load(), 1);
}

// Owned state a callback uses; freed right after its timer is deleted.
struct Guarded {
    std::atomic<bool> alive{true};
    // Static, so a late call can still be counted after its Guarded object is gone.
    static std::atomic<int> s_afterDelete;
    static void Callback(void* p, BOOLEAN)
    {
        auto* g = static_cast<Guarded*>(p);
        if (!g->alive.load())
            ++s_afterDelete;
        // Gives up the time slice between the two checks, so a delete that did not wait for the
        // callback has a chance to be seen.
        Sleep(0);
        if (!g->alive.load())
            ++s_afterDelete;
    }
};
std::atomic<int> Guarded::s_afterDelete{0};

TEST(ZrTimerQueue, NoCallAfterDeleteFromManyThreads)
{
    ZrTimerQueue* q = ZrTimerQueue::GetInstance();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([q] {
            for (int i = 0; i < 100; ++i) {
                Guarded g;
                HANDLE h = nullptr;
                ASSERT_NE(q->CreateTimer(&h, &Guarded::Callback, &g, 1), 0);
                // Waits of 0, 1 and 2 ms put the delete before, around and after the first call,
                // due at 1 ms.
                Sleep(i % 3);
                q->DeleteTimer(&h);
                g.alive = false;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(Guarded::s_afterDelete.load(), 0);
}

struct SelfDeleting {
    ZrTimerQueue* queue;
    HANDLE handle = nullptr;
    std::atomic<int> calls{0};
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ~SelfDeleting() { CloseHandle(done); }
    static void Callback(void* p, BOOLEAN)
    {
        auto* s = static_cast<SelfDeleting*>(p);
        if (++s->calls == 3) {
            // Runs on the queue's own thread: if DeleteTimer waited here for the running callback,
            // it would wait for itself.
            s->queue->DeleteTimer(&s->handle);
            SetEvent(s->done);
        }
    }
};

TEST(ZrTimerQueue, CallbackMayDeleteItsOwnTimer)
{
    ZrTimerQueue* q = ZrTimerQueue::GetInstance();
    SelfDeleting s{q};
    Counter other;
    HANDLE h2 = nullptr;
    ASSERT_NE(q->CreateTimer(&s.handle, &SelfDeleting::Callback, &s, 5), 0);
    ASSERT_EQ(WaitForSingleObject(s.done, kLong), WAIT_OBJECT_0);
    EXPECT_EQ(s.handle, INVALID_HANDLE_VALUE);
    // Shows that the queue still serves timers, and gives a fourth call at least 50 ms to appear.
    ASSERT_NE(q->CreateTimer(&h2, &Counter::Callback, &other, 5), 0);
    EXPECT_TRUE(other.AwaitCount(10));
    q->DeleteTimer(&h2);
    EXPECT_EQ(s.calls.load(), 3);
}

TEST(ZrTimerQueue, BadArgumentsAreRefused)
{
    ZrTimerQueue* q = ZrTimerQueue::GetInstance();
    HANDLE h = nullptr;
    Counter c;
    EXPECT_EQ(q->CreateTimer(nullptr, &Counter::Callback, &c, 10), 0);
    EXPECT_EQ(q->CreateTimer(&h, nullptr, &c, 10), 0);
    // A negative period is refused, while 0 is valid and means a single call.
    EXPECT_EQ(q->CreateTimer(&h, &Counter::Callback, &c, -1), 0);
    HANDLE invalid = INVALID_HANDLE_VALUE;
    q->DeleteTimer(&invalid);
    q->DeleteTimer(nullptr);
    EXPECT_EQ(invalid, INVALID_HANDLE_VALUE);
}

}  // namespace
