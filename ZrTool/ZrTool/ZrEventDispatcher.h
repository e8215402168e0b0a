#pragma once
// Events between parts that do not know each other: a dispatcher delivers an
// event to the listeners filed under the id the event names.
#include "ZrTool/ZrTool/ZrLockBase.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class ZrEvent {
public:
    ZrEvent() = default;
    virtual ~ZrEvent() = default;
    // Id of the listeners that receive the event; by convention the class
    // name of its listener class.
    virtual std::string GetListenerID() { return std::string(); }
};

class ZrEventListener {
public:
    ZrEventListener() = default;
    virtual ~ZrEventListener() = default;

    std::string m_listenerId;
    std::function<void(ZrEvent*)> m_callback;
};

class ZrEventDispatcher {
public:
    ZrEventDispatcher() = default;
    // Deletes the listeners still filed, each once.
    ~ZrEventDispatcher();
    ZrEventDispatcher(const ZrEventDispatcher&) = delete;
    ZrEventDispatcher& operator=(const ZrEventDispatcher&) = delete;

    // The process-wide dispatcher.
    static ZrEventDispatcher& GetInstance();

    // Files the listener under its current id, after those already there.
    void AddEventListener(ZrEventListener* listener);
    // Calls the listeners of the event's id in the order they were added, on
    // the calling thread. A callback may add or erase listeners of this
    // dispatcher (itself included): a listener erased before its turn is not
    // called, one added during the delivery gets the next event.
    void DispatchEvent(ZrEvent* event);
    // Removes the first filing of the listener under its current id; does
    // not delete it.
    void EraseEventListener(ZrEventListener* listener);

private:
    std::unordered_map<std::string, std::vector<ZrEventListener*>> m_listeners;
    CRITICAL_SECTION m_lock;
    int m_dispatchDepth = 0;  // deliveries under way on the locking thread
    std::vector<ZrEventListener*> m_erasedWhileDispatching;
};
