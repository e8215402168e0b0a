#pragma once
// The steps of one injection: readiness, start delay, method download,
// auto zero, injection, the wait for the start trigger, acquisition, run
// time and the end of the injection. Each state that works writes the
// task's run-state code, a log line and one audit-trail entry, and asks the
// main window to refresh the task's row.
#include <atomic>
#include <memory>
#include <string>

#include "ZrTool/platform/ZrWinTypes.h"

class IC_Task;
class IC_EventListenerTrigger;
class ZrMethod_Valve6VQ7Plus;
class ZrSubDevice;
class ZrInstrument;
class ZrStateContext;

// Writes the audit-trail entry of a task step.
class ZrTrailTask {
public:
    void SetTask(IC_Task* task, const std::string& text);
};

class ZrState {
public:
    explicit ZrState(ZrStateContext* context) : m_pContext(context) {}
    virtual ~ZrState() = default;
    ZrState(const ZrState&) = delete;
    ZrState& operator=(const ZrState&) = delete;

    virtual bool Enter() { return true; }
    virtual bool IsOver() { return false; }
    virtual ZrState* Next() { return nullptr; }
    virtual std::wstring GetText() { return {}; }

protected:
    IC_Task* Task();
    ZrInstrument* Instrument();
    void SetRunState(int code);
    // Log line, audit entry and the row refresh, with the task's state text.
    void Report();
    // Log line and audit entry with the given text; nothing posted.
    void Report(const std::string& text);
    // Context code 5, task state 5 when asked, the run-state code, Report.
    void Fail(int code, bool taskException);
    // The task method's first six-port-valve part when it is a VQ7Plus
    // valve's, else null.
    ZrMethod_Valve6VQ7Plus* VQ7PlusValvePart();
    // The per-pump of the instrument's VQ7Plus device, or null.
    ZrSubDevice* PerPump();
    // The task's volume against the range of the instrument's injection;
    // outside it, the reason is logged and written to the trail.
    bool InjectVolInRange();

    ZrStateContext* m_pContext;
    ZrTrailTask m_trail;
};

// Waits on the process clock.
class ZrState_CommonTimer : public ZrState {
public:
    using ZrState::ZrState;

protected:
    bool IsTimeUp();
    DWORD m_start = 0;
    int m_wait = 0;  // seconds
};

class ZrState_CanRun : public ZrState {
public:
    using ZrState::ZrState;
    bool Enter() override;
    bool IsOver() override;
    ZrState* Next() override;

private:
    DWORD m_start = 0;
};

class ZrState_StartTimer : public ZrState_CommonTimer {
public:
    ZrState_StartTimer(ZrStateContext* context, int waitSeconds);
    bool Enter() override;
    bool IsOver() override;
    ZrState* Next() override;
};

class ZrState_SendMed : public ZrState {
public:
    using ZrState::ZrState;
    bool Enter() override;
    bool IsOver() override { return true; }
    ZrState* Next() override;
};

class ZrState_Zero : public ZrState_CommonTimer {
public:
    explicit ZrState_Zero(ZrStateContext* context);
    bool Enter() override;
    bool IsOver() override;
    ZrState* Next() override;

private:
    bool m_bAutoZero = false;
};

class ZrState_PerformInjection : public ZrState {
public:
    using ZrState::ZrState;
    bool Enter() override;
    bool IsOver() override;
    ZrState* Next() override;
};

class ZrState_WaitStart : public ZrState {
public:
    // afterInjection: the injection-to-trigger limit applies.
    ZrState_WaitStart(ZrStateContext* context, bool afterInjection);
    ~ZrState_WaitStart() override;
    bool Enter() override;
    bool IsOver() override;
    ZrState* Next() override;

protected:
    std::unique_ptr<IC_EventListenerTrigger> m_listener;
    std::atomic<bool> m_bStarted{false};

private:
    bool m_afterInjection;
    DWORD m_start = 0;
};

class ZrState_Start : public ZrState {
public:
    using ZrState::ZrState;
    bool Enter() override;
    bool IsOver() override { return true; }
    ZrState* Next() override;
};

class ZrState_Timer : public ZrState {
public:
    ZrState_Timer(ZrStateContext* context, int waitSeconds) : ZrState(context), m_wait(waitSeconds) {}
    bool Enter() override;
    bool IsOver() override;
    ZrState* Next() override;

private:
    bool m_bRunning = false;
    DWORD m_start = 0;
    int m_wait;
};

class ZrState_Finish : public ZrState {
public:
    using ZrState::ZrState;
    bool Enter() override;
    bool IsOver() override;
    ZrState* Next() override;
};

// The per-pump path of a VQ7Plus valve in manual mode: the user confirms
// the first injection of a task, the per-pump injects, and after the last
// injection the user confirms a wash. The questions are sent to the main
// window (WM_MANUAL_INJECT) and the run-state thread waits for the answer.
class ZrState_ManualInject : public ZrState {
public:
    using ZrState::ZrState;
    bool Enter() override;
    bool IsOver() override { return true; }
    ZrState* Next() override;
};

class ZrState_StartTimerVQ7Plus : public ZrState_StartTimer {
public:
    using ZrState_StartTimer::ZrState_StartTimer;
    ZrState* Next() override;
};

class ZrState_SendMedVQ7Plus : public ZrState_SendMed {
public:
    using ZrState_SendMed::ZrState_SendMed;
    ZrState* Next() override;
};

class ZrState_ZeroVQ7Plus : public ZrState_Zero {
public:
    using ZrState_Zero::ZrState_Zero;
    ZrState* Next() override;
};

class ZrState_PerPumpTriger : public ZrState {
public:
    using ZrState::ZrState;
    bool Enter() override;
    bool IsOver() override { return true; }
    ZrState* Next() override;
};

class ZrState_PerPumpWaitStart : public ZrState_WaitStart {
public:
    explicit ZrState_PerPumpWaitStart(ZrStateContext* context) : ZrState_WaitStart(context, true) {}
    ZrState* Next() override;
};

class ZrState_StartVQ7Plus : public ZrState_Start {
public:
    using ZrState_Start::ZrState_Start;
    ZrState* Next() override;
};

class ZrState_TimerVQ7Plus : public ZrState_Timer {
public:
    using ZrState_Timer::ZrState_Timer;
    ZrState* Next() override;
};

class ZrState_FinishVQ7Plus : public ZrState_Finish {
public:
    using ZrState_Finish::ZrState_Finish;
    bool IsOver() override;

private:
    void Wash();
};
