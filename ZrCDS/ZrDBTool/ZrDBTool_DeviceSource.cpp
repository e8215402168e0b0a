// Loading the shared device sources: each with its units and the proxy
// kinds it offers, ready for the stored proxies of the instruments to bind
// to it.
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDevice_Proxy.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrTool/ZrTool/ZrLog.h"

#include <map>
#include <memory>

namespace {

const char* const kDeviceSourceModule = "ZrDBTool";

// A source as its rows describe it, on a device of its model: the shared
// source is then made from it as from any model device.
struct LoadedSource {
    std::unique_ptr<ZrDevice> model;
    std::vector<std::unique_ptr<ZrDevice>> proxies;  // the kinds it offers
    int count = 0;
};

}

ZrDevice* ZrDBTool::CreateDeviceProxy(ZrModuleFactory* factory)
{
    ZrDevice* proxy = factory ? factory->CreateDeviceProxy(0) : nullptr;
    // A stored proxy row says the model is shared; a model without a proxy
    // kind of its own is served by the framework's.
    return proxy ? proxy : new ZrDevice_Proxy;
}

bool ZrDBTool::GetDeviceSources(std::vector<ZrDevice*>& list)
{
    std::vector<ZrQueryResult> rows;
    if (!Query("select d.Guid as dGuid, d.ModuleGuid as dModuleGuid, d.Type as dType, d.Name as dName, "
               "d.ConnType, d.Count, sd.Guid as sdGuid, sd.ModuleGuid as sdModuleGuid, sd.DeviceGuid, "
               "sd.Type as sdType, sd.Name as sdName "
               "from tb_devicesource d left join tb_subdevice sd on d.Guid = sd.DeviceGuid order by sd.ID",
               {}, rows))
        return false;
    std::vector<std::string> order;
    std::map<std::string, LoadedSource> loaded;
    for (const ZrQueryResult& row : rows) {
        const std::string guid = row.GetValue("dGuid");
        ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(row.GetValue("dModuleGuid"));
        if (factory == nullptr) {
            ZRLOG(ZrDBTool, kDeviceSourceModule, WARNING) << "未知设备型号，跳过共享设备：" << row.GetValue("dModuleGuid");
            continue;
        }
        LoadedSource& source = loaded[guid];
        if (!source.model) {
            source.model.reset(factory->CreateDevice(0));
            if (!source.model) {
                loaded.erase(guid);
                continue;
            }
            source.model->m_guid = guid;
            source.model->m_name = row.GetValue("dName");
            source.model->SetMachineType(static_cast<ZrMachineType>(row.GetValue_Int("dType")));
            source.model->SetConnType(row.GetValue_Int("ConnType"));
            source.count = row.GetValue_Int("Count");
            order.push_back(guid);
        }
        if (!row.GetValue("sdGuid").empty())
            AddLoadedSubDevice(factory, source.model.get(), row);
    }

    // Without its offered kinds a source still serves the proxies stored
    // for it; only adding a further user needs them.
    rows.clear();
    const bool kinds = Query("select s.Guid, s.ModuleGuid as dGuid, sp.Name as pName, sp.Type as dpType "
                             "from tb_devicesource s inner join tb_devicesourceproxy sp on s.Guid = sp.DeviceGuid",
                             {}, rows);
    for (const ZrQueryResult& row : rows) {
        const auto it = loaded.find(row.GetValue("Guid"));
        if (it == loaded.end())
            continue;
        ZrDevice* proxy = CreateDeviceProxy(ZrFactoryMgr::GetInstance()->CreateFactory(row.GetValue("dGuid")));
        proxy->m_name = row.GetValue("pName");
        if (auto* typed = dynamic_cast<ZrDevice_Proxy*>(proxy))
            typed->SetProxyType(row.GetValue_Int("dpType"));
        it->second.proxies.emplace_back(proxy);
        it->second.model->AddDeviceProxy(proxy);
    }

    for (const std::string& guid : order) {
        LoadedSource& from = loaded[guid];
        auto* source = new ZrDevice_ProxySource(from.model.get());
        source->Init_Data();
        source->CopyFrom(from.model.get());
        source->SetUseCount(from.count);
        source->ReadConfig_Sql();
        GetDeviceProtect(source);
        list.push_back(source);
    }
    return kinds;
}
