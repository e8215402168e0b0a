#pragma once
// An instrument of model-library devices on the instrument simulator: one
// simulated module per device, each reached over UDP on loopback. The test
// database's application folder is the program folder.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDeviceFamily/ZrFamilyUnits.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "testing/TestDatabase.h"
#include "testing/sim/SimFixture.h"

class InstrumentOnSim : public SimFixture {
protected:
    void TearDown() override
    {
        for (auto& device : devices)
            device->StopDevice();
        devices.clear();
        SimFixture::TearDown();
    }

    // Starts the simulator with the modules (id, model) and builds one
    // device named after each id with all of its model's units.
    void Build(const std::vector<std::pair<std::string, std::string>>& modules)
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        std::string json = R"({"modules":[)";
        for (size_t i = 0; i < modules.size(); ++i)
            json += (i ? "," : "") + std::string(R"({"id":")") + modules[i].first + R"(","model":")" +
                    modules[i].second + R"(","transports":[{"udp":0}]})";
        StartSim(json + "]}");
        ZrRegisterFamilyModels();
        for (const auto& [id, model] : modules) {
            const ZrModelInfo* info = ZrFindModelByName(model);
            ASSERT_NE(info, nullptr) << model;
            ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(info->typeId);
            std::unique_ptr<ZrDevice> device(factory->CreateDevice(0));
            ASSERT_TRUE(device);
            device->m_name = id;
            for (const ZrUnitInfo& u : info->units) {
                const GUID iface = ZrTool::GetGuid(u.iface);
                device->AddSubDevice(factory->CreateSubDevice(device.get(), &iface));
            }
            auto* config = dynamic_cast<ZrFamilyRWConfig*>(device->GetRWConfig());
            ASSERT_NE(config, nullptr);
            device->SetConnType(2);
            config->GetUdp(0)->CopyFrom(UdpConfig(id));
            devices.push_back(std::move(device));
        }
    }

    ZrDevice* Device(size_t i) { return devices.at(i).get(); }

    template <class T = ZrSubDevice>
    T* Unit(size_t device, ZrUnitKind kind)
    {
        for (ZrSubDevice* unit : devices.at(device)->GetSubDevices())
            if (ZrFamilyUnitKind(unit) == kind)
                return dynamic_cast<T*>(unit);
        return nullptr;
    }

    // Every unit of every device, in order.
    std::vector<ZrSubDevice*> AllUnits()
    {
        std::vector<ZrSubDevice*> out;
        for (auto& device : devices)
            for (ZrSubDevice* unit : device->GetSubDevices())
                out.push_back(unit);
        return out;
    }

    // The requests a module received after seq, as hex; reads (04) left
    // out unless asked for.
    std::vector<std::string> Requests(const std::string& id, uint64_t since, bool withReads = false)
    {
        std::vector<std::string> out;
        for (const ZrSimFrame& f : Frames(id, since))
            if (f.dir == '>' && (withReads || f.hex.compare(2, 2, "04") != 0))
                out.push_back(f.hex);
        return out;
    }
    uint64_t LastSeq(const std::string& id)
    {
        const auto frames = Frames(id);
        return frames.empty() ? 0 : frames.back().seq;
    }

    TestDatabase db;
    std::vector<std::unique_ptr<ZrDevice>> devices;
};
