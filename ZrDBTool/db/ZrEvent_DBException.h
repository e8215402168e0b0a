#pragma once
// The event by which the pool reports a statement that failed for good, and
// the listener class the programs file for it.
#include "ZrTool/ZrTool/ZrEventDispatcher.h"

#include <string>

class ZrEvent_DBException : public ZrEvent {
public:
    explicit ZrEvent_DBException(const std::string& error) : m_error(error) {}
    ZrEvent_DBException(const ZrEvent_DBException&) = default;
    ZrEvent_DBException(ZrEvent_DBException&&) = default;
    ZrEvent_DBException& operator=(const ZrEvent_DBException&) = default;
    ZrEvent_DBException& operator=(ZrEvent_DBException&&) = default;
    ~ZrEvent_DBException() override = default;

    // "IC_EventListenerDBException"
    std::string GetListenerID() override;

    // The client library's error text of the failed statement (may be "").
    std::string m_error;
};

class IC_EventListenerDBException : public ZrEventListener {
public:
    IC_EventListenerDBException();
    IC_EventListenerDBException(const IC_EventListenerDBException&) = default;
    IC_EventListenerDBException& operator=(const IC_EventListenerDBException&) = default;
    ~IC_EventListenerDBException() override = default;
};
