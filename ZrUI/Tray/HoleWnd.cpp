/*
 * Draws a numbered circle and turns mouse presses into messages to its surroundings. CreatePaneWnd
 * chooses the base font, which GetNumberFont shrinks to the current size on each paint. A left
 * press inside the circle goes to the parent tray, a right press anywhere to a widget further up.
 */
#include "ZrUI/Tray/HoleWnd.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Tray/TrayWnd.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"

HoleWnd::HoleWnd(int number, QWidget*) : CPaneWnd(QStringLiteral("PaneWnd")), m_nNumber(number) {}

int HoleWnd::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    if (!CPaneWnd::CreatePaneWnd(rect, parent))
        return 0;
    m_font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Cell height 18 (ascent and descent), not an em of 18.
    for (int px = 18; px > 6; --px) {
        m_font.setPixelSize(px);
        if (QFontMetrics(m_font).height() <= 18)
            break;
    }
    return 1;
}

QFont HoleWnd::GetNumberFont() const
{
    // The digits' box, centred, keeps a pixel clear of the circle's edge.
    const QString text = QString::number(m_nNumber);
    const double room = GetRadius() - 2;
    QFont font = m_font;
    // At 40 x 40 the radius is 18 and the room 16. A digit box of 14 x 11 has a padded half
    // diagonal of hypot(8, 6.5), about 10.3, and fits. If nothing fits, size 7 remains.
    for (int px = font.pixelSize(); px > 6; --px) {
        font.setPixelSize(px);
        const QRect box = QFontMetrics(font).tightBoundingRect(text);
        if (std::hypot(box.width() / 2.0 + 1, box.height() / 2.0 + 1) <= room)
            break;
    }
    return font;
}

QPoint HoleWnd::GetCenter() const
{
    return QPoint(width() / 2, height() / 2);
}

int HoleWnd::GetRadius() const
{
    // The 2 pixels keep the outline inside the window; a side under 4 pixels gives a negative
    // radius.
    return std::min(width() / 2, height() / 2) - 2;
}

void HoleWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPoint c = GetCenter();
    const int r = GetRadius();
    p.setPen(QPen(Qt::black));
    p.setBrush(QColor(255, 160, 90));
    p.drawEllipse(QRect(c.x() - r, c.y() - r, 2 * r, 2 * r));
    p.setFont(GetNumberFont());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::number(m_nNumber));
}

void HoleWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Three levels up is the picker dialog; it hides itself.
        QWidget* target = parentWidget();
        for (int i = 0; i < 2 && target; ++i)
            target = target->parentWidget();
        if (target)
            PostMessage(ZrWndBinding::HwndOf(target), WM_RBUTTONDOWN, 0, 0);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint c = GetCenter();
    const double dx = event->position().x() - c.x();
    const double dy = event->position().y() - c.y();
    const double d = std::sqrt(dx * dx + dy * dy);
    // The cast cuts toward zero, so with radius 18 a distance of 18.9 still counts and 19 does
    // not.
    if (static_cast<int>(GetRadius() - d) < 0)
        return;
    if (auto* tray = dynamic_cast<TrayWnd*>(parentWidget()))
        tray->DoClick(m_nNumber);
}
