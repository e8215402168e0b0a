#pragma once
// One sample run of the ASK3 controller: chains the step contexts of an
// injection cycle (move to vial, suck, inject, signal, then timer and wash)
// and repeats the cycle for the sample's injections.
//
// Threads: the manager's poll thread (Start, Loop, Timer, UnInit) and task
// thread (HandleInput) call it only under the manager's context lock.
#include <string>
#include <vector>

#include "ZrDevice/ZrASK3/Context_K3.h"
#include "ZrTool/ZrTool/ZrLockBase.h"

class ZrK3Mgr;

class Context_Seq {
public:
    explicit Context_Seq(ZrASK3& device);
    virtual ~Context_Seq();
    Context_Seq(const Context_Seq&) = delete;
    Context_Seq& operator=(const Context_Seq&) = delete;

    virtual void Init();
    virtual void UnInit();
    virtual void ReInit();
    virtual void Start();
    virtual bool LoopNext();
    // Starts the active contexts not yet started; true while any is active.
    virtual bool Loop();
    virtual void Timer();
    virtual void UpdateStartState();

    void HandleInput(std::string msg);
    void DeleteAddContexts(Context_K3* done, std::vector<Context_K3*> successors);
    void NextContext();
    bool IsOver() const { return m_nRunState == 2; }
    void UpdateState(Context_K3::ContextType type, Context_K3::RunState state);
    void UpdateTimer(int seconds);
    // The manager's window; null without a manager.
    HWND GetNotifyWnd() const;
    std::vector<Context_K3*> GetActive();

    std::string m_strName;
    std::string m_strText2;
    int m_nRunState = 0;
    int m_nLoopStarted = 0;
    int m_nLoopCount = 0;
    int m_nTimerSeconds = 0;
    int m_nVial = 0;
    std::string m_strText3;
    int m_nMode = 0;
    int m_nWashSpeed = 0;
    int m_nWashCount = 0;
    int m_nWashVol = 0;
    int m_nSignalKind = 2;
    int m_nSampleVol = 0;
    int m_nSpare = 1;

    Context_WashPushSampler_Qtn* m_pWashPush = nullptr;
    Context_MoveSamp* m_pMoveSamp = nullptr;
    Context_Inject* m_pInject = nullptr;
    Context_Suck* m_pSuck = nullptr;
    Context_Signal* m_pSignal = nullptr;
    Context_Timer* m_pTimer = nullptr;

    std::vector<Context_K3*> m_active;
    ZrASK3* m_pDevice;
    ZrK3Mgr* m_pMgr = nullptr;
    CRITICAL_SECTION m_lock;

private:
    void PostToMgr(UINT msg, WPARAM wParam, LPARAM lParam);
    // With the lock held: when the active list is empty and no cycle
    // follows, the run is over.
    void EndCycleIfIdle();
};
