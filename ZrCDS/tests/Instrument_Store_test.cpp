// Instruments with their devices, analysis methods and start commands go
// through the store and come back equal.
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "support/ModelDevice.h"
#include "testing/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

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
    void SetUp() override { ASSERT_TRUE(db.Ok()) << db.Error(); }
    TestDatabase db;
};

}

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
    method->m_mobilePhase = std::string(kOddText) + " 2";
    method->GetMethodAt(0)->bUse = false;
    instrument->AddMed(method);

    std::vector<StartCmdParam> cmds = {Cmd(0, 22, "pump", "enable", ""), Cmd(1, 64, "time", "wait", "2"),
                                       Cmd(2, 22, "pump", "flow", kOddText)};
    std::vector<StartCmdParam*> ptrs;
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
    for (size_t d = 0; d < 2; ++d) {
        ZrDevice* a = instrument->GetDevices()[d];
        ZrDevice* b = back->GetDevices()[d];
        EXPECT_EQ(b->m_guid, a->m_guid);
        EXPECT_EQ(b->m_name, a->m_name);
        EXPECT_TRUE(b->GetIID() == a->GetIID());
        ASSERT_EQ(b->GetSubDevices().size(), a->GetSubDevices().size());
        for (size_t s = 0; s < a->GetSubDevices().size(); ++s) {
            EXPECT_EQ(b->GetSubDevices()[s]->m_guid, a->GetSubDevices()[s]->m_guid);
            EXPECT_TRUE(*b->GetSubDevices()[s]->GetInterfaceCLSID() == *a->GetSubDevices()[s]->GetInterfaceCLSID());
        }
    }

    ASSERT_EQ(back->GetMeds().size(), 1u);
    ZrMethod_Analyse* med = back->GetMeds()[0];
    EXPECT_EQ(med->m_guid, method->m_guid);
    EXPECT_EQ(med->m_mobilePhase, method->m_mobilePhase);
    ASSERT_EQ(med->GetCount(), method->GetCount());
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
    ASSERT_TRUE(db.Exec("insert into tb_deviceautostart(deviceguid, `Index`, Module, SubDeviceType, Param, Value) values"
                        "('" + g + "', 2, 'm', 22, 'c', ''), ('" + g + "', 0, 'm', 22, 'a', ''), ('" + g +
                        "', 1, 'm', 22, 'b', '')"));
    ASSERT_TRUE(db.Exec("insert into tb_Device(InstrumentGuid, Guid, ModuleGuid, Name, Type, ConnType) values('" + g +
                        "', 'X', '00000000-0000-0000-0000-000000000001', 'unknown', 16, 0)"));
    // A device whose sub-device rows are gone stays in the instrument.
    ZrDevice* eg = MakeDevice("EluentExt");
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
    ASSERT_EQ(loaded.list[0]->GetDevices().size(), 2u);
    EXPECT_EQ(loaded.list[0]->GetDevices()[1]->m_name, "EluentExt");
    EXPECT_TRUE(loaded.list[0]->GetDevices()[1]->GetSubDevices().empty());
}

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
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->m_param, "enable");
    EXPECT_EQ(back[1]->m_value, "1.0");
    ASSERT_TRUE(ZrDBTool::GetInstance().GetColAutoStart("none", back));
    EXPECT_TRUE(back.empty());
}

TEST_F(InstrumentStore, UpdatesAndDeletesOfMissingRowsAnswerFalse)
{
    auto& store = ZrDBTool::GetInstance();
    ZrInstrument ghost;
    ZrMethod_Analyse med;
    EXPECT_FALSE(store.UpdateInstrumentName(ghost.m_guid, "x"));
    EXPECT_FALSE(store.DelInstrument(&ghost));
    EXPECT_FALSE(store.UpdateAnalyseMedName(med.m_guid, "x"));
    EXPECT_FALSE(store.UpdateMedDiscribe(&med));
    EXPECT_FALSE(store.DelAnalyseMed(&med));

    ZrInstrument real;
    real.m_name = "R";
    ASSERT_TRUE(store.AddInstrument(&real));
    EXPECT_TRUE(store.UpdateInstrumentName(real.m_guid, "S"));
    EXPECT_EQ(db.Value("select Name from tb_Instrument where Guid = '" + real.m_guid + "'"), "S");
    EXPECT_TRUE(store.DelInstrument(&real));
    Loaded loaded;
    ASSERT_TRUE(store.GetInstruments(loaded.list));
    EXPECT_TRUE(loaded.list.empty());
}
