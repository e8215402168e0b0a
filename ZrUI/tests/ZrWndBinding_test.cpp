// Messages to bound widgets: posts from workers arrive on the GUI thread in
// order; sends from workers block until handled, also while the GUI thread
// waits for that worker.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <thread>
#include <vector>

#include "ZrTool/platform/ZrWinEvent.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

namespace {

constexpr UINT kMsg = WM_USER + 100;

} // namespace

TEST(ZrWndBinding, PostsFromAWorkerArriveOnTheGuiThreadInOrder)
{
    QWidget w;
    HWND h = ZrWndBinding::HwndOf(&w);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ZrWndBinding::HwndOf(&w), h) << "one handle per widget";
    EXPECT_EQ(ZrWndBinding::WidgetOf(h), &w);

    std::vector<WPARAM> got;
    std::vector<bool> onGui;
    // The handler is expected to run on the GUI thread, the same one that reads the vectors below,
    // so they need no lock.
    ZrWndBinding::Of(&w)->SetHandler(kMsg, [&](WPARAM wp, LPARAM) -> LRESULT {
        got.push_back(wp);
        onGui.push_back(QThread::currentThread() == qApp->thread());
        return 0;
    });
    // The worker captures only the handle, by value, and does not touch the widget.
    std::thread worker([h] {
        for (WPARAM i = 0; i < 200; ++i)
            PostMessage(h, kMsg, i, 0);
    });
    // Joining before any event is processed shows that posting does not wait for the GUI thread:
    // all 200 messages are queued by now and arrive during the pumping below.
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return got.size() == 200; }));
    for (WPARAM i = 0; i < 200; ++i) {
        EXPECT_EQ(got[i], i);
        EXPECT_TRUE(onGui[i]);
    }
}

TEST(ZrWndBinding, SendFromAWorkerBlocksUntilHandledAndReturnsTheResult)
{
    QWidget w;
    HWND h = ZrWndBinding::HwndOf(&w);
    std::atomic<bool> handled{false};
    ZrWndBinding::Of(&w)->SetHandler(kMsg, [&](WPARAM wp, LPARAM lp) -> LRESULT {
        handled = true;
        return static_cast<LRESULT>(wp) + lp;
    });
    // The value -1 means that the send has not returned yet; the handler's answer of 40 + 2 = 42
    // cannot be mistaken for it.
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> handledBeforeReturn{false};
    std::thread worker([&] {
        result = SendMessage(h, kMsg, 40, 2);
        // Read right after the send returns, so it is true only if the handler ran before that.
        handledBeforeReturn = handled.load();
    });
    // The GUI thread has to process events here, since the worker stays blocked in its send until
    // the handler has run.
    ASSERT_TRUE(PumpUntil([&] { return result.load() != -1; }));
    // The worker stores handledBeforeReturn after result, so the join is needed before that flag
    // is read.
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_TRUE(handledBeforeReturn.load());
}

TEST(ZrWndBinding, GuiThreadWaitingForAWorkerStillRunsItsSends)
{
    QWidget w;
    HWND h = ZrWndBinding::HwndOf(&w);
    int calls = 0;
    ZrWndBinding::Of(&w)->SetHandler(kMsg, [&](WPARAM, LPARAM) -> LRESULT {
        ++calls;
        return 7;
    });
    // A manual-reset event, not signalled at first: once the worker sets it, it stays set.
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<LRESULT> result{0};
    std::thread worker([&] {
        result = SendMessage(h, kMsg, 0, 0);   // the GUI thread is waiting for us
        SetEvent(done);
    });
    // No event loop here: only the pumping wait can run the send.
    const DWORD r = ZrWaitPumping(done, 20000);
    // The worker still uses the event until it ends, so it is joined before the handle is closed.
    worker.join();
    CloseHandle(done);
    EXPECT_EQ(r, WAIT_OBJECT_0);
    EXPECT_EQ(result.load(), 7);
    EXPECT_EQ(calls, 1);
}

TEST(ZrWndBinding, DestroyedWidgetRefusesPostsAndAnswersSendsWithZero)
{
    // Declared outside the block so that the handle's value can still be used after the widget is
    // destroyed.
    HWND h;
    {
        QWidget w;
        h = ZrWndBinding::HwndOf(&w);
        ZrWndBinding::Of(&w)->SetHandler(kMsg, [](WPARAM, LPARAM) -> LRESULT { return 5; });
        EXPECT_TRUE(IsWindow(h));
        EXPECT_EQ(SendMessage(h, kMsg, 0, 0), 5) << "a send on the owner thread is a direct call";
    }
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(h, kMsg, 0, 0));
    EXPECT_EQ(SendMessage(h, kMsg, 0, 0), 0);
    EXPECT_EQ(ZrWndBinding::WidgetOf(h), nullptr);
}

TEST(ZrWndBinding, ParentHandleIsTheNearestBoundAncestor)
{
    QWidget top;
    auto* middle = new QWidget(&top);
    auto* leaf = new QWidget(middle);
    // No widget has a handle yet, and asking for the parent's does not create one.
    EXPECT_EQ(ZrWndBinding::ParentHwnd(leaf), nullptr);
    HWND topH = ZrWndBinding::HwndOf(&top);
    // The widget in between is not bound, so the search passes over it to the top; once it is
    // bound, it becomes the nearer answer.
    EXPECT_EQ(ZrWndBinding::ParentHwnd(leaf), topH);
    HWND midH = ZrWndBinding::HwndOf(middle);
    EXPECT_EQ(ZrWndBinding::ParentHwnd(leaf), midH);
    EXPECT_EQ(ZrWndBinding::ParentHwnd(&top), nullptr);
}

TEST(ZrWndBinding, AWorkerGetsNoHandleForAWidgetWithoutOne)
{
    QWidget w;
    // Starts as a non-null value, so the null found later must have come from the worker's call.
    HWND fromWorker = reinterpret_cast<HWND>(1);
    std::thread worker([&] { fromWorker = ZrWndBinding::HwndOf(&w); });
    worker.join();
    EXPECT_EQ(fromWorker, nullptr) << "a handle made on the worker would die with it";
    // Asks for a binding without making one; null shows that the worker's attempt left nothing
    // behind.
    EXPECT_EQ(ZrWndBinding::Of(&w, false), nullptr);

    // Made on the widget's own thread, the handle serves the worker.
    HWND h = ZrWndBinding::HwndOf(&w);
    ASSERT_NE(h, nullptr);
    int got = 0;
    ZrWndBinding::Of(&w)->SetHandler(kMsg, [&](WPARAM, LPARAM) -> LRESULT { return ++got; });
    std::thread poster([&] {
        fromWorker = ZrWndBinding::HwndOf(&w);
        PostMessage(fromWorker, kMsg, 0, 0);
    });
    // After the join fromWorker can be read without a race, and the message is already queued for
    // the pumping below.
    poster.join();
    EXPECT_EQ(fromWorker, h);
    EXPECT_TRUE(PumpUntil([&] { return got == 1; }));
}
