#include "ZrDevicePlus/DBTool/ZrDeviceDBTool.h"

#include "ZrDBTool/db/ZrDBPool_MySql.h"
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
    static ZrDeviceDBTool instance;
    return instance;
}

bool ZrDeviceDBTool::AddSerialConfig(std::string deviceGuid, CSerialPipeConfig& config, int pipe)
{
    if (!Write("delete from tb_serialconfig where deviceguid = ? and Pipe = ?", {deviceGuid, pipe},
               "删除device配置成功", "删除device配置失败"))
        return false;
    return Write("insert into tb_serialconfig(deviceguid, Com, Baud, Parity, ByteSize, StopBits, Pipe) "
                 "values(?, ?, ?, ?, ?, ?, ?)",
                 {deviceGuid, config.GetComm(), config.m_nBaudRate, config.m_nParity, config.m_nByteSize,
                  config.m_nStopBits, pipe},
                 "添加device配置成功", "添加device配置失败");
}

bool ZrDeviceDBTool::AddTcpConfig(std::string deviceGuid, CTCPPipeConfig& config, int pipe)
{
    if (!Write("delete from tb_tcpconfig where deviceguid = ? and Pipe = ?", {deviceGuid, pipe},
               "删除device Tcp配置成功", "删除device Tcp配置失败"))
        return false;
    return Write("insert into tb_tcpconfig(deviceguid, IP, Port, Pipe) values(?, ?, ?, ?)",
                 {deviceGuid, config.GetIP(), config.GetPort(), pipe}, "添加device Tcp配置成功",
                 "添加device Tcp配置失败");
}

bool ZrDeviceDBTool::GetDeviceSerialConfig(std::string deviceGuid, std::vector<CSerialPipeConfig>& configs)
{
    std::vector<ZrQueryResult> rows;
    if (!Pool().Query("select * from tb_serialconfig where deviceguid = ? order by pipe", {deviceGuid}, rows))
        return false;
    for (const ZrQueryResult& row : rows) {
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
    return Write("update tb_SubDeviceMed set Value = ? where AnalyseGuid = ? and ModuleGuid = ? and VarName = ?",
                 {value, analyseGuid, moduleGuid, varName}, "更新方法成功", "更新方法失败");
}

bool ZrDeviceDBTool::GetColumns(std::vector<ZrColumnInfo*>& columns)
{
    std::vector<ZrQueryResult> rows;
    if (!Pool().Query("select * from tb_columninfo order by No", rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        auto* column = new ZrColumnInfo();
        _GetColumn(row, column);
        std::vector<ZrQueryResult> grads;
        if (Pool().Query("select * from tb_colgradient where ColNo = ? order by `index`", {column->No}, grads))
            GetColumnGrads(column, grads);
        columns.push_back(column);
    }
    return true;
}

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
    for (const ZrQueryResult& row : rows)
        column->m_vecGrad.push_back({row.GetValue_Double("Time"), row.GetValue_Double("Conc")});
}

bool ZrDeviceDBTool::GetCompounds(std::vector<tagZrVirtualCompuund*>& anion,
                                  std::vector<tagZrVirtualCompuund*>& cation)
{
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
        std::string kind = columnName.size() >= 5 ? columnName.substr(3, 2) : std::string();
        std::vector<tagZrVirtualCompuund*>* list = kind == "AC" ? &anion : kind == "CC" ? &cation : nullptr;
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
