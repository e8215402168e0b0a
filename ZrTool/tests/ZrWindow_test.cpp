/*
 * Checks a window message layer in which a window belongs to the thread that created it and its
 * handler runs there. Posts are queued, while a send from another thread blocks until the owner
 * runs it, the window goes or a time-out passes. The tests play owner and sender on separate
 * threads, use events to fix the order of steps, and count calls in atomics that both sides may
 * touch.
 */
#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrTool/platform/ZrThread.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWinEvent.h"
#include "ZrTool/platform/ZrWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace {

// In milliseconds, so 20 seconds: a stuck wait ends in a failed check instead of hanging the run.
constexpr DWORD kLong = 20000;  // a wait that only ends by the awaited thing
constexpr UINT WM_TEST = WM_USER + 100;

// Receives on the thread that waits for messages and tells when something
// is pending.
class SignalReceiver : public ZrWindowReceiver {
public:
    // Manual reset keeps the event set, so a notice that comes before the owner starts waiting is
    // not lost.
    SignalReceiver() : m_pending(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}
    // MessagesPending sets this event, so the receiver must outlive the last notice.
    ~SignalReceiver() override { CloseHandle(m_pending); }
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override
    {
        ++m_handled;
        // A non-zero answer, so a handled send can be told from one that failed with 0.
        return 7;
    }
    void MessagesPending() override
    {
        ++m_pendingCalls;
        if (m_destroyed.load())
            ++m_callsAfterDestroy;
        SetEvent(m_pending);
    }

    HANDLE m_pending;
    std::atomic<int> m_handled{0};
    std::atomic<int> m_pendingCalls{0};
    // Set by the test once the destroy call has returned; notices after that count as late.
    std::atomic<bool> m_destroyed{false};
    std::atomic<int> m_callsAfterDestroy{0};
};

TEST(ZrWindow, DeadHandlesRefuseMessages)
{
    HWND destroyed;
    {
        ZrQueueWindow w;
        destroyed = w.GetHwnd();
        EXPECT_TRUE(IsWindow(destroyed));
        // This post is never fetched, so the window goes away with a message still queued.
        EXPECT_TRUE(PostMessage(destroyed, WM_TEST, 1, 2));
    }
    const HWND cases[] = {nullptr, reinterpret_cast<HWND>(0x5), destroyed};
    for (HWND h : cases) {
        EXPECT_FALSE(IsWindow(h)) << h;
        EXPECT_FALSE(PostMessage(h, WM_TEST, 1, 2)) << h;
        EXPECT_EQ(SendMessage(h, WM_TEST, 1, 2), 0) << h;
    }
    // A new window never reuses a dead handle.
    ZrQueueWindow fresh;
    EXPECT_NE(fresh.GetHwnd(), destroyed);
}

TEST(ZrWindow, PostsArriveInOrderOnTheOwnerThread)
{
    ZrQueueWindow w;
    const DWORD owner = GetCurrentThreadId();
    std::atomic<int> offThread{0};
    w.SetHandler([&](UINT, WPARAM, LPARAM) {
        if (GetCurrentThreadId() != owner)
            ++offThread;
        return 0;
    });
    constexpr int kThreads = 3, kEach = 200;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                EXPECT_TRUE(PostMessage(w.GetHwnd(), WM_TEST, t, i));
        });
    // Next expected lp for each poster, keyed by wp and starting at 0. Threads may interleave
    // freely, but post 5 of thread 1 must arrive when next[1] is 5.
    std::map<WPARAM, LPARAM> next;
    for (int n = 0; n < kThreads * kEach; ++n) {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        ASSERT_TRUE(w.WaitMessage(msg, wp, lp, kLong)) << n;
        EXPECT_EQ(msg, WM_TEST);
        EXPECT_EQ(lp, next[wp]++);
    }
    for (auto& p : posters)
        p.join();
    EXPECT_EQ(offThread.load(), 0);
}

TEST(ZrWindow, SendFromAnotherThreadBlocksUntilHandledOnTheOwner)
{
    ZrQueueWindow w;
    const DWORD owner = GetCurrentThreadId();
    std::atomic<int> handled{0};
    std::atomic<int> offThread{0};
    w.SetHandler([&](UINT, WPARAM wp, LPARAM lp) -> LRESULT {
        if (GetCurrentThreadId() != owner)
            ++offThread;
        ++handled;
        // Encodes both parameters, so an answer meant for another send shows: i = 2 with lp 3 must
        // give 2003.
        return static_cast<LRESULT>(wp) * 1000 + lp;
    });
    constexpr int kSends = 50;
    std::atomic<int> wrong{0};
    std::thread sender([&] {
        for (int i = 0; i < kSends; ++i) {
            LRESULT r = SendMessage(w.GetHwnd(), WM_TEST, i, 3);
            // The count must already include this send when it returns; a lower one would mean
            // that the sender did not wait for the handler.
            if (r != i * 1000 + 3 || handled.load() < i + 1)
                ++wrong;
        }
    });
    for (int n = 0; n < kSends; ++n) {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        ASSERT_TRUE(w.WaitMessage(msg, wp, lp, kLong)) << n;
        // The lone sender blocks on each send, so the messages come out in the order 0, 1, 2 and
        // so on.
        EXPECT_EQ(wp, WPARAM(n));
    }
    sender.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(offThread.load(), 0);
}

TEST(ZrWindow, SendOnTheOwnerThreadIsADirectCall)
{
    ZrQueueWindow w;
    w.SetHandler([](UINT msg, WPARAM, LPARAM) -> LRESULT { return msg + 1; });
    // No other thread could run the handler, so queueing this send and waiting for it would never
    // end.
    EXPECT_EQ(SendMessage(w.GetHwnd(), WM_TEST, 0, 0), LRESULT(WM_TEST + 1));
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    // A zero time-out suffices: the send handled directly is still reported by the next
    // WaitMessage.
    ASSERT_TRUE(w.WaitMessage(msg, wp, lp, 0));
    EXPECT_EQ(msg, WM_TEST);
}

TEST(ZrWindow, OwnerWaitingForAWorkerRunsItsSends)
{
    ZrQueueWindow w;
    w.SetHandler([](UINT, WPARAM wp, LPARAM) -> LRESULT { return wp + 1; });
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<LRESULT> sum{0};
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            sum += SendMessage(w.GetHwnd(), WM_TEST, i, 0);
        // Reached only after the fifth send has been answered, so the sum is complete when the
        // owner wakes.
        SetEvent(done);
    });
    // A plain wait here would never end: the worker waits for this thread.
    EXPECT_EQ(ZrWaitPumping(done, kLong), WAIT_OBJECT_0);
    worker.join();
    EXPECT_EQ(sum.load(), 1 + 2 + 3 + 4 + 5);
    // The event is manual-reset and still set, so even a zero time-out reports it.
    EXPECT_EQ(ZrWaitPumping(done, 0), WAIT_OBJECT_0);
    CloseHandle(done);
}

TEST(ZrWindow, SendsCrossingBetweenTwoThreadsDoNotDeadlock)
{
    ZrQueueWindow mine;
    // Written by the other thread before it sets ready and read here after that wait, which orders
    // the two accesses.
    HWND theirs = nullptr;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE quit = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    mine.SetHandler([](UINT, WPARAM wp, LPARAM) -> LRESULT { return wp * 2; });
    std::thread other([&] {
        ZrQueueWindow w;
        // Its handler sends back to the first thread, which is itself
        // blocked in a send to this one.
        w.SetHandler([&](UINT, WPARAM wp, LPARAM) -> LRESULT {
            return SendMessage(mine.GetHwnd(), WM_TEST, wp + 1, 0) + 1;
        });
        theirs = w.GetHwnd();
        SetEvent(ready);
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        // The 50 ms limit brings the loop back to check quit even when no message comes.
        while (WaitForSingleObject(quit, 0) != WAIT_OBJECT_0)
            w.WaitMessage(msg, wp, lp, 50);
    });
    ASSERT_EQ(WaitForSingleObject(ready, kLong), WAIT_OBJECT_0);
    // This thread must run the incoming send while blocked in its own. 10 arrives there, comes
    // back as 11, is doubled to 22, and the other handler adds 1, giving 23.
    EXPECT_EQ(SendMessage(theirs, WM_TEST, 10, 0), (10 + 1) * 2 + 1);
    SetEvent(quit);
    other.join();
    CloseHandle(ready);
    CloseHandle(quit);
}

TEST(ZrWindow, SendAnswersZeroWhenTheWindowOrItsThreadGoes)
{
    enum End { DestroyHandle, EndThread };
    // The owner either destroys the handle itself or just returns from its thread with the window
    // still open; the blocked sender must be released both ways.
    for (End end : {DestroyHandle, EndThread}) {
        SignalReceiver receiver;
        HWND h = nullptr;
        HANDLE created = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        std::thread owner([&] {
            h = ZrCreateWindowHandle(&receiver);
            SetEvent(created);
            // Waits without running sends until one is pending.
            WaitForSingleObject(receiver.m_pending, kLong);
            if (end == DestroyHandle) {
                ZrDestroyWindowHandle(h);
                // Pumping after the destroy gives the pending send a chance to run; the handler
                // count below must stay 0.
                ZrPumpSentMessages();
            }
        });
        ASSERT_EQ(WaitForSingleObject(created, kLong), WAIT_OBJECT_0);
        EXPECT_EQ(SendMessage(h, WM_TEST, 1, 1), 0) << end;
        owner.join();
        // The send's 0 comes from the window's end, not from the handler, which would have
        // answered 7.
        EXPECT_EQ(receiver.m_handled.load(), 0) << end;
        EXPECT_FALSE(IsWindow(h)) << end;
        EXPECT_FALSE(PostMessage(h, WM_TEST, 1, 1)) << end;
        CloseHandle(created);
    }
}

// A send with a time-out to a thread that is busy elsewhere gives up and
// is dropped; one the owner runs in time answers.
TEST(ZrWindow, SendWithTimeOutGivesUpOnABusyOwner)
{
    SignalReceiver receiver;
    HWND h = nullptr;
    HANDLE created = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE busyOver = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE quit = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread owner([&] {
        h = ZrCreateWindowHandle(&receiver);
        SetEvent(created);
        // Busy: runs no sends until told.
        WaitForSingleObject(busyOver, kLong);
        ZrWaitPumping(quit, kLong);
    });
    ASSERT_EQ(WaitForSingleObject(created, kLong), WAIT_OBJECT_0);
    // Starts at -1 so that the 0 expected after the time-out proves that the call wrote it.
    LRESULT result = -1;
    EXPECT_FALSE(ZrSendMessageTimeout(h, WM_TEST, 1, 1, 100, &result));
    EXPECT_EQ(result, 0);
    SetEvent(busyOver);
    // The owner now moves on to ZrWaitPumping, which runs this send and returns the receiver's 7.
    EXPECT_TRUE(ZrSendMessageTimeout(h, WM_TEST, 2, 2, kLong, &result));
    EXPECT_EQ(result, 7);
    // The message given up never ran.
    EXPECT_EQ(receiver.m_handled.load(), 1);
    SetEvent(quit);
    owner.join();
    for (HANDLE e : {created, busyOver, quit})
        CloseHandle(e);
}

TEST(ZrWindow, NoPendingNoticeAfterDestroy)
{
    // Whether a post overlaps the destroy depends on timing, so the race is repeated.
    for (int round = 0; round < 20; ++round) {
        SignalReceiver receiver;
        HWND h = ZrCreateWindowHandle(&receiver);
        std::atomic<bool> stop{false};
        std::atomic<int> accepted{0};
        std::atomic<int> refused{0};
        std::vector<std::thread> posters;
        for (int t = 0; t < 3; ++t)
            posters.emplace_back([&] {
                while (!stop.load())
                    ++(PostMessage(h, WM_TEST, 0, 0) ? accepted : refused);
            });
        // Ensures that the posters are running and that at least 100 posts are queued when the
        // window is destroyed.
        while (accepted.load() < 100)
            std::this_thread::yield();
        ZrDestroyWindowHandle(h);
        // Set only after the destroy returns, so notices that overlap the call itself are not
        // counted as late.
        receiver.m_destroyed = true;
        // Posts keep failing from now on; none may reach the receiver.
        while (refused.load() < 300)
            std::this_thread::yield();
        stop = true;
        // With the posters joined no notice can still be under way, so the count is final and the
        // receiver may go out of scope.
        for (auto& p : posters)
            p.join();
        EXPECT_EQ(receiver.m_callsAfterDestroy.load(), 0) << round;
        EXPECT_FALSE(PostMessage(h, WM_TEST, 0, 0));
        // Queued posts of a destroyed window are dropped.
        ZrDispatchMessages(h);
        // Nothing was dispatched before the destroy, so any handled message would have come from
        // the dead window's queue.
        EXPECT_EQ(receiver.m_handled.load(), 0);
    }
}

}  // namespace
