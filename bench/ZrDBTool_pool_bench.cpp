// Rows inserted per second and a 10^6-double blob stored and read back,
// through the pool and, as the references, the same statements through the
// plain `mariadb` client (one process per batch) and the bare client
// library on one connection (run in the same iterations as the pool's).
// Runs on a server of its own (scripts/db).
#include "bench/BenchDatabase.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

TestServer* g_server = nullptr;
constexpr int kBatch = 500;        // statements per client process
constexpr int kBlobDoubles = 1000000;

using benchdb::Paired;
using benchdb::Pool;

void Truncate()
{
    Pool().Do("truncate table tb_dbprobe");
}

std::string SingleRow(int i)
{
    return "insert into tb_dbprobe(Name, Value) values('row', " + std::to_string(i) + ")";
}

std::string MultiRow(int rows, int base)
{
    std::string sql = "insert into tb_dbprobe(Name, Value) values";
    for (int i = 0; i < rows; ++i)
        sql += (i ? ",('row', " : "('row', ") + std::to_string(base + i) + ")";
    return sql;
}

// Runs the mariadb client on a file of statements; its output is dropped.
bool RunClient(const std::string& file)
{
    std::string defaults = "--defaults-file=" + g_server->ServerDir() + "/user.cnf";
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(file.c_str(), O_RDONLY);
        int out = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(out, 1);
        execlp("mariadb", "mariadb", defaults.c_str(), "--batch", "--raw", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string WriteFile(const std::string& name, const std::string& text)
{
    std::string path = g_server->ServerDir() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

std::vector<double> Points()
{
    std::vector<double> points(kBlobDoubles);
    std::mt19937_64 rng(7);
    for (auto& p : points)
        p = std::uniform_real_distribution<double>(-1.0, 1000.0)(rng);
    return points;
}

// Each iteration inserts one row through the pool and one through the bare
// client library on a held connection (the order alternating).
void BM_PoolInsertSingleRow(benchmark::State& state)
{
    Truncate();
    benchdb::HeldConnect c;
    if (!c.Ok()) {
        state.SkipWithError("no connection");
        return;
    }
    Paired paired;
    int i = 0;
    for (auto _ : state) {
        const int own = i++;
        const std::string sql = SingleRow(i++);
        if (!paired.Time(
                state,
                [&] { return Pool().Insert("insert into tb_dbprobe(Name, Value) values(?, ?)", {"row", own}) > 0; },
                [&] { return mysql_real_query(c.Get(), sql.data(), sql.size()) == 0; })) {
            state.SkipWithError("insert failed");
            break;
        }
    }
    paired.Report(state, "of_library");
    state.SetItemsProcessed(state.iterations());
}

void BM_PoolInsertMultiRow(benchmark::State& state)
{
    Truncate();
    const int rows = static_cast<int>(state.range(0));
    std::string sql = "insert into tb_dbprobe(Name, Value) values";
    for (int i = 0; i < rows; ++i)
        sql += i ? ",(?, ?)" : "(?, ?)";
    int base = 0;
    for (auto _ : state) {
        ZrDBParams params;
        params.reserve(2 * rows);
        for (int i = 0; i < rows; ++i) {
            params.emplace_back("row");
            params.emplace_back(base + i);
        }
        base += rows;
        if (!Pool().Do(sql, params))
            state.SkipWithError("insert failed");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_ClientInsertSingleRow(benchmark::State& state)
{
    Truncate();
    std::string text;
    for (int i = 0; i < kBatch; ++i)
        text += SingleRow(i) + ";\n";
    std::string file = WriteFile("single.sql", text);
    for (auto _ : state)
        if (!RunClient(file))
            state.SkipWithError("mariadb failed");
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_ClientInsertMultiRow(benchmark::State& state)
{
    Truncate();
    const int rows = static_cast<int>(state.range(0));
    const int statements = kBatch / 10;
    std::string text;
    for (int s = 0; s < statements; ++s)
        text += MultiRow(rows, s * rows) + ";\n";
    std::string file = WriteFile("multi.sql", text);
    for (auto _ : state)
        if (!RunClient(file))
            state.SkipWithError("mariadb failed");
    state.SetItemsProcessed(state.iterations() * statements * rows);
}

// Each iteration stores the blob through the pool's generic path and reads
// it back, and does the same on another row through a prepared statement
// of the bare library with the blob as a binary parameter (the order
// alternating). Both series change every round, so no write finds the bytes
// it stores already there. The pool writes from the caller's buffer, as the
// reference does.
void BM_PoolBlobRoundTrip(benchmark::State& state)
{
    Truncate();
    std::vector<double> points = Points();
    std::vector<double> refPoints = Points();
    const size_t bytes = points.size() * sizeof(double);
    const int id = Pool().Insert("insert into tb_dbprobe(Name) values('blob')");
    const int refId = Pool().Insert("insert into tb_dbprobe(Name) values('reference')");
    benchdb::HeldConnect c;
    benchdb::Statement store(c.Get(), "update tb_dbprobe set Data = ? where ID = ?");
    benchdb::Statement load(c.Get(), "select Data from tb_dbprobe where ID = ?");
    if (id <= 0 || refId <= 0 || !c.Ok() || !store.Ok() || !load.Ok()) {
        state.SkipWithError("no statement");
        return;
    }
    std::vector<char> back(bytes);
    // The writes' share of the round trips.
    benchdb::Clock::duration writing{};
    benchdb::Clock::duration refWriting{};
    Paired paired;
    double round = 0;
    for (auto _ : state) {
        round += 1;
        for (size_t k = 0; k < points.size(); ++k) {
            points[k] += round;
            refPoints[k] -= round;
        }
        bool same = false;
        bool refSame = false;
        const bool ok = paired.Time(
            state,
            [&] {
                const auto start = benchdb::Clock::now();
                if (!Pool().Do("update tb_dbprobe set Data = ? where ID = ?",
                               {ZrDBParam::BlobView(points.data(), bytes), id}))
                    return false;
                writing += benchdb::Clock::now() - start;
                char** data = nullptr;
                Pool().MallocBlob(1, data);
                std::vector<unsigned long> lengths;
                const bool read =
                    Pool().QueryBlob("select Data from tb_dbprobe where ID = ?", {id}, 1, data, &lengths);
                same = read && lengths.size() == 1 && lengths[0] == bytes &&
                       std::memcmp(data[0], points.data(), bytes) == 0;
                Pool().FreeBlob(1, data);
                return read;
            },
            [&] {
                size_t length = 0;
                const auto start = benchdb::Clock::now();
                const bool stored = store.Execute({benchdb::Value::Blob(refPoints.data(), bytes), refId});
                refWriting += benchdb::Clock::now() - start;
                const bool done =
                    stored &&
                    load.Query({refId}, [](const std::vector<std::string>&) {},
                               [&](unsigned, size_t n) {
                                   length = n;
                                   return n == bytes ? back.data() : nullptr;
                               });
                refSame = done && length == bytes && std::memcmp(back.data(), refPoints.data(), bytes) == 0;
                return done;
            });
        if (!ok || !same || !refSame) {
            state.SkipWithError("read back differs");
            break;
        }
    }
    paired.Report(state, "of_library");
    state.counters["write_ms"] = benchdb::PerIteration(state, writing) * 1000;
    state.counters["reference_write_ms"] = benchdb::PerIteration(state, refWriting) * 1000;
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(bytes));
}

void BM_ClientBlobRoundTrip(benchmark::State& state)
{
    Truncate();
    std::vector<double> points = Points();
    const size_t bytes = points.size() * sizeof(double);
    int id = Pool().Insert("insert into tb_dbprobe(Name) values('blob')");
    static const char hex[] = "0123456789ABCDEF";
    std::string text = "update tb_dbprobe set Data = X'";
    text.reserve(2 * bytes + 200);
    const auto* p = reinterpret_cast<const unsigned char*>(points.data());
    for (size_t i = 0; i < bytes; ++i) {
        text += hex[p[i] >> 4];
        text += hex[p[i] & 15];
    }
    text += "' where ID = " + std::to_string(id) + ";\nselect Data from tb_dbprobe where ID = " +
            std::to_string(id) + ";\n";
    std::string file = WriteFile("blob.sql", text);
    for (auto _ : state)
        if (!RunClient(file))
            state.SkipWithError("mariadb failed");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(bytes));
}

} // namespace

// Counter of_library: the median of the iterations' ratios of the pool's
// time to the bare library's.
BENCHMARK(BM_PoolInsertSingleRow)->UseManualTime();
BENCHMARK(BM_ClientInsertSingleRow)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolInsertMultiRow)->Arg(100)->UseRealTime();
BENCHMARK(BM_ClientInsertMultiRow)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolBlobRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ClientBlobRoundTrip)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchdb::Main(argc, argv, __FILE__, [](TestServer& server) {
        g_server = &server;
        return true;
    });
}
