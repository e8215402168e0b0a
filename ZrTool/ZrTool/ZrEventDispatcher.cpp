#include "ZrTool/ZrTool/ZrEventDispatcher.h"

#include <algorithm>
#include <unordered_set>

ZrEventDispatcher::~ZrEventDispatcher()
{
    std::unordered_set<ZrEventListener*> deleted;
    for (auto& [id, list] : m_listeners)
        for (ZrEventListener* l : list)
            if (deleted.insert(l).second)
                delete l;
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
    m_listeners[listener->m_listenerId].push_back(listener);
}

void ZrEventDispatcher::EraseEventListener(ZrEventListener* listener)
{
    if (!listener)
        return;
    ZrCSLock lock(m_lock);
    auto it = m_listeners.find(listener->m_listenerId);
    if (it == m_listeners.end())
        return;
    auto& list = it->second;
    auto pos = std::find(list.begin(), list.end(), listener);
    if (pos == list.end())
        return;
    list.erase(pos);
    if (m_dispatchDepth > 0)
        m_erasedWhileDispatching.push_back(listener);
}

void ZrEventDispatcher::DispatchEvent(ZrEvent* event)
{
    if (!event)
        return;
    ZrCSLock lock(m_lock);
    const std::string id = event->GetListenerID();
    auto it = m_listeners.find(id);
    if (it == m_listeners.end())
        return;
    // Walk a copy: a callback may add or erase listeners, itself included.
    // A listener erased during this delivery is skipped even when a new one
    // was made at its address.
    const std::vector<ZrEventListener*> snapshot = it->second;
    const std::size_t erasedBefore = m_erasedWhileDispatching.size();
    struct Depth {
        ZrEventDispatcher& d;
        explicit Depth(ZrEventDispatcher& x) : d(x) { ++d.m_dispatchDepth; }
        ~Depth()
        {
            if (--d.m_dispatchDepth == 0)
                d.m_erasedWhileDispatching.clear();
        }
    } depth(*this);
    for (ZrEventListener* l : snapshot) {
        auto erased = m_erasedWhileDispatching.begin() + static_cast<std::ptrdiff_t>(erasedBefore);
        if (std::find(erased, m_erasedWhileDispatching.end(), l) != m_erasedWhileDispatching.end())
            continue;
        l->m_callback(event);
    }
}
