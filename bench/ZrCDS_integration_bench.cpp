// Automatic detection and integration of whole runs: a 60-minute run at
// 100 Hz (360,000 points), 10^6 points with 50 peaks, and a series of sizes
// at a fixed peak density whose cost must grow linearly. The derivative
// stage is also timed against solving every window on its own, the
// reference the precomputed weights replace. Runs repeat for a second each:
// the first run of a size pays for fresh pages and the display cache.
// Re-integration after one change of the method's operations (what the
// integration-parameter panel runs on each accepted change) is measured
// against the automatic integration of the same run, as a ratio, and the
// first integration of a chromatogram freshly loaded from the store against
// a repeated one (the program starts a database server of its own for it).
#include "bench/BenchChromLoader.h"
#include "bench/BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <sys/resource.h>

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/PeakIdentify.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

// Gaussian peaks evenly spread over the run on a drifting, noisy baseline.
std::vector<double> Run(size_t n, int peaks, int hz)
{
    const double ppm = hz * 60.0;
    const double minutes = n / ppm;
    const double sigma = std::min(0.05, minutes / peaks / 12.0);
    std::vector<double> y(n);
    unsigned seed = 17;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double noise = (((seed >> 16) & 0x7FFF) / 32768.0 - 0.5) * 0.0002;
        const double t = i / ppm;
        const double slot = minutes / peaks;
        const double centre = (std::floor(t / slot) + 0.5) * slot;
        const double z = (t - centre) / sigma;
        y[i] = 0.002 * t + noise + (2.0 + std::fmod(centre, 3.0)) * std::exp(-0.5 * z * z);
    }
    return y;
}

std::unique_ptr<IC_Chromatogram> Chrom(const std::vector<double>& y, int hz)
{
    auto chrom = std::make_unique<IC_Chromatogram>();
    chrom->SetHZ(hz);
    chrom->GetIntegral()->Slope = 1.0; // well above the noise
    const GUID iface = ZrTool::NewGuid();
    for (double v : y) {
        ZrValueSmart value(v);
        chrom->AddCollectData(kDetectorMachineType, CValueSmart::Type_Double, "detector", value,
                              iface);
    }
    return chrom;
}

void Integrate(benchmark::State& state, size_t n, int peaks, int hz)
{
    auto chrom = Chrom(Run(n, peaks, hz), hz);
    for (auto _ : state) {
        chrom->SetSlopeCurves({}, {}); // derivatives included in every run
        chrom->PeakIntegral(false, false);
        benchmark::DoNotOptimize(chrom->GetPeaks().data());
    }
    state.counters["peaks"] = static_cast<double>(chrom->GetPeaks().size());
    state.counters["points"] = static_cast<double>(n);
    state.SetComplexityN(static_cast<int64_t>(n));
}

void BM_Integration_60min_100Hz(benchmark::State& state)
{
    Integrate(state, 360000, 30, 100);
}
BENCHMARK(BM_Integration_60min_100Hz)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Integration_1M_50Peaks(benchmark::State& state)
{
    Integrate(state, 1000000, 50, 100);
}
BENCHMARK(BM_Integration_1M_50Peaks)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Fixed density: one peak per 20,000 points.
void BM_Integration_Linear(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    Integrate(state, n, static_cast<int>(n / 20000), 100);
}
BENCHMARK(BM_Integration_Linear)
    ->RangeMultiplier(2)
    ->Range(125000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Complexity(benchmark::oN);

void Derivatives(benchmark::State& state, int indexStep)
{
    const std::vector<double> y = Run(static_cast<size_t>(state.range(0)), 10, 100);
    std::vector<ZrPoint> points(y.size());
    for (size_t i = 0; i < y.size(); ++i)
        points[i] = ZrPoint{static_cast<int>(i) * indexStep, i / 6000.0, y[i]};
    IntegralInfo method;
    for (auto _ : state) {
        PeakIdentify context(&method, 6000);
        IdentifyAg_dt algorithm(5, 1);
        context.m_points = points;
        context.m_algorithm = &algorithm;
        algorithm.m_context = &context;
        context.Prepare();
        benchmark::DoNotOptimize(context.m_d1.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Consecutive indices: the weights worked out once, applied per point.
void BM_Derivatives_Weights(benchmark::State& state)
{
    Derivatives(state, 1);
}
BENCHMARK(BM_Derivatives_Weights)->Arg(100000)->Unit(benchmark::kMillisecond);

// Reference: indices two apart, so every window is solved by SVD.
void BM_Derivatives_SolvePerWindow(benchmark::State& state)
{
    Derivatives(state, 2);
}
BENCHMARK(BM_Derivatives_SolvePerWindow)->Arg(100000)->Unit(benchmark::kMillisecond);

double SecondsPerIteration(const benchmark::State& state, std::chrono::steady_clock::duration total)
{
    return std::chrono::duration<double>(total).count() / std::max<int64_t>(1, state.iterations());
}

// The integration at the end of the run, derivatives included: the
// reference of the re-integrations.
void BM_Reintegration_Automatic(benchmark::State& state)
{
    auto chrom = Chrom(Run(360000, 30, 100), 100);
    for (auto _ : state) {
        chrom->SetSlopeCurves({}, {});
        chrom->PeakIntegral(false, false);
        benchmark::DoNotOptimize(chrom->GetPeaks().data());
    }
}
BENCHMARK(BM_Reintegration_Automatic)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One change, then the integration the panel runs: a minimum area that
// alternates between two values, and the end of an integration window
// that moves. The automatic integration of a second copy of the run goes
// in the same iteration (the order alternating). Counter "of_automatic":
// the median of the iterations' ratios of the time to the automatic
// integration's (goal: below 2).
void Reintegrate(benchmark::State& state, bool window)
{
    auto chrom = Chrom(Run(360000, 30, 100), 100);
    auto automatic = Chrom(Run(360000, 30, 100), 100);
    chrom->PeakIntegral(false, false);
    automatic->PeakIntegral(false, false);
    IntegralInfo* method = chrom->GetIntegral();
    ZrIntegralOp* range = nullptr;
    if (window) {
        range = new ZrIntegralOp(ChromOp_Range);
        range->SetPointA(ZrFPoint(0, 0.5, 0, ZrFPoint::None));
        range->SetPointB(ZrFPoint(0, 59.0, 0, ZrFPoint::None));
        method->AddOrUpdateOp(chrom->m_guid, range);
    }
    ZrIntegralOp_Min minArea(method->MinArea, ChromOp_MinArea);
    benchdb::Paired paired;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        paired.Time(
            state,
            [&] {
                if (window) {
                    range->GetPointB().x = flip ? 58.0 : 59.0;
                    method->AddOrUpdateOp(chrom->m_guid, range);
                } else {
                    minArea.m_previous = method->MinArea;
                    minArea.SetValue(flip ? 0.06 : 0.05);
                    method->AddOrUpdateOp(chrom->m_guid, &minArea);
                }
                chrom->PeakIntegral(true, true);
                return true;
            },
            [&] {
                automatic->SetSlopeCurves({}, {});
                automatic->PeakIntegral(false, false);
                return true;
            });
        benchmark::DoNotOptimize(chrom->GetPeaks().data());
    }
    paired.Report(state, "of_automatic");
    state.counters["peaks"] = static_cast<double>(chrom->GetPeaks().size());
}

void BM_Reintegration_MinimumArea(benchmark::State& state)
{
    Reintegrate(state, false);
}
BENCHMARK(BM_Reintegration_MinimumArea)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Reintegration_WindowEnd(benchmark::State& state)
{
    Reintegrate(state, true);
}
BENCHMARK(BM_Reintegration_WindowEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Minor page faults of the process so far.
long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The chromatogram the cold integrations load: a finished 10^6-point run
// with its integration (method, peaks, derivatives) saved, as the store
// keeps it.
std::string g_storedGuid;

bool StoreRun()
{
    auto chrom = Chrom(Run(1000000, 50, 100), 100);
    chrom->m_guid = ZrTool::FormatGuid(ZrTool::NewGuid());
    chrom->m_name = "1M";
    chrom->SetIds("P", "S", "T");
    chrom->SetDetailsLoaded(true);
    ZrDBTool& store = ZrDBTool::GetInstance();
    if (!store.AddChrom(chrom.get()))
        return false;
    chrom->SetState(1);
    if (!store.UpdateStopInfo(chrom.get()))
        return false;
    chrom->PeakIntegral(false, false);
    if (chrom->GetPeaks().empty() || !chrom->SaveIntegral())
        return false;
    g_storedGuid = chrom->m_guid;
    return true;
}

// The stored run as the chromatogram list gives it, its details loaded as
// opening it loads them; null when either fails.
std::unique_ptr<IC_Chromatogram> LoadRun()
{
    std::unique_ptr<IC_Chromatogram> chrom = benchdb::LoadRow(g_storedGuid);
    if (!chrom || !chrom->InitData() || !chrom->GetDetectorNode()
        || chrom->GetDetectorNode()->values.size() != 1000000)
        return nullptr;
    return chrom;
}

// The first integration of a 10^6-point chromatogram freshly loaded from
// the store (the load untimed) against the next one of the same
// chromatogram (derivatives included in both), side by side in each
// iteration. Counter "of_warm": the median of the iterations' ratios of
// the cold time to the warm (goal: below 1.3); "of_warm_summed" the summed
// times' ratio; "cold_faults" and "warm_faults" the minor page faults of
// each (fresh pages are most of what a cold run pays more).
void BM_Integration_1M_ColdOfWarm(benchmark::State& state)
{
    std::chrono::steady_clock::duration cold{}, warm{};
    std::vector<double> ratios;
    long coldFaults = 0, warmFaults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<IC_Chromatogram> chrom = LoadRun();
        if (!chrom) {
            state.SkipWithError("the stored run could not be loaded");
            break;
        }
        // The stored derivatives would spare the cold run their work.
        chrom->SetSlopeCurves({}, {});
        state.ResumeTiming();
        const long faults0 = MinorFaults();
        const auto start = std::chrono::steady_clock::now();
        chrom->PeakIntegral(false, false);
        const auto first = std::chrono::steady_clock::now();
        const long faults1 = MinorFaults();
        chrom->SetSlopeCurves({}, {});
        chrom->PeakIntegral(false, false);
        const auto second = std::chrono::steady_clock::now();
        coldFaults += faults1 - faults0;
        warmFaults += MinorFaults() - faults1;
        cold += first - start;
        warm += second - first;
        ratios.push_back(std::chrono::duration<double>(first - start).count()
                         / std::chrono::duration<double>(second - first).count());
        benchmark::DoNotOptimize(chrom->GetPeaks().data());
        state.PauseTiming();
        chrom.reset();
        state.ResumeTiming();
    }
    state.counters["cold_ms"] = SecondsPerIteration(state, cold) * 1000;
    state.counters["warm_ms"] = SecondsPerIteration(state, warm) * 1000;
    state.counters["cold_faults"] = double(coldFaults) / std::max<int64_t>(1, state.iterations());
    state.counters["warm_faults"] = double(warmFaults) / std::max<int64_t>(1, state.iterations());
    state.counters["of_warm"] = benchdb::Median(ratios);
    if (warm.count() > 0)
        state.counters["of_warm_summed"] = std::chrono::duration<double>(cold).count()
                                           / std::chrono::duration<double>(warm).count();
}
BENCHMARK(BM_Integration_1M_ColdOfWarm)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

int main(int argc, char** argv)
{
    return benchdb::Main(argc, argv, __FILE__, [](TestServer&) {
        ZrDBTool::InstallLoaders();
        return StoreRun();
    });
}
