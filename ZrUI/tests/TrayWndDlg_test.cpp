// Vial pickers: numbering of the K3, K4 and K8_F trays, picking by click,
// hiding after a pick or a right click.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ZrUI/Tray/HoleWnd.h"
#include "ZrUI/Tray/TrayWnd.h"
#include "ZrUI/Tray/TrayWndDlg.h"
#include "ZrUI/Tray/TrayWndLR.h"

namespace {

enum Corner { BottomLeft, BottomRight, TopLeft, TopRight };

// The hole of a tray lying in that corner, by its window position.
HoleWnd* HoleAt(TrayWnd& tray, Corner corner)
{
    // The first hole seeds the comparison. A tray without holes gives null, which the callers do
    // not check, so the tray must have been filled before.
    HoleWnd* best = nullptr;
    for (HoleWnd* h : tray.GetHoles()) {
        if (!best) {
            best = h;
            continue;
        }
        const QPoint p = h->pos(), b = best->pos();
        // Rows are compared before columns: x decides only between holes with the same y. Window
        // coordinates grow downwards, so the bottom row has the largest y. With holes at (0,90)
        // and (30,90), BottomLeft settles on the first and BottomRight on the second.
        const bool better =
            (corner == BottomLeft && (p.y() > b.y() || (p.y() == b.y() && p.x() < b.x()))) ||
            (corner == BottomRight && (p.y() > b.y() || (p.y() == b.y() && p.x() > b.x()))) ||
            (corner == TopLeft && (p.y() < b.y() || (p.y() == b.y() && p.x() < b.x()))) ||
            (corner == TopRight && (p.y() < b.y() || (p.y() == b.y() && p.x() > b.x())));
        if (better)
            best = h;
    }
    return best;
}

// Finds the next hole down the same column by exact position, which works because the holes of a
// tray touch without gaps. A hole in the bottom row gives null.
HoleWnd* Below(TrayWnd& tray, HoleWnd* hole)
{
    for (HoleWnd* h : tray.GetHoles()) {
        if (h->x() == hole->x() && h->y() == hole->y() + hole->height())
            return h;
    }
    return nullptr;
}

void Click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    // A press alone is sent, with no release, so the picker has to act on the press. sendEvent
    // delivers it before returning, and the callers read the result straight away.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

template <class Dlg>
struct Picker {
    // Declared before dlg and so destroyed after it: a Qt parent deletes the children it still
    // has, and dlg is a member that must not be deleted that way.
    QWidget frame;
    Dlg dlg;
    std::vector<int> picks;
    Picker()
    {
        frame.resize(200, 200);
        dlg.SetClickHoleFunc([this](int n) { picks.push_back(n); });
        dlg.CreateWnd(&frame);
        dlg.show();
        // ADD_FAILURE stands in for a fatal assertion, because those return from the function and
        // cannot be used in a constructor.
        if (!QTest::qWaitForWindowExposed(&dlg))
            ADD_FAILURE() << "picker not shown";
    }
    TrayWnd& Left() { return dlg.GetTrayPane()->GetLeftTray(); }
    TrayWnd& Right() { return dlg.GetTrayPane()->GetRightTray(); }
    // Clicks the centre of a hole; answers the position reported.
    int Pick(HoleWnd* hole)
    {
        // The pick before this one has hidden the picker, so it is shown again before the next
        // click.
        if (!dlg.isVisible())
            dlg.show();
        const std::size_t before = picks.size();
        Click(hole, hole->GetCenter());
        // Exactly one new report counts. No report, or two for one click, gives -1, which matches
        // no hole number.
        return picks.size() == before + 1 ? picks.back() : -1;
    }
};

bool HidesSoon(QWidget& w)
{
    // Polls for about five seconds at most (500 waits of 10 ms) and stops as soon as the widget is
    // hidden. The wait runs the event loop, so a hide that is not immediate can still take place.
    for (int i = 0; i < 500 && w.isVisible(); ++i)
        QTest::qWait(10);
    return !w.isVisible();
}

TEST(TrayWndDlg, K4NumbersRowsFromTheBottomLeftToRight)
{
    Picker<TrayWndDlgK4> p;
    EXPECT_EQ(p.dlg.objectName(), QStringLiteral("1004"));
    ASSERT_EQ(p.Left().GetHoles().size(), 60u);
    struct Case { bool right; Corner corner; int number; };
    // With four columns the bottom row is 1 to 4, and the 60 holes make 15 rows, so the top row is
    // 57 to 60. The right tray carries on after the left: 61 is 60 + 1 and 120 is 60 + 60.
    const Case cases[] = {
        {false, BottomLeft, 1}, {false, BottomRight, 4}, {false, TopLeft, 57},
        {false, TopRight, 60}, {true, BottomLeft, 61}, {true, TopRight, 120},
    };
    for (const Case& c : cases) {
        HoleWnd* hole = HoleAt(c.right ? p.Right() : p.Left(), c.corner);
        // The number drawn in the hole and the number reported agree here, unlike in the left tray
        // of the K3 picker.
        EXPECT_EQ(hole->GetNumber(), c.number);
        EXPECT_EQ(p.Pick(hole), c.number);
    }
}

TEST(TrayWndDlg, K8FHasSixColumnsOfTenRows)
{
    Picker<TrayWndDlgK8_F> p;
    EXPECT_EQ(p.dlg.objectName(), QStringLiteral("2002"));
    EXPECT_GT(p.dlg.width(), p.dlg.height());
    EXPECT_EQ(p.Pick(HoleAt(p.Right(), TopRight)), 120);
    // The bottom row of the left tray holds 1 to 6, left to right.
    HoleWnd* first = HoleAt(p.Left(), BottomLeft);
    // Collected in the order of GetHoles and not sorted, so the comparison checks the order of the
    // holes as well as their numbers.
    std::vector<int> bottom;
    for (HoleWnd* h : p.Left().GetHoles()) {
        if (h->y() == first->y())
            bottom.push_back(h->GetNumber());
    }
    EXPECT_EQ(bottom, std::vector<int>({1, 2, 3, 4, 5, 6}));
}

TEST(TrayWndDlg, K3RunsDownTheColumnsFromTheRightAndShiftsTheLeftTray)
{
    Picker<TrayWndDlgK3> p;
    HoleWnd* topRight = HoleAt(p.Right(), TopRight);
    EXPECT_EQ(p.Pick(topRight), 1);
    // The hole under number 1 is number 2, so counting goes down a column before it moves to the
    // next one.
    EXPECT_EQ(p.Pick(Below(p.Right(), topRight)), 2);
    HoleWnd* leftTopRight = HoleAt(p.Left(), TopRight);
    EXPECT_EQ(leftTopRight->GetNumber(), 1);   // shows its tray-local number
    // The right tray takes the first 60 positions, so local number 1 of the left tray is reported
    // as 1 + 60 = 61.
    EXPECT_EQ(p.Pick(leftTopRight), 61);
}

TEST(TrayWndDlg, APickOrARightClickHidesThePicker)
{
    Picker<TrayWndDlgK4> p;
    Click(HoleAt(p.Left(), BottomLeft), HoleAt(p.Left(), BottomLeft)->GetCenter());
    EXPECT_TRUE(HidesSoon(p.dlg));

    p.dlg.show();
    HoleWnd* hole = HoleAt(p.Left(), TopLeft);
    // The press goes to the hole itself, not to the pane behind it, so this covers a right click
    // that lands on a hole.
    Click(hole, hole->GetCenter(), Qt::RightButton);
    EXPECT_TRUE(HidesSoon(p.dlg));
    // The one entry comes from the left click at the start of the test.
    EXPECT_EQ(p.picks.size(), 1u);   // a right click picks nothing

    p.dlg.show();
    // The event is sent to the pane directly, so Qt does no search for a child under the point.
    Click(p.dlg.GetTrayPane(), QPoint(1, 1), Qt::RightButton);
    EXPECT_TRUE(HidesSoon(p.dlg));
}

TEST(TrayWndDlg, ARightClickOnATraysBackgroundDoesNothing)
{
    Picker<TrayWndDlgK4> p;
    // The tray's own window, not a hole in it.
    Click(&p.Left(), QPoint(0, 0), Qt::RightButton);
    // A hide may come later than the click. Checking at once could pass before it happened, so the
    // event loop gets 100 ms first.
    QTest::qWait(100);
    QApplication::processEvents();
    EXPECT_TRUE(p.dlg.isVisible());
}

TEST(TrayWndDlg, ThePickerHasABorderAndNumbersClearOfTheirCircles)
{
    Picker<TrayWndDlgK4> p;
    const QImage shot = p.dlg.grab().toImage();
    if (const char* dir = std::getenv("ORVEL_SCREENSHOT_DIR"))
        shot.save(QString::fromLocal8Bit(dir) + "/tray-k4.png");
    const QRgb frame = p.dlg.palette().color(QPalette::WindowText).rgb();
    // The middle of each of the four sides must have the border colour.
    for (QPoint at : {QPoint(0, shot.height() / 2), QPoint(shot.width() - 1, shot.height() / 2),
                      QPoint(shot.width() / 2, 0), QPoint(shot.width() / 2, shot.height() - 1)})
        EXPECT_EQ(shot.pixel(at), frame) << at.x() << "," << at.y();
    // The pane is inset by one pixel on each side; if it filled the picker it would cover the
    // border.
    EXPECT_EQ(p.dlg.GetTrayPane()->geometry(), p.dlg.rect().adjusted(1, 1, -1, -1));

    int threeDigits = 0;
    for (TrayWnd* tray : {&p.Left(), &p.Right()}) {
        for (HoleWnd* h : tray->GetHoles()) {
            const QString text = QString::number(h->GetNumber());
            const QRect box = QFontMetrics(h->GetNumberFont()).tightBoundingRect(text);
            // Half the diagonal of the text's box is the distance from its centre to a corner. For
            // a box of 12 by 9 that is 7.5, so the radius would have to be more than 8.5.
            EXPECT_LT(std::hypot(box.width() / 2.0, box.height() / 2.0), h->GetRadius() - 1)
                << text.toStdString();
            threeDigits += text.size() == 3;
        }
    }
    // The numbers 100 to 120 are 21 values. The count also proves that the loop went over the
    // holes with the widest texts.
    EXPECT_EQ(threeDigits, 21);
}

TEST(TrayWndDlg, AHitNeedsTheCircleOrOnePixelAroundIt)
{
    Picker<TrayWndDlgK4> p;
    HoleWnd* hole = HoleAt(p.Left(), BottomLeft);
    const QPoint c = hole->GetCenter();
    const int r = hole->GetRadius();
    struct Case { QPoint at; bool hit; };
    const Case cases[] = {
        {c, true},
        {QPoint(c.x() + r, c.y()), true},       // on the edge
        {QPoint(c.x(), c.y() + r), true},
        {QPoint(1, 1), false},                  // the corner of the cell
        {QPoint(c.x() + r + 2, c.y()), false},  // beyond the one-pixel margin
    };
    for (const Case& k : cases) {
        // A hit hides the picker, so each case has to show it again.
        p.dlg.show();
        const std::size_t before = p.picks.size();
        Click(hole, k.at);
        EXPECT_EQ(p.picks.size() == before + 1, k.hit) << k.at.x() << "," << k.at.y();
    }
}

TEST(TrayWnd, LayoutOneLeavesTheRemainderAtTheLeftEdge)
{
    QWidget host;
    TrayWnd tray;   // 15 columns, 4 rows, layout 1
    // 100 pixels over 15 columns give 6 each, which uses 90 and leaves 10 at the left. The first
    // column therefore starts at 100 - 6 = 94, and each row is 40 / 4 = 10 high.
    ASSERT_EQ(tray.CreatePaneWnd(QRect(0, 0, 100, 40), &host, 0), 1);
    tray.Resize2();
    int left = 100;
    for (HoleWnd* h : tray.GetHoles()) {
        EXPECT_EQ(h->width(), 6);
        left = std::min(left, h->x());
    }
    EXPECT_EQ(left, 10);
    // Down the first column at the right edge.
    EXPECT_EQ(tray.GetHoles()[0]->geometry(), QRect(94, 0, 6, 10));
    EXPECT_EQ(tray.GetHoles()[1]->geometry(), QRect(94, 10, 6, 10));
}

TEST(TrayWndLR, FlushRebuildsBothTraysAndNumbersTheRightAfterTheLeft)
{
    QWidget host;
    TrayWndLR pane;
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 400, 300), &host), 1);
    EXPECT_EQ(pane.GetLeftTray().GetHoles().size(), 60u);
    // Replaces the 60 holes of each tray by 3 columns of 5 rows. The left tray then has 1 to 15
    // and the right one 16 to 30.
    pane.Flush(3, 5, 3, 5, 3);
    ASSERT_EQ(pane.GetLeftTray().GetHoles().size(), 15u);
    ASSERT_EQ(pane.GetRightTray().GetHoles().size(), 15u);
    EXPECT_EQ(pane.GetLeftTray().GetHoles().front()->GetNumber(), 1);
    EXPECT_EQ(pane.GetRightTray().GetHoles().front()->GetNumber(), 16);
    EXPECT_EQ(pane.GetRightTray().GetHoles().back()->GetNumber(), 30);
    // Layout 3: up each column, columns from the left.
    TrayWnd& left = pane.GetLeftTray();
    EXPECT_EQ(left.GetHoles()[0]->x(), 0);
    EXPECT_GT(left.GetHoles()[0]->y(), left.GetHoles()[1]->y());
    // Five holes fill the first column, so index 5 starts the second one, a hole's width to the
    // right.
    EXPECT_EQ(left.GetHoles()[5]->x(), left.GetHoles()[0]->width());
}

}  // namespace
