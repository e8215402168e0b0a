// A task's own copy of its analysis method through its tables on a fresh
// database: the copy round-trips with its parts and its own user programs,
// and writing or replacing it is all or nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ModelDevice.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

namespace {

// Single and double quotes, a backslash, a percent sign and multi-byte characters, the last of
// them four bytes long in UTF-8. A statement that joins this text in unescaped breaks on the
// quotes, and a column limited to three-byte characters cannot hold the emoji.
const std::string kOddText = "it's \"q\" \\ 100% 谱图 🧪";

ZrDBTool& Store()
{
    return ZrDBTool::GetInstance();
}

ZrMethodCmdParam Prog(int index, const std::string& module, const std::string& name, const std::string& value)
{
    ZrMethodCmdParam p;
    p.Index = index;
    p.Module = module;
    p.VarName = name;
    p.Value = value;
    return p;
}

// Gives every part of the method the same user program, marked by tag.
void SetProgs(ZrMethod_Analyse* method, const std::string& tag)
{
    // Old programs are cleared first, so a second call replaces the set rather than adding to it.
    // The second program's value ends in the part's index: tag "task" gives "task0" for part 0 and
    // "task1" for part 1, so programs read back under the wrong part are noticed.
    for (int i = 0; i < method->GetCount(); ++i) {
        ZrMethod* part = method->GetMethodAt(i);
        part->ClearCmdParams();
        part->AddCmdParam(Prog(0, "pump", "flow", tag));
        part->AddCmdParam(Prog(1, kOddText, "wait", tag + std::to_string(i)));
    }
}

// Goes field by field beside IsEqual, so that a failure names what differs. The ASSERT lines leave
// only this helper; the calling test runs on after them.
void ExpectSameCopy(ZrMethod_Analyse* back, ZrMethod_Analyse* want)
{
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_guid, want->m_guid);
    EXPECT_EQ(back->m_name, want->m_name);
    EXPECT_EQ(back->m_instrumentGuid, want->m_instrumentGuid);
    EXPECT_EQ(back->m_columnParam, want->m_columnParam);
    EXPECT_EQ(back->m_mobilePhase, want->m_mobilePhase);
    ASSERT_EQ(back->GetCount(), want->GetCount());
    // Asked both ways round, so a comparison that looks only at what its own side holds still has
    // to cover both methods.
    EXPECT_TRUE(back->IsEqual(want));
    EXPECT_TRUE(want->IsEqual(back));
    for (int i = 0; i < want->GetCount(); ++i) {
        ZrMethod* w = want->GetMethodAt(i);
        // Parts are matched by sub-device GUID and not by position, so the order in which they
        // were read back does not matter here.
        ZrMethod* b = back->GetMethod(want->GetModuleSubDeviceGuid(i));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->bUse, w->bUse);
        ASSERT_EQ(b->GetCmdParams().size(), w->GetCmdParams().size());
        for (size_t k = 0; k < w->GetCmdParams().size(); ++k) {
            EXPECT_EQ(b->GetCmdParams()[k]->Index, w->GetCmdParams()[k]->Index);
            EXPECT_EQ(b->GetCmdParams()[k]->Module, w->GetCmdParams()[k]->Module);
            EXPECT_EQ(b->GetCmdParams()[k]->VarName, w->GetCmdParams()[k]->VarName);
            EXPECT_EQ(b->GetCmdParams()[k]->Value, w->GetCmdParams()[k]->Value);
        }
    }
}

class TaskMedStore : public ::testing::Test {
protected:
    // The project is stored before the sequence is added to it, and the sequence gets its
    // instrument's GUID before it is stored. AddSeq answering with the very pointer it was given
    // is what counts as success.
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        instrument.m_name = "ic";
        ZrDevice* vq = MakeDevice("VQ7");
        ZrDevice* as = MakeDevice("ASK3");
        ASSERT_TRUE(vq && as);
        instrument.AddDevice(vq);
        instrument.AddDevice(as);
        project.m_name = "p";
        ASSERT_TRUE(Store().AddProject(&project));
        seq = new IC_Seq(&project);
        seq->m_name = "s";
        seq->InstrumentGuid = instrument.m_guid;
        ASSERT_EQ(project.AddSeq(seq), seq);
    }
    // A method of the instrument, not stored.
    std::unique_ptr<ZrMethod_Analyse> NewMethod(const std::string& name)
    {
        std::unique_ptr<ZrMethod_Analyse> method(instrument.CreateAnalyseMed());
        // The tests need at least two parts: one is switched off below, and the replacement test
        // puts its bad row on part 1. EXPECT is used because ASSERT cannot leave a function that
        // returns a value.
        EXPECT_GT(method->GetCount(), 1);
        method->m_name = name;
        method->m_columnParam = kOddText;
        method->m_mobilePhase = kOddText + " 2";
        method->GetMethodAt(0)->bUse = false;
        SetProgs(method.get(), name);
        return method;
    }
    // The count comes back as text, so callers compare it with "0" or "1", or keep it whole to
    // compare with a later call.
    std::string Count(const char* table, const std::string& taskGuid)
    {
        return db.Value(std::string("select count(*) from ") + table + " where TaskGuid = '" + taskGuid + "'");
    }

    // Declared first, so it is destroyed last: the instrument and the project go while the
    // database is still there.
    TestDatabase db;
    ZrInstrument instrument;
    ZrProject project;
    IC_Seq* seq = nullptr;
};

}  // namespace

TEST_F(TaskMedStore, CopyRoundTripsWithItsOwnUserPrograms)
{
    // The odd text is the method's name and, through NewMethod, also the tag of its user programs,
    // so names and program values both pass through the tables with it.
    std::unique_ptr<ZrMethod_Analyse> method = NewMethod(kOddText);
    // The stored analysis method has user programs of its own.
    ASSERT_TRUE(Store().AddAnalyseMed(method.get(), instrument.m_guid));

    auto* task = new IC_Task(seq);
    task->SetMed(method.get());
    ASSERT_NE(task->GetAnalyseMed(), nullptr);
    // SetMed copies: the task holds another object than the one passed in, but keeps its GUID and
    // name.
    EXPECT_NE(task->GetAnalyseMed(), method.get());
    EXPECT_EQ(task->MedGuid, method->m_guid);
    EXPECT_EQ(task->MedName, kOddText);
    // The task's copy is changed after it was chosen.
    SetProgs(task->GetAnalyseMed(), "task");
    // AddTask writes the task together with its copy, so the programs have to be changed before
    // this call to reach the tables.
    ASSERT_TRUE(seq->AddTask(task));
    EXPECT_EQ(Count("tb_taskmedmain", task->m_guid), "1");

    auto* plain = new IC_Task(seq);
    ASSERT_TRUE(seq->AddTask(plain));
    EXPECT_EQ(Count("tb_taskmedmain", plain->m_guid), "0");

    // A second sequence object under the same GUID has had no tasks added to it, so what it
    // returns must come from the database and not from the objects built above.
    IC_Seq reread(&project);
    reread.m_guid = seq->m_guid;
    std::vector<IC_Task*>& tasks = reread.GetTasks();
    ASSERT_EQ(tasks.size(), 2u);
    ExpectSameCopy(tasks[0]->GetAnalyseMed(), task->GetAnalyseMed());
    // The value is "task" and not the odd text, which shows that the copy's own programs were read
    // and not those stored with the analysis method.
    EXPECT_EQ(tasks[0]->GetAnalyseMed()->GetMethodAt(0)->GetCmdParams()[0]->Value, "task");
    EXPECT_EQ(tasks[1]->GetAnalyseMed(), nullptr);

    // A copied task has a copy of its own.
    std::unique_ptr<IC_Task> twin(tasks[0]->Copy());
    EXPECT_NE(twin->GetAnalyseMed(), tasks[0]->GetAnalyseMed());
    ExpectSameCopy(twin->GetAnalyseMed(), tasks[0]->GetAnalyseMed());

    // The copy is spread over three tables, and deleting it by the task's GUID has to empty each
    // of them for that task.
    EXPECT_TRUE(Store().DelTaskMed(task->m_guid));
    for (const char* table : {"tb_taskmedmain", "tb_taskMed", "tb_TaskMedUserProg"})
        EXPECT_EQ(Count(table, task->m_guid), "0") << table;
}

TEST_F(TaskMedStore, ReplacementIsAllOrNothing)
{
    std::unique_ptr<ZrMethod_Analyse> first = NewMethod("first");
    auto* task = new IC_Task(seq);
    task->SetMed(first.get());
    ASSERT_TRUE(seq->AddTask(task));
    const std::string values = Count("tb_taskMed", task->m_guid);
    const std::string progs = Count("tb_TaskMedUserProg", task->m_guid);
    // Both counts must differ from zero, or the later checks that they are unchanged would also
    // pass with nothing written.
    ASSERT_NE(values, "0");
    ASSERT_NE(progs, "0");
    const std::string where = " from tb_taskmedmain where TaskGuid = '" + task->m_guid + "'";

    // A user-program row too long for its column fails half-way.
    std::unique_ptr<ZrMethod_Analyse> bad = NewMethod("bad");
    // The long name sits on the second part behind two valid programs, so there are good rows that
    // a write without rollback could leave behind.
    bad->GetMethodAt(1)->AddCmdParam(Prog(2, "pump", std::string(300, 'x'), "v"));
    task->SetMed(bad.get());
    EXPECT_FALSE(task->Update_Sql(12));
    // After the failed update the old state must stand in four places: the copy's head, its
    // values, its programs and the method name in the task's own row.
    EXPECT_EQ(db.Value("select Name" + where), "first");
    EXPECT_EQ(Count("tb_taskMed", task->m_guid), values);
    EXPECT_EQ(Count("tb_TaskMedUserProg", task->m_guid), progs);
    EXPECT_EQ(db.Value("select MedName from tb_Task where Guid = '" + task->m_guid + "'"), "first");

    // A task whose copy cannot be written is not stored at all.
    auto* refused = new IC_Task(seq);
    refused->SetMed(bad.get());
    // Goes straight to the store and not through the sequence, so no list takes the task and the
    // test deletes it itself.
    EXPECT_FALSE(Store().AddTask(seq->m_guid, refused));
    EXPECT_EQ(db.Value("select count(*) from tb_Task where Guid = '" + refused->m_guid + "'"), "0");
    EXPECT_EQ(Count("tb_taskmedmain", refused->m_guid), "0");
    delete refused;

    // A valid method must go through after the two failures, which shows that neither left the
    // store unable to write. The count of one head row shows that the copy was replaced, not added
    // beside the old one.
    std::unique_ptr<ZrMethod_Analyse> second = NewMethod("second");
    task->SetMed(second.get());
    EXPECT_TRUE(task->Update_Sql(12));
    EXPECT_EQ(db.Value("select Name" + where), "second");
    EXPECT_EQ(db.Value("select count(*)" + where), "1");
    IC_Seq reread(&project);
    reread.m_guid = seq->m_guid;
    ASSERT_EQ(reread.GetTasks().size(), 1u);
    EXPECT_EQ(reread.GetTasks()[0]->MedName, "second");
    ExpectSameCopy(reread.GetTasks()[0]->GetAnalyseMed(), second.get());

    // A task without method clears its copy; a missing task changes nothing.
    task->SetMed(nullptr);
    task->SetMed("", "");
    EXPECT_TRUE(task->Update_Sql(12));
    EXPECT_EQ(db.Value("select count(*)" + where), "0");
    // This task was never stored, so its GUID names no row. The update must fail and must not
    // leave a copy head that belongs to no task.
    IC_Task ghost;
    ghost.SetMed(second.get());
    EXPECT_FALSE(Store().UpdateTask(&ghost, 12));
    EXPECT_EQ(Count("tb_taskmedmain", ghost.m_guid), "0");
}

TEST_F(TaskMedStore, AProjectLoadGivesEveryTaskItsOwnCopyInAFewQueriesPerSequence)
{
    // One connection, so that its session counters see every query.
    db.SetIni("maxConnectCount", "1");
    // The fixture builds its instrument in memory only; this row lets the sequences' instrument
    // GUID name something in the database when the project is loaded anew.
    ASSERT_TRUE(db.Exec("insert into tb_Instrument(Guid, Name, bDel) values('" + instrument.m_guid +
                        "', 'ic', 0)"));
    auto* second = new IC_Seq(&project);
    second->m_name = "t";
    second->InstrumentGuid = instrument.m_guid;
    ASSERT_EQ(project.AddSeq(second), second);
    // Every other task has a copy of its own method; the first of the
    // second sequence has none.
    std::map<std::string, IC_Task*> stored;
    // Keeps the source methods alive to the end of the test; the first of them is used once more
    // for the task that is deleted.
    std::vector<std::unique_ptr<ZrMethod_Analyse>> methods;
    for (IC_Seq* s : {seq, second})
        for (int i = 0; i < 6; ++i) {
            auto* task = new IC_Task(s);
            task->m_name = s->m_name + std::to_string(i);
            // Four decimals, as stored.
            task->Massic = (3 + 1000 * i) / 10000.0;
            // For i = 0 this gives 12345.6789 and for i = 1 12344.6789. An integer divided by
            // 10000.0 is the double nearest to the four-decimal number, so the values read back
            // can be compared exactly.
            task->Dilute = (123456789 - 10000 * i) / 10000.0;
            task->VialNum = 100 + i;
            // Picks tasks 0, 2 and 4 of the first sequence and 1, 3 and 5 of the second: six
            // copies in all, the number checked after the loop.
            if ((i + (s == second)) % 2 == 0) {
                methods.push_back(NewMethod(task->m_name));
                task->SetMed(methods.back().get());
                // The tag is changed on the task's copy after SetMed, so a load that returned the
                // programs of the source method would show a value without "own ".
                SetProgs(task->GetAnalyseMed(), "own " + task->m_name);
            }
            ASSERT_TRUE(s->AddTask(task));
            stored[task->m_guid] = task;
        }
    // A task with a second copy head still loads once, with its first copy.
    const std::string doubled = seq->GetTasks()[0]->m_guid;
    ASSERT_NE(seq->GetTasks()[0]->GetAnalyseMed(), nullptr);
    // The extra head has only a GUID, a name and the task's GUID. Taken in place of the first it
    // would not compare equal, and joined to the task it could list that task twice.
    ASSERT_TRUE(db.Exec("insert into tb_taskmedmain(Guid, Name, TaskGuid) values('second-head', 'second', '" +
                        doubled + "')"));
    // A task cleared from the sequence lends nobody its copy.
    auto* cleared = new IC_Task(seq);
    cleared->SetMed(methods.front().get());
    ASSERT_TRUE(seq->AddTask(cleared));
    ASSERT_TRUE(Store().DelTask(cleared->m_guid));

    // The current user and the project manager are shared by the whole process, so both are put
    // back at the end of the test.
    ZrUserInfo* user = ZrUserInfoMgr::GetInstance()->GetCurrentUser();
    user->m_roleType = ROLE_ADMIN;
    user->m_guid = "ADMIN-GUID";
    ZrProjectMgr& mgr = ZrProjectMgr::GetInstance();
    mgr.Reload();
    ZrProject* loaded = nullptr;
    for (ZrProject* p : mgr.GetProjects())
        if (p->m_guid == project.m_guid)
            loaded = p;
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->Seqs().size(), 2u);
    // Reads a counter of the current session and gives -1 if the server returns no row. Asking for
    // it is a SHOW statement and does not raise Com_select itself.
    auto counter = [](const char* name) {
        std::vector<ZrQueryResult> rows;
        EXPECT_TRUE(ZrDBPool_MySql::GetInstance().Query(std::string("show session status like '") + name + "'",
                                                        rows));
        return rows.empty() ? -1 : std::atoi(rows[0].GetValue("Value").c_str());
    };
    auto selects = [&] { return counter("Com_select"); };
    const int prepared = counter("Com_stmt_prepare");
    size_t withCopy = 0;
    for (IC_Seq* s : loaded->Seqs()) {
        const int before = selects();
        const int executed = counter("Com_stmt_execute");
        // The first GetTasks call reads the tasks, so the counters are taken just before and just
        // after it.
        const std::vector<IC_Task*>& tasks = s->GetTasks();
        const int asked = selects() - before;
        EXPECT_GE(counter("Com_stmt_execute") - executed, 1) << "the task query runs prepared";
        EXPECT_GE(asked, 1) << "the tasks were read here";
        // Three copies read one by one from their three tables would take 1 + 3 × 3 = 10 selects.
        // Four leave room for the task query and one select per table.
        EXPECT_LE(asked, 4) << "the copies of a sequence's tasks are read together";
        ASSERT_EQ(tasks.size(), 6u);
        for (IC_Task* task : tasks) {
            ASSERT_EQ(stored.count(task->m_guid), 1u);
            IC_Task* want = stored[task->m_guid];
            EXPECT_EQ(task->m_name, want->m_name);
            EXPECT_EQ(task->Massic, want->Massic);
            EXPECT_EQ(task->Dilute, want->Dilute);
            EXPECT_EQ(task->VialNum, want->VialNum);
            EXPECT_EQ(task->MedGuid, want->MedGuid);
            EXPECT_EQ(task->MedName, want->MedName);
            if (want->GetAnalyseMed() == nullptr) {
                EXPECT_EQ(task->GetAnalyseMed(), nullptr) << task->m_name;
                continue;
            }
            ++withCopy;
            ExpectSameCopy(task->GetAnalyseMed(), want->GetAnalyseMed());
            EXPECT_EQ(task->GetAnalyseMed()->GetMethodAt(0)->GetCmdParams()[0]->Value, "own " + want->m_name);
            // The same copy as the task's own read alone.
            IC_Task alone;
            alone.m_guid = task->m_guid;
            ASSERT_TRUE(Store().GetTaskMed(&alone));
            ExpectSameCopy(task->GetAnalyseMed(), alone.GetAnalyseMed());
        }
    }
    EXPECT_EQ(withCopy, 6u);
    // A second load finds the task query still prepared on the connection.
    mgr.Reload();
    for (ZrProject* p : mgr.GetProjects())
        if (p->m_guid == project.m_guid)
            for (IC_Seq* s : p->Seqs())
                EXPECT_EQ(s->GetTasks().size(), 6u);
    // The count was taken before the first load, so one preparation has to serve all four reads:
    // two sequences in each of two loads.
    EXPECT_LE(counter("Com_stmt_prepare") - prepared, 1) << "prepared once per connection, not per sequence";
    user->m_roleType = ROLE_NULL;
    user->m_guid.clear();
    mgr.Reload();
}
