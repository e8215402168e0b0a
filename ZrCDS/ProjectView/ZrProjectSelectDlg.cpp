/*
 * Offers the visible projects with check boxes and returns the checked ones. GetProjects runs the
 * dialog and collects the choice from the controller after IDOK; GetProject takes the first of it.
 * A double click checks that row alone and then runs the same OnOK as the button, which refuses to
 * close while a filled list has nothing checked. VisibleProjects also supplies the list of
 * ZrProjectSelDlg, so a change to its filter reaches both dialogs.
 */
#include "ZrCDS/ProjectView/ZrProjectSelectDlg.h"

#include <QPushButton>
#include <QResizeEvent>

#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CEditReportPane.h"

namespace {

// The template's size and its grid, in dialog units.
constexpr QSize kProjectSelectTemplate(240, 170);
constexpr QRect kProjectSelectGrid(7, 7, 226, 138);

}  // namespace

ZrSelectProjectRecord::ZrSelectProjectRecord(ZrProject* project) : m_pProject(project)
{
    CXTPReportRecordItem* name = AddItem(new CXTPReportRecordItemText(QString::fromStdString(project->m_name)));
    name->HasCheckbox(true);
    // Starts unchecked, so OnOK can tell that the user has not chosen yet.
    name->SetChecked(false);
}

bool ZrProjectSelectReportController::InitReport()
{
    CEditReportController::InitReport();
    // Editable only for the check box: a check-box cell has no text editor.
    CreateOneCol(0, CRecordItemInfo(0, 0, "", QStringLiteral("项目名称"), "", 80, true, true, -1, true, true,
                                    false, 0));
    return true;
}

bool ZrProjectSelectReportController::FillReport()
{
    if (m_pReport == nullptr)
        return false;
    for (ZrProject* project : ZrProjectSelectDlg::VisibleProjects())
        m_pReport->AddRecord(new ZrSelectProjectRecord(project));
    return true;
}

void ZrProjectSelectReportController::OnLButtonDblClk(UINT, QPoint point)
{
    CXTPReportRow* row = m_pReport ? m_pReport->HitTest(point) : nullptr;
    if (row == nullptr || dynamic_cast<ZrSelectProjectRecord*>(row->GetRecord()) == nullptr)
        return;
    // Checked before the callback, because OnOK collects the checked rows and would otherwise
    // refuse or return earlier choices as well.
    CheckOnly(row);
    if (m_onDblClk)
        m_onDblClk();
}

// Sets each row's box to whether it is the given row: with three rows and the second one passed,
// the boxes become off, on, off. Rows without a record are skipped, and the grid is redrawn once
// at the end. m_pReport is used without a test here; OnLButtonDblClk has already made it.
void ZrProjectSelectReportController::CheckOnly(CXTPReportRow* row)
{
    CXTPReportRows* rows = m_pReport->GetRows();
    for (int i = 0; i < rows->GetCount(); ++i)
        if (CXTPReportRecord* record = rows->GetAt(i)->GetRecord())
            record->GetItem(0)->SetChecked(rows->GetAt(i) == row);
    m_pReport->RedrawControl();
}

// Appends to out without clearing it, and adds nothing while there is no report.
void ZrProjectSelectReportController::GetCheckedProjects(std::vector<ZrProject*>& out)
{
    if (m_pReport == nullptr)
        return;
    CXTPReportRows* rows = m_pReport->GetRows();
    for (int i = 0; i < rows->GetCount(); ++i) {
        auto* record = dynamic_cast<ZrSelectProjectRecord*>(rows->GetAt(i)->GetRecord());
        if (record && record->GetItem(0)->IsChecked())
            out.push_back(record->m_pProject);
    }
}

// Builds a new vector on each call, so a caller's list does not follow later changes in the
// manager.
std::vector<ZrProject*> ZrProjectSelectDlg::VisibleProjects()
{
    std::vector<ZrProject*> out;
    for (ZrProject* project : ZrProjectMgr::GetInstance().GetProjects())
        if (project->IsVisible())
            out.push_back(project);
    return out;
}

// The template comes with the calling program, so no resource switch.
ZrProjectSelectDlg::ZrProjectSelectDlg(QWidget* parent)
    : ZrDialog(250, parent), m_pController(new ZrProjectSelectReportController)
{
    setWindowTitle(QStringLiteral("打开项目"));
    resize(DluSize(kProjectSelectTemplate.width(), kProjectSelectTemplate.height()));
    m_btnOk = AddButton(1, QStringLiteral("确定"), QRect(183, 151, 50, 14), true);
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
}

ZrProjectSelectDlg::~ZrProjectSelectDlg()
{
    // The pane's grid holds the rows; it goes before the controller.
    delete m_pPane;
    delete m_pController;
}

BOOL ZrProjectSelectDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    m_pPane = new CEditReportPane();
    m_pPane->SetController(m_pController);
    if (m_pPane->CreatePaneWnd(DluRect(kProjectSelectGrid.x(), kProjectSelectGrid.y(), kProjectSelectGrid.width(), kProjectSelectGrid.height()), this) != 1)
        ZRLOG(ZrProjectSelectDlg, "ZrProjectView", ERROR) << "项目列表未能创建";
    m_pPane->setObjectName(QStringLiteral("1059"));
    Layout();
    // The lambda's dialog pointer stays valid, since the destructor of this dialog deletes the
    // controller that holds it.
    m_pController->SetDblClkCallBack([this] { OnOK(); });
    return FALSE;
}

void ZrProjectSelectDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    Layout();
}

void ZrProjectSelectDlg::Layout()
{
    // Maximized or resized, the grid grows or shrinks with the window and
    // 确定 stays under it.
    GrowWithWindow(m_pPane, kProjectSelectGrid, kProjectSelectTemplate, {m_btnOk}, m_okShift);
}

// With rows but no check, the message appears and the dialog stays open. With an empty list there
// is nothing to check, so OK closes the dialog and GetProjects returns true with nothing added.
void ZrProjectSelectDlg::OnOK()
{
    std::vector<ZrProject*> checked;
    GetChooseProjects(checked);
    CEditReport* grid = m_pController->GetEditReport();
    if (checked.empty() && grid && grid->GetRows()->GetCount() > 0) {
        ZrMessageBox(QStringLiteral("请选择项目"), MB_OK);
        return;
    }
    ZrDialog::OnOK();
}

void ZrProjectSelectDlg::GetChooseProjects(std::vector<ZrProject*>& projects)
{
    m_pController->GetCheckedProjects(projects);
}

ZrProject* ZrProjectSelectDlg::GetProject()
{
    std::vector<ZrProject*> projects;
    // An OK on an empty list ends here too, so front() is not reached with an empty vector.
    if (!GetProjects(projects) || projects.empty())
        return nullptr;
    return projects.front();
}

bool ZrProjectSelectDlg::GetProjects(std::vector<ZrProject*>& projects)
{
    // The dialog object outlives DoModal, so its rows can still be read after it has closed.
    ZrProjectSelectDlg dlg;
    // A cancel leaves the caller's vector as it was.
    if (dlg.DoModal() != IDOK)
        return false;
    dlg.GetChooseProjects(projects);
    return true;
}
