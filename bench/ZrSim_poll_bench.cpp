// Four simulated instruments polled every 100 ms over pseudo-terminals:
// exchange latency (median, 99th percentile) and the simulator's share of
// one CPU.
#include "testing/kit/ModbusCrc.h"
#include "tools/zrsim/client/ZrSimClient.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Returns the CPU time the process has used since it started, user and system together. Callers
// take it before and after a run and use the difference.
double CpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Cutting after the last ')' keeps a command name with blanks or parentheses from shifting the
    // fields; the first word left is field 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string f;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14)
            utime = std::stoul(f);
        if (i == 15)
            stime = std::stoul(f);
    }
    // The kernel counts in ticks: with 100 ticks per second, 250 ticks become 2.5 s.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Polls one module's detector block every 100 ms; latencies in µs.
void Poll(const std::string& path, Clock::time_point end, std::vector<double>& latencies)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    tcgetattr(fd, &tio);
    // Without raw mode the terminal layer could echo or alter bytes of the binary frames, or hold
    // them back until a line end.
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    // Function 4 from register 0x1770, which is 6000, for 0x0C = 12 registers. The frame is the
    // same for each exchange, so its CRC is computed once, outside the timed part.
    const auto request = WithCrc({0x01, 0x04, 0x17, 0x70, 0x00, 0x0C});
    auto next = Clock::now();
    while (Clock::now() < end) {
        const auto t0 = Clock::now();
        if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
            break;
        size_t got = 0;
        unsigned char buf[64];
        // Twelve registers make 24 data bytes, plus address, function, byte count and two CRC
        // bytes: 29. Only the number of bytes is tracked, so each read may overwrite buf.
        while (got < 29) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0)
                break;
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        // The time is taken before the sleep, so a latency covers the write and the wait for the
        // answer but not the pause between polls.
        latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        // The deadline moves in fixed steps, so the exchange time does not stretch the 100 ms
        // period.
        next += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(next);
    }
    close(fd);
}

void BM_FourInstrumentsPolled(benchmark::State& state)
{
    char name[] = "/tmp/zrsim-bench-XXXXXX";
    // mkstemp creates the file and writes the real name over the X characters, so name must be a
    // writable array; the simulator and unlink then use it.
    const int fd = mkstemp(name);
    const std::string scenario = R"({"modules": [
        {"id": "a", "model": "VQ7"}, {"id": "b", "model": "VQ7"},
        {"id": "c", "model": "VQ7"}, {"id": "d", "model": "VQ7"}]})";
    (void)!write(fd, scenario.data(), scenario.size());
    close(fd);
    ZrSimProcess sim;
    if (!sim.Start(name)) {
        state.SkipWithError(sim.Error().c_str());
        unlink(name);
        return;
    }
    std::vector<double> all;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpu0 = CpuSeconds(sim.Pid());
        const auto t0 = Clock::now();
        // Ten seconds at one poll per 100 ms give about 100 exchanges per instrument, 400 in all.
        const auto end = t0 + std::chrono::seconds(10);
        std::vector<std::vector<double>> lat(4);
        std::vector<std::thread> pollers;
        // std::thread copies its arguments, so the result vector has to go in through std::ref.
        // lat is sized beforehand and outlives the joins, which keeps those references valid.
        for (int i = 0; i < 4; ++i)
            pollers.emplace_back(Poll, sim.Modules()[i].pty, end, std::ref(lat[i]));
        for (auto& t : pollers)
            t.join();
        wall += std::chrono::duration<double>(Clock::now() - t0).count();
        cpu += CpuSeconds(sim.Pid()) - cpu0;
        // The pollers have been joined by now, so their results can be merged without a lock.
        for (const auto& l : lat)
            all.insert(all.end(), l.begin(), l.end());
    }
    std::sort(all.begin(), all.end());
    if (!all.empty()) {
        state.counters["median_us"] = all[all.size() / 2];
        // With 400 sorted latencies this picks index 396, while the median above is index 200.
        state.counters["p99_us"] = all[std::min(all.size() - 1, all.size() * 99 / 100)];
        state.counters["exchanges"] = static_cast<double>(all.size());
    }
    // 100 means one core fully busy; a simulator working in several threads could go above that.
    state.counters["sim_cpu_pct"] = wall > 0 ? 100.0 * cpu / wall : 0;
    sim.Stop();
    unlink(name);
}
BENCHMARK(BM_FourInstrumentsPolled)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
