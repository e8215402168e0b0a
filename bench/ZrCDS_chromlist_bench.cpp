// The chromatogram list of a project of 10,000 finished chromatograms: the
// store's list load (the manager loading the list anew) against the bare
// client library reading the same rows, and the project's list filled and
// shown in the list pane.
// Counter "of_reference": the time as a multiple of the bare rows'
// (BM_ListShown: of the store's list load).
#include "bench/BenchDatabase.h"
#include "ZrCDS/ProcessView/ZrAllChromReportController.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

#include <QApplication>

#include <cstdlib>
#include <ctime>

namespace {

using benchdb::Clock;
using benchdb::PerIteration;
using benchdb::Ratio;

constexpr int kChroms = 10000;
constexpr int kSeqs = 20;

double g_refRows = 0;
double g_storeList = 0;

ZrDBTool& Store() { return ZrDBTool::GetInstance(); }

bool Prepare()
{
    ZrUserInfo* user = ZrUserInfoMgr::GetInstance()->GetCurrentUser();
    user->m_roleType = ROLE_ADMIN;
    user->m_guid = "ADMIN-GUID";
    // The project load lists the sequences of stored instruments only.
    if (!benchdb::Pool().Do("insert into tb_Instrument(Guid, Name, bDel) values('I1', 'ic', 0)"))
        return false;
    ZrProject project;
    project.m_guid = ZrTool::FormatGuid(ZrTool::NewGuid());
    project.m_name = "benchmark";
    if (!Store().AddProject(&project))
        return false;
    std::vector<std::string> seqs;
    for (int s = 0; s < kSeqs; ++s) {
        IC_Seq seq(&project);
        seq.m_guid = ZrTool::FormatGuid(ZrTool::NewGuid());
        seq.m_name = "seq " + std::to_string(s);
        seq.InstrumentGuid = "I1";
        if (!Store().AddSeq(project.m_guid, &seq))
            return false;
        seqs.push_back(seq.m_guid);
    }
    const std::time_t t0 = 1760000000;
    for (int i = 0; i < kChroms; ++i) {
        IC_Chromatogram c;
        c.SetIds(project.m_guid, seqs[size_t(i % kSeqs)], ZrTool::FormatGuid(ZrTool::NewGuid()));
        c.m_name = "sample " + std::to_string(i);
        c.SetCreateTime(t0 + i);
        c.SetState(1);
        if (!Store().AddChrom(&c))
            return false;
    }
    ZrProjectMgr& projects = ZrProjectMgr::GetInstance();
    projects.Reload();
    if (projects.GetProjects().size() != 1)
        return false;
    projects.SetCurProject(projects.GetProjects().front());
    return true;
}

void BM_ReferenceRows(benchmark::State& state)
{
    benchdb::HeldConnect c;
    benchdb::Statement rows(c.Get(), "select * from tb_chromatogram where State = 1 and bDel = 0 "
                                     "order by CreateTime desc");
    if (!c.Ok() || !rows.Ok()) {
        state.SkipWithError("no statement");
        return;
    }
    Clock::duration total{};
    for (auto _ : state) {
        const auto start = Clock::now();
        size_t count = 0;
        const bool ok = rows.Query({}, [&](const std::vector<std::string>&) { ++count; });
        total += Clock::now() - start;
        if (!ok || count != kChroms)
            state.SkipWithError("wrong rows");
    }
    g_refRows = PerIteration(state, total);
    state.SetItemsProcessed(state.iterations() * kChroms);
}

void BM_StoreList(benchmark::State& state)
{
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    Clock::duration total{};
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool ok = mgr->Reload();
        total += Clock::now() - start;
        if (!ok || mgr->GetCount() != kChroms)
            state.SkipWithError("wrong list");
    }
    g_storeList = PerIteration(state, total);
    Ratio(state, total, g_refRows);
    state.SetItemsProcessed(state.iterations() * kChroms);
}

void BM_ListShown(benchmark::State& state)
{
    QWidget host;
    host.resize(400, 800);
    ZrAllChromReportController list;
    CEditReportPane pane;
    pane.SetController(&list);
    pane.CreatePaneWnd(QRect(0, 0, 400, 800), &host);
    host.show();
    Clock::duration total{};
    for (auto _ : state) {
        const auto start = Clock::now();
        list.ReFreshReport();
        QApplication::processEvents();
        total += Clock::now() - start;
        if (pane.GetReport().GetRecords()->GetCount() != kSeqs)
            state.SkipWithError("wrong list");
    }
    Ratio(state, total, g_storeList);
    state.SetItemsProcessed(state.iterations() * kChroms);
}

} // namespace

BENCHMARK(BM_ReferenceRows)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_StoreList)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ListShown)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return benchdb::Main(argc, argv, __FILE__, [](TestServer&) { return Prepare(); });
}
