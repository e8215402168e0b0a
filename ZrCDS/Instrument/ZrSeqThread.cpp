#include "ZrCDS/Instrument/ZrSeqThread.h"

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrTool/platform/ZrWinEvent.h"

void CZrSeqThread::LoopFun()
{
    const HANDLE events[3] = {m_pInstrument->m_hTaskExec, m_pInstrument->m_hTaskFinish,
                              m_pInstrument->m_hTaskExecContinue};
    // The time-out lets Stop end the thread while nothing happens.
    const DWORD which = WaitForMultipleObjects(3, events, FALSE, 500);
    // Closing the instrument wakes the thread; it then starts nothing.
    if (m_pInstrument->m_bClosing)
        return;
    if (which == WAIT_OBJECT_0)
        m_pInstrument->DoException2();
    else if (which == WAIT_OBJECT_0 + 1 || which == WAIT_OBJECT_0 + 2)
        m_pInstrument->StartNextTask();
    else if (m_pInstrument->m_bNextHeld)
        m_pInstrument->StartNextTask(true);
}
