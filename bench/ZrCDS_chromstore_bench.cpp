// A chromatogram of 360,000 points with 50 peaks stored (row, noise,
// peaks, data, finishing state) and loaded back in detail, each against the
// same bytes written and read in the same run by the bare client library
// with prepared statements and binary blob parameters (what this server can
// do): the reference store writes the rows the store wrote, the reference
// load reads every row the detail load reads. The measured runs take the
// store's (or load's) own time per iteration and run the reference in the
// same iteration (the order alternating), so both meet the same machine
// load; counters
// "of_reference" (the median of the iterations' ratios) and
// "of_reference_summed" (summed times) give the own time as a multiple of
// the reference's, "reference_ms" the reference's mean. The "SeriesOnly" pair is one series row alone (one
// statement, decoded into its node): the cost of the series' layout. Also
// the chromatogram list of 10,000 chromatograms, paired the same way.
#include "bench/BenchChromLoader.h"
#include "bench/BenchDatabase.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/ZrDBTool/ZrDBTransaction.h"
#include "ZrDBTool/db/ZrDBStatement.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

namespace {

using benchdb::Clock;
using benchdb::Pool;

constexpr int kPoints = 360000;
constexpr int kPeaks = 50;
constexpr int kListChroms = 10000;
// A sub-device's type (not the detector's): its series loads on its own.
constexpr int kSeriesMachineType = 5;

ZrDBTool& Store() { return ZrDBTool::GetInstance(); }

// The chromatogram both loads read.
std::string g_loadGuid;

std::vector<double> Values()
{
    std::vector<double> values(kPoints);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(i * 0.001) * 1e3 + i * 1e-9 + 1.0 / (i + 3);
    return values;
}

const std::vector<double>& Points()
{
    static const std::vector<double> points = Values();
    return points;
}

std::unique_ptr<IC_Chromatogram> MakeChrom(int machineType = kDetectorMachineType)
{
    auto chrom = std::make_unique<IC_Chromatogram>();
    chrom->m_guid = ZrTool::FormatGuid(ZrTool::NewGuid());
    chrom->SetHZ(100);
    chrom->SetDetailsLoaded(true);
    chrom->SetIds("P", "S", "T");
    chrom->SetCreateTime(1700000000);
    const GUID iface = ZrTool::NewGuid();
    for (double v : Points()) {
        ZrValueSmart value(v);
        chrom->AddCollectData(machineType, CValueSmart::Type_Double, "detector", value, iface);
    }
    return chrom;
}

std::vector<ZrPeak*> MakePeaks()
{
    std::vector<ZrPeak*> peaks;
    for (int i = 0; i < kPeaks; ++i) {
        const int apex = 1000 + i * 7000;
        const double time = 0.2 + i * 1.1666667;
        auto* p = new ZrPeak();
        p->AddFPoint(ZrFPoint(apex - 10, time - 0.05, 0.1, ZrFPoint::Start));
        p->AddFPoint(ZrFPoint(apex, time, 5.5, ZrFPoint::Apex));
        p->AddFPoint(ZrFPoint(apex + 10, time + 0.05, 0.2, ZrFPoint::End));
        p->Area = 100.0 + i;
        p->Height = 5.4;
        peaks.push_back(p);
    }
    return peaks;
}

void Truncate()
{
    for (const char* t : {"tb_chromatogram", "tb_chromdatas", "tb_peaks", "tb_peakFPoint",
                          "tb_noisedrift"})
        Pool().Do(std::string("truncate table ") + t);
}

// A finished run as the store keeps it: the row at the start, the peaks
// when integrated, the data and finishing state at the end.
bool StoreChrom(IC_Chromatogram* chrom)
{
    std::vector<ZrPeak*> peaks = MakePeaks();
    bool ok = Store().AddChrom(chrom) && Store().AddPeaks(chrom->m_guid, peaks);
    if (ok) {
        chrom->SetState(1);
        ok = Store().UpdateStopInfo(chrom);
    }
    for (ZrPeak* p : peaks)
        delete p;
    return ok;
}

// The rows of one table that a stored chromatogram owns, as stored: the
// columns (the row-number column left out, the server numbers anew) and
// each row's values, nullopt for SQL NULL.
struct TableRows {
    std::string table;
    std::vector<std::string> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
};

bool ReadRows(const std::string& table, const std::string& key, const std::string& guid,
              TableRows& out)
{
    out.table = table;
    ZrDBHeldConnect held(Pool());
    std::string error;
    return held.Ok()
        && ZrDBStatement::Query(
               held.Get(), "select * from " + table + " where " + key + " = ? order by 1", {guid},
               [&](const ZrDBRowView& r) {
                   if (out.columns.empty())
                       for (unsigned i = 0; i < r.Count(); ++i)
                           out.columns.emplace_back(r.Name(i));
                   auto& row = out.rows.emplace_back();
                   for (unsigned i = 0; i < r.Count(); ++i)
                       row.push_back(r.IsNull(i) ? std::nullopt
                                                 : std::optional<std::string>(r.Value(i)));
               },
               error);
}

bool IsBlobColumn(const std::string& column) { return column.rfind("datas", 0) == 0; }

// A prepared insert of all the rows of a table at once, its values bound
// in the binary protocol; the owner's GUID column takes the new GUID.
class RowWriter {
public:
    RowWriter(MYSQL* mysql, const TableRows& rows, const std::string& key)
        : m_rows(rows), m_stmt(mysql, Sql(rows, key, m_skip, m_key))
    {
    }
    bool Ok() const { return m_stmt.Ok(); }
    const char* Error() const { return m_stmt.Error(); }

    bool Write(const std::string& guid, const std::map<std::string, std::string>& replaced = {})
    {
        std::vector<benchdb::Value> values;
        for (const auto& row : m_rows.rows)
            for (size_t i = 0; i < row.size(); ++i) {
                const std::string& column = m_rows.columns[i];
                if (i == m_skip)
                    continue;
                if (i == m_key) {
                    values.emplace_back(guid);
                } else if (auto it = replaced.find(column); it != replaced.end()) {
                    values.emplace_back(it->second);
                } else if (!row[i]) {
                    benchdb::Value null("");
                    null.type = MYSQL_TYPE_NULL;
                    values.push_back(null);
                } else if (IsBlobColumn(column)) {
                    values.push_back(benchdb::Value::Blob(row[i]->data(), row[i]->size()));
                } else {
                    values.emplace_back(*row[i]);
                }
            }
        return m_stmt.Execute(values);
    }

private:
    static std::string Sql(const TableRows& rows, const std::string& key, size_t& skip,
                           size_t& keyIndex)
    {
        skip = keyIndex = rows.columns.size();
        std::string columns;
        size_t n = 0;
        for (size_t i = 0; i < rows.columns.size(); ++i) {
            if (rows.columns[i] == "ID") {
                skip = i;
                continue;
            }
            if (rows.columns[i] == key)
                keyIndex = i;
            columns += (n++ ? ", `" : "`") + rows.columns[i] + "`";
        }
        return "insert into " + rows.table + "(" + columns + ") values"
            + ZrDBMarkers(rows.rows.size(), n);
    }

    const TableRows& m_rows;
    size_t m_skip = 0;
    size_t m_key = 0;
    benchdb::Statement m_stmt;
};

bool Commit(MYSQL* mysql, bool ok)
{
    return ok ? mysql_commit(mysql) == 0 : (mysql_rollback(mysql), false);
}

using benchdb::Paired;

// The rows the store wrote for one chromatogram, written again under new
// GUIDs in the same three steps (run start, integration, run end), each
// step one transaction of prepared multi-row inserts on a held connection.
class ReferenceStorer {
public:
    // Reads the rows of a chromatogram the store wrote; false when they are
    // not those of one finished run with its peaks.
    bool Capture(const std::string& guid)
    {
        if (!ReadRows("tb_chromatogram", "Guid", guid, m_chrom)
            || !ReadRows("tb_noisedrift", "ChromGuid", guid, m_noise)
            || !ReadRows("tb_peaks", "ChromGuid", guid, m_peaks)
            || !ReadRows("tb_peakFPoint", "ChromGuid", guid, m_points)
            || !ReadRows("tb_chromdatas", "ChromGuid", guid, m_datas) || m_chrom.rows.size() != 1
            || m_noise.rows.size() != 1 || m_peaks.rows.size() != kPeaks
            || m_datas.rows.size() != 1)
            return false;
        const auto& row = m_chrom.rows[0];
        for (const char* column : {"FileName", "EndTime", "LastModifyTime", "State", "CheckCode"})
            for (size_t i = 0; i < m_chrom.columns.size(); ++i)
                if (m_chrom.columns[i] == column && row[i])
                    m_finished.push_back(*row[i]);
        if (m_finished.size() != 5)
            return false;
        m_chromWriter = std::make_unique<RowWriter>(m_c.Get(), m_chrom, "Guid");
        m_noiseWriter = std::make_unique<RowWriter>(m_c.Get(), m_noise, "ChromGuid");
        m_peakWriter = std::make_unique<RowWriter>(m_c.Get(), m_peaks, "ChromGuid");
        m_pointWriter = std::make_unique<RowWriter>(m_c.Get(), m_points, "ChromGuid");
        m_dataWriter = std::make_unique<RowWriter>(m_c.Get(), m_datas, "ChromGuid");
        m_finish = std::make_unique<benchdb::Statement>(
            m_c.Get(), "update tb_chromatogram set FileName = ?, EndTime = ?, LastModifyTime = ?, "
                       "State = ?, CheckCode = ? where Guid = ?");
        for (const RowWriter* w : {m_chromWriter.get(), m_noiseWriter.get(), m_peakWriter.get(),
                                   m_pointWriter.get(), m_dataWriter.get()})
            if (!w->Ok())
                return false;
        return m_c.Ok() && m_finish->Ok() && mysql_autocommit(m_c.Get(), 0) == 0;
    }

    bool Write()
    {
        const std::string guid = "REF-" + std::to_string(m_n++);
        std::vector<benchdb::Value> finish(m_finished.begin(), m_finished.end());
        finish.emplace_back(guid);
        MYSQL* c = m_c.Get();
        return Commit(c, m_chromWriter->Write(guid, {{"State", "0"}, {"CheckCode", ""}})
                             && m_noiseWriter->Write(guid))
            && Commit(c, m_peakWriter->Write(guid) && m_pointWriter->Write(guid))
            && Commit(c, m_dataWriter->Write(guid) && m_finish->Execute(finish));
    }

    size_t Bytes() const
    {
        size_t bytes = 0;
        for (const TableRows* t : {&m_chrom, &m_noise, &m_peaks, &m_points, &m_datas})
            for (const auto& r : t->rows)
                for (const auto& v : r)
                    bytes += v ? v->size() : 0;
        return bytes;
    }

    ~ReferenceStorer()
    {
        if (m_c.Ok())
            mysql_autocommit(m_c.Get(), 1);
    }

private:
    benchdb::HeldConnect m_c;
    TableRows m_chrom, m_noise, m_peaks, m_points, m_datas;
    std::vector<std::string> m_finished;
    std::unique_ptr<RowWriter> m_chromWriter, m_noiseWriter, m_peakWriter, m_pointWriter,
        m_dataWriter;
    std::unique_ptr<benchdb::Statement> m_finish;
    int m_n = 0;
};

std::unique_ptr<ReferenceStorer> g_refStorer;

// Stores one chromatogram through the store and captures its rows for the
// reference; that chromatogram is also the one both loads read.
void BM_ReferenceStore(benchmark::State& state)
{
    Truncate();
    std::unique_ptr<IC_Chromatogram> stored = MakeChrom();
    g_refStorer = std::make_unique<ReferenceStorer>();
    if (!StoreChrom(stored.get()) || !g_refStorer->Capture(stored->m_guid)) {
        g_refStorer.reset();
        state.SkipWithError("the stored rows could not be read or prepared");
        return;
    }
    g_loadGuid = stored->m_guid;
    for (auto _ : state) {
        if (!g_refStorer->Write()) {
            state.SkipWithError("reference store failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(g_refStorer->Bytes()));
}

// Each iteration stores a chromatogram through the store and the same rows
// through the reference.
void BM_StoreChrom(benchmark::State& state)
{
    if (!g_refStorer) {
        state.SkipWithError("no reference (BM_ReferenceStore runs first)");
        return;
    }
    Paired paired;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<IC_Chromatogram> chrom = MakeChrom();
        state.ResumeTiming();
        if (!paired.Time(
                state, [&] { return StoreChrom(chrom.get()); },
                [] { return g_refStorer->Write(); })) {
            state.SkipWithError("store failed");
            break;
        }
        state.PauseTiming();
        chrom.reset();
        state.ResumeTiming();
    }
    paired.Report(state);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPoints * sizeof(double)));
}

using benchdb::ReferenceLoader;

// True when the last load read the stored series and every peak point.
bool Complete(const ReferenceLoader& r)
{
    return r.series.size() == 1 && r.series[0] == Points() && r.peaks
        && r.peaks->size() == 3 * kPeaks;
}

std::unique_ptr<ReferenceLoader> g_refLoader;

void BM_ReferenceLoad(benchmark::State& state)
{
    g_refLoader = std::make_unique<ReferenceLoader>();
    if (const char* failed = g_refLoader->Failed()) {
        state.SkipWithError(failed);
        g_refLoader.reset();
        return;
    }
    const size_t bytes = Points().size() * sizeof(double);
    for (auto _ : state)
        if (!g_refLoader->Load(g_loadGuid) || !Complete(*g_refLoader))
            state.SkipWithError("read back differs");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// Each iteration loads the details of a listed chromatogram through the
// store and the same rows through the reference.
void BM_LoadChrom(benchmark::State& state)
{
    if (!g_refLoader) {
        state.SkipWithError("no reference (BM_ReferenceLoad runs first)");
        return;
    }
    const size_t bytes = Points().size() * sizeof(double);
    Paired paired;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<IC_Chromatogram> chrom = benchdb::LoadRow(g_loadGuid);
        state.ResumeTiming();
        if (!chrom) {
            state.SkipWithError("no stored chromatogram");
            break;
        }
        const bool ok = paired.Time(
            state, [&] { return Store().GetChromData(chrom.get()); },
            [] { return g_refLoader->Load(g_loadGuid); });
        CValueNode* node = ok ? chrom->GetDetectorNode() : nullptr;
        if (!node || node->values.size() != Points().size()
            || chrom->GetPeaks().size() != static_cast<size_t>(kPeaks)
            || node->values[1234].value.doubleValue != Points()[1234])
            state.SkipWithError("load failed or differs");
        state.PauseTiming();
        chrom.reset();
        state.ResumeTiming();
    }
    paired.Report(state);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// The series row of one sub-device alone: the store's load of it (one
// statement, decoded into its node) against the bare library's read of the
// same row, in turn.
void BM_LoadSeriesOnly(benchmark::State& state)
{
    std::unique_ptr<IC_Chromatogram> stored = MakeChrom(kSeriesMachineType);
    if (!Store().AddChrom(stored.get()) || !Store().UpdateStopInfo(stored.get())) {
        state.SkipWithError("store failed");
        return;
    }
    benchdb::HeldConnect c;
    benchdb::Statement select(c.Get(), "select VarType, VarName, MType, Size, SubVarName, datas "
                                       "from tb_chromdatas where ChromGuid = ? and MType <> ? "
                                       "order by ID");
    if (!c.Ok() || !select.Ok()) {
        state.SkipWithError("no statement");
        return;
    }
    const size_t bytes = Points().size() * sizeof(double);
    Paired paired;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<IC_Chromatogram> chrom = benchdb::LoadRow(stored->m_guid);
        state.ResumeTiming();
        if (!chrom) {
            state.SkipWithError("no stored chromatogram");
            break;
        }
        std::vector<double> values;
        const bool ok = paired.Time(
            state, [&] { return Store().GetChromDataOther(chrom.get()); },
            [&] {
                return select.Query({stored->m_guid, kDetectorMachineType},
                                    [](const std::vector<std::string>&) {},
                                    [&](unsigned column, size_t length) -> char* {
                                        if (column != 5 || length % sizeof(double) != 0)
                                            return nullptr;
                                        values.resize(length / sizeof(double));
                                        return reinterpret_cast<char*>(values.data());
                                    });
            });
        const std::vector<CValueNode*> nodes = chrom->GetNodes();
        if (!ok || values != Points() || nodes.size() != 1
            || nodes[0]->values.size() != Points().size()
            || nodes[0]->values[1234].value.doubleValue != Points()[1234])
            state.SkipWithError("load failed or differs");
        state.PauseTiming();
        chrom.reset();
        state.ResumeTiming();
    }
    paired.Report(state);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// 10,000 finished chromatogram rows, written in batches of 500.
bool FillList()
{
    Truncate();
    std::unique_ptr<IC_Chromatogram> chrom = std::make_unique<IC_Chromatogram>();
    chrom->SetIds("P", "S", "T");
    chrom->SetCreateTime(1700000000);
    chrom->SetState(1);
    for (int i = 0; i < kListChroms; ++i) {
        chrom->m_guid = ZrTool::FormatGuid(ZrTool::NewGuid());
        chrom->UpdateName("run " + std::to_string(i));
        chrom->SetCreateTime(1700000000 + i);
        if (!Store().AddChrom(chrom.get()))
            return false;
    }
    return Pool().Do("update tb_chromatogram set State = 1");
}

const char* const kListSql = "select * from tb_chromatogram where State = 1 and bDel = 0 "
                            "order by CreateTime desc";

// The list's rows are written by the first list benchmark that runs.
bool ListFilled()
{
    static const bool filled = FillList();
    return filled;
}

// The list read through a prepared statement of the bare library.
class ReferenceList {
public:
    ReferenceList() : m_select(m_connect.Get(), kListSql) {}
    bool Ok() const { return m_connect.Ok() && m_select.Ok(); }
    bool operator()()
    {
        size_t n = 0;
        return m_select.Query({}, [&](const std::vector<std::string>&) { ++n; }) &&
               n == static_cast<size_t>(kListChroms);
    }

private:
    benchdb::HeldConnect m_connect;
    benchdb::Statement m_select;
};

// The manager's list loaded anew (its chromatograms dropped and made again),
// each iteration against the reference.
void BM_LoadChromList(benchmark::State& state)
{
    ReferenceList reference;
    if (!ListFilled() || !reference.Ok()) {
        state.SkipWithError("the list could not be written");
        return;
    }
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    Paired paired;
    for (auto _ : state)
        if (!paired.Time(
                state, [&] { return mgr->Reload() && mgr->GetCount() == static_cast<size_t>(kListChroms); }, reference)) {
            state.SkipWithError("load failed");
            break;
        }
    paired.Report(state);
    state.counters["chroms"] = static_cast<double>(mgr->GetCount());
}

// The store's part of the list load: the rows read and made into objects.
void BM_LoadChromListRows(benchmark::State& state)
{
    ReferenceList reference;
    if (!ListFilled() || !reference.Ok()) {
        state.SkipWithError("the list could not be written");
        return;
    }
    Paired paired;
    for (auto _ : state) {
        std::vector<IC_Chromatogram*> list;
        const bool ok = paired.Time(
            state,
            [&] {
                std::vector<ZrQueryResult> rows;
                const bool read = Pool().Query(kListSql, {}, rows);
                Store().FillChroms(rows, list);
                return read && list.size() == static_cast<size_t>(kListChroms);
            },
            reference);
        for (IC_Chromatogram* c : list)
            delete c;
        if (!ok) {
            state.SkipWithError("query failed");
            break;
        }
    }
    paired.Report(state);
}

} // namespace

BENCHMARK(BM_ReferenceStore)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_StoreChrom)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ReferenceLoad)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LoadChrom)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LoadSeriesOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_LoadChromList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_LoadChromListRows)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

int main(int argc, char** argv)
{
    return benchdb::Main(
        argc, argv, __FILE__,
        [](TestServer&) {
            setenv("TZ", "UTC", 1);
            tzset();
            ZrDBTool::InstallLoaders();
            return true;
        },
        [] {
            g_refLoader.reset();
            g_refStorer.reset();
        });
}
