#pragma once
// What a whole sample run on the simulator needs besides the system: the
// instrument as the workstation finds it; the detector points the simulator
// sent, run by run, read from its frame log; the audit texts of a task that
// ran to its end; and headless stand-ins for the windows the instrument
// tells about its runs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrTool/platform/ZrWinTypes.h"
#include "tools/zrsim/client/ZrSimClient.h"

class IC_Seq;
class ZrInstrument;

namespace runkit {

// The detector's run-buffer points of each armed run (a write of 2 to
// register 5301 arms the next run) as the simulator answered the reads of
// the point window; runs that were never read are left out.
std::vector<std::vector<double>> SimRunPoints(const std::vector<ZrSimFrame>& frames);

// Instrument "IC-1" with one device per simulator module (over TCP) and
// the analysis method "阴离子", stored as the instrument dialog stores it,
// then loaded back by the instrument manager (which gets mainWnd) and
// connected, as the workstation does at its start. Null, with error, when
// a step fails.
ZrInstrument* StoreAndLoadInstrument(const ZrSimProcess& sim, const std::vector<std::string>& moduleIds,
                                     HWND mainWnd, std::string& methodGuid, std::string& error);

// Stops every task of seq still on the instrument, takes the instrument out
// of the manager and deletes it; instrument is null after.
void CloseInstrument(ZrInstrument*& instrument, IC_Seq* seq);

// The audit-trail texts of a task whose injections all ran to their end,
// in order: every run state of each injection, the end of each injection
// reported once more when it is over, and the task's end after the last.
std::vector<std::string> FinishedTrail(int injections);

// Keeps every message that reaches a window stand-in, in order, whoever
// pumps it, and hands each to an action (the window's answer to a sent
// message). Test thread only; the window must outlive the log.
class WindowLog {
public:
    using Action = std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)>;

    explicit WindowLog(ZrQueueWindow& window);
    ~WindowLog();
    WindowLog(const WindowLog&) = delete;
    WindowLog& operator=(const WindowLog&) = delete;

    void SetAction(Action action) { m_action = std::move(action); }
    // Delivers what is pending; the action runs here.
    void Pump();
    std::vector<WPARAM> WParams(UINT msg) const;
    std::vector<LPARAM> LParams(UINT msg) const;

private:
    struct Message {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    template <class T>
    std::vector<T> Select(UINT msg, T Message::*field) const
    {
        std::vector<T> out;
        for (const Message& m : m_messages)
            if (m.msg == msg)
                out.push_back(m.*field);
        return out;
    }

    ZrQueueWindow& m_window;
    Action m_action;
    std::vector<Message> m_messages;
};

// The workstation frame's part in a run, for a main-window stand-in: a
// failed run is stopped with task state 5 (the frame does so through the
// sequence's document), except after an empty vial, where the sequence goes
// on by itself, and a cancelled manual injection, which the sequence thread
// stops. The manual-injection questions get injectAnswers in order (1 once
// they run out); the wash question gets 1. Clear the action before the
// instrument goes.
WindowLog::Action MainFrameActions(ZrInstrument* instrument, std::vector<LRESULT> injectAnswers = {});

} // namespace runkit
