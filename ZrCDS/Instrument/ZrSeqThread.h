#pragma once
// The sequence thread of an instrument: on the end of a task it starts the
// next task or sequence; on a failure it stops what the instrument stops
// itself.
#include "ZrTool/ZrTool/CWorkerThread.h"

class ZrInstrument;

class CZrSeqThread : public CWorkerThread {
public:
    explicit CZrSeqThread(ZrInstrument* instrument) : m_pInstrument(instrument) {}
    ~CZrSeqThread() override { Stop(); }

protected:
    void LoopFun() override;

private:
    ZrInstrument* m_pInstrument;
};
