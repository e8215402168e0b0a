/*
 * Carries messages between threads through two kinds of queue: each thread's list of waiting sends
 * and each window's list of posts. A send from another thread puts a shared record into the
 * owner's list, wakes the owner and waits on the record's event until the owner's pump has dealt
 * with it. Posts stay in the window's entry until the owner dispatches them. The table's mutex
 * guards entries and posts, the thread's its sends, the entry's the notification and the end of a
 * window. Receivers are called with neither the table's nor a thread's mutex held, so they may
 * call back in here.
 */
#include "ZrTool/platform/ZrWindow.h"

#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWinEvent.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Shared by the sender, which creates and closes done, and the owner thread, which writes result
// before it sets done. The sender reads result after that, so it needs no lock.
struct SendRecord {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    HANDLE done = nullptr;  // manual reset, set once answered
};

// Sends waiting for one thread.
struct ThreadState {
    // Guards sends and alive together: a send is either queued before the thread ends, and then
    // answered, or refused.
    std::mutex mutex;
    std::deque<std::shared_ptr<SendRecord>> sends;
    bool alive = true;
    // Auto-reset: one signal may stand for several sends, which is enough because a pump empties
    // the whole list.
    HANDLE sendArrived = CreateEvent(nullptr, FALSE, FALSE, nullptr);

    // The thread ends: answer what still waits with 0.
    void Shutdown()
    {
        std::deque<std::shared_ptr<SendRecord>> left;
        {
            std::lock_guard<std::mutex> lock(mutex);
            alive = false;
            left.swap(sends);
        }
        // Set outside the lock. The results still hold their initial 0.
        for (auto& r : left)
            SetEvent(r->done);
        CloseHandle(sendArrived);
    }
};

struct PostedMessage {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

struct WindowEntry {
    ZrWindowReceiver* receiver = nullptr;
    // Shared, so that a sender still holding the entry can lock the owner's mutex and find alive
    // false after the thread is gone.
    std::shared_ptr<ThreadState> owner;
    std::deque<PostedMessage> posts;  // guarded by the table's mutex
    // Held while MessagesPending runs, so that no call reaches a receiver
    // after ZrDestroyWindowHandle has returned.
    std::recursive_mutex callMutex;
    bool alive = true;  // guarded by callMutex
};

struct WindowTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<WindowEntry>> entries;
    std::uintptr_t next = 0x10000;
};

WindowTable& Windows()
{
    // Never deleted, so threads that end during static destruction can still reach the table.
    static WindowTable* table = new WindowTable;
    return *table;
}

// A thread that ends takes its windows with it.
void DestroyWindowsOf(const std::shared_ptr<ThreadState>& state)
{
    // Collected first and marked dead once the table's mutex is released: a MessagesPending
    // running under callMutex may itself need that mutex, and waiting for it here would deadlock.
    std::vector<std::shared_ptr<WindowEntry>> gone;
    {
        WindowTable& t = Windows();
        std::lock_guard<std::mutex> lock(t.mutex);
        for (auto it = t.entries.begin(); it != t.entries.end();) {
            if (it->second->owner == state) {
                it->second->posts.clear();
                gone.push_back(std::move(it->second));
                it = t.entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& e : gone) {
        std::lock_guard<std::recursive_mutex> lock(e->callMutex);
        e->alive = false;
    }
}

struct ThreadHolder {
    std::shared_ptr<ThreadState> state;
    ~ThreadHolder()
    {
        if (state) {
            // Windows go first, so new sends find no entry; Shutdown then deals with senders that
            // had looked theirs up before.
            DestroyWindowsOf(state);
            state->Shutdown();
        }
    }
};
thread_local ThreadHolder t_thread;

const std::shared_ptr<ThreadState>& CurrentThread()
{
    if (!t_thread.state)
        t_thread.state = std::make_shared<ThreadState>();
    return t_thread.state;
}

std::shared_ptr<WindowEntry> FindEntry(HWND h)
{
    WindowTable& t = Windows();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.entries.find(reinterpret_cast<std::uintptr_t>(h));
    // The shared pointer keeps the entry usable after another thread has erased it from the table.
    return it == t.entries.end() ? nullptr : it->second;
}

void NotifyPending(WindowEntry& e)
{
    // Recursive, so MessagesPending may destroy its own window.
    std::lock_guard<std::recursive_mutex> lock(e.callMutex);
    if (e.alive)
        e.receiver->MessagesPending();
}

}  // namespace

HWND ZrCreateWindowHandle(ZrWindowReceiver* r)
{
    if (!r)
        return nullptr;
    auto entry = std::make_shared<WindowEntry>();
    entry->receiver = r;
    entry->owner = CurrentThread();
    WindowTable& t = Windows();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::uintptr_t id = t.next;
    // Ids run 0x10000, 0x10004, 0x10008 and are not handed out again, so an old handle does not
    // reach a newer window.
    t.next += 4;
    t.entries.emplace(id, std::move(entry));
    return reinterpret_cast<HWND>(id);
}

void ZrDestroyWindowHandle(HWND h)
{
    std::shared_ptr<WindowEntry> entry;
    {
        WindowTable& t = Windows();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.entries.find(reinterpret_cast<std::uintptr_t>(h));
        if (it == t.entries.end())
            return;
        entry = std::move(it->second);
        t.entries.erase(it);
        entry->posts.clear();
    }
    // Waits for a MessagesPending still running on another thread.
    std::lock_guard<std::recursive_mutex> lock(entry->callMutex);
    entry->alive = false;
}

BOOL IsWindow(HWND h)
{
    return FindEntry(h) ? TRUE : FALSE;
}

BOOL PostMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<WindowEntry> entry;
    {
        WindowTable& t = Windows();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.entries.find(reinterpret_cast<std::uintptr_t>(h));
        if (it == t.entries.end())
            return FALSE;
        entry = it->second;
        entry->posts.push_back({msg, wParam, lParam});
    }
    // Called after the table's mutex is released, because that mutex is not recursive and
    // MessagesPending may come back into these functions.
    NotifyPending(*entry);
    return TRUE;
}

LRESULT SendMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    ZrSendMessageTimeout(h, msg, wParam, lParam, INFINITE, &result);
    return result;
}

bool ZrSendMessageTimeout(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, DWORD ms, LRESULT* result)
{
    LRESULT ignored = 0;
    LRESULT& answer = result ? *result : ignored;
    answer = 0;
    std::shared_ptr<WindowEntry> entry = FindEntry(h);
    if (!entry)
        return false;
    // Bypasses the queues, so it overtakes posts and sends still waiting.
    if (entry->owner == CurrentThread()) {
        answer = entry->receiver->WindowProc(msg, wParam, lParam);
        return true;
    }

    auto record = std::make_shared<SendRecord>();
    record->hwnd = h;
    record->msg = msg;
    record->wParam = wParam;
    record->lParam = lParam;
    record->done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    {
        std::lock_guard<std::mutex> lock(entry->owner->mutex);
        if (!entry->owner->alive) {
            CloseHandle(record->done);
            return false;
        }
        entry->owner->sends.push_back(record);
    }
    // Two wake-ups: the event reaches an owner blocked in ZrWaitPumping, the notification one that
    // is in its own loop.
    SetEvent(entry->owner->sendArrived);
    NotifyPending(*entry);
    if (ZrWaitPumping(record->done, ms) != WAIT_OBJECT_0) {
        bool dropped = false;
        {
            // Whoever takes the record off the list decides. Still there, the sender withdraws it
            // and the owner never sees it; gone, the other side will set done, so the handle must
            // stay open until then.
            std::lock_guard<std::mutex> lock(entry->owner->mutex);
            auto& sends = entry->owner->sends;
            auto it = std::find(sends.begin(), sends.end(), record);
            if (it != sends.end()) {
                sends.erase(it);
                dropped = true;
            }
        }
        if (dropped) {
            CloseHandle(record->done);
            return false;
        }
        // Taken up just now: it is running, and ends.
        ZrWaitPumping(record->done, INFINITE);
    }
    CloseHandle(record->done);
    answer = record->result;
    return true;
}

void ZrPumpSentMessages()
{
    const std::shared_ptr<ThreadState>& self = CurrentThread();
    for (;;) {
        std::shared_ptr<SendRecord> record;
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            if (self->sends.empty())
                return;
            // Taken out under the lock but run without it, so WindowProc may send or pump again
            // and take the next records.
            record = std::move(self->sends.front());
            self->sends.pop_front();
        }
        // The window may have died since the send was queued. The result then stays 0 and done is
        // set all the same, or the sender would go on waiting.
        std::shared_ptr<WindowEntry> entry = FindEntry(record->hwnd);
        if (entry && entry->owner == self)
            record->result = entry->receiver->WindowProc(record->msg, record->wParam, record->lParam);
        SetEvent(record->done);
    }
}

void ZrDispatchMessages(HWND h)
{
    ZrPumpSentMessages();
    const std::shared_ptr<ThreadState>& self = CurrentThread();
    // Only what is queued now: a handler that posts to its own window does
    // not keep this loop going forever.
    std::size_t count;
    {
        WindowTable& t = Windows();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.entries.find(reinterpret_cast<std::uintptr_t>(h));
        if (it == t.entries.end() || it->second->owner != self)
            return;
        // With three posts queued and a handler that posts one more, three run now and the fourth
        // waits for the dispatch its own notification asks for.
        count = it->second->posts.size();
    }
    for (; count > 0; --count) {
        // Looked up afresh for each post, since the handler before may have destroyed the window
        // or emptied the queue in a nested dispatch.
        std::shared_ptr<WindowEntry> entry;
        PostedMessage m;
        {
            WindowTable& t = Windows();
            std::lock_guard<std::mutex> lock(t.mutex);
            auto it = t.entries.find(reinterpret_cast<std::uintptr_t>(h));
            if (it == t.entries.end() || it->second->posts.empty())
                return;
            entry = it->second;
            m = entry->posts.front();
            entry->posts.pop_front();
        }
        entry->receiver->WindowProc(m.msg, m.wParam, m.lParam);
        ZrPumpSentMessages();
    }
}

DWORD ZrWaitPumping(HANDLE event, DWORD ms)
{
    const std::shared_ptr<ThreadState>& self = CurrentThread();
    const DWORD start = GetTickCount();
    for (;;) {
        ZrPumpSentMessages();
        DWORD wait = INFINITE;
        if (ms != INFINITE) {
            // Unsigned subtraction survives a wrapped counter: start 0xFFFFFFF0 and now 0x10 give
            // 32 ms. The limit covers the whole call: with ms 100 and 30 spent running sends, 70
            // remain.
            DWORD elapsed = GetTickCount() - start;
            wait = elapsed >= ms ? 0 : ms - elapsed;
        }
        // The event comes first, so it wins when both are signalled. Index 1 means a send came in
        // and the loop pumps again; timeout and failure are returned as they are.
        HANDLE handles[2] = {event, self->sendArrived};
        DWORD r = WaitForMultipleObjects(2, handles, FALSE, wait);
        if (r != WAIT_OBJECT_0 + 1)
            return r;
    }
}
