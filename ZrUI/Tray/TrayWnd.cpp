/*
 * Fills a tray with numbered holes and arranges them in a grid. InitHoles creates them in number
 * order, and each layout turns the index k into a cell of its own order. Clicks come back through
 * DoClick to the callback together with the tray's index. After changing the rows, columns or
 * start number, call ResetHoles and then Resize2, since new holes start with an empty rectangle.
 */
#include "ZrUI/Tray/TrayWnd.h"

#include <QMouseEvent>
#include <QResizeEvent>

#include "ZrUI/Tray/HoleWnd.h"

TrayWnd::TrayWnd() : CPaneWnd(QStringLiteral("PaneWnd")) {}

TrayWnd::~TrayWnd()
{
    DeleteHoles();
}

int TrayWnd::CreatePaneWnd(const QRect& rect, QWidget* parent, int trayIndex)
{
    CPaneWnd::CreatePaneWnd(rect, parent);
    m_nTrayIndex = trayIndex;
    InitHoles();
    return 1;
}

void TrayWnd::InitHoles()
{
    int number = m_nStartNumber;
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nColumns; ++c) {
            // Incremented before use: start 60 with 4 x 15 holes gives 61 to 120.
            auto* hole = new HoleWnd(++number, this);
            hole->CreatePaneWnd(QRect(), this);
            m_holes.push_back(hole);
        }
    }
}

void TrayWnd::DeleteHoles()
{
    for (HoleWnd* hole : m_holes)
        delete hole;
    m_holes.clear();
}

void TrayWnd::ResetHoles()
{
    DeleteHoles();
    InitHoles();
}

void TrayWnd::Resize2()
{
    if (m_nLayout == 2) {
        Resize();
        return;
    }
    if (m_nLayout == 3) {
        Resize3();
        return;
    }
    if (m_holes.empty() || m_nColumns <= 0 || m_nRows <= 0)
        return;
    const int w = width();
    const int cw = w / m_nColumns;
    const int ch = height() / m_nRows;
    // Fills columns downward, starting at the right. With 4 rows and width 600 over 15 columns, k
    // = 5 gives c = 1, r = 1 and x = 600 - 80 = 520.
    for (int k = 0; k < static_cast<int>(m_holes.size()); ++k) {
        const int c = k / m_nRows;
        const int r = k % m_nRows;
        m_holes[k]->setGeometry(w - (c + 1) * cw, r * ch, cw, ch);
        m_holes[k]->update();
    }
}

void TrayWnd::Resize()
{
    if (m_holes.empty() || m_nColumns <= 0 || m_nRows <= 0)
        return;
    const int cw = width() / m_nColumns;
    const int ch = height() / m_nRows;
    // Fills rows from the bottom left: with 15 columns and 4 rows, k = 16 lands in the second
    // column, second row from below.
    for (int k = 0; k < static_cast<int>(m_holes.size()); ++k) {
        const int c = k % m_nColumns;
        const int r = k / m_nColumns;
        m_holes[k]->setGeometry(c * cw, (m_nRows - 1 - r) * ch, cw, ch);
        m_holes[k]->update();
    }
}

void TrayWnd::Resize3()
{
    if (m_holes.empty() || m_nColumns <= 0 || m_nRows <= 0)
        return;
    const int cw = width() / m_nColumns;
    const int ch = height() / m_nRows;
    // Fills columns upward, starting at the left.
    for (int k = 0; k < static_cast<int>(m_holes.size()); ++k) {
        const int c = k / m_nRows;
        const int r = k % m_nRows;
        m_holes[k]->setGeometry(c * cw, (m_nRows - 1 - r) * ch, cw, ch);
        m_holes[k]->update();
    }
}

void TrayWnd::DoClick(int number)
{
    if (m_ClickFunc)
        m_ClickFunc(m_nTrayIndex, number);
}

void TrayWnd::resizeEvent(QResizeEvent* event)
{
    CPaneWnd::resizeEvent(event);
    Resize2();
}

void TrayWnd::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}
