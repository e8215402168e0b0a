// Statements of the instrument dialog: the device rows of an instrument
// replaced in one transaction, and the rows of a new shared source.
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

#include "ZrCDS/ZrDBTool/ZrDBTransaction.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDevice_Proxy.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

// Writes an instrument's whole device set, or one new shared source, as a single transaction.
// ReplaceDevices removes the instrument's old rows and inserts the given devices, while
// AddDeviceSource only inserts. Both pass their transaction on to this helper, so sub-device rows
// are written in the same unit as the row that owns them. A failed statement returns false up
// through the lambda, and no further statement is run.
bool AddSubDeviceRows(ZrDBTransaction& t, ZrDevice* device)
{
    const std::string sql = "insert into tb_SubDevice(Guid, ModuleGuid, DeviceGuid, Type, Name) values(?, ?, ?, ?, ?)";
    for (ZrSubDevice* sub : device->GetSubDevices()) {
        const GUID* clsid = sub->GetInterfaceCLSID();
        if (!t.Do(sql,
                  {sub->m_guid, clsid ? ZrTool::FormatGuid(*clsid) : std::string(), device->m_guid,
                   static_cast<int>(sub->GetMachineType()), sub->m_name},
                  "", "插入子设备失败"))
            return false;
    }
    return true;
}

}  // namespace

bool ZrDBTool::ReplaceDevices(const std::string& instrumentGuid, const std::vector<ZrDevice*>& devices)
{
    return Transaction(
        [&](ZrDBTransaction& t) {
            // All four deletes bind the same single value, so one parameter list serves them.
            const ZrDBParams guid{instrumentGuid};
            // The sub-device deletes have to precede the other two, because their subqueries read
            // the owner rows those remove.
            if (!t.Do("delete from tb_SubDevice where DeviceGuid in "
                      "(select Guid from tb_Device where InstrumentGuid = ?)",
                      guid, "", "清空子设备失败") ||
                !t.Do("delete from tb_SubDevice where DeviceGuid in "
                      "(select Guid from tb_deviceproxy where InstrumentGuid = ?)",
                      guid, "", "清空代理子设备失败") ||
                !t.Do("delete from tb_Device where InstrumentGuid = ?", guid, "", "清空设备失败") ||
                !t.Do("delete from tb_deviceproxy where InstrumentGuid = ?", guid, "", "清空tb_deviceproxy失败"))
                return false;
            // An empty list is valid and leaves the instrument without devices.
            for (ZrDevice* device : devices) {
                if (device->IsProxy()) {
                    auto* proxy = dynamic_cast<ZrDevice_Proxy*>(device);
                    ZrDevice* source = device->GetSource();
                    // The device's existing m_guid is written again, so a replaced row keeps its
                    // identity. Without a source, SourceGuid is empty; without a ZrDevice_Proxy,
                    // the type is 0.
                    if (!t.Do("insert into tb_deviceproxy(InstrumentGuid, SourceGuid, ModuleGuid, Guid, Name, Proxy) "
                              "values(?, ?, ?, ?, ?, ?)",
                              {instrumentGuid, source ? source->m_guid : std::string(),
                               ZrTool::FormatGuid(device->GetIID()), device->m_guid, device->m_name,
                               proxy ? proxy->GetProxyType() : 0},
                              "", "插入tb_deviceproxy失败"))
                        return false;
                } else if (!t.Do("insert into tb_Device(InstrumentGuid, Guid, ModuleGuid, Name, Type, ConnType) "
                                 "values(?, ?, ?, ?, ?, ?)",
                                 {instrumentGuid, device->m_guid, ZrTool::FormatGuid(device->GetIID()),
                                  device->m_name, static_cast<int>(device->GetMachineType()),
                                  device->GetConnType()},
                                 "", "插入设备失败")) {
                    return false;
                }
                // Common to both branches: proxies and plain devices alike have sub-devices,
                // linked by m_guid.
                if (!AddSubDeviceRows(t, device))
                    return false;
            }
            return true;
        },
        "保存仪器设备成功", "保存仪器设备失败");
}

bool ZrDBTool::AddDeviceSource(ZrDevice_ProxySource* source)
{
    return Transaction(
        [&](ZrDBTransaction& t) {
            if (!t.Do("insert into tb_devicesource(Guid, Name, ModuleGuid, Type, ConnType, Count) "
                      "values(?, ?, ?, ?, ?, ?)",
                      {source->m_guid, source->m_name, source->GetModuleTypeId(),
                       static_cast<int>(source->GetMachineType()), source->GetConnType(), source->GetUseCount()},
                      "", "插入tb_devicesource失败"))
                return false;
            // The source is itself a ZrDevice, so its sub-devices go into the same table, under
            // the source's GUID.
            if (!AddSubDeviceRows(t, source))
                return false;
            // The offered kinds are stored by name and type only, tied to the source through
            // DeviceGuid; GetDeviceSources builds new proxies from these rows. A source that
            // offers none adds no rows and still succeeds.
            for (ZrDevice* device : source->GetProxys()) {
                auto* proxy = dynamic_cast<ZrDevice_Proxy*>(device);
                if (!t.Do("insert into tb_devicesourceproxy(DeviceGuid, Name, Type) values(?, ?, ?)",
                          {source->m_guid, device->m_name, proxy ? proxy->GetProxyType() : 0}, "",
                          "插入tb_devicesourceproxy失败"))
                    return false;
            }
            return true;
        },
        "插入共享设备成功", "插入共享设备失败");
}
