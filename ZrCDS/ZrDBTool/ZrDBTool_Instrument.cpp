// The store of instruments, their device trees, analysis methods with
// their method parts, and the start-command lists.
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrCDS/ZrDBTool/ZrDBTransaction.h"
#include "ZrDevicePlus/StartCmdParam.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDevice_Proxy.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrTool/ZrTool/CKeyNode.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <algorithm>
#include <map>

namespace {

// Moves instruments with their devices, proxies, analysis methods and command lists between the
// database tables and the in-memory objects. Loading runs top down: GetInstruments makes an
// instrument, then fills its devices, proxies and methods, and those loaders fetch sub-devices,
// protect lists and method parts. Rows are tied together by GUID strings, so an owner's m_guid has
// to be set before its children are read or written. Instruments and analysis methods are deleted
// by setting bDel, which the load queries filter on, while device, sub-device and command rows are
// really removed.
const char* const kInstrumentModule = "ZrDBTool";

// Hands ok back unchanged, so a statement can be logged and tested in one condition. The text
// logged is the SQL with its placeholders, not the bound values.
bool Logged(bool ok, const std::string& sql, const char* okText, const char* failedText)
{
    if (ok)
        ZRLOG(ZrDBTool, kInstrumentModule, INFO) << okText << sql;
    else
        ZRLOG(ZrDBTool, kInstrumentModule, WARNING) << failedText << sql;
    return ok;
}

// Writes the command list of one owner into a table of the start-command
// shape, replacing the owner's rows.
bool WriteCmdList(ZrDBTool& store, const char* table, const char* ownerColumn, const std::string& owner,
                  const std::vector<StartCmdParam*>& list, const char* delOk, const char* delFailed,
                  const char* addOk, const char* addFailed)
{
    // Table and column names cannot be bound as parameters, so they are joined into the text; both
    // callers pass literals. The owner and the values stay bound.
    const std::string del = std::string("delete from ") + table + " where " + ownerColumn + " = ?";
    const std::string ins = std::string("insert into ") + table + "(" + ownerColumn +
                            ", `Index`, Module, SubDeviceType, Param, Value) values(?, ?, ?, ?, ?, ?)";
    // The delete and the inserts share one transaction, so that the old list is not given up when
    // a new row cannot be written. Returning false from the lambda reports the failed step.
    return store.Transaction(
        [&](ZrDBTransaction& tr) {
            if (!tr.Do(del, {owner}, delOk, delFailed))
                return false;
            for (StartCmdParam* p : list)
                if (!tr.Do(ins, {owner, p->m_index, p->m_module, p->m_subDeviceType, p->m_param, p->m_value}, "",
                           addFailed))
                    return false;
            // An empty list runs only the delete and leaves the owner without rows, so the delete
            // is then the statement to log.
            return Logged(true, list.empty() ? del : ins, addOk, addFailed);
        },
        addOk, addFailed);
}

// The sql needs one placeholder, for the owner, and must return the five columns read below. Rows
// are appended as new objects that the list's holder has to delete; a failed query leaves the list
// as it was.
bool ReadCmdList(ZrDBPool_MySql& pool, const std::string& sql, const std::string& owner,
                 std::vector<StartCmdParam*>& list)
{
    std::vector<ZrQueryResult> rows;
    if (!pool.Query(sql, {owner}, rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        auto* p = new StartCmdParam;
        p->m_index = row.GetValue_Int("Index");
        p->m_subDeviceType = row.GetValue_Int("SubDeviceType");
        p->m_module = row.GetValue("Module");
        p->m_param = row.GetValue("Param");
        p->m_value = row.GetValue("Value");
        list.push_back(p);
    }
    return true;
}

// Serves devices and proxies alike: DeviceGuid holds the m_guid of either, and the loaders tell
// them apart by the table they join. The first failed insert ends the loop.
bool AddSubDevices(ZrDBPool_MySql& pool, ZrDevice* device)
{
    const std::string sql = "insert into tb_SubDevice(Guid, ModuleGuid, DeviceGuid, Type, Name) values(?, ?, ?, ?, ?)";
    for (ZrSubDevice* sub : device->GetSubDevices()) {
        // A sub-device without an interface CLSID is stored with an empty ModuleGuid.
        const GUID* clsid = sub->GetInterfaceCLSID();
        const std::string moduleGuid = clsid ? ZrTool::FormatGuid(*clsid) : std::string();
        if (!Logged(pool.Do(sql, {sub->m_guid, moduleGuid, device->m_guid, static_cast<int>(sub->GetMachineType()),
                               sub->m_name}),
                    sql, "插入成功", "插入失败"))
            return false;
    }
    return true;
}

}

// Expects the sd-prefixed aliases of the joined queries, and a row whose sdGuid the caller has
// found not to be empty. The stored module GUID picks the class the factory creates; one it does
// not know is logged and left out, and the device keeps its other sub-devices.
void ZrDBTool::AddLoadedSubDevice(ZrModuleFactory* factory, ZrDevice* device, const ZrQueryResult& row)
{
    const GUID clsid = row.GetValue_Guid("sdModuleGuid");
    ZrSubDevice* sub = factory->CreateSubDevice(device, &clsid);
    if (sub == nullptr) {
        ZRLOG(ZrDBTool, kInstrumentModule, WARNING) << "未知子设备，跳过：" << row.GetValue("sdModuleGuid");
        return;
    }
    sub->SetMachineType(static_cast<ZrMachineType>(row.GetValue_Int("sdType")));
    sub->m_name = row.GetValue("sdName");
    sub->m_guid = row.GetValue("sdGuid");
    // Attached last, when type, name and GUID are already in place.
    device->AddSubDevice(sub);
}

bool ZrDBTool::GetInstruments(std::vector<ZrInstrument*>& list)
{
    std::vector<ZrQueryResult> rows;
    if (!Query("select ID, Guid, Name from tb_instrument where bDel = 0 order by ID", {}, rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        auto* instrument = new ZrInstrument;
        instrument->m_guid = row.GetValue("Guid");
        instrument->m_name = row.GetValue("Name");
        instrument->m_id = row.GetValue_Int("ID");
        // The instrument joins the list before its parts are loaded, so after an early false the
        // list still holds this one and those before it, and the caller has to deal with them.
        list.push_back(instrument);
        // Both loaders append to the same device list, so plain devices come before proxies.
        GetDevices(instrument);
        GetDeviceProxies(instrument);
        if (!GetAnalyseMeds(instrument))
            return false;
    }
    return true;
}

bool ZrDBTool::AddInstrument(ZrInstrument* instrument)
{
    const std::string sql = "insert into tb_Instrument(Guid, Name, bDel) values(?, ?, 0)";
    const int id = Insert(sql, {instrument->m_guid, instrument->m_name}, "插入仪器成功", "插入仪器失败");
    // Insert gives the new row's ID; zero or less means no row was made, and no devices are then
    // written for it.
    if (id <= 0)
        return false;
    instrument->m_id = id;
    for (ZrDevice* device : instrument->GetDevices()) {
        // Proxies and plain devices live in different tables, and AddDevice skips a proxy, so the
        // split has to be made here.
        if (device->IsProxy())
            AddDeviceProxy(device, instrument->m_guid);
        else
            AddDevice(device, instrument->m_guid);
    }
    return true;
}

bool ZrDBTool::UpdateInstrumentName(const std::string& guid, const std::string& name)
{
    return WriteRow("update tb_Instrument set Name = ? where Guid = ?", {name, guid}, "更新仪器名字成功",
                 "更新仪器名字失败");
}

// Only the flag is set: the device, method and command rows stay, and GetInstruments passes the
// instrument over because it selects bDel = 0.
bool ZrDBTool::DelInstrument(ZrInstrument* instrument)
{
    return WriteRow("update tb_Instrument set bDel = 1 where Guid = ?",
                    {instrument->m_guid}, "删除仪器成功",
                 "删除仪器失败");
}

namespace {

// The device of this GUID the instrument already holds (rows repeat a
// device once per sub-device), or null.
ZrDevice* FindLoadedDevice(ZrInstrument* instrument, const std::string& guid)
{
    for (ZrDevice* d : instrument->GetDevices())
        if (d->m_guid == guid)
            return d;
    return nullptr;
}

// The factory of the row's model; an unknown model is logged and skipped.
ZrModuleFactory* RowFactory(const ZrQueryResult& row)
{
    ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(row.GetValue("dModuleGuid"));
    if (factory == nullptr)
        ZRLOG(ZrDBTool, kInstrumentModule, WARNING) << "未知设备型号，跳过：" << row.GetValue("dModuleGuid");
    return factory;
}

}

// The join gives one row per sub-device. A device with three sub-devices comes as three rows: the
// first creates it and attaches a sub-device, the next two find it again and only attach theirs. A
// device without sub-devices comes as one row whose sdGuid is empty.
bool ZrDBTool::GetDevices(ZrInstrument* instrument)
{
    // A left join keeps devices without sub-device rows.
    std::vector<ZrQueryResult> rows;
    if (!Query("select d.Guid as dGuid, d.ModuleGuid as dModuleGuid, d.Type as dType, d.Name as dName, "
              "d.ConnType, sd.Guid as sdGuid, sd.ModuleGuid as sdModuleGuid, sd.DeviceGuid, sd.Type as sdType, "
              "sd.Name as sdName from tb_device d left join tb_subdevice sd on d.Guid = sd.DeviceGuid "
              "where d.InstrumentGuid = ? order by d.ID, sd.ID",
              {instrument->m_guid}, rows))
        return false;
    // Called outside the loop so that the start commands are read once per instrument, even when
    // it has no device rows.
    GetAutoStart(instrument);
    for (const ZrQueryResult& row : rows) {
        const std::string deviceGuid = row.GetValue("dGuid");
        ZrDevice* device = FindLoadedDevice(instrument, deviceGuid);
        ZrModuleFactory* factory = RowFactory(row);
        // The test is made for each row, so the sub-devices of an unknown model are skipped along
        // with the device.
        if (factory == nullptr)
            continue;
        if (device == nullptr) {
            device = factory->CreateDevice(0);
            if (device == nullptr)
                continue;
            device->m_name = row.GetValue("dName");
            // The GUID must be set before GetDeviceProtect, which selects the protect rows by it.
            device->m_guid = deviceGuid;
            device->SetMachineType(static_cast<ZrMachineType>(row.GetValue_Int("dType")));
            device->SetConnType(row.GetValue_Int("ConnType"));
            device->ReadConfig_Sql();
            GetDeviceProtect(device);
            // From here on FindLoadedDevice finds the device; without this, its next row would
            // create a second one.
            instrument->GetDevices().push_back(device);
        }
        if (!row.GetValue("sdGuid").empty())
            AddLoadedSubDevice(factory, device, row);
    }
    return true;
}

// Groups rows as GetDevices does, but each proxy is also bound to its shared source. The sources
// must already be known to ZrInstrumentMgr, since they are looked up there and not read here.
bool ZrDBTool::GetDeviceProxies(ZrInstrument* instrument)
{
    std::vector<ZrQueryResult> rows;
    if (!Query("select d.Guid as dGuid, d.SourceGuid, d.ModuleGuid as dModuleGuid, d.Name as dName, d.Proxy, "
              "sd.Guid as sdGuid, sd.ModuleGuid as sdModuleGuid, sd.DeviceGuid, sd.Type as sdType, "
              "sd.Name as sdName from tb_deviceproxy d left join tb_subdevice sd on d.Guid = sd.DeviceGuid "
              "where d.InstrumentGuid = ? order by d.ID, sd.ID",
              {instrument->m_guid}, rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        const std::string deviceGuid = row.GetValue("dGuid");
        ZrDevice* device = FindLoadedDevice(instrument, deviceGuid);
        ZrModuleFactory* factory = RowFactory(row);
        if (factory == nullptr)
            continue;
        if (device == nullptr) {
            // Needs no null check: CreateDeviceProxy falls back to a plain ZrDevice_Proxy when the
            // factory makes none.
            device = CreateDeviceProxy(factory);
            device->m_name = row.GetValue("dName");
            device->m_guid = deviceGuid;
            // A factory may return a kind not derived from ZrDevice_Proxy; it has no proxy type to
            // set.
            if (auto* proxy = dynamic_cast<ZrDevice_Proxy*>(device))
                proxy->SetProxyType(row.GetValue_Int("Proxy"));
            // When the source is not found, the proxy is still listed, only without a source.
            if (ZrDevice* source = ZrInstrumentMgr::GetInstance()->GetProxySource(row.GetValue("SourceGuid")))
                device->SetDeviceSource(source);
            instrument->GetDevices().push_back(device);
        }
        if (!row.GetValue("sdGuid").empty())
            AddLoadedSubDevice(factory, device, row);
    }
    return true;
}

bool ZrDBTool::ClearDevices(const std::string& instrumentGuid)
{
    // Sub-device rows go first because they are found through their owners' rows; once the owners
    // were deleted, the subqueries would match nothing. The chain stops at the first failure.
    // Neither subquery covers tb_devicesource, so the sub-devices of shared sources are not
    // selected.
    return Write("delete from tb_subdevice where deviceguid in (select guid from tb_Device where InstrumentGuid = ?)",
                 {instrumentGuid}, "清空子设备成功", "清空子设备失败") &&
           Write("delete from tb_Device where InstrumentGuid = ?", {instrumentGuid}, "清空设备成功", "清空设备失败") &&
           Write("delete from tb_subdevice where deviceguid in "
                 "(select guid from tb_deviceproxy where InstrumentGuid = ?)",
                 {instrumentGuid}, "清空代理子设备成功", "清空代理子设备失败") &&
           Write("delete from tb_deviceproxy where InstrumentGuid = ?", {instrumentGuid}, "清空tb_deviceproxy成功",
                 "清空tb_deviceproxy失败");
}

// Can be called again for a stored device: an existing row counts as success and is left as it is,
// so changed names or types are not written by this call.
bool ZrDBTool::AddDevice(ZrDevice* device, const std::string& instrumentGuid)
{
    if (device->IsProxy())
        return true;
    bool exist = false;
    // The return value tells whether the query ran; the answer itself is in exist.
    if (!Exists("select guid from tb_Device where guid = ? and InstrumentGuid = ?",
                        {device->m_guid, instrumentGuid}, exist))
        return false;
    if (exist)
        return true;
    const std::string sql =
        "insert into tb_Device(InstrumentGuid, Guid, ModuleGuid, Name, Type, ConnType) values(?, ?, ?, ?, ?, ?)";
    if (!Write(sql,
               {instrumentGuid, device->m_guid, ZrTool::FormatGuid(device->GetIID()), device->m_name,
                static_cast<int>(device->GetMachineType()), device->GetConnType()},
               "插入成功", "插入失败"))
        return false;
    return AddSubDevices(GetDBObj(), device);
}

// Follows AddDevice, with its own table and the link to the source. Here too an existing row is
// kept unchanged.
bool ZrDBTool::AddDeviceProxy(ZrDevice* device, const std::string& instrumentGuid)
{
    bool exist = false;
    if (!Exists("select guid from tb_deviceproxy where guid = ? and InstrumentGuid = ?",
                        {device->m_guid, instrumentGuid}, exist))
        return false;
    if (exist)
        return true;
    auto* proxy = dynamic_cast<ZrDevice_Proxy*>(device);
    ZrDevice* source = device->GetSource();
    const std::string sql =
        "insert into tb_deviceproxy(InstrumentGuid, SourceGuid, ModuleGuid, Guid, Name, Proxy) values(?, ?, ?, ?, ?, ?)";
    // A proxy without a source is stored with an empty SourceGuid, and a device that is not a
    // ZrDevice_Proxy with type 0.
    if (!Write(sql,
               {instrumentGuid, source ? source->m_guid : std::string(), ZrTool::FormatGuid(device->GetIID()),
                device->m_guid, device->m_name, proxy ? proxy->GetProxyType() : 0},
               "插入tb_deviceproxy成功", "插入tb_deviceproxy失败"))
        return false;
    return AddSubDevices(GetDBObj(), device);
}

// Deleted methods are left out by bDel = 0. Each method is appended to the instrument's list
// before its parts are read, and a failure in reading them does not end the loop.
bool ZrDBTool::GetAnalyseMeds(ZrInstrument* instrument)
{
    std::vector<ZrQueryResult> rows;
    if (!Query("select ID, Guid, Name, ColumnParam, MobilePhase from tb_analysemed "
              "where InstrumentGuid = ? and bDel = 0 order by ID",
              {instrument->m_guid}, rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        auto* method = new ZrMethod_Analyse;
        method->m_id = row.GetValue_Int("ID");
        method->m_guid = row.GetValue("Guid");
        method->m_name = row.GetValue("Name");
        method->m_columnParam = row.GetValue("ColumnParam");
        method->m_mobilePhase = row.GetValue("MobilePhase");
        method->m_instrumentGuid = instrument->m_guid;
        instrument->GetMeds().push_back(method);
        // Selects by the method's m_guid, so it has to follow the assignments above.
        GetSubDeviceMeds(method);
    }
    return true;
}

bool ZrDBTool::GetSubDeviceMeds(ZrMethod_Analyse* method)
{
    std::vector<ZrQueryResult> rows;
    const std::string sql = "select * from tb_subdevicemed where AnalyseGuid = ?";
    if (!Query(sql, {method->m_guid}, rows)) {
        ZRLOG(ZrDBTool, kInstrumentModule, WARNING) << "获取子设备方法失败" << sql;
        return false;
    }
    return BuildSubDeviceMeds(rows, method);
}

// Turns one row per value back into one method part per ModuleGuid. Rows A/x, B/y, A/z give tree A
// with x and z and tree B with y. The first pass collects values and creates the parts, the second
// fills them.
bool ZrDBTool::BuildSubDeviceMeds(const std::vector<ZrQueryResult>& rows, ZrMethod_Analyse* owner,
                                  bool withUserProgs)
{
    // The trees are freed on return; the created parts stay with the owner through AddMed.
    std::map<std::string, std::unique_ptr<CKeyNode>> trees;
    std::map<std::string, ZrMethod*> parts;
    for (const ZrQueryResult& row : rows) {
        const std::string deviceText = row.GetValue("ModuleDeviceGuid");
        const std::string moduleText = row.GetValue("ModuleGuid");
        auto& tree = trees[moduleText];
        if (!tree)
            tree = std::make_unique<CKeyNode>();
        const std::string name = row.GetValue("VarName");
        // The code says how the text in Value is read: type 2 with "1.5" becomes the double 1.5,
        // type 3 with the same text stays a string. AddSubDeviceMed writes these codes from
        // GetType, so both sides must agree. An unknown code drops that value only.
        switch (row.GetValue_Int("Type")) {
        case 1: tree->AddValue(name, std::atoi(row.GetValue("Value").c_str()), true); break;
        case 2: tree->AddValue(name, std::strtod(row.GetValue("Value").c_str(), nullptr), true); break;
        case 3: tree->AddValue(name, row.GetValue("Value"), true); break;
        default: ZRLOG(ZrDBTool, kInstrumentModule, WARNING) << "未知方法值类型：" << name; break;
        }
        // Tests for the key, not for a non-null part: a part that could not be created is
        // remembered as null, so it is tried and logged once, not for each of its rows.
        if (parts.count(moduleText))
            continue;
        ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(deviceText);
        const GUID clsid = ZrTool::GetGuid(moduleText);
        ZrMethod* part = factory ? factory->CreateMethod(&clsid) : nullptr;
        parts[moduleText] = part;
        if (part == nullptr) {
            ZRLOG(ZrDBTool, kInstrumentModule, WARNING) << "无法创建子设备方法：" << moduleText;
            continue;
        }
        owner->AddMed(clsid, ZrTool::GetGuid(deviceText), part, false);
    }
    // Filling waits until all rows are read, because a part's values need not arrive next to each
    // other.
    for (auto& [key, part] : parts) {
        if (part == nullptr || !trees[key])
            continue;
        part->FromTree(trees[key].get());
        // The key is the ModuleGuid text just as stored, so it matches the user program rows
        // without reformatting.
        if (withUserProgs)
            GetMedUserProgs(part, owner->m_guid, key);
    }
    return true;
}

// Both GUIDs are needed, since one analysis method has several parts. Commands are added in Index
// order; no rows is a normal, successful result.
bool ZrDBTool::GetMedUserProgs(ZrMethod* method, const std::string& analyseGuid, const std::string& moduleGuid)
{
    std::vector<ZrQueryResult> rows;
    if (!Query("select `Index`, Module, VarName, Value from tb_subdevicemedUserProg "
              "where AnalyseGuid = ? and ModuleGuid = ? order by `Index`",
              {analyseGuid, moduleGuid}, rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        ZrMethodCmdParam p;
        p.Index = row.GetValue_Int("Index");
        p.Module = row.GetValue("Module");
        p.VarName = row.GetValue("VarName");
        p.Value = row.GetValue("Value");
        method->AddCmdParam(p);
    }
    return true;
}

bool ZrDBTool::AddAnalyseMed(ZrMethod_Analyse* method, const std::string& instrumentGuid)
{
    const std::string sql =
        "insert into tb_AnalyseMed(Guid, Name, InstrumentGuid, ColumnParam, MobilePhase, bDel) values(?, ?, ?, ?, ?, 0)";
    if (!Write(sql, {method->m_guid, method->m_name, instrumentGuid, method->m_columnParam, method->m_mobilePhase},
               "插入成功", "插入失败"))
        return false;
    bool ok = true;
    // The call stands before "&& ok", so the remaining parts are still written after one has
    // failed; with the operands swapped, the first failure would skip them. The result is true
    // only if all succeeded.
    for (int i = 0; i < method->GetCount(); ++i)
        ok = AddSubDeviceMed(method->GetMethodAt(i), method->m_guid, ZrTool::FormatGuid(method->GetModuleSubDeviceGuid(i)),
                             ZrTool::FormatGuid(method->GetModuleDeviceGuid(i))) &&
             ok;
    return ok;
}

// Flattens the part into a value list and stores one row per value, the form BuildSubDeviceMeds
// reads back. It only inserts, so a part being replaced needs DelSubDeviceMed first.
bool ZrDBTool::AddSubDeviceMed(ZrMethod* part, const std::string& analyseGuid, const std::string& moduleGuid,
                               const std::string& moduleDeviceGuid)
{
    if (part == nullptr)
        return false;
    CKeyNode tree;
    part->ToTree(&tree);
    const std::string sql =
        "insert into tb_SubDeviceMed(AnalyseGuid, VarName, Value, ModuleGuid, Type, ModuleDeviceGuid) "
        "values(?, ?, ?, ?, ?, ?)";
    const bool ok = Transaction(
        [&](ZrDBTransaction& tr) {
            // A part that yields no values writes no rows and still succeeds; since loading
            // creates parts from rows, it will not come back then.
            for (CValue* v = tree.GetFirst(); v != nullptr; v = v->GetNext())
                if (!tr.Do(sql,
                           {analyseGuid, v->GetName(), v->GetValueStr(), moduleGuid, static_cast<int>(v->GetType()),
                            moduleDeviceGuid},
                           "", "插入失败"))
                    return false;
            return true;
        },
        "插入成功", "插入失败");
    if (!ok)
        return false;
    // Runs after the value transaction and outside it; its result decides the return value.
    return part->UpdateUserProg_Sql(moduleGuid, analyseGuid);
}

// Removes the value rows of one part only; the analysis method, its other parts and the user
// program rows are not touched.
bool ZrDBTool::DelSubDeviceMed(const std::string& analyseGuid, const std::string& moduleGuid)
{
    return Write("delete from tb_subdevicemed where AnalyseGuid = ? and ModuleGuid = ?", {analyseGuid, moduleGuid},
                 "删除方法成功", "删除方法失败");
}

bool ZrDBTool::UpdateMedDiscribe(ZrMethod_Analyse* method)
{
    return WriteRow("update tb_AnalyseMed set ColumnParam = ?, MobilePhase = ? where guid = ?",
                 {method->m_columnParam, method->m_mobilePhase, method->m_guid}, "更新方法描述成功",
                 "更新方法描述失败");
}

bool ZrDBTool::UpdateAnalyseMedName(const std::string& guid, const std::string& name)
{
    return WriteRow("update tb_analysemed set Name = ? where Guid = ?", {name, guid}, "更新色谱方法名字成功",
                 "更新色谱方法名字失败");
}

// The part rows stay in their tables; GetAnalyseMeds no longer selects the method once bDel is 1.
bool ZrDBTool::DelAnalyseMed(ZrMethod_Analyse* method)
{
    return WriteRow("update tb_AnalyseMed set bDel = 1 where guid = ?",
                    {method->m_guid}, "逻辑删除方法成功",
                 "逻辑删除方法失败");
}

bool ZrDBTool::GetAutoStart(ZrInstrument* instrument)
{
    std::vector<StartCmdParam*> list;
    const bool ok = ReadCmdList(GetDBObj(), "select * from tb_deviceautostart where deviceguid = ? order by `Index`",
                                instrument->m_guid, list);
    // Stable, so commands with equal indexes keep the order they were read in: indexes 2, 1, 1
    // become 1, 1, 2 with the two 1s unswapped.
    std::stable_sort(list.begin(), list.end(),
                     [](StartCmdParam* a, StartCmdParam* b) { return a->m_index < b->m_index; });
    // Appends behind commands the instrument already holds, which the sort does not touch. The
    // instrument's list takes over the pointers.
    auto& own = instrument->GetCmdParams();
    own.insert(own.end(), list.begin(), list.end());
    return ok;
}

bool ZrDBTool::WriteAutoStart(ZrInstrument* instrument)
{
    return WriteCmdList(*this, "tb_deviceautostart", "deviceguid", instrument->m_guid, instrument->GetCmdParams(),
                        "删除tb_deviceautostart成功", "删除tb_deviceautostart失败", "添加tb_deviceautostart成功",
                        "添加tb_deviceautostart失败");
}

// Replaces the caller's list: the old entries are deleted, so they must come from new and not be
// held elsewhere. This happens before the query, so a failed read leaves the list empty.
bool ZrDBTool::GetColAutoStart(const std::string& colNo, std::vector<StartCmdParam*>& list)
{
    for (StartCmdParam* p : list)
        delete p;
    list.clear();
    return ReadCmdList(GetDBObj(), "select * from tb_colautostart where ColNo = ? order by `Index`", colNo, list);
}

bool ZrDBTool::SaveColAutoStart(const std::string& colNo, const std::vector<StartCmdParam*>& list)
{
    return WriteCmdList(*this, "tb_colautostart", "ColNo", colNo, list, "删除tb_colautostart成功", "删除tb_colautostart失败",
                        "添加tb_colautostart成功", "添加tb_colautostart失败");
}

// Appends to the device's own protect list without clearing it, so a second call for the same
// device would double the entries.
bool ZrDBTool::GetDeviceProtect(ZrDevice* device)
{
    return ReadCmdList(GetDBObj(), "select * from tb_deviceprotect where deviceguid = ?", device->m_guid,
                       device->GetProtectParams());
}
