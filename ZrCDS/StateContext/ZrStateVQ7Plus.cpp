// The per-pump path of a VQ7Plus valve in manual mode.
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/StateContext/StateLog.h"
#include "ZrCDS/StateContext/ZrState.h"
#include "ZrCDS/StateContext/ZrStateContext.h"
#include "ZrDeviceFamily/ZrFamilyDevice.h"
#include "ZrDeviceFamily/ZrFamilyProtocols.h"
#include "ZrDeviceFamily/ZrMethod_Valve6VQ7Plus.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWindow.h"

namespace {

constexpr ZrMachineType kValve = static_cast<ZrMachineType>(23);
// Sent as the wParam of WM_MANUAL_INJECT to tell the main window which of the two questions is
// asked; the lParam carries the per-pump.
constexpr WPARAM kAskInject = 0;
constexpr WPARAM kAskWash = 1;
// Run-state codes of this path.
constexpr int kInjecting = 5;
constexpr int kWaitManual = 11;
constexpr int kManualCancelled = 13;
constexpr int kInjectFailed = 16;
constexpr int kFaulty = 22;

// Gives null both for a missing per-pump and for a protocol of another type, so callers have a
// single pointer to test.
ZrSubDeviceProtocol_VQ7PlusPerPump* PerPumpProtocol(ZrSubDevice* perPump)
{
    return perPump ? dynamic_cast<ZrSubDeviceProtocol_VQ7PlusPerPump*>(perPump->GetProtocol()) : nullptr;
}

}

// Looks in the run's own method copy. The first valve whose class id has a part in the method
// decides: if that part is of another type the result is null and later valves are not tried.
ZrMethod_Valve6VQ7Plus* ZrState::VQ7PlusValvePart()
{
    ZrMethod_Analyse* method = m_pContext->GetMed();
    if (method == nullptr)
        return nullptr;
    std::vector<ZrSubDevice*> valves;
    Instrument()->GetSubDeviceByType(kValve, valves);
    for (ZrSubDevice* valve : valves) {
        const GUID* clsid = valve->GetInterfaceCLSID();
        if (ZrMethod* part = clsid ? method->GetMethod(*clsid) : nullptr)
            return dynamic_cast<ZrMethod_Valve6VQ7Plus*>(part);
    }
    return nullptr;
}

ZrSubDevice* ZrState::PerPump()
{
    auto* device = dynamic_cast<ZrFamilyDevice*>(Instrument()->GetVQ7PlusDevice());
    return device ? device->GetPerPumpSubDevice() : nullptr;
}

// Asks only before the first injection of a sample that is no baseline. With a LoopCount of 3,
// CurIndex 2 and 3 pass straight through.
bool ZrState_ManualInject::Enter()
{
    IC_Task* task = Task();
    if (task->IsBaseLineSample() || task->CurIndex != 1)
        return true;
    SetRunState(kWaitManual);
    ZrInstrument* instrument = Instrument();
    instrument->UpdateTaskRecordState();
    // SendMessage returns only when the window has answered, so the context's thread, and with it
    // the run, stands still here.
    const LRESULT answer = SendMessage(instrument->m_hMainWnd, WM_MANUAL_INJECT, kAskInject,
                                       reinterpret_cast<LPARAM>(PerPump()));
    if (answer == 1)
        return true;
    // Reported once; the sequence thread stops the run with task state 3.
    m_pContext->SetCode(ZrStateContext::CODE_FINISHED);
    instrument->ExecRun(kManualCancelled);
    return false;
}

ZrState* ZrState_ManualInject::Next()
{
    IC_Seq* seq = Task()->GetSeq();
    // The sequence's delay times 60 is the wait handed to the timer state, so a delay of 2 gives
    // 120. Without a sequence there is no wait.
    const int wait = seq ? seq->m_delay * 60 : 0;
    // A baseline sample leaves this path here, so the per-pump is not asked to inject for it.
    if (Task()->IsBaseLineSample())
        return new ZrState_StartTimer(m_pContext, wait);
    return new ZrState_StartTimerVQ7Plus(m_pContext, wait);
}

// From here the order is fixed: timer, method, zero, then the per-pump's injection, so the method
// is sent before the injection is asked for.
ZrState* ZrState_StartTimerVQ7Plus::Next()
{
    return new ZrState_SendMedVQ7Plus(m_pContext);
}

ZrState* ZrState_SendMedVQ7Plus::Next()
{
    return new ZrState_ZeroVQ7Plus(m_pContext);
}

ZrState* ZrState_ZeroVQ7Plus::Next()
{
    return new ZrState_PerPumpTriger(m_pContext);
}

// A missing per-pump or a refused injection fails the run at once instead
// of leaving it waiting for a start that cannot come.
bool ZrState_PerPumpTriger::Enter()
{
    ZrInstrument* instrument = Instrument();
    // Looked up before the run state changes, so a run without a per-pump is not recorded as
    // injecting.
    auto* protocol = PerPumpProtocol(PerPump());
    if (protocol == nullptr) {
        STATELOG(ERROR) << Task()->GetName3() << " 没有蠕动泵，不能进样";
        instrument->ExecRun(kFaulty);
        Fail(kFaulty, true);
        return false;
    }
    // The start the per-pump causes is kept from here on.
    SetRunState(kInjecting);
    instrument->UpdateTaskRecordState();
    // A volume whose loading time the per-pump cannot hold is never sent.
    if (!InjectVolInRange() || !protocol->Inject(Task()->InjectVol)) {
        STATELOG(ERROR) << Task()->GetName3() << " 蠕动泵进样失败";
        instrument->ExecRun(kInjectFailed);
        Fail(kInjectFailed, true);
        return false;
    }
    return true;
}

ZrState* ZrState_PerPumpTriger::Next()
{
    return new ZrState_PerPumpWaitStart(m_pContext);
}

ZrState* ZrState_PerPumpWaitStart::Next()
{
    m_bStarted = false;
    return new ZrState_StartVQ7Plus(m_pContext);
}

ZrState* ZrState_StartVQ7Plus::Next()
{
    // The run time is the task's InjectTime times 60: 15 becomes 900.
    return new ZrState_TimerVQ7Plus(m_pContext, Task()->InjectTime * 60);
}

ZrState* ZrState_TimerVQ7Plus::Next()
{
    return new ZrState_FinishVQ7Plus(m_pContext);
}

bool ZrState_FinishVQ7Plus::IsOver()
{
    // The wash belongs to the last injection: with a LoopCount of 3 it is passed over at CurIndex
    // 1 and 2 and reached at 3. The base class alone decides whether the state is over.
    if (Task()->CurIndex >= Task()->LoopCount)
        Wash();
    return ZrState_Finish::IsOver();
}

void ZrState_FinishVQ7Plus::Wash()
{
    ZrMethod_Valve6VQ7Plus* valve = VQ7PlusValvePart();
    // Only a valve part that switches washing off skips the question; when the method has no such
    // part the window is still asked.
    if (valve && valve->m_bWash == 0)
        return;
    ZrSubDevice* perPump = PerPump();
    auto* protocol = PerPumpProtocol(perPump);
    if (protocol == nullptr)
        return;
    const LRESULT answer =
        SendMessage(Instrument()->m_hMainWnd, WM_MANUAL_INJECT, kAskWash, reinterpret_cast<LPARAM>(perPump));
    // Any answer but 0 starts the wash, unlike the injection question, where only 1 goes on.
    if (answer == 0)
        return;
    // A refused wash is only logged and does not fail the run.
    if (!protocol->Wash(Task()->InjectVol))
        STATELOG(WARNING) << Task()->GetName3() << " 蠕动泵洗针失败";
    // The wait follows a refused wash too, as the if above covers just the log line.
    ZrTick::Sleep(3000);
}
