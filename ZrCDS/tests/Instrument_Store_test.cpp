// Instruments with their devices, analysis methods and start commands go
// through the store and come back equal; shared sources come back before
// the instruments whose proxies use them.
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "support/ModelDevice.h"
#include "support/SharedDevice.h"
#include "testing/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Mixes a single and a double quote, a backslash, percent, underscore, Chinese characters and an
// emoji that takes four bytes in UTF-8. Text that goes into SQL unescaped, or through a narrower
// character set, would fail or come back changed.
const char* const kOddText = "a'b\"c\\d%e_f 中文 😀";

StartCmdParam Cmd(int index, int type, const char* module, const char* param, const char* value)
{
    StartCmdParam p;
    p.m_index = index;
    p.m_subDeviceType = type;
    p.m_module = module;
    p.m_param = param;
    p.m_value = value;
    return p;
}

// Owns the instruments a load puts into the list. Declared before the load, it frees them even
// when a failing ASSERT returns from the test body early.
struct Loaded {
    std::vector<ZrInstrument*> list;
    ~Loaded()
    {
        for (ZrInstrument* i : list)
            delete i;
    }
};

class InstrumentStore : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can take an open
    // database for granted.
    void SetUp() override { ASSERT_TRUE(db.Ok()) << db.Error(); }
    // The manager is a singleton and outlives each test, so whatever a test or LoadData left in it
    // must go before the next one starts. This runs while the db member still exists.
    void TearDown() override { ForgetInstruments(); }

    // Deletes what the instrument manager holds, instruments before the
    // sources their proxies use.
    static void ForgetInstruments()
    {
        ZrInstrumentMgr* mgr = ZrInstrumentMgr::GetInstance();
        for (ZrInstrument* instrument : mgr->GetInstruments())
            delete instrument;
        // The list still holds the deleted pointers until this clear. A later walk over it, in
        // TearDown for instance, would delete them a second time.
        mgr->GetInstruments().clear();
        for (ZrDevice* source : mgr->GetSources())
            delete source;
        mgr->GetSources().clear();
    }

    TestDatabase db;
};

}

// The devices are added before the instrument is stored, the method and the commands after it. No
// further save is called, so AddMed and SetCmdParams must write to the store themselves for the
// comparison to hold.
TEST_F(InstrumentStore, InstrumentDevicesMethodsAndCommandsRoundTrip)
{
    auto instrument = std::make_unique<ZrInstrument>();
    instrument->m_name = kOddText;
    ZrDevice* vq = MakeDevice("VQ7");
    ZrDevice* as = MakeDevice("ASK3");
    ASSERT_TRUE(vq && as);
    instrument->AddDevice(vq);
    instrument->AddDevice(as);
    ASSERT_TRUE(ZrDBTool::GetInstance().AddInstrument(instrument.get()));
    EXPECT_GT(instrument->m_id, 0);

    ZrMethod_Analyse* method = instrument->CreateAnalyseMed();
    ASSERT_GT(method->GetCount(), 0);
    method->m_name = kOddText;
    method->m_columnParam = kOddText;
    // The suffix makes this text differ from the column's, so a mix-up of the two fields on the
    // way through the store would show.
    method->m_mobilePhase = std::string(kOddText) + " 2";
    // Changed before AddMed so that the stored part carries it. It is checked on its own after the
    // load, beside IsEqual.
    method->GetMethodAt(0)->bUse = false;
    instrument->AddMed(method);

    std::vector<StartCmdParam> cmds = {Cmd(0, 22, "pump", "enable", ""), Cmd(1, 64, "time", "wait", "2"),
                                       Cmd(2, 22, "pump", "flow", kOddText)};
    std::vector<StartCmdParam*> ptrs;
    // The pointers lead into cmds, which keeps the elements and is compared with the loaded
    // commands below. It must not grow while ptrs is in use.
    for (auto& c : cmds)
        ptrs.push_back(&c);
    instrument->SetCmdParams(ptrs);

    Loaded loaded;
    ASSERT_TRUE(ZrDBTool::GetInstance().GetInstruments(loaded.list));
    ASSERT_EQ(loaded.list.size(), 1u);
    ZrInstrument* back = loaded.list[0];
    EXPECT_EQ(back->m_name, kOddText);
    EXPECT_EQ(back->m_guid, instrument->m_guid);
    EXPECT_EQ(back->m_id, instrument->m_id);

    ASSERT_EQ(back->GetDevices().size(), 2u);
    // Compares by position, so the devices must also come back in the order they were added: VQ7
    // first, then ASK3.
    for (size_t d = 0; d < 2; ++d) {
        ZrDevice* a = instrument->GetDevices()[d];
        ZrDevice* b = back->GetDevices()[d];
        EXPECT_EQ(b->m_guid, a->m_guid);
        EXPECT_EQ(b->m_name, a->m_name);
        EXPECT_TRUE(b->GetIID() == a->GetIID());
        ASSERT_EQ(b->GetSubDevices().size(), a->GetSubDevices().size());
        for (size_t s = 0; s < a->GetSubDevices().size(); ++s) {
            EXPECT_EQ(b->GetSubDevices()[s]->m_guid, a->GetSubDevices()[s]->m_guid);
            // GetInterfaceCLSID returns a pointer, so both sides are dereferenced to compare the
            // ids and not their addresses.
            EXPECT_TRUE(*b->GetSubDevices()[s]->GetInterfaceCLSID() == *a->GetSubDevices()[s]->GetInterfaceCLSID());
        }
    }

    ASSERT_EQ(back->GetMeds().size(), 1u);
    ZrMethod_Analyse* med = back->GetMeds()[0];
    EXPECT_EQ(med->m_guid, method->m_guid);
    EXPECT_EQ(med->m_mobilePhase, method->m_mobilePhase);
    ASSERT_EQ(med->GetCount(), method->GetCount());
    // Asked in both directions, so a difference that only one side's comparison notices still
    // fails the test.
    EXPECT_TRUE(med->IsEqual(method));
    EXPECT_TRUE(method->IsEqual(med));
    EXPECT_FALSE(med->GetMethodAt(0)->bUse);

    ASSERT_EQ(back->GetCmdParams().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back->GetCmdParams()[i]->m_index, static_cast<int>(i));
        EXPECT_EQ(back->GetCmdParams()[i]->m_param, cmds[i].m_param);
        EXPECT_EQ(back->GetCmdParams()[i]->m_value, cmds[i].m_value);
    }
}

TEST_F(InstrumentStore, CommandsStoredOutOfOrderLoadSortedAndUnknownModelIsSkipped)
{
    auto instrument = std::make_unique<ZrInstrument>();
    instrument->m_name = "I";
    instrument->AddDevice(MakeDevice("VQ7"));
    ASSERT_TRUE(ZrDBTool::GetInstance().AddInstrument(instrument.get()));
    const std::string g = instrument->m_guid;
    // Written by SQL to get an order SetCmdParams was not asked for: rows go in with indexes 2, 0,
    // 1 and parameters c, a, b, and must load as a, b, c. The deviceguid column takes the
    // instrument's guid here.
    ASSERT_TRUE(db.Exec("insert into tb_deviceautostart(deviceguid, `Index`, Module, SubDeviceType, Param, Value) values"
                        "('" + g + "', 2, 'm', 22, 'c', ''), ('" + g + "', 0, 'm', 22, 'a', ''), ('" + g +
                        "', 1, 'm', 22, 'b', '')"));
    // This row belongs to the instrument but names a module no factory is expected to know. The
    // load must drop this one device and still succeed.
    ASSERT_TRUE(db.Exec("insert into tb_Device(InstrumentGuid, Guid, ModuleGuid, Name, Type, ConnType) values('" + g +
                        "', 'X', '00000000-0000-0000-0000-000000000001', 'unknown', 16, 0)"));
    // A device whose sub-device rows are gone stays in the instrument.
    ZrDevice* eg = MakeDevice("EluentExt");
    // Stored under the instrument's guid without joining the instrument in memory, so the test
    // deletes the object itself, after its guid has served for the SQL below.
    ASSERT_TRUE(ZrDBTool::GetInstance().AddDevice(eg, g));
    ASSERT_TRUE(db.Exec("delete from tb_SubDevice where DeviceGuid = '" + eg->m_guid + "'"));
    delete eg;

    Loaded loaded;
    ASSERT_TRUE(ZrDBTool::GetInstance().GetInstruments(loaded.list));
    ASSERT_EQ(loaded.list.size(), 1u);
    const auto& cmds = loaded.list[0]->GetCmdParams();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0]->m_param, "a");
    EXPECT_EQ(cmds[1]->m_param, "b");
    EXPECT_EQ(cmds[2]->m_param, "c");
    // Three device rows were stored: VQ7, the unknown one and EluentExt. With the unknown one left
    // out, EluentExt moves up to index 1.
    ASSERT_EQ(loaded.list[0]->GetDevices().size(), 2u);
    EXPECT_EQ(loaded.list[0]->GetDevices()[1]->m_name, "EluentExt");
    EXPECT_TRUE(loaded.list[0]->GetDevices()[1]->GetSubDevices().empty());
}

// Saves two commands for a column, then tries to replace them with a set whose second row cannot
// be inserted. The failed call must leave neither its own first row nor a gap where the old rows
// were.
TEST_F(InstrumentStore, ColumnCommandReplacementIsAllOrNothing)
{
    std::vector<StartCmdParam> first = {Cmd(0, 22, "pump", "enable", ""), Cmd(1, 22, "pump", "flow", "1.0")};
    std::vector<StartCmdParam*> ptrs;
    for (auto& c : first)
        ptrs.push_back(&c);
    ASSERT_TRUE(ZrDBTool::GetInstance().SaveColAutoStart("C1", ptrs));

    // A value too long for its column fails the second insert.
    std::vector<StartCmdParam> second = {Cmd(0, 19, "tempcol", "tempcol", "30"),
                                         Cmd(1, 19, std::string(300, 'x').c_str(), "p", "v")};
    ptrs.clear();
    for (auto& c : second)
        ptrs.push_back(&c);
    EXPECT_FALSE(ZrDBTool::GetInstance().SaveColAutoStart("C1", ptrs));

    std::vector<StartCmdParam*> back;
    ASSERT_TRUE(ZrDBTool::GetInstance().GetColAutoStart("C1", back));
    // Still the first set, enable and flow. Had the failed replacement been kept in part, a
    // tempcol row would show up here.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->m_param, "enable");
    EXPECT_EQ(back[1]->m_value, "1.0");
    // A column without commands is a success with an empty result. The list still holds C1's two
    // commands at this point, so the call must replace its contents and not append.
    ASSERT_TRUE(ZrDBTool::GetInstance().GetColAutoStart("none", back));
    EXPECT_TRUE(back.empty());
}

TEST_F(InstrumentStore, UpdatesAndDeletesOfMissingRowsAnswerFalse)
{
    auto& store = ZrDBTool::GetInstance();
    // Neither object was ever stored, so no row matches their guids and each call below has
    // nothing to change.
    ZrInstrument ghost;
    ZrMethod_Analyse med;
    EXPECT_FALSE(store.UpdateInstrumentName(ghost.m_guid, "x"));
    EXPECT_FALSE(store.DelInstrument(&ghost));
    EXPECT_FALSE(store.UpdateAnalyseMedName(med.m_guid, "x"));
    EXPECT_FALSE(store.UpdateMedDiscribe(&med));
    EXPECT_FALSE(store.DelAnalyseMed(&med));

    // Lives on the stack and goes straight to the store, not to the manager: ForgetInstruments
    // deletes whatever the manager holds.
    ZrInstrument real;
    real.m_name = "R";
    ASSERT_TRUE(store.AddInstrument(&real));
    EXPECT_TRUE(store.UpdateInstrumentName(real.m_guid, "S"));
    // Reads the table directly, so the check of the new name does not depend on the instrument
    // loader.
    EXPECT_EQ(db.Value("select Name from tb_Instrument where Guid = '" + real.m_guid + "'"), "S");
    EXPECT_TRUE(store.DelInstrument(&real));
    Loaded loaded;
    ASSERT_TRUE(store.GetInstruments(loaded.list));
    EXPECT_TRUE(loaded.list.empty());
}

TEST_F(InstrumentStore, InstrumentsSharingAnAutosamplerFindTheirSourceAfterARestart)
{
    ZrInstrumentMgr* mgr = ZrInstrumentMgr::GetInstance();
    ZrDevice* model = CatalogueModelWithChannels("ASK4");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetProxys().size(), 2u);
    // As the instrument dialog does: a source of the model used by two
    // proxies, its channel set in the dialog, handed to the manager, which
    // holds and stores it. It is never connected.
    std::unique_ptr<ZrDevice_ProxySource> work = NewSharedSource(model);
    // Each CreateProxy counts as one use of the source, hence the 2 below. Declared after work,
    // proxies still held here are destroyed before it if an ASSERT ends the test early.
    std::unique_ptr<ZrDevice> proxies[] = {std::unique_ptr<ZrDevice>(work->CreateProxy(model->GetProxys()[0])),
                                           std::unique_ptr<ZrDevice>(work->CreateProxy(model->GetProxys()[1]))};
    ASSERT_EQ(work->GetUseCount(), 2);
    auto* serial = dynamic_cast<ZrFamilyRWConfig*>(work->GetRWConfig());
    ASSERT_NE(serial, nullptr);
    serial->GetSerial(0)->CopyFrom(CSerialPipeConfig(7, 115200));
    // The manager owns the source it returns, while work stays owned by this test. From here on
    // the proxies must use held.
    auto* held = dynamic_cast<ZrDevice_ProxySource*>(mgr->AddDeviceSource(work.get()));
    ASSERT_NE(held, nullptr);
    for (auto& proxy : proxies) {
        auto instrument = std::make_unique<ZrInstrument>();
        instrument->AddDevice(MakeDevice("VQ7"));
        // Must come before the instrument is handed to the manager; otherwise the proxy would
        // still refer to work, which is not the source the manager holds.
        proxy->SetDeviceSource(held);
        instrument->AddDevice(proxy.release());
        mgr->AddInstrument(instrument.release());
    }
    // Guids are copied as strings because ForgetInstruments deletes held, and the pointer must not
    // be used after that.
    std::vector<std::string> unitGuids;
    for (ZrSubDevice* unit : held->GetSubDevices())
        unitGuids.push_back(unit->m_guid);
    ASSERT_FALSE(unitGuids.empty());
    const std::string sourceGuid = held->m_guid;

    // A fresh start: nothing in memory, everything from the store.
    ForgetInstruments();
    ASSERT_TRUE(mgr->LoadData());

    ASSERT_EQ(mgr->GetSources().size(), 1u);
    auto* source = dynamic_cast<ZrDevice_ProxySource*>(mgr->GetSources()[0]);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->m_guid, sourceGuid);
    // Nobody calls CreateProxy after the load, so a count of 2 means both loaded proxies have
    // attached themselves to this source again.
    EXPECT_EQ(source->GetUseCount(), 2);
    EXPECT_EQ(source->GetIID(), model->GetIID());
    EXPECT_EQ(source->GetMachineType(), ZrMachineType_AS);
    std::vector<std::string> loadedUnits;
    for (ZrSubDevice* unit : source->GetSubDevices())
        loadedUnits.push_back(unit->m_guid);
    EXPECT_EQ(loadedUnits, unitGuids);
    auto* settings = dynamic_cast<CSerialPipeConfig*>(source->GetRWConfig()->GetCurrentPipeConfig(0));
    ASSERT_NE(settings, nullptr);
    // Port 7 was set on work before AddDeviceSource, so it has passed through the manager's source
    // and the store.
    EXPECT_EQ(settings->GetComm(), 7);
    // The channels it offers to further instruments.
    ASSERT_EQ(source->GetProxys().size(), 2u);
    EXPECT_EQ(source->GetProxys()[0]->m_name, "A");
    EXPECT_EQ(dynamic_cast<ZrDevice_Proxy*>(source->GetProxys()[1])->GetProxyType(), 2);

    ASSERT_EQ(mgr->GetInstruments().size(), 2u);
    std::vector<ZrSubDevice*> shared;
    for (size_t i = 0; i < 2; ++i) {
        ZrInstrument* instrument = mgr->GetInstruments()[i];
        std::vector<ZrDevice*> found;
        instrument->GetDeviceProxy(found);
        ASSERT_EQ(found.size(), 1u) << i;
        EXPECT_EQ(found[0]->GetSource(), source) << i;
        // Proxy types count from 1: the first instrument has type 1, the second type 2, matching
        // the order in which their proxies were created.
        EXPECT_EQ(dynamic_cast<ZrDevice_Proxy*>(found[0])->GetProxyType(), static_cast<int>(i) + 1);
        EXPECT_EQ(found[0]->GetMachineType(), ZrMachineType_AS);
        EXPECT_NE(instrument->GetSubDeviceAS(), nullptr) << "the proxy's own unit";
        std::vector<ZrSubDevice*> units;
        instrument->GetSubDeviceByType(ZrMachineType_AS, units);
        ASSERT_EQ(units.size(), 1u);
        shared.push_back(units[0]);
        std::vector<ZrDevice*> sources;
        // VQ7 is the instrument's own device and must not be listed; the shared source is the
        // single entry.
        mgr->GetInstrumentSources(instrument, sources);
        EXPECT_EQ(sources, std::vector<ZrDevice*>{source});
    }
    // Both run on the one polled unit of the module.
    EXPECT_EQ(shared[0], shared[1]);
    // Compares addresses, not contents: two equal copies of the unit would fail here.
    EXPECT_EQ(shared[0], source->GetSubDevices()[0]);
}
