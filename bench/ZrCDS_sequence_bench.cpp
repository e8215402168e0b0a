// One instrument of the sample run (VQ7, ASK3 and an external eluent
// generator on the simulator) running a sequence of 20 injections of ten
// minutes at 10 Hz, the process clock and the simulator both at 60x: the
// whole road of each injection (method download, injection, acquisition,
// storage of the raw data, integration). Counters: wall time of the
// sequence, its overhead per injection beyond the run time, the host's and
// the simulator's CPU, and the points lost against run time x rate (must
// be 0).
#include "BenchDatabase.h"
#include "BenchDevice.h"

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrTool/platform/ZrTick.h"
#include "tools/zrsim/client/ZrSimClient.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using benchdb::Clock;
// Drives one instrument through a whole sequence and compares the real time, CPU time and stored
// points with what the run times call for. Device wraps simulator modules as devices, the
// instrument connects them, and after StartSeq the benchmark thread only empties two message
// queues and waits for WM_SEQ_FINISH or WM_TASK_EXCEPTION. Afterwards the chromatograms are looked
// up by the guid of the sequence and their points counted. Tasks are stopped and the instrument is
// taken out of ZrInstrumentMgr before it is destroyed.
constexpr int kInjections = 20;
constexpr int kRunMinutes = 10;
constexpr int kHz = 10;
constexpr double kSpeed = 60;

double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// User and system CPU of another process, from /proc.
double ChildCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(in, text);
    // The process name stands in parentheses and may itself hold blanks or a closing parenthesis,
    // so the last one in the line marks its end.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Skipping the parenthesis and the blank makes the state the first field read, which is why
    // the loop counts from 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    // Fields after the name: state is the 3rd of the line; utime the 14th.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stod(field);
        else if (i == 15)
            stime = std::stod(field);
    }
    // The kernel counts in clock ticks: at 100 ticks a second, 250 ticks are 2.5 seconds.
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

ZrDevice* Device(const ZrSimProcess& sim, const std::string& id)
{
    const ZrSimModule* module = sim.Module(id);
    // An unknown id gives null; the caller skips it and later notices that fewer than three
    // devices were added.
    return module ? TcpModelDevice(module->model, id, module->tcp) : nullptr;
}

void BM_SequenceOfTwentyInjections(benchmark::State& state)
{
    const std::string scenario = std::string(std::getenv("ORVEL_SOURCE_DIR")) + "/tools/zrsim/scenarios/sample-run.json";
    ZrSimProcess sim;
    if (!sim.Start(scenario, {"--speed", std::to_string(kSpeed)})) {
        state.SkipWithError(sim.Error().c_str());
        return;
    }
    ZrTick::SetScale(kSpeed);
    double wall = 0, cpu = 0, simCpu = 0;
    long long lost = 0;
    for (auto _ : state) {
        ZrQueueWindow mainWnd, chart;
        auto instrument = std::make_unique<ZrInstrument>();
        instrument->m_name = "IC-1";
        instrument->Init(mainWnd.GetHwnd());
        for (const char* id : {"vq", "as", "eg"})
            if (ZrDevice* device = Device(sim, id))
                instrument->AddDevice(device);
        ZrInstrumentMgr::GetInstance()->GetInstruments().push_back(instrument.get());
        // Compares by address, so it has to run while instrument still holds the object, before
        // reset.
        auto forget = [&] {
            auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
            list.erase(std::remove(list.begin(), list.end(), instrument.get()), list.end());
        };
        std::vector<ZrSubDevice_Detector*> detectors;
        instrument->GetDetectorDevices(detectors);
        // The order matters: a connection is tried only when the instrument has all three devices.
        if (instrument->GetDevices().size() != 3 || !instrument->ConnectDevice(false) || detectors.empty()) {
            forget();
            state.SkipWithError("the instrument did not connect");
            break;
        }
        // A run started before the first poll would fail as offline.
        std::vector<ZrSubDevice*> units;
        instrument->GetSubDeviceProxys(units);
        const auto found = Clock::now() + std::chrono::seconds(60);
        // Units without a state object do not hold up the wait, and after 60 seconds the setup
        // goes on anyway.
        while (Clock::now() < found && !std::all_of(units.begin(), units.end(), [](ZrSubDevice* u) {
                   return u->GetState() == nullptr || u->GetState()->GetHWFound() == HWFound_Yes;
               }))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ZrMethod_Analyse* method = instrument->CreateAnalyseMed();
        method->m_name = "M";
        for (int i = 0; i < method->GetCount(); ++i)
            if (auto* detector = dynamic_cast<ZrMethod_Detector*>(method->GetMethodAt(i)))
                detector->HZ = kHz;
        instrument->AddMed(method);
        instrument->AddDetectorHwnd(detectors.front(), chart.GetHwnd());
        IC_Seq seq(nullptr);
        seq.m_name = "S";
        seq.InstrumentGuid = instrument->m_guid;
        for (int i = 0; i < kInjections; ++i) {
            auto* task = new IC_Task(&seq);
            task->m_name = "T" + std::to_string(i + 1);
            task->SetMed(method);
            task->InjectTime = kRunMinutes;
            task->InjectVol = 25;
            // The vials go round 1, 2, 3, so T4 draws from vial 1 again.
            task->VialNum = 1 + i % 3;
            seq.AddTask(task);
        }

        // The start values are read after connecting and setting up, which therefore do not count.
        const double cpu0 = ProcessCpuSeconds();
        const double sim0 = ChildCpuSeconds(sim.Pid());
        const auto t0 = Clock::now();
        instrument->StartSeq(&seq);
        // Three times the run time at most.
        const auto end = t0 + std::chrono::seconds(static_cast<int>(3 * 60 * kRunMinutes * kInjections / kSpeed));
        bool finished = false, failed = false;
        // The limit comes to 600 seconds of real time, against 200 seconds of pure run time at
        // 60x.
        while (!finished && !failed && Clock::now() < end) {
            UINT m = 0;
            WPARAM w = 0;
            LPARAM l = 0;
            // The chart answers the sent trigger.
            while (chart.WaitMessage(m, w, l, 0)) {
            }
            // The flags are only ever set, so a later message in the same drain cannot hide a
            // finish or an exception.
            while (mainWnd.WaitMessage(m, w, l, 0)) {
                finished = finished || m == WM_SEQ_FINISH;
                failed = failed || m == WM_TASK_EXCEPTION;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        wall += std::chrono::duration<double>(Clock::now() - t0).count();
        cpu += ProcessCpuSeconds() - cpu0;
        simCpu += ChildCpuSeconds(sim.Pid()) - sim0;

        std::vector<IC_Chromatogram*> chroms;
        IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(chroms, seq.m_guid);
        // A missing chromatogram loses its full 10 * 60 * 10 = 6000 points; 18 found out of 20
        // start the count at 12000.
        lost += static_cast<long long>(kInjections - static_cast<int>(chroms.size())) * kRunMinutes * 60 * kHz;
        for (IC_Chromatogram* chrom : chroms) {
            std::vector<ZrValueSmart> values;
            if (chrom->GetDetectorNode())
                chrom->CopyNodeValues(chrom->GetDetectorNode(), values);
            // Without a detector node values stays empty and the whole run counts as lost.
            lost += kRunMinutes * 60 * kHz - static_cast<long long>(values.size());
        }
        // A task still running is passed on as stopped; the others keep the state they reached.
        for (IC_Task* task : seq.GetTasks())
            instrument->StopRun(task, task->State == TASK_RUNNING ? TASK_STOP : task->State);
        forget();
        instrument.reset();
        // Reported only after the cleanup above, which an unfinished sequence needs as well.
        if (!finished) {
            state.SkipWithError(failed ? "a run failed" : "the sequence did not finish");
            break;
        }
    }
    // At least 1, so that an early exit does not divide by zero.
    const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["wall_s"] = wall / n;
    // Example: 230 seconds of wall time less 200 of run time leave 30, or 1.5 per injection.
    state.counters["overhead_per_injection_s"] = (wall / n - kInjections * kRunMinutes * 60 / kSpeed) / kInjections;
    state.counters["host_cpu_s"] = cpu / n;
    // Relative to one core, so several busy threads can take it above 100.
    state.counters["host_cpu_pct"] = wall > 0 ? 100.0 * cpu / wall : 0;
    state.counters["sim_cpu_s"] = simCpu / n;
    state.counters["points_lost"] = static_cast<double>(lost);
    ZrTick::SetScale(1);
    sim.Stop();
}
BENCHMARK(BM_SequenceOfTwentyInjections)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    ZrRegisterFamilyModels();
    return benchdb::Main(argc, argv, __FILE__);
}
