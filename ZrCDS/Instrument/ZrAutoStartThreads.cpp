#include "ZrCDS/Instrument/ZrAutoStartThreads.h"

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWinEvent.h"
#include "ZrTool/platform/ZrWindow.h"

void ZrAutoStartContextThread::LoopFun()
{
    if (m_bStop) {
        Sleep(100);
        return;
    }
    WaitForSingleObject(m_pInstrument->m_hAutoStartEvent, INFINITE);
    if (m_bStop)
        return;
    m_pInstrument->AutoStart_();
}

void ZrTimedStartThread::Arm(unsigned long lengthMs)
{
    m_length = lengthMs;
    m_startTick = ZrTick::GetTickCount();
    m_active = true;
}

void ZrTimedStartThread::LoopFun()
{
    Sleep(100);
    if (!m_active || static_cast<DWORD>(ZrTick::GetTickCount() - static_cast<DWORD>(m_startTick)) <= m_length)
        return;
    // No message box from this thread: connection failures and a leak are
    // logged, and the status line is cleared all the same.
    m_pInstrument->AutoStart(false);
    m_active = false;
    m_pInstrument->m_bTimedStart = false;
    PostMessage(m_pInstrument->m_hMainWnd, WM_AUTOSTART_STATE, reinterpret_cast<WPARAM>(m_pInstrument), 4);
}
