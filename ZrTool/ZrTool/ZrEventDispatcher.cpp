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
    if (pos != list.end())
        list.erase(pos);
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
    const std::vector<ZrEventListener*> snapshot = it->second;
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        ZrEventListener* l = snapshot[i];
        if (i > 0) {
            // Skip a listener erased by an earlier callback (compared by
            // address only: it may have been deleted).
            const auto& live = m_listeners[id];
            if (std::find(live.begin(), live.end(), l) == live.end())
                continue;
        }
        l->m_callback(event);
    }
}
