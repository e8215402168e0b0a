/*
 * Supplies column and detector cell temperature to acquisition as named values and to two chart
 * buffers, the column in the main one. InitRTData sizes the second buffer from the first before
 * sampling starts.
 */
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Temp.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"

namespace {
constexpr int kTempKind = 2;
}

ZrSubDevice_Temp::ZrSubDevice_Temp()
{
    m_kindCode = kTempKind;
    m_machineType = ZrMachineType_Temp;
    m_typeStr = L"Temp";
    m_attrStr = L"Temp";
}

ZrSubDevice_Temp::ZrSubDevice_Temp(ZrDevice* device) : ZrSubDevice(device)
{
    m_kindCode = kTempKind;
}

bool ZrSubDevice_Temp::GetRTData(std::vector<ZrValueSmart>& values)
{
    // Read on the acquisition thread: the poll thread writes the state under
    // the protocol's lock.
    ZrSubDeviceProtocol* protocol = GetProtocol();
    ZrCSLock lock(protocol ? &protocol->m_cs : nullptr);
    ZrSubDeviceState_Temp* state = GetState();
    if (!state)
        return false;
    // Both values are read under one hold of the lock, so they come from the same update.
    values.push_back(NamedValue(state->m_tempCol, "col"));
    values.push_back(NamedValue(state->m_tempDetector, "detector"));
    return true;
}

void ZrSubDevice_Temp::InitRTData()
{
    ZrSubDevice::InitRTData();
    // Calling this again does not recreate a second buffer that already has a capacity.
    if (m_rtData2.GetCapacity() <= 0)
        m_rtData2.Create(m_rtData.GetCapacity());
}

void ZrSubDevice_Temp::AddRTData()
{
    if (ZrSubDeviceState_Temp* state = GetState()) {
        // One sample goes into each buffer per call, which keeps equal positions in step.
        m_rtData.Push(state->m_tempCol);
        m_rtData2.Push(state->m_tempDetector);
    }
}
