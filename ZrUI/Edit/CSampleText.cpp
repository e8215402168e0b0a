/*
 * Replaces QLineEdit's painting with a centred sample in the chosen font and colour, inside a
 * one-pixel frame. UpdateFont stores both and repaints at once; the field is read-only.
 */
#include "ZrUI/Edit/CSampleText.h"

#include <QPainter>

CSampleText::CSampleText(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
}

void CSampleText::UpdateFont(const QFont& font, const DWORD& color)
{
    m_logFont = font;
    m_crText = color;
    repaint();
}

void CSampleText::paintEvent(QPaintEvent*)
{
    // Drawn off screen first, so the cleared background never shows without its text.
    QPixmap buffer(size());
    buffer.fill(palette().color(QPalette::Base));
    {
        QPainter p(&buffer);
        p.setFont(m_logFont);
        // 0xFFFFFFFF: no colour chosen, the window's text colour.
        p.setPen(m_crText == 0xFFFFFFFF ? palette().color(QPalette::Text)
                                        : QColor(GetRValue(m_crText), GetGValue(m_crText), GetBValue(m_crText)));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}
