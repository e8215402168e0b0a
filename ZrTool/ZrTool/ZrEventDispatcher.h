#pragma once
// Events between parts that do not know each other: a dispatcher delivers an
// event to the listeners filed under the id the event names.
#include "ZrTool/ZrTool/ZrLockBase.h"

#include <condition_variable>
#include <functional>
#include <string>
#include <thread>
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
    // the calling thread, with no lock held: a callback may wait for another
    // thread that uses this dispatcher, and may add or erase listeners
    // (itself included). A listener erased before its turn is not called,
    // one added during the delivery gets the next event.
    void DispatchEvent(ZrEvent* event);
    // Removes the first filing of the listener under its current id; does
    // not delete it. When another thread is inside the listener's callback,
    // waits until it has returned (running messages sent to this thread
    // meanwhile), so the caller may delete the listener afterwards.
    void EraseEventListener(ZrEventListener* listener);

private:
    struct Filing {
        ZrEventListener* listener;
        unsigned long long serial;  // tells a filing from a later one at the same address
    };
    struct Call {
        ZrEventListener* listener;
        std::thread::id thread;
    };
    bool IsFiled(const std::string& id, const Filing& filing) const;
    bool IsCalledElsewhere(ZrEventListener* listener) const;

    CRITICAL_SECTION m_lock;  // guards the members below; never held during a callback
    std::unordered_map<std::string, std::vector<Filing>> m_listeners;
    unsigned long long m_nextSerial = 0;
    std::vector<Call> m_calls;  // callbacks under way
    std::condition_variable_any m_callEnded;
};
