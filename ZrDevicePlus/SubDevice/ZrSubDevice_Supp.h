#pragma once
// Suppressor: the current feeds its chart and the acquired data.
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"

class ZrSubDevice_Supp : public ZrSubDevice {
public:
    // Sets machine type, type and value texts.
    ZrSubDevice_Supp();
    // Leaves them to the loader of the stored row.
    explicit ZrSubDevice_Supp(ZrDevice* device);

    std::wstring GetChartTitle() override { return L"电流："; }
    ZrSubDeviceState_Supp* GetState() override { return dynamic_cast<ZrSubDeviceState_Supp*>(ZrSubDevice::GetState()); }
    bool GetRTData(std::vector<ZrValueSmart>& values) override;
    void AddRTData() override;
};
