/*
 * Defines the set of creation calls a model's factory can override. Here, creators without a
 * general default return null, so a model overrides just those it supports and callers must check
 * the result. The registry caches one instance per type id, so any state a subclass keeps is
 * shared by all devices of that model.
 */
#pragma once
// The factory of one instrument model: it makes every model-specific object
// (device, sub-devices, their states, protocols and methods, channels, and
// the model's dialogs). The base supplies the model-independent defaults;
// everything created belongs to the caller.
#include <string>

#include "ZrBase/ZrObj.h"
#include "ZrTool/ZrTool/ZrTool.h"

// Forward declarations are enough for pointer types, so including this header does not pull in the
// dialog, pipe or Qt headers.
class CPipe;
class CPipeProxy;
class CPipeProtocol;
class QWidget;
class ZrChartControlController;
class ZrDevice;
class ZrDeviceException;
class ZrDeviceProtocol;
class ZrInstrumentGridController;
class ZrMethod;
class ZrMethodPropertyBaseDlg;
class ZrMonitorDlg;
class ZrPrintPdfHelper;
class ZrRuntimeDlg;
class ZrRWConfig;
class ZrRWConfigDlg;
class ZrSubDevice;
class ZrSubDeviceProtocol;
class ZrSubDeviceState;
class CZrSubDeviceGridItemController;

// Derives from ZrObj because registered creators return that type; the registry then casts the
// object to this class and rejects it if the cast fails.
class ZrModuleFactory : public ZrObj {
public:
    // A base ZrDevice with Init_Data done.
    virtual ZrDevice* CreateDevice(int flag);
    virtual ZrDevice* CreateDeviceProxy(int flag) { return nullptr; }
    // Overloaded with the device version below. A subclass that overrides just one of the two
    // hides the other by name when called through the subclass type, though calls through this
    // base still reach both.
    virtual ZrSubDeviceProtocol* CreateProtocol(ZrSubDevice* subDevice) { return nullptr; }
    virtual ZrDeviceProtocol* CreateProtocol(ZrDevice* device);
    virtual ZrRWConfig* CreateRWConfig() { return nullptr; }
    virtual ZrDeviceException* CreateException(ZrDevice* device);
    // ZrRWConfigMgr::Config owns the returned dialog and deletes it after use. A null result makes
    // it log an error and report that nothing was confirmed.
    virtual ZrRWConfigDlg* CreateRWConfigDlg(ZrDevice* device, ZrSubDevice* subDevice, QWidget* parent)
    {
        return nullptr;
    }
    // Empty unless the model names a port family.
    virtual std::wstring GetPortFamilyName() { return {}; }
    // A new serial channel with its default settings.
    virtual CPipe* CreatePipe(int channel, ZrRWConfig* config);
    virtual CPipeProxy* CreatePipeProxy(int channel, ZrRWConfig* config);
    virtual CPipeProtocol* CreatePipeProtocol(int channel, ZrRWConfig* config);
    // From here on, iface is passed as a pointer, so an override must allow for null before
    // reading the GUID.
    virtual ZrSubDeviceState* CreateState(const GUID* iface) { return nullptr; }
    virtual ZrSubDevice* CreateSubDevice(ZrDevice* device, const GUID* iface) { return nullptr; }
    virtual ZrMethodPropertyBaseDlg* CreatePropertyDlg(const GUID* iface) { return nullptr; }
    virtual ZrMethod* CreateMethod(const GUID* iface) { return nullptr; }
    virtual ZrMonitorDlg* CreateMonitorDlg(const GUID* iface, ZrSubDevice* subDevice) { return nullptr; }
    virtual ZrRuntimeDlg* CreateRTDlg(const GUID* iface, ZrSubDevice* subDevice) { return nullptr; }
    virtual ZrChartControlController* CreateRTChartController(const GUID* iface, ZrSubDevice* subDevice)
    {
        return nullptr;
    }
    virtual CZrSubDeviceGridItemController* CreateGridItemController(ZrSubDevice* subDevice,
                                                                      ZrInstrumentGridController* grid)
    {
        return nullptr;
    }
    virtual ZrPrintPdfHelper* CreatePdfHelper(const GUID* iface, ZrMethod* method,
                                              const std::string& picturePath)
    {
        return nullptr;
    }
};
