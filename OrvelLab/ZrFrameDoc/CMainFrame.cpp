#include "OrvelLab/ZrFrameDoc/CMainFrame.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QMenu>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QStyleOptionDockWidget>
#include <QToolButton>
#include <QTreeView>

#include "OrvelLab/ZrFrameDoc/CZrICDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrMDITemplate.h"
#include "OrvelLab/ZrFrameDoc/CZrRunTimeView.h"
#include "OrvelLab/ZrFrameDoc/LabLog.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrFrameNotices.h"
#include "OrvelLab/ZrFrameDoc/ZrFrameParts.h"
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"
#include "OrvelLab/ZrFrameDoc/ZrRibbon.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ui/IC_TreeInstrumentController.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ProjectView/ZrAuditTrailViewDlg.h"
#include "ZrCDS/ProjectView/ZrSeqNew_Dlg.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Tree/CTreeCtrlPane.h"
#include "ZrUI/ZrWnd/ZrCellEdits.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUser/ZrUser/ZrSystemSetup.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

constexpr int kUpdateMs = 250;
constexpr int kRunStateMs = 1000;

// Whether a visible instrument runs a sequence.
bool IsAnalysing()
{
    std::vector<ZrInstrument*> visible;
    ZrInstrumentMgr::GetInstance()->GetInstruments_Visible(visible);
    for (ZrInstrument* instrument : visible)
        if (instrument->IsRunning())
            return true;
    return false;
}

}  // namespace

CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QStringLiteral("OrvelLab"));
    m_hWnd = ZrWndBinding::HwndOf(this);
    // Failure notices: from construction to destruction.
    m_pNotices = std::make_unique<ZrFrameNotices>(this);
}

CMainFrame::~CMainFrame()
{
    // The sequence threads ask no editor of this frame to end from now on.
    if (ZrInstrument::GetTaskEditWindow() == m_hWnd)
        ZrInstrument::SetTaskEditWindow(nullptr);
    // The store retries end before what a retry uses goes: the frame's
    // listeners, and after the frame the database pool and the managers.
    if (m_bCreated)
        IC_ChromatogramMgr::GetInstance()->StopRetry();
    // Failure notices queued but not yet shown go with the frame.
    m_pNotices.reset();
    // Open documents go before the instruments and the tree they point to.
    m_pDocs.reset();
    // A log clearing still running ends with the program, unreported.
    if (m_pClearLog)
        m_pClearLog->disconnect(this);
    if (m_bCreated) {
        ZrInstrumentMgr::GetInstance()->Release();
        // A run the instruments ended just now may have kept its store.
        IC_ChromatogramMgr::GetInstance()->StopRetry();
        Profile()->setValue(QStringLiteral("RunLayout"), saveState());
    }
    if (m_pTreePane)
        m_pTreePane->SetController(nullptr);
    delete m_pAuditTrailView;
}

std::unique_ptr<QSettings> CMainFrame::Profile()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Local AppWizard-Generated Applications"),
                                       QStringLiteral("OrvelLab"));
}

std::string CMainFrame::ProcessSetInfoPath()
{
    return ZrTool::GetApplicationPath() + "/processSetInfo.ini";
}

bool CMainFrame::OnCreate()
{
    // Chromatograms read their details and manual operations from the store.
    ZrDBTool::InstallLoaders();
    ZrDBTool::InstallOpStore();
    // Command pictures come from the icon theme, looked up in the system's
    // data folders whatever the platform plug-in offers.
    QStringList iconPaths = QIcon::themeSearchPaths();
    for (const QString& dir :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
        if (!iconPaths.contains(dir))
            iconPaths << dir;
    QIcon::setThemeSearchPaths(iconPaths);
    QIcon::setThemeName(QStringLiteral("breeze"));
    CreateStatusBar();

    m_pMdiClient = ZrFrameParts::MakeMdiClient(this);
    m_pMdiTabs = m_pMdiClient->findChild<QTabBar*>();
    if (m_pMdiTabs)
        m_pMdiTabs->installEventFilter(this);
    m_pDocs = std::make_unique<ZrLabDocs>(this);

    CreateRibbon();

    ZrInstrumentMgr::GetInstance()->LoadData();
    CreatePanes();
    InitProcessing();  // processing window
    m_bCreated = true;
    ZrInstrumentMgr::GetInstance()->Init(m_hWnd);
    ZrProjectMgr::GetInstance().SetMainWnd(m_hWnd);
    // Run control: its messages and the mode box.
    InitRunControl();
    IC_CalibrateDataMgr::GetInstance()->InitDatas();

    const int theme = ZrTool::GetIniInt("Theme", "ID", "4", ProcessSetInfoPath());
    OnCommand(ID_THEME_FIRST + theme);

    ShowPane(ID_PANE_INSTRUMENT, true);
    ClosePane(ID_PANE_CHROM);
    // The panes as the user left them at the last close.
    const QByteArray layout = Profile()->value(QStringLiteral("RunLayout")).toByteArray();
    m_bLayoutKept = !layout.isEmpty() && restoreState(layout);
    if (!layout.isEmpty() && !m_bLayoutKept)
        LABLOG(WARNING) << "the stored pane layout was not restored";
    if (!m_bLayoutKept)
        ZrFrameParts::FitPaneWidths(this, m_panes, false);
    // A layout restored before the frame has its size leaves the panes
    // narrower than they were left: once shown, the frame takes it again at
    // its size, and a pane narrower than its title gets that room.
    QTimer::singleShot(0, this, [this, layout] {
        if (m_bLayoutKept)
            restoreState(layout);
        ZrFrameParts::FitPaneWidths(this, m_panes, true, !m_bLayoutKept);
    });

    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    timer->start(kUpdateMs);
    auto* runState = new QTimer(this);
    runState->setObjectName(QStringLiteral("10001"));
    connect(runState, &QTimer::timeout, this, &CMainFrame::OnTimer);
    runState->start(kRunStateMs);
    UpdateCommandUI();
    return true;
}

void CMainFrame::CreateStatusBar()
{
    ZrFrameParts::MakeStatusBar(this, QStringLiteral("OrvelLab"), m_pLogo, m_pReadout);
}

void CMainFrame::CreateRibbon()
{
    m_pRibbon = new ZrRibbon(this, this);
    ZrRibbon& r = *m_pRibbon;
    auto S = [](const char* text) { return QString::fromUtf8(text); };

    r.AddTab(ID_TAB_SYSTEM, S("系统"));
    r.AddGroup(ID_TAB_SYSTEM, 0, S("用户信息"));
    r.AddButton(1742, S("用户管理"), true);
    r.AddButton(1744, S("更改密码"));
    r.AddButton(1743, S("角色管理"));
    r.AddGroup(ID_TAB_SYSTEM, 8, S("工程管理"));
    r.AddButton(1745, S("新建"));
    r.AddButton(1746, S("打开"));
    r.AddButton(1747, S("查看"));
    r.AddButton(1748, S("修改"));
    r.AddGroup(ID_TAB_SYSTEM, 1, S("视图"));
    r.AddButton(1749, S("谱图列表"));
    r.AddButton(1750, S("仪器列表"));
    if (ZrSystemSetup::GetInstance().GetAuditTrail()) {
        r.AddGroup(ID_TAB_SYSTEM, 2, S("审计追踪"));
        r.AddButton(1752, S("检查追踪"));
    }
    r.AddGroup(ID_TAB_SYSTEM, 3, S("其他"));
    r.AddButton(1753, S("清空日志"));
    r.AddButton(1756, S("系统设置"));
    r.AddButton(1755, S("归档查看"));
    r.AddButton(1754, S("虚拟色谱柱"));

    r.AddTab(ID_TAB_INSTRUMENT, S("仪器"));
    r.AddGroup(ID_TAB_INSTRUMENT, 4, S("仪器管理"));
    r.AddButton(1654, S("新增"));
    r.AddButton(1655, S("打开"));
    r.AddButton(1656, S("修改"));
    r.AddGroup(ID_TAB_INSTRUMENT, 5, S("通讯连接"));
    r.AddSplitButton(1660, S("自动开启"), {{1657, "打开通讯"}, {1658, "自启动设置"}, {1659, "定时开机"}});
    r.AddSplitButton(1661, S("关闭仪器"), {{1662, "关闭通讯"}});
    r.AddButton(1670, S("仪器控制"));
    r.AddGroup(ID_TAB_INSTRUMENT, 6, S("色谱方法管理"));
    r.AddButton(1663, S("新增"));
    r.AddButton(1664, S("查看"));
    r.AddButton(1665, S("修改"));
    r.AddGroup(ID_TAB_INSTRUMENT, 7, S("序列管理"));
    r.AddButton(1667, S("查看"));
    r.AddButton(1668, S("修改"));
    r.AddGroup(ID_TAB_INSTRUMENT, 22, S("选择背景"));
    r.AddButton(1602, S("打开"));
    r.AddButton(1603, S("关闭"));
    r.AddGroup(ID_TAB_INSTRUMENT, 9, S("视图"));
    r.AddButton(1671, S("故障查询"));

    r.AddTab(ID_TAB_RUN, S("分析控制"));
    r.AddGroup(ID_TAB_RUN, 13, S("设置"));
    r.AddLabel(1630, S("模式："), 40);
    r.AddComboBox(1631, {S("主动"), S("被动")}, 80);
    r.AddCheckBox(1632, S("序列结束后关闭仪器"));
    r.AddGroup(ID_TAB_RUN, 10, S("操作"));
    r.AddSplitButton(1623, S("运行"), {{1624, "高级运行"}, {1625, "添加到队列"}});
    r.AddButton(1626, S("暂停"));
    r.AddButton(1627, S("恢复"));
    r.AddButton(1628, S("终止"));
    r.AddGroup(ID_TAB_RUN, 14, S("运行状态"));
    r.AddLabel(1633, S("当前状态："), 80);
    r.AddLabel(1634, S("未连接"), 240);
    r.AddLabel(1635, S("样品瓶："), 80);
    r.AddLabel(1636, S("--"), 80);
    r.AddLabel(1637, S("剩余时间："), 80);
    r.AddLabel(1638, S("--"), 60);

    r.AddTab(ID_TAB_PROCESS, S("谱图处理"));
    r.AddGroup(ID_TAB_PROCESS, 25, S("文件"));
    r.AddButton(1674, S("打开"));
    r.AddButton(1675, S("保存"));
    r.AddButton(1676, S("打开SST"));
    r.AddGroup(ID_TAB_PROCESS, 26, S("基线处理"));
    r.AddButton(1680, S("删除峰"));
    r.AddButton(1681, S("峰谷分离"));
    r.AddButton(1682, S("垂直分离"));
    r.AddButton(1685, S("前切线"));
    r.AddButton(1686, S("后切线"));
    r.AddButton(1683, S("水平向前"), true);
    r.AddButton(1684, S("水平向后"));
    r.AddGroup(ID_TAB_PROCESS, 27, S("峰处理"));
    r.AddButton(1690, S("峰起点"));
    r.AddButton(1691, S("峰终点"));
    r.AddButton(1692, S("分界点"));
    r.AddButton(1693, S("添加正峰"), true);
    r.AddButton(1694, S("添加负峰"));
    r.AddGroup(ID_TAB_PROCESS, 23, S("谱图显示"));
    r.AddButton(1609, S("满屏时间"));
    r.AddButton(1613, S("满屏量程"));
    r.AddCheckBox(1700, S("谱图叠加"));
    r.AddCheckBox(1701, S("显示标记"));
    r.AddGroup(ID_TAB_PROCESS, 29, S("化合物信息"));
    r.AddCheckBox(1697, S("名称"));
    r.AddCheckBox(1698, S("保留时间"));
    r.AddCheckBox(1699, S("峰序号"));
    r.AddGroup(ID_TAB_PROCESS, 30, S("打印"));
    r.AddButton(1702, S("打印"));
    r.AddButton(1703, S("汇总导出pdf"));

    r.AddTab(ID_TAB_CALIBRATE, S("校准方法"));
    r.AddGroup(ID_TAB_CALIBRATE, 31, S("文件"));
    r.AddButton(1706, S("新建"));
    r.AddButton(1708, S("打开"));
    r.AddGroup(ID_TAB_CALIBRATE, 31, S("计算"));
    r.AddButton(1709, S("计算"));
    r.AddButton(1710, S("重新计算"));
    r.AddGroup(ID_TAB_CALIBRATE, 31, S("打印"));
    r.AddButton(1711, S("导出pdf"));

    r.AddTab(ID_TAB_REPORT, S("报告处理"));
    r.AddGroup(ID_TAB_REPORT, 39, S("打印模板管理"));
    r.AddButton(1730, S("新增"));
    r.AddButton(1731, S("查看"));
    r.AddButton(1732, S("修改"));
    r.AddButton(1733, S("打开"));
    r.AddGroup(ID_TAB_REPORT, 40, S("选择打印谱图"));
    r.AddButton(1735, S("选择谱图"));
    r.AddButton(1736, S("当前模板"));
    r.AddButton(1737, S("当前模板页眉"));
    r.AddGroup(ID_TAB_REPORT, 42, S("打印"));
    r.AddButton(1738, S("导出pdf"));
    r.AddButton(1739, S("打印"));

    // Right of the tab row: the user's drop-down and About.
    auto* corner = new QWidget(&r);
    auto* row = new QHBoxLayout(corner);
    row->setContentsMargins(0, 0, 4, 0);
    const ZrUserInfo user = ZrUserInfoMgr::GetInstance()->GetCurrentUserCopy();
    const std::string& shown = user.m_name.empty() ? user.m_userName : user.m_name;
    m_pUserButton = new QToolButton(corner);
    m_pUserButton->setObjectName(QStringLiteral("UserMenu"));
    m_pUserButton->setText(QString::fromStdString(shown));
    m_pUserButton->setPopupMode(QToolButton::InstantPopup);
    m_pUserButton->setIcon(QIcon::fromTheme(QStringLiteral("user-identity")));
    m_pUserButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* menu = new QMenu(m_pUserButton);
    menu->addAction(r.Action(ID_MODIFY_PWD));
    menu->addSeparator();
    QMenu* themes = menu->addMenu(S("主题"));
    themes->setObjectName(QStringLiteral("ThemeMenu"));
    const char* looks[] = {"Access", "Excel", "OneNote", "Outlook", "PowerPoint",
                           "Publisher", "Word", "Black", "White", "Dark Gray"};
    for (int i = 0; i < 10; ++i)
        themes->addAction(r.Action(1759 + i, QString::fromLatin1(looks[i])));
    m_pUserButton->setMenu(menu);
    row->addWidget(m_pUserButton);
    auto* about = new QToolButton(corner);
    about->setDefaultAction(r.Action(ID_APP_ABOUT, S("关于")));
    about->setAutoRaise(true);
    row->addWidget(about);
    r.setCornerWidget(corner, Qt::TopRightCorner);

    for (const auto& [id, action] : r.Actions()) {
        const int command = id;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    }
    connect(m_pRibbon, &ZrRibbon::TabSelected, this, &CMainFrame::OnRibbonTabChanged);
    setMenuWidget(m_pRibbon);
}

void CMainFrame::CreatePanes()
{
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    auto make = [this](int id, const char* title) {
        auto* dock = new QDockWidget(QString::fromUtf8(title), this);
        dock->setObjectName(QString::number(id));
        dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
        addDockWidget(Qt::LeftDockWidgetArea, dock);
        dock->resize(300, 120);
        m_panes[id] = dock;
        return dock;
    };
    QDockWidget* instruments = make(ID_PANE_INSTRUMENT, "仪器列表");
    m_pTreeController = std::make_unique<IC_TreeInstrumentController>();
    // Run-time windows: an instrument's window closes before it is modified.
    m_pTreeController->SetCBAddMachineBefore([this](ZrInstrument* i) {
        if (CZrInstrumentDoc* doc = m_pDocs->FindInstrumentDoc(i))
            doc->OnCloseDocument();
    });
    // End of run-time windows.
    m_pTreeController->SetCBAddMachine([this](ZrInstrument* i, int kind) { OnAddMachine(i, kind); });
    m_pTreeController->SetCBOpenSeq([this](IC_Seq* seq) { OnOpenSeq(seq); });
    m_pTreeController->SetSeqDialog([this](IC_Seq* seq, OpenFlag flag) {
        ZrSeqNew_Dlg dlg(seq, flag, this);
        return dlg.DoModal() == IDOK;
    });
    m_pTreePane = new CTreeCtrlPane;
    m_pTreePane->SetController(m_pTreeController.get());
    m_pTreePane->CreatePaneWnd(QRect(0, 0, 300, 120), instruments);
    instruments->setWidget(m_pTreePane);

    // The chromatogram list of the current project has no pane window in
    // this program yet: the pane stands empty.
    QDockWidget* chroms = make(ID_PANE_CHROM, "谱图列表");
    auto* empty = new QWidget(chroms);
    empty->setObjectName(QStringLiteral("ChromPaneWnd"));
    chroms->setWidget(empty);
    tabifyDockWidget(instruments, chroms);
}

QDockWidget* CMainFrame::GetPane(int id) const
{
    auto found = m_panes.find(id);
    return found == m_panes.end() ? nullptr : found->second;
}

QAction* CMainFrame::GetAction(int id) const
{
    if (m_pRibbon == nullptr)
        return nullptr;
    auto found = m_pRibbon->Actions().find(id);
    return found == m_pRibbon->Actions().end() ? nullptr : found->second;
}

void CMainFrame::ShowPane(int id, bool focus)
{
    if (QDockWidget* pane = GetPane(id)) {
        pane->show();
        pane->raise();
        if (focus && pane->widget())
            pane->widget()->setFocus();
    }
}

void CMainFrame::ClosePane(int id)
{
    if (QDockWidget* pane = GetPane(id))
        pane->hide();
}

void CMainFrame::SelectRibbonTab(int tabId)
{
    m_pRibbon->SelectTab(tabId);
}

void CMainFrame::OnRibbonTabChanged(int tabId)
{
    // Run-time windows: the tab's kind of window comes to the front.
    ActivateTabDoc(tabId);
    // End of run-time windows.
    switch (tabId) {
    case ID_TAB_INSTRUMENT:
    case ID_TAB_RUN:
        ShowPane(ID_PANE_INSTRUMENT, false);
        ClosePane(ID_PANE_CHROM);
        break;
    case ID_TAB_PROCESS:
    case ID_TAB_CALIBRATE:
    case ID_TAB_REPORT:
        ShowPane(ID_PANE_CHROM, false);
        ClosePane(ID_PANE_INSTRUMENT);
        // Chromatograms listed since the width was set may need more room,
        // unless the user's layout holds.
        ZrFrameParts::FitPaneWidths(this, m_panes, true, !m_bLayoutKept);
        break;
    default:
        break;
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_pMdiTabs && m_pDocs && e->type() == QEvent::MouseButtonPress)
        return OnMdiTabPress(static_cast<QMouseEvent*>(e));
    return QMainWindow::eventFilter(watched, e);
}

bool CMainFrame::OnMdiTabPress(QMouseEvent* e)
{
    // The client's tabs stand in the order its windows were made.
    const int index = m_pMdiTabs->tabAt(e->position().toPoint());
    const QList<QMdiSubWindow*> windows = m_pMdiClient->subWindowList(QMdiArea::CreationOrder);
    if (index < 0 || index >= windows.size())
        return false;
    m_pMdiClient->setActiveSubWindow(windows[index]);
    if (e->button() == Qt::RightButton)
        return true;
    if (e->button() != Qt::LeftButton)
        return false;
    CZrICDoc* doc = m_pDocs->GetActiveDoc();
    CZrMDITemplate* kind = doc ? doc->GetDocTemplate() : nullptr;
    for (int tab : {ID_TAB_INSTRUMENT, ID_TAB_RUN, ID_TAB_PROCESS, ID_TAB_CALIBRATE, ID_TAB_REPORT}) {
        if (kind == nullptr || TabTemplate(tab) != kind)
            continue;
        SelectRibbonTab(tab);
        if (tab == ID_TAB_RUN)
            SetModeBoxFromActiveSeq();
        break;
    }
    return false;
}

void CMainFrame::OnCommand(int id)
{
    // A value left typed in a cell is taken first, as leaving the cell
    // takes it; refused, the command goes no further.
    if (!ZrCellEdits::EndAllWindows())
        return;
    if (id >= ID_SYSTEM_FIRST && id <= ID_SYSTEM_LAST)
        OnSystemCmd(id);
    else if (id >= ID_THEME_FIRST && id <= ID_THEME_LAST)
        OnThemeCmd(id);
    else if (id == ID_APP_ABOUT)
        OnAppAbout();
    // Processing window.
    else if ((id >= ID_CHART_FIRST && id <= ID_CHART_LAST) || (id >= ID_PROCESS_FIRST && id <= ID_PROCESS_LAST))
        OnProcessCmd(id);
    // Instruments and run control.
    else if (IsRunCmd(id))
        OnRunCmd(id);
    else
        OnCalibCmd(id);  // calibration and report commands
}

void CMainFrame::UpdateCommandUI()
{
    if (m_pRibbon == nullptr)
        return;
    for (const auto& [id, action] : m_pRibbon->Actions()) {
        bool enabled = false;
        if (id >= ID_SYSTEM_FIRST && id <= ID_SYSTEM_LAST)
            enabled = IsSystemCmdEnabled(id);
        else if ((id >= ID_THEME_FIRST && id <= ID_THEME_LAST) || id == ID_APP_ABOUT)
            enabled = true;
        // Processing window.
        else if ((id >= ID_CHART_FIRST && id <= ID_CHART_LAST) || (id >= ID_PROCESS_FIRST && id <= ID_PROCESS_LAST)) {
            enabled = IsProcessCmdEnabled(id);
            if (action->isCheckable() && action->isChecked() != IsProcessCmdChecked(id))
                action->setChecked(!action->isChecked());
        }
        // Instruments and run control.
        else if (IsRunCmd(id))
            enabled = IsRunCmdEnabled(id);
        // Calibration and report commands.
        else if ((id >= ID_CALIB_FIRST && id <= ID_CALIB_LAST) || (id >= ID_REPORT_FIRST && id <= ID_REPORT_LAST))
            enabled = IsCalibCmdEnabled(id);
        // Commands without a handler here stay disabled.
        if (action->isEnabled() != enabled)
            action->setEnabled(enabled);
    }
}

void CMainFrame::OnAddMachine(ZrInstrument* instrument, int kind)
{
    if (instrument == nullptr || kind < 0 || kind > 3)
        return;
    if (kind == 1)
        instrument->Init(m_hWnd);
    // Instrument run-time window: a new one for a new instrument, otherwise
    // the instrument's own, opened or activated.
    if (kind == 1)
        m_pDocs->OpenInstrument(instrument);
    else
        m_pDocs->OpenOrActivateInstrument(instrument);
    if (kind == 2)
        RecheckTaskTables(instrument);
    if (kind != 3)
        instrument->ConnectDevice();
    SelectRibbonTab(ID_TAB_INSTRUMENT);
}

void CMainFrame::OnOpenSeq(IC_Seq* seq)
{
    if (!ZrUserRight::IsCanOperate(MODULE_SEQ, RIGHT_VIEW)) {
        ZrMessageBox(this, QStringLiteral("没有权限进行序列查看！"));
        return;
    }
    SelectRibbonTab(ID_TAB_RUN);
    m_pDocs->ShowSeq(seq);
    RecheckTaskTables(seq ? seq->GetInstrument() : nullptr);
    SetModeBoxFromActiveSeq();
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (OnClose())
        e->accept();
    else
        e->ignore();
}

bool CMainFrame::OnClose()
{
    if (IsAnalysing()) {
        ZrMessageBox(this, QStringLiteral("有仪器正在分析样品，不能退出程序！"));
        return false;
    }
    // A value left typed in a window is taken before the question moves the
    // focus away, so the windows' questions below cover it.
    if (!ZrCellEdits::EndAllWindows())
        return false;
    if (ZrMessageBox(this, QStringLiteral("确定关闭程序？"), QString(), MB_OKCANCEL) != IDOK)
        return false;
    // Chromatograms still waiting for the database are stored at the next
    // start from their files, those without a file are lost; the user may
    // rather stay until it is back.
    std::vector<std::string> lost;
    const size_t inFiles = IC_ChromatogramMgr::GetInstance()->GetPendingInFiles(lost);
    if (inFiles > 0 || !lost.empty()) {
        QString text;
        if (inFiles > 0)
            text = QStringLiteral("有%1个谱图尚未存入数据库，已保存在本机文件中，下次启动程序时存库。").arg(inFiles);
        if (!lost.empty()) {
            text += QStringLiteral("以下%1个谱图尚未存入数据库，也未能保存到本机文件，关闭程序将丢失：").arg(lost.size());
            for (const std::string& name : lost)
                text += QStringLiteral("\n") + QString::fromStdString(name);
            text += QStringLiteral("\n");
        }
        if (ZrMessageBox(this, text + QStringLiteral("确定关闭程序？"), QString(), MB_OKCANCEL) != IDOK)
            return false;
    }
    // The windows' changes are kept or discarded before anything else
    // goes: the documents are deleted with the frame, unasked.
    if (!m_pDocs->SaveAllModified())
        return false;
    if (ZrInstrumentMgr::GetInstance()->IsRunning() &&
        ZrMessageBox(this, QStringLiteral("仪器正在运行，退出程序是否关闭仪器？"), QString(), MB_OKCANCEL) == IDOK)
        ZrInstrumentMgr::GetInstance()->StopRunning();
    ZrUserOperateMgr::GetInstance()->Logout();
    Profile()->setValue(QStringLiteral("CommandBars"), m_pRibbon ? m_pRibbon->CurrentTabId() : 0);
    return true;
}
