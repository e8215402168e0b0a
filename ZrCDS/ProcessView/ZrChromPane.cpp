/*
 * Joins the chromatogram list, the preview chart and the query dialog of one project into a pane.
 * A selection in the list reaches the preview through a callback, and the dialog's buttons reach
 * the list controller through Query and QueryAll. The dialog edits the chromatogram manager's own
 * query information, and SetCurProject writes the project into the same object before it refreshes
 * the list. CreatePaneWnd has to succeed before resizing or previewing has an effect.
 */
#include "ZrCDS/ProcessView/ZrChromPane.h"

#include <QApplication>
#include <QResizeEvent>

#include "ZrCDS/ProcessView/ZrAllChromReportController.h"
#include "ZrCDS/ProcessView/ZrChromQueryDlg.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"

ZrChromPane::ZrChromPane()
    : CPaneWnd(QStringLiteral("PaneWnd")), m_pController(new ZrAllChromReportController),
      m_pQueryDlg(new ZrChromQueryDlg(IC_ChromatogramMgr::GetInstance()->GetQueryInfo()))
{
    m_previewController.m_bTitleVisible = false;
    m_previewController.m_bLegendVisible = false;
    m_previewController.m_bAxisTitleVisible = false;
    m_pController->m_cbSelect = [this](IC_Chromatogram* chrom) { UpdateChrom(chrom); };
    m_pController->m_cbSearch = [this] { OnSearch(); };
    m_pQueryDlg->m_cbQuery = [this](ZrChromQueryInfo* info) { Query(info); };
    m_pQueryDlg->m_cbShowAll = [this] { QueryAll(); };
    // One shot per wait: AddNewChroms starts it again itself as long as a menu is open, and a
    // further call meanwhile restarts this timer instead of adding a second one.
    m_addLater.setSingleShot(true);
    m_addLater.setInterval(200);
    connect(&m_addLater, &QTimer::timeout, this, &ZrChromPane::AddNewChroms);
}

ZrChromPane::~ZrChromPane()
{
    // Both panes let go first, because m_listPane is a member and outlives the controller deleted
    // here.
    m_listPane.SetController(nullptr);
    m_previewPane.SetController(nullptr);
    delete m_pController;
    delete m_pQueryDlg;
}

int ZrChromPane::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    if (!CPaneWnd::CreatePaneWnd(rect, parent))
        return 0;
    m_pQueryDlg->setParent(this, Qt::Dialog);
    m_pQueryDlg->EnsureInitDialog();
    m_pQueryDlg->hide();
    const int w = width();
    const int h = height();
    // Multiplied before dividing, to stay in whole numbers: a pane 320 wide and 600 high gets a
    // preview of 180 and a list of 420.
    const int preview = w * 9 / 16;
    m_previewPane.SetController(&m_previewController);
    m_previewPane.CreatePaneWnd(QRect(0, h - preview, w, preview), this);
    m_listPane.SetController(m_pController);
    m_listPane.CreatePaneWnd(QRect(0, 0, w, h - preview), this);
    // Set once both panes exist; resize events arriving earlier are ignored by Resize.
    m_bCreated = true;
    IC_ChromatogramMgr::GetInstance()->GetQueryInfo()->bProject = true;
    return 1;
}

void ZrChromPane::resizeEvent(QResizeEvent* e)
{
    CPaneWnd::resizeEvent(e);
    Resize(e->size().width(), e->size().height());
}

void ZrChromPane::Resize(int cx, int cy)
{
    if (!m_bCreated)
        return;
    const int preview = cx * 9 / 16;
    m_listPane.setGeometry(0, 0, cx, cy - preview);
    m_previewPane.setGeometry(0, cy - preview, cx, preview);
    m_listPane.update();
    m_previewPane.update();
}

void ZrChromPane::SetCBSetTitle(std::function<void(QString&)> func)
{
    m_cbTitle = std::move(func);
}

void ZrChromPane::SetCBChoose(std::function<void(IC_Chromatogram*)> func)
{
    m_pController->m_cbChoose = std::move(func);
}

void ZrChromPane::SetCBDblClk(std::function<void(IC_Chromatogram*)> func)
{
    m_pController->m_cbDblClk = std::move(func);
}

void ZrChromPane::SetCBBatchSST(std::function<void(std::vector<IC_Chromatogram*>&)> func)
{
    m_pController->m_cbSST = std::move(func);
}

void ZrChromPane::SetCBBatchOverLap(std::function<void(std::vector<IC_Chromatogram*>&)> func)
{
    m_pController->m_cbOverLap = std::move(func);
}

void ZrChromPane::SetCBSearch(std::function<void()> func)
{
    // Replaces the handler set by the constructor, so the list's search no longer opens this
    // pane's own dialog.
    m_pController->m_cbSearch = std::move(func);
}

void ZrChromPane::SetCurProject(ZrProject* project)
{
    if (project == nullptr)
        return;
    if (m_cbTitle) {
        // The callback takes a non-const reference: it gets a local copy and cannot alter the
        // project's name.
        QString title = QString::fromStdString(project->m_name);
        m_cbTitle(title);
    }
    IC_ChromatogramMgr::GetInstance()->GetQueryInfo()->ProjectGuid = project->m_guid;
    m_pController->ReFreshReport();
    // The chromatogram previewed so far was chosen under the earlier project.
    UpdateChrom(nullptr);
}

void ZrChromPane::RenameProject(ZrProject* project)
{
    if (project != nullptr && m_cbTitle) {
        QString title = QString::fromStdString(project->m_name);
        m_cbTitle(title);
    }
}

void ZrChromPane::OpenChrom(IC_Chromatogram* chrom)
{
    m_pController->OpenChrom(chrom);
    UpdateChrom(chrom);
}

void ZrChromPane::UpdateChrom(IC_Chromatogram* chrom)
{
    if (m_bCreated)
        m_previewController.UpdateChrom(chrom);
}

void ZrChromPane::Query(ZrChromQueryInfo* info)
{
    m_pController->Query(info);
}

void ZrChromPane::QueryAll()
{
    m_pController->QueryAll();
}

void ZrChromPane::OnSearch()
{
    if (m_pQueryDlg != nullptr)
        m_pQueryDlg->show();
}

void ZrChromPane::AddNewChroms()
{
    if (QApplication::activePopupWidget() != nullptr) {
        m_addLater.start();
        return;
    }
    m_pController->AddNewChroms();
}
