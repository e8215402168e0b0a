// A day in the lab as a benchmark: the workstation's end-to-end test (log
// in, run three standards and two samples on the simulator with the process
// clock scaled, reprocess, calibrate, report, archive, log out, open the
// archive viewer) runs as a child program against a database server of its
// own. Counters: wall_s, the workstation process's CPU (workstation_cpu_s)
// and that of the programs it started (simulator, demo set-up, archive
// scripts: helpers_cpu_s).
#include "testing/TestServer.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef ORVEL_DAY_TEST
#define ORVEL_DAY_TEST ""
#endif

namespace {

TestServer* g_server = nullptr;

void BM_DayInTheLab(benchmark::State& state)
{
    const std::string usage = g_server->AppDir() + "/day-usage.txt";
    const std::string ini = g_server->AppDir() + "/db.ini";
    for (auto _ : state) {
        std::filesystem::remove(usage);
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("ORVEL_TEST_DB_INI", ini.c_str(), 1);
            setenv("ORVEL_DAY_USAGE", usage.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(ORVEL_DAY_TEST, ORVEL_DAY_TEST, "--gtest_filter=DayInTheLab.*", "--gtest_brief=1",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the day in the lab failed");
            return;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double self = 0, children = 0;
        std::ifstream in(usage);
        if (!(in >> self >> children)) {
            state.SkipWithError("the day wrote no usage");
            return;
        }
        state.SetIterationTime(wall);
        state.counters["wall_s"] = wall;
        state.counters["workstation_cpu_s"] = self;
        state.counters["helpers_cpu_s"] = children;
    }
}
BENCHMARK(BM_DayInTheLab)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("ORVEL_SOURCE_DIR")) {
        const std::string src = std::filesystem::path(__FILE__).parent_path().parent_path().string();
        setenv("ORVEL_SOURCE_DIR", src.c_str(), 1);
    }
    benchmark::Initialize(&argc, argv);
    TestServer server;
    if (!server.Ok()) {
        std::fprintf(stderr, "no server: %s\n", server.Error().c_str());
        return 1;
    }
    g_server = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
