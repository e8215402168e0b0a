#include "ZrDevicePlus/SubDevice/ZrSubDevice_Temp.h"

namespace {
constexpr int kKindCode = 2;
}

ZrSubDevice_Temp::ZrSubDevice_Temp()
{
    m_kindCode = kKindCode;
    m_machineType = ZrMachineType_Temp;
    m_typeStr = L"Temp";
    m_attrStr = L"Temp";
}

ZrSubDevice_Temp::ZrSubDevice_Temp(ZrDevice* device) : ZrSubDevice(device)
{
    m_kindCode = kKindCode;
}

bool ZrSubDevice_Temp::GetRTData(std::vector<ZrValueSmart>& values)
{
    ZrSubDeviceState_Temp* state = GetState();
    if (!state)
        return false;
    values.push_back(NamedValue(state->m_tempCol, "col"));
    values.push_back(NamedValue(state->m_tempDetector, "detector"));
    return true;
}

void ZrSubDevice_Temp::InitRTData()
{
    ZrSubDevice::InitRTData();
    if (m_rtData2.GetCapacity() <= 0)
        m_rtData2.Create(m_rtData.GetCapacity());
}

void ZrSubDevice_Temp::AddRTData()
{
    if (ZrSubDeviceState_Temp* state = GetState()) {
        m_rtData.Push(state->m_tempCol);
        m_rtData2.Push(state->m_tempDetector);
    }
}
