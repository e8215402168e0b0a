#pragma once
// What a database benchmark shares: a server of its own with the schema
// loaded and the pool connected to it, and the bare client library's
// prepared statements as the reference the store is measured against.
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "testing/TestServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace benchdb {

inline ZrDBPool_MySql& Pool() { return ZrDBPool_MySql::GetInstance(); }

using Clock = std::chrono::steady_clock;

// Mean seconds per iteration of the time summed in `total`.
inline double PerIteration(const benchmark::State& state, Clock::duration total)
{
    return std::chrono::duration<double>(total).count() / std::max<int64_t>(1, state.iterations());
}

// The median of the values (0 for none): one spike of the machine moves it
// little.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename F>
Clock::duration Timed(F&& f, bool& ok)
{
    const auto start = Clock::now();
    ok = f();
    return Clock::now() - start;
}

// "of_reference": this benchmark's mean time per iteration over the mean of
// a reference measured by another benchmark (seconds per iteration). Paired
// below is the sounder ratio; this one serves references that cannot run in
// the same iteration (a window's set-up).
inline void Ratio(benchmark::State& state, Clock::duration total, double reference)
{
    if (reference > 0 && state.iterations() > 0)
        state.counters["of_reference"] = PerIteration(state, total) / reference;
}

// Times of the measured runs and their reference's, taken in turn in the
// same iterations so that both meet the same machine load (register the
// benchmark with UseManualTime: the iteration's time is the measured run's).
class Paired {
public:
    // Runs own and reference once each and adds their times; false when
    // either failed. The run that goes first meets what the untimed setup
    // left behind (cold caches), so the order alternates.
    template <typename Own, typename Reference>
    bool Time(benchmark::State& state, Own&& own, Reference&& reference)
    {
        bool ok = false;
        bool refOk = false;
        Clock::duration ownTime{};
        Clock::duration refTime{};
        if (OwnFirst()) {
            ownTime = Timed(own, ok);
            refTime = Timed(reference, refOk);
        } else {
            refTime = Timed(reference, refOk);
            ownTime = Timed(own, ok);
        }
        Add(state, ownTime, refTime);
        return ok && refOk;
    }

    // For runs that need steps between them outside the timing: whether
    // own goes first this time, then Add with both times.
    bool OwnFirst() { return m_runs++ % 2 == 0; }
    void Add(benchmark::State& state, Clock::duration own, Clock::duration reference)
    {
        state.SetIterationTime(std::chrono::duration<double>(own).count());
        m_own += own;
        m_reference += reference;
        if (reference.count() > 0)
            m_ratios.push_back(std::chrono::duration<double>(own).count()
                               / std::chrono::duration<double>(reference).count());
    }

    // `name` (default "of_reference"): the median of the iterations' ratios
    // of own to reference (a spike of the machine moves it little);
    // "<name>_summed": the summed times' ratio; "reference_ms": the
    // reference's mean.
    void Report(benchmark::State& state, const std::string& name = "of_reference")
    {
        if (m_reference.count() <= 0 || m_ratios.empty())
            return;
        state.counters[name + "_summed"] = std::chrono::duration<double>(m_own).count()
            / std::chrono::duration<double>(m_reference).count();
        state.counters[name] = Median(m_ratios);
        state.counters["reference_ms"] =
            std::chrono::duration<double, std::milli>(m_reference).count() / m_ratios.size();
    }

private:
    Clock::duration m_own{};
    Clock::duration m_reference{};
    std::vector<double> m_ratios;
    size_t m_runs = 0;
};

// Starts a server, loads the schema, points the pool at it and runs the
// registered benchmarks; `prepare` runs once the pool is connected,
// `finish` after the benchmarks while the pool still is (to give back what
// they hold of it).
inline int Main(int argc, char** argv, const char* sourceFile,
                const std::function<bool(TestServer&)>& prepare = {},
                const std::function<void()>& finish = {})
{
    if (!std::getenv("ORVEL_SOURCE_DIR")) {
        std::string src = std::filesystem::path(sourceFile).parent_path().parent_path().string();
        setenv("ORVEL_SOURCE_DIR", src.c_str(), 1);
    }
    benchmark::Initialize(&argc, argv);
    TestServer server;
    if (!server.Ok() || !server.Load()) {
        std::fprintf(stderr, "no server: %s\n", server.Error().c_str());
        return 1;
    }
    setenv("ORVEL_APP_DIR", server.AppDir().c_str(), 1);
    if (!Pool().InitConnect()) {
        std::fprintf(stderr, "the pool cannot connect\n");
        return 1;
    }
    if (prepare && !prepare(server)) {
        std::fprintf(stderr, "the benchmark's data could not be prepared\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finish)
        finish();
    ZrDBPool_MySql::Release();
    return 0;
}

// One connection of the pool held for the bare library.
class HeldConnect {
public:
    HeldConnect() : m_c(Pool().GetConnect()) {}
    ~HeldConnect()
    {
        if (m_c)
            m_c->m_busy = false;
    }
    HeldConnect(const HeldConnect&) = delete;
    HeldConnect& operator=(const HeldConnect&) = delete;
    bool Ok() const { return m_c != nullptr; }
    MYSQL* Get() { return &m_c->m_mysql; }

private:
    DBConnect* m_c;
};

// A parameter as the library binds it: an integer, a text or a blob.
struct Value {
    Value(long long v) : type(MYSQL_TYPE_LONGLONG), i(v) {}
    Value(int v) : type(MYSQL_TYPE_LONGLONG), i(v) {}
    Value(std::string v) : type(MYSQL_TYPE_STRING), text(std::move(v)) {}
    Value(const char* v) : type(MYSQL_TYPE_STRING), text(v) {}
    static Value Blob(const void* p, size_t n)
    {
        Value v(0);
        v.type = MYSQL_TYPE_BLOB;
        v.data = p;
        v.size = n;
        return v;
    }
    enum_field_types type;
    long long i = 0;
    std::string text;
    const void* data = nullptr;
    size_t size = 0;
};

// A prepared statement of the bare library: executed with bound values,
// its rows fetched value by value.
class Statement {
public:
    Statement(MYSQL* mysql, const std::string& sql) : m_stmt(mysql_stmt_init(mysql))
    {
        m_ok = m_stmt && mysql_stmt_prepare(m_stmt, sql.data(), sql.size()) == 0;
    }
    ~Statement()
    {
        if (m_stmt)
            mysql_stmt_close(m_stmt);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_ok; }
    const char* Error() const { return m_stmt ? mysql_stmt_error(m_stmt) : "no statement"; }

    bool Execute(const std::vector<Value>& values)
    {
        if (!m_ok)
            return false;
        std::vector<MYSQL_BIND> binds(values.size());
        std::vector<unsigned long> lengths(values.size());
        for (size_t k = 0; k < values.size(); ++k) {
            const Value& v = values[k];
            MYSQL_BIND& b = binds[k];
            std::memset(&b, 0, sizeof b);
            b.buffer_type = v.type;
            if (v.type == MYSQL_TYPE_LONGLONG) {
                b.buffer = const_cast<long long*>(&v.i);
            } else {
                const void* p = v.type == MYSQL_TYPE_BLOB ? v.data : v.text.data();
                lengths[k] = v.type == MYSQL_TYPE_BLOB ? v.size : v.text.size();
                b.buffer = const_cast<void*>(p);
                b.buffer_length = lengths[k];
                b.length = &lengths[k];
            }
        }
        return (values.empty() || mysql_stmt_bind_param(m_stmt, binds.data()) == 0) &&
               mysql_stmt_execute(m_stmt) == 0;
    }

    // Where a value goes instead of its column's string: a buffer of the
    // value's length, or null for the string.
    using Place = std::function<char*(unsigned column, size_t length)>;

    // Executes, then hands every row to `row` as its columns' bytes. Each
    // value is fetched by its length (unbuffered, straight into its string,
    // or into the buffer `place` gives for it; its string then stays empty).
    bool Query(const std::vector<Value>& values,
               const std::function<void(const std::vector<std::string>&)>& row,
               const Place& place = {})
    {
        if (!Execute(values))
            return false;
        MYSQL_RES* meta = mysql_stmt_result_metadata(m_stmt);
        if (!meta)
            return false;
        const unsigned n = mysql_num_fields(meta);
        mysql_free_result(meta);
        std::vector<MYSQL_BIND> binds(n);
        std::vector<unsigned long> lengths(n);
        std::vector<my_bool> nulls(n);
        for (unsigned k = 0; k < n; ++k) {
            std::memset(&binds[k], 0, sizeof binds[k]);
            binds[k].buffer_type = MYSQL_TYPE_STRING;
            binds[k].length = &lengths[k];
            binds[k].is_null = &nulls[k];
        }
        bool ok = mysql_stmt_bind_result(m_stmt, binds.data()) == 0;
        std::vector<std::string> columns(n);
        int rc = 0;
        while (ok && ((rc = mysql_stmt_fetch(m_stmt)) == 0 || rc == MYSQL_DATA_TRUNCATED)) {
            for (unsigned k = 0; k < n && ok; ++k) {
                const size_t length = nulls[k] ? 0 : lengths[k];
                char* to = place && length > 0 ? place(k, length) : nullptr;
                columns[k].resize(to ? 0 : length);
                if (!to && columns[k].empty())
                    continue;
                MYSQL_BIND b;
                std::memset(&b, 0, sizeof b);
                b.buffer_type = MYSQL_TYPE_STRING;
                b.buffer = to ? to : columns[k].data();
                b.buffer_length = length;
                ok = mysql_stmt_fetch_column(m_stmt, &b, k, 0) == 0;
            }
            if (ok)
                row(columns);
        }
        mysql_stmt_free_result(m_stmt);
        return ok && rc == MYSQL_NO_DATA;
    }

private:
    MYSQL_STMT* m_stmt;
    bool m_ok = false;
};

} // namespace benchdb
