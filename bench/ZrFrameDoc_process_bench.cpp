// The processing window over a stored 60-minute run at 100 Hz (360,000
// points): opening it (details loaded, integrated, the window with its
// chart and tabs drawn) against the detail load plus the automatic
// integration alone; and the redraw of the chart after one manual
// operation on a run of 10^6 points.
// Counter "of_reference": BM_OpenProcessWindow as a multiple of the load
// and integration timed in the same iteration (the median of the
// iterations' ratios; goal: at most 2).
#include "bench/BenchChromLoader.h"
#include "bench/BenchDatabase.h"
#include "OrvelLab/ZrFrameDoc/CZrICChromDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrMDITemplate.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/ProcessView/ZrMultiChromProcessChartController.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

#include <QApplication>
#include <QMdiArea>

#include <cmath>
#include <memory>

namespace {

using benchdb::Clock;
using benchdb::Paired;

std::string g_guid;

std::vector<double> Run(size_t n, int peaks, int hz)
{
    const double ppm = hz * 60.0;
    const double minutes = n / ppm;
    const double sigma = std::min(0.05, minutes / peaks / 12.0);
    std::vector<double> y(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = i / ppm;
        const double slot = minutes / peaks;
        const double centre = (std::floor(t / slot) + 0.5) * slot;
        const double z = (t - centre) / sigma;
        y[i] = 0.002 * t + (2.0 + std::fmod(centre, 3.0)) * std::exp(-0.5 * z * z);
    }
    return y;
}

IC_Chromatogram* Chrom(const std::vector<double>& y, int hz)
{
    auto* chrom = new IC_Chromatogram();
    chrom->SetHZ(hz);
    chrom->GetIntegral()->Slope = 1.0;
    const GUID iface = ZrTool::NewGuid();
    for (double v : y) {
        ZrValueSmart value(v);
        chrom->AddCollectData(kDetectorMachineType, CValueSmart::Type_Double, "detector", value, iface);
    }
    return chrom;
}

bool Prepare()
{
    ZrUserInfo* user = ZrUserInfoMgr::GetInstance()->GetCurrentUser();
    user->m_roleType = ROLE_ADMIN;
    user->m_guid = "ADMIN-GUID";
    ZrDBTool::InstallLoaders();
    std::unique_ptr<IC_Chromatogram> c(Chrom(Run(360000, 30, 100), 100));
    c->SetIds("P", "S", "T");
    c->m_name = "60 min";
    if (!ZrDBTool::GetInstance().AddChrom(c.get()) || !ZrDBTool::GetInstance().UpdateStopInfo(c.get()))
        return false;
    c->PeakIntegral(false, false);
    if (!c->SaveIntegral())
        return false;
    g_guid = c->m_guid;
    return true;
}

// The stored row as the list reads it.
std::unique_ptr<IC_Chromatogram> Row()
{
    return benchdb::LoadRow(g_guid);
}

// The details of a stored row loaded and integrated automatically.
bool LoadAndIntegrate(IC_Chromatogram* c)
{
    if (!c || !c->InitData())
        return false;
    c->PeakIntegral(false, false);
    return true;
}

void BM_LoadAndIntegrate(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<IC_Chromatogram> c = Row();
        bool ok = false;
        const Clock::duration time = benchdb::Timed([&] { return LoadAndIntegrate(c.get()); }, ok);
        if (!ok) {
            state.SkipWithError("not loaded");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(time).count());
    }
}

// The window opened over a stored row, each iteration against the detail
// load and integration of another copy of the row.
void BM_OpenProcessWindow(benchmark::State& state)
{
    QMdiArea client;
    client.resize(1400, 900);
    client.show();
    CZrMDITemplate kind(103, &client, [] { return new CZrChromProcessDoc; },
                        [](CZrICDoc* d) { return new CZrSplitChildFrame_Process(d); });
    Paired paired;
    for (auto _ : state) {
        std::unique_ptr<IC_Chromatogram> own = Row();
        std::unique_ptr<IC_Chromatogram> reference = Row();
        CZrICDoc* doc = nullptr;
        auto open = [&] {
            if (!LoadAndIntegrate(own.get()))
                return false;
            doc = kind.OpenDocumentFile(own.get());
            QApplication::processEvents();
            auto* split = doc ? dynamic_cast<CZrSplitChildFrame_Process*>(doc->GetViews().front()) : nullptr;
            if (split == nullptr)
                return false;
            split->GetChartView()->GetPane().GetChart()->SafeReplot();
            return true;
        };
        const bool ok = paired.Time(state, open, [&] { return LoadAndIntegrate(reference.get()); });
        // The window goes before its chromatogram.
        if (doc)
            doc->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!ok) {
            state.SkipWithError("no window");
            break;
        }
    }
    paired.Report(state);
}

// One manual operation on 10^6 points: the baselines and areas drawn anew
// and the chart replotted.
void BM_ManualOperationRedraw_1M(benchmark::State& state)
{
    std::unique_ptr<IC_Chromatogram> c(Chrom(Run(1000000, 50, 100), 100));
    c->PeakIntegral(false, false);
    QMdiArea client;
    client.resize(1400, 900);
    client.show();
    CZrMDITemplate kind(103, &client, [] { return new CZrChromProcessDoc; },
                        [](CZrICDoc* d) { return new CZrSplitChildFrame_Process(d); });
    CZrICDoc* doc = kind.OpenDocumentFile(c.get());
    QApplication::processEvents();
    auto* split = doc ? dynamic_cast<CZrSplitChildFrame_Process*>(doc->GetViews().front()) : nullptr;
    if (split == nullptr) {
        state.SkipWithError("no window");
        return;
    }
    ZrMultiChromProcessChartController* chart = split->GetChartView()->GetChart();
    ZrChartControl* control = split->GetChartView()->GetPane().GetChart();
    for (auto _ : state) {
        chart->ReFlushBaseArea();
        control->SafeReplot();
        // A redraw of the curves alone is painted with the next paint.
        control->repaint();
    }
    state.counters["points"] = 1e6;
    doc->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

BENCHMARK(BM_LoadAndIntegrate)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenProcessWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ManualOperationRedraw_1M)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return benchdb::Main(argc, argv, __FILE__, [](TestServer&) { return Prepare(); });
}
