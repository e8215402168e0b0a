/*
 * Runs a real instrument object against simulated modules and lets a test see what was sent. Build
 * starts the simulator from a JSON scenario, then creates one device per module with its units and
 * TCP settings. Writes and LastSeq read the simulator's frame log, while Posted reads the messages
 * that reached the window given to the instrument. TearDown takes all this apart in reverse.
 */
#include "InstrumentOnSim.h"

#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "testing/kit/ModbusCrc.h"

#include <algorithm>

void InstrumentOnSim::TearDown()
{
    auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
    // The manager's list holds plain pointers, so the entry must go before the instrument is
    // destroyed. The window outlives the instrument that was given its handle, and the simulator
    // stops last.
    list.erase(std::remove(list.begin(), list.end(), instrument.get()), list.end());
    instrument.reset();
    mainWnd.reset();
    SimFixture::TearDown();
}

// A failed ASSERT leaves only this function; the calling test runs on with a partly built
// instrument unless it checks for a fatal failure.
void InstrumentOnSim::Build(const std::vector<std::pair<std::string, std::string>>& modules, const std::string& extra,
                            const std::vector<std::string>& args)
{
    ASSERT_TRUE(db.Ok()) << db.Error();
    std::string scenario = R"({"modules":[)";
    // One module "p1" of model "M" yields {"id":"p1","model":"M","transports":[{"tcp":0}]}.
    // Nothing is escaped, so ids and models must be plain JSON text.
    for (size_t i = 0; i < modules.size(); ++i)
        scenario += std::string(i ? "," : "") + R"({"id":")" + modules[i].first + R"(","model":")" +
                    modules[i].second + R"(","transports":[{"tcp":0}]})";
    StartSim(scenario + "]" + (extra.empty() ? "" : "," + extra) + "}", args);
    mainWnd = std::make_unique<ZrQueueWindow>();
    instrument = std::make_unique<ZrInstrument>();
    instrument->m_name = "SimInstrument";
    instrument->Init(mainWnd->GetHwnd());
    for (const auto& [id, model] : modules) {
        const ZrModelInfo* info = ZrFindModelByName(model);
        ASSERT_NE(info, nullptr) << model;
        ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(info->typeId);
        ASSERT_NE(factory, nullptr) << model;
        ZrDevice* device = factory->CreateDevice(0);
        ASSERT_NE(device, nullptr);
        // The module id becomes the device name, so device and simulated module can be matched.
        device->m_name = id;
        for (const ZrUnitInfo& u : info->units) {
            const GUID iface = ZrTool::GetGuid(u.iface);
            device->AddSubDevice(factory->CreateSubDevice(device, &iface));
        }
        auto* config = dynamic_cast<ZrFamilyRWConfig*>(device->GetRWConfig());
        ASSERT_NE(config, nullptr);
        device->SetConnType(1);
        config->GetTcp(0)->CopyFrom(TcpConfig(id));
        // The device joins the instrument only once its units and connection are set.
        instrument->AddDevice(device);
    }
}

ZrSubDevice* InstrumentOnSim::Unit(int machineType)
{
    std::vector<ZrSubDevice*> subs;
    instrument->GetSubDeviceByType(static_cast<ZrMachineType>(machineType), subs);
    // The first match wins when several units share a type; null means there is none.
    return subs.empty() ? nullptr : subs.front();
}

std::vector<std::string> InstrumentOnSim::Writes(const std::string& id, uint64_t since)
{
    std::vector<std::string> out;
    // Characters 2 and 3 of the hex are the function code after the slave address: a request
    // starting 0106 is kept, one starting 0104 or 0103 is a read and dropped.
    for (const ZrSimFrame& f : Frames(id, since))
        if (f.dir == '>' && f.hex.compare(2, 2, "04") != 0 && f.hex.compare(2, 2, "03") != 0)
            out.push_back(f.hex);
    return out;
}

uint64_t InstrumentOnSim::LastSeq(const std::string& id)
{
    const auto frames = Frames(id);
    // Take this before an action and pass it to Writes as since, to see just the requests that
    // followed; 0 stands for an empty log.
    return frames.empty() ? 0 : frames.back().seq;
}

std::string InstrumentOnSim::Write06(int reg, int value)
{
    // High byte first, as Modbus requires: register 258 with value 5 gives 010601020005 and then
    // the CRC. Values are cut to 16 bits, so -1 is sent as FFFF.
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

std::vector<LPARAM> InstrumentOnSim::Posted(UINT msg)
{
    UINT m = 0;
    WPARAM w = 0;
    LPARAM l = 0;
    // Empties the queue without waiting and keeps every message, so asking for one type does not
    // lose the others. Repeated calls return earlier matches again.
    while (mainWnd->WaitMessage(m, w, l, 0))
        m_messages.push_back({m, w, l});
    std::vector<LPARAM> out;
    for (const Message& message : m_messages)
        if (message.msg == msg)
            out.push_back(message.lParam);
    return out;
}
