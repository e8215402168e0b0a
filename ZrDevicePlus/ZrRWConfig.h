#pragma once
// Communication settings of a device: one channel-settings object per
// channel, held and served by the model's subclass; the base of a model's
// settings dialog; and the one entry point that shows that dialog.
#include <memory>

#include "ZrDevicePlus/IC_Object.h"

class CComboBox;
class CPipeConfig;
class ZrDevice;
class ZrSubDevice;

class ZrRWConfig : public IC_Object {
public:
    ZrRWConfig() = default;
    // A fresh configuration (new GUID, kind 0); settings go by CopyFrom.
    ZrRWConfig(const ZrRWConfig&) : IC_Object() {}
    ZrRWConfig& operator=(const ZrRWConfig&) = delete;

    virtual void Init() {}
    virtual bool IsEqual(const ZrRWConfig& other) { return true; }
    // The settings object of that channel; null for an unknown channel.
    virtual CPipeConfig* GetCurrentPipeConfig(int channel) = 0;
};

class ZrRWConfigDlg {
public:
    ZrRWConfigDlg() = default;
    explicit ZrRWConfigDlg(ZrDevice* device) : m_device(device), m_secondFlag(true), m_exitClose(true) {}
    virtual ~ZrRWConfigDlg();
    ZrRWConfigDlg(const ZrRWConfigDlg&) = delete;
    ZrRWConfigDlg& operator=(const ZrRWConfigDlg&) = delete;

    // The model shows its modal dialog and answers its result (1 for OK).
    virtual int ShowDialog() { return 0; }

    bool IsNewDevice() const { return m_newDevice; }
    void SetNewDevice(bool on) { m_newDevice = on; }
    bool IsAnyFreePort() const { return m_anyFreePort; }
    ZrRWConfig* GetRWConfig() { return m_config.get(); }
    void SetBExitClose(bool on) { m_exitClose = on; }
    bool IsExitClose() const { return m_exitClose; }
    // Opens and closes the device's channels; the result of the open.
    bool IsConnect();

protected:
    bool m_newDevice = false;
    bool m_anyFreePort = false;
    std::unique_ptr<ZrRWConfig> m_config;
    ZrDevice* m_device = nullptr;
    CComboBox* m_portList = nullptr;  // the model dialog's port choice
    bool m_secondFlag = false;
    bool m_exitClose = false;
};

class ZrRWConfigMgr {
public:
    static ZrRWConfigMgr* GetInstance();
    // Shows the model's settings dialog for the device (sub-device null for
    // the whole device); true when the user confirmed.
    bool Config(ZrDevice* device, ZrSubDevice* subDevice, bool exitClose);
};
