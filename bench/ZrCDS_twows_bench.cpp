// Two workstations on one server: the store of a finished run (row, peaks,
// data and finishing state) by the second workstation, alone and while a
// first workstation (another process of this program, with a pool of its
// own) stores finished runs without pause against the same server. Counter
// "of_reference" of the second run gives its mean store time as a multiple
// of the first run's (alone); "first_stores" counts what the first
// workstation stored meanwhile.
#include "bench/BenchDatabase.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <cmath>
#include <csignal>
#include <memory>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using benchdb::Clock;
using benchdb::Pool;

constexpr int kRunPoints = 60000;  // ten minutes at 100 Hz
constexpr int kRunPeaks = 12;
constexpr const char* kFirstFlag = "--first-workstation";

// One finished run of the workstation's project, made in memory.
struct Run {
    IC_Chromatogram chrom;
    std::vector<std::unique_ptr<ZrPeak>> owned;
    std::vector<ZrPeak*> peaks;
};

std::unique_ptr<Run> MakeRun(const std::string& project)
{
    auto run = std::make_unique<Run>();
    IC_Chromatogram& chrom = run->chrom;
    chrom.m_guid = ZrTool::FormatGuid(ZrTool::NewGuid());
    chrom.SetHZ(100);
    chrom.SetDetailsLoaded(true);
    chrom.SetIds(project, project + "-seq", project + "-task");
    chrom.SetCreateTime(1700000000);
    const GUID iface = ZrTool::NewGuid();
    for (int i = 0; i < kRunPoints; ++i) {
        ZrValueSmart value(std::cos(i * 0.002) * 50 + i * 1e-6);
        chrom.AddCollectData(kDetectorMachineType, CValueSmart::Type_Double, "detector", value, iface);
    }
    for (int i = 0; i < kRunPeaks; ++i) {
        const int apex = 2000 + i * 4500;
        run->owned.push_back(std::make_unique<ZrPeak>());
        ZrPeak* p = run->owned.back().get();
        p->AddFPoint(ZrFPoint(apex - 20, (apex - 20) / 6000.0, 0.1, ZrFPoint::Start));
        p->AddFPoint(ZrFPoint(apex, apex / 6000.0, 8.0, ZrFPoint::Apex));
        p->AddFPoint(ZrFPoint(apex + 20, (apex + 20) / 6000.0, 0.1, ZrFPoint::End));
        p->Area = 40.0 + i;
        p->Height = 7.9;
        run->peaks.push_back(p);
    }
    return run;
}

// The store of a finished run: the row, the peaks, the data and the
// finishing state.
bool StoreRun(Run& run)
{
    IC_Chromatogram& chrom = run.chrom;
    ZrDBTool& store = ZrDBTool::GetInstance();
    if (!store.AddChrom(&chrom) || !store.AddPeaks(chrom.m_guid, run.peaks))
        return false;
    chrom.SetState(1);
    return store.UpdateStopInfo(&chrom);
}

std::string Count(const std::string& project)
{
    std::vector<ZrQueryResult> rows;
    Pool().Query("select count(*) as n from tb_chromatogram where ProjectGuid = ?", {project}, rows);
    return rows.empty() ? "0" : rows[0].GetValue("n");
}

// The first workstation: another process of this program, storing until
// it is told to end.
class FirstWorkstation {
public:
    FirstWorkstation()
    {
        char self[] = "/proc/self/exe";
        char flag[32];
        std::snprintf(flag, sizeof flag, "%s", kFirstFlag);
        char* argv[] = {self, flag, nullptr};
        if (posix_spawn(&m_pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0)
            m_pid = 0;
    }
    ~FirstWorkstation()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Ok() const { return m_pid > 0; }

private:
    pid_t m_pid = 0;
};

double g_alone = 0;

// Each iteration stores one run made beforehand; the store's time is summed.
bool TimeStores(benchmark::State& state, Clock::duration& total)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Run> run = MakeRun("second");
        state.ResumeTiming();
        const auto start = Clock::now();
        const bool ok = StoreRun(*run);
        total += Clock::now() - start;
        if (!ok) {
            state.SkipWithError("store failed");
            return false;
        }
    }
    return true;
}

void BM_StoreAlone(benchmark::State& state)
{
    Clock::duration total{};
    if (TimeStores(state, total))
        g_alone = benchdb::PerIteration(state, total);
}

void BM_StoreBesideAFirstWorkstation(benchmark::State& state)
{
    FirstWorkstation first;
    if (!first.Ok()) {
        state.SkipWithError("the first workstation did not start");
        return;
    }
    // Measured only once the first one stores.
    for (int i = 0; i < 600 && Count("first") == "0"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long before = std::stol(Count("first"));
    if (before == 0) {
        state.SkipWithError("the first workstation stored nothing");
        return;
    }
    Clock::duration total{};
    if (!TimeStores(state, total))
        return;
    benchdb::Ratio(state, total, g_alone);
    state.counters["first_stores"] = static_cast<double>(std::stol(Count("first")) - before);
}

BENCHMARK(BM_StoreAlone)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_StoreBesideAFirstWorkstation)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);

volatile std::sig_atomic_t g_end = 0;

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == kFirstFlag) {
        // ORVEL_APP_DIR, inherited, names the server of the second.
        std::signal(SIGTERM, [](int) { g_end = 1; });
        ZrDBTool::InstallLoaders();
        while (!g_end)
            if (!StoreRun(*MakeRun("first")))
                return 1;
        return 0;
    }
    return benchdb::Main(argc, argv, __FILE__, [](TestServer&) {
        ZrDBTool::InstallLoaders();
        return true;
    });
}
