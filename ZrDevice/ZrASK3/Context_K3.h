#pragma once
// ASK3 operations as fixed chains of steps: a context sends its first step
// when started and each further step when the completion frame of the
// current one arrives.
#include <string>
#include <vector>

#include "ZrDevice/ZrASK3/StateK3.h"
#include "ZrTool/platform/ZrWinTypes.h"

class Context_Seq;
class ZrASK3;

class Context_K3 {
public:
    // The wParam of WM_AS_RUN_STATE.
    enum ContextType { Type_Init = 0, Type_MoveSamp = 1, Type_Suck = 2, Type_Inject = 3,
                       Type_Signal = 4, Type_WashPush = 5, Type_Timer = 6 };
    // The lParam of WM_AS_RUN_STATE.
    enum RunState { Run_Started = 1, Run_Finished = 2, Run_SendFailed = 3 };

    explicit Context_K3(ZrASK3& device, ContextType type = Type_Init);
    // Deletes the steps along the chain.
    virtual ~Context_K3();
    Context_K3(const Context_K3&) = delete;
    Context_K3& operator=(const Context_K3&) = delete;

    virtual void Init() {}
    virtual bool Do();
    virtual bool DoNext();
    virtual bool IsOver() { return m_pCur == nullptr; }
    virtual void WaitEvent();
    virtual bool Timer() { return true; }
    // The contexts that follow this one in a sequence.
    virtual void GetHandleContexts(std::vector<Context_K3*>& contexts) {}

    void HandleInput(std::string msg);
    void ReInit();
    void InitState(StateK3* const* steps, int count);
    void InitState(std::vector<StateK3*> steps);
    void UpdateState(RunState state);
    void UpdateTimer(int seconds);
    void StartTimer() {}

    bool IsStarted() const { return m_nStarted != 0; }
    ContextType GetType() const { return m_type; }
    StateK3* GetCur() const { return m_pCur; }
    StateK3* GetFirst() const { return m_pFirst; }
    ZrASK3* GetDevice() const { return m_pDevice; }
    Context_Seq* GetSeq() const { return m_pSeq; }
    void SetSeq(Context_Seq* seq) { m_pSeq = seq; }
    // The manager's window of the sequence; null for a context run alone.
    HWND GetNotifyWnd() const;

protected:
    // Sends the current step, reporting a failure to the sequence's window.
    bool SendCur();

    StateK3* m_pCur = nullptr;
    StateK3* m_pFirst = nullptr;
    ZrASK3* m_pDevice;
    Context_Seq* m_pSeq = nullptr;
    int m_nStarted = 0;
    ContextType m_type;
};

class Context_Init : public Context_K3 {
public:
    explicit Context_Init(ZrASK3& device) : Context_K3(device, Type_Init) {}
    void Init() override;
};

class Context_Wash : public Context_K3 {
public:
    explicit Context_Wash(ZrASK3& device) : Context_K3(device, Type_Init) {}
    void Init() override;
};

class Context_MoveSamp : public Context_K3 {
public:
    Context_MoveSamp(ZrASK3& device, int vial) : Context_K3(device, Type_MoveSamp), m_nVial(vial) {}
    void Init() override;
    void GetHandleContexts(std::vector<Context_K3*>& contexts) override;
    int m_nVial;
};

class Context_Suck : public Context_K3 {
public:
    explicit Context_Suck(ZrASK3& device) : Context_K3(device, Type_Suck) {}
    void Init() override;
    void GetHandleContexts(std::vector<Context_K3*>& contexts) override;
    // Gives the suck step the sequence's cycles started.
    void Update();

private:
    State_Pump* m_pSuck = nullptr;
};

class Context_Inject : public Context_K3 {
public:
    explicit Context_Inject(ZrASK3& device) : Context_K3(device, Type_Inject) {}
    void Init() override;
    void GetHandleContexts(std::vector<Context_K3*>& contexts) override;
};

class Context_Signal : public Context_K3 {
public:
    // kind 2 signal A, 3 signal B.
    Context_Signal(ZrASK3& device, int kind) : Context_K3(device, Type_Signal), m_nKind(kind) {}
    void Init() override;
    void GetHandleContexts(std::vector<Context_K3*>& contexts) override;
    int m_nKind;
};

class Context_Timer : public Context_K3 {
public:
    Context_Timer(ZrASK3& device, int seconds) : Context_K3(device, Type_Timer), m_nSeconds(seconds) {}
    void Init() override;
    void WaitEvent() override {}
    bool Timer() override;
    int m_nSeconds;
};

class Context_WashPushSampler : public Context_K3 {
public:
    explicit Context_WashPushSampler(ZrASK3& device) : Context_K3(device, Type_WashPush) {}
    void Init() override;

protected:
    void AddPushSampler(std::vector<StateK3*>& steps);
    void AddWash(std::vector<StateK3*>& steps);
    // Push sample, and the repeat push for several injections per vial in mode 20.
    void AddPush(std::vector<StateK3*>& steps);
};

class Context_WashPushSampler_Qtn : public Context_WashPushSampler {
public:
    explicit Context_WashPushSampler_Qtn(ZrASK3& device) : Context_WashPushSampler(device) {}
    void Init() override;
};

class Context_Debug : public Context_K3 {
public:
    Context_Debug(ZrASK3& device, int mode, int n) : Context_K3(device, Type_Init), m_nMode(mode), m_nN(n) {}
    void Init() override;
    bool DoNext() override;
    // The pause after each vial move ends early when this event is set.
    void SetAbortEvent(HANDLE event) { m_hAbort = event; }

    int m_nMode;
    int m_nN;

private:
    HANDLE m_hAbort = nullptr;
};
