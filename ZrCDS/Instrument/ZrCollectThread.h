#pragma once
// The acquisition thread of an instrument: woken by the acquisition timer,
// it pulls the new real-time values into the injection's chromatogram.
#include "ZrTool/ZrTool/CWorkerThread.h"

class ZrInstrument;

class CZrCollectThread : public CWorkerThread {
public:
    explicit CZrCollectThread(ZrInstrument* instrument) : m_pInstrument(instrument) {}
    ~CZrCollectThread() override { Stop(); }

protected:
    void LoopFun() override;

private:
    ZrInstrument* m_pInstrument;
};
