/*
 * Draws a borrowed picture over the pane's background; loading by path writes into that same
 * object, so its other users see the new picture too, and without one only the background is
 * painted.
 */
#include "ZrUI/Image/CImagePane.h"

#include <QPainter>

#include "ZrUI/Image/CvvImage.h"

CImagePane::CImagePane() : CPaneWnd(QStringLiteral("PaneWnd")) {}

int CImagePane::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    if (!CPaneWnd::CreatePaneWnd(rect, parent))
        return 0;
    return 1;
}

void CImagePane::UpdateImage(const std::string& path)
{
    if (m_pImage)
        m_pImage->Load(path.c_str(), 1);
    update();
}

void CImagePane::paintEvent(QPaintEvent* event)
{
    CPaneWnd::paintEvent(event);
    if (!m_pImage)
        return;
    QPainter painter(this);
    const QRect client = rect();
    m_pImage->DrawToHDC(&painter, &client);
}
