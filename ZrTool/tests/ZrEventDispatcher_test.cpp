#include "ZrTool/ZrTool/ZrEventDispatcher.h"

#include "ZrTool/platform/ZrThread.h"
#include "ZrTool/platform/ZrWinEvent.h"
#include "ZrTool/platform/ZrWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct EventA : ZrEvent {
    std::string GetListenerID() override { return "ListenerA"; }
};
struct EventB : ZrEvent {
    std::string GetListenerID() override { return "ListenerB"; }
};

// Records its name into a shared log when called.
class NamedListener : public ZrEventListener {
public:
    NamedListener(std::string id, std::string name, std::vector<std::string>* log,
                  std::function<void()> extra = nullptr)
        : m_name(std::move(name))
    {
        m_listenerId = std::move(id);
        m_callback = [this, log, extra](ZrEvent*) {
            log->push_back(m_name);
            if (extra)
                extra();
        };
    }
    ~NamedListener() override { ++s_destroyed; }
    std::string m_name;
    static int s_destroyed;
};
int NamedListener::s_destroyed = 0;

TEST(ZrEventDispatcher, DeliversToTheListenersOfTheEventsIdInOrder)
{
    ZrEventDispatcher d;
    std::vector<std::string> log;
    NamedListener a1("ListenerA", "a1", &log), a2("ListenerA", "a2", &log), a3("ListenerA", "a3", &log);
    NamedListener b("ListenerB", "b", &log), none("", "none", &log);
    for (ZrEventListener* l : {(ZrEventListener*)&a1, (ZrEventListener*)&b, (ZrEventListener*)&a2,
                               (ZrEventListener*)&none, (ZrEventListener*)&a3})
        d.AddEventListener(l);

    struct Case {
        ZrEvent* event;
        std::vector<std::string> expected;
    };
    EventA ea;
    EventB eb;
    ZrEvent base;
    struct Unknown : ZrEvent {
        std::string GetListenerID() override { return "Nobody"; }
    } unknown;
    const Case cases[] = {
        {&ea, {"a1", "a2", "a3"}},
        {&eb, {"b"}},
        {&base, {"none"}},  // the base event's empty id
        {&unknown, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        d.DispatchEvent(c.event);  // synchronous: done when it returns
        EXPECT_EQ(log, c.expected) << c.event->GetListenerID();
    }

    // Erased and added again: last in line. Added twice: called twice.
    d.EraseEventListener(&a1);
    d.AddEventListener(&a1);
    d.AddEventListener(&a2);
    log.clear();
    d.DispatchEvent(&ea);
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "a3", "a1", "a2"}));
    // Erasing removes the first filing only.
    d.EraseEventListener(&a2);
    d.EraseEventListener(nullptr);
    log.clear();
    d.DispatchEvent(&ea);
    EXPECT_EQ(log, (std::vector<std::string>{"a3", "a1", "a2"}));

    for (ZrEventListener* l : {(ZrEventListener*)&a1, (ZrEventListener*)&a2, (ZrEventListener*)&a3,
                               (ZrEventListener*)&b, (ZrEventListener*)&none})
        d.EraseEventListener(l);
    d.EraseEventListener(&a1);  // not filed any more: ignored
}

TEST(ZrEventDispatcher, CallbacksRunOnTheRaisingThread)
{
    ZrEventDispatcher d;
    std::atomic<DWORD> calledOn{0};
    ZrEventListener l;
    l.m_listenerId = "ListenerA";
    l.m_callback = [&](ZrEvent*) { calledOn = GetCurrentThreadId(); };
    d.AddEventListener(&l);
    DWORD raisedOn = 0;
    std::thread raiser([&] {
        raisedOn = GetCurrentThreadId();
        EventA e;
        d.DispatchEvent(&e);
    });
    raiser.join();
    EXPECT_EQ(calledOn.load(), raisedOn);
    d.EraseEventListener(&l);
}

TEST(ZrEventDispatcher, ListenerErasedWithChangedIdStaysUnderItsOldId)
{
    ZrEventDispatcher d;
    std::vector<std::string> log;
    NamedListener l("ListenerA", "l", &log);
    d.AddEventListener(&l);
    l.m_listenerId = "ListenerB";
    d.EraseEventListener(&l);
    EventA ea;
    EventB eb;
    d.DispatchEvent(&ea);
    d.DispatchEvent(&eb);
    EXPECT_EQ(log, std::vector<std::string>{"l"});
    l.m_listenerId = "ListenerA";
    d.EraseEventListener(&l);
}

TEST(ZrEventDispatcher, ListenersMayChangeTheDispatcherWhileCalled)
{
    ZrEventDispatcher d;
    std::vector<std::string> log;
    NamedListener* self = nullptr;
    NamedListener* victim = nullptr;
    NamedListener* added = nullptr;
    // Removes itself on its first call.
    self = new NamedListener("ListenerA", "self", &log, [&] { d.EraseEventListener(self); });
    // Removes a listener whose turn has not come yet, and adds one.
    NamedListener remover("ListenerA", "remover", &log, [&] {
        if (victim) {
            d.EraseEventListener(victim);
            delete victim;
            victim = nullptr;
        }
        if (!added) {
            added = new NamedListener("ListenerA", "added", &log);
            d.AddEventListener(added);
        }
    });
    NamedListener after("ListenerA", "after", &log);
    victim = new NamedListener("ListenerA", "victim", &log);
    // Raises a further event on the same dispatcher from its callback.
    NamedListener nested("ListenerA", "nested", &log, [&] {
        EventB eb;
        d.DispatchEvent(&eb);
    });
    NamedListener b("ListenerB", "b", &log);
    d.AddEventListener(self);
    d.AddEventListener(&remover);
    d.AddEventListener(&after);
    d.AddEventListener(victim);
    d.AddEventListener(&nested);
    d.AddEventListener(&b);

    EventA ea;
    d.DispatchEvent(&ea);
    EXPECT_EQ(log, (std::vector<std::string>{"self", "remover", "after", "nested", "b"}));
    delete self;
    log.clear();
    d.DispatchEvent(&ea);
    EXPECT_EQ(log, (std::vector<std::string>{"remover", "after", "nested", "b", "added"}));

    for (ZrEventListener* l : {(ZrEventListener*)&remover, (ZrEventListener*)&after,
                               (ZrEventListener*)&nested, (ZrEventListener*)&b})
        d.EraseEventListener(l);
    // "added" stays filed: the dispatcher deletes it.
}

TEST(ZrEventDispatcher, DestroyingDeletesTheListenersStillFiledOnce)
{
    NamedListener::s_destroyed = 0;
    std::vector<std::string> log;
    {
        ZrEventDispatcher d;
        auto* twice = new NamedListener("ListenerA", "twice", &log);
        d.AddEventListener(twice);
        d.AddEventListener(twice);
        d.AddEventListener(new NamedListener("ListenerB", "b", &log));
        NamedListener erased("ListenerA", "erased", &log);
        d.AddEventListener(&erased);
        d.EraseEventListener(&erased);
        EXPECT_EQ(NamedListener::s_destroyed, 0);
    }
    EXPECT_EQ(NamedListener::s_destroyed, 3);  // twice, b, and erased by its own scope
}

TEST(ZrEventDispatcher, EmptyCallbackThrowsAndReleasesTheLock)
{
    ZrEventDispatcher d;
    ZrEventListener empty;
    empty.m_listenerId = "ListenerA";
    d.AddEventListener(&empty);
    EventA ea;
    EXPECT_THROW(d.DispatchEvent(&ea), std::bad_function_call);
    // Another thread can use the dispatcher again.
    std::thread other([&] { d.EraseEventListener(&empty); });
    other.join();
    EXPECT_NO_THROW(d.DispatchEvent(&ea));
}

TEST(ZrEventDispatcher, ThreadsAddEraseAndDispatchAtOnce)
{
    ZrEventDispatcher& d = ZrEventDispatcher::GetInstance();
    EXPECT_EQ(&d, &ZrEventDispatcher::GetInstance());
    std::atomic<int> calls{0};
    ZrEventListener permanent;
    permanent.m_listenerId = "ListenerA";
    permanent.m_callback = [&](ZrEvent*) { ++calls; };
    d.AddEventListener(&permanent);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            EventA e;
            for (int i = 0; i < 500; ++i) {
                ZrEventListener l;
                l.m_listenerId = "ListenerA";
                l.m_callback = [](ZrEvent*) {};
                d.AddEventListener(&l);
                d.DispatchEvent(&e);
                d.EraseEventListener(&l);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(calls.load(), 4 * 500);
    d.EraseEventListener(&permanent);
}

// A callback that waits for another thread (a trigger waiting for the
// chart window) while that thread raises an event on the same dispatcher:
// neither waits for the other.
TEST(ZrEventDispatcher, ACallbackMayWaitForAThreadThatDispatches)
{
    ZrEventDispatcher d;
    HANDLE inCallback = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE otherDone = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> sawOther{false};
    ZrEventListener waiting;
    waiting.m_listenerId = "ListenerA";
    waiting.m_callback = [&](ZrEvent*) {
        SetEvent(inCallback);
        // Bounded, so that a dispatcher that holds its lock here fails the
        // test instead of hanging it.
        sawOther = WaitForSingleObject(otherDone, 10000) == WAIT_OBJECT_0;
    };
    std::atomic<int> otherCalls{0};
    ZrEventListener other;
    other.m_listenerId = "ListenerB";
    other.m_callback = [&](ZrEvent*) { ++otherCalls; };
    d.AddEventListener(&waiting);
    d.AddEventListener(&other);

    std::thread worker([&] {
        EventA ea;
        d.DispatchEvent(&ea);
    });
    ASSERT_EQ(WaitForSingleObject(inCallback, 10000), WAIT_OBJECT_0);
    EventB eb;
    d.DispatchEvent(&eb);
    // Erasing and adding a listener of another id does not wait either.
    d.EraseEventListener(&other);
    d.AddEventListener(&other);
    SetEvent(otherDone);
    worker.join();
    EXPECT_TRUE(sawOther.load());
    EXPECT_EQ(otherCalls.load(), 1);
    d.EraseEventListener(&waiting);
    d.EraseEventListener(&other);
    CloseHandle(inCallback);
    CloseHandle(otherDone);
}

// An erase returns only once no other thread is inside the listener, so the
// subscriber may delete it at once; a callback sending to the erasing
// thread is served meanwhile.
TEST(ZrEventDispatcher, EraseWaitsForACallInProgressElsewhere)
{
    ZrEventDispatcher d;
    struct Counter : ZrWindowReceiver {
        LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return ++handled; }
        void MessagesPending() override {}
        int handled = 0;
    } receiver;
    HWND window = ZrCreateWindowHandle(&receiver);
    HANDLE inCallback = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> inside{false};
    auto* listener = new ZrEventListener;
    listener->m_listenerId = "ListenerA";
    listener->m_callback = [&](ZrEvent*) {
        inside = true;
        SetEvent(inCallback);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Answered by the thread that is erasing this listener.
        SendMessage(window, WM_USER, 0, 0);
        inside = false;
    };
    d.AddEventListener(listener);
    std::thread worker([&] {
        EventA ea;
        d.DispatchEvent(&ea);
    });
    ASSERT_EQ(WaitForSingleObject(inCallback, 10000), WAIT_OBJECT_0);
    d.EraseEventListener(listener);
    EXPECT_FALSE(inside.load());
    EXPECT_EQ(receiver.handled, 1);
    delete listener;
    worker.join();
    // Erased: the next event reaches nobody.
    EventA ea;
    d.DispatchEvent(&ea);
    EXPECT_EQ(receiver.handled, 1);
    ZrDestroyWindowHandle(window);
    CloseHandle(inCallback);
}

}  // namespace
