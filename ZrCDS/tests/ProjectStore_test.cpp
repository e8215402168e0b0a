// Projects, sequences, filters and tasks through their tables on a fresh
// database: round trips, the project load per user, replacements that are
// all or nothing, and writes on missing rows.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/TestDatabase.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/InstrumentFilter.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/Project/ZrSeqQueue.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

namespace {

// Writes go through the ZrDBTool singleton or the objects' own methods, and are then checked with
// raw SQL or by loading the same rows into second objects, so a check does not lean on what the
// writer still holds in memory. The fixture supplies the database, the current user and a recorder
// for message boxes. The usual order is a stored project, then its sequences, then their tasks.
// The user, the project manager and the box hook are global and outlive a test, so whatever a test
// sets there has to be undone before its locals die.
const std::string kOddText = "it's \"q\" \\ 100% 谱图 🧪";

ZrDBTool& Store()
{
    return ZrDBTool::GetInstance();
}

class ProjectStore : public ::testing::Test {
protected:
    // A failed ASSERT here leaves SetUp at once, and googletest then skips the test body but still
    // runs TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        // I1 is a live instrument and I2 one marked deleted; the load test needs I2 to see that
        // sequences on it are left out.
        ASSERT_TRUE(db.Exec("insert into tb_Instrument(Guid, Name, bDel) values('I1', 'ic', 0), "
                            "('I2', 'gone', 1)"));
        // An administrator sees projects without being a member, so tests can load what they
        // stored without calling SetUsersGuid first.
        SetUser(ROLE_ADMIN, "ADMIN-GUID");
        boxes.clear();
        // The hook answers IDOK in place of a dialog, so no test waits for a click, and keeps the
        // text for checks. It captures this, so it must be cleared before the fixture is
        // destroyed.
        ZrSetMessageBoxHook([this](const QString& text, const QString&, UINT) {
            boxes.push_back(text.toStdString());
            return IDOK;
        });
    }
    void TearDown() override
    {
        ZrSetMessageBoxHook({});
        SetUser(ROLE_NULL, "");
        // A lookup set by a test may capture that test's local queue by reference; left in the
        // singleton it would point at a dead object.
        ZrProjectMgr::GetInstance().SetQueueLookup({});
    }
    // Changes the shared current user in place, without a login, so the new role and guid hold for
    // every later load until they are set again.
    static void SetUser(int role, const std::string& guid)
    {
        ZrUserInfo* user = ZrUserInfoMgr::GetInstance()->GetCurrentUser();
        user->m_roleType = role;
        user->m_guid = guid;
    }
    // A stored project with one stored sequence on instrument I1.
    ZrProject* NewProject(const std::string& name)
    {
        auto* project = new ZrProject();
        project->m_name = name;
        // Stores the project row alone; sequences come from NewSeq. EXPECT is used because ASSERT
        // needs a function that returns void.
        EXPECT_TRUE(Store().AddProject(project));
        // The fixture owns the project from here on; callers get a borrowed pointer and must not
        // delete it.
        owned.emplace_back(project);
        return project;
    }
    // Name and instrument are set before AddSeq because that call writes the row. The project has
    // to be stored already. The fixture keeps no pointer to the sequence.
    IC_Seq* NewSeq(ZrProject* project, const std::string& name, const std::string& instrument = "I1")
    {
        auto* seq = new IC_Seq(project);
        seq->m_name = name;
        seq->InstrumentGuid = instrument;
        EXPECT_EQ(project->AddSeq(seq), seq);
        return seq;
    }

    // Members are destroyed in reverse order, so the projects in owned go while the database still
    // exists. Keep db first.
    TestDatabase db;
    std::vector<std::unique_ptr<ZrProject>> owned;
    std::vector<std::string> boxes;
};

TEST_F(ProjectStore, ProjectTreeRoundTripsThroughTheLoad)
{
    // The text mixes a single quote, double quotes, a backslash, a percent sign, Chinese and an
    // emoji of four UTF-8 bytes: an unescaped quote would break a statement, and a narrower
    // character set would lose the emoji.
    ZrProject* project = NewProject(kOddText);
    IC_Seq* seq = NewSeq(project, kOddText);
    seq->Mode = IC_Seq::SEQ_PASSIVE;
    seq->SetbShutDown();
    seq->SetTemplate_ChromMed("MED");
    seq->SetTemplate_Calibrate("CAL");
    seq->SetTemplate_PrintTemplate("PT");
    seq->SetTemplate_Integral("INT");
    EXPECT_TRUE(seq->UpdateMode_Sql());
    EXPECT_TRUE(seq->UpdateSeqTemplate_Sql());
    EXPECT_TRUE(seq->UpdateSeqTemplate_Sql());  // the second time an update
    // The ProjectGuid column is matched with the sequence's guid here. One row after two saves
    // shows that the second did not insert again.
    EXPECT_EQ(db.Value("select count(*) from tb_projecttemplate where ProjectGuid = '" + seq->m_guid + "'"),
              "1");
    tagInstrumentFilter filter;
    filter.Name = "folder";
    // AddFilter takes the filter by reference and fills in its ID, which the calls below rely on.
    ASSERT_TRUE(Store().AddFilter("I1", project->m_guid, filter));
    EXPECT_TRUE(seq->UpdateFilter(filter.ID));
    EXPECT_TRUE(seq->UpdateFilter(filter.ID));
    EXPECT_EQ(db.Value("select count(*) from tb_seq_filter"), "1");
    IC_Seq* bare = NewSeq(project, "bare");
    IC_Seq* onDeleted = NewSeq(project, "on deleted instrument", "I2");
    IC_Seq* removed = NewSeq(project, "removed");
    EXPECT_TRUE(project->DeleteSeq(removed));
    ZrProject* empty = NewProject("empty");

    std::vector<ZrProject*> loaded;
    ASSERT_TRUE(Store().GetProjects(loaded));
    // Takes ownership of the loaded objects right away, so they are freed even when a later ASSERT
    // leaves the test early.
    std::vector<std::unique_ptr<ZrProject>> hold(loaded.begin(), loaded.end());
    ASSERT_EQ(loaded.size(), 2u);
    // Keyed by guid so that the test does not depend on the order in which projects are loaded.
    std::map<std::string, ZrProject*> byGuid;
    for (ZrProject* p : loaded)
        byGuid[p->m_guid] = p;
    ZrProject* p = byGuid[project->m_guid];
    // The map's operator[] yields a null pointer for an unknown guid, so this must stop the test
    // before p is used.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_name, kOddText);
    EXPECT_TRUE(byGuid[empty->m_guid]->Seqs().empty());
    ASSERT_EQ(p->Seqs().size(), 2u);  // not the deleted one, not on a deleted instrument
    std::vector<IC_Seq*> seqs;
    p->GetSeqs(seqs);
    // The sequence added later comes first: bare is at 0 and the fully filled one at 1.
    IC_Seq* s = seqs[1];
    EXPECT_EQ(s->m_guid, seq->m_guid);
    EXPECT_EQ(s->m_name, kOddText);
    EXPECT_EQ(s->m_id, seq->m_id);
    EXPECT_EQ(s->Mode, IC_Seq::SEQ_PASSIVE);
    EXPECT_TRUE(s->ShutDown);
    EXPECT_EQ(s->InstrumentGuid, "I1");
    EXPECT_EQ(s->ChromMedGuid, "MED");
    EXPECT_EQ(s->CalibrateGuid, "CAL");
    EXPECT_EQ(s->PrintTemplateGuid, "PT");
    EXPECT_EQ(s->IntegralGuid, "INT");
    EXPECT_EQ(s->GetFilter(), filter.ID);
    EXPECT_EQ(s->GetProject(), p);
    EXPECT_EQ(seqs[0]->m_guid, bare->m_guid);
    EXPECT_EQ(seqs[0]->GetFilter(), 0);
    EXPECT_EQ(seqs[0]->ChromMedGuid, "");
    (void)onDeleted;
}

TEST_F(ProjectStore, OnlyMembersSeeAProject)
{
    ZrProject* mine = NewProject("mine");
    NewProject("theirs");
    ASSERT_TRUE(mine->SetUsersGuid({"U1", "U2"}));
    std::vector<std::string> users;
    ASSERT_TRUE(mine->GetUsersGuid(users));
    EXPECT_EQ(users.size(), 2u);

    struct Case {
        int role;
        const char* guid;
        std::size_t count;
    };
    // The administrator is a member of neither project and still sees both; U1 belongs to "mine"
    // only, U3 to none, and without a user nothing is visible.
    const Case cases[] = {
        {ROLE_ADMIN, "ADMIN-GUID", 2},
        {ROLE_OPERATOR, "U1", 1},
        {ROLE_OPERATOR, "U3", 0},
        {ROLE_NULL, "", 0},
    };
    for (const Case& c : cases) {
        SetUser(c.role, c.guid);
        std::vector<ZrProject*> loaded;
        // Finding no project is still a successful load: the answer is true with an empty list.
        ASSERT_TRUE(Store().GetProjects(loaded));
        std::vector<std::unique_ptr<ZrProject>> hold(loaded.begin(), loaded.end());
        EXPECT_EQ(loaded.size(), c.count) << "user " << c.guid;
        if (c.count == 1)
            EXPECT_EQ(loaded[0]->m_name, "mine");
    }
}

TEST_F(ProjectStore, MemberReplacementIsAllOrNothing)
{
    ZrProject* project = NewProject("p");
    ASSERT_TRUE(project->SetUsersGuid({"U1", "U2"}));
    // The second U3 breaks the unique key half-way.
    EXPECT_FALSE(project->SetUsersGuid({"U3", "U3"}));
    std::vector<std::string> users;
    ASSERT_TRUE(project->GetUsersGuid(users));
    // Both old members are back and U3 is absent, so the removal of the old list and the first
    // insert were undone together.
    EXPECT_EQ(users, (std::vector<std::string>{"U1", "U2"}));
    // An empty list is a valid replacement and removes every member.
    EXPECT_TRUE(project->SetUsersGuid({}));
    users.clear();
    project->GetUsersGuid(users);
    EXPECT_TRUE(users.empty());
}

TEST_F(ProjectStore, TasksRoundTripInSortOrder)
{
    ZrProject* project = NewProject("p");
    IC_Seq* seq = NewSeq(project, "s");
    seq->SetTemplate_Integral("SEQ-INT");
    auto* a = new IC_Task(seq);
    a->m_name = kOddText;
    a->SampleID = kOddText;
    a->bCheck = false;
    a->LoopCount = 3;
    a->InjectVol = 50;
    a->InjectTime = 30;
    a->VialNum = 12;
    a->SampleType = SAMPLE_STD;
    a->ChromName = "%s_%D";
    a->ChromPath = "C:\\data\\x";
    // Has one decimal more than survives storage; see the value expected after the reread.
    a->Massic = 1.23456;
    a->MateVol = 2.5;
    a->Dilute = 10;
    a->SetMed("MED", "方法");
    a->IntegralGuid = "TASK-INT";
    a->CalibrateGuid = "TASK-CAL";
    a->PrintTemplateGuid = "TASK-PT";
    ASSERT_TRUE(seq->AddTask(a));
    auto* b = new IC_Task(seq);
    b->m_name = "b";
    ASSERT_TRUE(seq->AddTask(b));
    auto* c = new IC_Task(seq);
    c->m_name = "c";
    ASSERT_TRUE(seq->InsertTask(0, c));  // c a b
    // Positions count from 0 and SortIndex from 1. Inserting c at 0 gives c=1, a=2, b=3; erasing
    // position 2 removes b and leaves c=1, a=2.
    ASSERT_TRUE(seq->EraseTask(2));      // c a

    // A second sequence object with the same guid holds no tasks of its own, so GetTasks has to
    // read them from the table.
    IC_Seq reread(project);
    reread.m_guid = seq->m_guid;
    std::vector<IC_Task*>& tasks = reread.GetTasks();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0]->m_name, "c");
    EXPECT_EQ(tasks[0]->SortIndex, 1);
    const IC_Task* r = tasks[1];
    EXPECT_EQ(r->SortIndex, 2);
    EXPECT_EQ(r->m_guid, a->m_guid);
    EXPECT_EQ(r->m_name, kOddText);
    EXPECT_EQ(r->SampleID, kOddText);
    EXPECT_FALSE(r->bCheck);
    EXPECT_EQ(r->LoopCount, 3);
    EXPECT_EQ(r->InjectVol, 50);
    EXPECT_EQ(r->InjectTime, 30);
    EXPECT_EQ(r->VialNum, 12);
    EXPECT_EQ(r->SampleType, SAMPLE_STD);
    EXPECT_EQ(r->ChromName, "%s_%D");
    EXPECT_EQ(r->ChromPath, "C:\\data\\x");
    // Stored with four decimals and rounded, not cut: 1.23456 becomes 1.2346, where cutting would
    // give 1.2345.
    EXPECT_DOUBLE_EQ(r->Massic, 1.2346);
    EXPECT_DOUBLE_EQ(r->MateVol, 2.5);
    EXPECT_DOUBLE_EQ(r->Dilute, 10);
    EXPECT_EQ(r->MedGuid, "MED");
    EXPECT_EQ(r->MedName, "方法");
    // The task keeps its own templates, not its sequence's.
    EXPECT_EQ(r->IntegralGuid, "TASK-INT");
    EXPECT_EQ(r->CalibrateGuid, "TASK-CAL");
    EXPECT_EQ(r->PrintTemplateGuid, "TASK-PT");
    EXPECT_EQ(r->GetSeq(), &reread);
}

TEST_F(ProjectStore, FieldUpdatesAndRunFields)
{
    ZrProject* project = NewProject("p");
    IC_Seq* seq = NewSeq(project, "s");
    auto* task = new IC_Task(seq);
    ASSERT_TRUE(seq->AddTask(task));
    // Shared tail of the queries below, which read one column of this task's row at a time.
    const std::string where = " from tb_Task where Guid = '" + task->m_guid + "'";

    task->Massic = 0.123449;
    // The number picks the field to write: 4 reaches Massic, 10 ChromName and 12 MedName. Rounding
    // goes straight to four decimals: 0.123449 gives 0.1234, while rounding to five first would
    // give 0.12345 and then 0.1235.
    EXPECT_TRUE(task->Update_Sql(4));
    EXPECT_EQ(db.Value("select Massic" + where), "0.1234");
    task->ChromName = kOddText;
    EXPECT_TRUE(task->Update_Sql(10));
    EXPECT_EQ(db.Value("select ChromName" + where), kOddText);
    task->SetMed("M2", "二");
    EXPECT_TRUE(task->Update_Sql(12));
    EXPECT_EQ(db.Value("select MedName" + where), "二");
    EXPECT_TRUE(task->Update_Sql(3));  // the same value again still answers true
    // The row exists, so this false comes from the number, which selects no field.
    EXPECT_FALSE(task->Update_Sql(13));

    // StartRun and Loop write State and CurIndex to the row themselves; no Update_Sql call is
    // needed after them.
    task->StartRun();
    EXPECT_EQ(db.Value("select State" + where), "1");
    task->Loop();
    EXPECT_EQ(db.Value("select CurIndex" + where), "2");
    EXPECT_TRUE(task->UpdateCalibrateGuid("CAL2"));
    EXPECT_EQ(db.Value("select CalibrateGuid" + where), "CAL2");
    EXPECT_TRUE(Store().UpdateTaskGuid(task, 3));

    // A task stored as running comes back as an exception.
    IC_Seq reread(project);
    reread.m_guid = seq->m_guid;
    ASSERT_EQ(reread.GetTasks().size(), 1u);
    EXPECT_EQ(reread.GetTasks()[0]->State, TASK_EXCEPTION);

    EXPECT_TRUE(seq->ClearTask());
    // Clearing only marks the row as deleted. It stays in the table, and a fresh sequence with the
    // same guid no longer loads it.
    EXPECT_EQ(db.Value("select bDel" + where), "1");
    IC_Seq cleared(project);
    cleared.m_guid = seq->m_guid;
    EXPECT_TRUE(cleared.GetTasks().empty());
}

TEST_F(ProjectStore, WritesOnMissingRowsAnswerFalse)
{
    // Neither ghost was ever stored, so their guids match no row, and the new database has no
    // filter 999. False here means that no row matched, which differs from a matched row whose
    // value stays the same: that answers true.
    IC_Task ghost;
    IC_Seq ghostSeq(nullptr);
    tagInstrumentFilter filter;
    filter.ID = 999;
    EXPECT_FALSE(Store().UpdateProjectName("nope", "x"));
    EXPECT_FALSE(Store().DelProject("nope"));
    EXPECT_FALSE(Store().UpdateSeqName("nope", "x"));
    EXPECT_FALSE(Store().DelSeq("nope"));
    EXPECT_FALSE(Store().UpdateSeqMode(&ghostSeq));
    EXPECT_FALSE(Store().UpdateSeqShutDown(&ghostSeq));
    EXPECT_FALSE(Store().UpdateFilterName(filter));
    EXPECT_FALSE(Store().UpdateFilterParentID(filter));
    EXPECT_FALSE(Store().DeleteFilter(999));
    EXPECT_FALSE(Store().UpdateTask(&ghost, 2));
    EXPECT_FALSE(Store().UpdateTask(&ghost, 12));
    EXPECT_FALSE(Store().UpdateTaskState("nope", 1));
    EXPECT_FALSE(Store().UpdateTaskCurIndex("nope", 1));
    EXPECT_FALSE(Store().UpdateTaskGuid(&ghost, 0));
    EXPECT_FALSE(Store().DelTask("nope"));
    EXPECT_FALSE(Store().UpdateTaskSortIndex({&ghost}));
}

// A new project or calibration is named before it has a row: nothing to
// warn of. Stored, its row holds the name, and a rename reaches the row.
TEST_F(ProjectStore, NamingANewProjectOrCalibrationIsNoFailure)
{
    struct Case {
        // Text of the warning logged when a rename fails; it is counted, not just looked for.
        const char* failed;
        const char* table;
        std::function<std::unique_ptr<IC_Object>()> make;
        std::function<bool(IC_Object*)> store;
    };
    // make and store of one case must name the same type, as the static_cast in store is valid
    // only for the object its own make built.
    const Case cases[] = {
        {"更新项目名字失败", "tb_ProjectNew", [] { return std::make_unique<ZrProject>(); },
         [](IC_Object* o) { return Store().AddProject(static_cast<ZrProject*>(o)); }},
        {"更新tb_calibrate Name失败", "tb_calibrate", [] { return std::make_unique<IC_CalibrateData>(); },
         [](IC_Object* o) { return Store().SaveCalibrate(static_cast<IC_CalibrateData*>(o)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Counts the warnings already in the log, so lines from before this case do not disturb
        // the comparison.
        const size_t warned = db.LogLines(c.failed, "WARNING").size();
        std::unique_ptr<IC_Object> object = c.make();
        object->SetName(L"新名字");
        EXPECT_EQ(db.LogLines(c.failed, "WARNING").size(), warned);
        ASSERT_TRUE(c.store(object.get()));
        const std::string name = "select Name from " + std::string(c.table) + " where Guid = '" + object->m_guid + "'";
        EXPECT_EQ(db.Value(name), "新名字");
        // The same call as before, but now that a row exists it has to write the new name there
        // without a separate save.
        object->SetName(L"改过的名字");
        EXPECT_EQ(db.Value(name), "改过的名字");
        EXPECT_EQ(db.LogLines(c.failed, "WARNING").size(), warned);
    }
}

TEST_F(ProjectStore, FiltersNestUnderTheirParents)
{
    ZrProject* project = NewProject("p");
    // Parent id 0 means top level; such filters are listed under children[0].
    tagInstrumentFilter top{0, "top", 0};
    ASSERT_TRUE(Store().AddFilter("I1", project->m_guid, top));
    // Can only be built once top is stored, because top.ID is assigned by AddFilter.
    tagInstrumentFilter child{0, "child", top.ID};
    ASSERT_TRUE(Store().AddFilter("I1", project->m_guid, child));
    tagInstrumentFilter other{0, "other", 0};
    // Same project but another instrument, so it must not appear among the two filters read for
    // I1.
    ASSERT_TRUE(Store().AddFilter("I2", project->m_guid, other));
    child.Name = kOddText;
    EXPECT_TRUE(Store().UpdateFilterName(child));
    std::map<int, tagInstrumentFilter> filters;
    std::map<int, std::vector<int>> children;
    ASSERT_TRUE(Store().GetFilterInfo("I1", project->m_guid, filters, children));
    EXPECT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[child.ID].Name, kOddText);
    EXPECT_EQ(children[0], std::vector<int>{top.ID});
    EXPECT_EQ(children[top.ID], std::vector<int>{child.ID});
    EXPECT_TRUE(Store().DeleteFilter(top.ID));
    ASSERT_TRUE(Store().GetFilterInfo("I1", project->m_guid, filters, children));
    EXPECT_EQ(children[top.ID], std::vector<int>{child.ID});  // the orphan stays under its parent id
}

TEST_F(ProjectStore, ManagerDeletesProjectsAndKeepsTheCurrentOne)
{
    ZrProject* first = NewProject("abc");
    ZrProject* second = NewProject("ABC");
    NewSeq(second, "waiting");
    (void)first;

    ZrProjectMgr& mgr = ZrProjectMgr::GetInstance();
    // The manager builds its own objects from the tables. first and second are not in its list, so
    // the project to delete is picked from the manager's list below.
    mgr.Reload();
    ASSERT_EQ(mgr.GetProjects().size(), 2u);
    ASSERT_NE(mgr.GetCurProject(), nullptr);
    // No project has the guid "neither", so none is exempt, and "Abc" clashes with "abc" and "ABC"
    // because case is ignored.
    EXPECT_TRUE(mgr.IsProjectNameExist("neither", L"Abc"));
    // A project keeping its own name is no clash, even though the other project's name differs
    // from it only in case.
    EXPECT_FALSE(mgr.IsProjectNameExist(mgr.GetProjects()[0]->m_guid,
                                        mgr.GetProjects()[0]->GetName()));

    ZrProject* target = nullptr;
    for (ZrProject* p : mgr.GetProjects())
        if (!p->Seqs().empty())
            target = p;
    ASSERT_NE(target, nullptr);
    // Copied because the project is fetched again after Reload, and the guid is what identifies it
    // across the two loads.
    const std::string targetGuid = target->m_guid;
    mgr.SetCurProject(target);
    mgr.Reload();  // the current project comes back from processSetInfo.ini
    ASSERT_NE(mgr.GetCurProject(), nullptr);
    EXPECT_EQ(mgr.GetCurProject()->m_guid, targetGuid);
    target = mgr.GetCurProject();
    ASSERT_FALSE(target->Seqs().empty());

    // Its waiting sequence leaves the instrument's queue with it; while a
    // sequence runs the project cannot be deleted.
    IC_Seq* seq = target->Seqs()[0];
    ZrSeqQueue queue;
    queue.AddSeq(seq);
    // Only I1 has a queue; other instruments get null. The lambda refers to the local queue, so
    // TearDown clears the lookup.
    mgr.SetQueueLookup([&](const std::string& guid) { return guid == "I1" ? &queue : nullptr; });
    auto* task = new IC_Task(seq);
    // Put straight into the list in memory, so this task gets no row; only its state matters here.
    seq->GetTasks().push_back(task);
    // A paused current task still counts as running, so both deletions below are refused, each
    // with its own message box. Once it is TASK_WAIT the project can go.
    task->State = TASK_PAUSE;
    seq->SetCurTask(task);
    EXPECT_FALSE(target->DeleteSeq(seq));
    EXPECT_FALSE(mgr.DelProject(target));
    EXPECT_EQ(boxes, (std::vector<std::string>{"序列正在运行，不能删除", "当前项目正在分析样品，不能删除"}));
    task->State = TASK_WAIT;
    EXPECT_TRUE(mgr.DelProject(target));
    // target is still readable: DelProject hides the object and marks its row, but does not free
    // it.
    EXPECT_FALSE(target->IsVisible());
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(db.Value("select bDel from tb_ProjectNew where Guid = '" + target->m_guid + "'"), "1");
    mgr.Reload();
    EXPECT_EQ(mgr.GetProjects().size(), 1u);
}

}  // namespace

namespace {

// Records what the workstation's main window is sent.
struct MainWindow : ZrWindowReceiver {
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        got.push_back({msg, wParam, lParam});
        return 0;
    }
    // Nothing is fetched here, so got holds only what reaches WindowProc directly during the calls
    // under test.
    void MessagesPending() override {}
    struct Message {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Message> got;
};

TEST_F(ProjectStore, DeletionsTellTheMainWindow)
{
    ZrProjectMgr& mgr = ZrProjectMgr::GetInstance();
    ZrProject* project = NewProject("p");
    IC_Seq* first = NewSeq(project, "a");
    IC_Seq* middle = NewSeq(project, "b");
    IC_Seq* last = NewSeq(project, "c");
    MainWindow window;
    HWND hwnd = ZrCreateWindowHandle(&window);
    mgr.SetMainWnd(hwnd);
    EXPECT_TRUE(project->DeleteSeq(middle));
    ASSERT_EQ(window.got.size(), 1u);
    EXPECT_EQ(window.got[0].msg, WM_SEQ_DELETE);
    // The project pointer travels in lParam for a deleted sequence but in wParam for a deleted
    // project.
    EXPECT_EQ(window.got[0].lParam, reinterpret_cast<LPARAM>(project));
    EXPECT_EQ(project->Seqs(), (std::vector<IC_Seq*>{first, last}));
    // Null is refused without a message: the count below reaches 2 only through the project's
    // deletion.
    EXPECT_FALSE(project->DeleteSeq(nullptr));

    EXPECT_TRUE(mgr.DelProject(project));
    ASSERT_EQ(window.got.size(), 2u);
    EXPECT_EQ(window.got[1].msg, WM_PROJECT_DELETE);
    EXPECT_EQ(window.got[1].wParam, reinterpret_cast<WPARAM>(project));
    // The manager outlives this local window and TearDown does not reset the handle, so it is
    // cleared before the window is destroyed.
    mgr.SetMainWnd(nullptr);
    ZrDestroyWindowHandle(hwnd);
}

}  // namespace

TEST_F(ProjectStore, ReprocessingATaskTellsTheMainWindow)
{
    ZrProject* project = NewProject("p");
    IC_Seq* seq = NewSeq(project, "s");
    auto* task = new IC_Task(seq);
    ASSERT_TRUE(seq->AddTask(task));
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    // Here the messages are posted, so they wait in this window's queue until the loop below takes
    // them out.
    ZrQueueWindow frame;
    ZrProjectMgr::GetInstance().SetMainWnd(frame.GetHwnd());
    EXPECT_TRUE(task->UpdateCalibrateGuid(cal->m_guid, true));
    EXPECT_TRUE(task->UpdateIntegralGuid("", true));
    // Without reprocessing nothing is told.
    EXPECT_TRUE(task->UpdateCalibrateGuid(cal->m_guid, false));
    EXPECT_TRUE(task->UpdateIntegralGuid("", false));
    std::vector<UINT> posted;
    UINT m = 0;
    WPARAM w = 0;
    LPARAM l = 0;
    // With a timeout of 0 the loop takes what is queued and ends. It runs after all four calls, so
    // a message from a call with false would show up as an extra entry.
    while (frame.WaitMessage(m, w, l, 0))
        posted.push_back(m);
    EXPECT_EQ(posted, (std::vector<UINT>{WM_CALIBRATE_DONE, WM_INTEGRAL_DONE, WM_INTEGRAL_PANE_FLUSH}));
    // frame dies with this test while the manager keeps its handle, so the handle must be reset
    // here.
    ZrProjectMgr::GetInstance().SetMainWnd(nullptr);
}
