#include "ZrUI/Tray/HoleWnd.h"

#include <QFontDatabase>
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
    m_font.setPixelSize(18);
    return 1;
}

QPoint HoleWnd::GetCenter() const
{
    return QPoint(width() / 2, height() / 2);
}

int HoleWnd::GetRadius() const
{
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
    p.setFont(m_font);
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
    if (static_cast<int>(GetRadius() - d) < 0)
        return;
    if (auto* tray = dynamic_cast<TrayWnd*>(parentWidget()))
        tray->DoClick(m_nNumber);
}
