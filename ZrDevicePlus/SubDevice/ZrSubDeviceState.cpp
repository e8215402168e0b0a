/*
 * Keeps a unit's flags and codes, picks its status text, and turns raw answer bytes into values.
 * The eluent kind parses its poll frame with the shared 16-bit helper, and the autosampler kind
 * adds an ownership claim under its own lock.
 */
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"

#include <cstdint>
#include <cstring>

// Each atomic is loaded on its own, so a copy taken while another thread writes may mix old and
// new fields.
void ZrSubDeviceState::CopyFlags(const ZrSubDeviceState& other)
{
    m_flags = other.m_flags.load();
    m_enabled = other.m_enabled.load();
    m_hwFound = other.m_hwFound.load();
    m_runState = other.m_runState.load();
    m_exceptionCode = other.m_exceptionCode.load();
    m_lockOwner = other.m_lockOwner.load();
}

void ZrSubDeviceState::SetReady(bool ready)
{
    // The compound assignments on the atomic are single steps, so a concurrent SetMethodSent on
    // bit 1 is not lost.
    if (ready)
        m_flags |= 1;
    else
        m_flags &= static_cast<unsigned char>(~1);
}

void ZrSubDeviceState::SetMethodSent(bool sent)
{
    if (sent)
        m_flags |= 2;
    else
        m_flags &= static_cast<unsigned char>(~2);
}

// The first match wins: a fault hides a missing connection, which hides off, running and ready.
std::wstring ZrSubDeviceState::GetStatusInfo()
{
    if (IsException())
        return GetException();
    if (m_hwFound != HWFound_Yes)
        return L"未连接";
    if (!m_enabled)
        return L"关闭";
    if (IsAnyRun())
        return L"运行中";
    if (IsReady())
        return L"准备";
    return IsMethodSent() ? L"未就绪" : L"方法未发送";
}

void ZrSubDeviceState::GetShowMonitorInfo(double& a, double& b)
{
    a = 1000;
    b = 100;
}

short ZrSubDeviceState::GetValue(unsigned char high, unsigned char low)
{
    // The cast to short restores the sign: 0xFF and 0x9C give 65436, which becomes -100.
    return static_cast<short>(static_cast<unsigned short>(high << 8 | low));
}

float ZrSubDeviceState::GetValue_float(int b0, int b1, int b2, int b3)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(b0), static_cast<unsigned char>(b1),
                                    static_cast<unsigned char>(b2), static_cast<unsigned char>(b3)};
    // Bytes 0, 0, 0x80, 0x3F form 0x3F800000, which is 1.0.
    const std::uint32_t bits = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                               static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void ZrSubDeviceState_Eluent::SetValue(unsigned char* frame)
{
    if (!frame)
        return;
    // Registers take two bytes each, high byte first, and hold tenths: 0x00 and 0xC8 give 200, so
    // 20.0. Bytes 11 and 12 are not read, and m_value3 keeps its value.
    m_enabled = (frame[4] & 1) != 0;
    m_flowSpeed = GetValue(frame[5], frame[6]) / 10.0;
    m_setConc = GetValue(frame[7], frame[8]) / 10.0;
    m_actualConc = GetValue(frame[9], frame[10]) / 10.0;
    m_remain = GetValue(frame[13], frame[14]) / 10.0;
}

std::wstring ZrSubDeviceState_Eluent::GetException()
{
    return m_mismatch != 0 ? L"淋洗液发生器实际浓度与设置浓度不匹配" : std::wstring();
}

// Test and claim share one lock, so two callers cannot both find the unit free. The holder may
// claim again: with owner 3 in place, 3 gets true and 5 gets false until SetLockOwner(0).
bool ZrSubDeviceState_AS::CheckLock(int owner)
{
    ZrCSLock lock(m_checkLock);
    if (m_lockOwner != 0 && m_lockOwner != owner)
        return false;
    m_lockOwner = owner;
    return true;
}

// Overwrites the holder without checking who it is, so the caller must own the unit before
// releasing it.
void ZrSubDeviceState_AS::SetLockOwner(int owner)
{
    ZrCSLock lock(m_checkLock);
    m_lockOwner = owner;
}
