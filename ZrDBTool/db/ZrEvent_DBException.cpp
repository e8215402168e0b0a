/*
 * Gives the event and its listener one shared id, so the two match.
 */
#include "ZrDBTool/db/ZrEvent_DBException.h"

namespace {
const char kListenerId[] = "IC_EventListenerDBException";
}

std::string ZrEvent_DBException::GetListenerID()
{
    return kListenerId;
}

IC_EventListenerDBException::IC_EventListenerDBException()
{
    m_listenerId = kListenerId;
}
