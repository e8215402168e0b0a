#pragma once
// A device of the model library with all its units, reached over TCP on
// the loopback, as the run benchmarks build them for the simulator.
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrPipe/CTCPPipeConfig.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <string>

// Null when the model is unknown.
inline ZrDevice* TcpModelDevice(const std::string& model, const std::string& name, int port)
{
    const ZrModelInfo* info = ZrFindModelByName(model.c_str());
    if (info == nullptr)
        return nullptr;
    ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(info->typeId);
    ZrDevice* device = factory->CreateDevice(0);
    device->m_name = name;
    for (const ZrUnitInfo& u : info->units) {
        const GUID iface = ZrTool::GetGuid(u.iface);
        device->AddSubDevice(factory->CreateSubDevice(device, &iface));
    }
    device->SetConnType(1);
    CTCPPipeConfig tcp;
    tcp.m_ip.ScanNoPortA("127.0.0.1");
    tcp.m_ip.SetPort2(static_cast<unsigned short>(port));
    dynamic_cast<ZrFamilyRWConfig*>(device->GetRWConfig())->GetTcp(0)->CopyFrom(tcp);
    return device;
}
