// A chromatogram of 360,000 points with 50 peaks stored (row, data, peaks,
// finishing state) and its data loaded back, against the same bytes written
// and read by the bare client library with a prepared statement and a binary
// blob parameter (what this server can do); and the chromatogram list of
// 10,000 chromatograms loaded. Counter "of_reference": the store's or the
// load's time as a multiple of the reference's, shown on their rows; the
// series alone (one statement, decoded into its node) shows how much of the
// load is the series and how much the load's other statements.
#include "bench/BenchDatabase.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <chrono>
#include <cmath>
#include <memory>

namespace {

using benchdb::Clock;
using benchdb::PerIteration;
using benchdb::Pool;
using benchdb::Ratio;

constexpr int kPoints = 360000;
constexpr int kPeaks = 50;
constexpr int kListChroms = 10000;
// A sub-device's type (not the detector's): its series loads on its own.
constexpr int kSeriesMachineType = 5;

ZrDBTool& Store() { return ZrDBTool::GetInstance(); }

// Mean seconds per iteration of the reference runs, set by them (they run first).
double g_refStore = 0;
double g_refLoad = 0;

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
    for (const char* t : {"tb_chromatogram", "tb_chromdatas", "tb_peaks", "tb_peakFPoint"})
        Pool().Do(std::string("truncate table ") + t);
}

const std::string kInsertData = "insert into tb_chromdatas(ChromGuid, VarType, MType, VarName, "
                                "datas, Size, SubVarName) values(?, ?, ?, ?, ?, ?, ?)";
const std::string kSelectData = "select VarType, VarName, MType, Size, SubVarName, datas from "
                                "tb_chromdatas where ChromGuid = ? and MType = ? order by ID";

void BM_ReferenceStore(benchmark::State& state)
{
    Truncate();
    benchdb::HeldConnect c;
    benchdb::Statement insert(c.Get(), kInsertData);
    if (!c.Ok() || !insert.Ok()) {
        state.SkipWithError("no statement");
        return;
    }
    const size_t bytes = Points().size() * sizeof(double);
    int n = 0;
    Clock::duration total{};
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!insert.Execute({"REF-" + std::to_string(n++), CValueSmart::Type_Double,
                             kDetectorMachineType, "detector",
                             benchdb::Value::Blob(Points().data(), bytes), kPoints, ""}))
            state.SkipWithError(insert.Error());
        total += Clock::now() - start;
    }
    g_refStore = PerIteration(state, total);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_ReferenceLoad(benchmark::State& state)
{
    benchdb::HeldConnect c;
    benchdb::Statement select(c.Get(), kSelectData);
    if (!c.Ok() || !select.Ok()) {
        state.SkipWithError("no statement");
        return;
    }
    const size_t bytes = Points().size() * sizeof(double);
    Clock::duration total{};
    for (auto _ : state) {
        const auto start = Clock::now();
        std::vector<double> values;
        bool ok = select.Query({"REF-0", kDetectorMachineType},
                               [&](const std::vector<std::string>& row) {
                                   values.resize(row[5].size() / sizeof(double));
                                   std::memcpy(values.data(), row[5].data(), row[5].size());
                               });
        total += Clock::now() - start;
        if (!ok || values.size() != Points().size() ||
            std::memcmp(values.data(), Points().data(), bytes) != 0)
            state.SkipWithError("read back differs");
    }
    g_refLoad = PerIteration(state, total);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// Row, data, peaks and the finishing state, as a finished run is stored.
void BM_StoreChrom(benchmark::State& state)
{
    Clock::duration total{};
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<IC_Chromatogram> chrom = MakeChrom();
        std::vector<ZrPeak*> peaks = MakePeaks();
        state.ResumeTiming();
        const auto start = Clock::now();
        bool ok = Store().AddChrom(chrom.get()) && Store().AddPeaks(chrom->m_guid, peaks);
        if (ok) {
            chrom->SetState(1);
            ok = Store().UpdateStopInfo(chrom.get());
        }
        total += Clock::now() - start;
        state.PauseTiming();
        for (ZrPeak* p : peaks)
            delete p;
        state.ResumeTiming();
        if (!ok)
            state.SkipWithError("store failed");
    }
    Ratio(state, total, g_refStore);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kPoints * sizeof(double)));
}

std::unique_ptr<IC_Chromatogram> LoadRow(const std::string& guid)
{
    std::vector<ZrQueryResult> rows;
    if (!Pool().Query("select * from tb_chromatogram where Guid = ?", {guid}, rows))
        return nullptr;
    std::vector<IC_Chromatogram*> list;
    Store().FillChroms(rows, list);
    if (list.size() != 1) {
        for (IC_Chromatogram* c : list)
            delete c;
        return nullptr;
    }
    return std::unique_ptr<IC_Chromatogram>(list[0]);
}

// The data and peaks of a listed chromatogram.
void BM_LoadChrom(benchmark::State& state)
{
    std::vector<ZrQueryResult> rows;
    Pool().Query("select Guid from tb_chromatogram where State = 1 limit 1", {}, rows);
    const std::string guid = rows.empty() ? "" : rows[0].GetValue("Guid");
    const size_t bytes = Points().size() * sizeof(double);
    Clock::duration total{};
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<IC_Chromatogram> chrom = LoadRow(guid);
        state.ResumeTiming();
        if (!chrom) {
            state.SkipWithError("no stored chromatogram");
            break;
        }
        const auto start = Clock::now();
        bool ok = Store().GetChromData(chrom.get());
        total += Clock::now() - start;
        CValueNode* node = ok ? chrom->GetDetectorNode() : nullptr;
        if (!node || node->values.size() != Points().size() ||
            chrom->GetPeaks().size() != static_cast<size_t>(kPeaks) ||
            node->values[1234].value.doubleValue != Points()[1234])
            state.SkipWithError("load failed or differs");
    }
    Ratio(state, total, g_refLoad);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// The series path of the load alone: one sub-device's series of the same
// size, its one statement and its decoding into the node.
void BM_LoadSeries(benchmark::State& state)
{
    std::unique_ptr<IC_Chromatogram> stored = MakeChrom(kSeriesMachineType);
    if (!Store().AddChrom(stored.get()) || !Store().UpdateStopInfo(stored.get())) {
        state.SkipWithError("store failed");
        return;
    }
    const size_t bytes = Points().size() * sizeof(double);
    Clock::duration total{};
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<IC_Chromatogram> chrom = LoadRow(stored->m_guid);
        state.ResumeTiming();
        if (!chrom) {
            state.SkipWithError("no stored chromatogram");
            break;
        }
        const auto start = Clock::now();
        bool ok = Store().GetChromDataOther(chrom.get());
        total += Clock::now() - start;
        const std::vector<CValueNode*> nodes = chrom->GetNodes();
        if (!ok || nodes.size() != 1 || nodes[0]->values.size() != Points().size() ||
            nodes[0]->values[1234].value.doubleValue != Points()[1234])
            state.SkipWithError("load failed or differs");
    }
    Ratio(state, total, g_refLoad);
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

// GetChroms appends to the one manager of the process and nothing takes
// chromatograms out again: one iteration, so that the list starts empty.
void BM_LoadChromList(benchmark::State& state)
{
    if (!FillList()) {
        state.SkipWithError("the list could not be written");
        return;
    }
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    for (auto _ : state)
        if (!Store().GetChroms(mgr))
            state.SkipWithError("load failed");
    state.counters["chroms"] = static_cast<double>(mgr->GetCount());
}

// The store's part of the list load: the rows read and made into objects.
void BM_LoadChromListRows(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<ZrQueryResult> rows;
        std::vector<IC_Chromatogram*> list;
        if (!Pool().Query("select * from tb_chromatogram where State = 1 and bDel = 0 "
                          "order by CreateTime desc",
                          {}, rows))
            state.SkipWithError("query failed");
        Store().FillChroms(rows, list);
        if (list.size() != static_cast<size_t>(kListChroms))
            state.SkipWithError("wrong count");
        for (IC_Chromatogram* c : list)
            delete c;
    }
}

// The same rows through a prepared statement of the bare library.
void BM_ReferenceChromList(benchmark::State& state)
{
    benchdb::HeldConnect c;
    benchdb::Statement select(c.Get(), "select * from tb_chromatogram where State = 1 and "
                                       "bDel = 0 order by CreateTime desc");
    if (!c.Ok() || !select.Ok()) {
        state.SkipWithError("no statement");
        return;
    }
    for (auto _ : state) {
        size_t n = 0;
        if (!select.Query({}, [&](const std::vector<std::string>&) { ++n; }) ||
            n != static_cast<size_t>(kListChroms))
            state.SkipWithError("query failed");
    }
}

} // namespace

BENCHMARK(BM_ReferenceStore)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReferenceLoad)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_StoreChrom)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LoadChrom)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LoadSeries)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LoadChromList)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadChromListRows)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReferenceChromList)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

int main(int argc, char** argv)
{
    return benchdb::Main(argc, argv, __FILE__, [](TestServer&) {
        setenv("TZ", "UTC", 1);
        tzset();
        ZrDBTool::InstallLoaders();
        return true;
    });
}
