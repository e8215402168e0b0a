// Drawing speed and memory of the chart control: a chromatogram of a
// million points (full view and zoomed in), and a live curve fed at 100
// points per second for a simulated hour with one frame per second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <malloc.h>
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

}  // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks<QApplication>(argc, argv);
}
