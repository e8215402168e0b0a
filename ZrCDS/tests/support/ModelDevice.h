#pragma once
// A device of a catalogue model with all of its units, as the instrument
// dialog builds it; null for an unknown model.
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrTool/ZrTool/ZrTool.h"

inline ZrDevice* MakeDevice(const char* model)
{
    const ZrModelInfo* info = ZrFindModelByName(model);
    ZrModuleFactory* factory = info ? ZrFactoryMgr::GetInstance()->CreateFactory(info->typeId) : nullptr;
    if (factory == nullptr)
        return nullptr;
    ZrDevice* device = factory->CreateDevice(0);
    device->m_name = model;
    for (const ZrUnitInfo& u : info->units) {
        const GUID iface = ZrTool::GetGuid(u.iface);
        device->AddSubDevice(factory->CreateSubDevice(device, &iface));
    }
    return device;
}
