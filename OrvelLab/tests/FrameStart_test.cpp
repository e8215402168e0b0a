// Start-up and close of the workstation on its real main frame: one copy
// per user, the login before any window, the frame's tabs, panes and MDI
// client, and the pane layout kept from one start to the next.
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>

#include <fstream>
#include <sys/stat.h>

#include "OrvelLab/ZrFrameDoc/COrvelLabApp.h"
#include "OrvelLab/ZrFrameDoc/CZrICChromDoc.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrRibbon.h"
#include "OrvelLab/ZrFrameDoc/ZrSingleInstance.h"
#include "OrvelLab/tests/support/LabFrameTest.h"
#include "ZrCDS/Instrument/ZrProcessMessages.h"
#include "ZrCDS/ProcessView/IntegralParameter_DlgProcess.h"
#include "ZrCDS/ProcessView/ZrAllChromReportController.h"
#include "ZrCDS/ProcessView/ZrChromPane.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/tests/support/ChromTestKit.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Tree/CTreeCtrlPane.h"
#include "ZrUI/Tree/CXTPTreeCtrl.h"
#include "ZrUI/tests/support/Elided.h"
#include "ZrUserUI/ZrUserUI/ZrUserFullScreenLoginDlg.h"
#include "ZrUserUI/ZrUserUI/ZrUserLoginDlg.h"

namespace {

class FrameStart : public LabFrameTest {
protected:
    // Every main frame that exists, shown or not.
    static int FrameCount()
    {
        int n = 0;
        for (QWidget* w : QApplication::allWidgets())
            n += qobject_cast<CMainFrame*>(w) != nullptr;
        return n;
    }
    std::vector<std::string> Contents()
    {
        std::vector<std::string> out;
        for (const auto& row : db.Rows("select Content from tb_useroperate order by ID"))
            out.push_back(row[0]);
        return out;
    }
    // The task of the sequence "序列A" of a new current project "项目一",
    // with the stored chromatograms read.
    static IC_Task* NewTask()
    {
        ZrDBTool::InstallLoaders();
        EXPECT_TRUE(IC_ChromatogramMgr::GetInstance()->Reload());
        auto* project = new ZrProject();
        project->m_name = "项目一";
        EXPECT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
        ZrProjectMgr::GetInstance().SetCurProject(project);
        auto* seq = new IC_Seq(project);
        seq->m_name = "序列A";
        EXPECT_EQ(project->AddSeq(seq), seq);
        auto* task = new IC_Task(seq);
        EXPECT_TRUE(seq->AddTask(task));
        return task;
    }
    // A finished run of the task, stored under the name.
    static IC_Chromatogram* StoreRun(IC_Task* task, const std::string& name)
    {
        IC_Chromatogram* c =
            chromkit::MakeChrom(chromkit::Sample(5, 2, [](double t) { return chromkit::Gauss(t, 10, 1.0, 0.05); }), 5);
        c->SetIds(task->GetProjectGuid(), task->GetSeq()->m_guid, task->m_guid);
        c->m_name = name;
        c->SetCreateTime(1700000000);
        IC_ChromatogramMgr::GetInstance()->AppendChrom(c);
        EXPECT_TRUE(ZrDBTool::GetInstance().AddChrom(c));
        c->DoStop();
        return c;
    }
    // The program's start on a 1280x800 screen, the processing tab chosen:
    // the chromatogram list, its names in view.
    QDockWidget* StartProcessingAt1280()
    {
        frame = new CMainFrame;
        EXPECT_TRUE(frame->OnCreate());
        frame->resize(1280, 800);
        frame->show();
        QApplication::processEvents();
        frame->SelectRibbonTab(ID_TAB_PROCESS);
        QApplication::processEvents();
        frame->GetChromPane()->GetListPane().GetReport().expandAll();
        QApplication::processEvents();
        return frame->GetPane(ID_PANE_CHROM);
    }
    // The chromatogram opened from the list in the processing window, its
    // integration page shown: the page's buttons lie inside the window.
    void ExpectIntegrationButtonsInside(IC_Chromatogram* chrom, const char* picture)
    {
        ZrChromPane* pane = frame->GetChromPane();
        pane->OpenChrom(chrom);
        pane->GetController()->OnLButtonDblClk(0, QPoint());
        QApplication::processEvents();
        CZrSplitChildFrame_Process* window = frame->GetActiveProcessFrame();
        ASSERT_NE(window, nullptr);
        ZrProcessTabController* tabs = window->GetTabView()->GetTabs();
        tabs->SetCurSel(ZrProcessTabController::kIntegral);
        QApplication::processEvents();
        const QRect shown(window->mapTo(frame, QPoint()), window->size());
        for (const char* id : {"1029", "1031"}) {  // "打开积分方法", "选取积分区间"
            auto* button = tabs->GetIntegral()->findChild<QPushButton*>(QString::fromLatin1(id));
            ASSERT_NE(button, nullptr) << id;
            EXPECT_TRUE(shown.contains(QRect(button->mapTo(frame, QPoint()), button->size())))
                << button->text().toStdString() << " at " << button->mapTo(frame, QPoint()).x() << ", window "
                << shown.right();
        }
        ReportView::Screenshot(*frame, picture);
    }
};

TEST_F(FrameStart, ASecondCopyRefusesToStartAndLeavesTheFirstCopyItsLock)
{
    ZrSingleInstance first(COrvelLabApp::kInstanceName);
    ASSERT_TRUE(first.IsFirst());
    struct stat st {};
    ASSERT_EQ(stat(first.Path().c_str(), &st), 0);
    EXPECT_EQ(first.Path(), home + "/run/OrvelLab.exe.lock");
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        COrvelLabApp second;
        EXPECT_FALSE(second.InitInstance()) << "no login is shown: the test would wait in it";
        EXPECT_EQ(second.ExitCode(), 0);
        EXPECT_EQ(second.GetMainWnd(), nullptr);
    }
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], QString("该程序已经运行"));
    EXPECT_EQ(FrameCount(), 0);
    ZrSingleInstance third(COrvelLabApp::kInstanceName);
    EXPECT_FALSE(third.IsFirst()) << "the first copy still holds the lock";
}

TEST_F(FrameStart, TheLoginComesBeforeAnyWindowAndGivingUpEndsTheProgram)
{
    ASSERT_GT(StoreUser("carol", "Carol-Pw-7", ROLE_OPERATOR, "Carol Chen"), 0);

    // Given up: no frame, the lock is free again.
    OnModal<ZrUserFullScreenLoginDlg>([](ZrUserFullScreenLoginDlg* dlg) { dlg->close(); });
    {
        COrvelLabApp app;
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.ExitCode(), 0);
    }
    EXPECT_EQ(FrameCount(), 0);
    EXPECT_TRUE(ZrSingleInstance(COrvelLabApp::kInstanceName).IsFirst());

    int framesDuringLogin = -1;
    QStringList shownDuringLogin;
    OnModal<ZrUserFullScreenLoginDlg>([&](ZrUserFullScreenLoginDlg* dlg) {
        framesDuringLogin = FrameCount();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shownDuringLogin << w->metaObject()->className();
        ZrUserLoginDlg* pane = dlg->GetLoginPane();
        Type(pane, 1002, "carol");
        Type(pane, 1003, "Carol-Pw-7");
        Click(pane, 1020);
    });
    COrvelLabApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(framesDuringLogin, 0);
    EXPECT_EQ(shownDuringLogin, QStringList{"ZrUserFullScreenLoginDlg"});
    CMainFrame* shown = app.GetMainWnd();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(shown->GetUserButton()->text(), QString("Carol Chen"));
    EXPECT_EQ(Contents(), std::vector<std::string>{"登录"});
}

TEST_F(FrameStart, TheFrameHasTheTabsGroupsPanesAndMdiClientOfItsLayout)
{
    // A stored instrument appears in the instrument list.
    auto* stored = new ZrInstrument;
    stored->m_name = "IC-Demo";
    ZrInstrumentMgr::GetInstance()->AddInstrument(stored);
    ClearInstruments();
    // A user whose full name is empty is shown by login name.
    LogInRole(ROLE_ADMIN, "lab-admin");
    ASSERT_TRUE(db.Exec("update tb_user set Name = '' where UserName = 'lab-admin'"));
    ZrUserInfoMgr::GetInstance()->GetCurrentUser()->m_name.clear();
    OpenFrame();
    ZrRibbon* ribbon = frame->GetRibbon();

    struct Tab {
        int id;
        const char* caption;
        QStringList groups;
    };
    const Tab tabs[] = {
        {100, "系统", {"用户信息", "工程管理", "视图", "审计追踪", "其他"}},
        {101, "仪器", {"仪器管理", "通讯连接", "色谱方法管理", "序列管理", "选择背景", "视图"}},
        {103, "分析控制", {"设置", "操作", "运行状态"}},
        {106, "谱图处理", {"文件", "基线处理", "峰处理", "谱图显示", "化合物信息", "打印"}},
        {107, "校准方法", {"文件", "计算", "打印"}},
        {109, "报告处理", {"打印模板管理", "选择打印谱图", "打印"}},
    };
    ASSERT_EQ(ribbon->count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ribbon->TabIds()[i], tabs[i].id);
        EXPECT_EQ(ribbon->tabText(i), QString::fromUtf8(tabs[i].caption));
        EXPECT_EQ(ribbon->GroupCaptions(tabs[i].id), tabs[i].groups) << tabs[i].id;
    }
    // Every command has its id as data, a caption and a picture.
    const int commands[] = {1742, 1744, 1743, 1745, 1746, 1747, 1748, 1749, 1750, 1752, 1753, 1756, 1755,
                            1754, 1654, 1655, 1656, 1660, 1657, 1658, 1659, 1661, 1662, 1670, 1663, 1664, 1665,
                            1667, 1668, 1602, 1603, 1671, 1623, 1624, 1625, 1626, 1627, 1628, 1674, 1675,
                            1676, 1680, 1681, 1682, 1685, 1686, 1683, 1684, 1690, 1691, 1692, 1693, 1694,
                            1609, 1613, 1702, 1703, 1706, 1708, 1709, 1710, 1711, 1730, 1731, 1732, 1733,
                            1735, 1736, 1737, 1738, 1739, 57664, 1759, 1760, 1761, 1762, 1763, 1764, 1765,
                            1766, 1767, 1768};
    for (int id : commands) {
        QAction* a = frame->GetAction(id);
        ASSERT_NE(a, nullptr) << id;
        EXPECT_EQ(a->data().toInt(), id);
        EXPECT_FALSE(a->text().isEmpty()) << id;
        EXPECT_FALSE(a->icon().isNull()) << id;
        EXPECT_FALSE(a->icon().pixmap(32, 32).isNull()) << id << " draws";
    }
    for (int id : {1632, 1700, 1701, 1697, 1698, 1699})
        EXPECT_TRUE(frame->GetAction(id)->isCheckable()) << id;
    // Controls read by tab, group and position.
    auto* mode = qobject_cast<QComboBox*>(ribbon->GetControl(103, 13, 1));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->count(), 2);
    EXPECT_EQ(mode->currentText(), QString("主动"));
    const std::pair<int, const char*> labels[] = {{1, "未连接"}, {3, "--"}, {5, "--"}};
    for (const auto& [pos, text] : labels) {
        auto* label = qobject_cast<QLabel*>(ribbon->GetControl(103, 14, pos));
        ASSERT_NE(label, nullptr) << pos;
        EXPECT_EQ(label->text(), QString::fromUtf8(text));
    }
    auto* run = qobject_cast<QToolButton*>(ribbon->GetControl(103, 10, 0));
    ASSERT_NE(run, nullptr);
    ASSERT_NE(run->menu(), nullptr);
    EXPECT_EQ(run->menu()->actions().size(), 2) << "高级运行, 添加到队列";
    EXPECT_EQ(frame->GetUserButton()->text(), QString("lab-admin"));

    // The status bar: the logo, the readout hidden.
    auto* logo = frame->statusBar()->findChild<QLabel*>("8204");
    auto* readout = frame->statusBar()->findChild<QLabel*>("8205");
    ASSERT_TRUE(logo && readout);
    EXPECT_TRUE(logo->isVisible());
    EXPECT_FALSE(readout->isVisible());

    // The tabbed MDI client.
    QMdiArea* mdi = frame->GetMdiClient();
    EXPECT_EQ(frame->centralWidget(), mdi);
    EXPECT_EQ(mdi->viewMode(), QMdiArea::TabbedView);
    EXPECT_TRUE(mdi->tabsClosable());

    // The panes: the instrument list shown with the stored instrument, the
    // chromatogram list closed.
    QDockWidget* instruments = frame->GetPane(3213);
    QDockWidget* chroms = frame->GetPane(3215);
    ASSERT_TRUE(instruments && chroms);
    EXPECT_EQ(instruments->windowTitle(), QString("仪器列表"));
    EXPECT_EQ(chroms->windowTitle(), QString("谱图列表"));
    EXPECT_TRUE(instruments->isVisible());
    EXPECT_FALSE(chroms->isVisible());
    EXPECT_EQ(frame->dockWidgetArea(instruments), Qt::LeftDockWidgetArea);
    auto* tree = instruments->findChild<CXTPTreeCtrl*>("1011");
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(tree->findItems("IC-Demo", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

    // Tabs of window kinds switch the side pane; the system tab does not.
    struct Switch {
        int tab;
        bool instrumentsShown;
    };
    for (const Switch& s : {Switch{106, false}, Switch{100, false}, Switch{101, true}, Switch{107, false},
                            Switch{103, true}, Switch{109, false}}) {
        frame->SelectRibbonTab(s.tab);
        EXPECT_EQ(instruments->isVisible(), s.instrumentsShown) << s.tab;
        EXPECT_EQ(chroms->isVisible(), !s.instrumentsShown) << s.tab;
    }
}

// The first start (no stored layout): the instrument list is wide enough
// for its title and the instruments' names, at both screen sizes. The
// chromatogram list of the processing, calibration and report tabs shows
// its title and the name and start time of each chromatogram finished
// after the start.
TEST_F(FrameStart, AtTheFirstStartThePanesShowTheirTitlesAndNames)
{
    auto* stored = new ZrInstrument;
    stored->m_name = "Demo IC";
    ZrInstrumentMgr::GetInstance()->AddInstrument(stored);
    ClearInstruments();
    LogInRole(ROLE_ADMIN);
    IC_Task* task = NewTask();
    // A finished run, announced to the frame as a run's end announces it.
    auto finish = [&](const std::string& name) {
        StoreRun(task, name);
        PostMessage(frame->GetSafeHwnd(), WM_CHROM_FINISHED, 0, 0);
        QApplication::processEvents();
    };
    for (QSize size : {QSize(1600, 1000), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        // A first start at this size: no layout kept from the size before.
        CMainFrame::Profile()->remove(QStringLiteral("RunLayout"));
        OpenFrame();
        frame->resize(size);
        QApplication::processEvents();
        QDockWidget* instruments = frame->GetPane(ID_PANE_INSTRUMENT);
        ASSERT_TRUE(instruments->isVisible());
        auto* tree = instruments->findChild<CXTPTreeCtrl*>("1011");
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->findItems(QStringLiteral("Demo IC"), Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
        EXPECT_EQ(Elided::Texts(instruments).join(" | ").toStdString(), "");
        EXPECT_LE(instruments->width(), size.width() / 3);
        finish("标准样品-" + std::to_string(size.width()) + "-01");
        finish("未知样品-" + std::to_string(size.width()) + "-02");
        // The tabs that show the chromatogram list, chosen on the ribbon;
        // then the instrument tab again.
        QTabBar* tabs = frame->GetRibbon()->tabBar();
        const std::vector<int>& ids = frame->GetRibbon()->TabIds();
        auto choose = [&](int tab) {
            const int index = static_cast<int>(std::find(ids.begin(), ids.end(), tab) - ids.begin());
            ASSERT_LT(index, tabs->count());
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
            QApplication::processEvents();
        };
        for (int tab : {ID_TAB_PROCESS, ID_TAB_CALIBRATE, ID_TAB_REPORT}) {
            SCOPED_TRACE(tab);
            choose(tab);
            QDockWidget* chroms = frame->GetPane(ID_PANE_CHROM);
            ASSERT_TRUE(chroms->isVisible());
            EXPECT_EQ(chroms->windowTitle(), QStringLiteral("谱图列表[项目:项目一]"));
            CEditReport& list = frame->GetChromPane()->GetListPane().m_report;
            ASSERT_EQ(list.GetRecords()->GetCount(), 1);
            ASSERT_GE(list.GetRecords()->GetAt(0)->GetChilds()->GetCount(), 2);
            ASSERT_TRUE(list.isExpanded(list.model()->index(0, 0)));
            EXPECT_EQ(Elided::Texts(chroms).join(" | ").toStdString(), "");
            EXPECT_LE(chroms->width(), size.width() / 3);
            const std::string picture = "chromatogram-list-" + std::to_string(tab) + "-" +
                                        std::to_string(size.width()) + ".png";
            ReportView::Screenshot(*frame, picture.c_str());
        }
        choose(ID_TAB_INSTRUMENT);
        const std::string name = "first-start-" + std::to_string(size.width()) + ".png";
        ReportView::Screenshot(*frame, name.c_str());
        MessageBoxRecorder ok(IDOK);
        delete frame;
        frame = nullptr;
        ClearInstruments();
    }
}

TEST_F(FrameStart, ClosingAsksLogsOutAndThePaneLayoutComesBackAtTheNextStart)
{
    LogInRole(ROLE_OPERATOR);
    OpenFrame();
    QDockWidget* instruments = frame->GetPane(3213);
    QDockWidget* chroms = frame->GetPane(3215);
    frame->addDockWidget(Qt::RightDockWidgetArea, instruments);
    frame->addDockWidget(Qt::BottomDockWidgetArea, chroms);
    chroms->show();
    QApplication::processEvents();

    {
        MessageBoxRecorder cancel(IDCANCEL);
        EXPECT_FALSE(frame->close());
        EXPECT_EQ(cancel.texts, std::vector<QString>{"确定关闭程序？"});
    }
    EXPECT_TRUE(frame->isVisible()) << "Cancel keeps the program open";
    {
        MessageBoxRecorder ok(IDOK);
        EXPECT_TRUE(frame->close());
        EXPECT_EQ(ok.texts, std::vector<QString>{"确定关闭程序？"}) << "no instrument connected: one question";
    }
    delete frame;
    frame = nullptr;
    EXPECT_EQ(Contents(), (std::vector<std::string>{"登录", "退出登录"}));

    // The next start.
    LogInRole(ROLE_OPERATOR, "second");
    OpenFrame();
    instruments = frame->GetPane(3213);
    chroms = frame->GetPane(3215);
    EXPECT_EQ(frame->dockWidgetArea(instruments), Qt::RightDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(chroms), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(instruments->isVisible());
    EXPECT_TRUE(chroms->isVisible());
}

// After a restart the chromatogram list is as wide as the layout kept, even
// beside a name longer than that: the name is cut in its pane, and at
// 1280x800 the processing window keeps the integration page's buttons.
TEST_F(FrameStart, AfterARestartTheChromatogramListKeepsTheWidthItWasLeftAt)
{
    LogInRole(ROLE_ADMIN);
    IC_Chromatogram* chrom = StoreRun(NewTask(), std::string(44, 'N') + "-001");

    // The list narrowed by the user, then the program closed.
    QDockWidget* chroms = StartProcessingAt1280();
    ASSERT_TRUE(chroms->isVisible());
    frame->resizeDocks({chroms}, {200}, Qt::Horizontal);
    QApplication::processEvents();
    ASSERT_EQ(chroms->width(), 200);
    {
        MessageBoxRecorder ok(IDOK);
        delete frame;
        frame = nullptr;
    }

    // The next start.
    chroms = StartProcessingAt1280();
    ASSERT_TRUE(chroms->isVisible());
    EXPECT_EQ(chroms->width(), 200);
    EXPECT_TRUE(Elided::Texts(chroms).join(" | ").contains(QString::fromStdString(chrom->m_name)))
        << Elided::Texts(chroms).join(" | ").toStdString();
    ExpectIntegrationButtonsInside(chrom, "restart-long-name.png");
}

// At the first start (no layout kept) on a 1280x800 screen, chromatogram
// names of 45 to 50 characters leave the chromatogram list at the width
// its pane is made with: each is cut in its pane, and the processing window
// keeps the integration page's buttons.
TEST_F(FrameStart, AtTheFirstStartLongNamesLeaveTheChromatogramListItsDefaultWidth)
{
    LogInRole(ROLE_ADMIN);
    IC_Task* task = NewTask();
    const std::vector<std::string> names = {
        "阴离子标准样品-" + std::string(37, 'A'),  // 45 characters
        std::string(46, 'N') + "-001",            // 50 characters
    };
    std::vector<IC_Chromatogram*> chroms;
    for (const std::string& name : names)
        chroms.push_back(StoreRun(task, name));
    ASSERT_FALSE(CMainFrame::Profile()->contains(QStringLiteral("RunLayout")));

    QDockWidget* list = StartProcessingAt1280();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->width(), 300);
    const QString cut = Elided::Texts(list).join(" | ");
    for (const std::string& name : names)
        EXPECT_TRUE(cut.contains(QString::fromStdString(name))) << name << " in " << cut.toStdString();
    EXPECT_FALSE(cut.contains(QStringLiteral("谱图列表"))) << "the title shows whole";
    ExpectIntegrationButtonsInside(chroms.back(), "first-start-long-names.png");
    EXPECT_EQ(list->width(), 300);
}

}  // namespace
