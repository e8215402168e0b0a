// The library's small dialogs and panes: name dialog, choice dialog,
// progress dialog, check list, tab pane and its pages, shared brushes and
// themes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "ZrTool/platform/ZrTick.h"
#include "ZrUI/CheckList/CCheckListPane.h"
#include "ZrUI/Dialog/CProcessDlg.h"
#include "ZrUI/Dialog/ZrComboxChooseDlg.h"
#include "ZrUI/Dialog/ZrSetNameDlg.h"
#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Tab/CTabCtrlPane.h"
#include "ZrUI/Theme/ZrGdiMgr.h"
#include "ZrUI/Theme/ZrThemeTool.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

TEST(ZrSetNameDlg, RefusesEmptyAndTakenNames)
{
    MessageBoxRecorder boxes;
    ZrSetNameDlg dlg("", nullptr);
    // The function answers whether a name is taken, not whether it is allowed: true refuses the
    // name.
    dlg.SetCheckFunc([](const std::string& name) { return name == "A"; });
    dlg.EnsureInitDialog();
    // Shown without a modal loop, so the steps below can type and click one after the other in
    // plain code.
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("设置名称"));
    EXPECT_EQ(dlg.GetEdit()->maxLength(), 32);
    // Buttons carry their command id as object name; 1 is the id of OK.
    auto* ok = dlg.findChild<QPushButton*>("1");
    ASSERT_NE(ok, nullptr);
    struct Step { const char* typed; const char* box; bool open; };
    // A refused name leaves the dialog open for the next step, so the accepted "B" has to come
    // last. The recorded boxes are cleared at each step, so each compares its own box.
    for (const Step& s : {Step{"", "名字不能为空", true}, Step{"A", "名称已存在", true}, Step{"B", nullptr, false}}) {
        boxes.texts.clear();
        dlg.GetEdit()->clear();
        QTest::keyClicks(dlg.GetEdit(), s.typed);
        QTest::mouseClick(ok, Qt::LeftButton);
        if (s.box) {
            EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(s.box)}) << s.typed;
        } else {
            EXPECT_TRUE(boxes.texts.empty());
        }
        EXPECT_EQ(dlg.isVisible(), s.open) << s.typed;
    }
    EXPECT_EQ(dlg.GetName(), "B");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    ZrSetNameDlg titled("重命名", "x", nullptr);
    titled.EnsureInitDialog();
    EXPECT_EQ(titled.windowTitle(), QString::fromUtf8("重命名"));
    EXPECT_EQ(titled.GetEdit()->text(), "x");
    // The limit counts the text already there: the x and 31 of the 40 letters fit.
    QTest::keyClicks(titled.GetEdit(), QString(40, 'n'));
    EXPECT_EQ(titled.GetEdit()->text().size(), 32);
}

TEST(ZrComboxChooseDlg, DoubleClickChoosesTheRowsEntryEvenWhenSorted)
{
    QComboBox combo;
    combo.addItems({"丙", "甲", "乙"});
    combo.setCurrentIndex(-1);
    std::vector<int> told;
    // ComboxChoose runs the dialog and returns when it has ended, so the user's part is queued
    // beforehand and runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        ZrComboxChooseDlg* dlg = ZrComboxChooseDlg::Current();
        ASSERT_NE(dlg, nullptr);
        CEditReport& grid = dlg->GetPane().m_report;
        EXPECT_EQ(grid.GetFocusedRow(), nullptr) << "no current entry: no focused row";
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("选择"));
        QTest::mouseClick(dlg->findChild<QPushButton*>("1"), Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible()) << "OK without a row does nothing";
        // Sort by the header, then double-click the first row shown ("丙" sorts last by code point? use caption).
        grid.SetSortColumn(grid.GetColumns()->GetAt(0), true);
        // Populate rebuilds the rows in the sorted order, so the row is fetched after it. Position
        // 2 then counts rows as shown and no longer says which entry of the combo box it is.
        grid.Populate();
        CXTPReportRow* row = grid.GetRows()->GetAt(2);
        const QString shown = row->GetRecord()->GetItem(0)->GetCaption(nullptr);
        const QRect r = grid.visualRect(grid.IndexOf(row, 0));
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        // Two numbers end up in told: the entry found here by the row's text and the one the
        // choice function is given. They are compared with each other, so it does not matter which
        // is stored first.
        told.push_back(combo.findText(shown));
    });
    ZrComboxChooseDlg::ComboxChoose(&combo, [&](int i) { told.push_back(i); });
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], told[0]) << "the function gets the entry the row shows";
    EXPECT_EQ(combo.currentIndex(), told[0]);
}

TEST(ZrComboxChooseDlg, EscapeLeavesTheSelection)
{
    QComboBox combo;
    combo.addItems({"a", "b", "c"});
    combo.setCurrentIndex(1);
    bool called = false;
    QTimer::singleShot(0, [&] {
        ZrComboxChooseDlg* dlg = ZrComboxChooseDlg::Current();
        ASSERT_NE(dlg, nullptr);
        // The entry that was current in the combo box is the focused row when the dialog opens.
        EXPECT_EQ(dlg->GetPane().m_report.GetFocusedRow()->GetIndex(), 1);
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    ZrComboxChooseDlg::ComboxChoose(&combo, [&](int) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(combo.currentIndex(), 1);
}

TEST(CProcessTool, WorkerUpdatesTheCaptionAndTheToolEndsWhileItsThreadSends)
{
    CProcessTool tool;
    CProcessDlg* dlg = tool.GetDialog();
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("耗时较长，请等待......"));
    // The tool shows its dialog on construction; nothing here calls show.
    EXPECT_TRUE(dlg->isVisible());
    QTest::keyClick(dlg, Qt::Key_Escape);
    QTest::keyClick(dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible()) << "keys never close it";

    // Written by the worker and read by the GUI thread while both run, hence atomic.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        dlg->UpdateTipText("导入中");   // returns once the GUI thread showed it
        done = true;
    });
    // The worker waits in UpdateTipText for the GUI thread, so events must be handled here before
    // the join. Joining at once would leave each thread waiting for the other.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("导入中"));
    // Destroying the tool waits for a stepping thread that sends to us.
}

TEST(CCheckListPane, ReFlushLeavesOnlyWhatFillAdds)
{
    struct C : CCheckListController {
        QStringList items{"Cl", "NO3"};
        bool FillList() override
        {
            // The pane links its list to the controller through m_pCheckList, so filling needs the
            // pane to have been created with this controller.
            for (const QString& s : items)
                m_pCheckList->AddString(s);
            return true;
        }
    } ctl;
    QWidget host;
    CCheckListPane pane;
    pane.SetController(&ctl);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 100, 100), &host), 1);
    EXPECT_EQ(pane.m_checkList.GetCount(), 2);
    EXPECT_EQ(pane.m_checkList.objectName(), "1015");
    EXPECT_EQ(pane.m_checkList.GetListStyle(), 1);
    // Row 0 is ticked before the refill, so that a tick left behind would show on "SO4", which
    // takes the same place.
    pane.m_checkList.SetCheck(0, 1);
    ctl.items = {"SO4"};
    ctl.ReFlush();
    EXPECT_EQ(pane.m_checkList.GetCount(), 1);
    EXPECT_EQ(pane.m_checkList.GetText(0), "SO4");
    EXPECT_EQ(pane.m_checkList.GetCheck(0), 0);
}

// A tab pane and its controller on a host window of 300 x 200, made at
// `at` in the host, the host not yet shown.
struct TabPaneOnHost {
    explicit TabPaneOnHost(const QRect& at = QRect(0, 0, 300, 200))
    {
        host.resize(300, 200);
        pane.SetController(&ctl);
        // A constructor cannot use gtest's ASSERT macros, so the result is kept and each test
        // checks it first.
        made = pane.CreatePaneWnd(at, &host) == 1;
    }
    QWidget host;
    CTabCtrlPane pane;
    CTabCtrlController ctl;
    bool made = false;
};

TEST(CTabCtrlPane, TabsShowOnePageAtATime)
{
    TabPaneOnHost on;
    ASSERT_TRUE(on.made);
    QWidget& host = on.host;
    CTabCtrlPane& pane = on.pane;
    CTabCtrlController& ctl = on.ctl;
    // The pages are children of the host but live on the stack. They are declared after it and so
    // destroyed before it; the other way round the host would delete them itself.
    QWidget p0(&host), p1(&host), p2(&host), p3(&host);
    ctl.AppendWnd(0, "方法", &p0);
    ctl.AppendWnd(1, "通道", &p1);
    ctl.AppendWnd(2, "积分", &p2);
    host.show();
    ctl.SetCurSel(1);
    EXPECT_FALSE(p0.isVisible());
    EXPECT_TRUE(p1.isVisible());
    EXPECT_FALSE(p2.isVisible());
    EXPECT_TRUE(pane.m_tabCtrl.GetTabBar()->font().bold());

    // Added at position 0, the page pushes the others back: the order is now p3, p0, p1, p2, which
    // is why p0 is at index 1 and tab 3 belongs to p2.
    ctl.AppendWnd(0, "首页", &p3);
    EXPECT_EQ(pane.m_tabCtrl.GetItemCaption(0), QString::fromUtf8("首页"));
    EXPECT_EQ(ctl.m_pages[1], &p0);

    // A click on a tab shows its page.
    QTabBar* bar = pane.m_tabCtrl.GetTabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(3).center());
    EXPECT_TRUE(p2.isVisible());
    EXPECT_FALSE(p1.isVisible());

    // Takes p0 out and leaves p3, p1, p2. The page shown until now was p2, yet the selection goes
    // to the first tab.
    ctl.DelWnd(1);
    EXPECT_EQ(pane.m_tabCtrl.GetItemCount(), 3);
    EXPECT_TRUE(p3.isVisible()) << "deleting shows the first page";
    EXPECT_EQ(pane.m_tabCtrl.GetCurSel(), 0) << "and its tab";
    ctl.Reflush();
    EXPECT_EQ(pane.m_tabCtrl.GetItemCount(), 0);
    EXPECT_EQ(ctl.GetCount(), 0);
    p0.setObjectName("still here");   // pages are not destroyed
}

// A page given to a tab strip lies in the strip's client area as a child,
// never a window of its own at screen coordinates, however it was made:
// with the strip as its parent by either constructor of the page base, or
// without a parent.
TEST(CTabCtrlPane, APageLiesInTheTabAreaHoweverItWasMade)
{
    TabPaneOnHost on(QRect(10, 10, 280, 180));
    ASSERT_TRUE(on.made);
    CTabCtrlController& ctl = on.ctl;
    ZrTabControl& strip = on.pane.GetTabCtrl();
    // parent is what the page must have before it is added; afterwards the three ways must lead to
    // the same place on screen.
    struct Case {
        const char* made;
        std::function<CSubDlgBase*()> make;
        QWidget* parent;
    };
    const Case cases[] = {
        {"with the strip as parent", [&] { return new CSubDlgBase(OPEN_MODIFY, &strip); }, &strip},
        {"from its template, the strip as parent", [&] { return new CSubDlgBase(500, OPEN_MODIFY, &strip); }, &strip},
        {"without a parent", [] { return new CSubDlgBase(OPEN_MODIFY); }, nullptr},
    };
    on.host.show();
    // Declared after the host and its strip, so the pages are freed first and leave their parent
    // before it goes.
    std::vector<std::unique_ptr<CSubDlgBase>> pages;
    for (const Case& c : cases) {
        pages.emplace_back(c.make());
        EXPECT_EQ(pages.back()->parentWidget(), c.parent) << c.made;
        // Added at the current count, thus at the end, so page i belongs to cases[i] in the loop
        // below.
        ctl.AppendWnd(ctl.GetCount(), QString::fromUtf8(c.made), pages.back().get());
    }
    // Taken in screen coordinates, so a page can be compared whatever widget its position is
    // relative to.
    const QRect client(strip.mapToGlobal(strip.GetClientRect().topLeft()), strip.GetClientRect().size());
    for (int i = 0; i < ctl.GetCount(); ++i) {
        SCOPED_TRACE(cases[i].made);
        ctl.SetCurSel(i);
        CSubDlgBase* page = pages[i].get();
        EXPECT_FALSE(page->isWindow());
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ(QRect(page->mapToGlobal(QPoint()), page->size()), client);
    }
}

TEST(ZrTabControlDropTarget, SelectsATabAfterTheDelayAndNeverDrops)
{
    TabPaneOnHost on;
    ASSERT_TRUE(on.made);
    QWidget& host = on.host;
    CTabCtrlPane& pane = on.pane;
    CTabCtrlController& ctl = on.ctl;
    QWidget a(&host), b(&host);
    ctl.AppendWnd(0, "A", &a);
    ctl.AppendWnd(1, "B", &b);
    ctl.SetCurSel(0);
    host.show();
    ZrTabControlDropTarget* t = pane.m_tabCtrl.GetDropTarget();
    const QPoint overB = pane.m_tabCtrl.GetTabBar()->tabRect(1).center();
    // The result 0 offers no drop, also on the calls that go on to select a tab.
    EXPECT_EQ(t->OnDragOver(overB), 0);
    EXPECT_EQ(pane.m_tabCtrl.GetCurSel(), 0) << "delayed mode: not yet";
    // Moves the start of the hover back by the delay and 50 ms more, instead of letting the test
    // wait.
    t->m_dwHoverStart = GetTickCount() - pane.m_tabCtrl.m_nSelectOnDragOverDelay - 50;   // the user rested there
    EXPECT_EQ(t->OnDragOver(overB), 0);
    EXPECT_EQ(t->OnDragOver(overB), 0);
    EXPECT_EQ(pane.m_tabCtrl.GetCurSel(), 1);
    EXPECT_TRUE(b.isVisible());
    // Leaving sets the start to 0, so time spent on a tab before does not count for a later drag.
    t->OnDragLeave();
    EXPECT_EQ(t->m_dwHoverStart, 0u);
}

TEST(ZrGdiMgr, OneSetOfFiveBrushes)
{
    ZrGdiMgr& g = ZrGdiMgr::GetInstance();
    EXPECT_EQ(&g, &ZrGdiMgr::GetInstance());
    struct Case { QBrush& brush; QColor colour; };
    const Case cases[] = {{g.GetBrushWhite(), QColor(255, 255, 255)}, {g.GetBrushRed(), QColor(237, 28, 36)},
                          {g.GetBrushGreen(), QColor(181, 230, 29)}, {g.GetBrushYellow(), QColor(255, 201, 14)},
                          {g.GetBrushGrey(), QColor(195, 195, 195)}};
    for (const Case& c : cases)
        EXPECT_EQ(c.brush.color(), c.colour);
}

TEST(ZrThemeTool, ThemeIdsMapToTheirLooks)
{
    QWidget bars;
    QStatusBar status;
    ZrThemeTool tool;
    // The tool keeps plain pointers to these widgets; they are declared before it and so outlive
    // it.
    tool.m_pCommandBars = &bars;
    tool.m_pStatusBar = &status;
    EXPECT_EQ(tool.GetToolTipStyle(), xtpToolTipStandard);
    tool.InitModule();
    struct Case { UINT id; int tip; int button; };
    for (const Case& c : {Case{32900, 5, 0}, Case{32904, 0, 0}, Case{32906, 2, 1}, Case{32913, 4, 1}}) {
        tool.OnOptionsStyle(c.id);
        EXPECT_EQ(tool.GetToolTipStyle(), c.tip) << c.id;
        EXPECT_EQ(tool.GetSystemButtonStyle(), c.button) << c.id;
    }
    tool.OnOptionsStyle(32908);
    const QColor w2013 = bars.palette().color(QPalette::Window);
    // Another theme is chosen in between, so the colour compared below is set by 32910 itself and
    // not left over from 32908.
    tool.OnOptionsStyle(32900);
    tool.OnOptionsStyle(32910);
    EXPECT_EQ(bars.palette().color(QPalette::Window), w2013) << "32910 looks like 32908";
    EXPECT_TRUE(tool.GetOffice2013Option());
}
