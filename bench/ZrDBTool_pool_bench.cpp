// Rows inserted per second and a 10^6-double blob stored and read back,
// through the pool and, as the reference, the same statements through the
// plain `mariadb` client (one process per batch) and the bare client
// library on one connection. Runs on a server of its own (scripts/db).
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
// Single-row inserts per second of the bare client library, measured first:
// the pool's figure is shown as a share of it.
double g_libraryInsertRate = 0;

double RatePerSecond(int64_t items, std::chrono::steady_clock::time_point start)
{
    const std::chrono::duration<double> s = std::chrono::steady_clock::now() - start;
    return s.count() > 0 ? items / s.count() : 0;
}
constexpr int kBatch = 500;        // statements per client process
constexpr int kBlobDoubles = 1000000;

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

void BM_PoolInsertSingleRow(benchmark::State& state)
{
    Truncate();
    int i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (Pool().Insert("insert into tb_dbprobe(Name, Value) values(?, ?)", {"row", i++}) <= 0)
            state.SkipWithError("insert failed");
    const double rate = RatePerSecond(state.iterations(), start);
    state.SetItemsProcessed(state.iterations());
    if (g_libraryInsertRate > 0)
        state.counters["of_library"] = rate / g_libraryInsertRate;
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

// The bare client library on one connection: what the pool adds is the
// ping per hand-out, the parameter escaping and the id query.
void BM_LibraryInsertSingleRow(benchmark::State& state)
{
    Truncate();
    DBConnect* c = Pool().GetConnect();
    if (!c) {
        state.SkipWithError("no connection");
        return;
    }
    int i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::string sql = SingleRow(i++);
        if (mysql_real_query(&c->m_mysql, sql.data(), sql.size()) != 0)
            state.SkipWithError("insert failed");
    }
    g_libraryInsertRate = RatePerSecond(state.iterations(), start);
    c->m_busy = false;
    state.SetItemsProcessed(state.iterations());
}

void BM_PoolBlobRoundTrip(benchmark::State& state)
{
    Truncate();
    std::vector<double> points = Points();
    const size_t bytes = points.size() * sizeof(double);
    int id = Pool().Insert("insert into tb_dbprobe(Name) values('blob')");
    for (auto _ : state) {
        if (!Pool().Do("update tb_dbprobe set Data = ? where ID = ?",
                       {ZrDBParam::Blob(points.data(), bytes), id})) {
            state.SkipWithError("store failed");
            break;
        }
        char** data = nullptr;
        Pool().MallocBlob(1, data);
        std::vector<unsigned long> lengths;
        if (!Pool().QueryBlob("select Data from tb_dbprobe where ID = ?", {id}, 1, data, &lengths) ||
            lengths.size() != 1 || lengths[0] != bytes || std::memcmp(data[0], points.data(), bytes) != 0)
            state.SkipWithError("read back differs");
        Pool().FreeBlob(1, data);
    }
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

BENCHMARK(BM_LibraryInsertSingleRow)->UseRealTime();
// Counter of_library: the pool's rate as a share of the library's.
BENCHMARK(BM_PoolInsertSingleRow)->UseRealTime();
BENCHMARK(BM_ClientInsertSingleRow)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolInsertMultiRow)->Arg(100)->UseRealTime();
BENCHMARK(BM_ClientInsertMultiRow)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolBlobRoundTrip)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientBlobRoundTrip)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchdb::Main(argc, argv, __FILE__, [](TestServer& server) {
        g_server = &server;
        return true;
    });
}
