#pragma once
// The device model's store: the module catalogue, channel settings, method
// values, protection rows, device sources, the column library and device
// exceptions, on the process-wide pool. Values enter statements only as
// bound parameters. Each write's outcome goes to the module log
// "ZrDeviceDBTool" (INFO success, WARNING failure) with the statement text;
// an operation of several statements stops with false at the first that
// fails, without a transaction.
#include "ZrDBTool/db/ZrQueryResult.h"
#include "ZrDevicePlus/ZrColumnInfo.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CSerialPipeConfig;
class CTCPPipeConfig;
class ZrDevice;
class ZrDevice_ProxySource;
class ZrExceptionInfo;
class ZrMethod;

class ZrDeviceDBTool {
public:
    static ZrDeviceDBTool& GetInstance();

    // Builds the module catalogue into the list (which owns what is made):
    // one device per module type with a registered factory, its
    // sub-devices in catalogue order and its proxies.
    bool GetModuleInfo(std::vector<ZrDevice*>& devices);

    // Channel settings of a device, one row per channel index.
    bool AddSerialConfig(std::string deviceGuid, CSerialPipeConfig& config, int pipe);
    bool AddTcpConfig(std::string deviceGuid, CTCPPipeConfig& config, int pipe);
    // Append the stored settings of every channel, by channel index.
    bool GetDeviceSerialConfig(std::string deviceGuid, std::vector<CSerialPipeConfig>& configs);
    bool GetDeviceTcpConfig(std::string deviceGuid, std::vector<CTCPPipeConfig>& configs);

    // Sets one stored value of a method part.
    bool UpdateMedValue(std::string varName, std::string value, std::string moduleGuid,
                        std::string analyseGuid);
    // Replaces the stored command list of a method part by the part's.
    bool UpdateMedUserProg(std::string moduleGuid, std::string analyseGuid, ZrMethod* method);
    bool InsertMedUserProg(std::string moduleGuid, std::string analyseGuid, ZrMethod* method);

    // Replaces the device's protection rows by its protection parameters.
    bool AddProtect(ZrDevice* device);
    // Stores the use count of a shared device source.
    bool UpdateDeviceSourceCount(ZrDevice_ProxySource* source);
    // Deletes the source row, then its proxy rows.
    bool DelDeviceSource(ZrDevice_ProxySource* source);

    // Appends every column with its gradient; false when the column query
    // failed (a failed gradient query leaves that column without one).
    bool GetColumns(std::vector<ZrColumnInfo*>& columns);
    bool _GetColumn(const ZrQueryResult& row, ZrColumnInfo* column);
    void GetColumnGrads(ZrColumnInfo* column, std::vector<ZrQueryResult>& rows);
    // Refills both lists (the records belong to the lists' owner): anion
    // columns have "AC" at characters 3 and 4 of their name, cation columns
    // "CC"; other rows are dropped.
    bool GetCompounds(std::vector<tagZrVirtualCompuund*>& anion,
                      std::vector<tagZrVirtualCompuund*>& cation);

    // Appends one exception row of the device (or only logs it, see
    // m_bLogOnly).
    bool AddException(std::string deviceGuid, ZrExceptionInfo* info);
    // Replaces the device's exception records by its stored ones, in
    // storing order; a failed query keeps the list.
    bool GetExceptions(ZrDevice* device);

    // Set by a program without a database: exception records are written
    // to the program's log (INFO, module "ZrDeviceDBTool") and not stored.
    std::atomic<bool> m_bLogOnly{false};

private:
    ZrDeviceDBTool() = default;

    // The local time of a stored "%Y-%m-%d %H:%M:%S" text; one that does
    // not read gives 1 January 2020, 00:00:00 (logged).
    std::int64_t GetValue_Time(std::string text);

    friend class ZrDeviceDBToolTest;
};
