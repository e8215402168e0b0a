/*
 * Passes the suppressor's current to acquisition under the protocol's lock and to the chart buffer
 * as a double.
 */
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Supp.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"

namespace {
constexpr int kSuppKind = 4;
}

ZrSubDevice_Supp::ZrSubDevice_Supp()
{
    m_kindCode = kSuppKind;
    m_machineType = ZrMachineType_Supp;
    m_typeStr = L"Supp";
    m_attrStr = L"Supp Elec";
}

ZrSubDevice_Supp::ZrSubDevice_Supp(ZrDevice* device) : ZrSubDevice(device)
{
    m_kindCode = kSuppKind;
}

bool ZrSubDevice_Supp::GetRTData(std::vector<ZrValueSmart>& values)
{
    // Read on the acquisition thread: the poll thread writes the state under
    // the protocol's lock.
    ZrSubDeviceProtocol* protocol = GetProtocol();
    ZrCSLock lock(protocol ? &protocol->m_cs : nullptr);
    ZrSubDeviceState_Supp* state = GetState();
    // Without a suppressor state the list stays as it was, and false tells the caller that no
    // value was added.
    if (!state)
        return false;
    values.emplace_back(state->m_current);
    return true;
}

void ZrSubDevice_Supp::AddRTData()
{
    // The current is a whole number in the state, so the cast adds no precision; without a state
    // no sample is pushed.
    if (ZrSubDeviceState_Supp* state = GetState())
        m_rtData.Push(static_cast<double>(state->m_current));
}
