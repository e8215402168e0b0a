// Drawing speed and memory of the chart control: a chromatogram of a
// million points (full view and zoomed in), and a live curve fed at 100
// points per second for a simulated hour with one frame per second, and
// four live charts redrawn at every value.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGridLayout>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <malloc.h>
#include <memory>
#include <vector>

#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrUI/ZrChart/ZrChartControlController.h"
#include "testing/kit/QtBenchmarkMain.h"

namespace {

// Heap in use, in MB.
double HeapMB()
{
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// A chromatogram: a noisy baseline with peaks every 2000 points.
std::vector<ZrPoint> Chromatogram(int n)
{
    std::vector<ZrPoint> points(n);
    for (int i = 0; i < n; ++i) {
        const double t = i % 2000 - 1000;
        points[i].index = i;
        points[i].y = 0.3 * std::sin(i * 0.37) + 80.0 * std::exp(-t * t / 5000.0);
    }
    return points;
}

struct Chart {
    ZrChartControl control;
    ZrChartControlController controller;
    Chart()
    {
        control.resize(1200, 600);
        control.SetController(&controller);
        controller.CreateChart();
    }
};

void BM_DrawChromatogram(benchmark::State& state)
{
    const bool zoomed = state.range(0) != 0;
    const double before = HeapMB();
    Chart chart;
    {
        std::vector<ZrPoint> points = Chromatogram(1000000);
        chart.controller.AddPoints(points, 0);
    }
    if (zoomed) {
        chart.controller.ReSetX(1500.0, 1520.0);   // 6000 of the points
        chart.controller.ReSetY(-5, 100);
    }
    chart.control.replot(QCustomPlot::rpImmediateRefresh);
    for (auto _ : state)
        chart.control.replot(QCustomPlot::rpImmediateRefresh);
    state.counters["frames"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
    state.counters["points"] = 1000000;
    state.counters["chart_MB"] = HeapMB() - before;
}
BENCHMARK(BM_DrawChromatogram)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LiveCurveHour(benchmark::State& state)
{
    constexpr int kPerSecond = 100;
    constexpr int kSeconds = 3600;
    double frameMs = 0;
    double growthMB = 0;
    for (auto _ : state) {
        Chart chart;
        chart.controller.m_bHistory = true;
        chart.controller.RemoveAllReCreate();
        chart.control.replot(QCustomPlot::rpImmediateRefresh);
        const double start = HeapMB();
        double drawing = 0;
        for (int s = 0; s < kSeconds; ++s) {
            for (int k = 0; k < kPerSecond; ++k) {
                const int i = s * kPerSecond + k;
                chart.controller.AddValue(i / 300.0, std::sin(i * 0.01) * 10, 0, false);
            }
            const auto t0 = std::chrono::steady_clock::now();
            chart.control.replot(QCustomPlot::rpImmediateRefresh);
            drawing += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
        frameMs = drawing / kSeconds;
        growthMB = HeapMB() - start;
        benchmark::DoNotOptimize(chart.controller.GetSeries()->GetPointCount());
    }
    state.counters["ms_per_frame"] = frameMs;
    state.counters["growth_MB"] = growthMB;
    state.counters["values"] = kPerSecond * kSeconds;
}
BENCHMARK(BM_LiveCurveHour)->Iterations(1)->Unit(benchmark::kSecond);

// Four live detector charts side by side, as the live view shows them: each
// frame appends one value to each chart, runs the redraws those values
// queued and paints the window. Arg 0: the history window is still filling, so
// the axes stay; arg 1: it is full and scrolls with every value.
void BM_FourLiveCharts(benchmark::State& state)
{
    const bool scrolling = state.range(0) != 0;
    QWidget window;
    window.resize(1200, 800);
    QGridLayout* grid = new QGridLayout(&window);
    std::vector<std::unique_ptr<ZrChartControlController>> controllers;
    std::vector<ZrChartControl*> charts;
    for (int i = 0; i < 4; ++i) {
        auto* chart = new ZrChartControl(&window);
        controllers.push_back(std::make_unique<ZrChartControlController>());
        chart->SetController(controllers.back().get());
        controllers.back()->CreateChart();
        grid->addWidget(chart, i / 2, i % 2);
        charts.push_back(chart);
    }
    window.show();
    // Without its first expose the window paints nothing.
    for (int i = 0; i < 500 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!window.windowHandle() || !window.windowHandle()->isExposed()) {
        state.SkipWithError("the window was not exposed");
        return;
    }
    int value = 0;
    auto restart = [&] {
        value = 0;
        for (auto& controller : controllers) {
            controller->m_bHistory = true;
            controller->RemoveAllReCreate();
            controller->ReSetY(-12, 12);
        }
        if (scrolling) {
            for (; value < 1600; ++value)
                for (size_t c = 0; c < controllers.size(); ++c)
                    controllers[c]->AddValue(value / 300.0, std::sin(value * 0.01 + c) * 10, 0, false);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        window.repaint();
    };
    restart();
    for (auto _ : state) {
        if (!scrolling && value >= 1400) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        for (size_t c = 0; c < controllers.size(); ++c)
            controllers[c]->AddValue(value / 300.0, std::sin(value * 0.01 + c) * 10, 0, false);
        ++value;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        window.repaint();
    }
    state.counters["charts"] = 4;
}
BENCHMARK(BM_FourLiveCharts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks<QApplication>(argc, argv);
}
