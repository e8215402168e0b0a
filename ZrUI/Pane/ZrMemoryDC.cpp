/*
 * Buffers drawing in a pixmap and copies it to a target painter, either on Render or on
 * destruction when copyBack is set.
 */
#include "ZrUI/Pane/ZrMemoryDC.h"

ZrMemoryDC::ZrMemoryDC(QPainter* target, const QRect* rect, bool copyBack)
    : m_bCopyBack(copyBack), m_pTarget(target)
{
    // An early return leaves the pixmap null, so IsOK is false and Render does nothing.
    if (!target || !rect || rect->width() <= 0 || rect->height() <= 0)
        return;
    QPixmap pix(rect->size());
    if (pix.isNull())
        return;
    m_rect = *rect;
    m_bitmap = pix;
    m_bitmap.fill(Qt::white);
    m_memDC.begin(&m_bitmap);
}

ZrMemoryDC::~ZrMemoryDC()
{
    // The target painter must still be alive and active here.
    if (m_bCopyBack && IsOK())
        Render(nullptr);
    if (m_memDC.isActive())
        m_memDC.end();
}

bool ZrMemoryDC::IsOK() const
{
    return !m_bitmap.isNull() && m_memDC.isActive();
}

void ZrMemoryDC::Render(QPainter* dest)
{
    if (!IsOK())
        return;
    QPainter* to = dest ? dest : m_pTarget;
    if (!to)
        return;
    // Finish the pending drawing before copying the picture.
    m_memDC.end();
    to->drawPixmap(m_rect.topLeft(), m_bitmap);
    // Drawing may continue after a copy, but begin() resets pen, font and other painter settings.
    m_memDC.begin(&m_bitmap);
}
