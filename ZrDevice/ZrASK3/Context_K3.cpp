/*
 * Runs ASK3 operations as linked lists of steps. A derived Init creates the steps and InitState
 * links them; Do sends the first, and HandleInput moves on when a frame completes the current one.
 * Start, end and send failure go to the Context_Seq, if one is set. GetHandleContexts names the
 * successors there: move, suck, inject, signal, then timer and wash.
 */
#include "ZrDevice/ZrASK3/Context_K3.h"

#include "ZrDevice/ZrASK3/Context_Seq.h"
#include "ZrDevice/ZrASK3/ZrASK3.h"
#include "ZrDevice/ZrASK3/ZrK3Mgr.h"
#include "ZrTool/platform/ZrWinEvent.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWindow.h"

namespace {
constexpr DWORD kDebugPauseMs = 10000;
}

Context_K3::Context_K3(ZrASK3& device, ContextType type) : m_pDevice(&device), m_type(type) {}

Context_K3::~Context_K3()
{
    // Starts at m_pFirst because m_pCur moves along the chain and is null after the last step.
    StateK3* step = m_pFirst;
    while (step) {
        StateK3* next = step->m_pNext;
        delete step;
        step = next;
    }
}

HWND Context_K3::GetNotifyWnd() const
{
    return m_pSeq ? m_pSeq->GetNotifyWnd() : nullptr;
}

bool Context_K3::SendCur()
{
    // A device released for shutdown sends nothing more.
    if (m_pDevice->IsReleased() || !m_pCur || !m_pCur->Do()) {
        UpdateState(Run_SendFailed);
        return false;
    }
    return true;
}

bool Context_K3::Do()
{
    // Marked before the wait, so IsStarted is already true while the device is still busy.
    m_nStarted = 1;
    WaitEvent();
    UpdateState(Run_Started);
    return SendCur();
}

// False means either that the chain has ended or that sending failed; only the first leaves m_pCur
// null.
bool Context_K3::DoNext()
{
    if (!m_pCur)
        return false;
    m_pCur = m_pCur->m_pNext;
    if (!m_pCur) {
        UpdateState(Run_Finished);
        return false;
    }
    // Command steps wait until the device is ready for them; a timer step goes ahead without that.
    if (dynamic_cast<State_Timer*>(m_pCur) == nullptr)
        m_pDevice->WaitEvent();
    return SendCur();
}

void Context_K3::WaitEvent()
{
    m_pDevice->WaitEvent();
}

void Context_K3::HandleInput(std::string msg)
{
    // A frame that does not complete the current step is ignored, as is one that comes after the
    // end.
    if (m_pCur && m_pCur->IsOver(msg))
        DoNext();
}

void Context_K3::ReInit()
{
    // The same step objects are used again; only the position and the started mark are reset.
    m_pCur = m_pFirst;
    m_nStarted = 0;
}

void Context_K3::InitState(StateK3* const* steps, int count)
{
    InitState(std::vector<StateK3*>(steps, steps + count));
}

// The context takes ownership, so the steps must come from new and belong to no other chain. The
// null link on the last one is what ends DoNext; an empty list leaves the context over from the
// start.
void Context_K3::InitState(std::vector<StateK3*> steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i]->m_pNext = i + 1 < steps.size() ? steps[i + 1] : nullptr;
        steps[i]->m_pContext = this;
    }
    m_pFirst = steps.empty() ? nullptr : steps.front();
    m_pCur = m_pFirst;
}

void Context_K3::UpdateState(RunState state)
{
    if (m_pSeq)
        m_pSeq->UpdateState(m_type, state);
}

void Context_K3::UpdateTimer(int seconds)
{
    if (m_pSeq && m_pSeq->m_pMgr)
        m_pSeq->m_pMgr->UpdateTimer(seconds);
}

void Context_Init::Init()
{
    InitState({new State_Z(4), new State_Value(0), new State_Pump(8), new State_XY(0),
               new State_XY(3, 1), new State_XY(0)});
}

void Context_Wash::Init()
{
    InitState({new State_Z(4), new State_XY(0), new State_XY(2), new State_Z(5), new State_Value(0),
               new State_Pump(1), new State_Pump(2), new State_Pump(4, 4000), new State_Pump(0),
               new State_Pump(3), new State_Pump(5, 4000), new State_Z(4), new State_XY(0)});
}

void Context_MoveSamp::Init()
{
    InitState({new State_Z(4), new State_XY(0), new State_XY(3, m_nVial), new State_Z(5)});
}

void Context_MoveSamp::GetHandleContexts(std::vector<Context_K3*>& contexts)
{
    if (m_pSeq && m_pSeq->m_pSuck)
        contexts.push_back(m_pSeq->m_pSuck);
}

void Context_Suck::Init()
{
    // The figures are read while the chain is built, so SetSeq has to come before Init; without a
    // sequence they are all 0.
    const int volume = m_pSeq ? m_pSeq->m_nSampleVol : 0;
    const int count = m_pSeq ? m_pSeq->m_nLoopCount : 0;
    const int mode = m_pSeq ? m_pSeq->m_nMode : 0;
    m_pSuck = new State_Pump(6, volume, count, mode);
    InitState({new State_Value(0), new State_Pump(0), new State_Pump(3), m_pSuck});
}

void Context_Suck::GetHandleContexts(std::vector<Context_K3*>& contexts)
{
    if (m_pSeq && m_pSeq->m_pInject)
        contexts.push_back(m_pSeq->m_pInject);
}

void Context_Suck::Update()
{
    // The started count changes after Init, so it is passed on to the existing step. Before Init
    // there is no step and nothing happens.
    if (m_pSuck && m_pSeq)
        m_pSuck->m_nStarted = m_pSeq->m_nLoopStarted;
}

void Context_Inject::Init()
{
    InitState({new State_Value(1)});
}

void Context_Inject::GetHandleContexts(std::vector<Context_K3*>& contexts)
{
    if (m_pSeq && m_pSeq->m_pSignal)
        contexts.push_back(m_pSeq->m_pSignal);
}

void Context_Signal::Init()
{
    // The second step is sent only once the first has been completed by its frame, so 1 always
    // goes out before 0.
    InitState({new State_Value(m_nKind, 1), new State_Value(m_nKind, 0)});
}

void Context_Signal::GetHandleContexts(std::vector<Context_K3*>& contexts)
{
    if (!m_pSeq)
        return;
    if (m_pSeq->m_pTimer)
        contexts.push_back(m_pSeq->m_pTimer);
    // With a loop count of 3, the first two cycles go on to the timer alone and the third adds the
    // wash. Mode 20 adds it in every cycle.
    if (m_pSeq->m_pWashPush && (m_pSeq->m_nLoopStarted >= m_pSeq->m_nLoopCount || m_pSeq->m_nMode == 20))
        contexts.push_back(m_pSeq->m_pWashPush);
}

void Context_Timer::Init()
{
    InitState({new State_Timer(m_nSeconds)});
}

bool Context_Timer::Timer()
{
    // Once the chain is over m_pCur is null, the cast gives null too, and further calls return
    // false. True comes only from the call that finds the time up.
    auto* timer = dynamic_cast<State_Timer*>(m_pCur);
    if (timer && timer->Done()) {
        DoNext();
        return true;
    }
    return false;
}

void Context_WashPushSampler::AddPush(std::vector<StateK3*>& steps)
{
    const int volume = m_pSeq ? m_pSeq->m_nSampleVol : 0;
    const int count = m_pSeq ? m_pSeq->m_nLoopCount : 0;
    const int mode = m_pSeq ? m_pSeq->m_nMode : 0;
    steps.push_back(new State_Pump(0));
    steps.push_back(new State_Pump(3));
    steps.push_back(new State_Pump(7, volume));
    // Mode 20 pushes for the remaining injections as well: volume 20 and count 3 give a push of 20
    // and then one of 40.
    if (mode == 20 && count > 1)
        steps.push_back(new State_Pump(9, (count - 1) * volume));
}

void Context_WashPushSampler::AddPushSampler(std::vector<StateK3*>& steps)
{
    steps.push_back(new State_Z(4));
    steps.push_back(new State_XY(0));
    steps.push_back(new State_XY(1));
    steps.push_back(new State_Z(5));
    AddPush(steps);
}

void Context_WashPushSampler::AddWash(std::vector<StateK3*>& steps)
{
    const int washCount = m_pSeq ? m_pSeq->m_nWashCount : 0;
    const int washVol = m_pSeq ? m_pSeq->m_nWashVol : 0;
    const bool fast = m_pSeq && m_pSeq->m_nWashSpeed != 0;
    // Each round adds six steps, so three washes give 18, and a count of 0 adds none. The speed
    // setting affects only the second step of a round; the fifth is the same either way.
    for (int i = 0; i < washCount; ++i) {
        steps.push_back(new State_Pump(1));
        steps.push_back(new State_Pump(fast ? 2 : 3));
        steps.push_back(new State_Pump(4, washVol));
        steps.push_back(new State_Pump(0));
        steps.push_back(new State_Pump(3));
        steps.push_back(new State_Pump(5, washVol));
    }
}

void Context_WashPushSampler::Init()
{
    // AddWash contains no movement, so the Z and XY steps before it must bring the needle into
    // place first.
    std::vector<StateK3*> steps;
    AddPushSampler(steps);
    steps.push_back(new State_Z(4));
    steps.push_back(new State_XY(6));
    steps.push_back(new State_Z(5));
    AddWash(steps);
    steps.push_back(new State_Z(4));
    steps.push_back(new State_XY(0));
    InitState(steps);
}

void Context_WashPushSampler_Qtn::Init()
{
    // Push and wash both happen at the same XY target, so unlike the base class no move stands
    // between them.
    std::vector<StateK3*> steps{new State_Z(4), new State_XY(0), new State_XY(2), new State_Z(5)};
    AddPush(steps);
    AddWash(steps);
    steps.push_back(new State_Z(4));
    steps.push_back(new State_XY(0));
    InitState(steps);
}

void Context_Debug::Init()
{
    // Mode 2 counts in groups of 15 and takes the first vial of each: 1, 2 and 3 give vials 1, 16
    // and 31.
    const int vial = m_nMode == 2 ? 15 * m_nN - 14 : m_nN;
    std::vector<StateK3*> steps;
    // Seven trips to the vial, each starting from XY(0), and a last return make 15 steps.
    for (int i = 0; i < 7; ++i) {
        steps.push_back(new State_XY(0));
        steps.push_back(new State_XY(3, vial));
    }
    steps.push_back(new State_XY(0));
    InitState(steps);
}

bool Context_Debug::DoNext()
{
    // The pause follows the sending of the move and blocks the caller, HandleInput included. Do
    // sends only the opening XY(0), so every vial move passes through here.
    if (!Context_K3::DoNext())
        return false;
    auto* move = dynamic_cast<State_XY*>(m_pCur);
    if (move && move->m_nKind == 3) {
        // The operator watches the needle over the vial; a stop cuts it short.
        if (m_hAbort)
            WaitForSingleObject(m_hAbort, kDebugPauseMs);
        else
            Sleep(kDebugPauseMs);
    }
    return true;
}
