/*
 * Collects database failure events for tests. The constructor registers a heap listener whose
 * callback appends to m_errors, and the destructor unregisters and deletes it. One mutex covers
 * each access to the list, so events may arrive on another thread than the one that reads them.
 */
#pragma once
// Files an IC_EventListenerDBException on the process-wide dispatcher for
// the length of a scope and keeps the error text of every event it gets.
#include "ZrDBTool/db/ZrEvent_DBException.h"

#include <mutex>
#include <string>
#include <vector>

class DBEventRecorder {
public:
    DBEventRecorder()
    {
        m_listener = new IC_EventListenerDBException();
        m_listener->m_callback = [this](ZrEvent* e) {
            // An event of another type is recorded as a marker text instead of being dropped, so a
            // wrong dispatch shows up in the counts.
            auto* db = dynamic_cast<ZrEvent_DBException*>(e);
            std::lock_guard<std::mutex> lock(m_lock);
            m_errors.push_back(db ? db->m_error : std::string("<not a ZrEvent_DBException>"));
        };
        ZrEventDispatcher::GetInstance().AddEventListener(m_listener);
    }
    ~DBEventRecorder()
    {
        // Unregistering comes first, or the dispatcher would keep a pointer to a deleted listener.
        ZrEventDispatcher::GetInstance().EraseEventListener(m_listener);
        delete m_listener;
    }
    // The callback holds this object's address, so a copy would not receive events and would
    // delete the same listener again.
    DBEventRecorder(const DBEventRecorder&) = delete;
    DBEventRecorder& operator=(const DBEventRecorder&) = delete;

    std::vector<std::string> Errors()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_errors;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_errors.size();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_errors.clear();
    }

private:
    IC_EventListenerDBException* m_listener;
    std::mutex m_lock;
    std::vector<std::string> m_errors;
};
