/*
 * Translates between device-model objects and rows of the MySQL tables, through the one shared
 * pool. Write operations mostly go through a helper that runs a statement and logs its outcome;
 * lists are replaced by deleting the old rows and inserting the new ones. Read operations run a
 * query and build objects from the rows by column name. The module catalogue is the most involved
 * read: it creates devices and sub-devices through the registered factories first, then attaches
 * proxies to the devices found that way. The only state held here is the log-only switch, which
 * affects the storing of exceptions and nothing else.
 */
#include "ZrDevicePlus/DBTool/ZrDeviceDBTool.h"

#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrDevicePlus/StartCmdParam.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrDevicePlus/ZrDevice_Proxy.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrPipe/CSerialPipeConfig.h"
#include "ZrPipe/CTCPPipeConfig.h"
#include "ZrTool/ZrTool/ZrLog.h"

#include <ctime>

namespace {

const char* const kModule = "ZrDeviceDBTool";

ZrDBPool_MySql& Pool()
{
    return ZrDBPool_MySql::GetInstance();
}

// Runs one write and logs its outcome: the message, then the statement
// (with its '?', never the values).
bool Write(const std::string& sql, const ZrDBParams& params, const char* ok, const char* failed)
{
    // The outcome text is put directly before the statement in the log, and the result is handed
    // back so that a caller with several statements can stop at the first failure.
    if (!Pool().Do(sql, params)) {
        ZRLOG(ZrDeviceDBTool, kModule, WARNING) << failed << sql;
        return false;
    }
    ZRLOG(ZrDeviceDBTool, kModule, INFO) << ok << sql;
    return true;
}

}  // namespace

ZrDeviceDBTool& ZrDeviceDBTool::GetInstance()
{
    // A function-local static is constructed on the first call, and the language guarantees that
    // concurrent first calls construct it once.
    static ZrDeviceDBTool instance;
    return instance;
}

bool ZrDeviceDBTool::AddSerialConfig(std::string deviceGuid, CSerialPipeConfig& config, int pipe)
{
    // The old row goes first, so saving the same device and channel repeatedly leaves one row and
    // not a growing set. If the delete fails, nothing is inserted.
    if (!Write("delete from tb_serialconfig where deviceguid = ? and Pipe = ?", {deviceGuid, pipe},
               "删除device配置成功", "删除device配置失败"))
        return false;
    return Write("insert into tb_serialconfig(deviceguid, Com, Baud, Parity, ByteSize, StopBits, Pipe) "
                 "values(?, ?, ?, ?, ?, ?, ?)",
                 {deviceGuid, config.GetComm(), config.m_nBaudRate, config.m_nParity, config.m_nByteSize,
                  config.m_nStopBits, pipe},
                 "添加device配置成功", "添加device配置失败");
}

// Works like AddSerialConfig on its own table; a device may therefore have a serial and a TCP row
// for the same channel index, as neither call touches the other's table.
bool ZrDeviceDBTool::AddTcpConfig(std::string deviceGuid, CTCPPipeConfig& config, int pipe)
{
    if (!Write("delete from tb_tcpconfig where deviceguid = ? and Pipe = ?", {deviceGuid, pipe},
               "删除device Tcp配置成功", "删除device Tcp配置失败"))
        return false;
    return Write("insert into tb_tcpconfig(deviceguid, IP, Port, Pipe) values(?, ?, ?, ?)",
                 {deviceGuid, config.GetIP(), config.GetPort(), pipe}, "添加device Tcp配置成功",
                 "添加device Tcp配置失败");
}

// The Pipe column only sorts the result and is not copied into the configuration. Rows for
// channels 0 and 2 come back as two neighbouring elements, so a position equals the channel index
// only while the stored indexes run from 0 without a gap. Entries already in the list stay in
// front.
bool ZrDeviceDBTool::GetDeviceSerialConfig(std::string deviceGuid, std::vector<CSerialPipeConfig>& configs)
{
    std::vector<ZrQueryResult> rows;
    if (!Pool().Query("select * from tb_serialconfig where deviceguid = ? order by pipe", {deviceGuid}, rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        // These are starting values only; port, baud rate, parity, byte size and stop bits are
        // each overwritten from the row below.
        CSerialPipeConfig config(-1, 115200, 0, 8, 0);
        config.SetComm(row.GetValue_Int("Com"));
        config.m_nBaudRate = row.GetValue_Int("Baud");
        config.m_nParity = row.GetValue_Int("Parity");
        config.m_nByteSize = row.GetValue_Int("ByteSize");
        config.m_nStopBits = row.GetValue_Int("StopBits");
        configs.push_back(config);
    }
    return true;
}

// As with the serial settings, the result is appended in channel order and carries no channel
// index of its own.
bool ZrDeviceDBTool::GetDeviceTcpConfig(std::string deviceGuid, std::vector<CTCPPipeConfig>& configs)
{
    std::vector<ZrQueryResult> rows;
    if (!Pool().Query("select * from tb_tcpconfig where deviceguid = ? order by pipe", {deviceGuid}, rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        CTCPPipeConfig config;
        config.m_ip.SetPort(static_cast<unsigned short>(row.GetValue_Int("Port")));
        // A text that is no dotted address keeps the default address.
        config.m_ip.ScanNoPortA(row.GetValue("IP"));
        configs.push_back(config);
    }
    return true;
}

bool ZrDeviceDBTool::UpdateMedValue(std::string varName, std::string value, std::string moduleGuid,
                                    std::string analyseGuid)
{
    // The bound values follow the order of the question marks in the statement, which differs from
    // the order of the arguments. Analysis, module and variable name together select the value to
    // change.
    return Write("update tb_SubDeviceMed set Value = ? where AnalyseGuid = ? and ModuleGuid = ? and VarName = ?",
                 {value, analyseGuid, moduleGuid, varName}, "更新方法成功", "更新方法失败");
}

// Runs one query for the columns and one more per column for its gradient. The records are
// allocated here and handed over as raw pointers, so whoever holds the list has to delete them.
bool ZrDeviceDBTool::GetColumns(std::vector<ZrColumnInfo*>& columns)
{
    std::vector<ZrQueryResult> rows;
    if (!Pool().Query("select * from tb_columninfo order by No", rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        auto* column = new ZrColumnInfo();
        _GetColumn(row, column);
        std::vector<ZrQueryResult> grads;
        // INDEX is a reserved word in MySQL, hence the backticks. The sorting matters because
        // GetColumnGrads keeps the row order as the order of the gradient steps.
        if (Pool().Query("select * from tb_colgradient where ColNo = ? order by `index`", {column->No}, grads))
            GetColumnGrads(column, grads);
        columns.push_back(column);
    }
    return true;
}

// Copies the plain fields only; the gradient is filled separately by GetColumnGrads. The result is
// true in every case.
bool ZrDeviceDBTool::_GetColumn(const ZrQueryResult& row, ZrColumnInfo* column)
{
    column->No = row.GetValue("No");
    column->Name = row.GetValue("Name");
    column->Guige = row.GetValue("Guige");
    column->Speed = row.GetValue_Double("Speed");
    column->Temp = row.GetValue_Double("Temp");
    column->EluentMode = row.GetValue_Int("EluentMode");
    column->MobilePhase = row.GetValue("MobilePhase");
    column->Elec = row.GetValue_Int("Elec");
    column->Count = row.GetValue_Int("Count");
    column->A = row.GetValue("A");
    column->B = row.GetValue("B");
    column->C = row.GetValue("C");
    column->D = row.GetValue("D");
    column->AC = row.GetValue_Double("AC");
    column->BC = row.GetValue_Double("BC");
    column->CC = row.GetValue_Double("CC");
    column->DC = row.GetValue_Double("DC");
    return true;
}

void ZrDeviceDBTool::GetColumnGrads(ZrColumnInfo* column, std::vector<ZrQueryResult>& rows)
{
    // Steps are added behind those already present, so the column should come in with an empty
    // gradient, as a newly made one from GetColumns does.
    for (const ZrQueryResult& row : rows)
        column->m_vecGrad.push_back({row.GetValue_Double("Time"), row.GetValue_Double("Conc")});
}

bool ZrDeviceDBTool::GetCompounds(std::vector<tagZrVirtualCompuund*>& anion,
                                  std::vector<tagZrVirtualCompuund*>& cation)
{
    // The old records are deleted before the query runs, so both lists are empty when it fails.
    // Pointers taken from the lists earlier are invalid after this call, and no record may stand
    // in both lists, since it would be deleted twice.
    for (auto* list : {&anion, &cation}) {
        for (tagZrVirtualCompuund* record : *list)
            delete record;
        list->clear();
    }
    std::vector<ZrQueryResult> rows;
    if (!Pool().Query("select * from tb_colCompound order by ID", rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        std::string columnName = row.GetValue("ColumnName");
        // The length check keeps substr within the text and ensures that two characters are there.
        // A name such as "XYZAC-1" gives "AC" and goes to the anion list, "XYZCC-1" gives "CC" and
        // goes to the cation list, and the four-character "XYZA" gives an empty kind and is
        // dropped.
        std::string kind = columnName.size() >= 5 ? columnName.substr(3, 2) : std::string();
        std::vector<tagZrVirtualCompuund*>* list = kind == "AC" ? &anion : kind == "CC" ? &cation : nullptr;
        // The row is skipped before anything is allocated, so a dropped row leaves no record
        // behind.
        if (list == nullptr)
            continue;
        auto* record = new tagZrVirtualCompuund();
        record->ID = row.GetValue_Int("ID");
        record->Name = row.GetValue("Name");
        record->Concentration = row.GetValue_Double("Concentration");
        record->InjectVol = row.GetValue_Int("InjectVol");
        record->ColumnName = columnName;
        record->Speed = row.GetValue_Double("Speed");
        record->Temp = row.GetValue_Double("Temp");
        record->MobilePhase = row.GetValue("MobilePhase");
        record->EluentConcentration = row.GetValue_Double("EluentConcentration");
        record->Height = row.GetValue_Double("Height");
        record->HalfWidth = row.GetValue_Double("HalfWidth");
        record->RetentionTime = row.GetValue_Double("RetentionTime");
        list->push_back(record);
    }
    return true;
}

// Works in two passes: the first makes devices with their sub-devices, the second attaches proxies
// to those devices. When the second query fails the result is false, yet the devices of the first
// pass remain in the list.
bool ZrDeviceDBTool::GetModuleInfo(std::vector<ZrDevice*>& devices)
{
    // Ordered by the catalogue rows so that sub-devices come in the order
    // they were entered.
    std::vector<ZrQueryResult> rows;
    // The join yields one row per sub-device, with the device's columns repeated in each. A
    // catalogue device without any sub-device yields no row and is therefore not made, and its
    // proxies are passed over in the second part.
    if (!Pool().Query("select md.Guid as dGuid, md.Type as dType, md.`Name` as dName, msd.Guid as sdGuid, "
                      "msd.DeviceGuid, msd.Type as sdType, msd.`Name` as sdName, md.ConnType, md.GroupID, "
                      "md.GroupName from tb_moduledevice md inner join tb_modulesubdevice msd "
                      "on md.Guid = msd.DeviceGuid order by msd.ID",
                      rows))
        return false;
    // Searches the caller's list, including devices that were in it before the call; those would
    // receive the catalogue's sub-devices and proxies as well. Matching depends on GetIID
    // returning the GUID under which the catalogue lists the device.
    auto find = [&devices](const GUID& iid) -> ZrDevice* {
        for (ZrDevice* device : devices)
            if (device->GetIID() == iid)
                return device;
        return nullptr;
    };
    ZrFactoryMgr* factories = ZrFactoryMgr::GetInstance();
    for (const ZrQueryResult& row : rows) {
        const std::string typeId = row.GetValue("dGuid");
        ZrDevice* device = find(ZrTool::GetGuid(typeId));
        // Only the first row of a device creates it. With three sub-device rows, the first makes
        // the device and adds a sub-device, and the other two find it in the list and just add
        // theirs.
        if (device == nullptr) {
            ZrModuleFactory* factory = factories->CreateFactory(typeId);
            if (factory == nullptr)
                continue;
            device = factory->CreateDevice(0);
            if (device == nullptr)
                continue;
            device->m_name = row.GetValue("dName");
            device->SetMachineType(static_cast<ZrMachineType>(row.GetValue_Int("dType")));
            device->SetConnType(row.GetValue_Int("ConnType"));
            device->SetGroupID(row.GetValue_Int("GroupID"));
            device->SetGroupName(row.GetValue("GroupName"));
            // Added before its sub-devices are made, so that the next rows find it; it stays in
            // the list even if none of its sub-devices can be created.
            devices.push_back(device);
        }
        ZrModuleFactory* factory = factories->CreateFactory(typeId);
        if (factory == nullptr)
            continue;
        const GUID iface = row.GetValue_Guid("sdGuid");
        ZrSubDevice* subDevice = factory->CreateSubDevice(device, &iface);
        // A sub-device the factory does not make is left out, and the remaining rows of the device
        // are still handled.
        if (subDevice == nullptr)
            continue;
        subDevice->SetMachineType(static_cast<ZrMachineType>(row.GetValue_Int("sdType")));
        subDevice->m_name = row.GetValue("sdName");
        device->AddSubDevice(subDevice);
    }

    rows.clear();
    if (!Pool().Query("select md.Guid as dGuid, mdp.`Name` as pName, mdp.Type as dpType from tb_moduledevice md "
                      "inner join tb_moduledeviceproxy mdp on md.Guid = mdp.DeviceGuid order by mdp.ID",
                      rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        const std::string typeId = row.GetValue("dGuid");
        ZrDevice* device = find(ZrTool::GetGuid(typeId));
        // No device is created for a proxy: a row whose device has no factory, or did not come out
        // of the first pass, is skipped.
        if (device == nullptr)
            continue;
        ZrModuleFactory* factory = factories->CreateFactory(typeId);
        ZrDevice* proxy = factory ? factory->CreateDeviceProxy(0) : nullptr;
        if (proxy == nullptr)
            continue;
        proxy->m_name = row.GetValue("pName");
        // The type can only be set on a ZrDevice_Proxy. A proxy of another class is still named
        // and added, without the stored type.
        if (auto* typed = dynamic_cast<ZrDevice_Proxy*>(proxy))
            typed->SetProxyType(row.GetValue_Int("dpType"));
        device->AddDeviceProxy(proxy);
    }
    return true;
}

// Deletes the stored commands before inserting the current ones, so commands removed from the
// method also vanish from the table. With a null method nothing is inserted and the stored list
// ends up empty.
bool ZrDeviceDBTool::UpdateMedUserProg(std::string moduleGuid, std::string analyseGuid, ZrMethod* method)
{
    if (!Write("delete from tb_SubDeviceMedUserProg where AnalyseGuid = ? and ModuleGuid = ?",
               {analyseGuid, moduleGuid}, "删除tb_SubDeviceMedUserProg成功", "删除tb_SubDeviceMedUserProg失败"))
        return false;
    return InsertMedUserProg(moduleGuid, analyseGuid, method);
}

bool ZrDeviceDBTool::InsertMedUserProg(std::string moduleGuid, std::string analyseGuid, ZrMethod* method)
{
    const std::string sql = "insert into tb_SubDeviceMedUserProg(AnalyseGuid, ModuleGuid, Module, VarName, Value, "
                            "`Index`) values(?, ?, ?, ?, ?, ?)";
    if (method != nullptr) {
        for (const auto& entry : method->GetCmdParams()) {
            // Calls the pool directly and not through Write, so that success is logged once for
            // the whole list and not once per command. The first failing row ends the loop; rows
            // inserted before it stay.
            if (!Pool().Do(sql, {analyseGuid, moduleGuid, entry->Module, entry->VarName, entry->Value,
                                 entry->Index})) {
                ZRLOG(ZrDeviceDBTool, kModule, WARNING) << "添加tb_SubDeviceMedUserProg失败" << sql;
                return false;
            }
        }
    }
    ZRLOG(ZrDeviceDBTool, kModule, INFO) << "添加tb_SubDeviceMedUserProg成功";
    return true;
}

bool ZrDeviceDBTool::AddProtect(ZrDevice* device)
{
    if (device == nullptr)
        return false;
    // The old rows are removed even when the device has no protection parameters, which is how a
    // cleared set is stored.
    if (!Write("delete from tb_deviceprotect where deviceguid = ?", {device->m_guid}, "删除tb_deviceprotect成功",
               "删除tb_deviceprotect失败"))
        return false;
    const std::string sql = "insert into tb_deviceprotect(deviceguid, `Index`, Module, SubDeviceType, Param, Value) "
                            "values(?, ?, ?, ?, ?, ?)";
    for (StartCmdParam* param : device->GetProtectParams()) {
        if (!Pool().Do(sql, {device->m_guid, param->m_index, param->m_module, param->m_subDeviceType,
                             param->m_param, param->m_value})) {
            ZRLOG(ZrDeviceDBTool, kModule, WARNING) << "添加tb_deviceprotect失败" << sql;
            return false;
        }
    }
    ZRLOG(ZrDeviceDBTool, kModule, INFO) << "添加tb_deviceprotect成功" << sql;
    return true;
}

bool ZrDeviceDBTool::UpdateDeviceSourceCount(ZrDevice_ProxySource* source)
{
    if (source == nullptr)
        return false;
    return Write("update tb_devicesource set Count = ? where Guid = ?", {source->GetUseCount(), source->m_guid},
                 "更新tb_devicesource Count成功", "更新tb_devicesource Count失败");
}

bool ZrDeviceDBTool::DelDeviceSource(ZrDevice_ProxySource* source)
{
    if (source == nullptr)
        return false;
    // A failed first delete returns early, so the proxy rows are not removed while their source
    // row is still stored.
    if (!Write("delete from tb_devicesource where guid = ?", {source->m_guid}, "删除tb_devicesource成功",
               "删除tb_devicesource失败"))
        return false;
    return Write("delete from tb_devicesourceproxy where DeviceGuid = ?", {source->m_guid},
                 "删除tb_devicesourceproxy成功", "删除tb_devicesourceproxy失败");
}

bool ZrDeviceDBTool::AddException(std::string deviceGuid, ZrExceptionInfo* info)
{
    if (info == nullptr)
        return false;
    // Tested before any database access, so this path works without a connection. The device GUID
    // does not appear in the logged text.
    if (m_bLogOnly) {
        ZRLOG(ZrDeviceDBTool, kModule, INFO) << "异常记录：" << info->m_subModuleName << " " << info->m_content;
        return true;
    }
    // MySQL replaces 0 by the next number when the column is AUTO_INCREMENT; GetExceptions sorts
    // by this ID to return the records in storing order.
    return Write("insert into tb_exception(ID, InstrumentGuid, SubModuleName, Content, CreateTime) "
                 "values(0, ?, ?, ?, ?)",
                 {deviceGuid, info->m_subModuleName, info->m_content, info->GetCreateTimestr()}, "插入成功",
                 "插入失败");
}

bool ZrDeviceDBTool::GetExceptions(ZrDevice* device)
{
    if (device == nullptr)
        return false;
    std::vector<ZrQueryResult> rows;
    if (!Pool().Query("select * from tb_exception where InstrumentGuid = ? order by ID", {device->m_guid}, rows))
        return false;
    // The records are collected here first and given to the device in one step, so it does not
    // hold a half-read list from this loop.
    std::vector<ZrExceptionInfo*> records;
    for (const ZrQueryResult& row : rows) {
        auto* info = new ZrExceptionInfo();
        info->m_createTime = GetValue_Time(row.GetValue("CreateTime"));
        info->m_subModuleName = row.GetValue("SubModuleName");
        info->m_content = row.GetValue("Content");
        records.push_back(info);
    }
    device->ReplaceExceptions(std::move(records));
    return true;
}

std::int64_t ZrDeviceDBTool::GetValue_Time(std::string text)
{
    // The stored form is fixed, whatever the user's locale.
    std::tm tm{};
    // strptime returns null on a mismatch, otherwise the position after the last character it
    // used. Requiring the end of the text there rejects trailing characters: "2024-03-05 10:20:30"
    // is accepted, "2024-03-05 10:20:30.5" is not.
    const char* end = text.empty() ? nullptr : strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
    if (end != nullptr && *end == '\0') {
        // A negative value lets mktime work out whether daylight saving applied on that date; the
        // zero left by the initialisation would claim standard time and shift summer times.
        tm.tm_isdst = -1;
        std::time_t t = std::mktime(&tm);
        // mktime reports failure as -1, so such a result goes on to the fallback below.
        if (t != static_cast<std::time_t>(-1))
            return t;
    }
    ZRLOG(ZrDeviceDBTool, kModule, WARNING) << "异常时间无法识别：" << text;
    std::tm fallback{};
    // tm_year counts from 1900, giving 120 here, and the month stays at 0, which is January. The
    // day must be set because tm_mday counts from 1.
    fallback.tm_year = 2020 - 1900;
    fallback.tm_mday = 1;
    fallback.tm_isdst = -1;
    return std::mktime(&fallback);
}
