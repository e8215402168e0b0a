/*
 * Drives the eluent generator through single-register writes, one block write for the gradient and
 * a polled block read. A poll enters at CmdLoadState, which fills the state from the answer and
 * then compares actual with set concentration to raise or clear the device's exception.
 * Concentration and flow pass through ToRegister to get their register word, then through
 * WriteAudited, which sends it under the lock and records the outcome. The state's enabled flag
 * links both paths: polls and SetEluentOpen write it, and SetConcent and SetFlowSpeed consult it
 * before sending.
 */
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol_Eluent.h"

#include <cmath>

#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Eluent.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/platform/ZrTick.h"

struct ZrSubDevice_EluentLog;
#define ELUENTLOG(severity) ZRLOG(ZrSubDevice_EluentLog, "ZrSubDevice_Eluent", severity)

ZrSubDeviceProtocol_Eluent::ZrSubDeviceProtocol_Eluent(ZrSubDevice* subDevice) : ZrSubDeviceProtocol(subDevice)
{
}

ZrSubDeviceState_Eluent* ZrSubDeviceProtocol_Eluent::GetState()
{
    return dynamic_cast<ZrSubDeviceState_Eluent*>(ZrSubDeviceProtocol::GetState());
}

ZrSubDevice_Eluent* ZrSubDeviceProtocol_Eluent::GetSubDevice()
{
    return dynamic_cast<ZrSubDevice_Eluent*>(m_subDevice);
}

// A failed read returns before the deviation check, so old values are not judged a second time.
LOADSTATE ZrSubDeviceProtocol_Eluent::CmdLoadState(int)
{
    if (!CmdGetRunInfo())
        return LOADSTATE_FAILED;
    DoEluentException();
    return LOADSTATE_LOADED;
}

bool ZrSubDeviceProtocol_Eluent::CmdGetRunInfo()
{
    ZrCSLock lock(*this);
    if (SendCommand1(kRegRunInfo, kRunInfoRegs, m_cmdChannel)) {
        if (ZrSubDeviceState_Eluent* state = GetState())
            state->SetValue(m_pAnswer);
        DoConn();
        return true;
    }
    // A failed read leaves the state's last values in place; the unit is disconnected once the
    // failure count reaches the threshold.
    if (++m_failCount >= m_failThreshold)
        Disconnect();
    ELUENTLOG(ERROR) << "获取流速失败";
    return false;
}

bool ZrSubDeviceProtocol_Eluent::IsOutOfRange(double actual, double set, double allowedDeviation)
{
    // A set concentration of 0 has no relative deviation: an actual one
    // above a small absolute limit is out of range, anything else is not.
    if (set <= 0)
        return std::fabs(actual) > kZeroSetLimit;
    // The set value is above 0 here, so the division is defined. With 20 set and 21.5 measured the
    // deviation is 1.5 / 20 * 100 = 7.5 per cent, out of range for an allowance of 5; a deviation
    // equal to the allowance still passes.
    const double deviation = std::fabs(actual - set) / set * 100.0;
    return deviation > allowedDeviation;
}

// Finds the unit by type through the device, and leaves the exception as it stands if the device,
// the unit's state or the exception object is missing.
void ZrSubDeviceProtocol_Eluent::DoEluentException()
{
    ZrDevice* device = GetDevice();
    if (!device)
        return;
    double allowed = 0;
    const bool alert = device->GetEluentConcentAlert(allowed);
    ZrSubDevice* unit = device->GetSubDeviceByType(ZrMachineType_Eluent);
    auto* state = unit ? dynamic_cast<ZrSubDeviceState_Eluent*>(unit->GetState()) : nullptr;
    ZrDeviceException* exception = device->GetException();
    if (!state || !exception)
        return;
    if (IsOutOfRange(state->m_actualConc, state->m_setConc, allowed)) {
        // The alert setting gates the raising alone: with alerts off, a return into range still
        // clears an exception raised earlier.
        if (!exception->IsEluentConcentException() && alert)
            exception->SetEluentConcentException(true);
    } else {
        exception->SetEluentConcentException(false);
    }
}

bool ZrSubDeviceProtocol_Eluent::CmdSendMethod(bool, ZrMethod*)
{
    ELUENTLOG(INFO) << "发送淋洗液发生器方法";
    return true;
}

// The word sent is "value"; "auditValue" is the same setting in the caller's units, used for the
// log and the trail. A failure is audited with its text alone, without the value. The trail is
// written with the lock still held, as in SetGrad and Inject.
bool ZrSubDeviceProtocol_Eluent::WriteAudited(int reg, int value, const char* okLog, const char* auditKey,
                                              const char* failText, bool audit, double auditValue,
                                              bool auditAsInt)
{
    ZrCSLock lock(*this);
    const bool ok = SendCommand3(reg, value, m_cmdChannel);
    ZrSubDevice* unit = m_subDevice;
    if (ok) {
        ELUENTLOG(INFO) << okLog << auditValue;
        if (audit) {
            if (auditAsInt)
                m_trail.Set(unit, auditKey, static_cast<int>(auditValue));
            else
                m_trail.Set(unit, auditKey, auditValue);
        }
    } else {
        ELUENTLOG(ERROR) << failText;
        if (audit)
            m_trail.Set(unit, failText);
    }
    return ok;
}

// State and monitor change after a successful write, so SetConcent and SetFlowSpeed see the new
// flag without waiting for the next poll. Exactly 1 counts as on.
bool ZrSubDeviceProtocol_Eluent::SetEluentOpen(int on)
{
    const bool ok = WriteAudited(kRegOnOff, on, "淋洗液发生器开关操作成功", "淋洗液发生器开关",
                                 "设置淋洗液发生器开关失败", true, on, true);
    if (ok) {
        if (ZrSubDeviceState_Eluent* state = GetState())
            state->SetEnabled(on == 1);
        if (m_subDevice)
            m_subDevice->UpdateMonitor(1, on == 1 ? 1 : 0);
    }
    return ok;
}

bool ZrSubDeviceProtocol_Eluent::SetConcent(double concentration)
{
    int word = 0;
    // Conversion comes first, so a refused value does not switch the generator on.
    if (!ToRegister(kRegConc, "淋洗液发生器浓度", concentration, 10, "设置淋洗液发生器浓度失败", word))
        return false;
    ZrSubDeviceState_Eluent* state = GetState();
    if (state && !state->IsEnabled()) {
        if (!SetEluentOpen(1))
            return false;
        // This method holds no lock while it waits, so polls can go on between the two writes.
        ZrTick::Sleep(kSwitchWaitMs);
    }
    return WriteAudited(kRegConc, word, "设置淋洗液发生器浓度成功", "淋洗液发生器浓度", "设置淋洗液发生器浓度失败", true,
                        concentration, false);
}

bool ZrSubDeviceProtocol_Eluent::SetFlowSpeed(double flow)
{
    ZrSubDeviceState_Eluent* state = GetState();
    // Being off counts as success, and the flow is not kept here: it has to be sent again after
    // switching on.
    if (state && !state->IsEnabled())
        return true;
    int word = 0;
    if (!ToRegister(kRegFlow, "淋洗液发生器流速", flow, 10, "设置淋洗液发生器流速失败", word))
        return false;
    // Audited like every other set point.
    return WriteAudited(kRegFlow, word, "设置淋洗液发生器流速成功", "淋洗液发生器流速", "设置淋洗液发生器流速失败", true,
                        flow, false);
}

bool ZrSubDeviceProtocol_Eluent::SetConcMod(int mode)
{
    return WriteAudited(kRegConcMode, mode, "设置淋洗液发生器模式成功", "淋洗液发生器模式",
                        "设置淋洗液发生器模式失败", true, mode, true);
}

bool ZrSubDeviceProtocol_Eluent::SetGrad(ZrMethod_Eluent* method)
{
    ZrCSLock lock(*this);
    // The block starts zeroed and goes out that way for a null method, while a method that cannot
    // build its block sends nothing.
    unsigned short block[kGradRegs] = {};
    std::string error;
    if (method && !method->GetGradBlock(block, error)) {
        ELUENTLOG(ERROR) << "设置梯度失败：" << error;
        m_trail.Set(m_subDevice, "设置梯度失败");
        return false;
    }
    const bool ok = SendCommand16(kRegGrad, kGradRegs, block, m_cmdChannel);
    if (ok) {
        ELUENTLOG(INFO) << "设置梯度成功";
        m_trail.Set(m_subDevice, "设置梯度成功");
    } else {
        ELUENTLOG(ERROR) << "设置梯度失败";
        m_trail.Set(m_subDevice, "设置梯度失败");
    }
    return ok;
}

bool ZrSubDeviceProtocol_Eluent::Inject()
{
    // The wait comes before the lock, so it does not hold up polls.
    ZrTick::Sleep(kSwitchWaitMs);
    ZrCSLock lock(*this);
    const bool ok = SendCommand3(kRegInject, 1, m_cmdChannel);
    if (ok) {
        ELUENTLOG(INFO) << "淋洗液发生器触发成功";
        m_trail.Set(m_subDevice, "淋洗液发生器触发成功");
    } else {
        ELUENTLOG(ERROR) << "淋洗液发生器触发失败";
        m_trail.Set(m_subDevice, "淋洗液发生器触发失败");
    }
    return ok;
}
