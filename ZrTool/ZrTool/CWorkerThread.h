#pragma once
// Base of every worker thread: calls LoopFun over and over until stopped;
// can be paused and resumed.
#include "ZrTool/platform/ZrWinEvent.h"
#include "ZrTool/platform/ZrWinTypes.h"

#include <atomic>
#include <mutex>
#include <thread>

class CWorkerThread {
public:
    CWorkerThread();
    // Stops a running thread (subclasses stop it in their own destructor,
    // before their part is gone) and closes the events.
    virtual ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Stops a running thread, then starts a new one.
    void ReStart();
    // Asks the thread to end and waits until its current pass has returned.
    // While waiting, the calling thread keeps running messages sent to it.
    // Called on the worker thread itself it only asks. Stop and ReStart
    // from several threads go one after the other.
    void Stop();
    // The thread blocks before its next pass.
    void Pause();
    void Continue();
    // Waits until somebody asked the thread to stop (not for its end).
    void Wait();
    // (DWORD)-1 while no thread runs.
    DWORD GetThreadID() const { return m_threadId.load(); }

protected:
    // One pass of the work; paces itself (a wait or a sleep).
    virtual void LoopFun() {}
    // Called once on the new thread before the first pass.
    virtual void InitThread() {}
    // Not called by the thread body.
    virtual void ReleaseThread() {}

    HANDLE& GetIdleSignal() { return m_hIdle; }

private:
    static unsigned ThreadFunc(CWorkerThread* self);
    bool IsRunning();
    void StopLocked();
    bool OnOwnThread();
    void Join();

    std::mutex m_controlLock;  // one Stop or ReStart at a time (not taken on the thread itself)
    std::mutex m_threadLock;  // guards m_thread
    std::thread m_thread;
    HANDLE m_hStop = nullptr;  // manual reset, starts clear
    HANDLE m_hRun = nullptr;   // manual reset, starts set; clear = paused
    HANDLE m_hIdle = nullptr;  // manual reset, starts set; clear while a body runs
    std::atomic<DWORD> m_threadId{static_cast<DWORD>(-1)};
};

// Sets the event and closes the handle; INVALID_HANDLE_VALUE is ignored.
void CloseZrHandle(HANDLE event);
