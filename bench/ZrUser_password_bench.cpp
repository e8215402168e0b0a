// What a login costs in password hashing, and the text and rights lookups
// every recorded operation makes.
#include "ZrUser/DBTool/ZrPassword.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

#include <benchmark/benchmark.h>

// Each iteration computes a complete hash, the cost of setting a password.
static void BM_PasswordHash(benchmark::State& state)
{
    std::string stored;
    for (auto _ : state) {
        ZrPassword::Hash("Correct-Horse-7", stored);
        benchmark::DoNotOptimize(stored);
    }
}
BENCHMARK(BM_PasswordHash)->Unit(benchmark::kMillisecond);

static void BM_PasswordVerify(benchmark::State& state)
{
    std::string stored;
    // Hashed once before the loop, so only the check is timed.
    ZrPassword::Hash("Correct-Horse-7", stored);
    // The password checked differs from the stored one in its last character, so this measures a
    // refused login.
    for (auto _ : state)
        benchmark::DoNotOptimize(ZrPassword::Verify("Correct-Horse-8", stored));
}
BENCHMARK(BM_PasswordVerify)->Unit(benchmark::kMillisecond);

static void BM_ModuleText(benchmark::State& state)
{
    int module = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZrUserRight::GetModuleText(module));
        // Steps through modules 0 to 14 and starts over, so the time is an average over them.
        module = (module + 1) % 15;
    }
}
BENCHMARK(BM_ModuleText);

static void BM_ArchiveRight(benchmark::State& state)
{
    // The flag is static state shared by the whole process, so it is set outside the timed loop
    // and cleared again afterwards.
    ZrUserRight::SetArchived(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZrUserRight::IsCanOperate(9, RIGHT_VIEW));
    ZrUserRight::SetArchived(false);
}
BENCHMARK(BM_ArchiveRight);

BENCHMARK_MAIN();
