/*
 * Implements the steps a context runs one after another. The Do of a device step chooses the
 * command by m_nKind and records its register in m_nAddr, which IsOver later looks for in the
 * completion frame. The timer step sends nothing; Done ends it by elapsed ticks.
 */
#include "ZrDevice/ZrASK3/StateK3.h"

#include <atomic>
#include <cstdio>

#include "ZrDevice/ZrASK3/Context_K3.h"
#include "ZrDevice/ZrASK3/Context_Seq.h"
#include "ZrDevice/ZrASK3/ZrASK3.h"
#include "ZrDevice/ZrASK3/ZrK3Mgr.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWindow.h"

ZrASK3* StateK3::Device() const
{
    return m_pContext ? m_pContext->GetDevice() : nullptr;
}

bool StateK3::IsOver(std::string msg)
{
    // Guarantees that substr finds four full characters.
    if (msg.size() < 8)
        return false;
    const std::string field = msg.substr(4, 4);
    char own[16] = {};
    // The register becomes four lower-case hex digits, matching ZrASK3::FrameText: 1005 gives
    // "03ed", compared with characters 4 to 7 of the frame.
    std::snprintf(own, sizeof own, "%04x", m_nAddr & 0xFFFF);
    ZrLogMessage<ZrASK3>("ZrASK3", "ZrASK3\\StateK3", __LINE__, INFO).stream()
        << "比较状态地址" << field << "==" << own;
    return field == own;
}

bool State_Z::Do()
{
    ZrASK3* device = Device();
    if (!device)
        return false;
    switch (m_nKind) {
    // The address is stored before sending, so it is in place when the answer comes. An unknown
    // kind sends nothing and leaves m_nAddr as it was.
    case 4: m_nAddr = 1005; return device->UpNeedle();
    case 5: m_nAddr = 1006; return device->DownNeedle();
    default: return false;
    }
}

bool State_XY::Do()
{
    ZrASK3* device = Device();
    if (!device)
        return false;
    switch (m_nKind) {
    case 0: m_nAddr = 1000; return device->MoveToZero();
    case 1: m_nAddr = 1003; return device->MoveToWaste();
    case 2: m_nAddr = 1002; return device->MoveToWash();
    case 3: m_nAddr = 1001; return device->MoveToSamplerNo(m_nVial);
    case 6: m_nAddr = 1004; return device->MoveToWasteFromWash();
    default: return false;
    }
}

bool State_Value::Do()
{
    ZrASK3* device = Device();
    if (!device)
        return false;
    switch (m_nKind) {
    // Both positions use register 1200, so the address in a frame does not tell which one was
    // reached.
    case 0: m_nAddr = 1200; return device->Valve(1);
    case 1: m_nAddr = 1200; return device->Valve(2);
    case 2: m_nAddr = 1300; return device->ValveA(m_nValue);
    case 3: m_nAddr = 1301; return device->ValveB(m_nValue);
    default: return false;
    }
}

bool State_Pump::Do()
{
    ZrASK3* device = Device();
    if (!device)
        return false;
    switch (m_nKind) {
    case 0: m_nAddr = 1101; return device->PumpSwitch(1);
    case 1: m_nAddr = 1101; return device->PumpSwitch(2);
    case 2: m_nAddr = 1102; return device->PumpFlowSpeed(1);
    case 3: m_nAddr = 1102; return device->PumpFlowSpeed(0);
    case 4: m_nAddr = 1103; return device->PumpSuckWater(m_nVolume);
    case 5: m_nAddr = 1104; return device->PumpPushWater(m_nVolume);
    case 6:
        // The repeated suck has its own register, so address and command must change together or
        // IsOver would wait for the wrong frame.
        if (NeedRepeat()) {
            m_nAddr = 1107;
            return device->PumpSuckSamplerRepeat(m_nVolume);
        }
        m_nAddr = 1105;
        return device->PumpSuckSampler(m_nVolume);
    case 7: m_nAddr = 1106; return device->PumpPushSampler(m_nVolume);
    case 8: m_nAddr = 1100; return device->PumpInit(1);
    case 9: m_nAddr = 1108; return device->PumpPushSamplerRepeat(m_nVolume);
    default: return false;
    }
}

bool State_Timer::Do()
{
    m_bStarted = true;
    m_nStart = GetTickCount();
    return true;
}

bool State_Timer::Done()
{
    if (!m_bStarted)
        return false;
    // One count for all timers: the seconds left go out every second call.
    static std::atomic<unsigned> calls{0};
    const DWORD now = GetTickCount();
    // Unsigned subtraction stays right when the tick counter wraps past zero.
    const DWORD elapsed = now - m_nStart;
    const DWORD total = static_cast<DWORD>(m_nSeconds) * 1000u;
    if (++calls % 2 == 0 && m_pContext && m_pContext->GetSeq() && m_pContext->GetSeq()->m_pMgr) {
        ZrK3Mgr* mgr = m_pContext->GetSeq()->m_pMgr;
        // Whole seconds, rounded down: 5 seconds with 3200 ms elapsed leaves 1800 / 1000 = 1. The
        // test for elapsed >= total keeps the unsigned difference from going below zero.
        const LPARAM left = elapsed >= total ? 0 : static_cast<LPARAM>((total - elapsed) / 1000);
        PostMessage(mgr->GetHwnd(), WM_AS_TIMER,
                    reinterpret_cast<WPARAM>(mgr->GetCurTaskName().c_str()), left);
    }
    if (elapsed >= total) {
        // Done returns true once per Do; later calls stop at the m_bStarted test.
        m_bStarted = false;
        return true;
    }
    return false;
}
