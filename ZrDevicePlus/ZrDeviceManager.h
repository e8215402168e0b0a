#pragma once
// The module catalogue: one template device per instrument model the
// database lists, with its units and proxy variants, offered by machine
// type and module group to the instrument dialogs.
#include <vector>

#include "ZrBase/ZrDeviceObj.h"
#include "ZrTool/ZrTool/ZrTool.h"

class ZrDevice;

class ZrDeviceManager {
public:
    static ZrDeviceManager* GetInstance();
    ZrDeviceManager(const ZrDeviceManager&) = delete;
    ZrDeviceManager& operator=(const ZrDeviceManager&) = delete;

    // The templates, owned by the catalogue.
    std::vector<ZrDevice*>& GetDevices() { return m_devices; }
    // Reads the catalogue into the list.
    bool GetDevices_Sql();
    std::vector<ZrDevice*> GetDevicesByMachineType(ZrMachineType type);
    // Leaves out the templates an entry of the selection already uses.
    std::vector<ZrDevice*> GetDevicesByMachineType(ZrMachineType type, std::vector<ZrDevice*>& selection);
    // A plain device matches its model's template; a proxy matches only
    // while its source is used once.
    static bool IsDeviceObjHasSelected(ZrDevice* templateDevice, std::vector<ZrDevice*>& selection);
    // The first template of the device's model with a module group.
    ZrDevice* GetObjGroup(ZrDevice* device);
    ZrDevice* GetDevice(const GUID& moduleType);

private:
    ZrDeviceManager();
    ~ZrDeviceManager();

    std::vector<ZrDevice*> m_devices;  // owned
};
