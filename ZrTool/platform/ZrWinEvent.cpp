/*
 * Provides Windows-style events on one mutex and condition variables. A handle is a number that
 * the table maps to a shared event object, and several handles can lead to the same named object.
 * A wait checks its events under the table lock, adds its own waiter to each of them and sleeps;
 * SetEvent marks the event and wakes those waiters, which check again under the same lock.
 */
#include "ZrTool/platform/ZrWinEvent.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One per blocked wait, on that call's stack. It is listed with every event of the wait, so a
// signal on any of them wakes it.
struct Waiter {
    std::condition_variable cv;
};

struct EventObject {
    bool manualReset = false;
    bool signaled = false;
    std::string name;
    std::vector<Waiter*> waiters;
};

// One lock for every event keeps waits on several events simple and exact.
struct EventTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<EventObject>> handles;
    // Weak, so a name alone does not keep an event alive.
    std::unordered_map<std::string, std::weak_ptr<EventObject>> names;
    // Ids only count up, so a closed handle does not come to mean a later event.
    std::uintptr_t next = 0x100;
};

// Never destroyed: threads may still set or close events while the process
// exits.
EventTable& Table()
{
    static EventTable* table = new EventTable;
    return *table;
}

std::shared_ptr<EventObject> Find(EventTable& t, HANDLE h)
{
    auto it = t.handles.find(reinterpret_cast<std::uintptr_t>(h));
    return it == t.handles.end() ? nullptr : it->second;
}

BOOL SetSignaled(HANDLE event, bool signaled)
{
    EventTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto obj = Find(t, event);
    if (!obj)
        return FALSE;
    obj->signaled = signaled;
    // Every waiter rechecks; the first to run takes an auto-reset signal.
    if (signaled) {
        // Notified under the lock, which keeps a waiter from leaving and destroying its condition
        // variable meanwhile.
        for (Waiter* w : obj->waiters)
            w->cv.notify_one();
    }
    return TRUE;
}

}  // namespace

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, const char* name)
{
    EventTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::shared_ptr<EventObject> obj;
    if (name && *name) {
        auto it = t.names.find(name);
        if (it != t.names.end())
            obj = it->second.lock();
    }
    // A name still in use skips this: the existing event keeps its reset mode and state, and both
    // arguments are ignored.
    if (!obj) {
        obj = std::make_shared<EventObject>();
        obj->manualReset = manualReset != FALSE;
        obj->signaled = initialState != FALSE;
        if (name && *name) {
            obj->name = name;
            t.names[name] = obj;
        }
    }
    std::uintptr_t id = t.next;
    t.next += 4;
    t.handles.emplace(id, std::move(obj));
    return reinterpret_cast<HANDLE>(id);
}

BOOL SetEvent(HANDLE event)
{
    return SetSignaled(event, true);
}

BOOL ResetEvent(HANDLE event)
{
    return SetSignaled(event, false);
}

BOOL CloseHandle(HANDLE handle)
{
    EventTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.handles.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == t.handles.end())
        return FALSE;
    std::shared_ptr<EventObject> obj = std::move(it->second);
    t.handles.erase(it);
    // A count of 1 means that no other handle and no running wait holds the event. Otherwise the
    // name stays; should it expire later, CreateEvent replaces it.
    if (!obj->name.empty() && obj.use_count() == 1)
        t.names.erase(obj->name);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms)
{
    return WaitForMultipleObjects(1, &handle, FALSE, ms);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles)
        return WAIT_FAILED;
    EventTable& t = Table();
    std::unique_lock<std::mutex> lock(t.mutex);
    std::vector<std::shared_ptr<EventObject>> objs;
    objs.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto obj = Find(t, handles[i]);
        // One unknown handle fails the whole wait, before any waiter is listed.
        if (!obj)
            return WAIT_FAILED;
        objs.push_back(std::move(obj));
    }

    // Takes the signal(s) when the wait is satisfied.
    auto satisfied = [&](DWORD& result) {
        // The lowest signaled index wins, and only that signal is taken: with events 1 and 2 set,
        // the result is WAIT_OBJECT_0 + 1 and event 2 stays set.
        if (!waitAll) {
            for (DWORD i = 0; i < count; ++i) {
                if (objs[i]->signaled) {
                    if (!objs[i]->manualReset)
                        objs[i]->signaled = false;
                    result = WAIT_OBJECT_0 + i;
                    return true;
                }
            }
            return false;
        }
        // Checks all events before taking any signal, so an incomplete set loses none.
        for (auto& o : objs)
            if (!o->signaled)
                return false;
        for (auto& o : objs)
            if (!o->manualReset)
                o->signaled = false;
        result = WAIT_OBJECT_0;
        return true;
    };

    DWORD result = WAIT_TIMEOUT;
    if (satisfied(result) || ms == 0)
        return result;

    Waiter waiter;
    for (auto& o : objs)
        o->waiters.push_back(&waiter);
    // A fixed point in time, so wake-ups that do not satisfy the wait do not extend it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (ms == INFINITE) {
            waiter.cv.wait(lock);
        } else if (waiter.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            // A last check, for a signal that came together with the time-out. When it fails,
            // result is still WAIT_TIMEOUT.
            satisfied(result);
            break;
        }
        if (satisfied(result))
            break;
    }
    // The waiter dies with this call, so its pointers must leave the lists while the lock is held.
    // An event given twice lists it twice and drops one entry per pass.
    for (auto& o : objs) {
        auto& ws = o->waiters;
        ws.erase(std::find(ws.begin(), ws.end(), &waiter));
    }
    return result;
}
