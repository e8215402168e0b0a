// Lines logged per second, each line flushed to its file as it is written.
#include "ZrTool/ZrTool/ZrLog.h"
#include "testing/kit/TempAppFolder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct BenchLog;

// The log files go to a scratch application folder, removed at exit.
TempAppFolder g_appDir("zrlog-bench");

void BM_LogLine(benchmark::State& state)
{
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    int i = 0;
    for (auto _ : state)
        ZRLOG(BenchLog, "BenchLog", INFO) << "line " << ++i << " " << text;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLine)->Arg(40)->Arg(400)->Threads(1)->Threads(8)->UseRealTime();

// A WARNING line goes to two files.
void BM_LogWarningFanOut(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
        ZRLOG(BenchLog, "BenchLog", WARNING) << "warning " << ++i;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogWarningFanOut)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
