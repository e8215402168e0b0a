#pragma once
// The two worker threads of an instrument's automatic start: the one that
// sends the start commands, and the countdown of a timed start.
#include <atomic>

#include "ZrTool/ZrTool/CWorkerThread.h"

class ZrInstrument;

class ZrAutoStartContextThread : public CWorkerThread {
public:
    explicit ZrAutoStartContextThread(ZrInstrument* instrument) : m_pInstrument(instrument) {}
    ~ZrAutoStartContextThread() override { Stop(); }

    std::atomic<bool> m_bStop{false};

protected:
    void LoopFun() override;

private:
    ZrInstrument* m_pInstrument;
};

class ZrTimedStartThread : public CWorkerThread {
public:
    explicit ZrTimedStartThread(ZrInstrument* instrument) : m_pInstrument(instrument) {}
    ~ZrTimedStartThread() override { Stop(); }

    void Arm(unsigned long lengthMs);
    unsigned long GetStartTick() const { return m_startTick; }
    unsigned long GetLength() const { return m_length; }
    bool IsActive() const { return m_active; }

protected:
    void LoopFun() override;

private:
    ZrInstrument* m_pInstrument;
    std::atomic<unsigned long> m_length{0};
    std::atomic<unsigned long> m_startTick{0};
    std::atomic<bool> m_active{false};
};
