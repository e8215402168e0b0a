/*
 * Renders a PDF page to an image on one thread and hands it to another. SetPage resets the state,
 * Render fills the image under the lock, and GetImage returns a copy of it under the same lock.
 */
#include "ZrUI/Preview/ZrPdfRenderPage.h"

#include <QPainter>
#include <QPdfDocument>
#include <exception>

#include "ZrTool/ZrTool/ZrLog.h"

ZrPdfRenderPage::ZrPdfRenderPage(QPdfDocument* document, int width, int height)
    : m_nWidth(width), m_nHeight(height), m_document(document)
{
}

void ZrPdfRenderPage::SetPage(int page)
{
    ZrCSLock lock(m_cs);
    // Setting the same page again keeps the finished image.
    if (page == m_page)
        return;
    m_page = page;
    m_bRendered = false;
    m_image = QImage();
}

bool ZrPdfRenderPage::Render()
{
    if (m_page < 0 || m_bRendered.load() || !m_document)
        return false;
    ZrCSLock lock(m_cs);
    try {
        const QImage rendered = m_document->render(m_page, QSize(m_nWidth, m_nHeight));
        if (rendered.isNull()) {
            ZRLOG(ZrPdfRenderPage, "ZrPdfRenderPage", WARNING) << "page " << m_page + 1 << " not rendered";
            // A page that yields no image still counts as rendered below, so it is not tried again
            // on every pass. An exception leaves the flag false, and the next call retries.
            m_image = QImage();
        } else {
            // Pages come back transparent where nothing is drawn: paper is white.
            QImage page(rendered.size(), QImage::Format_RGB32);
            page.fill(Qt::white);
            QPainter painter(&page);
            painter.drawImage(0, 0, rendered);
            painter.end();
            m_image = std::move(page);
        }
        // Raised after m_image is stored, so a painter that sees the flag finds the result.
        m_bRendered = true;
    } catch (const std::exception& e) {
        ZRLOG(ZrPdfRenderPage, "ZrPdfRenderPage", ERROR) << "page " << m_page + 1 << ": " << e.what();
        return false;
    }
    return true;
}

QImage ZrPdfRenderPage::GetImage()
{
    ZrCSLock lock(m_cs);
    return m_image;
}
