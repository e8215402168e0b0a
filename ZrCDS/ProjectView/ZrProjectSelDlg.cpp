/*
 * Lets the user pick one project from a single-column list. GetProject decides whether a dialog is
 * needed; if so, a pane and a report controller show the list, and the row focused at OK is the
 * choice. A double click focuses its row and then calls back into OnOK, so both ways end in
 * GetChooseProject.
 */
#include "ZrCDS/ProjectView/ZrProjectSelDlg.h"

#include <QPushButton>
#include <QResizeEvent>

#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ProjectView/ZrProjectSelectDlg.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CEditReportPane.h"

namespace {

// The template's size and its grid, in dialog units.
constexpr QSize kTemplate(240, 170);
// The grid ends at 7 + 226 = 233, the same right edge as the button's 183 + 50, and at 7 + 138 =
// 145, 6 units above the button's top at 151.
constexpr QRect kGrid(7, 7, 226, 138);

}  // namespace

ZrProjectSelRecord::ZrProjectSelRecord(ZrProject* project) : m_pProject(project)
{
    AddItem(new CXTPReportRecordItemText(QString::fromStdString(project->m_name)))->SetEditable(false);
}

bool ZrProjectSelReportController::InitReport()
{
    CEditReportController::InitReport();
    CreateOneCol(0, CRecordItemInfo(0, 0, "", QStringLiteral("项目名称"), "", 80, false, true, -1, true, true,
                                    false, 0));
    AllowEdit(false);
    return true;
}

bool ZrProjectSelReportController::FillReport()
{
    if (m_pReport == nullptr)
        return false;
    for (ZrProject* project : ZrProjectSelectDlg::VisibleProjects())
        m_pReport->AddRecord(new ZrProjectSelRecord(project));
    return true;
}

void ZrProjectSelReportController::OnLButtonDblClk(UINT, QPoint point)
{
    CXTPReportRow* row = m_pReport ? m_pReport->HitTest(point) : nullptr;
    // A double click that hits no project row chooses nothing and leaves the dialog open.
    if (row == nullptr || dynamic_cast<ZrProjectSelRecord*>(row->GetRecord()) == nullptr)
        return;
    // The focus is set before the callback, because GetChooseProject reads the focused record.
    SetFocusRecord(row->GetRecord());
    if (m_onDblClk)
        m_onDblClk();
}

ZrProjectSelDlg::ZrProjectSelDlg(QWidget* parent)
    : ZrDialog(211, parent), m_pController(new ZrProjectSelReportController)
{
    setWindowTitle(QStringLiteral("选择项目"));
    resize(DluSize(kTemplate.width(), kTemplate.height()));
    m_btnOk = AddButton(1, QStringLiteral("确定"), QRect(183, 151, 50, 14), true);
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOK(); });
}

ZrProjectSelDlg::~ZrProjectSelDlg()
{
    // The pane refers to the controller and so goes first. If OnInitDialog never ran the pane is
    // null, and deleting null does nothing.
    delete m_pPane;
    delete m_pController;
}

BOOL ZrProjectSelDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    m_pPane = new CEditReportPane();
    m_pPane->SetController(m_pController);
    // A failure is logged and the dialog carries on.
    if (m_pPane->CreatePaneWnd(DluRect(kGrid.x(), kGrid.y(), kGrid.width(), kGrid.height()), this) != 1)
        ZRLOG(ZrProjectSelDlg, "ZrProjectView", ERROR) << "项目列表未能创建";
    m_pPane->setObjectName(QStringLiteral("1059"));
    Layout();
    m_pController->SetDblClkCallBack([this] { OnOK(); });
    return TRUE;
}

void ZrProjectSelDlg::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    Layout();
}

void ZrProjectSelDlg::Layout()
{
    // Maximized or resized, the grid grows or shrinks with the window and
    // 确定 stays under it.
    GrowWithWindow(m_pPane, kGrid, kTemplate, {m_btnOk}, m_okShift);
}

ZrProject* ZrProjectSelDlg::GetChooseProject()
{
    auto* record = dynamic_cast<ZrProjectSelRecord*>(m_pController->GetFocusRecord());
    return record ? record->m_pProject : nullptr;
}

bool ZrProjectSelDlg::GetProject(ZrProject*& project)
{
    const std::vector<ZrProject*> visible = ZrProjectSelectDlg::VisibleProjects();
    if (visible.empty()) {
        ZrMessageBox(QStringLiteral("请先添加项目"), MB_OK);
        return false;
    }
    if (visible.size() == 1) {
        project = visible.front();
        return true;
    }
    // Made before the dialog is constructed and, as the earlier local, destroyed after it.
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    ZrProjectSelDlg dlg;
    if (dlg.DoModal() != IDOK)
        return false;
    project = dlg.GetChooseProject();
    return true;
}
