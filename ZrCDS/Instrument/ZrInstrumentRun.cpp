// The run side of an instrument: starting and stopping a task's run on the
// run-state machine, the device steps the run states call, the failure
// report, acquisition and the start trigger.
#include "ZrCDS/Instrument/ZrInstrument.h"

#include "ZrCDS/Instrument/InstrumentLog.h"
#include "ZrCDS/Instrument/ZrCollectThread.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Instrument/ZrSeqThread.h"
#include "ZrCDS/Project/ZrSeqQueue.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/StateContext/ZrStateContext.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_AS.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDevice_Proxy.h"
#include "ZrDevicePlus/ZrDeviceEvents.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrTool/ZrTool/ZrTimerQueue.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrWinEvent.h"
#include "ZrTool/platform/ZrWindow.h"

#include <algorithm>
#include <ctime>

namespace {

// How long the end of a run waits for the detector's last points.
constexpr DWORD kTailWaitMs = 3000;
// How long a trigger waits for the chart window to restart its chart.
constexpr DWORD kTriggerSendTimeoutMs = 5000;

// Run-state codes the instrument writes.
constexpr int kInjecting = 5;
constexpr int kWaitingStart = 6;

std::string Utf8(const std::wstring& text)
{
    return ZrTool::WideToString(text.c_str());
}

std::string SetInfoPath()
{
    return ZrTool::GetApplicationPath() + "/setinfo.ini";
}

// The device whose polled units and fault object speak for this one: a
// proxy's own unit copies are never polled and it has no fault object, so
// its shared module answers for it.
ZrDevice* Polled(ZrDevice* device)
{
    return device->IsProxy() && device->GetSource() ? device->GetSource() : device;
}

}

std::unique_lock<std::recursive_mutex> ZrInstrument::TakeRunLock()
{
    return ZrLockPumping(m_runLock);
}

bool ZrInstrument::StartSeq(IC_Seq* seq)
{
    std::unique_lock<std::recursive_mutex> lock = TakeRunLock();
    if (m_bClosing)
        return false;
    m_pRunSeq = seq;
    if (m_pSeqQueue->AddSeq(seq))
        PostMessage(m_hQueueWnd, WM_SEQ_QUEUE_ADD, 0, 0);
    IC_Task* task = seq->GetNextStartTask();
    if (task == nullptr)
        return false;
    if (!m_pSeqThread) {
        m_hTaskFinish = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        m_hTaskExec = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        m_hTaskExecContinue = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        m_pSeqThread = std::make_unique<CZrSeqThread>(this);
        m_pSeqThread->ReStart();
    }
    SetDigitOut(seq->Mode);
    return StartRun(task);
}

bool ZrInstrument::StartNextTask(bool retry)
{
    std::unique_lock<std::recursive_mutex> lock = TakeRunLock();
    // A run started or stopped since the task was held starts nothing here.
    if (retry && !m_bNextHeld)
        return false;
    m_bNextHeld = false;
    // A stop of the task that just ended (or of the whole run) came first:
    // the sequence goes no further.
    if (m_bClosing || m_bStopAsked) {
        INSTRLOG(INFO) << "run stopped, no next task";
        return false;
    }
    IC_Task* cur = m_pStateContext ? m_pStateContext->GetTask() : nullptr;
    IC_Seq* runSeq = m_pRunSeq;
    INSTRLOG(INFO) << "CurOverTask:" << (cur ? cur->m_name : std::string());
    IC_Task* next = runSeq ? runSeq->GetNextStartTask(cur) : nullptr;
    if (next) {
        INSTRLOG(INFO) << " next Tast:" << next->m_name;
        if (!EndNextTaskEdit(next, lock))
            return false;
        return StartRun(next);
    }
    INSTRLOG(INFO) << "no next Tast";
    PostMessage(m_hMainWnd, WM_SEQ_FINISH, reinterpret_cast<WPARAM>(runSeq), 0);
    PostMessage(m_hQueueWnd, WM_SEQ_FINISH, reinterpret_cast<WPARAM>(runSeq), 0);
    if (runSeq == nullptr)
        return false;
    runSeq->SetState(IC_Seq::SEQ_FINISHED);
    IC_Seq* s = m_pSeqQueue->GetNextSeq(runSeq);
    while (s && s->GetNextStartTask() == nullptr)
        s = m_pSeqQueue->GetNextSeq(s);
    if (s == nullptr) {
        runSeq->Finish();
        return false;
    }
    return StartSeq(s);
}

// The editor is ended on the window's thread with the run lock let go: that
// thread may be waiting for the lock, and a text taken asks its reason
// there. A window too busy to take the question up in time lets the task
// go as before: a text taken later for a task that started is not stored,
// and the user is told. False when the task is not started now: held (its
// text refused and its editor open again; the thread asks again), or a
// stop, the close or another start came meanwhile (it is not held then).
bool ZrInstrument::EndNextTaskEdit(IC_Task* next, std::unique_lock<std::recursive_mutex>& lock)
{
    constexpr DWORD kAskMs = 5000;
    const HWND wnd = s_taskEditWnd.load();
    if (wnd == nullptr)
        return true;
    IC_Task* cur = m_pStateContext ? m_pStateContext->GetTask() : nullptr;
    IC_Seq* runSeq = m_pRunSeq;
    lock.unlock();
    LRESULT answer = 0;
    const bool asked =
        ZrSendMessageTimeout(wnd, WM_TASK_END_EDIT, reinterpret_cast<WPARAM>(next), 0, kAskMs, &answer);
    if (!asked)
        INSTRLOG(WARNING) << "the window did not take up the next task's editor in time: " << next->m_name;
    const bool held = asked && answer == kTaskEditHeld;
    lock = TakeRunLock();
    IC_Task* now = m_pStateContext ? m_pStateContext->GetTask() : nullptr;
    if (m_bClosing || m_bStopAsked || m_pRunSeq != runSeq || now != cur || runSeq == nullptr)
        return false;
    if (held || runSeq->GetNextStartTask(cur) != next) {
        INSTRLOG(INFO) << "next task waits for its row's editor: " << next->m_name;
        m_bNextHeld = true;
        return false;
    }
    return true;
}

bool ZrInstrument::TaskFinish()
{
    if (m_hTaskFinish != INVALID_HANDLE_VALUE)
        SetEvent(m_hTaskFinish);
    return true;
}

bool ZrInstrument::DoException2()
{
    std::unique_lock<std::recursive_mutex> lock = TakeRunLock();
    // Only a cancelled manual injection is stopped here; the main window
    // stops every other failure.
    if (m_nExceptionCode != 13 || m_bClosing)
        return false;
    IC_Task* task = m_pStateContext ? m_pStateContext->GetTask() : nullptr;
    StopRun(task, TASK_STOP);
    if (IC_Seq* seq = m_pRunSeq)
        seq->SetState(IC_Seq::SEQ_EXCEPTION);
    return true;
}

void ZrInstrument::StopStateThread()
{
    if (m_pStateThread)
        m_pStateThread->Stop();
}

bool ZrInstrument::StartRun(IC_Task* task)
{
    std::unique_lock<std::recursive_mutex> lock = TakeRunLock();
    if (m_bClosing || task == nullptr)
        return false;
    StopStateThread();
    m_bStopAsked = false;
    m_bNextHeld = false;
    ClearTrigger();
    IC_Seq* runSeq = task->GetSeq();
    m_pRunSeq = runSeq;
    if (runSeq)
        runSeq->SetCurTask(task);
    if (!m_pStateContext) {
        m_pStateContext = std::make_unique<ZrStateContext>(this);
        m_pStateThread = std::make_unique<ZrStateContextThread>(m_pStateContext.get());
    }
    m_nExceptionCode = 0;
    m_pStateContext->Init(task);
    SetMethod(GetRunMed().get());
    if (ZrSubDevice_AS* as = GetSubDeviceAS())
        as->AddRow(task->VialNum, task->CurIndex, task->LoopCount, static_cast<double>(task->InjectVol));
    task->StartRun();
    // Told and marked running before the run-state thread starts, so that a
    // failure of its first step comes after them and is not overwritten.
    PostMessage(m_hMainWnd, WM_TASK_START, reinterpret_cast<WPARAM>(task), 0);
    PostMessage(m_hQueueWnd, WM_TASK_START, reinterpret_cast<WPARAM>(runSeq), 0);
    if (runSeq)
        runSeq->SetState(IC_Seq::SEQ_RUNNING);
    m_pStateThread->ReStart();
    return true;
}

bool ZrInstrument::StopRun(IC_Task* task, int state)
{
    std::unique_lock<std::recursive_mutex> lock = TakeRunLock();
    IC_Task* runTask = m_pStateContext ? m_pStateContext->GetTask() : nullptr;
    IC_Seq* runSeq = m_pRunSeq;
    // A run still starting counts as running (IsRunning), or the stop would
    // be lost until the run went on by itself; so does a sequence whose task
    // has just ended and whose next task is not started yet.
    const bool between = task && task == runTask && runSeq && runSeq->GetState() == IC_Seq::SEQ_RUNNING;
    const bool running = IsRunning() || between;
    // The pass in progress ends first: the task's state is settled then.
    if (running)
        StopStateThread();
    // A task that ended before the stop came keeps its end.
    if (task && !(state == TASK_STOP && task->State == TASK_FINISH))
        task->SetTaskState(static_cast<IC_TaskState>(state));
    if (!running)
        return true;
    // The stop is for the run, whichever task it has got to by now; the
    // sequence thread starts no next task after it.
    if (runTask && runTask != task && runTask->IsRunning())
        runTask->SetTaskState(static_cast<IC_TaskState>(state));
    m_bStopAsked = true;
    PostMessage(m_hMainWnd, WM_SEQ_STOP, reinterpret_cast<WPARAM>(runSeq), 0);
    PostMessage(m_hQueueWnd, WM_SEQ_STOP, reinterpret_cast<WPARAM>(runSeq), 0);
    if (runSeq)
        runSeq->SetState(IC_Seq::SEQ_STOPPED);
    if (m_pStateContext)
        m_pStateContext->Stop();
    ClearTrigger();
    // A stopped run keeps what came; its tail is not waited for.
    m_nRunPoints = 0;
    _StopCollect(task);
    std::vector<ZrSubDevice*> subs;
    GetSubDeviceProxys(subs);
    const bool baseline = task && task->IsBaseLineSample();
    for (ZrSubDevice* sub : subs) {
        sub->FinishAcquisition();
        if (!(baseline && sub->GetMachineType() == ZrMachineType_AS))
            sub->StopRun();
    }
    return true;
}

bool ZrInstrument::ExecRun(int code)
{
    m_nExceptionCode = code;
    IC_Task* task = m_pStateContext ? m_pStateContext->GetTask() : nullptr;
    IC_Seq* seq = task ? task->GetSeq() : m_pRunSeq.load();
    if (task)
        task->m_runState = code;
    INSTRLOG(WARNING) << m_name << " 运行异常：" << Utf8(IC_Task::GetRunStateText(code));
    PostMessage(m_hMainWnd, WM_TASK_EXCEPTION, reinterpret_cast<WPARAM>(seq), code);
    PostMessage(m_hQueueWnd, WM_TASK_EXCEPTION, reinterpret_cast<WPARAM>(seq), code);
    if (IC_Seq* runSeq = m_pRunSeq)
        runSeq->SetState(IC_Seq::SEQ_EXCEPTION);
    // An empty vial lets the sequence go on with its next task.
    const HANDLE event = code == 17 ? m_hTaskExecContinue : m_hTaskExec;
    if (event != INVALID_HANDLE_VALUE)
        SetEvent(event);
    return true;
}

bool ZrInstrument::CanRun(std::string& text, bool& offline)
{
    (void)text;
    ClearTrigger();
    std::vector<ZrSubDevice*> subs;
    GetSubDeviceProxys(subs);
    for (ZrSubDevice* sub : subs) {
        ZrSubDeviceState* state = sub->GetState();
        if (state == nullptr)
            continue;
        if (state->GetHWFound() != HWFound_Yes || !sub->IsConnected()) {
            offline = true;
            ExecRun(21);
            return false;
        }
        if (state->IsException() && !state->IsExceptionCanRun()) {
            ExecRun(22);
            return false;
        }
    }
    return true;
}

bool ZrInstrument::IsReadyRun()
{
    IC_Task* task = m_pStateContext ? m_pStateContext->GetTask() : nullptr;
    const bool baseline = task && task->IsBaseLineSample();
    for (ZrDevice* device : m_vecDevice) {
        if (baseline && device->GetMachineType() == ZrMachineType_AS)
            continue;
        if (!Polled(device)->IsReadyRun())
            return false;
    }
    return true;
}

std::vector<std::pair<ZrSubDevice*, ZrMethod*>> ZrInstrument::UsedParts(ZrMethod_Analyse* method)
{
    std::vector<std::pair<ZrSubDevice*, ZrMethod*>> used;
    std::vector<ZrSubDevice*> subs;
    GetSubDeviceProxys(subs);
    for (ZrSubDevice* sub : subs) {
        const GUID* clsid = sub->GetInterfaceCLSID();
        ZrMethod* part = clsid && method ? method->GetMethod(*clsid) : nullptr;
        if (part != nullptr && part->bUse)
            used.emplace_back(sub, part);
    }
    return used;
}

std::string ZrInstrument::CheckMethodRange(ZrMethod_Analyse* method)
{
    for (const auto& [sub, part] : UsedParts(method)) {
        const std::string refusal = part->CheckRange();
        if (!refusal.empty())
            return sub->m_name + " " + refusal;
    }
    return {};
}

bool ZrInstrument::SendMethod(ZrMethod_Analyse* method, std::string* refusal)
{
    if (method == nullptr) {
        INSTRLOG(ERROR) << m_name << " 任务没有分析方法";
        ExecRun(14);
        return false;
    }
    // A method stored or changed outside the pages is checked whole before
    // its first command: no unit gets part of a method another refuses.
    const std::string refused = CheckMethodRange(method);
    if (!refused.empty()) {
        INSTRLOG(ERROR) << m_name << " 方法未发送：" << refused;
        if (refusal)
            *refusal = refused;
        ExecRun(14);
        return false;
    }
    for (const auto& [sub, part] : UsedParts(method)) {
        if (!sub->SendMethod(part)) {
            INSTRLOG(WARNING) << m_name << " 方法发送失败：" << sub->m_name;
            ExecRun(14);
            return false;
        }
    }
    return true;
}

bool ZrInstrument::SendMedAutoZero(ZrMethod_Analyse* method)
{
    std::vector<ZrSubDevice*> detectors;
    GetSubDeviceByType(ZrMachineType_Detector, detectors);
    bool ok = true;
    for (ZrSubDevice* detector : detectors) {
        const GUID* clsid = detector->GetInterfaceCLSID();
        auto* part = dynamic_cast<ZrMethod_Detector*>(clsid && method ? method->GetMethod(*clsid) : nullptr);
        auto* protocol = dynamic_cast<ZrSubDeviceProtocol_Dectector*>(detector->GetProtocol());
        if (part == nullptr || !part->bUse || !part->bAutoZero || protocol == nullptr)
            continue;
        ok = protocol->CmdZero();
    }
    if (!ok)
        ExecRun(15);
    return ok;
}

bool ZrInstrument::PerformInjection()
{
    IC_Task* task = m_pStateContext ? m_pStateContext->GetTask() : nullptr;
    std::vector<ZrSubDevice*> subs;
    GetSubDevices(subs);
    for (ZrSubDevice* sub : subs) {
        if (sub->GetMachineType() == ZrMachineType_AS && task) {
            auto* as = dynamic_cast<ZrSubDevice_AS*>(sub);
            if (auto* method = as ? dynamic_cast<ZrMethod_AS*>(as->GetMethod()) : nullptr)
                method->injectIndex = task->CurIndex;
            // A shared autosampler injects on this instrument's channel.
            auto* proxy = dynamic_cast<ZrDevice_Proxy*>(GetDeviceBySubDevice(sub));
            if (as && proxy) {
                as->AddRow(task->VialNum, task->CurIndex, task->LoopCount, static_cast<double>(task->InjectVol),
                           task->InjectTime, proxy->GetProxyType());
                // The last sample's fault (an empty vial skipped) is the
                // shared module's, which a model's unit copy need not reach.
                if (ZrDeviceException* exception = Polled(proxy)->GetException())
                    exception->ResetException();
            }
        }
        if (!sub->PerformInjection()) {
            INSTRLOG(WARNING) << m_name << " 进样失败：" << sub->m_name;
            ExecRun(16);
            return false;
        }
    }
    return true;
}

bool ZrInstrument::CheckASException(int& code, std::string& text)
{
    for (ZrDevice* device : m_vecDevice) {
        ZrDeviceException* exception = Polled(device)->GetException();
        if (device->GetMachineType() != ZrMachineType_AS || exception == nullptr)
            continue;
        std::wstring message;
        exception->GetException(message);
        text = Utf8(message);
        auto* as = dynamic_cast<ZrDeviceException_AS*>(exception);
        int found = 0;
        if (exception->IsDisconn())
            found = 20;
        else if (as && as->IsMissVial() && !as->IsMissVialStop())
            found = 17;
        else if (exception->IsException())
            found = as && as->m_code == 4 ? 19 : 22;
        if (found != 0) {
            code = found;
            ExecRun(found);
            return true;
        }
    }
    return false;
}

bool ZrInstrument::DoException()
{
    for (ZrDevice* device : m_vecDevice) {
        ZrDeviceException* exception = Polled(device)->GetException();
        if (exception == nullptr)
            continue;
        if (exception->IsDisconn()) {
            ExecRun(21);
            return true;
        }
        if (exception->IsException()) {
            ExecRun(22);
            return true;
        }
    }
    return false;
}

bool ZrInstrument::IsRunning()
{
    std::vector<ZrSubDevice*> subs;
    GetSubDeviceProxys(subs);
    for (ZrSubDevice* sub : subs)
        if (sub->GetState() && sub->GetState()->IsRunning())
            return true;
    // A run counts from its start: until the run-state thread has entered
    // the first state the context is only initialised, and a second start
    // then would replace the run's sequence under it.
    if (!m_pStateContext)
        return false;
    const int code = m_pStateContext->GetCode();
    return code == ZrStateContext::CODE_RUNNING || code == ZrStateContext::CODE_INIT;
}

bool ZrInstrument::IsWaitingTrigger()
{
    IC_Task* task = m_pStateContext ? m_pStateContext->GetTask() : nullptr;
    return task && task->m_runState == kWaitingStart;
}

void ZrInstrument::UpdateTaskRecordState()
{
    PostMessage(m_hMainWnd, WM_TASK_RECORD_STATE, reinterpret_cast<WPARAM>(m_pRunSeq.load()), 0);
}

// The most minutes whose milliseconds the 32-bit process clock can count.
constexpr int kMaxWaitMin = 0xFFFFFFFFu / 60000u;

int ZrInstrument::GetReadyTimeoutMin()
{
    return ZrTool::GetIniInt("Run", "ReadyTimeoutMin", "30", SetInfoPath(), 0, kMaxWaitMin);
}

int ZrInstrument::GetInjectStartTimeoutMin()
{
    return ZrTool::GetIniInt("Run", "InjectStartTimeoutMin", "10", SetInfoPath(), 0, kMaxWaitMin);
}

bool ZrInstrument::StartAcquisition(IC_Task* task)
{
    _StartCollect(task);
    std::vector<ZrSubDevice*> subs;
    GetSubDevices(subs);
    for (ZrSubDevice* sub : subs) {
        if (task && task->IsBaseLineSample() && sub->GetMachineType() == ZrMachineType_AS)
            continue;
        if (!sub->StartAcquisition())
            return false;
    }
    return true;
}

bool ZrInstrument::FinishAcquisition(IC_Task* task)
{
    _StopCollect(task);
    std::vector<ZrSubDevice*> subs;
    GetSubDevices(subs);
    // Every unit ends its acquisition, also after one that failed to: a unit
    // left acquiring is never ready for the next injection.
    bool ok = true;
    for (ZrSubDevice* sub : subs)
        ok = sub->FinishAcquisition() && ok;
    return ok;
}

bool ZrInstrument::_StartCollect(IC_Task* task)
{
    IC_Chromatogram* chrom = IC_ChromatogramMgr::GetInstance()->CreateChromatogram(task, this);
    if (chrom == nullptr) {
        chrom = new IC_Chromatogram;
        chrom->m_name = m_name;
        chrom->SetHZ(GetHz());
        IC_ChromatogramMgr::GetInstance()->AppendChrom(chrom);
    }
    // Time zero is the injection contact: the run holds run time x rate
    // points, whatever the host's timing.
    m_nRunPoints = task ? task->InjectTime * 60 * GetHz() : 0;
    {
        std::lock_guard<std::mutex> lock(m_collectLock);
        m_pRunChrom = chrom;
        m_runCounts.clear();
        // Values the sub-devices delivered after the last run's final
        // collect pass belong to no run: the new chromatogram starts clean.
        std::vector<ZrSubDevice*> subs;
        GetSubDevices(subs);
        for (ZrSubDevice* sub : subs) {
            std::vector<ZrValueSmart> stale;
            if (sub->GetRTData(stale))
                INSTRLOG(INFO) << m_name << " 丢弃上次采集剩余数据 " << stale.size() << "：" << sub->m_name;
        }
    }
    if (m_pCollectThread) {
        ChangeTimer();
    } else {
        m_pCollectThread = std::make_unique<CZrCollectThread>(this);
        StartTimer();
    }
    m_pCollectThread->ReStart();
    return true;
}

void ZrInstrument::_StopCollect(IC_Task* task)
{
    if (m_pCollectThread)
        m_pCollectThread->Stop();
    // A stop after the end of the injection (the main window stops a run
    // that failed there) finds its chromatogram stored: it takes no later
    // point and is not stored twice.
    IC_Chromatogram* chrom = m_pRunChrom;
    if (chrom && chrom->IsFinished()) {
        m_nRunPoints = 0;
        return;
    }
    // The points that came in since the last tick belong to the run: the
    // last passes wait a little for the detector to deliver the run's tail.
    const DWORD start = GetTickCount();
    do {
        Collect();
        if (m_nRunPoints <= 0 || RunPointCount() >= m_nRunPoints)
            break;
        Sleep(50);
    } while (static_cast<DWORD>(GetTickCount() - start) < kTailWaitMs);
    m_nRunPoints = 0;
    (void)task;
    if (chrom)
        chrom->DoStop();
}

int ZrInstrument::RunPointCount()
{
    std::lock_guard<std::mutex> lock(m_collectLock);
    int most = 0;
    for (const auto& [sub, count] : m_runCounts)
        most = std::max(most, count);
    return most;
}

std::shared_ptr<ZrMethod_Analyse> ZrInstrument::GetRunMed()
{
    return m_pStateContext ? m_pStateContext->GetRunMed() : nullptr;
}

int ZrInstrument::GetTimeInterval()
{
    const std::shared_ptr<ZrMethod_Analyse> method = GetRunMed();
    if (method) {
        std::vector<ZrSubDevice_Detector*> detectors;
        GetDetectorDevices(detectors);
        for (ZrSubDevice_Detector* detector : detectors) {
            const GUID* clsid = detector->GetInterfaceCLSID();
            auto* part = dynamic_cast<ZrMethod_Detector*>(clsid ? method->GetMethod(*clsid) : nullptr);
            if (part && part->bUse)
                return part->GetTimeInterval();
        }
    }
    return 200;
}

void ZrInstrument::StartTimer()
{
    m_hCollectEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_nTimeInterval = GetTimeInterval();
    if (ZrTimerQueue::GetInstance()->CreateTimer(&m_hTimer, &ZrInstrument::TimerRoutine, this, m_nTimeInterval))
        INSTRLOG(INFO) << m_name << "创建定时器" << m_nTimeInterval;
    else
        INSTRLOG(ERROR) << m_name << " 创建定时器失败";
}

void ZrInstrument::ChangeTimer()
{
    const int period = GetTimeInterval();
    if (period == m_nTimeInterval)
        return;
    m_nTimeInterval = period;
    ZrTimerQueue::GetInstance()->DeleteTimer(&m_hTimer);
    ZrTimerQueue::GetInstance()->CreateTimer(&m_hTimer, &ZrInstrument::TimerRoutine, this, period);
}

void ZrInstrument::StopTimer()
{
    if (m_pCollectThread) {
        m_pCollectThread->Stop();
        m_pCollectThread.reset();
    }
    if (m_hTimer != INVALID_HANDLE_VALUE)
        ZrTimerQueue::GetInstance()->DeleteTimer(&m_hTimer);
    m_hTimer = INVALID_HANDLE_VALUE;
    if (m_hCollectEvent != INVALID_HANDLE_VALUE)
        CloseHandle(m_hCollectEvent);
    m_hCollectEvent = INVALID_HANDLE_VALUE;
}

void ZrInstrument::TimerRoutine(void* instrument, BOOLEAN)
{
    SetEvent(static_cast<ZrInstrument*>(instrument)->m_hCollectEvent);
}

void ZrInstrument::AddDetectorHwnd(ZrSubDevice* detector, HWND window)
{
    std::lock_guard<std::mutex> lock(m_wndLock);
    m_mapDetectorWnd[detector->m_guid] = window;
}

void ZrInstrument::Collect()
{
    std::lock_guard<std::mutex> lock(m_collectLock);
    IC_Chromatogram* chrom = m_pRunChrom;
    if (chrom == nullptr) {
        INSTRLOG(WARNING) << "无谱图：" << m_name;
        return;
    }
    const std::shared_ptr<ZrMethod_Analyse> method = GetRunMed();
    std::vector<ZrSubDevice*> subs;
    GetSubDevices(subs);
    for (ZrSubDevice* sub : subs) {
        const GUID* clsid = sub->GetInterfaceCLSID();
        ZrMethod* part = clsid && method ? method->GetMethod(*clsid) : nullptr;
        if (part == nullptr || !part->bUse)
            continue;
        std::vector<ZrValueSmart> values;
        if (!sub->GetRTData(values))
            continue;
        const bool detector = sub->GetMachineType() == ZrMachineType_Detector;
        int& n = m_runCounts[sub];
        for (ZrValueSmart& value : values) {
            if (detector && m_nRunPoints > 0 && n >= m_nRunPoints)
                break;
            n = chrom->AddCollectData(sub->GetMachineType(), value.type, sub->m_name, value, *clsid);
        }
        if (sub->GetMachineType() != ZrMachineType_Detector || values.empty())
            continue;
        HWND window = nullptr;
        {
            std::lock_guard<std::mutex> wndLock(m_wndLock);
            const auto it = m_mapDetectorWnd.find(sub->m_guid);
            if (it != m_mapDetectorWnd.end())
                window = it->second;
        }
        if (window)
            PostMessage(window, WM_DETECTOR_POINTS, static_cast<WPARAM>(n), 0);
    }
}

bool ZrInstrument::IsAwaitingStart()
{
    IC_Task* task = m_pStateContext ? m_pStateContext->GetTask() : nullptr;
    const bool running = m_pStateContext && m_pStateContext->GetCode() == ZrStateContext::CODE_RUNNING;
    return running && task && (task->m_runState == kInjecting || task->m_runState == kWaitingStart);
}

void ZrInstrument::Trigger(ZrSubDevice_Detector* detector)
{
    const bool waiting = IsAwaitingStart();
    const bool self = m_bSelfTrigger.exchange(false);
    // A trigger nobody waits for neither restarts the chart nor starts a run.
    if (!waiting && !self) {
        INSTRLOG(WARNING) << m_name << " 未等待启动，忽略触发";
        return;
    }
    HWND window = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_wndLock);
        const auto it = m_mapDetectorWnd.find(detector ? detector->m_guid : std::string());
        if (it != m_mapDetectorWnd.end())
            window = it->second;
    }
    // Raised on the poll or run-state thread: a chart thread that is busy
    // (or waits for this one) is not waited for beyond the limit.
    if (window) {
        if (!ZrSendMessageTimeout(window, WM_DETECTOR_TRIGGER, reinterpret_cast<WPARAM>(this), 0,
                                  kTriggerSendTimeoutMs, nullptr))
            INSTRLOG(WARNING) << m_name << " 图表窗口未及时响应触发";
    } else
        INSTRLOG(INFO) << "消息窗口未找到，仍触发";
    {
        // Kept for the wait state also when the autosampler's contact (a
        // self trigger) comes during the injection's pause, before the wait
        // state listens; a baseline's own trigger starts no wait.
        std::lock_guard<std::mutex> lock(m_trigLock);
        m_bTrigPending = waiting;
        m_pTrigPending = detector;
    }
    if (m_pDispatcher) {
        IC_Event_Trigger event(detector);
        m_pDispatcher->DispatchEvent(&event);
    }
}

void ZrInstrument::Trigger()
{
    if (!m_pStateContext || !m_pStateContext->GetTask())
        return;
    const std::shared_ptr<ZrMethod_Analyse> method = GetRunMed();
    std::vector<ZrSubDevice_Detector*> detectors;
    GetDetectorDevices(detectors);
    for (ZrSubDevice_Detector* detector : detectors) {
        const GUID* clsid = detector->GetInterfaceCLSID();
        ZrMethod* part = clsid && method ? method->GetMethod(*clsid) : nullptr;
        if (part && part->bUse) {
            m_bSelfTrigger = true;
            Trigger(detector);
            return;
        }
    }
}

bool ZrInstrument::TakeTrigger(ZrSubDevice_Detector*& detector)
{
    std::lock_guard<std::mutex> lock(m_trigLock);
    if (!m_bTrigPending)
        return false;
    m_bTrigPending = false;
    detector = m_pTrigPending;
    return true;
}

void ZrInstrument::ClearTrigger()
{
    std::lock_guard<std::mutex> lock(m_trigLock);
    m_bTrigPending = false;
    m_pTrigPending = nullptr;
}

int ZrInstrument::GetHz()
{
    IC_Task* task = m_pStateContext ? m_pStateContext->GetTask() : nullptr;
    GUID clsid{};
    ZrMethod_Detector* part = nullptr;
    // Held until the part is read: the next run may replace the copy.
    std::shared_ptr<ZrMethod_Analyse> method;
    if (task) {
        if ((method = GetRunMed())) {
            std::vector<ZrSubDevice_Detector*> detectors;
            GetDetectorDevices(detectors);
            for (ZrSubDevice_Detector* detector : detectors) {
                const GUID* id = detector->GetInterfaceCLSID();
                auto* p = dynamic_cast<ZrMethod_Detector*>(id ? method->GetMethod(*id) : nullptr);
                if (p && (part == nullptr || p->bUse))
                    part = p;
                if (p && p->bUse)
                    break;
            }
        }
    } else {
        std::vector<ZrSubDevice_Detector*> detectors;
        GetDetectorDevices(detectors);
        if (!detectors.empty())
            part = dynamic_cast<ZrMethod_Detector*>(detectors.front()->GetMethod());
    }
    (void)clsid;
    return part ? part->GetHZ() : 5;
}

bool ZrInstrument::GetUnit(int& number, std::wstring& unit)
{
    const std::shared_ptr<ZrMethod_Analyse> method = GetRunMed();
    GUID clsid{};
    if (method && method->GetDetectorMed(clsid)) {
        if (auto* detector = dynamic_cast<ZrSubDevice_Detector*>(GetSubDevice(clsid))) {
            detector->GetUnit(unit);
            return true;
        }
    }
    std::vector<ZrSubDevice_Detector*> detectors;
    GetDetectorDevices(detectors);
    if (detectors.empty())
        return false;
    number = detectors.front()->GetUnit(unit);
    return true;
}

int ZrInstrument::GetYShowRadio()
{
    const std::shared_ptr<ZrMethod_Analyse> method = GetRunMed();
    GUID clsid{};
    ZrMethod_Detector* part = method ? method->GetDetectorMed(clsid) : nullptr;
    return part ? part->GetYShowRadio() : 1;
}

int ZrInstrument::GetCurTaskTimes()
{
    IC_Task* task = m_pStateContext ? m_pStateContext->GetTask() : nullptr;
    return task ? task->InjectTime : 2;
}
