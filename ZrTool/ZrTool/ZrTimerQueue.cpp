/*
 * Runs timer callbacks one at a time on a single thread, which the first valid CreateTimer starts.
 * The public calls edit m_timers under m_mutex and signal m_wake; Run then looks for the earliest
 * due timer again, releases the lock for the callback and signals m_finished afterwards. m_running
 * holds the timer being called, which lets DeleteTimer wait for it.
 */
#include "ZrTool/ZrTool/ZrTimerQueue.h"

#include "ZrTool/ZrTool/ZrLog.h"

#include <chrono>
#include <system_error>

using Clock = std::chrono::steady_clock;

struct ZrTimerQueue::Timer {
    WAITORTIMERCALLBACK callback;
    void* parameter;
    int periodMs;
    Clock::time_point due;
    bool armed;  // false once a one-shot timer has fired
};

ZrTimerQueue* ZrTimerQueue::GetInstance()
{
    static ZrTimerQueue instance;
    return &instance;
}

ZrTimerQueue::ZrTimerQueue() = default;

// m_quit is set under the lock so that Run cannot test it and then miss the wake-up. If the
// process exits from inside a callback, this runs on the queue's own thread, where join would wait
// for itself; hence the detach.
ZrTimerQueue::~ZrTimerQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_timers.clear();
    }
    m_wake.notify_all();
    // Waits for a running callback.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    else if (m_thread.joinable())
        m_thread.detach();
}

bool ZrTimerQueue::StartThread(bool report)
{
    try {
        // The new thread blocks on m_mutex in Run until CreateTimer releases it.
        m_thread = std::thread([this] { Run(); });
        return true;
    } catch (const std::system_error& e) {
        if (report)
            ZrLogMessage<NullType>("ZrTool\\ZrTimerQueue", 28, ERROR).stream()
                << "CreateTimerQueue error : " << e.code().value();
        return false;
    }
}

int ZrTimerQueue::CreateTimer(HANDLE* timer, WAITORTIMERCALLBACK callback, void* parameter, int periodMs)
{
    if (!timer || !callback || periodMs < 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_hTimerQueue == INVALID_HANDLE_VALUE) {
        // The handle only tells whether the queue was made; null after a
        // failure, when later calls try a thread of their own once more.
        m_hTimerQueue = StartThread(true) ? reinterpret_cast<HANDLE>(this) : nullptr;
    }
    if (!m_thread.joinable() && !StartThread(false))
        return 0;

    auto t = std::make_shared<Timer>();
    t->callback = callback;
    t->parameter = parameter;
    t->periodMs = periodMs;
    t->due = Clock::now() + std::chrono::milliseconds(periodMs);
    t->armed = true;
    // Handles are counted numbers, 0x1000, 0x1004 and so on, not addresses, so a stale handle
    // fails the lookup instead of reaching a freed timer.
    std::uintptr_t id = m_nextId;
    m_nextId += 4;
    m_timers.emplace(id, std::move(t));
    *timer = reinterpret_cast<HANDLE>(id);
    m_wake.notify_all();
    return 1;
}

int ZrTimerQueue::ChangeTimer(HANDLE* timer, int periodMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_hTimerQueue == INVALID_HANDLE_VALUE || !timer || periodMs < 0)
        return 0;
    auto it = m_timers.find(reinterpret_cast<std::uintptr_t>(*timer));
    if (it == m_timers.end())
        return 0;
    // A one-shot that has fired is armed again, even from its own callback, because Run clears
    // armed before the call.
    it->second->periodMs = periodMs;
    it->second->due = Clock::now() + std::chrono::milliseconds(periodMs);
    it->second->armed = true;
    m_wake.notify_all();
    return 1;
}

void ZrTimerQueue::DeleteTimer(HANDLE* timer)
{
    if (!timer || *timer == INVALID_HANDLE_VALUE || *timer == nullptr)
        return;
    std::uintptr_t id = reinterpret_cast<std::uintptr_t>(*timer);
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Erasing first keeps the timer from firing again during the wait. The caller must not
        // hold a lock the callback needs, or both would block.
        m_timers.erase(id);
        // A callback deleting its own timer cannot wait for itself.
        if (m_thread.get_id() != std::this_thread::get_id())
            m_finished.wait(lock, [&] { return m_running != id; });
    }
    *timer = INVALID_HANDLE_VALUE;
}

void ZrTimerQueue::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        std::uintptr_t nextId = 0;
        Timer* next = nullptr;
        for (auto& [id, t] : m_timers) {
            // On equal due times the strict < keeps the smaller handle.
            if (t->armed && (!next || t->due < next->due)) {
                next = t.get();
                nextId = id;
            }
        }
        if (!next) {
            m_wake.wait(lock);
            continue;
        }
        Clock::time_point now = Clock::now();
        if (next->due > now) {
            // A copy: the timer may be deleted while the lock is released.
            const Clock::time_point due = next->due;
            m_wake.wait_until(lock, due);
            continue;
        }
        if (next->periodMs > 0) {
            // With period 100, due 1000 and now 1350, the time 1100 is already past, so the next
            // call is due at 1450; with now 1020 it stays 1100.
            next->due += std::chrono::milliseconds(next->periodMs);
            if (next->due <= now)  // fell behind: no burst of catch-up calls
                next->due = now + std::chrono::milliseconds(next->periodMs);
        } else {
            next->armed = false;
        }
        // Copied out because the timer may be deleted once the lock is released.
        WAITORTIMERCALLBACK callback = next->callback;
        void* parameter = next->parameter;
        m_running = nextId;
        lock.unlock();
        callback(parameter, TRUE);
        lock.lock();
        m_running = 0;
        m_finished.notify_all();
    }
}
