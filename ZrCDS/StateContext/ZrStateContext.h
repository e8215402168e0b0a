#pragma once
// The run-state machine of one instrument: the context owns the current
// state of one injection; its thread steps it every 100 ms.
//
// Threads: Loop, and every state's Enter, IsOver and Next, run on the
// context's thread. The instrument stops that thread before it touches the
// context (Init, Stop), under its run-control lock, so states are never
// used by two threads. The code and the task are read by other threads
// (IsRunning, the trigger, the sequence thread). The run's method copy is
// read by the acquisition and user-interface threads too: they hold a share
// of it (GetRunMed), so a next run's Init never frees it under them.
#include <atomic>
#include <memory>
#include <mutex>

#include "ZrTool/ZrTool/CWorkerThread.h"

class IC_Task;
class ZrInstrument;
class ZrMethod_Analyse;
class ZrState;
class ZrSubDevice_Detector;

class ZrStateContext {
public:
    enum Code { CODE_IDLE = 0, CODE_INIT = 1, CODE_RUNNING = 2, CODE_PAUSED = 3, CODE_FINISHED = 4, CODE_FAILED = 5 };

    explicit ZrStateContext(ZrInstrument* instrument);
    virtual ~ZrStateContext();
    ZrStateContext(const ZrStateContext&) = delete;
    ZrStateContext& operator=(const ZrStateContext&) = delete;

    virtual void Init(IC_Task* task);
    virtual bool Do();
    bool Loop();
    bool Stop();
    void Pause() { m_nCode = CODE_PAUSED; }

    ZrState* CreateFirstState();
    ZrState* GetState() { return m_pState.get(); }
    IC_Task* GetTask() const { return m_pTask.load(); }
    ZrInstrument* GetInstrument() const { return m_pInstrument; }
    // The run's copy of the task's own method, taken by Init: the run sends
    // and uses it, never the instrument's live method, and a method chosen
    // for the task meanwhile does not reach this run.
    // On the context's own thread; other threads take GetRunMed.
    ZrMethod_Analyse* GetMed();
    // A share of the run's copy, kept alive while the caller holds it.
    std::shared_ptr<ZrMethod_Analyse> GetRunMed() const;
    int GetCode() const { return m_nCode; }
    void SetCode(int code) { m_nCode = code; }

    std::atomic<ZrSubDevice_Detector*> m_pTrigDetector{nullptr};

private:
    std::unique_ptr<ZrState> m_pState;
    ZrInstrument* m_pInstrument;
    std::atomic<int> m_nCode{CODE_IDLE};
    std::atomic<IC_Task*> m_pTask{nullptr};
    // Replaced whole by Init under m_medLock, never changed in place.
    std::shared_ptr<ZrMethod_Analyse> m_pMed;
    mutable std::mutex m_medLock;
};

class ZrStateContextThread : public CWorkerThread {
public:
    explicit ZrStateContextThread(ZrStateContext* context) : m_pContext(context) {}
    ~ZrStateContextThread() override { Stop(); }

protected:
    void LoopFun() override;

private:
    ZrStateContext* m_pContext;
};
