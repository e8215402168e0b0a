// Four simulated detectors acquiring at 100 Hz with the clock at 10x, read
// the way a host reads the run buffer (count, then windows of 60 points,
// every 100 ms over a pty): points lost (must be 0) and the simulator's
// share of one CPU.
#include "testing/kit/ModbusCrc.h"
#include "tools/zrsim/client/ZrSimClient.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Adds up the user and system CPU time the process has used so far, all its threads included, as
// the kernel reports it in its stat file. The value moves in whole clock ticks, so it only means
// something as a difference over a long span.
double CpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or a ')', so splitting
    // starts after the last one. Skipping the ')' and the blank makes the state letter, field 3,
    // the first word read.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string f;
    unsigned long ticks = 0;
    // i follows the kernel's own field numbers: 14 is user time and 15 system time, both in ticks.
    for (int i = 3; i <= 15 && fields >> f; ++i)
        if (i == 14 || i == 15)
            ticks += std::stoul(f);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One FC04 exchange; the register values, empty on failure.
std::vector<uint16_t> Read(int fd, int start, int count)
{
    // The start address goes out high byte first: 6300 is 0x189C, sent as 0x18, 0x9C. The count
    // has only its low byte filled in, so it must stay below 256; the largest used here is 120.
    const auto req = WithCrc({0x01, 0x04, static_cast<unsigned char>(start >> 8), static_cast<unsigned char>(start),
                              0x00, static_cast<unsigned char>(count)});
    if (write(fd, req.data(), req.size()) != static_cast<ssize_t>(req.size()))
        return {};
    std::vector<unsigned char> a;
    // Five bytes surround the data: address, function, byte count and two of CRC. For 120
    // registers that makes 245 bytes.
    const size_t want = 5 + 2 * static_cast<size_t>(count);
    // A pty may hand over an answer in pieces, so bytes are gathered until the full length is
    // there. Two seconds of silence end the attempt.
    while (a.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0)
            return {};
        unsigned char buf[512];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return {};
        a.insert(a.end(), buf, buf + n);
    }
    std::vector<uint16_t> v;
    for (int i = 0; i < count; ++i)
        v.push_back(static_cast<uint16_t>(a[3 + 2 * i] << 8 | a[4 + 2 * i]));
    return v;
}

// Reads every point of the run until end; returns the points collected and
// the count the instrument reports at the end.
std::pair<long long, long long> Acquire(const std::string& path, Clock::time_point end)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    tcgetattr(fd, &tio);
    // Raw mode keeps the terminal layer from echoing, translating or line-buffering the binary
    // frames.
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    long long next = 0, count = 0;
    auto tick = Clock::now();
    for (bool last = false; !last;) {
        // The clock is checked before the reads, so one complete pass still runs after end and
        // picks up the points of the last interval.
        last = Clock::now() >= end;
        const auto st = Read(fd, 6300, 2);
        // The count spans two registers, high word first: 0x0001 and 0x86A0 give 100000. After a
        // failed read the previous count stands.
        if (st.size() == 2)
            count = static_cast<long long>(st[0]) << 16 | st[1];
        while (next < count) {
            // A window is cut at 60 points, at the newest point and at the end of the 25000-point
            // ring. With next at 24980 and count at 25100 it takes 20 points, and the following
            // window starts again at slot 0.
            const int n = static_cast<int>(std::min<long long>({60, count - next, 25000 - next % 25000}));
            // Each point fills two registers, so slot 24999 ends at register 59999. On a failed
            // read next stays put, and the same window is asked for again at the next tick.
            if (Read(fd, 10000 + 2 * static_cast<int>(next % 25000), 2 * n).size() != static_cast<size_t>(2 * n))
                break;
            next += n;
        }
        // Stepping the deadline instead of sleeping for a fixed time keeps the read time from
        // adding to the period.
        tick += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(tick);
    }
    close(fd);
    return {next, count};
}

void BM_FourDetectorsAt100HzSpeed10(benchmark::State& state)
{
    char name[] = "/tmp/zrsim-bench-XXXXXX";
    const int fd = mkstemp(name);
    const std::string scenario = R"({"modules": [
        {"id": "a", "model": "ZRUV6"}, {"id": "b", "model": "ZRUV6"},
        {"id": "c", "model": "ZRUV6"}, {"id": "d", "model": "ZRUV6"}]})";
    (void)!write(fd, scenario.data(), scenario.size());
    close(fd);
    ZrSimProcess sim;
    if (!sim.Start(name, {"--speed", "10"})) {
        state.SkipWithError(sim.Error().c_str());
        unlink(name);
        return;
    }
    long long lost = 0, points = 0;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        for (const char* id : {"a", "b", "c", "d"}) {
            sim.Command(std::string("set ") + id + " 5300 100");
            sim.Command(std::string("set ") + id + " 5301 1");
        }
        const double cpu0 = CpuSeconds(sim.Pid());
        const auto t0 = Clock::now();
        // At 100 Hz this is about 20,000 points per detector.
        const auto end = t0 + std::chrono::seconds(20); // 200 simulated seconds
        std::vector<std::pair<long long, long long>> got(4);
        std::vector<std::thread> hosts;
        // i is captured by value because the loop goes on changing it. Each thread writes only its
        // own element of got, which is never resized, so no lock is needed.
        for (int i = 0; i < 4; ++i)
            hosts.emplace_back([&, i] { got[i] = Acquire(sim.Modules()[i].pty, end); });
        for (auto& t : hosts)
            t.join();
        wall += std::chrono::duration<double>(Clock::now() - t0).count();
        cpu += CpuSeconds(sim.Pid()) - cpu0;
        for (const auto& [collected, reported] : got) {
            points += collected;
            // Both numbers come from the same host, so the difference is what the instrument had
            // counted but the host never fetched.
            lost += reported - collected;
        }
    }
    state.counters["points"] = static_cast<double>(points);
    state.counters["points_lost"] = static_cast<double>(lost);
    state.counters["sim_cpu_pct"] = wall > 0 ? 100.0 * cpu / wall : 0;
    sim.Stop();
    unlink(name);
}
// One iteration is enough, as the body runs for a fixed 20 seconds. Real time is used because the
// main thread mostly waits in join.
BENCHMARK(BM_FourDetectorsAt100HzSpeed10)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
