// The seeded module catalogue and the model factories agree: every row
// builds a device of its model whose units carry the row's interface GUID
// and machine type; the 23 type ids, and no other, give factories.
#include "ZrDeviceFamily/ZrFamilyDevice.h"
#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDeviceFamily/ZrFamilyUnits.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/DBTool/ZrDeviceDBTool.h"
#include "ZrDevicePlus/StartCmdParam.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "testing/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

// Works row by row from the seeded database: the factory found by the device GUID builds a fresh
// device, adds the one unit the row names, and both are checked against the row's columns. Rows
// are per unit, so a device with several units is built once for each of them.
TEST(ZrFamilyCatalogue, EverySeededUnitIsBuiltByItsModelsFactory)
{
    TestDatabase db;
    ASSERT_TRUE(db.Ok()) << db.Error();
    // Every test here registers the models for itself so that it can run alone; in a full run the
    // later calls meet models already registered.
    ZrRegisterFamilyModels();
    const auto rows = db.Rows(
        "select md.Guid, md.Type, md.Name, md.ConnType, msd.Guid, msd.Type, msd.Name from tb_moduledevice md "
        "join tb_modulesubdevice msd on md.Guid = msd.DeviceGuid order by msd.ID");
    ASSERT_EQ(rows.size(), 66u);
    // Columns follow the select: 0 to 3 are the device's Guid, Type, Name and ConnType, 4 to 6 the
    // unit's Guid, Type and Name. Changing the select's order breaks the indexes below.
    for (const auto& row : rows) {
        SCOPED_TRACE(row[2] + " " + row[6]);
        ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(row[0]);
        ASSERT_NE(factory, nullptr);
        std::unique_ptr<ZrDevice> device(factory->CreateDevice(0));
        ASSERT_TRUE(device);
        EXPECT_EQ(ZrTool::FormatGuid(device->GetIID()), row[0]);
        EXPECT_EQ(static_cast<int>(device->GetMachineType()), std::stoi(row[1]));
        EXPECT_EQ(device->GetConnType(), std::stoi(row[3]));
        const GUID iface = ZrTool::GetGuid(row[4]);
        ZrSubDevice* unit = factory->CreateSubDevice(device.get(), &iface);
        ASSERT_NE(unit, nullptr);
        device->AddSubDevice(unit);
        ASSERT_NE(unit->GetInterfaceCLSID(), nullptr);
        EXPECT_EQ(ZrTool::FormatGuid(*unit->GetInterfaceCLSID()), row[4]);
        EXPECT_EQ(static_cast<int>(unit->GetMachineType()), std::stoi(row[5]));
        EXPECT_EQ(unit->m_name, row[6]);
        // Bound as the loaders expect: they never call Init.
        EXPECT_NE(unit->GetProtocol(), nullptr);
        EXPECT_NE(unit->GetState(), nullptr);
        EXPECT_NE(unit->GetMethod(), nullptr);
        // A copy is the same model's unit.
        std::unique_ptr<ZrObj> copy(unit->Copy());
        // Copy returns a new object that the test owns; the cast only looks at it as a sub-device.
        auto* copied = dynamic_cast<ZrSubDevice*>(copy.get());
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(ZrTool::FormatGuid(*copied->GetInterfaceCLSID()), row[4]);
    }

    // The catalogue reader builds the same 23 devices with their proxies'
    // rows left to the autosampler work.
    std::vector<ZrDevice*> devices;
    ASSERT_TRUE(ZrDeviceDBTool::GetInstance().GetModuleInfo(devices));
    EXPECT_EQ(devices.size(), 23u);
    std::size_t units = 0;
    // The reader hands over raw pointers that the caller deletes, so the units are counted before
    // each device goes.
    for (ZrDevice* device : devices) {
        units += device->GetSubDevices().size();
        delete device;
    }
    EXPECT_EQ(units, 66u);
}

TEST(ZrFamilyCatalogue, TheTwentyThreeTypeIdsGiveFactoriesAndNoOtherDoes)
{
    ZrRegisterFamilyModels();
    std::set<ZrModuleFactory*> factories;
    for (const ZrModelInfo& model : ZrModelTable()) {
        ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(model.typeId);
        ASSERT_NE(factory, nullptr) << model.model;
        auto* family = dynamic_cast<ZrFamilyFactory*>(factory);
        ASSERT_NE(family, nullptr) << model.model;
        // Compares addresses: the factory must point at the entry in the table itself, and an
        // equal copy would fail.
        EXPECT_EQ(family->GetModelInfo(), &model);
        factories.insert(factory);
    }
    // A set keeps each pointer once, so two type ids sharing a factory would bring the count down
    // to 22.
    EXPECT_EQ(factories.size(), 23u);
    // A well-formed but unknown id gives null and not some default factory.
    EXPECT_EQ(ZrFactoryMgr::GetInstance()->CreateFactory("00000000-0000-0000-0000-000000000001"), nullptr);
    EXPECT_EQ(ZrFactoryMgr::GetInstance()->CreateFactory(""), nullptr);
    EXPECT_EQ(ZrFindModel("not a guid"), nullptr);
}

TEST(ZrFamilyCatalogue, CompleteInstrumentsOfferTheirUnitsCommandsAndTheWait)
{
    ZrRegisterFamilyModels();
    struct Case {
        const char* model;
        std::vector<std::string> modules;
    };
    const Case cases[] = {
        {"VQ7", {"time", "pump", "pump", "pump", "tempcol", "tempcol", "tempcol", "tempdec", "tempdec", "tempdec",
                 "supp", "supp", "supp"}},
        {"VQ7Plus", {"time", "pump", "pump", "pump", "tempcol", "tempcol", "tempcol", "tempdec", "tempdec", "tempdec",
                     "supp", "supp", "supp", "Valve6", "Valve6", "TopPump", "TopPump", "TopPump", "BottomPump",
                     "BottomPump", "BottomPump"}},
        {"EluentExt", {"eluent", "eluent", "eluent"}},
        {"ZRUV6", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const ZrModelInfo* model = ZrFindModelByName(c.model);
        ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(model->typeId);
        std::unique_ptr<ZrDevice> device(factory->CreateDevice(0));
        // All units go in before GetCmdConfigs is asked, since the expected lists are those of the
        // complete instrument.
        for (const ZrUnitInfo& u : model->units) {
            const GUID iface = ZrTool::GetGuid(u.iface);
            device->AddSubDevice(factory->CreateSubDevice(device.get(), &iface));
        }
        std::vector<CmdParamConfig*> configs;
        device->GetCmdConfigs(configs);
        std::vector<std::string> modules;
        for (CmdParamConfig* config : configs) {
            // Each config adds its module's name, hence the repeated names in the table. The test
            // owns the configs and deletes them once the name is copied.
            modules.push_back(config->m_module);
            delete config;
        }
        // Both lists are sorted, so the order of the configs is free but the number of repeats is
        // not: VQ7 must give 13 entries and VQ7Plus 21.
        std::sort(modules.begin(), modules.end());
        std::vector<std::string> expected = c.modules;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(modules, expected);
    }
}
