#pragma once
// A model device on the instrument simulator: the model's units from the
// model table, its channel pointed at one transport of a simulated module.
// The test database's application folder holds the port map.
#include <memory>
#include <string>
#include <vector>

#include "ZrDeviceFamily/ZrFamilyDevice.h"
#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDeviceFamily/ZrFamilyUnits.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "testing/TestDatabase.h"
#include "testing/kit/ModbusCrc.h"
#include "testing/sim/SimFixture.h"

enum class Transport { Pty, Tcp, Udp };

class FamilyOnSim : public SimFixture {
protected:
    void TearDown() override
    {
        if (device)
            device->StopDevice();
        device.reset();
        SimFixture::TearDown();
    }

    // Starts the simulator with one module "m" of that model on the
    // transport and builds the device with all of the model's units.
    // moduleJson and scenarioJson are further members (each with a leading
    // comma) of the module and of the scenario.
    void Build(const std::string& model, Transport transport, const std::string& moduleJson = "",
               const std::string& scenarioJson = "")
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        const char* kind = transport == Transport::Pty ? "\"pty\": \"\""
                           : transport == Transport::Tcp ? "\"tcp\": 0"
                                                         : "\"udp\": 0";
        const std::string simModel = simModelOverride.empty() ? model : simModelOverride;
        StartSim(R"({"modules":[{"id":"m","model":")" + simModel + R"(","transports":[{)" + kind + "}]" + moduleJson +
                 "}]" + scenarioJson + "}");
        ZrRegisterFamilyModels();
        info = ZrFindModelByName(model);
        ASSERT_NE(info, nullptr);
        ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(info->typeId);
        device.reset(factory->CreateDevice(0));
        ASSERT_TRUE(device);
        for (const ZrUnitInfo& u : info->units) {
            const GUID iface = ZrTool::GetGuid(u.iface);
            device->AddSubDevice(factory->CreateSubDevice(device.get(), &iface));
        }
        auto* config = dynamic_cast<ZrFamilyRWConfig*>(device->GetRWConfig());
        ASSERT_NE(config, nullptr);
        switch (transport) {
        case Transport::Pty:
            MapPort("m", 9);
            device->SetConnType(0);
            config->GetSerial(0)->CopyFrom(SerialConfig("m"));
            break;
        case Transport::Tcp:
            device->SetConnType(1);
            config->GetTcp(0)->CopyFrom(TcpConfig("m"));
            break;
        case Transport::Udp:
            device->SetConnType(2);
            config->GetUdp(0)->CopyFrom(UdpConfig("m"));
            break;
        }
    }

    template <class T>
    T* Unit(ZrUnitKind kind)
    {
        for (ZrSubDevice* unit : device->GetSubDevices())
            if (ZrFamilyUnitKind(unit) == kind)
                return dynamic_cast<T*>(unit);
        return nullptr;
    }
    ZrSubDevice* U(ZrUnitKind kind) { return Unit<ZrSubDevice>(kind); }
    template <class P>
    P* Proto(ZrUnitKind kind)
    {
        return dynamic_cast<P*>(U(kind)->GetProtocol());
    }
    // Build, then every unit's communication opened.
    void BuildOpen(const std::string& model, Transport transport)
    {
        Build(model, transport);
        for (ZrSubDevice* unit : device->GetSubDevices())
            ASSERT_TRUE(unit->OpenCommunication()) << unit->m_name;
    }

    // Requests the module received after seq, as hex; reads (04) left out
    // unless asked for.
    std::vector<std::string> Requests(uint64_t since, bool withReads = false)
    {
        std::vector<std::string> out;
        for (const ZrSimFrame& f : Frames("m", since))
            if (f.dir == '>' && (withReads || f.hex.compare(2, 2, "04") != 0))
                out.push_back(f.hex);
        return out;
    }
    uint64_t LastSeq()
    {
        const auto frames = Frames("m");
        return frames.empty() ? 0 : frames.back().seq;
    }
    // An input register of the module; -1 when it has none.
    int Reg(int reg)
    {
        const std::string answer = Sim("get m " + std::to_string(reg));
        return answer.rfind("ok ", 0) == 0 ? std::stoi(answer.substr(3)) : -1;
    }

    // An FC06 request to slave 1, as the simulator logs it.
    static std::string Write06(int reg, int value)
    {
        const auto f = WithCrc({0x01, 0x06, static_cast<unsigned char>(reg >> 8), static_cast<unsigned char>(reg),
                                static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)});
        static const char* digits = "0123456789ABCDEF";
        std::string hex;
        for (unsigned char b : f) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        return hex;
    }

    TestDatabase db;
    // The simulated module's model, when it is not the device's.
    std::string simModelOverride;
    const ZrModelInfo* info = nullptr;
    std::unique_ptr<ZrDevice> device;
};
