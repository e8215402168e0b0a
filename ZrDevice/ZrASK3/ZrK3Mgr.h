#pragma once
// The ASK3 controller: the device, the worker threads that read completion
// frames and feed them to the step machines, the task list and the window
// that hears about the progress.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZrDevice/ZrASK3/Context_K3.h"
#include "ZrDevice/ZrASK3/Context_Seq.h"
#include "ZrDevice/ZrASK3/ZrASK3.h"
#include "ZrDevice/ZrASK3/ZrK3Messages.h"
#include "ZrTool/platform/ZrWinTypes.h"

class ContextK3Thread;
class ContextK3ThreadTask;
class ContextK3ThreadPoll;

class ZrK3Mgr {
public:
    explicit ZrK3Mgr(HWND hwnd);
    virtual ~ZrK3Mgr();
    ZrK3Mgr(const ZrK3Mgr&) = delete;
    ZrK3Mgr& operator=(const ZrK3Mgr&) = delete;

    int Conn(int port);
    bool CloseConn();
    bool Start();
    bool Stop();

    void AddTask(Context_Seq* task);
    void ClearTask();
    bool StartTask();
    bool NextTask();
    void Poll();
    void PausePoll();
    // Task thread: waits for a device message and hands it on.
    void Done();
    // Stores msg as the last message, as a received frame would.
    void Done(std::string msg);

    void Init();
    void InitOver();
    void WashNeedle();
    void WashOver();
    void Debug(int mode, int n);
    void DebugOver();
    bool TestInit();
    bool IsOver();

    void UpdateOneOverState();
    void UpdateStartState();
    void UpdateState(Context_K3::ContextType type, Context_K3::RunState state);
    void UpdateLoopState();
    void UpdateTimer(int seconds);
    void SetEventOneOverWhenError();
    void WaitOneOverWhenErrorEvent();

    // Reader thread: one frame received.
    void OnFrame(const std::string& msg);

    ZrASK3& GetDevice() { return m_device; }
    HWND GetHwnd() const { return m_hWnd; }
    Context_Seq* GetCurTask();
    const std::string& GetCurTaskName();
    std::string GetLastMsg() const;
    bool IsTaskRunning() const { return m_bTaskRunning; }

    ZrASK3 m_device;
    // Called on the task thread with each message that no context waits for.
    std::function<void(std::string)> m_msgCallBack;
    // While set, a finished context hands over to no successor.
    std::atomic<bool> m_bHold{false};

private:
    std::unique_ptr<Context_Init> m_pInit;
    std::unique_ptr<Context_Wash> m_pWash;
    std::unique_ptr<Context_Debug> m_pDebug;
    std::unique_ptr<ContextK3Thread> m_pReader;
    std::unique_ptr<ContextK3ThreadTask> m_pTaskThread;
    std::unique_ptr<ContextK3ThreadPoll> m_pPollThread;
    std::vector<Context_Seq*> m_tasks;
    int m_nCurTask = 0;
    std::atomic<bool> m_bTaskRunning{false};
    std::string m_strMsg;
    mutable std::mutex m_msgLock;
    HWND m_hWnd;
    HANDLE m_hMsg = nullptr;
    HANDLE m_hStop = nullptr;
    HANDLE m_hOneOver = nullptr;
    // Guards every context (the three single ones, the task list and the
    // running task's step contexts) between the caller's, the poll and the
    // task thread. A step sent under it may wait for the step event, which
    // the reader thread sets without it.
    std::recursive_mutex m_ctxLock;
};
