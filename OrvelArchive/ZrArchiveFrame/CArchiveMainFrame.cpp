/*
 * Builds the archive viewer's main window and routes user actions between its ribbon, its two side
 * panes and the document windows. OnCreate assembles the parts in order: the MDI client first,
 * then ZrArchiveDocs on top of it, then the ribbon, the panes and the message handlers that call
 * into both. Ribbon buttons end in OnCommand, while list callbacks and window messages lead to
 * ZrArchiveDocs, which opens or re-targets a window. The documents, the tree and the chromatogram
 * list all point at objects held by the archive managers, so ReloadArchive clears every one of
 * them before those managers read again.
 */
#include "OrvelArchive/ZrArchiveFrame/CArchiveMainFrame.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

#include <QAction>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>

#include "OrvelArchive/ZrArchiveFrame/ArchiveLog.h"
#include "OrvelArchive/ZrArchiveFrame/OrvelArchiveIds.h"
#include "OrvelArchive/ZrArchiveFrame/ZrArchiveDocs.h"
#include "OrvelArchive/ZrArchiveFrame/ZrArchiveImport.h"
#include "OrvelLab/ZrFrameDoc/CChildFrame.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrFrameNotices.h"
#include "OrvelLab/ZrFrameDoc/ZrFrameParts.h"
#include "OrvelLab/ZrFrameDoc/ZrLabTheme.h"
#include "OrvelLab/ZrFrameDoc/ZrRibbon.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/ProcessView/ZrChromPane_Archive.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/ProcessView/ZrMultiChromProcessChartController.h"
#include "ZrCDS/ProcessView/ZrProcessChartController.h"
#include "ZrCDS/ProjectView/CICTaskReportControler.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/Project/IC_SeqMgr_Archival.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ProjectView/IC_TreeSeqController_Archival.h"
#include "ZrCDS/ProjectView/ZrAuditTrailViewDlg.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUI/Tree/CTreeCtrlPane.h"
#include "ZrUI/ZrWnd/ZrCellEdits.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

// The look of the archive viewer: the "Word" look of the workstation.
constexpr int kWordLook = 1765;

}  // namespace

CArchiveMainFrame::CArchiveMainFrame()
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QStringLiteral("OrvelArchive"));
    m_hWnd = ZrWndBinding::HwndOf(this);

    m_pNotices = std::make_unique<ZrFrameNotices>(this);
}

CArchiveMainFrame::~CArchiveMainFrame()
{
    // Reports queued but not yet shown are dropped with the frame.
    m_pNotices.reset();
    // The documents go before the frame's child widgets, which Qt deletes only in the base class
    // destructor.
    m_pDocs.reset();
    // The earlier window is given back only while this frame is still the registered one, so a
    // window registered later is not overwritten.
    if (ZrProjectMgr::GetInstance().GetMainWnd() == m_hWnd)
        ZrProjectMgr::GetInstance().SetMainWnd(m_hPrevMainWnd);
    // A frame destroyed before OnCreate got this far has no panes, and saving its state would
    // overwrite the layout kept from an earlier run.
    if (m_bCreated)
        Profile()->setValue(QStringLiteral("RunLayout"), saveState());
    // The tree pane is a Qt child and outlives the members: m_pTreeController is destroyed before
    // the base class deletes the pane. Detaching it here keeps the pane from holding a dangling
    // controller.
    if (m_pTreePane)
        m_pTreePane->SetController(nullptr);
    // Created without a parent, so Qt does not delete it. It is null when the view was never
    // opened or was dropped by a reload.
    delete m_pAuditTrailView;
}

// Each call opens the per-user INI file anew. A caller may use the result as a temporary, because
// QSettings writes pending values when it is destroyed.
std::unique_ptr<QSettings> CArchiveMainFrame::Profile()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Local AppWizard-Generated Applications"),
                                       QStringLiteral("OrvelArchive"));
}

bool CArchiveMainFrame::OnCreate()
{
    // Chromatograms read their details and manual operations from the
    // store (the archive's, in archive mode).
    ZrDBTool::InstallLoaders();
    ZrDBTool::InstallOpStore();
    CreateStatusBar();
    m_pMdiClient = ZrFrameParts::MakeMdiClient(this);
    // The tab bar is looked up as a child of the MDI area; without one, pane switching by tab is
    // simply not connected.
    if (auto* tabs = m_pMdiClient->findChild<QTabBar*>())
        connect(tabs, &QTabBar::tabBarClicked, this, &CArchiveMainFrame::OnTabPressed);
    m_pDocs = std::make_unique<ZrArchiveDocs>(m_pMdiClient);

    CreateRibbon();
    CreatePanes();
    BindProcessMessages();
    // The processing panes, the summary loader and the task table post to
    // the main window.
    m_hPrevMainWnd = ZrProjectMgr::GetInstance().GetMainWnd();
    // The old handle has to be read before this call replaces it, as the destructor needs it to
    // restore the registration.
    ZrProjectMgr::GetInstance().SetMainWnd(m_hWnd);
    m_bCreated = true;
    IC_CalibrateDataMgr::GetInstance()->InitDatas();
    ZrLabTheme::Apply(kWordLook);

    ShowPane(ID_ARC_PANE_SEQ);
    ClosePane(ID_ARC_PANE_CHROM);
    // The side panes as wide as their titles and names, and once shown
    // with the frame's size, no narrower.
    ZrFrameParts::FitPaneWidths(this, m_panes, false);
    // A zero timer fires once control is back in the event loop. With the frame as context object,
    // the call is dropped if the frame is destroyed first.
    QTimer::singleShot(0, this, [this] { ZrFrameParts::FitPaneWidths(this, m_panes, true); });
    return true;
}

void CArchiveMainFrame::CreateStatusBar()
{
    // The readout label obtained here is the one the WM_CHART_CURSOR handler writes to.
    ZrFrameParts::MakeStatusBar(this, QStringLiteral("OrvelArchive"), m_pLogo, m_pReadout);
}

void CArchiveMainFrame::CreateRibbon()
{
    m_pRibbon = new ZrRibbon(this, this);
    ZrRibbon& r = *m_pRibbon;
    r.AddTab(ID_ARC_TAB_SYSTEM, QStringLiteral("系统"));
    r.AddGroup(ID_ARC_TAB_SYSTEM, 0, QStringLiteral("视图"));
    r.AddButton(ID_ARC_CHROM_LIST, QStringLiteral("谱图列表"));
    r.AddButton(ID_ARC_SEQ_LIST, QStringLiteral("序列列表"));
    r.AddGroup(ID_ARC_TAB_SYSTEM, 1, QStringLiteral("数据"));
    r.AddButton(ID_ARC_IMPORT, QStringLiteral("导入"));
    r.AddGroup(ID_ARC_TAB_SYSTEM, 2, QStringLiteral("审计追踪"));
    r.AddButton(ID_ARC_AUDIT_TRAIL, QStringLiteral("检查追踪"));
    // Runs after the last AddButton, since only actions already in the map get connected. The id
    // is copied to a plain variable because a structured binding cannot be captured by a lambda
    // before C++20.
    for (const auto& [id, action] : r.Actions()) {
        const int command = id;
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    }
    // The ribbon takes the place of the menu bar, and the main window owns it from here on.
    setMenuWidget(m_pRibbon);
}

void CArchiveMainFrame::CreatePanes()
{
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    auto make = [this](int id, const QString& title) {
        auto* dock = new QDockWidget(title, this);
        // saveState identifies docks by object name, so each needs a unique and stable one. The
        // pane id serves, for example "3211" for the sequence list.
        dock->setObjectName(QString::number(id));
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        addDockWidget(Qt::LeftDockWidgetArea, dock);
        dock->resize(300, 120);
        m_panes[id] = dock;
        return dock;
    };
    QDockWidget* seqs = make(ID_ARC_PANE_SEQ, QStringLiteral("序列列表"));
    // The controller gets its callback before the pane gets the controller, so no sequence can be
    // opened from the tree without a handler.
    m_pTreeController = std::make_unique<IC_TreeSeqController_Archival>();
    m_pTreeController->SetCBOpenSeq([this](IC_Object* object) { OnOpenSeq(object); });
    m_pTreePane = new CTreeCtrlPane;
    m_pTreePane->SetController(m_pTreeController.get());
    m_pTreePane->CreatePaneWnd(QRect(0, 0, 300, 120), seqs);
    seqs->setWidget(m_pTreePane);

    // Not restricted to a project: every archived chromatogram.
    QDockWidget* chroms = make(ID_ARC_PANE_CHROM, QStringLiteral("谱图列表"));
    m_pChromPane = new ZrChromPane_Archive;
    m_pChromPane->CreatePaneWnd(QRect(0, 0, 300, 120), chroms);
    m_pChromPane->SetCBDblClk([this](IC_Chromatogram* chrom) { OpenChromProcess(chrom); });
    m_pChromPane->SetCBBatchOverLap([this](std::vector<IC_Chromatogram*>& list) { OnBatchOverlap(list); });
    chroms->setWidget(m_pChromPane);
    // Both docks share one place on the left as tabs, which is why ShowPane has to raise a pane as
    // well as show it.
    tabifyDockWidget(seqs, chroms);
}

QDockWidget* CArchiveMainFrame::GetPane(int id) const
{
    // find is used rather than the index operator, which would insert a null pane for an unknown
    // id. ShowPane and ClosePane rely on the null to ignore such ids.
    auto found = m_panes.find(id);
    return found == m_panes.end() ? nullptr : found->second;
}

QAction* CArchiveMainFrame::GetAction(int id) const
{
    // Before CreateRibbon has run there are no actions, and the answer is null as for an unknown
    // id.
    if (m_pRibbon == nullptr)
        return nullptr;
    auto found = m_pRibbon->Actions().find(id);
    return found == m_pRibbon->Actions().end() ? nullptr : found->second;
}

void CArchiveMainFrame::ShowPane(int id)
{
    if (QDockWidget* pane = GetPane(id)) {
        pane->show();
        // Showing alone could leave the pane hidden behind the other one's tab.
        pane->raise();
        // Names listed since the width was set may need more room.
        ZrFrameParts::FitPaneWidths(this, m_panes, true);
    }
}

void CArchiveMainFrame::ClosePane(int id)
{
    // The dock is only hidden, so its tree or list keeps its contents for the next ShowPane.
    if (QDockWidget* pane = GetPane(id))
        pane->hide();
}

void CArchiveMainFrame::OnCommand(int id)
{
    // A value left typed in a cell is taken first, as leaving the cell
    // takes it; refused, the command goes no further.
    if (!ZrCellEdits::EndAllWindows())
        return;
    switch (id) {
    // The two list commands are mirror images: 1601 shows pane 3212 and hides 3211, and 1602 does
    // the reverse.
    case ID_ARC_CHROM_LIST:
        ShowPane(ID_ARC_PANE_CHROM);
        ClosePane(ID_ARC_PANE_SEQ);
        break;
    case ID_ARC_SEQ_LIST:
        ShowPane(ID_ARC_PANE_SEQ);
        ClosePane(ID_ARC_PANE_CHROM);
        break;
    case ID_ARC_IMPORT:
        OnImport();
        break;
    case ID_ARC_AUDIT_TRAIL:
        ShowAuditTrail();
        break;
    // Ids without a case, such as the range ends 1600 and 1605, do nothing.
    default:
        break;
    }
}

void CArchiveMainFrame::OnOpenSeq(IC_Object* object)
{
    if (!ZrUserRight::IsCanOperate(MODULE_SEQ, RIGHT_VIEW)) {
        ZrMessageBox(this, QStringLiteral("没有权限进行序列查看！"));
        return;
    }
    // The tree hands over the base type. A null object or one that is not a sequence is ignored
    // without a message.
    auto* seq = dynamic_cast<IC_Seq*>(object);
    if (seq == nullptr)
        return;
    m_pDocs->ShowSeq(seq);
    ShowPane(ID_ARC_PANE_SEQ);
    ClosePane(ID_ARC_PANE_CHROM);
}

void CArchiveMainFrame::OnTabPressed(int index)
{
    // The tabs are not movable: they follow the windows' order.
    const QList<QMdiSubWindow*> windows = m_pMdiClient->subWindowList();
    // Qt reports -1 for a click on the bar beside the tabs. The upper bound guards against a tab
    // without a matching window.
    if (index < 0 || index >= windows.size())
        return;
    m_pMdiClient->setActiveSubWindow(windows[index]);
    auto* frame = qobject_cast<CChildFrame*>(windows[index]);
    // The document's type chooses the pane; a window with any other document leaves both panes as
    // they are.
    if (frame && qobject_cast<CZrICSeqDoc_Archive*>(frame->GetDocument())) {
        ShowPane(ID_ARC_PANE_SEQ);
        ClosePane(ID_ARC_PANE_CHROM);
    } else if (frame && qobject_cast<CZrChromProcessDoc_Archive*>(frame->GetDocument())) {
        ShowPane(ID_ARC_PANE_CHROM);
        ClosePane(ID_ARC_PANE_SEQ);
    }
}

void CArchiveMainFrame::BindProcessMessages()
{
    ZrWndBinding* wnd = ZrWndBinding::Of(this);
    // The processing frame is looked up for each request rather than stored, because its window
    // can be closed and opened again while the handlers stay bound.
    BindProcessPaneMessages(wnd, [this] { return m_pDocs ? m_pDocs->GetProcessFrame() : nullptr; });
    // Unlike OpenChromProcess, this neither loads the details, ends the overlay nor switches the
    // panes; it only shows the chromatogram passed as a pointer in wParam. A zero is ignored.
    wnd->SetHandler(WM_OPEN_CHROM_PROCESS, [this](WPARAM w, LPARAM) -> LRESULT {
        if (auto* chrom = reinterpret_cast<IC_Chromatogram*>(w))
            m_pDocs->ShowChromProcess(chrom);
        return 0;
    });
    wnd->SetHandler(WM_CHART_CURSOR, [this](WPARAM w, LPARAM l) -> LRESULT {
        ShowChartReadout(m_pReadout, w, l, m_pDocs->GetProcessFrame());
        return 0;
    });
    wnd->SetHandler(WM_TASK_OPEN_CHROM, [this](WPARAM w, LPARAM) -> LRESULT {
        OnTaskOpenChrom(w);
        return 0;
    });
}

void CArchiveMainFrame::OpenChromProcess(IC_Chromatogram* chrom)
{
    // Loading comes first, so a chromatogram that cannot be read leaves the open window and its
    // overlay untouched.
    if (!LoadChromToProcess(chrom, this))
        return;
    // ShowChromProcess reuses the open document, so an overlay would survive into the next
    // chromatogram. After an overlay of A, B and C, opening D clears the list and the flag, and D
    // stands alone.
    if (CZrChromProcessDoc_Archive* open = m_pDocs->GetProcessDoc(); open && open->m_bOverlap) {
        open->m_bOverlap = false;
        open->m_overlap.clear();
        open->UpdateAllViews(nullptr);
    }
    m_pDocs->ShowChromProcess(chrom);
    ShowPane(ID_ARC_PANE_CHROM);
    ClosePane(ID_ARC_PANE_SEQ);
}

void CArchiveMainFrame::OnBatchOverlap(std::vector<IC_Chromatogram*>& chosen)
{
    // One whose details cannot be read is named and left out.
    std::vector<IC_Chromatogram*> chroms;
    for (IC_Chromatogram* chrom : chosen)
        if (LoadChromToProcess(chrom, this))
            chroms.push_back(chrom);
    if (chroms.empty())
        return;
    // The base is the first chromatogram that loaded, not the first chosen. With A, B and C chosen
    // and A unreadable, the window shows B and the overlay holds B and C.
    CZrChromProcessDoc_Archive* doc = m_pDocs->ShowChromProcess(chroms.front());
    if (doc == nullptr)
        return;
    // The list includes the base itself. It is filled and the flag set before the views are
    // updated, so they redraw with both in place.
    doc->m_overlap = chroms;
    doc->m_bOverlap = true;
    doc->UpdateAllViews(nullptr);
}

void CArchiveMainFrame::OnTaskOpenChrom(WPARAM wParam)
{
    // The message carries the task as a pointer in wParam. A null result means there is nothing to
    // open.
    IC_Chromatogram* chosen = ChooseTaskChrom(reinterpret_cast<IC_Task*>(wParam), this);
    if (chosen == nullptr)
        return;
    OpenChromProcess(chosen);
    m_pChromPane->OpenChrom(chosen);
}

void CArchiveMainFrame::OnImport()
{
    // False stands for a cancelled import as well as a failed one; the windows and lists then stay
    // as they are.
    if (ZrArchiveImport::Run(this))
        ReloadArchive();
}

void CArchiveMainFrame::ReloadArchive()
{
    // The order matters: documents, audit view and list contents go first, then the managers read,
    // and only then are the lists filled again.
    m_pDocs->CloseAll();
    // The closed windows go now, and with them their summary loaders.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete m_pAuditTrailView;
    m_pAuditTrailView = nullptr;
    // Nothing shown points into the old lists while they are read again.
    m_pTreePane->GetTreeCtrl().DeleteAllItems();
    m_pChromPane->Clear();
    const bool read = ZrArchiveImport::RunBehindProgress(this, QStringLiteral("正在读取归档…"), [] {
        // Both results are stored before they are combined. Joining the calls directly with &&
        // would skip the chromatograms whenever the sequences failed.
        const bool seqs = IC_SeqMgr_Archival::GetInstance().Reload();
        const bool chroms = IC_ChromatogramMgr::GetInstance()->Reload();
        return seqs && chroms;
    });
    // The lists are rebuilt here, after the worker has ended, because widgets may only be touched
    // on this thread. This happens after a failed read too, so whatever was read is shown.
    m_pTreeController->Reload();
    m_pChromPane->Reload();
    // The names read may need more room than the lists had.
    ZrFrameParts::FitPaneWidths(this, m_panes, true);
    if (!read) {
        ARCLOG(ERROR) << "the archive was not read again whole";
        ZrMessageBox(this, QStringLiteral("归档读取失败，序列或谱图列表可能不全"), QString(), MB_OK | MB_ICONERROR);
    }
}

void CArchiveMainFrame::ShowAuditTrail()
{
    if (m_pAuditTrailView == nullptr) {
        // Lives to the end of the block, so the dialog is both constructed and created while the
        // change is in force.
        ResourceChange change(QStringLiteral("ZrCDS.dll"));
        m_pAuditTrailView = new ZrAuditTrailViewDlg;
        m_pAuditTrailView->CreateWnd(nullptr);
    }
    m_pAuditTrailView->show();
    m_pAuditTrailView->raise();
}

void CArchiveMainFrame::closeEvent(QCloseEvent* e)
{
    if (OnClose())
        e->accept();
    else
        e->ignore();
}

bool CArchiveMainFrame::OnClose()
{
    // Taken before the question moves the focus away; refused, it stays.
    if (!ZrCellEdits::EndAllWindows())
        return false;
    // Any answer other than IDOK keeps the program open, and nothing has been recorded yet at this
    // point.
    if (ZrMessageBox(this, QStringLiteral("确定关闭程序？"), QString(), MB_OKCANCEL) != IDOK)
        return false;
    // The login was recorded in the working database; so is its end.
    ZrUserOperateMgr::GetInstance()->Logout();
    // The current tab's id is stored, or 0 when the ribbon was never built.
    Profile()->setValue(QStringLiteral("CommandBars"), m_pRibbon ? m_pRibbon->CurrentTabId() : 0);
    return true;
}
