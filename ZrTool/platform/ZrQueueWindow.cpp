/*
 * Gives a thread without a GUI a window handle and a queue of its messages. WaitMessage dispatches
 * what is pending, WindowProc records it, and MessagesPending sets the event that wakes a waiting
 * owner.
 */
#include "ZrTool/platform/ZrQueueWindow.h"

#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWinEvent.h"

ZrQueueWindow::ZrQueueWindow()
{
    m_pending = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hwnd = ZrCreateWindowHandle(this);
}

ZrQueueWindow::~ZrQueueWindow()
{
    ZrDestroyWindowHandle(m_hwnd);
    CloseHandle(m_pending);
}

LRESULT ZrQueueWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    m_received.push_back({msg, wParam, lParam});
    return m_handler ? m_handler(msg, wParam, lParam) : 0;
}

void ZrQueueWindow::MessagesPending()
{
    SetEvent(m_pending);
}

bool ZrQueueWindow::WaitMessage(UINT& msg, WPARAM& wParam, LPARAM& lParam, DWORD ms)
{
    const DWORD start = GetTickCount();
    for (;;) {
        // Runs before the time check, so even ms = 0 delivers what is already pending.
        ZrDispatchMessages(m_hwnd);
        if (!m_received.empty()) {
            // A reference into the queue, so its fields are copied out before pop_front.
            const Message& m = m_received.front();
            msg = m.msg;
            wParam = m.wParam;
            lParam = m.lParam;
            m_received.pop_front();
            return true;
        }
        DWORD wait = INFINITE;
        if (ms != INFINITE) {
            // The unsigned difference stays right when the tick count wraps.
            DWORD elapsed = GetTickCount() - start;
            if (elapsed >= ms)
                return false;
            wait = ms - elapsed;
        }
        ZrWaitPumping(m_pending, wait);
    }
}
