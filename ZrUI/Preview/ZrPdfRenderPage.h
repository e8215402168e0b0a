#pragma once
#include <QImage>
#include <atomic>

#include "ZrTool/ZrTool/ZrLockBase.h"

class QPdfDocument;

// Renders one page of a PDF into an image, once. The lock is held while the
// page renders and while the image is painted.
class ZrPdfRenderPage : public ZrLockBase {
public:
    ZrPdfRenderPage(QPdfDocument* document, int width, int height);

    // The page to render (0-based), -1 for none; a new page clears rendered.
    void SetPage(int page);
    int GetPage() const { return m_page; }
    bool IsRendered() const { return m_bRendered.load(); }
    // Renders the page unless it has none or is done; true when it rendered.
    bool Render();
    // The rendered image, copied under the lock.
    QImage GetImage();

    int m_nWidth;
    int m_nHeight;

private:
    QPdfDocument* m_document;
    int m_page = -1;
    std::atomic<bool> m_bRendered{false};
    QImage m_image;
};
