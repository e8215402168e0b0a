// Cost of the smoothing and median filters and the least-squares fits as
// the number of points grows (10^3 .. 10^6); each should grow linearly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ZrTool/ZrTool/ZrMathUtil.h"

namespace {

// A chromatogram-like signal: drifting baseline, peaks, spikes and noise.
std::vector<ZrPoint> Signal(size_t n)
{
    std::vector<ZrPoint> points(n);
    // The fixed seed gives the same noise on every run, so timings of different builds work on
    // identical data.
    unsigned seed = 12345;
    for (size_t i = 0; i < n; ++i) {
        // A linear congruential step; the unsigned arithmetic wraps by definition, so overflow is
        // harmless here.
        seed = seed * 1103515245u + 12345u;
        // Fifteen of the upper bits give 0 to 32767, scaled to -0.5 up to just under 0.5. After
        // the factor 0.05 the noise stays within 0.025 of the baseline.
        const double noise = ((seed >> 16) & 0x7FFF) / 32768.0 - 0.5;
        const double t = static_cast<double>(i) / 100.0;
        // The peak term repeats every 50 units of t, which is 5000 points, with its top of 5.0 at
        // t = 25, 75 and so on. The smallest size, 1000 points, ends at t = 9.99 and so holds
        // practically no peak, only baseline, noise and spikes.
        double y = 0.001 * t + noise * 0.05 + 5.0 * std::exp(-std::pow(std::fmod(t, 50.0) - 25.0, 2));
        // Single-point spikes at 0, 997, 1994 and so on give the median filters something to
        // remove.
        if (i % 997 == 0)
            y += 3.0;
        points[i] = {static_cast<int>(i), t, y};
    }
    return points;
}

// Points on a known cubic with a small ripple, as input for the curve fits. x runs from 0 to just
// below 10 whatever n is, so more points make the data denser but do not make the powers of x
// larger.
std::vector<ZrCaliPoint> Calibration(size_t n)
{
    std::vector<ZrCaliPoint> points(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(n) * 10.0;
        // Without the ripple, x = 5 gives 0.3 + 8.5 + 0.5 - 0.125 = 9.175. The sine follows i, not
        // x, and moves y by at most 0.01.
        points[i] = {x, 0.3 + 1.7 * x + 0.02 * x * x - 0.001 * x * x * x + std::sin(i * 0.37) * 0.01};
    }
    return points;
}

// Shared settings for the benchmarks in this file: sizes 10^3, 10^4, 10^5 and 10^6, with the times
// fitted to a linear cost. A change here applies to every one of them.
void Sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}

void BM_Smoothing(benchmark::State& state)
{
    // The signal is built before the loop, so generating it is not part of the measured time.
    const auto in = Signal(static_cast<size_t>(state.range(0)));
    std::vector<ZrPoint> out;
    for (auto _ : state) {
        ZrMathUtil::GetSmoothingPoints(in, out);
        // Marks the result as used, so the compiler cannot treat the work behind it as dead.
        benchmark::DoNotOptimize(out.data());
    }
    // The linear fit takes its N from here; without it the complexity report has no size to relate
    // the times to.
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Smoothing)->Apply(Sizes);

// window is not a benchmark range but a fixed extra argument, supplied by the BENCHMARK_CAPTURE
// lines below.
void BM_Median(benchmark::State& state, unsigned window)
{
    const auto in = Signal(static_cast<size_t>(state.range(0)));
    // out starts as a copy of the input, so it already has one element per point when the filter
    // is first called.
    std::vector<ZrPoint> out = in;
    for (auto _ : state) {
        ZrMathUtil::GetMedianSmoothPoints(in, static_cast<int>(in.size()), out, window);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(BM_Median, window5, 5u)->Apply(Sizes);
// The same sizes with a window of 21 instead of 5 show how the cost depends on the window width as
// well as on the number of points.
BENCHMARK_CAPTURE(BM_Median, window21, 21u)->Apply(Sizes);

void BM_MedianRepair(benchmark::State& state)
{
    const auto in = Signal(static_cast<size_t>(state.range(0)));
    // As in BM_Median, the output has full length before the first call.
    std::vector<ZrPoint> out = in;
    for (auto _ : state) {
        ZrMathUtil::GetMedianSmoothPointsRepair(in, static_cast<int>(in.size()), out, 5);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MedianRepair)->Apply(Sizes);

void BM_MedianHighFidelity(benchmark::State& state)
{
    const auto in = Signal(static_cast<size_t>(state.range(0)));
    std::vector<ZrPoint> out;
    for (auto _ : state) {
        ZrMathUtil::GetMedianHighFidelityPoints(in, out, 5);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MedianHighFidelity)->Apply(Sizes);

void BM_RepeatedHighFidelity(benchmark::State& state)
{
    const auto in = Signal(static_cast<size_t>(state.range(0)));
    // Here out starts empty, as in BM_Smoothing, and is kept across iterations.
    std::vector<ZrPoint> out;
    for (auto _ : state) {
        ZrMathUtil::RepeatedMedianHighFidelity(in, out, 8);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RepeatedHighFidelity)->Apply(Sizes);

void BM_LineFit(benchmark::State& state)
{
    const auto in = Signal(static_cast<size_t>(state.range(0)));
    double k = 0, c = 0;
    for (auto _ : state) {
        // The fit hands its results back through k and c, and the loop overwrites them each time.
        ZrMathUtil::CalcLiner(in, static_cast<int>(in.size()), k, c);
        benchmark::DoNotOptimize(k);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LineFit)->Apply(Sizes);

void BM_QuadraticFit(benchmark::State& state)
{
    // The quadratic fit gets data with a slight cubic part and a ripple, so the points do not lie
    // exactly on the curve it looks for.
    const auto in = Calibration(static_cast<size_t>(state.range(0)));
    double b1 = 0, b2 = 0, b0 = 0;
    for (auto _ : state) {
        ZrMathUtil::CalcQuadratic(in, b1, b2, b0);
        benchmark::DoNotOptimize(b0);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QuadraticFit)->Apply(Sizes);

void BM_CubicFit(benchmark::State& state)
{
    const auto in = Calibration(static_cast<size_t>(state.range(0)));
    double b1 = 0, b2 = 0, b3 = 0, b0 = 0;
    for (auto _ : state) {
        // The constant term b0 goes last, after the three other coefficients, in the same order as
        // in the quadratic call.
        ZrMathUtil::CalcCubic(in, b1, b2, b3, b0);
        benchmark::DoNotOptimize(b0);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CubicFit)->Apply(Sizes);

void BM_Noise(benchmark::State& state)
{
    const auto in = Signal(static_cast<size_t>(state.range(0)));
    double p2p = 0, sixSigma = 0, astm = 0;
    for (auto _ : state) {
        // One call fills all three noise figures, so the time measured is that of the three
        // together, on a signal that includes peaks and spikes.
        ZrMathUtil::CalcNoise(in, static_cast<int>(in.size()), p2p, sixSigma, astm, 1, 0);
        benchmark::DoNotOptimize(astm);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Noise)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
