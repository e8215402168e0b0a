#pragma once
// Eluent generator: the actual concentration feeds its chart and the acquired data; it takes the "concent" command and returns a gradient run to its start.
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"

class ZrSubDevice_Eluent : public ZrSubDevice {
public:
    // Sets machine type, type and value texts.
    ZrSubDevice_Eluent();
    // Leaves them to the loader of the stored row.
    explicit ZrSubDevice_Eluent(ZrDevice* device);

    std::wstring GetChartTitle() override { return L"浓度："; }
    ZrSubDeviceState_Eluent* GetState() override { return dynamic_cast<ZrSubDeviceState_Eluent*>(ZrSubDevice::GetState()); }
    bool GetRTData(std::vector<ZrValueSmart>& values) override;
    void AddRTData() override;
    // "concent" sets the concentration; other names go to the base.
    void DoCmd(const std::string& name, const std::string& value) override;
    // In gradient mode: mode 0, a pause, then row 0's concentration.
    bool StopRun() override;

    // The pause between the mode and the concentration command.
    static constexpr DWORD kStopRunPauseMs = 3000;
};
