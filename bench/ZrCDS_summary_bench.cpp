// The summary table of one compound over a sequence of 200 chromatograms
// with 20 peaks each: its rows loaded by the table's loader thread (every
// chromatogram's details from the database) and added on the user-interface
// thread, against the same detail rows read by the bare client library with
// prepared statements, run in the same iteration (the order alternating).
// Counters: "of_reference" the median of the iterations' ratios of the
// load's time to the reference's,
// "longest_gap_ms" the longest time the user-interface thread went without
// handling an event while the load ran (a 1 ms timer ticks on it).
#include "bench/BenchChromLoader.h"
#include "bench/BenchDatabase.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/ProcessView/ZrChromSummaryReportController.h"
#include "ZrCDS/ProcessView/ZrProcessSummaryWnd.h"
#include "ZrCDS/ProcessView/ZrSummaryThread.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <memory>

namespace {

using benchdb::Clock;

// Measures how quickly stored chromatogram details come back from the database, first by InitData
// alone and then through the summary table with its loader thread. Prepare fills the database and
// g_chroms once before the benchmarks run. Each iteration then drops the details from memory and
// lets Paired time the load against ReferenceLoad, which reads the same chromatograms again. The
// summary benchmark also runs an event loop, since rows arrive as messages to the main window and
// are added on this thread.
constexpr int kChroms = 200;
constexpr int kPeaks = 20;
constexpr int kHz = 5;
constexpr double kMinutes = 11.0;

std::vector<IC_Chromatogram*> g_chroms;

// Shared by the compounds and the simulated signal so that they agree; k from 0 to 19 gives 0.5 to
// 10.0 minutes, inside the 11 recorded.
double PeakTime(int k) { return 0.5 + 0.5 * k; }

bool Prepare()
{
    auto* project = new ZrProject();
    project->m_name = "P";
    if (!ZrProjectMgr::GetInstance().AddProject(project))
        return false;
    auto* seq = new IC_Seq(project);
    seq->m_name = "S";
    project->AddSeq(seq);
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    for (int k = 0; k < kPeaks; ++k) {
        auto* c = new ZrCompoundInfo;
        c->m_name = "C" + std::to_string(k);
        c->RetainTime = PeakTime(k);
        c->SetLevelCount(1);
        c->k = 2;
        cal->AddCompound(c);
    }
    // Set by hand, since no standards are added and no fit is run here.
    cal->BCalculate = true;
    const GUID iface = ZrTool::NewGuid();
    for (int i = 0; i < kChroms; ++i) {
        auto* chrom = new IC_Chromatogram();
        chrom->SetHZ(kHz);
        chrom->SetDetailsLoaded(true);
        const int n = int(kMinutes * 60 * kHz);
        for (int p = 0; p < n; ++p) {
            const double t = p / (60.0 * kHz);
            double v = 0.001 * t;
            // With a width of 0.03 and a spacing of 0.5 minutes the peaks stay clearly apart; 0.01
            // * i makes each chromatogram slightly different.
            for (int k = 0; k < kPeaks; ++k)
                v += (5 + k + 0.01 * i) * std::exp(-0.5 * std::pow((t - PeakTime(k)) / 0.03, 2));
            ZrValueSmart value(v);
            chrom->AddCollectData(kDetectorMachineType, CValueSmart::Type_Double, "detector", value, iface);
        }
        chrom->m_name = "S-" + std::to_string(i);
        // The ids and the creation time are set before AddChrom stores the chromatogram.
        chrom->SetIds(project->m_guid, seq->m_guid, "T");
        chrom->SetCreateTime(1700000000 + i);
        IC_ChromatogramMgr::GetInstance()->AppendChrom(chrom);
        if (!ZrDBTool::GetInstance().AddChrom(chrom))
            return false;
        chrom->SetCalibrateGuid(cal->m_guid);
        chrom->DoStop();
        // The load is meant to be 20 peaks per chromatogram, so a different integration result
        // ends the setup before anything is timed.
        if (chrom->GetPeaks().size() != size_t(kPeaks)) {
            std::fprintf(stderr, "chromatogram %d has %zu peaks\n", i, chrom->GetPeaks().size());
            return false;
        }
        g_chroms.push_back(chrom);
    }
    return true;
}

// Every chromatogram's detail rows read by the bare library.
bool ReferenceLoad(benchdb::ReferenceLoader& loader)
{
    for (IC_Chromatogram* chrom : g_chroms)
        if (!loader.Load(chrom->m_guid) || loader.peaks == nullptr || loader.peaks->empty())
            return false;
    return true;
}

// The detail loads alone, on the benchmark's thread.
void BM_DetailLoads(benchmark::State& state)
{
    benchdb::ReferenceLoader loader;
    if (const char* failed = loader.Failed()) {
        state.SkipWithError(failed);
        return;
    }
    benchdb::Paired paired;
    for (auto _ : state) {
        // Outside the timed part; without it the details would still be in memory when InitData is
        // called.
        for (IC_Chromatogram* chrom : g_chroms)
            chrom->ClearDetailData();
        const bool ok = paired.Time(
            state,
            [] {
                for (IC_Chromatogram* chrom : g_chroms)
                    chrom->InitData();
                return true;
            },
            [&] { return ReferenceLoad(loader); });
        if (!ok) {
            state.SkipWithError("reference load failed");
            break;
        }
    }
    paired.Report(state);
}

void BM_SummaryLoad(benchmark::State& state)
{
    benchdb::ReferenceLoader loader;
    if (const char* failed = loader.Failed()) {
        state.SkipWithError(failed);
        return;
    }
    // The main window's part: it hands each row to the table.
    QWidget frame;
    std::unique_ptr<ZrProcessSummaryWnd> page;
    // The handler runs on this thread when the loader's message is delivered. page is null between
    // iterations, so a late row is ignored then.
    ZrWndBinding::Of(&frame)->SetHandler(WM_SUMMARY_RECORD, [&](WPARAM w, LPARAM l) -> LRESULT {
        if (page)
            page->GetSummaryController()->AddSummaryRecord(reinterpret_cast<IC_Chromatogram*>(w), l);
        return 0;
    });
    // Set before the first page is made, because the rows come in through this window's handler.
    ZrProjectMgr::GetInstance().SetMainWnd(ZrWndBinding::HwndOf(&frame));
    benchdb::Paired paired;
    double longestGap = 0;
    for (auto _ : state) {
        for (IC_Chromatogram* chrom : g_chroms)
            chrom->ClearDetailData();
        ZrChromSummaryReportController* summary = nullptr;
        const bool ok = paired.Time(
            state,
            [&] {
                page = std::make_unique<ZrProcessSummaryWnd>(g_chroms.front(), nullptr);
                page->CreateWnd(nullptr);
                summary = page->GetSummaryController();
                QEventLoop loop;
                QTimer tick;
                auto last = Clock::now();
                QObject::connect(&tick, &QTimer::timeout, [&] {
                    const auto now = Clock::now();
                    // The gap includes the timer's own 1 ms, and the maximum is kept over all
                    // iterations.
                    longestGap =
                        std::max(longestGap, std::chrono::duration<double, std::milli>(now - last).count());
                    last = now;
                    // The loader can be done while rows still wait to be added, so the loop ends
                    // only when the 200 rows are in the table as well.
                    if (summary->m_loadState.load() == ZrChromSummaryReportController::Loaded &&
                        summary->GetEditReport()->GetRows()->GetCount() == kChroms)
                        loop.quit();
                });
                tick.start(1);
                loop.exec();
                return summary->GetEditReport()->GetRecords()->GetCount() == kChroms;
            },
            [&] { return ReferenceLoad(loader); });
        // Torn down outside the timed part, and before the next iteration clears the details
        // again.
        page.reset();
        if (!ok) {
            state.SkipWithError("rows missing");
            break;
        }
    }
    // Unset while frame still exists, so that the manager does not keep a handle to a destroyed
    // window.
    ZrProjectMgr::GetInstance().SetMainWnd(nullptr);
    paired.Report(state);
    state.counters["longest_gap_ms"] = longestGap;
}

}  // namespace

// Clearing and the reference load lie inside the loop too, so the reported time is set by hand and
// not taken from the loop's own clock.
BENCHMARK(BM_DetailLoads)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_SummaryLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5);

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which picks its platform then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchdb::Main(argc, argv, __FILE__, [](TestServer&) {
        setenv("TZ", "UTC", 1);
        tzset();
        ZrDBTool::InstallLoaders();
        return Prepare();
    });
}
