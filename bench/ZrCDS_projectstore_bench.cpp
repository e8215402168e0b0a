// A project of 100 sequences with 50 tasks each, every tenth task with its
// own copy of an analysis method, loaded (the project load, then every
// sequence's tasks with their copies), and a sequence of 200 tasks saved (its old
// tasks cleared, the new ones inserted), each against the same rows read and
// written by a loop of prepared statements over the bare client library, run
// in the same iteration (the order alternating). Counter "of_reference": the
// median of the iterations' ratios of the store's time to the reference's.
#include "bench/BenchDatabase.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/tests/support/ModelDevice.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

#include <chrono>
#include <memory>

namespace {

using benchdb::Paired;
using benchdb::Pool;

constexpr int kSeqs = 100;
constexpr int kTasksPerSeq = 50;
constexpr int kSavedTasks = 200;
// One task in this many carries a method copy.
constexpr int kCopyEvery = 10;
constexpr int kCopies = kSeqs * kTasksPerSeq / kCopyEvery;

ZrDBTool& Store() { return ZrDBTool::GetInstance(); }

std::string g_saveSeq;     // the sequence the store's saves go to
std::string g_refSaveSeq;  // the reference's

std::string NewGuid() { return ZrTool::FormatGuid(ZrTool::NewGuid()); }

void FillTask(IC_Task* task, int i)
{
    task->m_guid = NewGuid();
    task->m_name = "sample " + std::to_string(i);
    task->SampleID = "S-" + std::to_string(i);
    task->bCheck = true;
    task->LoopCount = 1;
    task->InjectVol = 25;
    task->InjectTime = 30;
    task->VialNum = i % 120 + 1;
    task->SampleType = 1;
    task->MedGuid = "MED";
    task->MedName = "anions";
    task->ChromName = "run";
    task->SortIndex = i + 1;
    task->Massic = 1.25;
    task->Dilute = 10;
    task->MateVol = 1;
}

// One project on one instrument, its sequences and their tasks, written
// through the store; the admin is logged in so that the load sees it.
bool Prepare()
{
    ZrUserInfo* user = ZrUserInfoMgr::GetInstance()->GetCurrentUser();
    user->m_roleType = ROLE_ADMIN;
    user->m_guid = "ADMIN-GUID";
    if (!Pool().Do("insert into tb_Instrument(Guid, Name, bDel) values('I1', 'ic', 0)"))
        return false;
    // The method the copies are made of: a pump and an autosampler's.
    ZrInstrument instrument;
    for (const char* model : {"VQ7", "ASK3"})
        if (ZrDevice* device = MakeDevice(model))
            instrument.AddDevice(device);
        else
            return false;
    std::unique_ptr<ZrMethod_Analyse> method(instrument.CreateAnalyseMed());
    if (method->GetCount() < 2)
        return false;
    method->m_name = "anions";
    auto project = std::make_unique<ZrProject>();
    project->m_guid = NewGuid();
    project->m_name = "benchmark";
    if (!Store().AddProject(project.get()))
        return false;
    for (int s = 0; s <= kSeqs + 1; ++s) {
        IC_Seq seq(project.get());
        seq.m_guid = NewGuid();
        seq.m_name = "seq " + std::to_string(s);
        seq.InstrumentGuid = "I1";
        if (!Store().AddSeq(project->m_guid, &seq))
            return false;
        // Two more, the saves' (their tasks are not part of the load).
        if (s == kSeqs) {
            g_saveSeq = seq.m_guid;
            continue;
        }
        if (s == kSeqs + 1) {
            g_refSaveSeq = seq.m_guid;
            break;
        }
        for (int t = 0; t < kTasksPerSeq; ++t) {
            IC_Task task(&seq);
            FillTask(&task, t);
            if (t % kCopyEvery == 0)
                task.SetMed(method.get());
            if (!Store().AddTask(seq.m_guid, &task))
                return false;
        }
    }
    return true;
}

// The store's project query as it stands in its source, so that both read
// the same rows.
const char* const kProjectSql =
    "select p.Guid as pGuid, p.Name as pName, q.InstrumentGuid, q.ID as qID, q.ShutDown, "
    "q.Mode as qMode, ifnull(q.Guid, '') as qGuid, ifnull(q.Name, '') as qName, t.* "
    "from tb_ProjectNew p "
    "left join tb_Seq q on q.ProjectGuid = p.Guid and q.bDel = 0 and q.InstrumentGuid in "
    "(select i.Guid from tb_Instrument i where i.bDel = 0) "
    "left join tb_projecttemplate t on t.ProjectGuid = q.Guid "
    "where p.bDel = 0";
const char* const kTasksSql = "select * from tb_Task where SeqGuid = ? and bDel = 0 "
                              "order by SortIndex asc";
// A sequence's method copies, as the store reads them: heads, values and
// user programs.
const std::string kCopyOwners = "TaskGuid in (select Guid from tb_Task where SeqGuid = ? and bDel = 0)";
const std::string kCopyHeadsSql =
    "select TaskGuid, Guid, Name, InstrumentGuid, ColumnParam, MobilePhase from tb_taskmedmain where "
    + kCopyOwners;
const std::string kCopyValuesSql = "select * from tb_taskMed where " + kCopyOwners;
const std::string kCopyProgsSql = "select TaskGuid, AnalyseGuid, ModuleGuid, `Index`, Module, VarName, "
                                  "Value from tb_TaskMedUserProg where " + kCopyOwners + " order by `Index`";

// The project's sequences, every task row of them and the rows of their
// method copies, read as the store reads them.
class ReferenceLoad {
public:
    explicit ReferenceLoad(MYSQL* mysql)
        : m_projects(mysql, kProjectSql), m_tasks(mysql, kTasksSql), m_heads(mysql, kCopyHeadsSql),
          m_values(mysql, kCopyValuesSql), m_progs(mysql, kCopyProgsSql)
    {
    }
    bool Ok() const
    {
        return m_projects.Ok() && m_tasks.Ok() && m_heads.Ok() && m_values.Ok() && m_progs.Ok();
    }
    bool operator()()
    {
        std::vector<std::string> seqs;
        bool ok = m_projects.Query({}, [&](const std::vector<std::string>& row) {
            if (!row[6].empty() && row[6] != g_saveSeq && row[6] != g_refSaveSeq)
                seqs.push_back(row[6]);
        });
        size_t count = 0;
        size_t heads = 0;
        size_t values = 0;
        const auto none = [](const std::vector<std::string>&) {};
        for (const std::string& seq : seqs)
            ok = ok && m_tasks.Query({seq}, [&](const std::vector<std::string>&) { ++count; })
                && m_heads.Query({seq}, [&](const std::vector<std::string>&) { ++heads; })
                && m_values.Query({seq}, [&](const std::vector<std::string>&) { ++values; })
                && m_progs.Query({seq}, none);
        return ok && seqs.size() == kSeqs && count == kSeqs * kTasksPerSeq && heads == kCopies
            && values > 0;
    }

private:
    benchdb::Statement m_projects;
    benchdb::Statement m_tasks;
    benchdb::Statement m_heads;
    benchdb::Statement m_values;
    benchdb::Statement m_progs;
};

void BM_LoadProject(benchmark::State& state)
{
    benchdb::HeldConnect c;
    ReferenceLoad reference(c.Get());
    if (!c.Ok() || !reference.Ok()) {
        state.SkipWithError("no statement");
        return;
    }
    Paired paired;
    for (auto _ : state) {
        std::vector<ZrProject*> projects;
        const bool ok = paired.Time(
            state,
            [&] {
                bool loaded = Store().GetProjects(projects);
                size_t count = 0;
                size_t copies = 0;
                for (ZrProject* p : projects)
                    for (IC_Seq* seq : p->Seqs())
                        for (IC_Task* task : seq->GetTasks()) {
                            ++count;
                            copies += task->GetAnalyseMed() != nullptr;
                        }
                return loaded && projects.size() == 1 && projects[0]->Seqs().size() == kSeqs + 2 &&
                       count == kSeqs * kTasksPerSeq && copies == kCopies;
            },
            reference);
        for (ZrProject* p : projects)
            delete p;
        if (!ok) {
            state.SkipWithError("wrong project");
            break;
        }
    }
    paired.Report(state);
    state.SetItemsProcessed(state.iterations() * kSeqs * kTasksPerSeq);
}

const char* const kInsertTask =
    "insert into tb_Task(ID, Guid, SeqGuid, bCheck, SampleID, Name, LoopCount, InjectVol, "
    "InjectTime, VialNum, SampleType, MedGuid, MedName, ChromName, ChromPath, State, CurIndex, "
    "bDel, SortIndex, Massic, Dilute, MateVol, IntegralGuid, CalibrateGuid, PrintTemplateGuid) "
    "values(0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)";

std::vector<std::unique_ptr<IC_Task>> NewTasks()
{
    std::vector<std::unique_ptr<IC_Task>> tasks;
    for (int i = 0; i < kSavedTasks; ++i) {
        tasks.push_back(std::make_unique<IC_Task>());
        FillTask(tasks.back().get(), i);
    }
    return tasks;
}

std::string Four(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

// Drops the rows earlier saves cleared, so that every save meets the same
// table.
bool Purge(const std::string& seq)
{
    return Pool().Do("delete from tb_Task where SeqGuid = ? and bDel = 1", {seq});
}

void BM_SaveSeq(benchmark::State& state)
{
    benchdb::HeldConnect c;
    benchdb::Statement clear(c.Get(), "update tb_Task set bDel = 1 where SeqGuid = ?");
    benchdb::Statement insert(c.Get(), kInsertTask);
    if (!c.Ok() || !clear.Ok() || !insert.Ok()) {
        state.SkipWithError("no statement");
        return;
    }
    Paired paired;
    for (auto _ : state) {
        auto tasks = NewTasks();
        auto refTasks = NewTasks();
        if (!Purge(g_saveSeq) || !Purge(g_refSaveSeq)) {
            state.SkipWithError("purge failed");
            break;
        }
        const bool ok = paired.Time(
            state,
            [&] {
                bool saved = Store().ClearTasks(g_saveSeq);
                for (const auto& t : tasks)
                    saved = saved && Store().AddTask(g_saveSeq, t.get());
                return saved;
            },
            [&] {
                bool saved = clear.Execute({g_refSaveSeq});
                for (const auto& t : refTasks)
                    saved = saved &&
                            insert.Execute({t->m_guid, g_refSaveSeq, int(t->bCheck), t->SampleID,
                                            t->m_name, t->LoopCount, t->InjectVol, t->InjectTime,
                                            t->VialNum, t->SampleType, t->MedGuid, t->MedName,
                                            t->ChromName, t->ChromPath, t->State, t->CurIndex,
                                            t->SortIndex, Four(t->Massic), Four(t->Dilute),
                                            Four(t->MateVol), t->IntegralGuid, t->CalibrateGuid,
                                            t->PrintTemplateGuid});
                return saved;
            });
        if (!ok) {
            state.SkipWithError("save failed");
            break;
        }
    }
    paired.Report(state);
    state.SetItemsProcessed(state.iterations() * kSavedTasks);
}

} // namespace

BENCHMARK(BM_LoadProject)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_SaveSeq)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

int main(int argc, char** argv)
{
    return benchdb::Main(argc, argv, __FILE__, [](TestServer&) { return Prepare(); });
}
