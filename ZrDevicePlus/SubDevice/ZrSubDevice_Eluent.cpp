/*
 * Feeds the generator's actual concentration to chart and acquisition, and turns the unit's
 * commands into protocol calls. DoCmd and StopRun both end in the protocol's SetConcent, which may
 * switch the generator on first and wait.
 */
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Eluent.h"

#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"
#include "ZrTool/platform/ZrTick.h"

namespace {
constexpr int kEluentKind = 10;
constexpr const char* kObjectName = "Eluent1";
}

ZrSubDevice_Eluent::ZrSubDevice_Eluent()
{
    m_kindCode = kEluentKind;
    m_machineType = ZrMachineType_Eluent;
    m_typeStr = L"Eluent";
    m_name = kObjectName;
}

ZrSubDevice_Eluent::ZrSubDevice_Eluent(ZrDevice* device) : ZrSubDevice(device)
{
    m_kindCode = kEluentKind;
    m_name = kObjectName;
}

bool ZrSubDevice_Eluent::GetRTData(std::vector<ZrValueSmart>& values)
{
    // Read on the acquisition thread: the poll thread writes the state under
    // the protocol's lock.
    ZrSubDeviceProtocol* protocol = GetProtocol();
    ZrCSLock lock(protocol ? &protocol->m_cs : nullptr);
    ZrSubDeviceState_Eluent* state = GetState();
    if (!state)
        return false;
    // The measured concentration is recorded, not the set one.
    values.emplace_back(state->m_actualConc);
    return true;
}

void ZrSubDevice_Eluent::AddRTData()
{
    if (ZrSubDeviceState_Eluent* state = GetState())
        m_rtData.Push(state->m_actualConc);
}

void ZrSubDevice_Eluent::DoCmd(const std::string& name, const std::string& value)
{
    // The match is exact and case-sensitive.
    if (name != "concent") {
        ZrSubDevice::DoCmd(name, value);
        return;
    }
    // The outcome of SetConcent is not passed on, and with another kind of protocol the command
    // has no effect.
    if (auto* protocol = dynamic_cast<ZrSubDeviceProtocol_Eluent*>(GetProtocol()))
        protocol->SetConcent(ZrTool::CStrToDouble(value.c_str()));
}

bool ZrSubDevice_Eluent::StopRun()
{
    auto* method = dynamic_cast<ZrMethod_Eluent*>(GetMethod());
    auto* protocol = dynamic_cast<ZrSubDeviceProtocol_Eluent*>(GetProtocol());
    // Outside gradient mode there is nothing to return to its start, so this counts as done.
    if (!method || !protocol || !method->IsGradient())
        return true;
    // The mode must change before the concentration is sent. The calling thread blocks for the
    // pause, and longer if SetConcent has to switch the generator on.
    protocol->SetConcMod(0);
    ZrTick::Sleep(kStopRunPauseMs);
    // An empty gradient has no first row to take a concentration from.
    if (method->GetGrad().GetCount() > 0)
        protocol->SetConcent(method->GetFirstConcent());
    return true;
}
