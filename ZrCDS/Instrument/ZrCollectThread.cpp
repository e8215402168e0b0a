#include "ZrCDS/Instrument/ZrCollectThread.h"

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrTool/platform/ZrWinEvent.h"

void CZrCollectThread::LoopFun()
{
    // A time-out keeps Stop from waiting long once the timer is gone.
    if (WaitForSingleObject(m_pInstrument->m_hCollectEvent, 1000) != WAIT_OBJECT_0)
        return;
    m_pInstrument->Collect();
}
