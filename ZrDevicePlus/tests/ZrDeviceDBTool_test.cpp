// The device store: channel settings, method values and command lists,
// protection rows, device sources, exceptions and the module catalogue,
// each written and read back with every field, texts with quotes,
// backslashes and Chinese unchanged, and failed statements answered false.
#include "ZrDevicePlus/DBTool/ZrDeviceDBTool.h"

#include "ZrDevicePlus/StartCmdParam.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrDevicePlus/ZrDeviceManager.h"
#include "ZrDevicePlus/ZrDevice_Proxy.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrPipe/CSerialPipeConfig.h"
#include "ZrPipe/CTCPPipeConfig.h"
#include "ZrTool/ZrTool/CKeyNode.h"
#include "ZrDevicePlus/tests/support/TestModel.h"
#include "testing/TestDatabase.h"
#include "testing/kit/LocalTime.h"

#include <gtest/gtest.h>

#include <memory>

// kDevice is the device a test works on. kOther owns the neighbouring rows that a statement for
// kDevice has to leave alone.
const char* const kDevice = "6B29FC40-CA47-1067-B31D-00DD010662DA";
const char* const kOther = "11111111-2222-3333-4444-555555555555";
// Texts a statement must carry unchanged.
const char* const kOddText = "泵 'A' \"B\" \\n\\ 100%_?";

// Shared by all tests of the store. The store is a single instance, while each test has its own
// TestDatabase object; tests drop tables and columns and leave it at that, so the schema must be
// set up anew for the next one.
class ZrDeviceDBToolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_db.Ok()) << m_db.Error(); }
    ZrDeviceDBTool& Store() { return ZrDeviceDBTool::GetInstance(); }
    std::int64_t Time(const std::string& text) { return Store().GetValue_Time(text); }
    // The answer is the database's text, hence comparisons with "2" rather than 2. The default
    // condition is true for each row and counts the whole table.
    std::string Count(const std::string& table, const std::string& where = "1")
    {
        return m_db.Value("select count(*) from " + table + " where " + where);
    }
    // Leaves the module catalogue to the rows a test writes: the shipped one
    // names models whose libraries the test program may have loaded.
    void ClearCatalogue()
    {
        ASSERT_TRUE(m_db.Exec("delete from tb_moduledeviceproxy; delete from tb_modulesubdevice;"
                              "delete from tb_moduledevice"))
            << m_db.LastError();
    }

    TestDatabase m_db;
};

namespace {

// Returns a heap object meant for a device's protection list. The index is stored with the row and
// gives the order in which tests read the rows back.
StartCmdParam* Param(int index, int type, const std::string& module, const std::string& param,
                     const std::string& value)
{
    auto* p = new StartCmdParam();
    p->m_index = index;
    p->m_subDeviceType = type;
    p->m_module = module;
    p->m_param = param;
    p->m_value = value;
    return p;
}

}  // namespace

// Channel settings

TEST_F(ZrDeviceDBToolTest, SerialSettingsComeBackPerChannelInChannelOrder)
{
    // The arguments are port number, baud rate, parity, byte size and stop bits, as the field
    // checks below confirm. Five different values reveal any that were swapped.
    CSerialPipeConfig first(3, 9600, 2, 7, 2);
    CSerialPipeConfig second(5, 19200, 1, 8, 1);
    // Channel 1 is written before channel 0, so the result can be in channel order only if the
    // query sorts by channel.
    ASSERT_TRUE(Store().AddSerialConfig(kDevice, second, 1));
    ASSERT_TRUE(Store().AddSerialConfig(kDevice, first, 0));
    std::vector<CSerialPipeConfig> configs;
    ASSERT_TRUE(Store().GetDeviceSerialConfig(kDevice, configs));
    ASSERT_EQ(configs.size(), 2u);
    EXPECT_TRUE(configs[0].IsEqual(first));
    EXPECT_EQ(configs[0].GetComm(), 3);
    EXPECT_EQ(configs[0].m_nBaudRate, 9600);
    EXPECT_EQ(configs[0].m_nParity, 2);
    EXPECT_EQ(configs[0].m_nByteSize, 7);
    EXPECT_EQ(configs[0].m_nStopBits, 2);
    EXPECT_TRUE(configs[1].IsEqual(second));
}

TEST_F(ZrDeviceDBToolTest, SerialSettingsOfOneChannelAreReplacedAndTheOtherKept)
{
    CSerialPipeConfig zero(1), one(2), newer(9, 57600);
    ASSERT_TRUE(Store().AddSerialConfig(kDevice, zero, 0));
    ASSERT_TRUE(Store().AddSerialConfig(kDevice, one, 1));
    ASSERT_TRUE(Store().AddSerialConfig(kDevice, newer, 1));
    ASSERT_TRUE(Store().AddSerialConfig(kOther, newer, 0));
    // Three writes for kDevice leave two rows, since the second write to channel 1 replaced the
    // first. The row of kOther is not part of this count.
    EXPECT_EQ(Count("tb_serialconfig", std::string("deviceguid = '") + kDevice + "'"), "2");
    // Starts with an entry to show that reading appends and does not clear; callers who want just
    // the stored settings have to pass an empty vector.
    std::vector<CSerialPipeConfig> configs{CSerialPipeConfig(42)};
    ASSERT_TRUE(Store().GetDeviceSerialConfig(kDevice, configs));
    ASSERT_EQ(configs.size(), 3u);  // appended after the one already there
    EXPECT_EQ(configs[0].GetComm(), 42);
    EXPECT_EQ(configs[1].GetComm(), 1);
    EXPECT_TRUE(configs[2].IsEqual(newer));
}

TEST_F(ZrDeviceDBToolTest, DeviceWithoutRowsGetsNoSettingsAndTrue)
{
    std::vector<CSerialPipeConfig> serial;
    std::vector<CTCPPipeConfig> tcp;
    // Having no stored settings is a normal answer, so callers have to look at the vector and not
    // at the result to tell whether there were any.
    EXPECT_TRUE(Store().GetDeviceSerialConfig(kDevice, serial));
    EXPECT_TRUE(Store().GetDeviceTcpConfig(kDevice, tcp));
    EXPECT_TRUE(serial.empty());
    EXPECT_TRUE(tcp.empty());
}

TEST_F(ZrDeviceDBToolTest, TcpSettingsComeBackAndABadAddressKeepsTheDefault)
{
    CTCPPipeConfig config;
    // The last argument is the port.
    config.m_ip.Set(192, 168, 1, 20, 502);
    ASSERT_TRUE(Store().AddTcpConfig(kDevice, config, 0));
    // Written past the store, since AddTcpConfig would format a real address. The columns are
    // guid, address, port and channel.
    ASSERT_TRUE(m_db.Exec(std::string("insert into tb_tcpconfig values('") + kDevice + "', 'no address', 4001, 1)"));
    std::vector<CTCPPipeConfig> configs;
    ASSERT_TRUE(Store().GetDeviceTcpConfig(kDevice, configs));
    ASSERT_EQ(configs.size(), 2u);
    EXPECT_EQ(configs[0].GetIP(), "192.168.1.20");
    EXPECT_EQ(configs[0].GetPort(), 502);
    // Just the unreadable address falls back to the default; the port of the same row is still
    // taken over.
    EXPECT_EQ(configs[1].GetIP(), CTCPPipeConfig().GetIP());
    EXPECT_EQ(configs[1].GetPort(), 4001);
}

TEST_F(ZrDeviceDBToolTest, FailedChannelStatementsAnswerFalseAndLogWhy)
{
    CSerialPipeConfig serial(1);
    CTCPPipeConfig tcp;
    // Adding a setting starts by deleting the channel's old row. With the table gone that first
    // step already fails, which is why the log messages looked for below are those of the delete.
    ASSERT_TRUE(m_db.Exec("drop table tb_serialconfig; drop table tb_tcpconfig"));
    EXPECT_FALSE(Store().AddSerialConfig(kDevice, serial, 0));
    EXPECT_FALSE(Store().AddTcpConfig(kDevice, tcp, 0));
    std::vector<CSerialPipeConfig> configs;
    EXPECT_FALSE(Store().GetDeviceSerialConfig(kDevice, configs));
    EXPECT_FALSE(m_db.LogLines("删除device配置失败", "ZrDeviceDBTool.WARNING").empty());
    EXPECT_FALSE(m_db.LogLines("删除device Tcp配置失败", "ZrDeviceDBTool.WARNING").empty());
}

TEST_F(ZrDeviceDBToolTest, FailedInsertAfterTheDeleteAnswersFalse)
{
    CSerialPipeConfig serial(1);
    ASSERT_TRUE(Store().AddSerialConfig(kDevice, serial, 0));
    // Without this column the delete still works and the insert does not, which reaches the second
    // step's failure separately from the first.
    ASSERT_TRUE(m_db.Exec("alter table tb_serialconfig drop column StopBits"));
    EXPECT_FALSE(Store().AddSerialConfig(kDevice, serial, 0));
    // The delete had already taken effect when the insert failed, so the earlier setting is gone
    // as well. A false answer therefore does not mean that the old row is still there.
    EXPECT_EQ(Count("tb_serialconfig"), "0");
    EXPECT_FALSE(m_db.LogLines("添加device配置失败", "ZrDeviceDBTool.WARNING").empty());
}

// Protection rows

TEST_F(ZrDeviceDBToolTest, ProtectionRowsAreReplacedByTheDevicesParameters)
{
    ZrDevice device;
    device.m_guid = kDevice;
    std::vector<StartCmdParam*> params{Param(0, 20, "Eluent", "EluentAlert", "1"),
                                       Param(1, 20, kOddText, "EluentFanwei", kOddText)};
    // The list is filled directly because SetProtectParams would store the rows itself, as a later
    // test shows. Here AddProtect has to be the one that writes them.
    device.GetProtectParams() = params;
    // One old row of the same device, which must disappear, and one of another device, which must
    // stay.
    ASSERT_TRUE(m_db.Exec(std::string("insert into tb_deviceprotect values('") + kDevice +
                          "', 9, 'old', 1, 'old', 'old'), ('" + kOther + "', 0, 'keep', 1, 'keep', 'keep')"));
    ASSERT_TRUE(Store().AddProtect(&device));
    // Index is an SQL keyword and needs the backticks. The columns are selected in a different
    // order from Param's arguments: the module comes before the type.
    auto rows = m_db.Rows(std::string("select `Index`, Module, SubDeviceType, Param, Value from tb_deviceprotect "
                                      "where deviceguid = '") + kDevice + "' order by `Index`");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"0", "Eluent", "20", "EluentAlert", "1"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1", kOddText, "20", "EluentFanwei", kOddText}));
    EXPECT_EQ(Count("tb_deviceprotect", std::string("deviceguid = '") + kOther + "'"), "1");
}

TEST_F(ZrDeviceDBToolTest, EmptyProtectionListLeavesNoRows)
{
    ZrDevice device;
    device.m_guid = kDevice;
    ASSERT_TRUE(m_db.Exec(std::string("insert into tb_deviceprotect values('") + kDevice + "', 0, 'm', 1, 'p', 'v')"));
    // The old rows are deleted although there is nothing to insert, and leaving out the insert
    // counts as success.
    EXPECT_TRUE(Store().AddProtect(&device));
    EXPECT_EQ(Count("tb_deviceprotect"), "0");
}

TEST_F(ZrDeviceDBToolTest, FailedProtectionStatementsAnswerFalse)
{
    ZrDevice device;
    device.m_guid = kDevice;
    device.GetProtectParams().push_back(Param(0, 20, "m", "p", "v"));
    // The failures are staged in two steps: without the column the delete passes and the insert
    // fails, and without the table the delete itself fails. The log text tells the two apart.
    ASSERT_TRUE(m_db.Exec("alter table tb_deviceprotect drop column Value"));
    EXPECT_FALSE(Store().AddProtect(&device));
    EXPECT_FALSE(m_db.LogLines("添加tb_deviceprotect失败", "ZrDeviceDBTool.WARNING").empty());
    ASSERT_TRUE(m_db.Exec("drop table tb_deviceprotect"));
    EXPECT_FALSE(Store().AddProtect(&device));
    EXPECT_FALSE(m_db.LogLines("删除tb_deviceprotect失败", "ZrDeviceDBTool.WARNING").empty());
}

// Device sources

TEST_F(ZrDeviceDBToolTest, SourceCountIsStoredAndAnUnusedSourceIsDeletedWithItsProxies)
{
    ZrDevice_ProxySource source;
    source.m_guid = kDevice;
    // Both tables get rows for kDevice and kOther, so that a delete with too wide a condition
    // would be noticed.
    ASSERT_TRUE(m_db.Exec(std::string("insert into tb_devicesource values('") + kDevice + "', 's', '', 0, 0, 0), ('" +
                          kOther + "', 'o', '', 0, 0, 5);" + "insert into tb_devicesourceproxy values('" + kDevice +
                          "', 'p1', 1), ('" + kDevice + "', 'p2', 2), ('" + kOther + "', 'q', 1)"));
    ASSERT_TRUE(Store().UpdateDeviceSourceCount(&source));
    // The expected number comes from the source object itself, so the test does not fix what a new
    // source counts.
    EXPECT_EQ(m_db.Value(std::string("select Count from tb_devicesource where Guid = '") + kDevice + "'"),
              std::to_string(source.GetUseCount()));

    ASSERT_TRUE(Store().DelDeviceSource(&source));
    // The remaining source and proxy row are those of kOther. Its count of 5 also shows that the
    // update before did not reach it.
    EXPECT_EQ(Count("tb_devicesource"), "1");
    EXPECT_EQ(Count("tb_devicesourceproxy"), "1");
    EXPECT_EQ(m_db.Value("select Count from tb_devicesource"), "5");
}

TEST_F(ZrDeviceDBToolTest, FailedSourceDeleteLeavesTheProxyRows)
{
    ZrDevice_ProxySource source;
    source.m_guid = kDevice;
    // With the source table missing, the first delete fails. The proxy row must survive, which
    // requires the source to be deleted before its proxies and the work to stop at the first
    // failure.
    ASSERT_TRUE(m_db.Exec(std::string("insert into tb_devicesourceproxy values('") + kDevice + "', 'p', 1);"
                          "drop table tb_devicesource"));
    EXPECT_FALSE(Store().DelDeviceSource(&source));
    EXPECT_FALSE(Store().UpdateDeviceSourceCount(&source));
    EXPECT_EQ(Count("tb_devicesourceproxy"), "1");
    EXPECT_FALSE(m_db.LogLines("删除tb_devicesource失败", "ZrDeviceDBTool.WARNING").empty());
}

// Exceptions

TEST_F(ZrDeviceDBToolTest, ExceptionsComeBackInStoringOrderWithTheirTimes)
{
    ZrExceptionInfo first, second;
    // The exception stored first has the later date, so a list sorted by time would come back the
    // other way round.
    first.m_createTime = LocalTimeOf(2021, 3, 4, 5, 6, 7);
    first.m_subModuleName = kOddText;
    first.m_content = "掉线";
    second.m_createTime = LocalTimeOf(2020, 12, 31, 23, 59, 59);
    second.m_subModuleName = "检测器";
    second.m_content = kOddText;
    ASSERT_TRUE(Store().AddException(kDevice, &first));
    ASSERT_TRUE(Store().AddException(kDevice, &second));
    ASSERT_TRUE(Store().AddException(kOther, &second));
    // The time is stored as local time in 24-hour form with leading zeros, the same form that
    // GetValue_Time reads.
    EXPECT_EQ(m_db.Value("select CreateTime from tb_exception order by ID limit 1"), "2021-03-04 05:06:07");

    ZrDevice device;
    device.m_guid = kDevice;
    device.GetExceptions().push_back(new ZrExceptionInfo());  // replaced, freed by the device
    ASSERT_TRUE(Store().GetExceptions(&device));
    auto& list = device.GetExceptions();
    // Two entries: the one placed in the list beforehand is gone, and the exception stored for
    // kOther is not picked up.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->m_createTime, first.m_createTime);
    EXPECT_EQ(list[0]->m_subModuleName, kOddText);
    EXPECT_EQ(list[0]->m_content, "掉线");
    EXPECT_EQ(list[1]->m_createTime, second.m_createTime);
    EXPECT_EQ(list[1]->m_subModuleName, "检测器");
    EXPECT_EQ(list[1]->m_content, kOddText);
}

TEST_F(ZrDeviceDBToolTest, DeviceWhoseRowsAreGoneGetsAnEmptyList)
{
    ZrDevice device;
    device.m_guid = kDevice;
    // An entry that no longer has a row must not survive a successful read, even when the read
    // finds nothing.
    device.GetExceptions().push_back(new ZrExceptionInfo());
    EXPECT_TRUE(Store().GetExceptions(&device));
    EXPECT_TRUE(device.GetExceptions().empty());
}

TEST_F(ZrDeviceDBToolTest, FailedExceptionQueryKeepsTheList)
{
    ZrDevice device;
    device.m_guid = kDevice;
    device.GetExceptions().push_back(new ZrExceptionInfo());
    ZrExceptionInfo info;
    ASSERT_TRUE(m_db.Exec("drop table tb_exception"));
    EXPECT_FALSE(Store().AddException(kDevice, &info));
    EXPECT_FALSE(Store().GetExceptions(&device));
    // The list may be emptied only after the query has succeeded. Clearing it first would lose the
    // entries whenever the database fails.
    EXPECT_EQ(device.GetExceptions().size(), 1u);
    EXPECT_FALSE(m_db.LogLines("插入失败", "ZrDeviceDBTool.WARNING").empty());
}

TEST_F(ZrDeviceDBToolTest, StoredTimesAreReadInTheirFixedFormat)
{
    // Midnight at the start of 2020, local time, stands in for any text that cannot be read.
    const std::int64_t fallback = LocalTimeOf(2020, 1, 1);
    struct Case { const char* text; std::int64_t time; };
    // The text has to match as a whole. Day-first order and trailing characters give the fallback
    // rather than a partly read time.
    const Case cases[] = {
        {"2021-03-04 05:06:07", LocalTimeOf(2021, 3, 4, 5, 6, 7)},
        {"1999-12-31 23:59:59", LocalTimeOf(1999, 12, 31, 23, 59, 59)},
        {"", fallback},
        {"no date", fallback},
        {"04/03/2021 05:06:07", fallback},
        {"2021-03-04 05:06:07 junk", fallback},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Time(c.text), c.time) << c.text;
}

TEST_F(ZrDeviceDBToolTest, ExceptionWithoutTimeReadsAsTheFirstOf2020)
{
    // A NULL time must not drop the row: the exception is still listed, with the same fallback
    // time as an unreadable text.
    ASSERT_TRUE(m_db.Exec(std::string("insert into tb_exception values(0, '") + kDevice + "', 'm', 'c', NULL)"));
    ZrDevice device;
    device.m_guid = kDevice;
    ASSERT_TRUE(Store().GetExceptions(&device));
    ASSERT_EQ(device.GetExceptions().size(), 1u);
    EXPECT_EQ(device.GetExceptions()[0]->m_createTime, LocalTimeOf(2020, 1, 1));
}

// Method values and command lists

namespace {

const char* const kAnalyse = "AAAAAAAA-0000-0000-0000-000000000001";
const char* const kModule = "BBBBBBBB-0000-0000-0000-000000000002";

// Builds one command entry. The index is just a stored number; the position in the method's list
// comes from the order of the AddCmdParam calls.
ZrMethodCmdParam Entry(int index, const std::string& module, const std::string& name, const std::string& value)
{
    ZrMethodCmdParam entry;
    entry.Index = index;
    entry.Module = module;
    entry.VarName = name;
    entry.Value = value;
    return entry;
}

}  // namespace

TEST_F(ZrDeviceDBToolTest, ValueUpdateChangesOnlyTheRowOfThatPartAndName)
{
    // Two neighbours differ from the target in one respect each: one has another name under the
    // same analysis, the other the same name under another analysis. Both have to keep their
    // values.
    ASSERT_TRUE(m_db.Exec(std::string("insert into tb_SubDeviceMed(AnalyseGuid, VarName, Value, ModuleGuid) values") +
                          "('" + kAnalyse + "', 'pumpFlow', '0.100000', '" + kModule + "'), ('" + kAnalyse +
                          "', 'bUse', '1', '" + kModule + "'), ('" + kOther + "', 'pumpFlow', '0.100000', '" +
                          kModule + "')"));
    // The arguments are name, value, module guid and analysis guid. The guids are plain strings,
    // so swapping them compiles and would simply match no row.
    ASSERT_TRUE(Store().UpdateMedValue("pumpFlow", kOddText, kModule, kAnalyse));
    EXPECT_EQ(m_db.Value(std::string("select Value from tb_SubDeviceMed where AnalyseGuid = '") + kAnalyse +
                         "' and VarName = 'pumpFlow'"),
              kOddText);
    // This is the pumpFlow row of kOther; the target no longer has the old value.
    EXPECT_EQ(Count("tb_SubDeviceMed", "Value = '0.100000'"), "1");
    EXPECT_EQ(Count("tb_SubDeviceMed", "Value = '1'"), "1");
    // No matching row: nothing changes, and that is no failure.
    EXPECT_TRUE(Store().UpdateMedValue("missing", "1", kModule, kAnalyse));
}

TEST_F(ZrDeviceDBToolTest, CommandListIsReplacedInListOrder)
{
    ZrMethod method;
    // The indices run 3, then 1, so rows arranged by index would come out reversed. They are
    // stored in list order and keep their index as given.
    method.AddCmdParam(Entry(3, kOddText, "flow", "0.5"));
    method.AddCmdParam(Entry(1, "检测器", kOddText, kOddText));
    ASSERT_TRUE(m_db.Exec(std::string("insert into tb_SubDeviceMedUserProg values('") + kAnalyse + "', '" + kModule +
                          "', 'old', 'old', 'old', 0), ('" + kAnalyse + "', '" + kOther + "', 'keep', 'k', 'k', 0)"));
    ASSERT_TRUE(Store().UpdateMedUserProg(kModule, kAnalyse, &method));
    auto rows = m_db.Rows(std::string("select Module, VarName, Value, `Index` from tb_SubDeviceMedUserProg "
                                      "where ModuleGuid = '") + kModule + "'");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{kOddText, "flow", "0.5", "3"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"检测器", kOddText, kOddText, "1"}));
    EXPECT_EQ(Count("tb_SubDeviceMedUserProg", std::string("ModuleGuid = '") + kOther + "'"), "1");
}

TEST_F(ZrDeviceDBToolTest, EmptyCommandListDeletesTheRowsAndAnswersTrue)
{
    ZrMethod method;
    ASSERT_TRUE(m_db.Exec(std::string("insert into tb_SubDeviceMedUserProg values('") + kAnalyse + "', '" + kModule +
                          "', 'old', 'old', 'old', 0)"));
    // An empty list has nothing to insert, but the old commands still have to go, or they would
    // stay stored for a method that no longer has any.
    EXPECT_TRUE(Store().UpdateMedUserProg(kModule, kAnalyse, &method));
    EXPECT_EQ(Count("tb_SubDeviceMedUserProg"), "0");
}

TEST_F(ZrDeviceDBToolTest, FailedCommandListStatementsAnswerFalse)
{
    ZrMethod method;
    method.AddCmdParam(Entry(0, "m", "v", "1"));
    // The same two steps as for the protection rows: first the insert fails after a working
    // delete, then the delete fails.
    ASSERT_TRUE(m_db.Exec("alter table tb_SubDeviceMedUserProg drop column Value"));
    EXPECT_FALSE(Store().UpdateMedUserProg(kModule, kAnalyse, &method));
    EXPECT_FALSE(m_db.LogLines("添加tb_SubDeviceMedUserProg失败", "ZrDeviceDBTool.WARNING").empty());
    ASSERT_TRUE(m_db.Exec("drop table tb_SubDeviceMedUserProg"));
    EXPECT_FALSE(Store().UpdateMedUserProg(kModule, kAnalyse, &method));
    EXPECT_FALSE(m_db.LogLines("删除tb_SubDeviceMedUserProg失败", "ZrDeviceDBTool.WARNING").empty());
}

TEST_F(ZrDeviceDBToolTest, ChangedMethodValuesAreWrittenAndTheCommandListRewritten)
{
    // A method with default values plays the stored state. Its tree is written out as one row per
    // value, so the update finds a row for each name.
    ZrMethod_Pump stored;
    CKeyNode before;
    stored.ToTree(&before);
    std::string insert = "insert into tb_SubDeviceMed(AnalyseGuid, VarName, Value, ModuleGuid) values";
    // Walks the linked list of values and builds a single insert; the comma is put in front of
    // each tuple but the first.
    for (CValue* v = before.GetFirst(); v != nullptr; v = v->GetNext())
        insert += std::string(v == before.GetFirst() ? "" : ",") + "('" + kAnalyse + "', '" + v->GetName() + "', '" +
                  v->GetValueStr() + "', '" + kModule + "')";
    ASSERT_TRUE(m_db.Exec(insert)) << m_db.LastError();
    ASSERT_TRUE(m_db.Exec(std::string("insert into tb_SubDeviceMedUserProg values('") + kAnalyse + "', '" + kModule +
                          "', 'old', 'old', 'old', 0)"));

    ZrMethod_Pump edited;
    // The flow is the one value changed from the defaults, so exactly one update is expected in
    // the log below.
    edited.pumpFlow = 0.2;
    edited.AddCmdParam(Entry(0, "泵", "flow", "0.2"));
    // Compares the method with the given tree, updates the values that differ and then rewrites
    // the command list.
    EXPECT_TRUE(edited.UpdateKeyNode_Sql(&before, kModule, kAnalyse));
    // Numbers are stored as text with six decimals, so 0.2 becomes 0.200000.
    EXPECT_EQ(m_db.Value("select Value from tb_SubDeviceMed where VarName = 'pumpFlow'"), "0.200000");
    EXPECT_EQ(m_db.LogLines("更新方法成功", "ZrDeviceDBTool.INFO").size(), 1u);
    EXPECT_EQ(m_db.Rows("select Module, VarName, Value from tb_SubDeviceMedUserProg"),
              (std::vector<std::vector<std::string>>{{"泵", "flow", "0.2"}}));

    // Nothing changed: no value update, the command list is still rewritten.
    ASSERT_TRUE(m_db.Exec("delete from tb_SubDeviceMedUserProg"));
    // This tree comes from the edited method itself, so the comparison finds no difference. The
    // log still has its one earlier update line, while the deleted command row has to come back.
    CKeyNode now;
    edited.ToTree(&now);
    EXPECT_TRUE(edited.UpdateKeyNode_Sql(&now, kModule, kAnalyse));
    EXPECT_EQ(m_db.LogLines("更新方法成功", "ZrDeviceDBTool.INFO").size(), 1u);
    EXPECT_EQ(Count("tb_SubDeviceMedUserProg"), "1");
}

TEST_F(ZrDeviceDBToolTest, ShorterStoredTreeIsComparedAsFarAsItGoes)
{
    ZrMethod_Pump edited;
    edited.pumpFlow = 0.3;
    CKeyNode full;
    edited.ToTree(&full);
    CKeyNode shorter;  // only the first value, under the name of the last
    // A single value bounds the comparison to one step, although the edited method has more.
    // Running on along the longer tree would go past the end of this one.
    shorter.AddValue(full.GetLast()->GetName(), -5, false);
    EXPECT_TRUE(edited.UpdateKeyNode_Sql(&shorter, kModule, kAnalyse));
    // One update was issued and logged as successful. The test inserted no value rows, and an
    // update that matches none is no failure, as shown for UpdateMedValue.
    EXPECT_EQ(m_db.LogLines("更新方法成功", "ZrDeviceDBTool.INFO").size(), 1u);
    EXPECT_EQ(m_db.LogLines("删除tb_SubDeviceMedUserProg成功", "ZrDeviceDBTool.INFO").size(), 1u);
}

TEST_F(ZrDeviceDBToolTest, FailedValueUpdateIsAnsweredFalseAndTheListStillRewritten)
{
    ZrMethod_Pump edited;
    edited.pumpFlow = 0.2;
    edited.AddCmdParam(Entry(0, "m", "v", "1"));
    CKeyNode before;
    ZrMethod_Pump().ToTree(&before);
    // Just the table of values is dropped; the one for the command list still works.
    ASSERT_TRUE(m_db.Exec("drop table tb_SubDeviceMed"));
    EXPECT_FALSE(edited.UpdateKeyNode_Sql(&before, kModule, kAnalyse));
    // The failure is remembered for the answer but does not end the work. After a false result the
    // command list may therefore already be the new one.
    EXPECT_EQ(Count("tb_SubDeviceMedUserProg"), "1");
}

// Module catalogue

namespace {

// A factory is registered for kModel and none for kNoFactory, which stands for a catalogue row
// whose model cannot be created.
const char* const kModel = "C0FFEE00-0000-0000-0000-000000000001";
const char* const kNoFactory = "DEAD0000-0000-0000-0000-000000000002";

// A minimal device that reports kModel as its type. GetIID returns a reference, so the guid has to
// be a member and not a temporary.
class CatalogueDevice : public ZrDevice {
public:
    const GUID& GetIID() override { return m_iid; }
    GUID m_iid = ZrTool::GetGuid(kModel);
};

// A minimal unit that reports the interface it was created with. It keeps its own copy of the
// guid, so the pointer it hands out does not depend on the one passed to the factory.
class CatalogueSubDevice : public ZrSubDevice {
public:
    CatalogueSubDevice(ZrDevice* device, const GUID& iface) : ZrSubDevice(device), m_iface(iface) {}
    const GUID* GetInterfaceCLSID() override { return &m_iface; }
    // The copy keeps the interface but belongs to no device.
    ZrObj* Copy() override { return new CatalogueSubDevice(nullptr, m_iface); }
    GUID m_iface;
};

// Creates the classes above and ignores the numbers passed for device and proxy. CreateSubDevice
// reads through iface, so that pointer must not be null.
class CatalogueFactory : public ZrModuleFactory {
public:
    ZrDevice* CreateDevice(int) override { return new CatalogueDevice; }
    ZrSubDevice* CreateSubDevice(ZrDevice* device, const GUID* iface) override
    {
        return new CatalogueSubDevice(device, *iface);
    }
    ZrDevice* CreateDeviceProxy(int) override { return new ZrDevice_Proxy; }
};

// Registers the factory for kModel and owns the devices that the store puts into the list. It has
// to be created before GetModuleInfo is called, or the store finds no factory for the model.
struct Catalogue {
    Catalogue() { ZrFactoryMgr::GetInstance()->Register(kModel, [] { return new CatalogueFactory; }); }
    ~Catalogue()
    {
        // The proxies are deleted first, because the list that holds them belongs to the device
        // and is gone once the device is deleted.
        for (ZrDevice* device : devices) {
            for (ZrDevice* proxy : device->GetProxys())
                delete proxy;
            delete device;
        }
    }
    std::vector<ZrDevice*> devices;
};

}  // namespace

TEST_F(ZrDeviceDBToolTest, CatalogueGivesOneDevicePerModuleWithItsUnitsAndProxies)
{
    ClearCatalogue();
    const std::string m = kModel, x = kNoFactory;
    // Rows of the two modules alternate, so units and proxies have to be assigned by DeviceGuid
    // and not by position. Those named lost belong to the module without a factory.
    ASSERT_TRUE(m_db.Exec(
        "insert into tb_moduledevice(Guid, Type, Name, ConnType, GroupID, GroupName) values('" + m +
        "', 7, '离子色谱 \\'IC\\'', 1, 3, '分组\\\\A'), ('" + x +
        "', 8, 'unknown', 0, 0, '');"
        "insert into tb_modulesubdevice(Guid, DeviceGuid, Type, Name) values"
        "('00000000-0000-0000-0000-0000000000A1', '" + m + "', 22, '泵'),"
        "('00000000-0000-0000-0000-0000000000A2', '" + x + "', 18, 'lost'),"
        "('00000000-0000-0000-0000-0000000000A3', '" + m + "', 18, '检测器'),"
        "('00000000-0000-0000-0000-0000000000A4', '" + m + "', 17, 'supp');"
        "insert into tb_moduledeviceproxy(DeviceGuid, Name, Type) values('" + m + "', '代理 1', 1), ('" + x +
        "', 'lost', 2), ('" + m + "', 'proxy 2', 2)"))
        << m_db.LastError();
    Catalogue catalogue;
    ASSERT_TRUE(Store().GetModuleInfo(catalogue.devices));
    // The row without a factory is skipped without failing the whole read, and its unit and proxy
    // are dropped with it.
    ASSERT_EQ(catalogue.devices.size(), 1u);
    ZrDevice* device = catalogue.devices[0];
    EXPECT_EQ(device->m_name, "离子色谱 'IC'");
    EXPECT_EQ(static_cast<int>(device->GetMachineType()), 7);
    EXPECT_EQ(device->GetConnType(), 1);
    EXPECT_EQ(device->GetGroupID(), 3);
    EXPECT_EQ(device->GetGroupName(), "分组\\A");

    std::vector<std::string> units;
    // A formatted guid has 36 characters, so substr(34) keeps the last two, such as A1. Together
    // with name and type this shows that each unit got its own row's data.
    for (ZrSubDevice* unit : device->GetSubDevices())
        units.push_back(unit->m_name + "/" + std::to_string(static_cast<int>(unit->GetMachineType())) + "/" +
                        ZrTool::FormatGuid(*unit->GetInterfaceCLSID()).substr(34));
    EXPECT_EQ(units, (std::vector<std::string>{"泵/22/A1", "检测器/18/A3", "supp/17/A4"}));

    std::vector<std::string> proxies;
    // The proxy type exists only on ZrDevice_Proxy, hence the cast. The factory above creates
    // nothing else as a proxy.
    for (ZrDevice* proxy : device->GetProxys())
        proxies.push_back(proxy->m_name + "/" + std::to_string(dynamic_cast<ZrDevice_Proxy*>(proxy)->GetProxyType()));
    EXPECT_EQ(proxies, (std::vector<std::string>{"代理 1/1", "proxy 2/2"}));
}

TEST_F(ZrDeviceDBToolTest, CatalogueUnitsComeInCatalogueOrder)
{
    ClearCatalogue();
    const std::string m = kModel;
    // The guids run C3, B1, A2, the types 18, 22, 17 and the names c, b, a. Sorting by guid or
    // name would give abc and by type acb, so cba can only be the order of insertion.
    ASSERT_TRUE(m_db.Exec("insert into tb_moduledevice(Guid, Type, Name) values('" + m + "', 7, 'IC');"
                          "insert into tb_modulesubdevice(Guid, DeviceGuid, Type, Name) values"
                          "('00000000-0000-0000-0000-0000000000C3', '" + m + "', 18, 'c'),"
                          "('00000000-0000-0000-0000-0000000000B1', '" + m + "', 22, 'b'),"
                          "('00000000-0000-0000-0000-0000000000A2', '" + m + "', 17, 'a')"));
    Catalogue catalogue;
    ASSERT_TRUE(Store().GetModuleInfo(catalogue.devices));
    ASSERT_EQ(catalogue.devices.size(), 1u);
    std::string names;
    for (ZrSubDevice* unit : catalogue.devices[0]->GetSubDevices())
        names += unit->m_name;
    EXPECT_EQ(names, "cba");
    EXPECT_TRUE(catalogue.devices[0]->GetProxys().empty());
}

TEST_F(ZrDeviceDBToolTest, SecondCatalogueRowOfAModuleMakesNoSecondDevice)
{
    ClearCatalogue();
    const std::string m = kModel;
    // Two rows share one guid. Creating a device per row instead of per guid would show the same
    // instrument twice.
    ASSERT_TRUE(m_db.Exec("insert into tb_moduledevice(Guid, Type, Name) values('" + m + "', 7, 'IC'), ('" + m +
                          "', 7, 'IC');"
                          "insert into tb_modulesubdevice(Guid, DeviceGuid, Type, Name) values"
                          "('00000000-0000-0000-0000-0000000000A1', '" + m + "', 22, 'pump')"));
    Catalogue catalogue;
    ASSERT_TRUE(Store().GetModuleInfo(catalogue.devices));
    EXPECT_EQ(catalogue.devices.size(), 1u);
}

TEST_F(ZrDeviceDBToolTest, FailedCatalogueQueryAnswersFalse)
{
    Catalogue catalogue;
    // The proxy table alone is enough to fail the read, even though modules and units can still be
    // queried. The second call then runs without the unit table as well.
    ASSERT_TRUE(m_db.Exec("drop table tb_moduledeviceproxy"));
    EXPECT_FALSE(Store().GetModuleInfo(catalogue.devices));
    ASSERT_TRUE(m_db.Exec("drop table tb_modulesubdevice"));
    EXPECT_FALSE(Store().GetModuleInfo(catalogue.devices));
}

// Devices, sources and method parts store through the store

namespace {

// Creates a device of the test model through the registry, which is why Register comes first. Two
// devices made with the same guid share their stored rows, so one can write and the other read.
// The quotes in the name pass through each statement that stores it.
std::unique_ptr<TestDevice> NewTestDevice(const char* guid)
{
    testmodel::Register();
    std::unique_ptr<TestDevice> device(
        dynamic_cast<TestDevice*>(ZrFactoryMgr::GetInstance()->CreateFactory(testmodel::kTypeId)->CreateDevice(0)));
    device->m_guid = guid;
    device->m_name = "离子色谱 'A'";
    return device;
}

}  // namespace

TEST_F(ZrDeviceDBToolTest, DeviceStoresChannelZeroAndReadsItsChannelsBack)
{
    auto written = NewTestDevice(kDevice);
    ASSERT_NE(written, nullptr);
    // Connection type 1 selects the TCP settings and 0 the serial ones; it decides which table the
    // config is written to.
    written->SetConnType(1);
    written->GetTestConfig()->SetPort(0, 5020);
    written->WriteConfig_Sql();
    EXPECT_EQ(m_db.Value("select Port from tb_tcpconfig where Pipe = 0"), "5020");

    // A second object with the same guid starts without the port set above, so finding 5020 in it
    // proves that the value came through the table.
    auto read = NewTestDevice(kDevice);
    read->SetConnType(1);
    read->ReadConfig_Sql();
    EXPECT_EQ(dynamic_cast<CTCPPipeConfig*>(read->GetRWConfig()->GetCurrentPipeConfig(0))->GetPort(), 5020);

    // A serial device finds no serial settings of a TCP channel.
    written->SetConnType(0);
    written->WriteConfig_Sql();
    EXPECT_EQ(Count("tb_serialconfig"), "0");
}

TEST_F(ZrDeviceDBToolTest, LostConnectionIsRecordedInTheTableAndReadBack)
{
    auto device = NewTestDevice(kDevice);
    // Reporting the lost connection adds an entry to the device's own list and stores it in one
    // go. The device's name is recorded as the module.
    device->GetException()->SetDisConn(true);
    ASSERT_EQ(device->GetExceptions().size(), 1u);
    EXPECT_EQ(m_db.Rows("select InstrumentGuid, SubModuleName, Content from tb_exception"),
              (std::vector<std::vector<std::string>>{{kDevice, "离子色谱 'A'", "掉线"}}));

    auto reader = NewTestDevice(kDevice);
    reader->GetExceptions_Sql();
    ASSERT_EQ(reader->GetExceptions().size(), 1u);
    EXPECT_EQ(reader->GetExceptions()[0]->m_content, "掉线");
    // Equal times show that nothing of the entry's time is lost on the way through the stored
    // text.
    EXPECT_EQ(reader->GetExceptions()[0]->m_createTime, device->GetExceptions()[0]->m_createTime);
}

TEST_F(ZrDeviceDBToolTest, ProtectionParametersAreStoredWhenSet)
{
    auto device = NewTestDevice(kDevice);
    StartCmdParam alert;
    alert.m_index = 0;
    alert.m_subDeviceType = 20;
    alert.m_module = "Eluent";
    alert.m_param = "EluentAlert";
    alert.m_value = "1";
    // Setting the parameters is enough to store them; no separate AddProtect call is needed.
    device->SetProtectParams({&alert});
    EXPECT_EQ(m_db.Rows("select deviceguid, Param, Value from tb_deviceprotect"),
              (std::vector<std::vector<std::string>>{{kDevice, "EluentAlert", "1"}}));
}

TEST_F(ZrDeviceDBToolTest, UnusedSourceRemovesItsRows)
{
    ZrDevice_ProxySource source;
    source.m_guid = kDevice;
    ASSERT_TRUE(m_db.Exec(std::string("insert into tb_devicesource values('") + kDevice + "', 's', '', 0, 0, 3);" +
                          "insert into tb_devicesourceproxy values('" + kDevice + "', 'p', 1)"));
    // Nobody uses this new source, so UpdateCount removes it together with its proxy row, whatever
    // count the table held. The answer is false here although the deletes worked, so it must not
    // be read as a failed statement.
    EXPECT_FALSE(source.UpdateCount());
    EXPECT_EQ(Count("tb_devicesource"), "0");
    EXPECT_EQ(Count("tb_devicesourceproxy"), "0");
}

TEST_F(ZrDeviceDBToolTest, DeviceListIsBuiltFromTheCatalogueThroughTheRegistry)
{
    ClearCatalogue();
    testmodel::Register();
    const std::string model = testmodel::kTypeId;
    // The rows have to be in place before GetDevices is called, since the list is built from them.
    // The unit guids are those the test model knows, because its factory creates the units by
    // interface.
    ASSERT_TRUE(m_db.Exec("insert into tb_moduledevice(Guid, Type, Name, ConnType) values('" + model +
                          "', 7, '色谱仪', 1);"
                          "insert into tb_modulesubdevice(Guid, DeviceGuid, Type, Name) values('" +
                          ZrTool::FormatGuid(*testmodel::UnitGuid(testmodel::Unit::Detector)) + "', '" + model +
                          "', 18, '检测器'), ('" + ZrTool::FormatGuid(*testmodel::UnitGuid(testmodel::Unit::Pump)) +
                          "', '" + model + "', 22, '泵')"));
    auto& devices = ZrDeviceManager::GetInstance()->GetDevices();
    // The manager gives out a device whose name, connection type and units were filled from the
    // catalogue, with the detector first because its row was inserted first.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->m_name, "色谱仪");
    EXPECT_EQ(devices[0]->GetConnType(), 1);
    ASSERT_EQ(devices[0]->GetSubDevices().size(), 2u);
    EXPECT_EQ(devices[0]->GetSubDevices()[0]->m_name, "检测器");
    EXPECT_EQ(*devices[0]->GetSubDevices()[0]->GetInterfaceCLSID(), *testmodel::UnitGuid(testmodel::Unit::Detector));
    EXPECT_EQ(static_cast<int>(devices[0]->GetSubDevices()[1]->GetMachineType()), 22);
}
