#pragma once
// Conductivity detector: the conductivity feeds its chart and the acquired data.
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"

class ZrSubDevice_Detector : public ZrSubDevice {
public:
    // Sets machine type, type and value texts.
    ZrSubDevice_Detector();
    // Leaves them to the loader of the stored row.
    explicit ZrSubDevice_Detector(ZrDevice* device);

    std::wstring GetChartTitle() override { return L"电导值："; }
    ZrSubDeviceState_Detector* GetState() override { return dynamic_cast<ZrSubDeviceState_Detector*>(ZrSubDevice::GetState()); }
    bool GetRTData(std::vector<ZrValueSmart>& values) override;
    void AddRTData() override;
    // The signal's unit: text "μS/cm", code 19.
    virtual int GetUnit(std::wstring& text);
};
