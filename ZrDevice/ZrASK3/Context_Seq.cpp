/*
 * Runs the injection cycles of one sequence through a list of active step contexts, m_active.
 * Start builds the contexts and lists the move context; Loop starts listed contexts that have not
 * begun, and HandleInput passes completion frames to them and replaces a finished one with its
 * successors. When the list runs empty, the next cycle begins or m_nRunState becomes 2. The list
 * only borrows its pointers, since Init creates the contexts and UnInit deletes them. Init reads
 * settings such as m_nVial and m_nTimerSeconds, so they must be set before Start.
 */
#include "ZrDevice/ZrASK3/Context_Seq.h"

#include <algorithm>

#include "ZrDevice/ZrASK3/ZrK3Mgr.h"
#include "ZrTool/platform/ZrWindow.h"

Context_Seq::Context_Seq(ZrASK3& device) : m_pDevice(&device) {}

Context_Seq::~Context_Seq()
{
    UnInit();
}

HWND Context_Seq::GetNotifyWnd() const
{
    return m_pMgr ? m_pMgr->GetHwnd() : nullptr;
}

void Context_Seq::PostToMgr(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // This test is enough for UpdateState. Callers that send the task name test m_pMgr themselves,
    // because building their arguments already dereferences it.
    if (m_pMgr)
        PostMessage(m_pMgr->GetHwnd(), msg, wParam, lParam);
}

void Context_Seq::Init()
{
    UnInit();
    m_pMoveSamp = new Context_MoveSamp(*m_pDevice, m_nVial);
    m_pWashPush = new Context_WashPushSampler_Qtn(*m_pDevice);
    m_pInject = new Context_Inject(*m_pDevice);
    m_pTimer = new Context_Timer(*m_pDevice, m_nTimerSeconds);
    m_pSignal = new Context_Signal(*m_pDevice, m_nSignalKind);
    m_pSuck = new Context_Suck(*m_pDevice);
    for (Context_K3* c : std::initializer_list<Context_K3*>{m_pMoveSamp, m_pWashPush, m_pInject, m_pTimer,
                                                            m_pSignal, m_pSuck}) {
        // The sequence is set first so that a context can already reach it while its own Init
        // runs.
        c->SetSeq(this);
        c->Init();
    }
}

void Context_Seq::UnInit()
{
    delete m_pWashPush;
    delete m_pMoveSamp;
    delete m_pInject;
    delete m_pSuck;
    delete m_pSignal;
    delete m_pTimer;
    // Nulling makes a second UnInit harmless and lets ReInit and Timer see that no contexts exist.
    m_pWashPush = nullptr;
    m_pMoveSamp = nullptr;
    m_pInject = nullptr;
    m_pSuck = nullptr;
    m_pSignal = nullptr;
    m_pTimer = nullptr;
}

void Context_Seq::ReInit()
{
    for (Context_K3* c : std::initializer_list<Context_K3*>{m_pMoveSamp, m_pInject, m_pSuck, m_pSignal,
                                                            m_pTimer, m_pWashPush})
        if (c)
            c->ReInit();
}

// Posts the count before raising it. With m_nLoopCount 3 and a count from 0, Start posts 0,
// LoopNext posts 1 and 2, and the next LoopNext finds 3 >= 3 and returns false.
void Context_Seq::Start()
{
    Init();
    if (m_pMgr)
        PostToMgr(WM_AS_LOOP_STATE, reinterpret_cast<WPARAM>(m_pMgr->GetCurTaskName().c_str()),
                  m_nLoopStarted);
    ZrCSLock guard(m_lock);
    m_active.push_back(m_pMoveSamp);
    ++m_nLoopStarted;
    m_nRunState = 1;
}

bool Context_Seq::LoopNext()
{
    if (m_nLoopStarted >= m_nLoopCount)
        return false;
    if (m_pMgr)
        PostToMgr(WM_AS_LOOP_STATE, reinterpret_cast<WPARAM>(m_pMgr->GetCurTaskName().c_str()),
                  m_nLoopStarted);
    ReInit();
    if (m_pSuck)
        m_pSuck->Update();
    ZrCSLock guard(m_lock);
    // Later cycles reuse the contexts after ReInit. Mode 20 moves to the vial again; other modes
    // begin directly with the suck.
    m_active.push_back(m_nMode == 20 ? static_cast<Context_K3*>(m_pMoveSamp)
                                     : static_cast<Context_K3*>(m_pSuck));
    ++m_nLoopStarted;
    return true;
}

bool Context_Seq::Loop()
{
    Timer();
    std::vector<Context_K3*> toStart;
    {
        ZrCSLock guard(m_lock);
        for (Context_K3* c : m_active)
            if (!c->IsStarted())
                toStart.push_back(c);
    }
    // Started outside the list's lock: Do waits for the step event. The
    // manager's lock keeps the task thread out meanwhile.
    for (Context_K3* c : toStart)
        c->Do();
    ZrCSLock guard(m_lock);
    return !m_active.empty();
}

// The caller holds m_lock and LoopNext enters it again, which a critical section allows on the
// same thread.
void Context_Seq::EndCycleIfIdle()
{
    if (m_active.empty() && !LoopNext())
        m_nRunState = 2;
}

void Context_Seq::Timer()
{
    if (m_nRunState == 2 || !m_pTimer)
        return;
    if (!m_pTimer->Timer())
        return;
    // The timer step accepts no frame, so the timer context leaves the list here and not in
    // HandleInput.
    if (!m_pTimer->IsOver())
        return;
    ZrCSLock guard(m_lock);
    auto it = std::find(m_active.begin(), m_active.end(), static_cast<Context_K3*>(m_pTimer));
    if (it != m_active.end())
        m_active.erase(it);
    EndCycleIfIdle();
}

void Context_Seq::HandleInput(std::string msg)
{
    // Iterates over a copy because DeleteAddContexts changes m_active; successors added here first
    // see the next frame.
    const std::vector<Context_K3*> active = GetActive();
    bool ended = false;
    for (Context_K3* c : active) {
        // A context that finished while the manager held it is handed over
        // now; the timer leaves the list by itself.
        const bool heldOver = c->IsOver() && c != m_pTimer;
        StateK3* step = c->GetCur();
        if (!heldOver) {
            if (!step || !step->IsOver(msg))
                continue;
            c->DoNext();
            if (!c->IsOver())
                continue;
        }
        ended = true;
        // During a hold the finished context stays listed, and a later call hands it over through
        // heldOver whatever frame arrives.
        if (m_pMgr && m_pMgr->m_bHold) {
            m_pMgr->SetEventOneOverWhenError();
            return;
        }
        std::vector<Context_K3*> next;
        c->GetHandleContexts(next);
        DeleteAddContexts(c, next);
    }
    if (ended) {
        ZrCSLock guard(m_lock);
        EndCycleIfIdle();
    }
}

void Context_Seq::DeleteAddContexts(Context_K3* done, std::vector<Context_K3*> successors)
{
    // Removal and insertion share one lock, so Loop cannot see an empty list between a context and
    // its successors.
    ZrCSLock guard(m_lock);
    auto it = std::find(m_active.begin(), m_active.end(), done);
    if (it != m_active.end())
        m_active.erase(it);
    m_active.insert(m_active.end(), successors.begin(), successors.end());
}

void Context_Seq::NextContext()
{
    ZrCSLock guard(m_lock);
    if (!LoopNext())
        m_nRunState = 2;
}

std::vector<Context_K3*> Context_Seq::GetActive()
{
    ZrCSLock guard(m_lock);
    return m_active;
}

void Context_Seq::UpdateStartState()
{
    if (m_pMgr)
        PostToMgr(WM_AS_START_STATE, reinterpret_cast<WPARAM>(m_pMgr->GetCurTaskName().c_str()), 1);
}

void Context_Seq::UpdateState(Context_K3::ContextType type, Context_K3::RunState state)
{
    PostToMgr(WM_AS_RUN_STATE, static_cast<WPARAM>(type), state);
}

void Context_Seq::UpdateTimer(int seconds)
{
    if (m_pMgr)
        PostToMgr(WM_AS_TIMER, reinterpret_cast<WPARAM>(m_pMgr->GetCurTaskName().c_str()), seconds);
}
