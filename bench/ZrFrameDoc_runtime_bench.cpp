// The live chart of the instrument run-time window: four windows, each fed
// 100 detector points per second through the window's own point path (the
// curve, the two title lines and the noise window), with the chart drawn
// once per second as the event loop does. Reports CPU per drawn point and
// the share of one core per second of data.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#include "OrvelLab/ZrFrameDoc/CZrRunTimeView.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrUI/ZrChart/ZrChartControlController.h"
#include "testing/kit/QtBenchmarkMain.h"

namespace {

constexpr int kInstruments = 4;
constexpr int kHz = 100;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

struct Window {
    ZrInstrument instrument;
    CZrInstrumentDoc doc;
    std::unique_ptr<CZrInstrumentRunTimeViewNew> view;
    Window()
    {
        instrument.m_name = "IC";
        doc.OnOpenDocument(&instrument);
        view = std::make_unique<CZrInstrumentRunTimeViewNew>(&doc);
        view->resize(1400, 800);
        view->show();
        view->OnInitialUpdate();
        view->GetCollectController()->SetRadio(kHz * 60, 0);
        view->GetCollectController()->SetMaxX(30);
    }
};

// A baseline with a peak every minute and some noise.
double Signal(int i)
{
    const double t = i % (kHz * 60) - kHz * 30;
    return 0.02 * std::sin(i * 0.37) + 40.0 * std::exp(-t * t / 800.0);
}

void BM_LiveChartFourInstruments(benchmark::State& state)
{
    const int seconds = static_cast<int>(state.range(0));
    double cpu = 0;
    long points = 0;
    double chartWidth = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Window>> windows;
        for (int k = 0; k < kInstruments; ++k)
            windows.push_back(std::make_unique<Window>());
        QApplication::processEvents();
        const double start = CpuSeconds();
        std::vector<double> batch(kHz);
        for (int s = 0; s < seconds; ++s) {
            for (auto& w : windows) {
                // The acquisition posts once per pass; one second's points.
                for (int k = 0; k < kHz; ++k)
                    batch[k] = Signal(s * kHz + k);
                w->view->DrawValues(batch, kHz * 60, 1, QStringLiteral("μS/cm"));
            }
            // The chart's redraws run with the next turn of the event loop.
            QApplication::processEvents();
        }
        cpu += CpuSeconds() - start;
        points += static_cast<long>(seconds) * kHz * kInstruments;
        chartWidth = windows.front()->view->GetCollectController()->GetControl()->width();
        benchmark::DoNotOptimize(windows.front()->view->GetDrawnPoints());
    }
    state.counters["us_cpu_per_point"] = cpu / points * 1e6;
    state.counters["core_pct_4x100Hz"] = cpu / (static_cast<double>(seconds) * state.iterations()) * 100.0;
    state.counters["points"] = static_cast<double>(points);
    state.counters["chart_width_px"] = chartWidth;
}
// 10 minutes of data: the curve grows to 60,000 points per window.
BENCHMARK(BM_LiveChartFourInstruments)->Arg(600)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks<QApplication>(argc, argv);
}
