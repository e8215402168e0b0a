/*
 * Splits a pane into a left and a right tray and turns their hole clicks into one callback. The
 * owner sets the public counts, layout and start numbers first, because CreatePaneWnd copies them
 * into the two TrayWnd members before creating them. After that, Flush is the way to change the
 * grid. Closing is left to the parent, which is asked by a posted WM_RBUTTONDOWN.
 */
#include "ZrUI/Tray/TrayWndLR.h"

#include <QMouseEvent>
#include <QResizeEvent>

#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Tray/HoleWnd.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"

TrayWndAS::TrayWndAS() : CPaneWnd(QStringLiteral("PaneWnd")) {}

int TrayWndAS::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    CPaneWnd::CreatePaneWnd(rect, parent);
    return 1;
}

void TrayWndAS::mousePressEvent(QMouseEvent* event)
{
    // Without a parent there is no window to notify, and other buttons are ignored here.
    if (event->button() == Qt::RightButton && parentWidget())
        PostMessage(ZrWndBinding::HwndOf(parentWidget()), WM_RBUTTONDOWN, 0, 0);
}

TrayWndLR::TrayWndLR() : TrayWndLR(4, 15, 4, 15) {}

TrayWndLR::TrayWndLR(int columns, int rows) : TrayWndLR(columns, rows, columns, rows) {}

TrayWndLR::TrayWndLR(int leftColumns, int leftRows, int rightColumns, int rightRows)
    : m_nLeftColumns(leftColumns),
      m_nLeftRows(leftRows),
      m_nRightColumns(rightColumns),
      m_nRightRows(rightRows)
{
}

int TrayWndLR::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    CPaneWnd::CreatePaneWnd(rect, parent);
    const QRect r(QPoint(0, 0), size());
    // QRect built from two points includes both: a width of 300 gives mid 150, so the left tray
    // covers 0 to 149 and the right one 150 to 299.
    const int mid = r.left() + r.width() / 2;

    m_leftTray.m_nColumns = m_nLeftColumns;
    m_leftTray.m_nRows = m_nLeftRows;
    m_leftTray.m_nLayout = m_nLayout;
    m_leftTray.m_nStartNumber = m_nLeftStartNumber;
    m_leftTray.CreatePaneWnd(QRect(QPoint(r.left(), r.top()), QPoint(mid - 1, r.bottom())), this, 0);
    m_leftTray.Resize2();

    m_rightTray.m_nColumns = m_nRightColumns;
    m_rightTray.m_nRows = m_nRightRows;
    m_rightTray.m_nLayout = m_nLayout;
    m_rightTray.m_nStartNumber = m_nRightStartNumber;
    m_rightTray.CreatePaneWnd(QRect(QPoint(mid, r.top()), QPoint(r.right(), r.bottom())), this, 1);
    m_rightTray.Resize2();

    // Capturing this is enough, as the trays are members and do not outlive the pane.
    auto click = [this](int tray, int number) { ClickHole(tray, number); };
    m_leftTray.SetCallBack(click);
    m_rightTray.SetCallBack(click);
    return 1;
}

void TrayWndLR::Flush(int leftColumns, int leftRows, int rightColumns, int rightRows, int layout)
{
    // The pane's own fields are kept in step with the trays, so that both describe the same grid.
    m_nLeftColumns = leftColumns;
    m_nLeftRows = leftRows;
    m_nRightColumns = rightColumns;
    m_nRightRows = rightRows;
    m_nLayout = layout;

    m_leftTray.m_nColumns = leftColumns;
    m_leftTray.m_nRows = leftRows;
    m_leftTray.m_nLayout = layout;
    m_leftTray.ResetHoles();
    m_leftTray.Resize2();

    // The right tray continues where the left one ends: 4 x 15 on the left gives a start number of
    // 60. The left start number is not changed.
    m_nRightStartNumber = leftColumns * leftRows;
    m_rightTray.m_nColumns = rightColumns;
    m_rightTray.m_nRows = rightRows;
    m_rightTray.m_nLayout = layout;
    m_rightTray.m_nStartNumber = m_nRightStartNumber;
    m_rightTray.ResetHoles();
    m_rightTray.Resize2();
}

void TrayWndLR::ClickHole(int tray, int number)
{
    // The pick is reported before the parent is told to close, and the close request goes out even
    // when no callback is set.
    if (m_ClickFunc)
        m_ClickFunc(tray, number);
    if (parentWidget())
        PostMessage(ZrWndBinding::HwndOf(parentWidget()), WM_RBUTTONDOWN, 0, 0);
}

void TrayWndLR::resizeEvent(QResizeEvent* event)
{
    CPaneWnd::resizeEvent(event);
    // Until CreatePaneWnd has parented the trays, there is nothing to lay out.
    if (m_leftTray.parentWidget() != this)
        return;
    const int half = event->size().width() / 2;
    const int cy = event->size().height();
    m_leftTray.setGeometry(0, 0, half, cy);
    m_rightTray.setGeometry(half, 0, half, cy);
}
