/*
 * Runs the dialog that sets up a new project on two pages, name and members, and hands the project
 * to ZrProjectMgr after IDOK. MakeNewPorject creates the object and shows the dialog, OnInitDialog
 * builds the pages, and OnFinish finishes them in order and closes. Tree items and pages share
 * their indices: 0 for the name, 1 for the members.
 */
#include "ZrCDS/ProjectView/ZrProjectNew_Dlg.h"

#include <QPushButton>

#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/ZrPorjectUsers_Dlg.h"
#include "ZrCDS/ProjectView/ZrProjectName_Dlg.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"

void ZrProjectSetUpTreeController::FillTreeCtrl()
{
    if (m_pTreeCtrl == nullptr)
        return;
    m_items.clear();
    for (const char* text : {"设置项目名", "设置项目成员"})
        m_items.push_back(m_pTreeCtrl->InsertItem(QString::fromUtf8(text), TVI_ROOT, TVI_LAST));
}

void ZrProjectSetUpTreeController::SetActive(int index)
{
    // With two items, 0 and 1 select a step; -1 or 2 is ignored, as is any index before
    // FillTreeCtrl has filled the list.
    if (index >= 0 && index < static_cast<int>(m_items.size()))
        SetRun(m_items[index]);
}

ZrProjectNew_Dlg::ZrProjectNew_Dlg(ZrProject* project)
    : ZrOpDlg2<CSetUpDlg>(project, MODULE_PROJECT, OPEN_NEW, 2001, nullptr)
{
    // "完成" runs the project's own finishing step.
    if (auto* finish = qobject_cast<QPushButton*>(GetDlgItem(1))) {
        // Drops the button's existing connections to this dialog, so that a click does not run an
        // earlier handler besides OnFinish.
        finish->disconnect(this);
        connect(finish, &QPushButton::clicked, this, [this] { OnFinish(); });
    }
}

ZrProjectNew_Dlg::~ZrProjectNew_Dlg() = default;

CTreeCtrlController* ZrProjectNew_Dlg::CreateTreeController()
{
    return new ZrProjectSetUpTreeController(static_cast<ZrProject*>(m_pObj));
}

BOOL ZrProjectNew_Dlg::OnInitDialog()
{
    ZrOpDlg2<CSetUpDlg>::OnInitDialog();
    auto* project = static_cast<ZrProject*>(m_pObj);
    m_pNamePage = new ZrProjectName_Dlg(project, OPEN_NEW, this);
    m_pUsersPage = new ZrPorjectUsers_Dlg(project, OPEN_NEW, this);
    AddSubDlg(0, m_pNamePage);
    AddSubDlg(1, m_pUsersPage);
    CSetUpDlg::SetActive(0);
    return FALSE;
}

void ZrProjectNew_Dlg::OnFinish()
{
    // Every page finishes, also one never shown: the creator's membership
    // is stored by the members page.
    for (CSubDlgBase* page : {static_cast<CSubDlgBase*>(m_pNamePage), static_cast<CSubDlgBase*>(m_pUsersPage)}) {
        // The pages are null until OnInitDialog has made them.
        if (page == nullptr)
            continue;
        // Finish works on the page's controls, so a page that was never opened has to be
        // initialised first.
        page->EnsureInitDialog();
        if (!page->Finish())
            return;
    }
    FinishOp();
    EndDialog(IDOK);
}

bool ZrProjectNew_Dlg::MakeNewPorject()
{
    auto* project = new ZrProject();
    int answer = IDCANCEL;
    {
        // The inner scope destroys the dialog, whose pages hold the raw project pointer, before
        // the project can be deleted below.
        ResourceChange change(QStringLiteral("ZrCDS.dll"));
        ZrProjectNew_Dlg dlg(project);
        answer = dlg.DoModal();
    }
    if (answer != IDOK) {
        delete project;
        return false;
    }
    return ZrProjectMgr::GetInstance().AddProject(project);
}
