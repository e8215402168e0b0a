/*
 * Loads the projects from the database and owns them until Clear deletes them. The current project
 * is remembered by its GUID in an ini file, which Load reads once the projects are there and
 * SetCurProject writes. Deleting a project marks it but leaves the object in the list, so pointers
 * held elsewhere stay usable until the next Reload. Queues are reached through a lookup function
 * that has to be set first.
 */
#include "ZrCDS/Project/ZrProjectMgr.h"

#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ProjectLog.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrSeqQueue.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

#include <QString>

#include <algorithm>

namespace {

const char* const kSection = "ProjectInfo";
const char* const kKey = "projectGuid";

ZrDBTool& ProjectStore()
{
    return ZrDBTool::GetInstance();
}

}  // namespace

ZrProjectMgr& ZrProjectMgr::GetInstance()
{
    static ZrProjectMgr mgr;
    return mgr;
}

ZrProjectMgr::ZrProjectMgr()
{
    Load();
}

ZrProjectMgr::~ZrProjectMgr()
{
    Clear();
}

void ZrProjectMgr::Clear()
{
    for (ZrProject* project : m_projects)
        delete project;
    m_projects.clear();
    // m_cur points to one of the deleted projects, so it is reset with them; it stays null when
    // the next Load finds no project.
    m_cur = nullptr;
}

void ZrProjectMgr::Reload()
{
    Clear();
    Load();
}

std::string ZrProjectMgr::GetSetInfoPath()
{
    return ZrTool::GetApplicationPath() + "/processSetInfo.ini";
}

void ZrProjectMgr::Load()
{
    GetProject_Sql();
    const std::string guid = ZrTool::GetIniString(kSection, kKey, "", GetSetInfoPath());
    for (ZrProject* project : m_projects)
        if (project->m_guid == guid) {
            m_cur = project;
            return;
        }
    // No project has the remembered GUID: the first one becomes current and is written to the ini
    // file.
    if (!m_projects.empty())
        SetCurProject(m_projects.front());
}

bool ZrProjectMgr::GetProject_Sql()
{
    return ProjectStore().GetProjects(m_projects);
}

bool ZrProjectMgr::AddProject(ZrProject* project)
{
    if (!project)
        return false;
    // A failed store deletes the project, so the caller must not use its pointer after that.
    if (!AddProject_Sql(project)) {
        delete project;
        return false;
    }
    if (m_projects.empty())
        project->SetRun(true);
    m_projects.push_back(project);
    return true;
}

bool ZrProjectMgr::AddProject_Sql(ZrProject* project)
{
    return ProjectStore().AddProject(project);
}

bool ZrProjectMgr::DelProject(ZrProject* project)
{
    if (!project)
        return false;
    if (project->IsRunning()) {
        ZrMessageBox(QString::fromUtf8("当前项目正在分析样品，不能删除"), MB_OK);
        return false;
    }
    if (!DelProject_Sql(project))
        return false;
    // Marked after the database accepted the deletion, so a failure there leaves the project as it
    // was.
    project->SetDel();
    // A deleted project's sequences must not stay startable in a queue.
    for (IC_Seq* seq : project->Seqs())
        if (ZrSeqQueue* queue = GetQueue(seq->InstrumentGuid))
            queue->DelSeq(seq);
    // The window gets the pointer while the object is still in the list; the call returns when the
    // message has been handled.
    if (m_mainWnd)
        SendMessage(m_mainWnd, WM_PROJECT_DELETE, reinterpret_cast<WPARAM>(project), 0);
    return true;
}

bool ZrProjectMgr::DelProject_Sql(ZrProject* project)
{
    return ProjectStore().DelProject(project->m_guid);
}

void ZrProjectMgr::SetProjectRun(ZrProject* project)
{
    // At most one project ends up marked; null, or a project that is not in the list, clears the
    // mark on all of them.
    for (ZrProject* p : m_projects)
        p->SetRun(p == project);
}

IC_Seq* ZrProjectMgr::GetSeq(const std::string& guid) const
{
    for (ZrProject* project : m_projects) {
        std::vector<IC_Seq*> seqs;
        project->GetSeqs(seqs);
        for (IC_Seq* seq : seqs)
            if (seq->m_guid == guid)
                return seq;
    }
    return nullptr;
}

void ZrProjectMgr::SetCurProject(ZrProject* project)
{
    if (!project)
        return;
    m_cur = project;
    ZrTool::SetIniString(kSection, kKey, project->m_guid, GetSetInfoPath());
}

bool ZrProjectMgr::IsProjectNameExist(const std::string& guid, const std::wstring& name) const
{
    const QString wanted = QString::fromStdWString(name);
    for (ZrProject* project : m_projects) {
        if (!project->IsVisible())
            continue;
        // Compared as QString, whose case folding also covers letters outside ASCII: "Test" and
        // "TEST" are the same name.
        if (QString::fromStdWString(project->GetName()).compare(wanted, Qt::CaseInsensitive) == 0)
            return project->m_guid != guid;
    }
    return false;
}

ZrSeqQueue* ZrProjectMgr::GetQueue(const std::string& instrumentGuid) const
{
    // Null until the lookup is set; the callers then skip their queue step.
    return m_queueLookup ? m_queueLookup(instrumentGuid) : nullptr;
}
