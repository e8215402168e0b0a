// The flow-diagram pane and its controller.
#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include "ZrUI/Image/ZrFlowWnd.h"

namespace {

// Counts the calls the pane makes to its controller and keeps the last size, so that the tests can
// see when each hook ran.
struct CountingController : ZrFlowController {
    int fills = 0;
    int clicks = 0;
    QSize size;
    int FillFlow() override { ++fills; return 1; }
    void OnLButtonDown(UINT, QPoint) override { ++clicks; }
    void Resize(int cx, int cy) override { size = QSize(cx, cy); }
};

TEST(ZrFlowWnd, CreatingThePaneSetsUpAPageAndSizesTheControl)
{
    QWidget host;
    ZrFlowWnd wnd;
    CountingController ctl;
    // The controller is set before the pane is created, because creation is what fills the flow
    // and passes on the size that the checks below expect.
    wnd.SetController(&ctl);
    ASSERT_EQ(wnd.CreatePaneWnd(QRect(0, 0, 300, 200), &host), 1);
    EXPECT_EQ(ctl.m_pWnd, &wnd);
    ASSERT_EQ(ctl.m_pControl, wnd.GetControl());
    EXPECT_EQ(ctl.fills, 1);
    EXPECT_EQ(wnd.GetControl()->GetPageCount(), 1);
    EXPECT_EQ(wnd.GetControl()->GetActivePage(), ctl.m_pPage);
    EXPECT_EQ(wnd.GetControl()->backgroundBrush().color(), QColor(80, 80, 80));
    EXPECT_EQ(wnd.GetControl()->objectName(), QStringLiteral("2009"));
    EXPECT_EQ(ctl.size, QSize(300, 200));
    // Reflush adds a page to the control rather than reusing the first one, so the count goes from
    // 1 to 2.
    wnd.Reflush();
    EXPECT_EQ(wnd.GetControl()->GetPageCount(), 2);
}

TEST(ZrFlowWnd, CustomNodesAreNamedAndCanBeLocked)
{
    QWidget host;
    ZrFlowWnd wnd;
    CountingController ctl;
    wnd.SetController(&ctl);
    ASSERT_EQ(wnd.CreatePaneWnd(QRect(0, 0, 300, 200), &host), 1);
    // The point becomes the node's pos and the size goes into its rect; the two are checked
    // separately below.
    ZrFlowGraphNode* node = ctl.AddCustomFlowGraphShape(301, QPoint(20, 30), QSize(80, 40));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetShapeId(), 301u);
    EXPECT_EQ(node->GetCaption(), QStringLiteral("New node"));
    EXPECT_EQ(node->toolTip(), QStringLiteral("New node"));
    EXPECT_EQ(node->pos(), QPointF(20, 30));
    EXPECT_EQ(node->rect().size(), QSizeF(80, 40));
    EXPECT_EQ(node->scene(), ctl.m_pPage);
    // An empty list would let the loop over the points pass without checking anything, so the test
    // stops here if there are none.
    ASSERT_FALSE(node->GetConnectionPoints().empty());
    EXPECT_TRUE(node->flags() & QGraphicsItem::ItemIsMovable);
    // Locking must clear the movable flag on the node and on its connection points alike, which is
    // why both are checked.
    ctl.SetNodeLock(node);
    EXPECT_TRUE(node->IsLocked());
    EXPECT_FALSE(node->flags() & QGraphicsItem::ItemIsMovable);
    for (auto* point : node->GetConnectionPoints())
        EXPECT_FALSE(point->flags() & QGraphicsItem::ItemIsMovable);

    ZrFlowController bare;   // no control: no node
    EXPECT_EQ(bare.AddCustomFlowGraphShape(1, QPoint(), QSize(10, 10)), nullptr);
}

TEST(ZrFlowWnd, DoubleClickReachesTheControllerAndTheWheelCanBeBarred)
{
    QWidget host;
    host.resize(300, 200);
    ZrFlowWnd wnd;
    CountingController ctl;
    wnd.SetController(&ctl);
    ASSERT_EQ(wnd.CreatePaneWnd(QRect(0, 0, 300, 200), &host), 1);
    host.show();
    // Waits until the host is really on screen, so that the viewport is laid out before mouse and
    // wheel events are sent to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QWidget* viewport = wnd.GetControl()->viewport();
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(ctl.clicks, 1);

    wnd.GetControl()->m_bWheel = false;
    // The pixel delta is left empty and the angle delta of 120 is one notch of a common wheel: 15
    // degrees, counted in eighths.
    QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // A new event starts out accepted, so the flag is cleared to let the check below tell
    // something about its handling.
    wheel.setAccepted(false);
    QApplication::sendEvent(viewport, &wheel);
    // With the wheel barred the event is still accepted, so it counts as handled and is not left
    // for the parent widget.
    EXPECT_TRUE(wheel.isAccepted());
}

}  // namespace
