// The chromatogram list of a project of 10,000 finished chromatograms: the
// store's list load (the manager loading the list anew) against the bare
// client library reading the same rows, and the project's list filled and
// shown in the list pane.
// Counter "of_reference": the median of the iterations' ratios of the time
// to the bare rows' run in the same iteration (BM_ListShown: to the store's
// list load), the order alternating.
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

using benchdb::Paired;

constexpr int kChroms = 10000;
constexpr int kSeqs = 20;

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

// The list's rows through a prepared statement of the bare library.
class ReferenceRows {
public:
    ReferenceRows()
        : m_rows(m_connect.Get(), "select * from tb_chromatogram where State = 1 and bDel = 0 "
                                  "order by CreateTime desc")
    {
    }
    bool Ok() const { return m_connect.Ok() && m_rows.Ok(); }
    bool operator()()
    {
        size_t count = 0;
        return m_rows.Query({}, [&](const std::vector<std::string>&) { ++count; }) && count == kChroms;
    }

private:
    benchdb::HeldConnect m_connect;
    benchdb::Statement m_rows;
};

bool StoreList()
{
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    return mgr->Reload() && mgr->GetCount() == kChroms;
}

// The manager's list loaded anew, each iteration against the bare rows.
void BM_StoreList(benchmark::State& state)
{
    ReferenceRows reference;
    if (!reference.Ok()) {
        state.SkipWithError("no statement");
        return;
    }
    Paired paired;
    for (auto _ : state)
        if (!paired.Time(state, StoreList, reference)) {
            state.SkipWithError("wrong list");
            break;
        }
    paired.Report(state);
    state.SetItemsProcessed(state.iterations() * kChroms);
}

// The project's list filled and shown, each iteration against the store's
// list load; the list is loaded anew before each showing, so every
// iteration shows chromatograms never shown before.
void BM_ListShown(benchmark::State& state)
{
    QWidget host;
    host.resize(400, 800);
    ZrAllChromReportController list;
    CEditReportPane pane;
    pane.SetController(&list);
    pane.CreatePaneWnd(QRect(0, 0, 400, 800), &host);
    host.show();
    Paired paired;
    for (auto _ : state) {
        if (!StoreList()) {
            state.SkipWithError("wrong list");
            break;
        }
        const bool ok = paired.Time(
            state,
            [&] {
                list.ReFreshReport();
                QApplication::processEvents();
                return pane.GetReport().GetRecords()->GetCount() == kSeqs;
            },
            StoreList);
        if (!ok) {
            state.SkipWithError("wrong list");
            break;
        }
    }
    paired.Report(state);
    state.SetItemsProcessed(state.iterations() * kChroms);
}

} // namespace

BENCHMARK(BM_StoreList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_ListShown)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    return benchdb::Main(argc, argv, __FILE__, [](TestServer&) { return Prepare(); });
}
