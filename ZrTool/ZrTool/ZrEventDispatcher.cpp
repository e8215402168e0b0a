/*
 * Delivers events to listeners filed by id, while other threads may add or erase them.
 * DispatchEvent copies the list, then for each filing checks under the lock that it still stands
 * and notes the call in m_calls before running the callback unlocked. EraseEventListener removes
 * the filing and waits until m_calls shows no other thread inside that listener.
 */
#include "ZrTool/ZrTool/ZrEventDispatcher.h"

#include "ZrTool/platform/ZrWindow.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <unordered_set>

namespace {
// How often an erase that waits for a callback runs the messages sent to
// its thread (the callback may be sending one).
constexpr auto kErasePumpPeriod = std::chrono::milliseconds(10);
}

ZrEventDispatcher::~ZrEventDispatcher()
{
    // A listener may be filed more than once, so the set keeps it from being deleted twice.
    std::unordered_set<ZrEventListener*> deleted;
    for (auto& [id, list] : m_listeners)
        for (const Filing& f : list)
            if (deleted.insert(f.listener).second)
                delete f.listener;
}

ZrEventDispatcher& ZrEventDispatcher::GetInstance()
{
    static ZrEventDispatcher instance;
    return instance;
}

void ZrEventDispatcher::AddEventListener(ZrEventListener* listener)
{
    if (!listener)
        return;
    ZrCSLock lock(m_lock);
    m_listeners[listener->m_listenerId].push_back(Filing{listener, ++m_nextSerial});
}

// Compares serials and not addresses, because a new listener may lie where an erased one was. The
// caller holds m_lock.
bool ZrEventDispatcher::IsFiled(const std::string& id, const Filing& filing) const
{
    auto it = m_listeners.find(id);
    if (it == m_listeners.end())
        return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const Filing& f) {
        return f.serial == filing.serial;
    });
}

bool ZrEventDispatcher::IsCalledElsewhere(ZrEventListener* listener) const
{
    const std::thread::id self = std::this_thread::get_id();
    return std::any_of(m_calls.begin(), m_calls.end(), [&](const Call& c) {
        return c.listener == listener && c.thread != self;
    });
}

void ZrEventDispatcher::EraseEventListener(ZrEventListener* listener)
{
    if (!listener)
        return;
    std::unique_lock<CRITICAL_SECTION> lock(m_lock);
    // Looks under the id the listener has now, so the id must not change between adding and
    // erasing.
    auto it = m_listeners.find(listener->m_listenerId);
    if (it == m_listeners.end())
        return;
    auto& list = it->second;
    auto pos = std::find_if(list.begin(), list.end(), [&](const Filing& f) { return f.listener == listener; });
    if (pos == list.end())
        return;
    // The filing goes before the wait, so no new call can start from it. The iterators must not be
    // used once the lock has been released below.
    list.erase(pos);
    // A callback of it running on this thread (it erases itself) is no
    // reason to wait; one on another thread may be sending to this one.
    while (IsCalledElsewhere(listener)) {
        m_callEnded.wait_for(lock, kErasePumpPeriod);
        // Released while messages run, since their handlers may use this dispatcher; the loop then
        // tests m_calls afresh.
        lock.unlock();
        ZrPumpSentMessages();
        lock.lock();
    }
}

void ZrEventDispatcher::DispatchEvent(ZrEvent* event)
{
    if (!event)
        return;
    const std::string id = event->GetListenerID();
    std::vector<Filing> snapshot;
    {
        ZrCSLock lock(m_lock);
        auto it = m_listeners.find(id);
        if (it == m_listeners.end())
            return;
        // A copy, because callbacks and other threads may change the list during the delivery.
        snapshot = it->second;
    }
    for (const Filing& f : snapshot) {
        {
            ZrCSLock lock(m_lock);
            // Check and entry in m_calls share one hold of the lock. Otherwise an erase could slip
            // between them, see no call and let its caller delete a listener about to be called.
            if (!IsFiled(id, f))
                continue;
            m_calls.push_back(Call{f.listener, std::this_thread::get_id()});
        }
        // Ends the call also when the callback throws.
        struct CallEnd {
            ZrEventDispatcher& d;
            ~CallEnd()
            {
                ZrCSLock lock(d.m_lock);
                const std::thread::id self = std::this_thread::get_id();
                // Searched from the back: when a callback dispatches another event, the inner call
                // ends first and is this thread's latest entry.
                auto c = std::find_if(d.m_calls.rbegin(), d.m_calls.rend(),
                                      [&](const Call& x) { return x.thread == self; });
                if (c != d.m_calls.rend())
                    d.m_calls.erase(std::next(c).base());
                d.m_callEnded.notify_all();
            }
        } end{*this};
        f.listener->m_callback(event);
    }
}
