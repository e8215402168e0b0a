#pragma once
// Worker threads of the ASK3 controller, and the state poll of the
// process-wide device for the instrument-run protocol.
#include "ZrTool/ZrTool/CWorkerThread.h"
#include "ZrTool/platform/ZrWinTypes.h"

class ZrK3Mgr;

// Reads the instrument's 8-byte completion frames.
class ContextK3Thread : public CWorkerThread {
public:
    explicit ContextK3Thread(ZrK3Mgr* mgr) : m_pMgr(mgr) {}
    ~ContextK3Thread() override { Stop(); }

protected:
    void LoopFun() override;

private:
    ZrK3Mgr* m_pMgr;
};

// Hands each frame to the running step machine.
class ContextK3ThreadTask : public CWorkerThread {
public:
    explicit ContextK3ThreadTask(ZrK3Mgr* mgr) : m_pMgr(mgr) {}
    ~ContextK3ThreadTask() override { Stop(); }

protected:
    void LoopFun() override;

private:
    ZrK3Mgr* m_pMgr;
};

// Advances the running task and its timer.
class ContextK3ThreadPoll : public CWorkerThread {
public:
    explicit ContextK3ThreadPoll(ZrK3Mgr* mgr) : m_pMgr(mgr) {}
    ~ContextK3ThreadPoll() override { Stop(); }

protected:
    void LoopFun() override;

private:
    ZrK3Mgr* m_pMgr;
};

// Polls the state registers of the process-wide ASK3 every second and tells
// its window about state changes.
class ThreadK3New : public CWorkerThread {
public:
    explicit ThreadK3New(HWND hwnd) : m_hWnd(hwnd) {}
    ~ThreadK3New() override { Stop(); }

protected:
    void LoopFun() override;

private:
    HWND m_hWnd;
};
