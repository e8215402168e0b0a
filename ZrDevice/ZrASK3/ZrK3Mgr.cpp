/*
 * Routes device frames to the context that waits for them and runs the queued tasks one after
 * another, reporting progress as window messages. OnFrame stores a frame and signals m_hMsg; Done
 * on the task thread then hands it to the current task, or else to the wash, init or debug
 * context. Poll notices a finished task and starts the next. Start leaves polling paused and
 * StartTask resumes it, so they belong in that order. m_ctxLock guards the contexts and m_msgLock
 * only the last message.
 */
#include "ZrDevice/ZrASK3/ZrK3Mgr.h"

#include <cstdio>

#include "ZrDevice/ZrASK3/ContextK3Thread.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/platform/ZrWinEvent.h"
#include "ZrTool/platform/ZrWindow.h"

// A macro rather than a function, so that __LINE__ is the line of the logging call.
#define TASKMGR_LOG(severity) \
    ZrLogMessage<ZrASK3>("ZrASK3", "ZrASK3\\ContextTaskMgr", __LINE__, (severity)).stream()

ZrK3Mgr::ZrK3Mgr(HWND hwnd) : m_hWnd(hwnd)
{
    m_pReader = std::make_unique<ContextK3Thread>(this);
    m_pTaskThread = std::make_unique<ContextK3ThreadTask>(this);
    m_pPollThread = std::make_unique<ContextK3ThreadPoll>(this);
    // All three events are manual-reset and start unsignalled: once set, an event releases every
    // wait until ResetEvent is called.
    m_hMsg = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hOneOver = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The sink captures this, which stays valid because the manager cannot be copied and owns the
    // device.
    m_device.SetFrameSink([this](const std::string& msg) { OnFrame(msg); });
}

ZrK3Mgr::~ZrK3Mgr()
{
    // Wake every thread that waits for a step or a message first: a poll
    // thread left waiting for the step event would never end its pass.
    m_device.ReleaseWaits();
    ::SetEvent(m_hStop);
    // The threads are stopped and destroyed before the contexts and event handles they work with;
    // closing a handle or deleting a task earlier would pull it away from a running thread.
    m_pReader->Stop();
    m_pTaskThread->Stop();
    m_pPollThread->Stop();
    m_pReader.reset();
    m_pTaskThread.reset();
    m_pPollThread.reset();
    m_pWash.reset();
    m_pInit.reset();
    m_pDebug.reset();
    ClearTask();
    CloseHandle(m_hMsg);
    CloseHandle(m_hStop);
    CloseHandle(m_hOneOver);
}

int ZrK3Mgr::Conn(int port)
{
    return m_device.ConnComm(port, 1, 115200, 8, 1, 'N');
}

bool ZrK3Mgr::CloseConn()
{
    return m_device.CloseComm();
}

bool ZrK3Mgr::Start()
{
    m_device.RestoreWaits();
    // A new run waits for messages again instead of passing every 200 ms.
    ResetEvent(m_hStop);
    m_pReader->ReStart();
    m_pTaskThread->ReStart();
    m_pPollThread->ReStart();
    // Polling has nothing to do until StartTask resumes it.
    m_pPollThread->Pause();
    return true;
}

bool ZrK3Mgr::Stop()
{
    // As in the destructor: no thread may stay in a wait for the step event.
    m_device.ReleaseWaits();
    m_pReader->Stop();
    ::SetEvent(m_hStop);
    m_pTaskThread->Stop();
    m_pPollThread->Stop();
    return true;
}

// Takes ownership: ClearTask deletes the task, so it must come from new and must not be added
// twice.
void ZrK3Mgr::AddTask(Context_Seq* task)
{
    std::lock_guard<std::recursive_mutex> guard(m_ctxLock);
    task->m_pMgr = this;
    m_tasks.push_back(task);
}

void ZrK3Mgr::ClearTask()
{
    std::lock_guard<std::recursive_mutex> guard(m_ctxLock);
    for (Context_Seq* task : m_tasks)
        delete task;
    m_tasks.clear();
    m_nCurTask = 0;
    m_bTaskRunning = false;
}

// Returns null when the list is empty or the index is out of range. The pointer is borrowed and
// ends with ClearTask, so callers that use it beyond a quick look hold m_ctxLock themselves; the
// mutex is recursive, which makes the second lock here harmless.
Context_Seq* ZrK3Mgr::GetCurTask()
{
    std::lock_guard<std::recursive_mutex> guard(m_ctxLock);
    if (m_nCurTask < 0 || m_nCurTask >= static_cast<int>(m_tasks.size()))
        return nullptr;
    return m_tasks[static_cast<size_t>(m_nCurTask)];
}

const std::string& ZrK3Mgr::GetCurTaskName()
{
    // Gives the returned reference something lasting to refer to when there is no current task.
    static const std::string none;
    Context_Seq* task = GetCurTask();
    return task ? task->m_strName : none;
}

std::string ZrK3Mgr::GetLastMsg() const
{
    std::lock_guard<std::mutex> guard(m_msgLock);
    return m_strMsg;
}

bool ZrK3Mgr::StartTask()
{
    std::lock_guard<std::recursive_mutex> guard(m_ctxLock);
    if (m_tasks.empty())
        return false;
    m_nCurTask = 0;
    // Set before the first Start, so that an answer to its first step is routed to the task. Done
    // then waits for m_ctxLock until this function has returned.
    m_bTaskRunning = true;
    m_tasks.front()->Start();
    m_pPollThread->Continue();
    PostMessage(m_hWnd, WM_AS_START_STATE, reinterpret_cast<WPARAM>(m_tasks.front()->m_strName.c_str()), 1);
    return true;
}

// Closes the current task and starts its successor. With three tasks the index goes 0, 1, 2; at 2
// the test 2 + 1 >= 3 returns false and the index stays on the last task. Finished tasks remain in
// the list until ClearTask.
bool ZrK3Mgr::NextTask()
{
    std::lock_guard<std::recursive_mutex> guard(m_ctxLock);
    Context_Seq* task = GetCurTask();
    if (task)
        task->UnInit();
    if (m_nCurTask + 1 >= static_cast<int>(m_tasks.size()))
        return false;
    ++m_nCurTask;
    m_tasks[static_cast<size_t>(m_nCurTask)]->Start();
    return true;
}

void ZrK3Mgr::Poll()
{
    // The whole pass holds the contexts' lock: the task thread hands frames
    // to the same contexts, and NextTask deletes the finished task's ones.
    std::lock_guard<std::recursive_mutex> guard(m_ctxLock);
    // Nothing runs: the end of the last task was told once already.
    if (m_tasks.empty() || !m_bTaskRunning)
        return;
    Context_Seq* task = GetCurTask();
    // Loop runs even while m_bHold is set, since it is tested first. A task that ends during a
    // hold stays current, and a later pass moves on once the hold is lifted.
    if (!task || task->Loop() || m_bHold)
        return;
    PostMessage(m_hWnd, WM_AS_ONE_OVER, reinterpret_cast<WPARAM>(task->m_strName.c_str()), 1);
    if (NextTask()) {
        UpdateStartState();
        return;
    }
    // Cleared so that later passes return early and the end is posted only once; from here on Done
    // serves the single contexts again.
    m_bTaskRunning = false;
    PostMessage(m_hWnd, WM_AS_POLL_STATE, 0, 1);
    // Polling stops by itself once the last task is over.
    PausePoll();
}

void ZrK3Mgr::PausePoll()
{
    m_pPollThread->Pause();
}

void ZrK3Mgr::Done()
{
    const HANDLE events[2] = {m_hMsg, m_hStop};
    const DWORD woke = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    // Only a message goes on. If both events are set, the wait reports the lower index, so a
    // pending message comes before the stop.
    if (woke != WAIT_OBJECT_0)
        return;
    // Reset before the message is read: a frame that arrives in between sets the event again and
    // causes another pass. The other order could wipe out that signal.
    ResetEvent(m_hMsg);
    const std::string msg = GetLastMsg();

    if (m_bTaskRunning) {
        std::lock_guard<std::recursive_mutex> guard(m_ctxLock);
        if (Context_Seq* task = GetCurTask())
            task->HandleInput(msg);
        return;
    }
    Context_Wash* wash = nullptr;
    Context_Init* init = nullptr;
    Context_Debug* debug = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_ctxLock);
        wash = m_pWash.get();
        init = m_pInit.get();
        debug = m_pDebug.get();
    }
    if (wash) {
        wash->HandleInput(msg);
        // WashOver destroys the context, so wash must not be touched after it; the same holds for
        // init and debug below.
        if (wash->IsOver())
            WashOver();
    } else if (init) {
        init->HandleInput(msg);
        if (init->IsOver())
            InitOver();
    } else if (debug) {
        debug->HandleInput(msg);
        if (debug->IsOver())
            DebugOver();
    } else if (m_msgCallBack) {
        m_msgCallBack(msg);
    }
}

void ZrK3Mgr::OnFrame(const std::string& msg)
{
    {
        // The message is stored before either event is set, so whoever wakes up already finds the
        // new text.
        std::lock_guard<std::mutex> guard(m_msgLock);
        m_strMsg = msg;
    }
    ::SetEvent(m_hMsg);
    m_device.SetEvent();
}

void ZrK3Mgr::Done(std::string msg)
{
    OnFrame(msg);
}

// A second call while m_pInit exists only logs a warning; InitOver frees the slot. WashNeedle and
// Debug follow the same pattern with their own slots.
void ZrK3Mgr::Init()
{
    Context_Init* context = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_ctxLock);
        if (m_pInit) {
            TASKMGR_LOG(WARNING) << "初始化正在运行";
            return;
        }
        m_pInit = std::make_unique<Context_Init>(m_device);
        m_pInit->Init();
        context = m_pInit.get();
    }
    // Runs after m_ctxLock is released, so the task thread can take the lock and handle the
    // answers while the step is being sent.
    context->Do();
}

void ZrK3Mgr::InitOver()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_ctxLock);
        m_pInit.reset();
    }
    PostMessage(m_hWnd, WM_AS_INIT_OVER, 0, 0);
}

void ZrK3Mgr::WashNeedle()
{
    Context_Wash* context = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_ctxLock);
        if (m_pWash) {
            TASKMGR_LOG(WARNING) << "洗针正在运行";
            return;
        }
        m_pWash = std::make_unique<Context_Wash>(m_device);
        m_pWash->Init();
        context = m_pWash.get();
    }
    context->Do();
}

void ZrK3Mgr::WashOver()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_ctxLock);
        m_pWash.reset();
    }
    PostMessage(m_hWnd, WM_AS_WASH_OVER, 0, 0);
}

void ZrK3Mgr::Debug(int mode, int n)
{
    Context_Debug* context = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_ctxLock);
        if (m_pDebug) {
            TASKMGR_LOG(WARNING) << "测试误差正在运行";
            return;
        }
        m_pDebug = std::make_unique<Context_Debug>(m_device, mode, n);
        // Must be set before Do; m_hStop is the event that Stop and the destructor signal.
        m_pDebug->SetAbortEvent(m_hStop);
        m_pDebug->Init();
        context = m_pDebug.get();
    }
    context->Do();
}

void ZrK3Mgr::DebugOver()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_ctxLock);
        m_pDebug.reset();
    }
    PostMessage(m_hWnd, WM_AS_DEBUG_OVER, 0, 0);
}

bool ZrK3Mgr::TestInit()
{
    if (!m_device.UpNeedle())
        return false;
    unsigned char frame[8] = {};
    const int n = m_device.GetModbus().Read(frame, 8, true, true);
    const std::string text = ZrASK3::FrameText(frame);
    if (n == 8)
        TASKMGR_LOG(INFO) << "测试命令执行结束：" << text;
    else
        TASKMGR_LOG(INFO) << "测试命令执行失败：" << text;
    return true;
}

// A running task list is never over. Otherwise an existing wash context decides, then an init
// context, and with neither the answer is true.
bool ZrK3Mgr::IsOver()
{
    if (m_bTaskRunning)
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_ctxLock);
    if (m_pWash)
        return m_pWash->IsOver();
    if (m_pInit)
        return m_pInit->IsOver();
    return true;
}

void ZrK3Mgr::UpdateOneOverState()
{
    PostMessage(m_hWnd, WM_AS_ONE_OVER, reinterpret_cast<WPARAM>(GetCurTaskName().c_str()), 1);
}

void ZrK3Mgr::UpdateStartState()
{
    PostMessage(m_hWnd, WM_AS_START_STATE, reinterpret_cast<WPARAM>(GetCurTaskName().c_str()), 1);
}

void ZrK3Mgr::UpdateState(Context_K3::ContextType type, Context_K3::RunState state)
{
    PostMessage(m_hWnd, WM_AS_RUN_STATE, static_cast<WPARAM>(type), state);
}

void ZrK3Mgr::UpdateLoopState()
{
    Context_Seq* task = GetCurTask();
    // With no current task the window receives an empty name and a count of 0.
    PostMessage(m_hWnd, WM_AS_LOOP_STATE, reinterpret_cast<WPARAM>(GetCurTaskName().c_str()),
                task ? task->m_nLoopStarted : 0);
}

void ZrK3Mgr::UpdateTimer(int seconds)
{
    PostMessage(m_hWnd, WM_AS_TIMER, reinterpret_cast<WPARAM>(GetCurTaskName().c_str()), seconds);
}

void ZrK3Mgr::SetEventOneOverWhenError()
{
    ::SetEvent(m_hOneOver);
}

void ZrK3Mgr::WaitOneOverWhenErrorEvent()
{
    WaitForSingleObject(m_hOneOver, INFINITE);
}
