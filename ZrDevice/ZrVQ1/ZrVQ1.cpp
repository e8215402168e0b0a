/*
 * Drives the pump, the two temperature controls and the suppressor through register writes, and
 * reads their state back in blocks. Setters switch a unit on first when its cached flag says it is
 * off; the Get functions refresh those flags from the device. A flag changes only after the device
 * call succeeded, so a failed call leaves the last known state.
 */
#include "ZrDevice/ZrVQ1/ZrVQ1.h"

#include "ZrTool/ZrTool/ZrLog.h"

#define VQ1_LOG(severity) ZrLogMessage<ZrVQ1>("ZrVQ1", "ZrVQ1\\ZrVQ1", __LINE__, (severity)).stream()

namespace {
// Register i of a read answer, high byte first.
int Reg(const unsigned char* frame, int i)
{
    // Three bytes precede the data, so register 2 is read from bytes 7 and 8.
    return ZrDevice_Modbus::GetValue(frame[3 + 2 * i], frame[4 + 2 * i]);
}
// The float over registers i and i + 1: the data bytes as received, lowest first.
float Float(const unsigned char* frame, int i)
{
    const unsigned char* b = frame + 3 + 2 * i;
    return ZrDevice_Modbus::GetValue_Float(b[0], b[1], b[2], b[3]);
}
} // namespace

ZrVQ1& ZrVQ1::GetInstince()
{
    static ZrVQ1 instance;
    return instance;
}

bool ZrVQ1::OpenPump()
{
    VQ1_LOG(INFO) << "开泵";
    if (!SetInt(5501, 1))
        return false;
    m_bPumpOn = true;
    return true;
}

bool ZrVQ1::ClosePump()
{
    VQ1_LOG(INFO) << "关泵";
    if (!SetInt(5501, 0))
        return false;
    m_bPumpOn = false;
    return true;
}

bool ZrVQ1::SetPumpFlowRate(float flow)
{
    // The flow is written only once the pump is on; if opening fails, nothing more is sent.
    if (!m_bPumpOn && !OpenPump())
        return false;
    const bool ok = SetWord(5082, flow, 1000);
    if (ok)
        VQ1_LOG(INFO) << "设置流速chenggong";
    else
        VQ1_LOG(WARNING) << "设置流速失败";
    return ok;
}

bool ZrVQ1::GetPumpState()
{
    VQ1_LOG(INFO) << "获取泵状态";
    unsigned char frame[64] = {};
    if (!GetInts_04(6107, 5, frame))
        return false;
    // Thousandths, matching the 1000 passed in SetPumpFlowRate: a raw 1500 becomes 1.5.
    m_fFlow = static_cast<float>(Reg(frame, 0)) / 1000.0f;
    m_fPump2 = static_cast<float>(Reg(frame, 2)) / 10.0f;
    m_bPumpOn = Reg(frame, 4) == 1;
    return true;
}

// Shares register 5021 with SetReSet, which writes 0 there, so each call replaces the other's
// setting.
bool ZrVQ1::SetZero()
{
    VQ1_LOG(INFO) << "归零";
    return SetInt(5021, 2);
}

bool ZrVQ1::SetReSet()
{
    VQ1_LOG(INFO) << "恢复";
    return SetInt(5021, 0);
}

bool ZrVQ1::SetCCTemp(float temp)
{
    VQ1_LOG(INFO) << "设置电导池温度";
    if (!(m_nTempBits & 1)) {
        // Register 5500 holds both temperature switches, bit 0 for the cell and bit 1 for the
        // column oven, so the other bit must be sent along: with the oven on, 2 becomes 3. Writing
        // a plain 1 would switch the oven off.
        const int bits = m_nTempBits | 1;
        if (!SetInt(5500, bits)) {
            VQ1_LOG(WARNING) << "温控模块打开失败，设置电导池温度失败";
            return false;
        }
        m_nTempBits = bits;
    }
    const bool ok = SetWord(5000, temp, 100);
    if (ok)
        VQ1_LOG(INFO) << "设置电导池温度成功";
    else
        VQ1_LOG(WARNING) << "设置电导池温度失败";
    return ok;
}

bool ZrVQ1::CloseCCTemp()
{
    VQ1_LOG(INFO) << "关闭电导池温度";
    // Keeps only the oven's bit: 3 becomes 2, and 1 becomes 0.
    const int bits = m_nTempBits & 2;
    if (!SetInt(5500, bits))
        return false;
    m_nTempBits = bits;
    return true;
}

bool ZrVQ1::GetCCState()
{
    VQ1_LOG(INFO) << "获取电导池状态";
    unsigned char frame[64] = {};
    if (!GetInts_04(6000, 12, frame)) {
        VQ1_LOG(WARNING) << "获取电导池状态失败";
        return false;
    }
    m_fCC1 = Float(frame, 0);
    m_nCC = static_cast<std::uint16_t>(Reg(frame, 2));
    // Registers 6 and 7 of the block, that is 6006 and 6007, in bytes 15 to 18 of the frame.
    m_fCC2 = Float(frame, 6);
    return true;
}

bool ZrVQ1::SetTCCTemp(float temp)
{
    if (!(m_nTempBits & 2)) {
        const int bits = m_nTempBits | 2;
        if (!SetInt(5500, bits))
            return false;
        m_nTempBits = bits;
    }
    const bool ok = SetWord(5001, temp, 100);
    if (ok)
        VQ1_LOG(INFO) << "设置柱温箱温度成功";
    else
        VQ1_LOG(WARNING) << "设置柱温失败";
    return ok;
}

bool ZrVQ1::CloseTCCTemp()
{
    VQ1_LOG(INFO) << "关闭柱温箱温度";
    // The mirror of CloseCCTemp: only the cell's bit stays, so 3 becomes 1.
    const int bits = m_nTempBits & 1;
    if (!SetInt(5500, bits))
        return false;
    m_nTempBits = bits;
    return true;
}

bool ZrVQ1::GetTemp()
{
    VQ1_LOG(INFO) << "获取温度";
    unsigned char frame[64] = {};
    if (!GetInts_04(6100, 7, frame))
        return false;
    // Replaces the cached switches with the device's own, on which the next set or close call
    // builds its value.
    m_nTempBits = Reg(frame, 0);
    m_fTempValue = Float(frame, 1);
    // The float before it covers registers 1 and 2, so the next value is at 3. Hundredths of a
    // degree: a raw 3500 gives 35.0.
    m_fCCTemp = static_cast<float>(Reg(frame, 3)) / 100.0f;
    m_fTCCTemp = static_cast<float>(Reg(frame, 4)) / 100.0f;
    return true;
}

bool ZrVQ1::SetSuppElec(float current)
{
    // The suppressor must be on before the current is set; if switching on fails, no current is
    // written.
    if (!m_bSuppOn) {
        if (!SetInt(5503, 1)) {
            VQ1_LOG(WARNING) << "抑制器打开失败，设置电流失败";
            return false;
        }
        m_bSuppOn = true;
    }
    const bool ok = SetWord(5116, current);
    if (ok)
        VQ1_LOG(INFO) << "设置电流";
    else
        VQ1_LOG(WARNING) << "设置电流失败";
    return ok;
}

bool ZrVQ1::CloseSuppElec()
{
    VQ1_LOG(INFO) << "关闭电流";
    if (!SetInt(5503, 0))
        return false;
    m_bSuppOn = false;
    return true;
}

bool ZrVQ1::GetSuppState()
{
    VQ1_LOG(INFO) << "获取抑制器状态";
    unsigned char frame[64] = {};
    if (!GetInts_04(6200, 4, frame))
        return false;
    m_fSupp1 = static_cast<float>(Reg(frame, 0));
    m_fSupp2 = static_cast<float>(Reg(frame, 1));
    // Only bit 0 tells whether the suppressor is on; the other bits are ignored.
    m_bSuppOn = (Reg(frame, 2) & 1) != 0;
    return true;
}

// The version registers are read but not kept; the result only tells whether the device answered,
// which is what CheckConn needs.
bool ZrVQ1::GetVer()
{
    VQ1_LOG(INFO) << "获取版本";
    unsigned char frame[64] = {};
    return GetInts_04(4000, 3, frame);
}

bool ZrVQ1::CheckConn()
{
    return GetVer();
}
