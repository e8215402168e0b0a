/*
 * Supplies two pump signals, flow and pressure, to acquisition and to a pair of chart buffers.
 * InitRTData must run before samples are added, since it sizes the second buffer.
 */
#include "ZrDevicePlus/SubDevice/ZrSubDevice_LC.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"

namespace {
constexpr int kLCKind = 1;
}

ZrSubDevice_LC::ZrSubDevice_LC()
{
    m_kindCode = kLCKind;
    m_machineType = ZrMachineType_Pump;
    m_typeStr = L"LC";
    m_attrStr = L"Flow Speed";
}

ZrSubDevice_LC::ZrSubDevice_LC(ZrDevice* device) : ZrSubDevice(device)
{
    m_kindCode = kLCKind;
}

bool ZrSubDevice_LC::GetRTData(std::vector<ZrValueSmart>& values)
{
    // Read on the acquisition thread: the poll thread writes the state under
    // the protocol's lock.
    ZrSubDeviceProtocol* protocol = GetProtocol();
    ZrCSLock lock(protocol ? &protocol->m_cs : nullptr);
    ZrSubDeviceState_LC* state = GetState();
    if (!state)
        return false;
    // The names tell the two values apart; pressure goes first here, although the main buffer
    // holds the flow.
    values.push_back(NamedValue(state->m_pressure, "process"));
    values.push_back(NamedValue(state->m_flow, "flow"));
    return true;
}

void ZrSubDevice_LC::InitRTData()
{
    ZrSubDevice::InitRTData();
    // The base runs first so that its buffer's capacity can be copied; a second buffer that
    // already has a size is kept.
    if (m_rtData2.GetCapacity() <= 0)
        m_rtData2.Create(m_rtData.GetCapacity());
}

void ZrSubDevice_LC::AddRTData()
{
    if (ZrSubDeviceState_LC* state = GetState()) {
        // Both pushes share one state check, so the buffers advance together.
        m_rtData.Push(state->m_flow);
        m_rtData2.Push(state->m_pressure);
    }
}
