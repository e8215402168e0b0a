/*
 * Drives a run through a chain of state objects. Init takes a private copy of the task's method
 * and arms the run code, the next Loop enters the first state through Do, and later Loops replace
 * a finished state with its successor. The atomic run code decides what each Loop does, and Stop
 * drops the state.
 */
#include "ZrCDS/StateContext/ZrStateContext.h"

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/StateContext/ZrState.h"
#include "ZrTool/platform/ZrTick.h"

ZrStateContext::ZrStateContext(ZrInstrument* instrument) : m_pInstrument(instrument) {}

ZrStateContext::~ZrStateContext() = default;

void ZrStateContext::Init(IC_Task* task)
{
    std::shared_ptr<ZrMethod_Analyse> copy;
    // A null task, or one without a method, leaves the copy null, so the swap below clears the
    // previous run's method.
    if (ZrMethod_Analyse* med = task ? task->GetAnalyseMed() : nullptr) {
        copy = std::make_shared<ZrMethod_Analyse>();
        copy->CopyFrom(med);
    }
    {
        std::lock_guard<std::mutex> lock(m_medLock);
        // The previous method ends up in the local pointer, so this context's share of it is
        // released after the lock is gone.
        m_pMed.swap(copy);
    }
    m_pTask = task;
    // Set last, so a Loop that sees CODE_INIT finds the method and the task in place.
    m_nCode = CODE_INIT;
}

bool ZrStateContext::Do()
{
    m_pState.reset(CreateFirstState());
    const bool ok = m_pState->Enter();
    // A failing first state has set the code itself.
    if (ok)
        m_nCode = CODE_RUNNING;
    else if (m_nCode != CODE_FAILED)
        m_nCode = CODE_FAILED;
    return ok;
}

ZrState* ZrStateContext::CreateFirstState()
{
    return new ZrState_CanRun(this);
}

ZrMethod_Analyse* ZrStateContext::GetMed()
{
    std::lock_guard<std::mutex> lock(m_medLock);
    return m_pMed.get();
}

std::shared_ptr<ZrMethod_Analyse> ZrStateContext::GetRunMed() const
{
    std::lock_guard<std::mutex> lock(m_medLock);
    return m_pMed;
}

bool ZrStateContext::Loop()
{
    switch (m_nCode.load()) {
    case CODE_IDLE:
    case CODE_FINISHED:
        return true;
    case CODE_INIT:
        Do();
        return true;
    case CODE_PAUSED:
    case CODE_FAILED:
        return false;
    default:
        break;
    }
    if (!m_pState)
        return false;
    if (!m_pState->IsOver())
        return true;
    // A null Next keeps the finished state, which is then asked again on the next Loop.
    if (ZrState* next = m_pState->Next()) {
        m_pState.reset(next);
        m_pState->Enter();
    }
    Sleep(0);
    return true;
}

bool ZrStateContext::Stop()
{
    m_nCode = CODE_FINISHED;
    m_pState.reset();
    return true;
}

void ZrStateContextThread::LoopFun()
{
    if (m_pContext)
        m_pContext->Loop();
    Sleep(100);
}
