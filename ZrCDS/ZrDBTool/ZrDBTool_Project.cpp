// Projects, their members, sequences with their templates and filters, and
// tasks. Values enter statements only as bound parameters.
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/InstrumentFilter.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/ZrDBTool/ZrDBTransaction.h"
#include "ZrCDS/ZrDBTool/ZrMedCopy.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrTool/ZrTool/CKeyNode.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

const char* const kProjectModule = "ZrDBTool";

// A real rounded to four decimals, as the task row stores it.
double Four(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", value);
    return std::strtod(buf, nullptr);
}

// The position is the field number that UpdateTask takes: 0 is bCheck, 4 is Massic, 11 is
// SampleType. The switch in UpdateTask picks the value by the same number, so a change of order
// here without one there would write a value into the wrong column.
const char* const kTaskColumns[] = {"bCheck",  "SampleID",  "Name",     "LoopCount", "Massic",
                                    "MateVol", "Dilute",    "InjectVol", "InjectTime",
                                    "VialNum", "ChromName", "SampleType"};

// Removes a task's method copy from its three tables: values, user programs and head. It runs in
// the caller's transaction and stops at the first failure, so the caller has to return false for
// the earlier deletes to be undone.
bool DeleteTaskMed(ZrDBTransaction& t, const std::string& taskGuid)
{
    return t.Do("delete from tb_taskMed where TaskGuid = ?", {taskGuid}, "删除tb_taskMed成功",
                "删除tb_taskMed失败") &&
           t.Do("delete from tb_TaskMedUserProg where TaskGuid = ?", {taskGuid},
                "删除tb_taskMedUserProg方法成功", "删除tb_taskMedUserProg失败") &&
           t.Do("delete from tb_taskmedmain where TaskGuid = ?", {taskGuid}, "删除tb_taskMedmain方法成功",
                "删除tb_taskMedmain失败");
}

}  // namespace

// Projects -----------------------------------------------------------------

bool ZrDBTool::AddProject(ZrProject* project)
{
    // ID is passed as 0 and the id Insert returns becomes m_id. A negative result leaves the
    // project's m_id untouched.
    const std::string sql = "insert into tb_ProjectNew(ID, Guid, Name, bDel) values(0, ?, ?, 0)";
    int id = Insert(sql, {project->m_guid, project->m_name}, "新增项目成功", "新增项目失败");
    if (id < 0)
        return false;
    project->m_id = id;
    return true;
}

bool ZrDBTool::UpdateProjectName(std::string guid, std::string name)
{
    // A new project is named before its row is inserted with the name.
    return WriteRow("update tb_ProjectNew set Name = ? where Guid = ?", {name, guid}, "更新项目名字成功",
                    "更新项目名字失败", true);
}

// Hides the project rather than removing it: GetProjects loads rows with bDel = 0. Its sequences
// and members keep their rows.
bool ZrDBTool::DelProject(std::string guid)
{
    return WriteRow("update tb_ProjectNew set bDel = 1 where Guid = ?", {guid}, "使项目不可见成功",
                 "使项目不可见失败");
}

// Appends to users without clearing the list first.
bool ZrDBTool::GetProjectUsers(std::string projectGuid, std::vector<std::string>& users)
{
    std::vector<ZrQueryResult> rows;
    if (!Query("select userGuid from tb_projectusers where porjectGuid = ?", {projectGuid}, rows))
        return false;
    for (const ZrQueryResult& row : rows)
        users.push_back(row.GetValue("userGuid"));
    return true;
}

// The given list replaces the members entirely, and an empty list leaves the project with none.
// Users who are not administrators see a project in GetProjects through these rows, so delete and
// inserts stand in one transaction: a failure part way must not cost members their access.
bool ZrDBTool::SetProjectUsers(std::string projectGuid, const std::vector<std::string>& users)
{
    return Transaction(
        [&](ZrDBTransaction& t) {
            if (!t.Do("delete from tb_projectusers where porjectGuid = ?", {projectGuid},
                      "删除tb_projectusers成功", "删除tb_projectusers失败"))
                return false;
            for (const std::string& user : users)
                if (!t.Do("insert into tb_projectusers(porjectGuid, userGuid) values(?, ?)",
                          {projectGuid, user}, "", "添加tb_projectusers失败"))
                    return false;
            return true;
        },
        users.empty() ? "" : "添加tb_projectusers成功", "添加tb_projectusers失败");
}

// Sequences ----------------------------------------------------------------

bool ZrDBTool::AddSeq(std::string projectGuid, IC_Seq* seq)
{
    const std::string sql = "insert into tb_Seq(ID, Guid, ProjectGuid, Name, bDel, Mode, ShutDown, "
                            "InstrumentGuid) values(0, ?, ?, ?, 0, ?, ?, ?)";
    int id = Insert(sql, {seq->m_guid, projectGuid, seq->m_name, seq->Mode, seq->ShutDown,
                               seq->InstrumentGuid},
                "新增序列成功", "新增序列失败");
    if (id < 0)
        return false;
    seq->m_id = id;
    UpdateProjectTemplate(seq);
    return true;
}

bool ZrDBTool::UpdateSeqName(std::string guid, std::string name)
{
    return WriteRow("update tb_Seq set Name = ? where Guid = ?", {name, guid}, "更新序列名字成功",
                 "更新序列名字失败");
}

// As with projects, the row stays and is hidden by bDel, which the join in GetProjects and the
// query in GetSeqFilters test.
bool ZrDBTool::DelSeq(std::string guid)
{
    return WriteRow("update tb_Seq set bDel = 1 where Guid = ?", {guid}, "使序列不可见成功",
                 "使序列不可见失败");
}

bool ZrDBTool::UpdateSeqMode(IC_Seq* seq)
{
    return WriteRow("update tb_Seq set Mode = ? where Guid = ?", {seq->Mode, seq->m_guid},
                 "更新序列模式成功", "更新序列模式失败");
}

bool ZrDBTool::UpdateSeqShutDown(IC_Seq* seq)
{
    return WriteRow("update tb_Seq set ShutDown = ? where Guid = ?", {seq->ShutDown, seq->m_guid},
                 "更新关闭仪器模式成功", "更新关闭仪器模式失败");
}

// Despite the column's name, ProjectGuid in tb_projecttemplate holds the GUID of a sequence here,
// and GetProjects joins it to q.Guid accordingly. Each sequence thus has its own four template
// GUIDs.
bool ZrDBTool::UpdateProjectTemplate(IC_Seq* seq)
{
    bool exist = false;
    if (!Exists("select ProjectGuid from tb_projecttemplate where ProjectGuid = ?", {seq->m_guid},
                      exist))
        return false;
    // The sequence's GUID is the first value of the insert but the last of the update, where it
    // belongs to the where clause.
    if (!exist)
        return Write("insert into tb_projecttemplate(ProjectGuid, ChromMedGuid, CalibrateGuid, "
                     "PrintTemplateGuid, IntegralGuid) values(?, ?, ?, ?, ?)",
                     {seq->m_guid, seq->ChromMedGuid, seq->CalibrateGuid, seq->PrintTemplateGuid,
                      seq->IntegralGuid},
                     "插入项目模板色谱方法成功", "插入项目模板色谱方法失败");
    return Write("update tb_projecttemplate set ChromMedGuid = ?, CalibrateGuid = ?, "
                 "PrintTemplateGuid = ?, IntegralGuid = ? where ProjectGuid = ?",
                 {seq->ChromMedGuid, seq->CalibrateGuid, seq->PrintTemplateGuid, seq->IntegralGuid,
                  seq->m_guid},
                 "更新项目模板色谱方法成功", "更新项目模板色谱方法失败");
}

// Loads projects with their sequences, templates and filters in one joined query, plus one filter
// query per project. Administrators get all projects that are not deleted, others those they are
// members of. With no user logged in the list stays as it was and the result is true.
bool ZrDBTool::GetProjects(std::vector<ZrProject*>& projects)
{
    ZrUserInfo user = ZrUserInfoMgr::GetInstance()->GetCurrentUserCopy();
    if (user.m_roleType == ROLE_NULL || user.m_guid.empty()) {
        ZRLOG(ZrDBTool, kProjectModule, WARNING) << "GetProjects: no user logged in, no project loaded";
        return true;
    }
    // The membership condition stands in WHERE: a project the user is not
    // a member of yields no row at all.
    std::string sql =
        "select p.Guid as pGuid, p.Name as pName, q.InstrumentGuid, q.ID as qID, q.ShutDown, "
        "q.Mode as qMode, ifnull(q.Guid, '') as qGuid, ifnull(q.Name, '') as qName, t.* "
        "from tb_ProjectNew p "
        "left join tb_Seq q on q.ProjectGuid = p.Guid and q.bDel = 0 and q.InstrumentGuid in "
        "(select i.Guid from tb_Instrument i where i.bDel = 0) "
        "left join tb_projecttemplate t on t.ProjectGuid = q.Guid "
        "where p.bDel = 0";
    ZrDBParams params;
    // The condition and its parameter are added together, so the number of question marks matches
    // the values for both kinds of user.
    if (!user.IsAdmin()) {
        sql += " and exists (select 1 from tb_projectusers u where u.porjectGuid = p.Guid and "
               "u.userGuid = ?)";
        params.push_back(user.m_guid);
    }
    std::vector<ZrQueryResult> rows;
    if (!Query(sql, params, rows))
        return false;
    // Per project, the filter id of each sequence, keyed by the sequence's numeric ID. It is read
    // once when the project first appears and looked up again for its later rows.
    std::map<ZrProject*, std::map<int, int>> filters;
    for (const ZrQueryResult& row : rows) {
        const std::string pGuid = row.GetValue("pGuid");
        ZrProject* project = nullptr;
        // A project with three sequences comes as three rows. The search by GUID makes one
        // ZrProject of them, and the later rows add their sequence to it.
        for (ZrProject* p : projects)
            if (p->m_guid == pGuid)
                project = p;
        if (!project) {
            project = new ZrProject();
            project->m_name = row.GetValue("pName");
            project->m_guid = pGuid;
            projects.push_back(project);
            GetSeqFilters(filters[project], pGuid);
        }
        const std::string qGuid = row.GetValue("qGuid");
        // No sequence in this row: the project alone was what it had to give.
        if (qGuid.empty())
            continue;
        auto* seq = new IC_Seq(project);
        seq->m_name = row.GetValue("qName");
        seq->m_guid = qGuid;
        seq->InstrumentGuid = row.GetValue("InstrumentGuid");
        seq->Mode = row.GetValue_Int("qMode");
        seq->ShutDown = row.GetValue_Int("ShutDown") == 1;
        seq->m_id = row.GetValue_Int("qID");
        seq->ChromMedGuid = row.GetValue("ChromMedGuid");
        seq->PrintTemplateGuid = row.GetValue("PrintTemplateGuid");
        seq->CalibrateGuid = row.GetValue("CalibrateGuid");
        seq->IntegralGuid = row.GetValue("IntegralGuid");
        project->AppendSeq(seq);
        const std::map<int, int>& map = filters[project];
        auto it = map.find(seq->m_id);
        // A sequence without a stored filter keeps the one its constructor gave it.
        if (it != map.end())
            seq->SetFilter(it->second);
    }
    return true;
}

// Filters ------------------------------------------------------------------

bool ZrDBTool::AddFilter(const std::string& instrumentGuid, const std::string& projectGuid,
                         tagInstrumentFilter& filter)
{
    const std::string sql = "insert into tb_instrument_filter(ID, Name, InstrumentGuid, ProjectGuid, "
                            "ParentID) values(0, ?, ?, ?, ?)";
    int id = Insert(sql, {filter.Name, instrumentGuid, projectGuid, filter.ParentID}, "添加筛选器成功",
                    "添加筛选器失败");
    if (id < 0)
        return false;
    filter.ID = id;
    return true;
}

bool ZrDBTool::UpdateFilterName(const tagInstrumentFilter& filter)
{
    return WriteRow("update tb_instrument_filter set Name = ? where ID = ?", {filter.Name, filter.ID},
                 "更新筛选器名称成功", "更新筛选器名称失败");
}

bool ZrDBTool::UpdateFilterParentID(const tagInstrumentFilter& filter)
{
    return WriteRow("update tb_instrument_filter set ParentID = ? where ID = ?",
                 {filter.ParentID, filter.ID}, "更新筛选器父节点成功", "更新筛选器父节点失败");
}

// Unlike projects, sequences and tasks, a filter is really deleted. The statement names this one
// ID; rows that have it as ParentID are not changed.
bool ZrDBTool::DeleteFilter(int id)
{
    return WriteRow("delete from tb_instrument_filter where ID = ?", {id}, "删除筛选器成功",
                    "删除筛选器失败");
}

// Gives the filter tree in two maps: each filter by its ID, and the child IDs under each ParentID.
// Both are emptied first, so they are empty after a failed query too.
bool ZrDBTool::GetFilterInfo(const std::string& instrumentGuid, const std::string& projectGuid,
                             std::map<int, tagInstrumentFilter>& filters,
                             std::map<int, std::vector<int>>& children)
{
    filters.clear();
    children.clear();
    std::vector<ZrQueryResult> rows;
    if (!Query("select ID, Name, ParentID from tb_instrument_filter where InstrumentGuid = ? and "
                    "ProjectGuid = ? order by ID desc",
                    {instrumentGuid, projectGuid}, rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        tagInstrumentFilter f;
        f.ID = row.GetValue_Int("ID");
        f.Name = row.GetValue("Name");
        f.ParentID = row.GetValue_Int("ParentID");
        // Rows come with the highest ID first and the child lists keep that order. Filters 9 and 7
        // under parent 5 and filter 5 under parent 0 give children[5] = {9, 7} and children[0] =
        // {5}.
        children[f.ParentID].push_back(f.ID);
        filters[f.ID] = f;
    }
    return true;
}

// The table links by the sequence's GUID, but the result is keyed by its numeric ID, which is what
// GetProjects looks up. Deleted sequences are left out by the join.
bool ZrDBTool::GetSeqFilters(std::map<int, int>& filters, std::string projectGuid)
{
    filters.clear();
    std::vector<ZrQueryResult> rows;
    if (!Query("select q.ID as ID, f.FilterID as FilterID from tb_seq_filter f inner join tb_Seq q "
                    "on q.ProjectGuid = ? and q.bDel = 0 where f.SeqGuid = q.Guid",
                    {projectGuid}, rows))
        return false;
    for (const ZrQueryResult& row : rows)
        filters[row.GetValue_Int("ID")] = row.GetValue_Int("FilterID");
    return true;
}

// Insert and update in one statement. It replaces the filter when the new row collides with a
// unique key on the sequence, so it relies on tb_seq_filter having such a key.
bool ZrDBTool::UpdateSeqFilter(IC_Seq* seq, int filterId)
{
    return Write("insert into tb_seq_filter(SeqGuid, FilterID) values(?, ?) "
                 "on duplicate key update FilterID = values(FilterID)",
                 {seq->m_guid, filterId}, "更新序列所属筛选器成功", "更新序列所属筛选器失败");
}

// Tasks --------------------------------------------------------------------

bool ZrDBTool::GetTasks(IC_Seq* seq, std::vector<IC_Task*>& tasks)
{
    // Values are read by position, so this enum must follow the select list below column by
    // column, up to the "is not null" test at the end. A column put in the middle of one and not
    // of the other shifts all that follow.
    enum Column { kID, kGuid, kbCheck, kSampleID, kName, kLoopCount, kInjectVol, kInjectTime, kVialNum,
                  kSampleType, kMedGuid, kMedName, kChromName, kChromPath, kState, kCurIndex, kSortIndex,
                  kMassic, kDilute, kMateVol, kIntegralGuid, kCalibrateGuid, kPrintTemplateGuid,
                  kHasMedCopy };
    // Whether a task has a method copy comes with its row (joined, not a
    // subquery per row; a task with two copy heads comes twice, in a row).
    // The query stays prepared on its connection: a project load runs it
    // per sequence.
    const std::string sql =
        "select t.ID, t.Guid, bCheck, SampleID, t.Name, LoopCount, InjectVol, InjectTime, VialNum, "
        "SampleType, MedGuid, MedName, ChromName, ChromPath, State, CurIndex, SortIndex, Massic, Dilute, "
        "MateVol, IntegralGuid, CalibrateGuid, PrintTemplateGuid, h.TaskGuid is not null "
        "from tb_Task t left join tb_taskmedmain h on h.TaskGuid = t.Guid "
        "where t.SeqGuid = ? and t.bDel = 0 order by t.SortIndex asc, t.ID asc";
    // The tasks are owned here until the query has ended well. On an early return they are freed
    // and the caller's list is as before.
    std::vector<std::unique_ptr<IC_Task>> read;
    bool copies = false;
    const bool ok = BinaryQuery(sql, {seq->m_guid}, [&](const ZrDBRowView& row) {
        // Noted before the duplicate test. One task with a copy is enough to make the second step
        // worthwhile; when there is none, it costs no query.
        copies = copies || row.Value(kHasMedCopy) == "1";
        // Sorting by SortIndex and ID puts the rows of one task next to each other, so comparing
        // with the last task read is enough to drop a repeat.
        if (!read.empty() && read.back()->m_guid == row.Value(kGuid))
            return;
        // Each value is made into a std::string first, because atoi and strtod need text that ends
        // in NUL. Empty text gives 0.
        auto text = [&row](Column c) { return std::string(row.Value(c)); };
        auto number = [&text](Column c) { return std::atoi(text(c).c_str()); };
        auto real = [&text](Column c) { return std::strtod(text(c).c_str(), nullptr); };
        auto task = std::make_unique<IC_Task>(seq);
        task->SampleID = text(kSampleID);
        task->m_name = text(kName);
        task->m_guid = text(kGuid);
        task->m_id = number(kID);
        task->bCheck = number(kbCheck) == 1;
        task->LoopCount = number(kLoopCount);
        task->InjectVol = number(kInjectVol);
        task->InjectTime = number(kInjectTime);
        task->VialNum = number(kVialNum);
        task->SampleType = number(kSampleType);
        task->ChromName = text(kChromName);
        task->ChromPath = text(kChromPath);
        task->State = number(kState);
        task->CurIndex = number(kCurIndex);
        task->SortIndex = number(kSortIndex);
        task->Massic = real(kMassic);
        task->Dilute = real(kDilute);
        task->MateVol = real(kMateVol);
        task->IntegralGuid = text(kIntegralGuid);
        task->CalibrateGuid = text(kCalibrateGuid);
        task->PrintTemplateGuid = text(kPrintTemplateGuid);
        task->MedGuid = text(kMedGuid);
        task->MedName = text(kMedName);
        read.push_back(std::move(task));
    }, true);
    // Rows that broke off part way are no tasks of the sequence.
    if (!ok)
        return false;
    // From here the raw pointers belong to the caller's list.
    for (std::unique_ptr<IC_Task>& task : read)
        tasks.push_back(task.release());
    // The copies of all the tasks in one go, not three queries per task.
    std::map<std::string, std::unique_ptr<ZrMethod_Analyse>> meds;
    if (!copies || !ReadTaskMedCopies(seq->m_guid, meds))
        return true;
    // The map still owns each method and frees it when this function returns, so the pointer given
    // to SetMed is good for the length of that call.
    for (IC_Task* task : tasks)
        if (auto found = meds.find(task->m_guid); found != meds.end())
            task->SetMed(found->second.get());
    return true;
}

bool ZrDBTool::AddTask(std::string seqGuid, IC_Task* task)
{
    // The task's own template GUIDs are stored: the task may have chosen
    // others than its sequence's.
    const std::string sql =
        "insert into tb_Task(ID, Guid, SeqGuid, bCheck, SampleID, Name, LoopCount, InjectVol, "
        "InjectTime, VialNum, SampleType, MedGuid, MedName, ChromName, ChromPath, State, CurIndex, "
        "bDel, SortIndex, Massic, Dilute, MateVol, IntegralGuid, CalibrateGuid, PrintTemplateGuid) "
        "values(0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)";
    // Twenty-three values for as many question marks; ID and bDel are written as literal zeros in
    // the statement. Sixteen values stand before bDel, ending with CurIndex, and seven after it,
    // starting with SortIndex.
    const ZrDBParams row{task->m_guid,         seqGuid,           task->bCheck,
                         task->SampleID,       task->m_name,      task->LoopCount,
                         task->InjectVol,      task->InjectTime,  task->VialNum,
                         task->SampleType,     task->MedGuid,     task->MedName,
                         task->ChromName,      task->ChromPath,   task->State,
                         task->CurIndex,       task->SortIndex,   Four(task->Massic),
                         Four(task->Dilute),   Four(task->MateVol), task->IntegralGuid,
                         task->CalibrateGuid,  task->PrintTemplateGuid};
    int id = -1;
    // The row alone is one statement; with a method copy, both or neither.
    const bool ok = task->GetAnalyseMed() == nullptr
        ? (id = Insert(sql, row, "新增任务成功", "新增任务失败", true)) >= 0
        : Transaction(
              [&](ZrDBTransaction& t) {
                  id = t.Insert(sql, row, "新增任务成功", "新增任务失败");
                  return id >= 0 && WriteMedCopy(t, kTaskMedTables, task->m_guid, task->GetAnalyseMed());
              },
              "", "新增任务失败");
    if (!ok)
        return false;
    task->m_id = id;
    return true;
}

// Field 12 is the method copy, which spans several tables and needs its own transaction. Every
// other number goes to the overload below, which writes one statement.
bool ZrDBTool::UpdateTask(IC_Task* task, int field)
{
    const std::string guid = task->m_guid;
    if (field == 12)
        // The old copy goes, the current one is written and the row names
        // it, all or nothing.
        return Transaction(
            [&](ZrDBTransaction& t) {
                std::vector<ZrQueryResult> rows;
                // The row is looked up before anything is deleted, so for a task that was never
                // stored no copy is written.
                if (!t.Query("select ID from tb_Task where Guid = ?", {guid}, rows) || rows.empty())
                    return false;
                return DeleteTaskMed(t, guid) &&
                       WriteMedCopy(t, kTaskMedTables, task->m_guid, task->GetAnalyseMed()) &&
                       t.Do("update tb_Task set MedGuid = ?, MedName = ? where Guid = ?",
                            {task->MedGuid, task->MedName, guid}, "更新任务成功", "更新任务失败");
            },
            "", "更新任务失败");
    return UpdateTask(task, std::vector<int>{field});
}

// Builds one update out of several fields. Fields {1, 4} give "SampleID = ?, Massic = ?" with the
// sample ID, the rounded Massic and last the task's GUID as values. The method copy, field 12, is
// not accepted here.
bool ZrDBTool::UpdateTask(IC_Task* task, const std::vector<int>& fields)
{
    std::string assignments;
    ZrDBParams values;
    for (int field : fields) {
        // Keeps the index into kTaskColumns within 0 to 11. One bad number rejects the whole call,
        // and as the statement is sent after the loop, none of the other fields is written either.
        if (field < 0 || field > 11) {
            ZRLOG(ZrDBTool, kProjectModule, WARNING) << "UpdateTask: no field " << field;
            return false;
        }
        switch (field) {
        case 0: values.emplace_back(task->bCheck); break;
        case 1: values.emplace_back(task->SampleID); break;
        case 2: values.emplace_back(task->m_name); break;
        case 3: values.emplace_back(task->LoopCount); break;
        case 4: values.emplace_back(Four(task->Massic)); break;
        case 5: values.emplace_back(Four(task->MateVol)); break;
        case 6: values.emplace_back(Four(task->Dilute)); break;
        case 7: values.emplace_back(task->InjectVol); break;
        case 8: values.emplace_back(task->InjectTime); break;
        case 9: values.emplace_back(task->VialNum); break;
        case 10: values.emplace_back(task->ChromName); break;
        // The range check above leaves 11 as the one value that gets here.
        default: values.emplace_back(task->SampleType); break;
        }
        // The column comes from the fixed table above, never from input.
        assignments += (assignments.empty() ? "" : ", ") + std::string(kTaskColumns[field]) + " = ?";
    }
    // Without this an empty list would produce an update with nothing after "set", which is no
    // valid SQL.
    if (fields.empty())
        return true;
    values.emplace_back(task->m_guid);
    return WriteRow("update tb_Task set " + assignments + " where Guid = ?", values, "更新任务成功", "更新任务失败");
}

bool ZrDBTool::UpdateTaskCurIndex(std::string guid, int curIndex)
{
    return WriteRow("update tb_Task set CurIndex = ? where Guid = ?", {curIndex, guid},
                 "更新当前任务序号成功", "更新当前任务序号失败");
}

bool ZrDBTool::UpdateTaskState(std::string guid, int state)
{
    return WriteRow("update tb_Task set State = ? where Guid = ?", {state, guid}, "更新任务状态成功",
                 "更新任务状态失败");
}

// Numbers the tasks by their place in the list, starting at 1, which is the order GetTasks reads
// them back in. A failure at one task undoes the new numbers of those before it.
bool ZrDBTool::UpdateTaskSortIndex(const std::vector<IC_Task*>& tasks)
{
    if (tasks.empty())
        return true;
    return Transaction(
        [&](ZrDBTransaction& t) {
            // Every task must have its row: a missing one fails the whole.
            std::string marks = "?";
            // Builds one question mark per task: three tasks give "?, ?, ?". The GUIDs themselves
            // are bound, not put into the text.
            ZrDBParams guids{tasks[0]->m_guid};
            for (std::size_t i = 1; i < tasks.size(); ++i) {
                marks += ", ?";
                guids.push_back(tasks[i]->m_guid);
            }
            std::vector<ZrQueryResult> rows;
            // Counting distinct GUIDs also catches a task listed twice: of three entries with one
            // repeated two are found, 2 is not 3, and the call fails before a row is changed.
            if (!t.Query("select count(distinct Guid) as n from tb_Task where Guid in (" + marks + ")",
                         guids, rows) ||
                rows.empty() || rows[0].GetValue_Int("n") != static_cast<int>(tasks.size()))
                return false;
            for (std::size_t i = 0; i < tasks.size(); ++i)
                if (!t.Do("update tb_Task set SortIndex = ? where Guid = ?",
                          {static_cast<int>(i) + 1, tasks[i]->m_guid}, "更新任务排序成功",
                          "更新任务排序失败"))
                    return false;
            return true;
        },
        "", "更新任务排序失败");
}

// kind picks one of three columns: 0 integral, 1 calibration, 2 print template. Any other kind
// writes nothing and counts as success. The column name is one of the literals here; the GUID is
// bound.
bool ZrDBTool::UpdateTaskGuid(IC_Task* task, int kind)
{
    const char* column = nullptr;
    const char* failed = nullptr;
    std::string value;
    switch (kind) {
    case 0: column = "IntegralGuid"; failed = "更新IntegralGuid失败"; value = task->IntegralGuid; break;
    case 1: column = "CalibrateGuid"; failed = "更新CalibrateGuid失败"; value = task->CalibrateGuid; break;
    case 2:
        column = "PrintTemplateGuid";
        failed = "更新PrintTemplateGuid失败";
        value = task->PrintTemplateGuid;
        break;
    default: return true;
    }
    return WriteRow(std::string("update tb_Task set ") + column + " = ? where Guid = ?",
                 {value, task->m_guid}, "", failed);
}

// Hides the task; its row and its method copy stay in the database. DelTaskMed removes the copy.
bool ZrDBTool::DelTask(std::string guid)
{
    return WriteRow("update tb_Task set bDel = 1 where Guid = ?", {guid}, "使任务不可见成功",
                 "使任务不可见失败");
}

// Hides however many tasks the sequence has, so it goes through Write, where the change of a
// single task uses WriteRow.
bool ZrDBTool::ClearTasks(std::string seqGuid)
{
    return Write("update tb_Task set bDel = 1 where SeqGuid = ?", {seqGuid}, "清空成功",
                 "清空任务失败");
}

bool ZrDBTool::DelTaskMed(std::string taskGuid)
{
    return Transaction([&](ZrDBTransaction& t) { return DeleteTaskMed(t, taskGuid); }, "", "DelTaskMed");
}

// A task without a method has nothing to store, which is success. An existing copy is not removed
// first; UpdateTask with field 12 is the call that replaces one.
bool ZrDBTool::AddTaskMed(IC_Task* task)
{
    if (task->GetAnalyseMed() == nullptr)
        return true;
    return Transaction(
        [&](ZrDBTransaction& t) { return WriteMedCopy(t, kTaskMedTables, task->m_guid, task->GetAnalyseMed()); },
        "", "插入失败");
}

// found and ok are separate answers. A head that was read while its values or programs failed is
// still set on the task, and the result is then false. A task without a copy gives true and keeps
// what it had.
bool ZrDBTool::GetTaskMed(IC_Task* task)
{
    ZrMethod_Analyse med;
    bool found = false;
    const bool ok = ReadMedCopy(kTaskMedTables, task->m_guid, med, found);
    // med is a local that ends with this function, so the pointer is good for the length of the
    // call.
    if (found)
        task->SetMed(&med);
    return ok;
}

// Reads one owner's method copy in three steps: head, values, programs. The table names and the
// owner column come from the tables argument and are joined into the statement, since names cannot
// be bound; the GUIDs are bound. No head means true with found false.
bool ZrDBTool::ReadMedCopy(const ZrMedCopyTables& tables, const std::string& ownerGuid, ZrMethod_Analyse& med,
                           bool& found)
{
    const std::string owner = tables.owner;
    found = false;
    std::vector<ZrQueryResult> heads;
    if (!Query(std::string("select Guid, Name, InstrumentGuid, ColumnParam, MobilePhase from ") + tables.head +
                   " where " + owner + " = ?",
               {ownerGuid}, heads))
        return false;
    if (heads.empty())
        return true;
    found = true;
    // The first head is the copy; others of the same owner are ignored. Its GUID then narrows
    // values and programs to this one copy.
    const std::string copyGuid = heads[0].GetValue("Guid");
    std::vector<ZrQueryResult> values;
    const std::string valueSql =
        std::string("select * from ") + tables.values + " where AnalyseGuid = ? and " + owner + " = ?";
    if (!Query(valueSql, {copyGuid, ownerGuid}, values)) {
        ZRLOG(ZrDBTool, kProjectModule, WARNING) << "获取方法副本失败" << valueSql;
        // Even with the values missing, med gets the head's name, instrument, column and mobile
        // phase, because found has already told the caller there is something to use.
        BuildMedCopy(heads[0], {}, {}, med);
        return false;
    }
    std::vector<ZrQueryResult> progs;
    // Index is a reserved word in MySQL, hence the backquotes. Sorting by it matters because
    // BuildMedCopy adds the program lines in the order in which they come.
    const bool ok = Query(std::string("select ModuleGuid, `Index`, Module, VarName, Value from ") + tables.programs +
                              " where " + owner + " = ? and AnalyseGuid = ? order by `Index`",
                          {ownerGuid, copyGuid}, progs);
    BuildMedCopy(heads[0], values, progs, med);
    return ok;
}

// Puts a method together from rows already read, without a query of its own for the programs, so
// that a single copy and the copies of a whole sequence are built alike. The order counts: the
// parts have to exist before they are emptied, and be emptied before the stored lines are added.
void ZrDBTool::BuildMedCopy(const ZrQueryResult& head, const std::vector<ZrQueryResult>& values,
                            const std::vector<ZrQueryResult>& progs, ZrMethod_Analyse& med)
{
    med.m_guid = head.GetValue("Guid");
    med.m_name = head.GetValue("Name");
    med.m_instrumentGuid = head.GetValue("InstrumentGuid");
    med.m_columnParam = head.GetValue("ColumnParam");
    med.m_mobilePhase = head.GetValue("MobilePhase");
    // The copy has its own user programs, which may differ from the stored
    // method's since the method was chosen.
    BuildSubDeviceMeds(values, &med, false);
    // Drops the program lines the parts may already hold, so that the copy ends up with those from
    // progs. Clearing after the loop below would lose them.
    for (int i = 0; i < med.GetCount(); ++i)
        if (ZrMethod* part = med.GetMethodAt(i))
            part->ClearCmdParams();
    for (const ZrQueryResult& row : progs) {
        // A program line belongs to the part whose GUID equals ModuleGuid. A line without such a
        // part is logged and skipped, and the others are still added.
        ZrMethod* part = med.GetMethod(ZrTool::GetGuid(row.GetValue("ModuleGuid")));
        if (part == nullptr) {
            ZRLOG(ZrDBTool, kProjectModule, WARNING) << "用户程序无对应子设备方法：" << row.GetValue("ModuleGuid");
            continue;
        }
        ZrMethodCmdParam p;
        p.Index = row.GetValue_Int("Index");
        p.Module = row.GetValue("Module");
        p.VarName = row.GetValue("VarName");
        p.Value = row.GetValue("Value");
        part->AddCmdParam(p);
    }
}

// Reads the copies of a whole sequence with three queries, then sorts the rows out by task in
// memory. The result is keyed by task GUID. A task without a head gets no entry, and a failed
// query leaves meds unchanged.
bool ZrDBTool::ReadTaskMedCopies(const std::string& seqGuid,
                                 std::map<std::string, std::unique_ptr<ZrMethod_Analyse>>& meds)
{
    // The same condition, with its one question mark, ends up in all three statements, so heads,
    // values and programs cover the same tasks.
    const std::string owners = "TaskGuid in (select Guid from tb_Task where SeqGuid = ? and bDel = 0)";
    std::vector<ZrQueryResult> heads;
    if (!Query("select TaskGuid, Guid, Name, InstrumentGuid, ColumnParam, MobilePhase from tb_taskmedmain "
               "where " + owners,
               {seqGuid}, heads))
        return false;
    if (heads.empty())
        return true;
    // A task's first head is its copy, as when read alone.
    std::map<std::string, const ZrQueryResult*> headOf;
    // emplace keeps the first entry for a key, so a second head of the same task is passed over.
    // The map points into heads, which must therefore not grow or be reordered from here on.
    for (const ZrQueryResult& head : heads)
        headOf.emplace(head.GetValue("TaskGuid"), &head);
    std::vector<ZrQueryResult> values;
    std::vector<ZrQueryResult> progs;
    if (!Query("select * from tb_taskMed where " + owners, {seqGuid}, values) ||
        !Query("select TaskGuid, AnalyseGuid, ModuleGuid, `Index`, Module, VarName, Value from "
               "tb_TaskMedUserProg where " + owners + " order by `Index`",
               {seqGuid}, progs))
        return false;
    // Each task's rows of its copy, in the order received (moved there).
    auto rowsOf = [&headOf](std::vector<ZrQueryResult>& rows) {
        std::map<std::string, std::vector<ZrQueryResult>> byTask;
        for (ZrQueryResult& row : rows) {
            // A row is kept when its task has a head and its AnalyseGuid is that head's GUID. Rows
            // of a second copy of the same task drop out here, which the single read does in its
            // where clause.
            const auto head = headOf.find(row.GetValue("TaskGuid"));
            // The key is taken from headOf, not from the row, whose contents are moved away in
            // this same statement.
            if (head != headOf.end() && row.GetValue("AnalyseGuid") == head->second->GetValue("Guid"))
                byTask[head->first].push_back(std::move(row));
        }
        return byTask;
    };
    auto valuesOf = rowsOf(values);
    auto progsOf = rowsOf(progs);
    for (const auto& [task, head] : headOf) {
        auto med = std::make_unique<ZrMethod_Analyse>();
        // The square brackets make an empty list for a task that has a head but no values or
        // programs, so its copy is still built from the head.
        BuildMedCopy(*head, valuesOf[task], progsOf[task], *med);
        meds[task] = std::move(med);
    }
    return true;
}
