// Two workstations on one server: the store of a finished run (row, peaks,
// data and finishing state) by the second workstation, alone and while a
// first workstation (another process of this program, with a pool of its
// own) stores finished runs without pause against the same server. Each
// iteration of the second benchmark stores one run beside the first and one
// while the first waits between two of its stores (the order alternating);
// counter "of_reference" is the median of the iterations' ratios of the
// store beside to the store alone; "first_stores" counts what the first
// workstation stored meanwhile.
#include "bench/BenchDatabase.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <cmath>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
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
// it is told to end (its control pipe closed). Asked to wait, it finishes
// the store under way, answers, and holds nothing until told to go on.
class FirstWorkstation {
public:
    FirstWorkstation()
    {
        int control[2];
        int answer[2];
        if (pipe(control) != 0)
            return;
        if (pipe(answer) != 0) {
            close(control[0]);
            close(control[1]);
            return;
        }
        // The parent's ends stay out of the child.
        fcntl(control[1], F_SETFD, FD_CLOEXEC);
        fcntl(answer[0], F_SETFD, FD_CLOEXEC);
        char self[] = "/proc/self/exe";
        char flag[32];
        char in[16];
        char out[16];
        std::snprintf(flag, sizeof flag, "%s", kFirstFlag);
        std::snprintf(in, sizeof in, "%d", control[0]);
        std::snprintf(out, sizeof out, "%d", answer[1]);
        char* argv[] = {self, flag, in, out, nullptr};
        if (posix_spawn(&m_pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0)
            m_pid = 0;
        close(control[0]);
        close(answer[1]);
        m_control = control[1];
        m_answer = answer[0];
    }
    ~FirstWorkstation()
    {
        if (m_control >= 0)
            close(m_control);
        if (m_answer >= 0)
            close(m_answer);
        // It ends after the store under way.
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    bool Ok() const { return m_pid > 0; }
    // Returns once the first workstation waits between two stores.
    bool Pause()
    {
        char c = 'p';
        return write(m_control, &c, 1) == 1 && read(m_answer, &c, 1) == 1;
    }
    bool Resume()
    {
        char c = 'r';
        return write(m_control, &c, 1) == 1;
    }

private:
    pid_t m_pid = 0;
    int m_control = -1;
    int m_answer = -1;
};

// The first workstation's loop (in its own process).
int StoreUntilEnded(int control, int answer)
{
    for (;;) {
        if (!StoreRun(*MakeRun("first")))
            return 1;
        pollfd asked{control, POLLIN, 0};
        if (poll(&asked, 1, 0) <= 0)
            continue;
        char c = 0;
        if (read(control, &c, 1) != 1)
            return 0;  // the second one closed the pipe: the end
        if (c != 'p')
            continue;
        if (write(answer, &c, 1) != 1 || read(control, &c, 1) != 1)
            return 0;
    }
}

// Each iteration stores one run made beforehand; the store's time is summed.
void BM_StoreAlone(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Run> run = MakeRun("second");
        state.ResumeTiming();
        if (!StoreRun(*run)) {
            state.SkipWithError("store failed");
            return;
        }
    }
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
    benchdb::Paired paired;
    for (auto _ : state) {
        std::unique_ptr<Run> beside = MakeRun("second");
        std::unique_ptr<Run> alone = MakeRun("second");
        bool besideOk = false;
        bool aloneOk = false;
        Clock::duration besideTime{};
        Clock::duration aloneTime{};
        auto timeBeside = [&] {
            // Under way again, whichever of its stores it is in.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            besideTime = benchdb::Timed([&] { return StoreRun(*beside); }, besideOk);
        };
        auto timeAlone = [&] {
            if (!first.Pause())
                return;
            aloneTime = benchdb::Timed([&] { return StoreRun(*alone); }, aloneOk);
            if (!first.Resume())
                aloneOk = false;
        };
        if (paired.OwnFirst()) {
            timeBeside();
            timeAlone();
        } else {
            timeAlone();
            timeBeside();
        }
        paired.Add(state, besideTime, aloneTime);
        if (!besideOk || !aloneOk) {
            state.SkipWithError("store failed");
            return;
        }
    }
    paired.Report(state);
    state.counters["first_stores"] = static_cast<double>(std::stol(Count("first")) - before);
}

BENCHMARK(BM_StoreAlone)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_StoreBesideAFirstWorkstation)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && std::string(argv[1]) == kFirstFlag) {
        // ORVEL_APP_DIR, inherited, names the server of the second.
        ZrDBTool::InstallLoaders();
        return StoreUntilEnded(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    return benchdb::Main(argc, argv, __FILE__, [](TestServer&) {
        ZrDBTool::InstallLoaders();
        return true;
    });
}
