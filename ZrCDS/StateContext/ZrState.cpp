/*
 * Carries a task through its injections as a chain of state objects. Enter does a step's work,
 * IsOver can be asked again and again until the step is complete, and Next allocates the following
 * state or returns null to end the chain. The usual path runs from readiness to the finish, which
 * goes back to readiness while injections remain. The states share the context's method, trigger
 * detector and result code, and they write run state and remaining time into the task. A false
 * result alone does not mean failure; the context code does.
 */
#include "ZrCDS/StateContext/ZrState.h"

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/StateContext/ZrStateContext.h"
#include "ZrDeviceFamily/ZrMethod_Valve6VQ7Plus.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/ZrDeviceEvents.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUser/ZrUser/ZrAuditTrail.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"
#include "ZrCDS/StateContext/StateLog.h"

namespace {

constexpr int kModuleSeqTask = 7;

std::string Utf8(const std::wstring& text)
{
    return ZrTool::WideToString(text.c_str());
}

// Process-clock milliseconds since start, wrap-safe.
DWORD Elapsed(DWORD start)
{
    // Unsigned subtraction carries over the wrap: a start of 0xFFFFFF00 and a count of 0x00000100
    // give 0x200, which is 512 ms.
    return static_cast<DWORD>(ZrTick::GetTickCount() - start);
}

}

void ZrTrailTask::SetTask(IC_Task* task, const std::string& text)
{
    auto* entry = new ZrAuditTrail;
    entry->Type = 2;
    entry->OperateModule = kModuleSeqTask;
    entry->ModuleName = ZrUserRight::GetModuleText(static_cast<ZrModuleType>(kModuleSeqTask));
    entry->ClassGuid = task->m_guid;
    // Sequence "S1", task "T3" and text "ok" give "S1-T3 ok"; without a sequence the content
    // begins with the dash, "-T3 ok".
    entry->Content = (task->GetSeq() ? task->GetSeq()->m_name : std::string()) + "-" + task->m_name + " " + text;
    ZrAuditTrailMgr::GetInstance()->AddTrail(entry);
}

IC_Task* ZrState::Task()
{
    return m_pContext->GetTask();
}

ZrInstrument* ZrState::Instrument()
{
    return m_pContext->GetInstrument();
}

void ZrState::SetRunState(int code)
{
    Task()->m_runState = code;
}

void ZrState::Report()
{
    // Callers set the run state before this, so that the text can describe the new step and not
    // the one before.
    Report(Utf8(Task()->GetStateInfo(true)));
    // Posted and not sent, so the run does not wait for the main window to handle it.
    PostMessage(Instrument()->m_hMainWnd, WM_TASK_RECORD_STATE, reinterpret_cast<WPARAM>(Instrument()->GetRunSeq()), 0);
}

void ZrState::Report(const std::string& text)
{
    STATELOG(INFO) << Task()->GetName3() << " " << text;
    m_trail.SetTask(Task(), text);
}

// Records only the reason; setting the run state and failing the task is left to the caller.
bool ZrState::InjectVolInRange()
{
    std::wstring why;
    // The run's copy of the method: the task's own may change meanwhile.
    if (Task()->CheckInjectVol(m_pContext->GetMed(), why))
        return true;
    const std::string text = Utf8(why);
    STATELOG(ERROR) << Task()->GetName3() << " " << text;
    m_trail.SetTask(Task(), text);
    return false;
}

// Records the failure but does not stop the caller, which must itself leave with false or null.
void ZrState::Fail(int code, bool taskException)
{
    if (taskException)
        Task()->SetTaskState(TASK_EXCEPTION);
    SetRunState(code);
    Report();
    // Last, so whoever sees the failure also sees its task state and record.
    m_pContext->SetCode(ZrStateContext::CODE_FAILED);
}

bool ZrState_CommonTimer::IsTimeUp()
{
    const DWORD waitMs = static_cast<DWORD>(m_wait) * 1000u;
    const DWORD elapsed = Elapsed(m_start);
    if (elapsed >= waitMs) {
        Task()->m_remaining = 0;
        return true;
    }
    // Whole seconds, rounded down: a wait of 10 s with 3500 ms gone leaves 6500 ms and shows 6.
    // During the last second it shows 0 although the wait is still on.
    Task()->m_remaining = static_cast<int>((waitMs - elapsed) / 1000u);
    return false;
}

// Readiness: faults are checked again on every pass, and a limit from the
// settings ends a wait that would otherwise never end.
bool ZrState_CanRun::Enter()
{
    SetRunState(4);
    std::string text;
    bool offline = false;
    m_start = ZrTick::GetTickCount();
    if (Instrument()->CanRun(text, offline)) {
        Report();
        return true;
    }
    // CanRun fills in offline, which picks the code: 21 for an offline device, 22 for any other
    // refusal.
    Fail(offline ? 21 : 22, true);
    return false;
}

bool ZrState_CanRun::IsOver()
{
    std::string text;
    bool offline = false;
    if (!Instrument()->CanRun(text, offline)) {
        Fail(offline ? 21 : 22, true);
        return false;
    }
    if (Instrument()->IsReadyRun())
        return true;
    const int limit = ZrInstrument::GetReadyTimeoutMin();
    // A limit of 0 or less turns the timeout off. A limit of 5 minutes ends the wait 300000 ms
    // after Enter.
    if (limit > 0 && Elapsed(m_start) >= static_cast<DWORD>(limit) * 60000u) {
        STATELOG(WARNING) << Task()->GetName3() << " 等待设备空闲超时";
        Instrument()->ExecRun(22);
        Fail(22, true);
    }
    // False stands for both "still waiting" and "timed out"; only the context code tells them
    // apart.
    return false;
}

ZrState* ZrState_CanRun::Next()
{
    // A valve part in manual mode leaves the usual path here, before any start delay is applied.
    ZrMethod_Valve6VQ7Plus* valve = VQ7PlusValvePart();
    if (valve && valve->m_bManual == 1)
        return new ZrState_ManualInject(m_pContext);
    IC_Seq* seq = Task()->GetSeq();
    // The sequence's delay is in minutes, so 2 becomes 120 seconds; a task without a sequence
    // starts at once.
    return new ZrState_StartTimer(m_pContext, seq ? seq->m_delay * 60 : 0);
}

ZrState_StartTimer::ZrState_StartTimer(ZrStateContext* context, int waitSeconds) : ZrState_CommonTimer(context)
{
    m_wait = waitSeconds;
}

bool ZrState_StartTimer::Enter()
{
    // Without a delay the state passes straight through: no run state, no trail entry, and IsOver
    // is true at once.
    if (m_wait == 0)
        return true;
    SetRunState(1);
    // The delay is used up here. ZrState_CanRun::Next reads it again for the next injection, which
    // would otherwise wait once more.
    if (IC_Seq* seq = Task()->GetSeq())
        seq->m_delay = 0;
    m_start = ZrTick::GetTickCount();
    Report();
    return true;
}

bool ZrState_StartTimer::IsOver()
{
    return m_wait == 0 || IsTimeUp();
}

ZrState* ZrState_StartTimer::Next()
{
    return new ZrState_SendMed(m_pContext);
}

bool ZrState_SendMed::Enter()
{
    SetRunState(2);
    std::string refusal;
    const bool ok = Instrument()->SendMethod(m_pContext->GetMed(), &refusal);
    if (!ok) {
        // A set point off its module's range: the run's trail names it.
        if (!refusal.empty()) {
            STATELOG(ERROR) << Task()->GetName3() << " " << refusal;
            m_trail.SetTask(Task(), refusal);
        }
        // Follows the refusal, so the trail holds the exact reason first and the general failure
        // after it.
        Fail(14, true);
        return false;
    }
    Report();
    return true;
}

ZrState* ZrState_SendMed::Next()
{
    return new ZrState_Zero(m_pContext);
}

ZrState_Zero::ZrState_Zero(ZrStateContext* context) : ZrState_CommonTimer(context)
{
    ZrMethod_Analyse* method = context->GetMed();
    if (method == nullptr)
        return;
    // The first detector part that is in use and wants auto zero sets the wait, and the search
    // ends there. With no method or no such part, m_bAutoZero stays false and the state does
    // nothing.
    for (int i = 0; i < method->GetCount(); ++i) {
        auto* part = dynamic_cast<ZrMethod_Detector*>(method->GetMethodAt(i));
        if (part && part->bUse && part->bAutoZero) {
            m_bAutoZero = true;
            m_wait = part->AutoZeroTime;
            return;
        }
    }
}

bool ZrState_Zero::Enter()
{
    if (!m_bAutoZero)
        return true;
    SetRunState(3);
    const bool ok = Instrument()->SendMedAutoZero(m_pContext->GetMed());
    // Taken after the command returns, so the time spent sending it does not shorten the wait.
    m_start = ZrTick::GetTickCount();
    if (!ok) {
        // The task state stays as it is here.
        Fail(15, false);
        return false;
    }
    Report();
    return true;
}

bool ZrState_Zero::IsOver()
{
    return !m_bAutoZero || IsTimeUp();
}

ZrState* ZrState_Zero::Next()
{
    // A baseline sample needs no injection, so the trigger is given here and the wait for it is
    // skipped.
    if (Task()->IsBaseLineSample()) {
        Instrument()->Trigger();
        return new ZrState_Start(m_pContext);
    }
    if (Instrument()->GetSubDeviceAS())
        return new ZrState_PerformInjection(m_pContext);
    // False switches off the injection-to-trigger limit, so this wait has no time limit.
    return new ZrState_WaitStart(m_pContext, false);
}

bool ZrState_PerformInjection::Enter()
{
    SetRunState(5);
    // A volume the autosampler cannot take is never sent to it; reported
    // as a refused injection is.
    if (!InjectVolInRange()) {
        Instrument()->ExecRun(16);
        Fail(16, true);
        return false;
    }
    const bool ok = Instrument()->PerformInjection();
    // Holds the calling thread for 3 seconds, even after a refused injection. A trigger that comes
    // in this time is picked up by ZrState_WaitStart::Enter.
    ZrTick::Sleep(3000);
    if (!ok) {
        Fail(16, true);
        return false;
    }
    Report();
    return true;
}

bool ZrState_PerformInjection::IsOver()
{
    return m_pContext->GetCode() != ZrStateContext::CODE_FAILED;
}

ZrState* ZrState_PerformInjection::Next()
{
    return new ZrState_WaitStart(m_pContext, true);
}

ZrState_WaitStart::ZrState_WaitStart(ZrStateContext* context, bool afterInjection)
    : ZrState(context), m_afterInjection(afterInjection)
{
}

ZrState_WaitStart::~ZrState_WaitStart()
{
    // The dispatcher holds a raw pointer to the listener, whose callback uses this object, so it
    // must be removed before both are gone. m_listener is null if Enter never ran.
    if (m_listener && Instrument()->GetDispatcher())
        Instrument()->GetDispatcher()->EraseEventListener(m_listener.get());
}

bool ZrState_WaitStart::Enter()
{
    m_listener = std::make_unique<IC_EventListenerTrigger>();
    m_listener->m_callback = [this](ZrEvent* event) {
        auto* trigger = dynamic_cast<IC_Event_Trigger*>(event);
        ZrSubDevice_Detector* detector = nullptr;
        // Also takes the pending trigger, so it is not left for the early check of a later
        // injection. Its detector is used only when the event is not a trigger event.
        Instrument()->TakeTrigger(detector);
        m_pContext->m_pTrigDetector = trigger ? trigger->m_detector : detector;
        // Set after the detector is stored, so whoever reads true here also finds the detector in
        // the context.
        m_bStarted = true;
    };
    // Registered before the check below: a trigger arriving between the two steps reaches the
    // listener, while the opposite order would leave a gap.
    if (Instrument()->GetDispatcher())
        Instrument()->GetDispatcher()->AddEventListener(m_listener.get());
    // A trigger that came during the injection's pause is kept.
    ZrSubDevice_Detector* early = nullptr;
    if (Instrument()->TakeTrigger(early)) {
        m_pContext->m_pTrigDetector = early;
        m_bStarted = true;
    }
    m_start = ZrTick::GetTickCount();
    SetRunState(6);
    Report();
    return true;
}

bool ZrState_WaitStart::IsOver()
{
    int code = 0;
    std::string text;
    // Checked before m_bStarted, so an autosampler fault wins over a trigger that has already
    // come. The fault brings its own code and text, which Fail has no way to pass on to the trail.
    if (Instrument()->CheckASException(code, text)) {
        m_pContext->SetCode(ZrStateContext::CODE_FAILED);
        SetRunState(code);
        Task()->SetTaskState(TASK_EXCEPTION);
        Report(text);
        return false;
    }
    if (m_bStarted)
        return true;
    const int limit = ZrInstrument::GetInjectStartTimeoutMin();
    // Applies only after an injection and with a limit above 0; otherwise only a trigger or an
    // autosampler fault ends the wait.
    if (m_afterInjection && limit > 0 && Elapsed(m_start) >= static_cast<DWORD>(limit) * 60000u) {
        STATELOG(WARNING) << Task()->GetName3() << " 进样后未收到启动信号";
        Instrument()->ExecRun(16);
        Fail(16, true);
    }
    return false;
}

ZrState* ZrState_WaitStart::Next()
{
    m_bStarted = false;
    return new ZrState_Start(m_pContext);
}

bool ZrState_Start::Enter()
{
    SetRunState(7);
    Instrument()->StartAcquisition(Task());
    Report();
    return true;
}

ZrState* ZrState_Start::Next()
{
    // InjectTime is in minutes: 15 gives a run of 900 seconds.
    return new ZrState_Timer(m_pContext, Task()->InjectTime * 60);
}

bool ZrState_Timer::Enter()
{
    m_bRunning = true;
    m_start = ZrTick::GetTickCount();
    SetRunState(8);
    Report();
    return true;
}

bool ZrState_Timer::IsOver()
{
    // False before Enter and again after the time has run out, since the end clears m_bRunning.
    // IsOver therefore gives true just once per Enter.
    if (!m_bRunning)
        return false;
    const DWORD waitMs = static_cast<DWORD>(m_wait) * 1000u;
    const DWORD elapsed = Elapsed(m_start);
    if (elapsed < waitMs) {
        Task()->m_remaining = static_cast<int>((waitMs - elapsed) / 1000u);
        return false;
    }
    Task()->m_remaining = 0;
    m_bRunning = false;
    return true;
}

ZrState* ZrState_Timer::Next()
{
    return new ZrState_Finish(m_pContext);
}

bool ZrState_Finish::Enter()
{
    // Acquisition is ended before the new state is reported, so state 9 is not announced while
    // data is still being taken.
    Instrument()->FinishAcquisition(Task());
    SetRunState(9);
    Report();
    return true;
}

bool ZrState_Finish::IsOver()
{
    IC_Task* task = Task();
    // With LoopCount 3, CurIndex 1 and 2 leave the task open and 3 finishes it.
    if (task->CurIndex >= task->LoopCount) {
        m_pContext->SetCode(ZrStateContext::CODE_FINISHED);
        task->Finish();
    }
    Report();
    return true;
}

ZrState* ZrState_Finish::Next()
{
    IC_Task* task = Task();
    // The task state is tested too, so a task that was paused or stopped during the injection does
    // not start another one.
    if (task->CurIndex < task->LoopCount && task->State == TASK_RUNNING) {
        // A device fault at the end of an injection fails the task like a
        // failed step, reported once: the trail tells why the run stopped.
        if (Instrument()->DoException()) {
            m_pContext->SetCode(ZrStateContext::CODE_FAILED);
            // Passing the task's present run state keeps its code, while the task state changes to
            // exception.
            Fail(task->m_runState, true);
            return nullptr;
        }
        task->Loop();
        return new ZrState_CanRun(m_pContext);
    }
    // A pause takes effect here, after the current injection has been finished in Enter. Null ends
    // the chain, and the context code says that it was a pause.
    if (task->State == TASK_PAUSE) {
        m_pContext->SetCode(ZrStateContext::CODE_PAUSED);
        task->Loop();
        return nullptr;
    }
    // Reached after the last injection or when the task is neither running nor paused. TaskFinish
    // is called only if the device reports no fault.
    if (Instrument()->DoException()) {
        m_pContext->SetCode(ZrStateContext::CODE_FAILED);
        Fail(task->m_runState, true);
    } else
        Instrument()->TaskFinish();
    return nullptr;
}
