#pragma once
// Autosampler: takes each injection's run row into its method part and
// turns vial numbers into texts and back.
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"

class TrayWndDlg;

class ZrSubDevice_AS : public ZrSubDevice {
public:
    ZrSubDevice_AS();
    explicit ZrSubDevice_AS(ZrDevice* device);

    void CopyFrom(ZrObj* source) override;
    ZrSubDeviceState_AS* GetState() override { return dynamic_cast<ZrSubDeviceState_AS*>(ZrSubDevice::GetState()); }
    ZrMethod_AS* GetMethod() override;

    // The four-argument row, then "waitTimes" and "channel".
    virtual void AddRow(int vial, int index, int count, double volume, int wait, int channel);
    virtual void AddRow(int vial, int index, int count, double volume);
    virtual bool GetVialString(ZrMethod_AS* method, int vial, std::wstring& text);
    // The leading decimal number of the text, 0 without one.
    virtual bool GetVialNumber(ZrMethod_AS* method, std::string text, int& vial);
    virtual bool GetVialNumber(std::string text, int& vial);
    virtual TrayWndDlg* CreateTrayWnd(ZrMethod_AS* method) { return nullptr; }
    virtual void UpdateTrayWnd(TrayWndDlg* tray, ZrMethod_AS* method) {}
    virtual bool IsTray() { return true; }

    std::string GetVialCString(ZrMethod_AS* method, int vial);

    int m_value1 = 20;  // 0 with the device constructor
    int m_value2 = 1;
};
