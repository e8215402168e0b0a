/*
 * Sums up the faults of a device by asking the state of each of its units, and keeps the eluent
 * concentration mismatch as a flag of its own. The flag is copied into the eluent units' states on
 * every call, while the fault record is written only when it rises.
 */
#include "ZrDeviceFamily/ZrFamilyException.h"

#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"

struct ZrFamilyExceptionLog;
#define EXCLOG(severity) ZRLOG(ZrFamilyExceptionLog, "ZrDeviceFamily", severity)

bool ZrFamilyException::IsException()
{
    if (!m_device)
        return false;
    for (ZrSubDevice* unit : m_device->GetSubDevices()) {
        ZrSubDeviceState* state = unit->GetState();
        if (state && state->IsException())
            return true;
    }
    return false;
}

bool ZrFamilyException::GetException(std::wstring& text)
{
    // A text from the base class ends the search, so unit faults are not added to it.
    if (ZrDeviceException::GetException(text))
        return true;
    if (!m_device)
        return false;
    bool any = false;
    for (ZrSubDevice* unit : m_device->GetSubDevices()) {
        ZrSubDeviceState* state = unit->GetState();
        if (!state || !state->IsException())
            continue;
        if (any)
            text += L"；";
        text += m_device->GetName() + unit->GetName() + state->GetException();
        any = true;
    }
    return any;
}

// Calls with true, true, false, true record two faults, at the first and the fourth, because only
// a change from off to on counts.
void ZrFamilyException::SetEluentConcentException(bool on)
{
    const bool rising = on && !m_eluentMismatch;
    m_eluentMismatch = on;
    if (m_device) {
        for (ZrSubDevice* unit : m_device->GetSubDevices())
            if (auto* state = dynamic_cast<ZrSubDeviceState_Eluent*>(unit->GetState()))
                state->m_mismatch = on ? 1 : 0;
    }
    if (rising) {
        EXCLOG(WARNING) << "淋洗液浓度超出范围：" << (m_device ? m_device->m_name : std::string());
        AddException("淋洗液发生器", "淋洗液浓度超出范围");
    }
}
