// CRC-16/Modbus and the check byte over 10^3 .. 10^6 bytes: linear cost.
#include <benchmark/benchmark.h>

#include <vector>

#include "ZrTool/ZrTool/VerifyTool.h"

namespace {

// Fills a buffer with a repeatable pattern, so runs are comparable. As 131 is odd, any 256 bytes
// in a row hold each byte value once; the first are 7, 138, 13.
std::vector<unsigned char> Data(size_t n)
{
    std::vector<unsigned char> data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = static_cast<unsigned char>(i * 131 + 7);
    return data;
}

// GetCrc takes its length as a 16-bit count, so larger inputs are checked
// in frames of at most 65,535 bytes, as a protocol would send them.
void BM_Crc(benchmark::State& state)
{
    auto data = Data(static_cast<size_t>(state.range(0)));
    VerifyTool tool;
    for (auto _ : state) {
        int crc = 0;
        // 1,000,000 bytes become 15 full frames and a last one of 16,975 bytes.
        for (size_t at = 0; at < data.size(); at += 65535) {
            const size_t length = std::min<size_t>(65535, data.size() - at);
            // The XOR only folds the frame results into one value to keep; it is not the CRC of
            // the whole buffer.
            crc ^= tool.GetCrc(data.data() + at, static_cast<int>(length));
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN);

// Unlike the CRC benchmark, this hands over the whole buffer in one call, up to 10^6 bytes.
void BM_Lrc(benchmark::State& state)
{
    auto data = Data(static_cast<size_t>(state.range(0)));
    VerifyTool tool;
    for (auto _ : state)
        benchmark::DoNotOptimize(tool.GetLrc(data.data(), static_cast<int>(data.size())));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Lrc)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN);

// Modbus answers checked one after another: 10^6 bytes as 256-byte frames.
void BM_VerifyFrames(benchmark::State& state)
{
    // The division rounds down: 1000 bytes give 3 frames, 1,000,000 give 3906. The throughput
    // below therefore counts frames * 256 bytes, not the requested size.
    const size_t frames = static_cast<size_t>(state.range(0)) / 256;
    VerifyTool tool;
    std::vector<std::vector<unsigned char>> answers;
    for (size_t f = 0; f < frames; ++f) {
        auto frame = Data(254);
        // A different first byte gives neighbouring frames different contents and CRCs; the values
        // repeat after 256 frames.
        frame[0] = static_cast<unsigned char>(f);
        const int crc = tool.GetCrc(frame.data(), 254);
        // The two CRC bytes, high byte first, bring the 254 bytes to the 256 that Verify is given.
        // All this happens before the timed loop.
        frame.push_back(static_cast<unsigned char>(crc >> 8));
        frame.push_back(static_cast<unsigned char>(crc & 0xFF));
        answers.push_back(frame);
    }
    for (auto _ : state) {
        int accepted = 0;
        for (auto& a : answers)
            accepted += tool.Verify(nullptr, 0, a.data(), 256);
        benchmark::DoNotOptimize(accepted);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frames * 256));
}
BENCHMARK(BM_VerifyFrames)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
