// Tree panes: drag and drop, context menus, label edits, the run item.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "ZrTool/platform/ZrTick.h"
#include "ZrUI/Tree/CTreeCtrlPane.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

namespace {

// Items a, b, c at the top; c has the child c1. Only a and b can be dragged,
// nothing can be dropped on b.
class Controller : public CTreeCtrlController {
public:
    // Runs while the pane is being set up, so the item handles can be used once SetUp has
    // returned. c is expanded because a child of a collapsed item has no rectangle to aim the
    // mouse at.
    void FillTreeCtrl() override
    {
        a = m_pTreeCtrl->InsertItem("a");
        b = m_pTreeCtrl->InsertItem("b");
        c = m_pTreeCtrl->InsertItem("c");
        c1 = m_pTreeCtrl->InsertItem("c1", c);
        m_pTreeCtrl->Expand(c, TVE_EXPAND);
    }
    bool IsDraggable(HTREEITEM item) override { return item == a || item == b; }
    bool CanDragTo(HTREEITEM item) override { return item != b; }
    void EndDrag() override
    {
        // The pair is dragged item, then target. It is read before the base call, which ends the
        // drag and clears up after it.
        drops.push_back({m_hDragItem, m_hDropItem});
        CTreeCtrlController::EndDrag();
    }
    bool BeginlabeleditTreeCtrl(HTREEITEM item) override { return item == a; }
    bool EndlabeleditTreeCtrl(HTREEITEM item, QString text) override
    {
        // The added mark shows that the label takes the text the controller settles on, not what
        // was typed: "pump" becomes "pump!".
        return CTreeCtrlController::EndlabeleditTreeCtrl(item, text.trimmed() + "!");
    }
    bool SelChanged(HTREEITEM item) override
    {
        selections.push_back(item);
        return true;
    }
    bool CreateRClickMenus(QMenu& menu, QPoint point) override
    {
        // The base selects the item under the press, so it runs before the entries are added.
        const bool onItem = CTreeCtrlController::CreateRClickMenus(menu, point);
        for (const char* t : {"打开", "重命名", "删除"})
            AppendMenuItem(menu, t, [this, t](HTREEITEM item) {
                // t points to a string literal, so the captured pointer stays valid after the
                // loop. The item is the one the press was on, or null when it was on none.
                chosen.push_back({t, item});
                return true;
            });
        // The result is true wherever the press fell, so the menu also opens over the empty part
        // of the tree.
        return onItem || true;
    }

    HTREEITEM a = nullptr, b = nullptr, c = nullptr, c1 = nullptr;
    std::vector<std::pair<HTREEITEM, HTREEITEM>> drops;
    std::vector<HTREEITEM> selections;
    std::vector<std::pair<QString, HTREEITEM>> chosen;
};

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(300, 300);
        // The controller is set before the window is created, since filling the tree goes through
        // it.
        pane.SetController(&ctrl);
        ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 280, 280), &host), 1);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        tree = &pane.m_tree;
    }
    // Gives viewport coordinates, which is what Send expects. The item must be visible, so its
    // parents have to be expanded.
    QPoint At(HTREEITEM item) { return tree->visualItemRect(item).center(); }
    void Send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // Mouse events of a scroll area arrive at its viewport, not at the tree widget, so
        // position and receiver both refer to the viewport.
        QMouseEvent e(type, pos, tree->viewport()->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &e);
    }
    // Press on from, wait as if the user held the button, move to to, release.
    void Drag(HTREEITEM from, QPoint to, DWORD heldMs)
    {
        Send(QEvent::MouseButtonPress, At(from), Qt::LeftButton, Qt::LeftButton);
        // Moving the recorded press time back makes the button look held for heldMs without a real
        // wait. It has to follow the press, which would otherwise overwrite it.
        ctrl.m_dwLastPressTime = GetTickCount() - heldMs;
        // Two pixels beyond the platform's drag distance, sideways so that the pointer stays in
        // the same row. The first move starts the drag and the second one carries it to the
        // target.
        const QPoint mid = At(from) + QPoint(QApplication::startDragDistance() + 2, 0);
        Send(QEvent::MouseMove, mid, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    // Declared first, so it is destroyed last, after the pane that was created on it.
    QWidget host;
    CTreeCtrlPane pane;
    Controller ctrl;
    CZrTreeCtrl* tree = nullptr;
};

} // namespace

TEST_F(TreeTest, DraggingAnItemOntoAnotherEndsTheDragThere)
{
    Drag(ctrl.a, At(ctrl.c1), 100);
    ASSERT_EQ(ctrl.drops.size(), 1u);
    EXPECT_EQ(ctrl.drops[0].first, ctrl.a);
    EXPECT_EQ(ctrl.drops[0].second, ctrl.c1);
    EXPECT_FALSE(ctrl.IsDragging());
    EXPECT_EQ(tree->viewport()->findChild<QLabel*>("DragImage"), nullptr) << "the drag image is gone";
    EXPECT_EQ(tree->GetDropHilightItem(), nullptr);
}

TEST_F(TreeTest, DragRulesDecideWhatMovesAndWhere)
{
    // from and to index the items array below, and dropOn is read only where ends is true. The
    // held times of 30 and 100 ms lie on either side of the limit between a click and a drag.
    struct Case { const char* name; int from; int to; DWORD held; bool ends; int dropOn; };
    // items: 0 a, 1 b, 2 c, 3 c1; -1 outside the tree
    const Case cases[] = {
        {"a press just before is a click", 0, 2, 30, false, 0},
        {"an item that is not draggable", 2, 0, 100, false, 0},
        {"dropped on itself", 0, 0, 100, false, 0},
        {"a refused target keeps the last accepted one", 0, 1, 100, false, 0},
        {"outside the tree after a valid target", 0, -1, 100, true, 2},
    };
    // The order must match the numbers used in the cases.
    HTREEITEM items[] = {ctrl.a, ctrl.b, ctrl.c, ctrl.c1};
    for (const Case& k : cases) {
        // The fixture is shared by the cases, so the drops of the one before are cleared.
        ctrl.drops.clear();
        // The point outside is 40 pixels beyond the right edge of the viewport.
        QPoint to = k.to >= 0 ? At(items[k.to]) : QPoint(tree->viewport()->width() + 40, 5);
        if (k.to < 0) {
            // pass over c on the way out
            Send(QEvent::MouseButtonPress, At(items[k.from]), Qt::LeftButton, Qt::LeftButton);
            ctrl.m_dwLastPressTime = GetTickCount() - k.held;
            // This move starts the drag, and the next one makes c the accepted target. Leaving the
            // tree does not take c away, so the release ends the drag on c.
            Send(QEvent::MouseMove, At(items[k.from]) + QPoint(0, 20), Qt::NoButton, Qt::LeftButton);
            Send(QEvent::MouseMove, At(ctrl.c), Qt::NoButton, Qt::LeftButton);
            Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
            // The cursor forbids a drop outside the tree even though a release there still goes to
            // the last accepted target.
            EXPECT_EQ(tree->viewport()->cursor().shape(), Qt::ForbiddenCursor) << k.name;
            Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        } else {
            Drag(items[k.from], to, k.held);
        }
        EXPECT_EQ(!ctrl.drops.empty(), k.ends) << k.name;
        // A failed EXPECT does not stop the test, so the size is checked again before the first
        // drop is read.
        if (k.ends && !ctrl.drops.empty()) {
            EXPECT_EQ(ctrl.drops[0].second, items[k.dropOn]) << k.name;
        }
        EXPECT_FALSE(ctrl.IsDragging()) << k.name;
    }
}

TEST_F(TreeTest, RightClickMenuNumbersItemsAndPassesTheItemUnderThePress)
{
    {
        // The menu is answered with id 2, the second entry. Each block has its own answer, which
        // is gone before the next one is set up.
        MenuAnswer menu(2);
        QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, At(ctrl.b));
        EXPECT_EQ(menu.ids, (std::vector<UINT>{1, 2, 3}));
        ASSERT_EQ(ctrl.chosen.size(), 1u);
        EXPECT_EQ(ctrl.chosen[0].first, QString::fromUtf8("重命名"));
        EXPECT_EQ(ctrl.chosen[0].second, ctrl.b);
        EXPECT_EQ(tree->GetSelectedItem(), ctrl.b) << "the base selects the item under the press";
    }
    {
        MenuAnswer menu(1);
        // Three pixels above the lower edge, well below the four rows of the tree.
        QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier,
                          QPoint(5, tree->viewport()->height() - 3));
        ASSERT_EQ(ctrl.chosen.size(), 2u);
        EXPECT_EQ(ctrl.chosen[1].second, nullptr) << "no item under the press";
    }
    {
        // Id 0 stands for a menu closed without a choice: no entry runs and the two choices from
        // above remain.
        MenuAnswer dismissed(0);
        QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, At(ctrl.a));
        EXPECT_EQ(ctrl.chosen.size(), 2u);
    }
}

TEST_F(TreeTest, LabelEditsAskTheControllerWhichSetsTheText)
{
    for (HTREEITEM item : {ctrl.b, ctrl.a}) {
        tree->setFocus();
        tree->setCurrentItem(item);
        QTest::keyClick(tree, Qt::Key_F2);
        // Qt's item views create the editor as a child of the viewport, so it is looked up there.
        auto* editor = tree->viewport()->findChild<QLineEdit*>();
        if (item == ctrl.b) {
            EXPECT_TRUE(editor == nullptr || !editor->isVisible()) << "b may not be renamed";
            continue;
        }
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "pump");
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit may be committed only when the event loop runs, so the text is awaited and not
        // read at once.
        PumpUntil([&] { return ctrl.a->text(0) == "pump!"; });
        EXPECT_EQ(ctrl.a->text(0), "pump!");
    }
    // An edit ended with Escape changes nothing.
    tree->setCurrentItem(ctrl.a);
    QTest::keyClick(tree, Qt::Key_F2);
    // The view deletes an editor after closing it. A QPointer turns null then, so the wait below
    // can test it without touching a deleted object.
    QPointer<QLineEdit> editor = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_FALSE(editor.isNull());
    QTest::keyClicks(editor, "x");
    QTest::keyClick(editor, Qt::Key_Escape);
    PumpUntil([&] { return editor.isNull() || !editor->isVisible(); });
    // Had the cancelled edit gone through the controller, the label would hold the typed x or a
    // second mark.
    EXPECT_EQ(ctrl.a->text(0), "pump!");
}

TEST_F(TreeTest, RunItemIsBoldAndSelectionIsReported)
{
    ctrl.SetRun(ctrl.a);
    EXPECT_TRUE(tree->GetItemState(ctrl.a, TVIS_BOLD));
    // There is one run item at a time: making c1 the run item takes the bold state from a.
    ctrl.SetRun(ctrl.c1);
    EXPECT_FALSE(tree->GetItemState(ctrl.a, TVIS_BOLD));
    EXPECT_TRUE(tree->GetItemState(ctrl.c1, TVIS_BOLD));
    // The bold state has to reach the font the item is drawn with, not just the state flag.
    EXPECT_TRUE(ctrl.c1->font(0).bold());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, At(ctrl.c));
    ASSERT_FALSE(ctrl.selections.empty());
    // Just the last report is checked, as earlier selection changes may have been recorded too.
    EXPECT_EQ(ctrl.selections.back(), ctrl.c);
}

TEST(CTreeCtrlController, BaseControllerNeverDragsOrEditsButSelectsOnRightClick)
{
    QWidget host;
    CTreeCtrlPane pane;
    CTreeCtrlController base;
    pane.SetController(&base);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 200, 200), &host), 1);
    HTREEITEM x = pane.m_tree.InsertItem("x");
    HTREEITEM y = pane.m_tree.InsertItem("y");
    // The selection starts on x, so finding it on y afterwards proves that the right click moved
    // it.
    pane.m_tree.SelectItem(x);
    MenuAnswer menu(1);
    host.show();
    QTest::mouseClick(pane.m_tree.viewport(), Qt::RightButton, Qt::NoModifier,
                      pane.m_tree.visualItemRect(y).center());
    EXPECT_EQ(menu.shown, 1) << "an item is under the press: the (empty) menu is shown";
    EXPECT_TRUE(menu.ids.empty());
    EXPECT_EQ(pane.m_tree.GetSelectedItem(), y);
    EXPECT_FALSE(base.IsDraggable(x));
    EXPECT_FALSE(base.BeginlabeleditTreeCtrl(x));
    // Id 0 is a dismissed menu, and this controller has added no entries, so nothing is run.
    EXPECT_FALSE(base.DoRClickMenuFunc(0, x));
}

TEST_F(TreeTest, HoverTimerDuringADragOpensTheTargetAndScrollTimerEndsWithTheDrop)
{
    struct Timed : Controller {
        // Timer ids 1 for hovering and 2 for scrolling; the test finds the same numbers in the
        // controller's timer fields.
        UINT CreateDragHoverTimer() override { return m_pTreeCtrl->SetTimer(1, 800); }
        UINT CreateDragScrollTimer() override { return m_pTreeCtrl->SetTimer(2, 40); }
    } timed;
    // This test needs its own pane, because the one of the fixture already works with the plain
    // controller.
    QWidget host2;
    CTreeCtrlPane pane2;
    pane2.SetController(&timed);
    ASSERT_EQ(pane2.CreatePaneWnd(QRect(0, 0, 200, 200), &host2), 1);
    host2.show();
    CZrTreeCtrl& t = pane2.m_tree;
    // Filling the tree expanded c. It is collapsed here so that the hover timer has something to
    // open.
    t.Expand(timed.c, TVE_COLLAPSE);
    auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButton b, Qt::MouseButtons bs) {
        QMouseEvent e(type, pos, t.viewport()->mapToGlobal(pos), b, bs, Qt::NoModifier);
        QApplication::sendEvent(t.viewport(), &e);
    };
    const QPoint a = t.visualItemRect(timed.a).center();
    const QPoint c = t.visualItemRect(timed.c).center();
    send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    // 100 ms is long enough to count as a drag, as in the cases above.
    timed.m_dwLastPressTime = GetTickCount() - 100;
    send(QEvent::MouseMove, a + QPoint(QApplication::startDragDistance() + 2, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, c, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(timed.IsDragging());
    EXPECT_EQ(timed.m_nScrollTimer, 2u);
    EXPECT_EQ(timed.m_nHoverTimer, 1u);
    // The timer function is called by hand instead of waiting 800 ms. It works once per rest: it
    // clears the hover timer, then leaves c open and selected.
    timed.OnTimer(1);   // the mouse rested on c
    EXPECT_EQ(timed.m_nHoverTimer, 0u);
    EXPECT_TRUE(timed.c->isExpanded());
    EXPECT_EQ(t.GetSelectedItem(), timed.c);
    send(QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(timed.drops.size(), 1u);
    EXPECT_EQ(timed.drops[0].second, timed.c);
    EXPECT_EQ(timed.m_nScrollTimer, 0u) << "the base EndDrag kills the scroll timer";
    // KillTimer finds no timer 2, so the timer itself was stopped and not merely its field set to
    // 0.
    EXPECT_FALSE(t.KillTimer(2));
}
