/*
 * Runs LoopFun repeatedly on a thread that can be paused, stopped and started again. Three
 * manual-reset events carry the control: m_hStop asks the loop to end, m_hRun lets it go on, and
 * m_hIdle tells that it has ended. m_controlLock keeps ReStart and Stop from overlapping, while
 * m_threadLock guards the thread object. A thread id of -1 means that no thread is active.
 */
#include "ZrTool/ZrTool/CWorkerThread.h"

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/platform/ZrThread.h"
#include "ZrTool/platform/ZrWindow.h"

#include <latch>
#include <system_error>

CWorkerThread::CWorkerThread()
{
    m_hStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hRun = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    m_hIdle = CreateEvent(nullptr, TRUE, TRUE, nullptr);
}

CWorkerThread::~CWorkerThread()
{
    Stop();
    Join();
    CloseHandle(m_hStop);
    CloseHandle(m_hRun);
    CloseHandle(m_hIdle);
}

bool CWorkerThread::IsRunning()
{
    return m_threadId.load() != static_cast<DWORD>(-1) &&
           WaitForSingleObject(m_hIdle, 0) != WAIT_OBJECT_0;
}

bool CWorkerThread::OnOwnThread()
{
    std::lock_guard<std::mutex> lock(m_threadLock);
    return m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id();
}

// Holds m_threadLock for the whole join, so the thread must be past its last OnOwnThread call;
// StopLocked waits for m_hIdle first for that reason.
void CWorkerThread::Join()
{
    std::lock_guard<std::mutex> lock(m_threadLock);
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void CWorkerThread::ReStart()
{
    if (OnOwnThread()) {
        ZRLOG(CWorkerThread, "CWorkerThread", ERROR) << "ReStart called on the worker thread itself";
        return;
    }
    std::unique_lock<std::mutex> control = ZrLockPumping(m_controlLock);
    StopLocked();
    Join();
    // Must precede the thread creation: a stop event left set would end the new loop before its
    // first LoopFun.
    ResetEvent(m_hStop);
    ResetEvent(m_hIdle);
    SetEvent(m_hRun);

    std::lock_guard<std::mutex> lock(m_threadLock);
    try {
        std::latch started(1);
        m_thread = std::thread([this, &started] {
            m_threadId.store(GetCurrentThreadId());
            started.count_down();
            ThreadFunc(this);
        });
        // The lambda uses the local latch by reference, so it must not go out of scope earlier.
        // The wait also ensures that m_threadId is set on return.
        started.wait();
    } catch (const std::system_error& e) {
        SetEvent(m_hIdle);
        ZRLOG(CWorkerThread, "CWorkerThread", ERROR) << "thread creation failed: " << e.what();
    }
}

void CWorkerThread::Stop()
{
    if (OnOwnThread()) {
        // Waiting here would wait for our own end.
        SetEvent(m_hStop);
        SetEvent(m_hRun);
        return;
    }
    std::unique_lock<std::mutex> control = ZrLockPumping(m_controlLock);
    StopLocked();
}

void CWorkerThread::StopLocked()
{
    if (!IsRunning()) {
        // A thread asked to stop from its own body has ended by now or soon.
        if (!OnOwnThread() && WaitForSingleObject(m_hIdle, 0) == WAIT_OBJECT_0) {
            Join();
            m_threadId.store(static_cast<DWORD>(-1));
        }
        return;
    }
    SetEvent(m_hStop);
    // A paused thread waits on m_hRun alone. Setting it after m_hStop wakes the thread to see the
    // stop request and skip LoopFun.
    SetEvent(m_hRun);
    if (OnOwnThread())
        return;  // waiting here would wait for our own end
    ZrWaitPumping(m_hIdle, INFINITE);
    m_threadId.store(static_cast<DWORD>(-1));
    Join();
}

// Takes effect between rounds; a LoopFun already under way finishes.
void CWorkerThread::Pause()
{
    ResetEvent(m_hRun);
}

void CWorkerThread::Continue()
{
    SetEvent(m_hRun);
}

void CWorkerThread::Wait()
{
    ZrWaitPumping(m_hStop, INFINITE);
}

unsigned CWorkerThread::ThreadFunc(CWorkerThread* self)
{
    self->InitThread();
    for (;;) {
        WaitForSingleObject(self->m_hRun, INFINITE);
        if (WaitForSingleObject(self->m_hStop, 0) == WAIT_OBJECT_0)
            break;
        self->LoopFun();
        if (WaitForSingleObject(self->m_hStop, 0) == WAIT_OBJECT_0)
            break;
    }
    // Last act: the object may be gone once the idle event is set.
    SetEvent(self->m_hIdle);
    return 0;
}

// Sets the event first to release threads waiting on it.
void CloseZrHandle(HANDLE event)
{
    if (event == INVALID_HANDLE_VALUE)
        return;
    SetEvent(event);
    CloseHandle(event);
}
