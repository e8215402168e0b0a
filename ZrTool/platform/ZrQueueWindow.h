#pragma once
// A window receiver for code without a GUI and for tests: it records the
// messages delivered to its handle; the owner thread fetches them with
// WaitMessage.
#include "ZrTool/platform/ZrWindow.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class ZrQueueWindow : public ZrWindowReceiver {
public:
    // Result of a message: recorded messages answer what the handler gives
    // (0 without a handler).
    using Handler = std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)>;

    // The handle is owned by the constructing thread.
    ZrQueueWindow();
    ~ZrQueueWindow() override;
    ZrQueueWindow(const ZrQueueWindow&) = delete;
    ZrQueueWindow& operator=(const ZrQueueWindow&) = delete;

    HWND GetHwnd() const { return m_hwnd; }
    // Set before the handle is used by other threads.
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    // Owner thread: delivers what is pending and answers the oldest recorded
    // message, waiting up to ms for one; false on time-out.
    bool WaitMessage(UINT& msg, WPARAM& wParam, LPARAM& lParam, DWORD ms);

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void MessagesPending() override;

private:
    struct Message {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };

    HWND m_hwnd = nullptr;
    HANDLE m_pending = nullptr;  // auto-reset: set by MessagesPending
    Handler m_handler;
    std::deque<Message> m_received;  // touched on the owner thread only
};
