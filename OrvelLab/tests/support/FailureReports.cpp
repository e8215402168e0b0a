/*
 * Builds an event on the caller's stack and has a short-lived thread dispatch it, so handlers
 * called directly by the dispatcher run off the caller's thread.
 */
#include "OrvelLab/tests/support/FailureReports.h"

#include <thread>

#include "ZrCDS/ZrChromatogram/IC_ChromEvents.h"
#include "ZrDBTool/db/ZrEvent_DBException.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"

namespace failurereports {
namespace {

void OnWorker(ZrEvent* event)
{
    std::thread worker([event] { ZrEventDispatcher::GetInstance().DispatchEvent(event); });
    // The event belongs to the caller's stack, so it must outlive the dispatch; a handler that
    // blocks waiting for the calling thread would deadlock here.
    worker.join();
}

}  // namespace

void DBExceptionOnWorker(const std::string& error)
{
    ZrEvent_DBException event(error);
    OnWorker(&event);
}

void FalsifyOnWorker(const std::string& text)
{
    ZrEvent_Falsify event(text);
    OnWorker(&event);
}

}  // namespace failurereports
