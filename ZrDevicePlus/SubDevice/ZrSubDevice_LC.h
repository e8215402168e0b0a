#pragma once
// Pump: flow in the main buffer, pressure in the second.
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"

class ZrSubDevice_LC : public ZrSubDevice {
public:
    // Sets machine type, type and value texts.
    ZrSubDevice_LC();
    // Leaves them to the loader of the stored row.
    explicit ZrSubDevice_LC(ZrDevice* device);

    // The chart draws the main buffer, which holds the flow.
    std::wstring GetChartTitle() override { return L"流速："; }
    ZrSubDeviceState_LC* GetState() override { return dynamic_cast<ZrSubDeviceState_LC*>(ZrSubDevice::GetState()); }
    bool GetRTData(std::vector<ZrValueSmart>& values) override;
    void InitRTData() override;
    void AddRTData() override;
    CCircularBuffer<double>& GetRTBuffer2() { return m_rtData2; }

protected:
    CCircularBuffer<double> m_rtData2;
};
