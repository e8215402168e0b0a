#pragma once
// Temperature control: column temperature in the main buffer, cell temperature in the second.
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"

class ZrSubDevice_Temp : public ZrSubDevice {
public:
    // Sets machine type, type and value texts.
    ZrSubDevice_Temp();
    // Leaves them to the loader of the stored row.
    explicit ZrSubDevice_Temp(ZrDevice* device);

    std::wstring GetChartTitle() override { return L"温度："; }
    ZrSubDeviceState_Temp* GetState() override { return dynamic_cast<ZrSubDeviceState_Temp*>(ZrSubDevice::GetState()); }
    bool GetRTData(std::vector<ZrValueSmart>& values) override;
    void InitRTData() override;
    void AddRTData() override;
    CCircularBuffer<double>& GetRTBuffer2() { return m_rtData2; }

protected:
    CCircularBuffer<double> m_rtData2;
};
