/*
 * Hands the detector's latest conductivity to two consumers: GetRTData appends it to the acquired
 * values under the protocol's lock, and AddRTData pushes it into the chart buffer.
 */
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"

namespace {
constexpr int kDetectorKind = 3;
constexpr int kUnitCode = 19;
}

ZrSubDevice_Detector::ZrSubDevice_Detector()
{
    m_kindCode = kDetectorKind;
    m_machineType = ZrMachineType_Detector;
    m_typeStr = L"Detector";
}

ZrSubDevice_Detector::ZrSubDevice_Detector(ZrDevice* device) : ZrSubDevice(device)
{
    m_kindCode = kDetectorKind;
}

bool ZrSubDevice_Detector::GetRTData(std::vector<ZrValueSmart>& values)
{
    // Read on the acquisition thread: the poll thread writes the state under
    // the protocol's lock.
    ZrSubDeviceProtocol* protocol = GetProtocol();
    // A unit without a protocol passes null here and still goes on to read its state.
    ZrCSLock lock(protocol ? &protocol->m_cs : nullptr);
    ZrSubDeviceState_Detector* state = GetState();
    // A missing state, or one of another kind, adds nothing to the list.
    if (!state)
        return false;
    values.emplace_back(state->m_cond);
    return true;
}

void ZrSubDevice_Detector::AddRTData()
{
    // No lock is taken here, so the caller must keep the state from being written meanwhile.
    if (ZrSubDeviceState_Detector* state = GetState())
        m_rtData.Push(state->m_cond);
}

int ZrSubDevice_Detector::GetUnit(std::wstring& text)
{
    text = L"μS/cm";
    return kUnitCode;
}
