/*
 * Single passes of the ASK3 worker threads. Three of them serve one ZrK3Mgr: one turns serial
 * frames into text for OnFrame, the others call Done and Poll. ThreadK3New works on the
 * process-wide device instead; it notes state and finish mask, queries the device, and sends its
 * window messages for what differs.
 */
#include "ZrDevice/ZrASK3/ContextK3Thread.h"

#include <cstdio>
#include <string>

#include "ZrDevice/ZrASK3/ZrASK3.h"
#include "ZrDevice/ZrASK3/ZrK3Mgr.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWindow.h"

namespace {
// How long the poll thread waits for a window to take an injection's end.
constexpr DWORD kOneStateOverTimeoutMs = 5000;
}  // namespace

#define TASKMGR_LOG(severity) \
    ZrLogMessage<ZrASK3>("ZrASK3", "ZrASK3\\ContextTaskMgr", __LINE__, (severity)).stream()

void ContextK3Thread::LoopFun()
{
    ZrASK3& device = m_pMgr->GetDevice();
    if (device.IsConnected()) {
        unsigned char frame[8] = {};
        const int n = device.GetModbus().Read(frame, 8, true, true);
        // A shorter read is dropped; only a complete frame reaches the manager.
        if (n == 8) {
            const std::string text = ZrASK3::FrameText(frame);
            TASKMGR_LOG(INFO) << "命令执行结束：" << text;
            m_pMgr->OnFrame(text);
        }
    }
    Sleep(200);
}

void ContextK3ThreadTask::LoopFun()
{
    m_pMgr->Done();
    Sleep(200);
}

void ContextK3ThreadPoll::LoopFun()
{
    m_pMgr->Poll();
    Sleep(200);
}

void ThreadK3New::LoopFun()
{
    ZrASK3& device = ZrASK3::GetInstance();
    // Both values must be taken before the device is queried, since the messages below depend on
    // the difference.
    const int before = device.GetState();
    const int mask = device.GetFinishMask();
    // The pass that ran into the error or the silence has already posted its message, so later
    // passes neither query nor repeat it.
    if (before == ZrASK3::StateError || before == ZrASK3::StateNoAnswer) {
        Sleep(1000);
        return;
    }
    if (before == ZrASK3::StateIdle)
        device.CheckConnRT();
    else if (before == ZrASK3::StateWash || before == ZrASK3::StateInit || before == ZrASK3::StateInjectOver)
        device.GetWashState_New();
    else if (before == ZrASK3::StateInject)
        device.GetInjectState_New();

    const int now = device.GetState();
    if (now == ZrASK3::StateNoAnswer)
        PostMessage(m_hWnd, WM_AS_OFFLINE, 0, 0);
    if (now == ZrASK3::StateError)
        PostMessage(m_hWnd, WM_AS_ONE_OVER, 0, 0);
    if (now == ZrASK3::StateInjectOver && before != ZrASK3::StateInjectOver) {
        PostMessage(m_hWnd, WM_AS_START_STATE, static_cast<WPARAM>(before), 0);
        PostMessage(m_hWnd, WM_AS_POLL_STATE, 0, 0);
    }
    if (device.GetFinishMask() != mask) {
        // Sent rather than posted, so a window that answers in time has handled the end before the
        // mask is cleared below.
        ZRLOG(ZrASK3, "ZrASK3", INFO) << "一针结束，发送消息 WM_K3OneStateOver";
        // A window thread that is busy, or waits for this one, is not waited
        // for beyond the limit.
        if (!ZrSendMessageTimeout(m_hWnd, WM_K3OneStateOver, static_cast<WPARAM>(before), 0,
                                  kOneStateOverTimeoutMs, nullptr))
            ZRLOG(ZrASK3, "ZrASK3", WARNING) << "WM_K3OneStateOver 未及时处理";
    }
    if (now == ZrASK3::StateIdle && before != ZrASK3::StateIdle) {
        PostMessage(m_hWnd, WM_AS_START_STATE, static_cast<WPARAM>(before), 0);
        // Cleared after the comparison above. The next pass reads the mask afresh, so the clearing
        // itself is not reported as another finished injection.
        device.ClearFinishMask();
        return;
    }
    Sleep(1000);
}
