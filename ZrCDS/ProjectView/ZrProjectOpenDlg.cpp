/*
 * Lists the visible projects, shows the members of one on a tab page, and deletes or renames
 * projects. ZrProjectOpenDlg creates two controllers: the report controller fills the list and
 * handles deletion, and the tab controller makes the members page and reloads it through DoUpdate.
 * A deletion passes several checks before the manager is asked; the dialog, the list and the
 * operation record follow once the manager has agreed.
 */
#include "ZrCDS/ProjectView/ZrProjectOpenDlg.h"

#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/ZrPorjectUsers_Dlg.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/Tab/ZrTabControl.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

constexpr int ID_DELETE = 111;
// The project every installation has; it cannot be deleted.
constexpr const char* kDefaultProject = "11111111-1111-1111-1111-111111111111";

// Gives the tab controller its starting project; null when the manager has no visible one.
ZrProject* FirstVisibleProject()
{
    for (ZrProject* project : ZrProjectMgr::GetInstance().GetProjects())
        if (project->IsVisible())
            return project;
    return nullptr;
}

}  // namespace

ZrProjectRecord::ZrProjectRecord(ZrProject* project) : CRecord_WebRecord<ZrProject>(project)
{
    AddItem(new CXTPReportRecordItemText(QString::fromStdWString(project->GetName())));
}

ZrProjectReportController::ZrProjectReportController(ZrOpenDlg* dlg)
    : ZrOpenReportController<ZrProject, ZrOpenDlg>(dlg), m_pDlg(dlg)
{
}

bool ZrProjectReportController::InitReport()
{
    CEditReportController::InitReport();
    CreateOneCol(0, CRecordItemInfo(0, 0, "", QStringLiteral("项目名称"), "", 80, false, true, -1, true, true,
                                    false, 0));
    AllowEdit(false);
    return true;
}

bool ZrProjectReportController::FillReport()
{
    if (m_pReport == nullptr)
        return false;
    for (ZrProject* project : ZrProjectMgr::GetInstance().GetProjects())
        if (project->IsVisible())
            m_pReport->AddRecord(new ZrProjectRecord(project));
    return true;
}

bool ZrProjectReportController::CreateToolBar(CXTPToolBar& bar, QWidget* parent)
{
    // Both read-only flags go without a toolbar, and so without the button that runs OnDel.
    if (m_pDlg->GetFlag() == OPEN_VIEW || m_pDlg->GetFlag() == OPEN_READONLY)
        return false;
    bar.CreateToolBar(0, parent);
    // The delete right is asked once, while the bar is being built.
    bar.AddCustumButton(ID_DELETE, QStringLiteral("删除项目"), [this] { OnDel(); },
                        ZrUserRight::IsCanOperate(MODULE_PROJECT, RIGHT_DELETE));
    return true;
}

void ZrProjectReportController::OnDel()
{
    // The cast gives null both for a missing focus record and for a record of another type.
    auto* record = dynamic_cast<ZrProjectRecord*>(GetFocusRecord());
    if (record == nullptr) {
        ZrMessageBox(QStringLiteral("请选择一个项目"), MB_OK);
        return;
    }
    if (ZrMessageBox(QStringLiteral("确定要删除吗？"), MB_OKCANCEL) != IDOK)
        return;
    ZrProject* project = record->GetObj();
    ZrProjectMgr& mgr = ZrProjectMgr::GetInstance();
    // The open project is recognised by its pointer, the default one below by its guid.
    if (project == mgr.GetCurProject()) {
        ZrMessageBox(QStringLiteral("当前打开项目不能删除"), MB_OK);
        return;
    }
    if (project->m_guid == kDefaultProject) {
        ZrMessageBox(QStringLiteral("默认项目不能删除"), MB_OK);
        return;
    }
    std::string reason;
    // Asked after the refusals above, so nobody types a reason for a project that cannot be
    // deleted. Without a reason the deletion stops here.
    if (!ZrModifyReasonDlg::GetModifyReason(reason))
        return;
    if (!mgr.DelProject(project))
        return;
    // Reached once the manager has deleted the project. The dialog drops the object, the record
    // leaves the list, and Populate then rebuilds the displayed rows from the remaining records.
    m_pDlg->DelObject(project);
    m_pReport->GetRecords()->RemoveRecord(record);
    m_pReport->Populate();
    // The project is still read here, so DelProject has to leave the object itself alive. The
    // record is not used after its removal.
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_PROJECT, project, "删除项目‘" + project->m_name + "’", "",
                                                     "", reason);
}

ZrProjectTabController::ZrProjectTabController(ZrProject* project, OpenFlag flag)
    : ZrOpenTabController(project, flag)
{
}

void ZrProjectTabController::InitTab()
{
    ZrOpenTabController::InitTab();
    // The page gets the tab control as its parent, and its window is created before AddPage
    // receives it.
    m_pUsers = new ZrPorjectUsers_Dlg(static_cast<ZrProject*>(m_pObj), m_flag, m_pTabCtrl);
    m_pUsers->CreateWnd(m_pTabCtrl);
    AddPage(QString::fromStdWString(ZrProject::GetTitle(PROJECT_USERS)), m_pUsers);
}

void ZrProjectTabController::DoUpdate(IC_Object* obj)
{
    // Null until InitTab has made the page.
    if (m_pUsers == nullptr)
        return;
    // The new project has to be in place before Flush reloads the page.
    m_pUsers->SetProject(static_cast<ZrProject*>(obj));
    m_pUsers->Flush();
}

ZrProjectOpenDlg::ZrProjectOpenDlg(OpenFlag flag, QWidget* parent) : ZrOpenDlg(MODULE_PROJECT, flag, 2013, parent)
{
}

ZrOpenTabController* ZrProjectOpenDlg::CreateTabController()
{
    auto* tabs = new ZrProjectTabController(FirstVisibleProject(), m_flag);
    tabs->SetTabPosition(static_cast<XTPTabPosition>(2));
    return tabs;
}

CEditReportController* ZrProjectOpenDlg::CreateReportController()
{
    return new ZrProjectReportController(this);
}

bool ZrProjectOpenDlg::CheckName(const std::string& guid, const QString& name)
{
    return ZrProjectMgr::GetInstance().IsProjectNameExist(guid, name.toStdWString());
}

void ZrProjectOpenDlg::DoSaveName(const QString& name)
{
    // Kept from before the base call, so the row renamed is that of the object current on entry,
    // whatever the base call does to m_pCurObj.
    IC_Object* renamed = m_pCurObj;
    ZrOpenDlg::DoSaveName(name);
    GetProjects()->RenameFocusRecord(renamed);
}

void ZrProjectOpenDlg::SelectRowOf(IC_Object* obj)
{
    GetProjects()->SelectRowOf(obj);
}
