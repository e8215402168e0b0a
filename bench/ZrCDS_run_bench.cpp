// Four instruments (a VQ7 with an ASK3 autosampler each) running one-minute
// injections back to back at 100 Hz, the simulator and the process clock
// both at 10x: points lost against run time x rate (must be 0), the
// latency from the start trigger to the run's first point, and the host's
// CPU share per instrument.
#include "BenchDatabase.h"
#include "BenchDevice.h"

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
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
#include <memory>
#include <thread>

namespace {

using benchdb::Clock;
// Runs four simulated instruments in one process and measures how well acquisition keeps up. A
// temporary scenario file starts the simulator, Build turns its modules into connected instruments
// with a sequence each, and one loop then calls Pump on all of them until each has reported
// WM_SEQ_FINISH or the time limit passes. The two queue windows of a Bench carry the results:
// detector messages arrive at chart, sequence messages at mainWnd. The simulator and ZrTick must
// run at the same speed, and instruments must leave ZrInstrumentMgr before they are destroyed.
constexpr int kInstruments = 4;
constexpr int kHz = 100;
constexpr int kSpeed = 10;

// Sums user and system time over all threads of this process; only the difference of two calls is
// used.
double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Bench {
    // Declared before the instrument, so that the windows whose handles it was given are destroyed
    // after it.
    std::unique_ptr<ZrQueueWindow> mainWnd, chart;
    std::unique_ptr<ZrInstrument> instrument;
    std::unique_ptr<IC_Seq> seq;
    ZrMethod_Analyse* method = nullptr;
    int finished = 0;
    // The zero time point means that no trigger is waiting for its first point.
    Clock::time_point triggered{};
    std::vector<double> latencies;
};

bool Build(Bench& b, const ZrSimProcess& sim, int index, int injections)
{
    b.mainWnd = std::make_unique<ZrQueueWindow>();
    b.chart = std::make_unique<ZrQueueWindow>();
    b.instrument = std::make_unique<ZrInstrument>();
    b.instrument->m_name = "I" + std::to_string(index);
    b.instrument->Init(b.mainWnd->GetHwnd());
    b.instrument->AddDevice(TcpModelDevice("VQ7", "VQ7", sim.Module("vq" + std::to_string(index))->tcp));
    b.instrument->AddDevice(TcpModelDevice("ASK3", "ASK3", sim.Module("as" + std::to_string(index))->tcp));
    // The manager gets a bare pointer, which the benchmark takes out again before it resets the
    // instrument.
    ZrInstrumentMgr::GetInstance()->GetInstruments().push_back(b.instrument.get());
    if (!b.instrument->ConnectDevice(false))
        return false;
    b.method = b.instrument->CreateAnalyseMed();
    b.method->m_name = "M";
    // The cast picks out the detector methods; the expected point count relies on the rate set
    // here.
    for (int i = 0; i < b.method->GetCount(); ++i)
        if (auto* detector = dynamic_cast<ZrMethod_Detector*>(b.method->GetMethodAt(i)))
            detector->HZ = kHz;
    b.instrument->AddMed(b.method);
    std::vector<ZrSubDevice_Detector*> detectors;
    b.instrument->GetDetectorDevices(detectors);
    if (detectors.empty())
        return false;
    // Only the first detector is tied to the chart window, whose messages Pump uses for the
    // latency.
    b.instrument->AddDetectorHwnd(detectors.front(), b.chart->GetHwnd());
    b.seq = std::make_unique<IC_Seq>(nullptr);
    b.seq->m_name = "S" + std::to_string(index);
    for (int i = 0; i < injections; ++i) {
        auto* task = new IC_Task(b.seq.get());
        task->m_name = "T" + std::to_string(i + 1);
        task->SetMed(b.method);
        task->InjectTime = 1;
        task->VialNum = 1;
        b.seq->AddTask(task);
    }
    return true;
}

// Answers the chart's sent trigger and notes the latency to the first
// point; counts the finished tasks.
void Pump(Bench& b)
{
    UINT m = 0;
    WPARAM w = 0;
    LPARAM l = 0;
    // A wait of 0 takes what is already queued and returns, so one instrument cannot hold up the
    // others.
    while (b.chart->WaitMessage(m, w, l, 0)) {
        if (m == WM_DETECTOR_TRIGGER)
            b.triggered = Clock::now();
        else if (m == WM_DETECTOR_POINTS && b.triggered != Clock::time_point{}) {
            // Both times are taken when Pump sees the messages, not when they were sent, so the
            // roughly 5 ms between rounds limits the precision. Clearing the trigger afterwards
            // makes later point messages of the same run pass uncounted.
            b.latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - b.triggered).count());
            b.triggered = {};
        }
    }
    while (b.mainWnd->WaitMessage(m, w, l, 0))
        b.finished += m == WM_SEQ_FINISH;
}

void BM_FourInstrumentsBackToBack(benchmark::State& state)
{
    const int injections = static_cast<int>(state.range(0));
    char name[] = "/tmp/zrcds-run-bench-XXXXXX";
    const int fd = mkstemp(name);
    std::string scenario = R"({"modules":[)";
    std::string wiring;
    for (int i = 0; i < kInstruments; ++i) {
        const std::string n = std::to_string(i);
        scenario += std::string(i ? "," : "") + R"({"id":"vq)" + n + R"(","model":"VQ7","transports":[{"tcp":0}]},)" +
                    R"({"id":"as)" + n + R"(","model":"ASK3","transports":[{"tcp":0}]})";
        // Ties each autosampler to its own detector: as0.signalA is wired to vq0.detector,
        // as1.signalA to vq1.detector.
        wiring += std::string(i ? "," : "") + R"({"from":"as)" + n + R"(.signalA","to":"vq)" + n +
                  R"(.detector","kind":"start_buffer"})";
    }
    scenario += R"(],"wiring":[)" + wiring + "]}";
    (void)!write(fd, scenario.data(), scenario.size());
    // Closed before the simulator starts, which is given the scenario by its file name.
    close(fd);
    ZrSimProcess sim;
    if (!sim.Start(name, {"--speed", std::to_string(kSpeed)})) {
        state.SkipWithError(sim.Error().c_str());
        unlink(name);
        return;
    }
    ZrTick::SetScale(kSpeed);
    long long expected = 0, points = 0;
    double cpu = 0, wall = 0;
    std::vector<double> latencies;
    for (auto _ : state) {
        std::vector<Bench> benches(kInstruments);
        bool ok = true;
        for (int i = 0; i < kInstruments && ok; ++i)
            ok = Build(benches[i], sim, i, injections);
        if (!ok) {
            state.SkipWithError("an instrument did not connect");
            break;
        }
        const double cpu0 = ProcessCpuSeconds();
        const auto t0 = Clock::now();
        for (Bench& b : benches)
            b.instrument->StartSeq(b.seq.get());
        // Each injection takes a minute of process clock; allow three times.
        const auto end = t0 + std::chrono::seconds(3 * 60 * injections / kSpeed + 60);
        // With three injections the limit is 3 * 60 * 3 / 10 + 60 = 114 seconds of real time.
        for (bool done = false; !done && Clock::now() < end;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            done = true;
            // Pump stands before the test, so the remaining queues are drained even when an
            // earlier instrument is still unfinished.
            for (Bench& b : benches) {
                Pump(b);
                done = done && b.finished > 0;
            }
        }
        wall += std::chrono::duration<double>(Clock::now() - t0).count();
        cpu += ProcessCpuSeconds() - cpu0;
        for (Bench& b : benches) {
            // The last run's chromatogram: every point of run time x rate.
            IC_Chromatogram* chrom = b.instrument->GetRunChrom();
            std::vector<ZrValueSmart> values;
            if (chrom && chrom->GetDetectorNode())
                chrom->CopyNodeValues(chrom->GetDetectorNode(), values);
            points += static_cast<long long>(values.size());
            // One minute at 100 Hz gives 6000 points; an instrument without a chromatogram adds
            // them here but none to points, and so counts as lost in full.
            expected += 60LL * kHz;
            latencies.insert(latencies.end(), b.latencies.begin(), b.latencies.end());
            auto& list = ZrInstrumentMgr::GetInstance()->GetInstruments();
            list.erase(std::remove(list.begin(), list.end(), b.instrument.get()), list.end());
            b.instrument.reset();
        }
    }
    double worst = 0, sum = 0;
    for (double l : latencies) {
        worst = std::max(worst, l);
        sum += l;
    }
    state.counters["points_lost_last_run"] = static_cast<double>(expected - points);
    state.counters["trigger_to_first_point_ms_mean"] = latencies.empty() ? 0 : sum / latencies.size();
    state.counters["trigger_to_first_point_ms_worst"] = worst;
    // Example: 8 CPU seconds in 20 seconds of wall time are 40 percent of a core, or 10 per
    // instrument.
    state.counters["host_cpu_pct_per_instrument"] = wall > 0 ? 100.0 * cpu / wall / kInstruments : 0;
    // The scale is not tied to this benchmark, so normal speed is restored for whatever runs next.
    ZrTick::SetScale(1);
    sim.Stop();
    unlink(name);
}
BENCHMARK(BM_FourInstrumentsBackToBack)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    ZrRegisterFamilyModels();
    return benchdb::Main(argc, argv, __FILE__);
}
