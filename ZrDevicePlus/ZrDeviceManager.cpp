/*
 * Holds the process-wide list of template devices and answers searches over it. The first
 * GetInstance call constructs the catalogue, which fills the list through the database tool. The
 * lookups then scan that list linearly and return pointers the catalogue still owns, so callers
 * must not delete them.
 */
#include "ZrDevicePlus/ZrDeviceManager.h"

#include "ZrDevicePlus/DBTool/ZrDeviceDBTool.h"

#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDevice_Proxy.h"

ZrDeviceManager* ZrDeviceManager::GetInstance()
{
    static ZrDeviceManager instance;
    return &instance;
}

ZrDeviceManager::ZrDeviceManager()
{
    GetDevices_Sql();
}

ZrDeviceManager::~ZrDeviceManager()
{
    // Proxies are deleted before their device, and the list is emptied so that no dangling
    // pointers remain in it while the device is destroyed.
    for (ZrDevice* device : m_devices) {
        for (ZrDevice* proxy : device->GetProxys())
            delete proxy;
        device->GetProxys().clear();
        delete device;
    }
}

bool ZrDeviceManager::GetDevices_Sql()
{
    return ZrDeviceDBTool::GetInstance().GetModuleInfo(m_devices);
}

std::vector<ZrDevice*> ZrDeviceManager::GetDevicesByMachineType(ZrMachineType type)
{
    std::vector<ZrDevice*> out;
    for (ZrDevice* device : m_devices) {
        if (device->GetMachineType() == type)
            out.push_back(device);
    }
    return out;
}

std::vector<ZrDevice*> ZrDeviceManager::GetDevicesByMachineType(ZrMachineType type, std::vector<ZrDevice*>& selection)
{
    std::vector<ZrDevice*> out;
    for (ZrDevice* device : m_devices) {
        if (device->GetMachineType() == type && !IsDeviceObjHasSelected(device, selection))
            out.push_back(device);
    }
    return out;
}

bool ZrDeviceManager::IsDeviceObjHasSelected(ZrDevice* templateDevice, std::vector<ZrDevice*>& selection)
{
    const GUID& model = templateDevice->GetIID();
    for (ZrDevice* entry : selection) {
        if (entry->IsProxy()) {
            auto* source = dynamic_cast<ZrDevice_ProxySource*>(entry->GetSource());
            // A proxy's own model comes from its source. With a use count of 1 the template counts
            // as taken; with 2 it does not, so the filtered list still offers it.
            if (source && source->GetIID() == model && source->GetUseCount() == 1)
                return true;
        } else if (entry->GetIID() == model) {
            return true;
        }
    }
    return false;
}

ZrDevice* ZrDeviceManager::GetObjGroup(ZrDevice* device)
{
    for (ZrDevice* t : m_devices) {
        // Group 0 means no module group, so such a template is passed over even when its model
        // matches.
        if (t->GetIID() == device->GetIID() && t->GetGroupID() != 0)
            return t;
    }
    return nullptr;
}

ZrDevice* ZrDeviceManager::GetDevice(const GUID& moduleType)
{
    for (ZrDevice* t : m_devices) {
        if (t->GetIID() == moduleType)
            return t;
    }
    return nullptr;
}
