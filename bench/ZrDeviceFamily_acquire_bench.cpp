// Four instruments acquiring at 100 Hz with the simulator's clock at 10x,
// each a model device polled by its own device thread and drained by a
// collect loop at the method's rate, for a simulated hour: points lost
// (must be 0) and the host's CPU share per instrument.
#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDeviceFamily/ZrFamilyUnits.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "tools/zrsim/client/ZrSimClient.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kHz = 100;
// The factor goes to the simulator and also divides the wall time of the run, so both ends stay in
// step.
constexpr int kSpeed = 10;

// Sums user and system time over all threads of this process, device threads and collectors
// included. RUSAGE_SELF leaves child processes out.
double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The detector pointer refers to a unit added to the device and is used only while the device
// lives. Only one collector thread writes collected until the join.
struct Instrument {
    std::unique_ptr<ZrDevice> device;
    ZrFamilyUnit_Detector* detector = nullptr;
    long long collected = 0;
};

// Makes one device with one detector unit, points it at a simulator port on the loopback address
// and starts it. Returns false if a cast or a start step fails.
bool Build(Instrument& inst, int udpPort)
{
    const ZrModelInfo* model = ZrFindModelByName("ZRUV6");
    ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(model->typeId);
    inst.device.reset(factory->CreateDevice(0));
    const GUID iface = ZrTool::GetGuid(model->units.front().iface);
    ZrSubDevice* unit = factory->CreateSubDevice(inst.device.get(), &iface);
    inst.device->AddSubDevice(unit);
    inst.detector = dynamic_cast<ZrFamilyUnit_Detector*>(unit);
    auto* config = dynamic_cast<ZrFamilyRWConfig*>(inst.device->GetRWConfig());
    if (!inst.detector || !config)
        return false;
    // The connection type and address are set before StartDevice, at the end of this function.
    inst.device->SetConnType(2);
    CUDPPipeConfig udp;
    udp.m_ip.ScanNoPortA("127.0.0.1");
    udp.m_ip.SetPort2(static_cast<unsigned short>(udpPort));
    config->GetUdp(0)->CopyFrom(udp);
    auto* method = dynamic_cast<ZrMethod_Detector*>(inst.detector->GetMethod());
    method->HZ = kHz;
    // The order matters: the device starts first, then takes the method with the rate set above,
    // then acquires. A failed step skips those after it.
    return inst.device->StartDevice() && inst.detector->SendMethod(method) && inst.detector->StartAcquisition();
}

void BM_FourInstrumentsAt100HzSpeed10(benchmark::State& state)
{
    const double simSeconds = static_cast<double>(state.range(0));
    // A writable array, because mkstemp replaces the X's in place; the resulting name is used for
    // the start and for both unlinks.
    char name[] = "/tmp/zrfamily-bench-XXXXXX";
    const int fd = mkstemp(name);
    const std::string scenario = R"({"modules": [
        {"id": "a", "model": "ZRUV6", "transports": [{"udp": 0}]},
        {"id": "b", "model": "ZRUV6", "transports": [{"udp": 0}]},
        {"id": "c", "model": "ZRUV6", "transports": [{"udp": 0}]},
        {"id": "d", "model": "ZRUV6", "transports": [{"udp": 0}]}]})";
    (void)!write(fd, scenario.data(), scenario.size());
    close(fd);
    ZrRegisterFamilyModels();
    ZrSimProcess sim;
    if (!sim.Start(name, {"--speed", std::to_string(kSpeed)})) {
        state.SkipWithError(sim.Error().c_str());
        unlink(name);
        return;
    }
    long long lost = 0, points = 0, expected = 0;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        std::vector<Instrument> instruments(4);
        bool ok = true;
        // Instrument i takes the port of module i, and the loop ends at the first one that fails.
        for (int i = 0; i < 4 && ok; ++i)
            ok = Build(instruments[i], sim.Modules()[i].udp);
        if (!ok) {
            state.SkipWithError("an instrument did not start");
            break;
        }
        // Read once all four instruments run, so the CPU share leaves their start-up out.
        const double cpu0 = ProcessCpuSeconds();
        const auto t0 = Clock::now();
        // For the argument 3600 the collectors run 3600 / 10 = 360 s of wall time, for 300 they
        // run 30 s.
        const auto end = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(simSeconds / kSpeed));
        // The collect loops, one per instrument, at the method's rate.
        std::vector<std::thread> collectors;
        for (Instrument& inst : instruments) {
            // The reference stays valid because the vector is never resized and the threads are
            // joined before it goes out of scope.
            collectors.emplace_back([&inst, end] {
                std::vector<ZrValueSmart> values;
                // The next tick is counted from the last one, not from now, so delays do not add
                // up; a late loop catches up without sleeping. The step is whole milliseconds,
                // here 1000 / 100 = 10, so a rate that does not divide 1000 would be rounded.
                for (auto tick = Clock::now(); tick < end; tick += std::chrono::milliseconds(1000 / kHz)) {
                    std::this_thread::sleep_until(tick);
                    // The whole size is added below, so values left from an earlier tick would be
                    // counted twice.
                    values.clear();
                    if (inst.detector->GetRTData(values))
                        inst.collected += static_cast<long long>(values.size());
                }
            });
        }
        // After the join this thread may read and add to collected without a lock.
        for (auto& t : collectors)
            t.join();
        // Both clocks are read before the devices stop, so the shutdown is not measured.
        wall += std::chrono::duration<double>(Clock::now() - t0).count();
        cpu += ProcessCpuSeconds() - cpu0;
        for (Instrument& inst : instruments) {
            inst.device->StopDevice();
            // What the instrument held at the stop, less what the host read.
            auto* st = dynamic_cast<ZrFamilyState_Detector*>(inst.detector->ZrSubDevice::GetState());
            // Picks up what came in after the collector's last tick; without it those points would
            // appear as behind.
            std::vector<ZrValueSmart> rest;
            if (inst.detector->GetRTData(rest))
                inst.collected += static_cast<long long>(rest.size());
            points += inst.collected;
            lost += inst.detector->GetLostPoints();
            // A state of another type adds nothing to the expected count.
            expected += st ? st->m_runCount : 0;
        }
    }
    state.counters["points"] = static_cast<double>(points);
    state.counters["points_lost"] = static_cast<double>(lost);
    // Points the last poll had not reached yet (at most one poll's worth).
    state.counters["points_behind"] = static_cast<double>(expected - points);
    // Percent of one core: 36 CPU seconds over 360 s of wall time give 10 for the process and 2.5
    // per instrument. The guard covers a run that ended before anything was measured.
    state.counters["host_cpu_pct_per_instrument"] = wall > 0 ? 100.0 * cpu / wall / 4 : 0;
    sim.Stop();
    unlink(name);
}
// One iteration is fixed, since the hour alone takes six minutes.
BENCHMARK(BM_FourInstrumentsAt100HzSpeed10)->Arg(300)->Arg(3600)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
