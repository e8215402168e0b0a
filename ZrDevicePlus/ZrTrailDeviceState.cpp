#include "ZrDevicePlus/ZrTrailDeviceState.h"

#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

#include <algorithm>

namespace {
void AddEntry(int module, const std::string& guid, const std::string& content)
{
    auto* entry = new ZrAuditTrail;
    entry->Type = 1;
    entry->OperateModule = module;
    entry->ModuleName = ZrUserRight::GetModuleText(module);
    entry->ClassGuid = guid;
    entry->Content = content;
    ZrAuditTrailMgr::GetInstance()->AddTrail(entry);
}
}

void ZrTrailDeviceState::Open(ZrDevice* device)
{
    if (device)
        AddEntry(MODULE_DEVICE, device->m_guid, "打开设备" + device->m_name);
}

void ZrTrailDeviceState::Close(ZrDevice* device)
{
    if (device)
        AddEntry(MODULE_DEVICE, device->m_guid, "关闭设备" + device->m_name);
}

void ZrTrailDeviceState::Set(ZrSubDevice* subDevice, const std::string& key, const std::string& value)
{
    if (!subDevice)
        return;
    ZrDevice* device = subDevice->GetDevice();
    const std::string deviceName = device ? device->m_name : std::string();
    // A key that begins with the end of the unit's name ("泵开关" of the unit
    // 泵, "淋洗液发生器模式" of the unit 外置淋洗液发生器) names it once: the
    // longest such overlap is dropped from the unit's name. Both are UTF-8,
    // so an overlap of whole bytes is one of whole characters.
    const std::string& unit = subDevice->m_name;
    size_t overlap = std::min(unit.size(), key.size());
    while (overlap > 0 && unit.compare(unit.size() - overlap, overlap, key, 0, overlap) != 0)
        --overlap;
    AddEntry(MODULE_SUBDEVICE, subDevice->m_guid,
             deviceName + unit.substr(0, unit.size() - overlap) + key + " " + value);
}

void ZrTrailDeviceState::Set(ZrSubDevice* subDevice, const std::string& key, double value)
{
    Set(subDevice, key, ZrTool::DoubleToStr(value));
}

void ZrTrailDeviceState::Set(ZrSubDevice* subDevice, const std::string& key, int value)
{
    Set(subDevice, key, std::to_string(value));
}

void ZrTrailDeviceState::Set(ZrSubDevice* subDevice, const std::string& key)
{
    Set(subDevice, key, std::string());
}
