/*
 * Previews a PDF as a column of page panes, of which at most two are shown. FlushPdf loads the
 * document, tells the parent the total size, builds a pane per page and starts the worker.
 * Scrolling picks the current pane and its successor and publishes them in m_visiblePanes under
 * m_visibleLock. The worker copies that list, renders what is not done yet and queues a repaint on
 * the GUI thread. Panes hold raw pointers to the document, so the worker must be stopped first,
 * then the panes deleted, and the document released last.
 */
#include "ZrUI/Preview/ZrPdfRenderPane.h"

#include <QPainter>
#include <QPdfDocument>
#include <algorithm>
#include <exception>

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Preview/ZrPdfRenderPage.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUI/ZrWnd/ZrWndMessages.h"

namespace {
void MakeWhite(QWidget* w)
{
    // A child widget does not fill its own background by default; with this the pane is white
    // paper until its page is rendered.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
}
}  // namespace

ZrPdfRenderPagePane::ZrPdfRenderPagePane(QPdfDocument* document)
    : CPaneWndOwnDC(QStringLiteral("PaneWnd")), m_document(document)
{
    MakeWhite(this);
}

ZrPdfRenderPagePane::~ZrPdfRenderPagePane() = default;

int ZrPdfRenderPagePane::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    CPaneWndOwnDC::CreatePaneWnd(rect, parent);
    // The page size comes from the members, not from rect, so InitPages can pass an empty
    // rectangle. Until this call GetRenderPage answers null.
    m_pRenderPage = std::make_unique<ZrPdfRenderPage>(m_document, m_nWidth, m_nHeight);
    return 1;
}

void ZrPdfRenderPagePane::paintEvent(QPaintEvent*)
{
    if (!m_pRenderPage || !m_pRenderPage->IsRendered())
        return;
    const QImage image = m_pRenderPage->GetImage();
    if (image.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, image);
}

ZrPdfRenderThread::~ZrPdfRenderThread()
{
    // Must happen in this destructor: once it has finished, the LoopFun override no longer exists
    // for a running thread to call.
    Stop();
}

void ZrPdfRenderThread::LoopFun()
{
    std::vector<ZrPdfRenderPagePane*> panes;
    // Works on a copy of the list, so the lock is not held during slow rendering and scrolling is
    // not blocked by it.
    m_pPane->GetRenderPages(panes);
    for (ZrPdfRenderPagePane* pane : panes) {
        ZrPdfRenderPage* page = pane->GetRenderPage();
        // Render answers true once per page, so the repaint is queued once. It is queued because
        // widgets may only be touched on the GUI thread.
        if (page && page->Render())
            QMetaObject::invokeMethod(pane, [pane] { pane->update(); }, Qt::QueuedConnection);
    }
    Sleep(100);
}

ZrPdfRenderPane::ZrPdfRenderPane(const QString& pdfPath)
    : CPaneWndOwnDC(QStringLiteral("PaneWnd")),
      m_strPath(pdfPath),
      m_pRenderThread(std::make_unique<ZrPdfRenderThread>(this))
{
    MakeWhite(this);
}

ZrPdfRenderPane::~ZrPdfRenderPane()
{
    // The worker uses this pane and its page panes, so it goes before both. The document is a
    // member and outlives the body of this destructor.
    m_pRenderThread->Stop();
    m_pRenderThread.reset();
    DeletePagePanes();
}

int ZrPdfRenderPane::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    CPaneWndOwnDC::CreatePaneWnd(rect, parent);
    FlushPdf();
    return 1;
}

void ZrPdfRenderPane::FlushPdf(const QString& pdfPath)
{
    // The pages being rendered belong to the old document.
    m_pRenderThread->Stop();
    DeletePagePanes();
    m_document.reset();
    m_nPageCount = 0;
    m_strPath = pdfPath;
    FlushPdf();
}

void ZrPdfRenderPane::FlushPdf()
{
    if (m_strPath.isEmpty())
        return;
    // A document that is already loaded is reused, so calling this again only rebuilds the panes.
    // After a failed load m_document stays null and the next call tries again.
    if (!m_document) {
        auto document = std::make_unique<QPdfDocument>();
        const QPdfDocument::Error error = document->load(m_strPath);
        if (error != QPdfDocument::Error::None) {
            ZRLOG(ZrPdfRenderPane, "ZrPdfRenderPane", ERROR)
                << "PDF not opened: " << m_strPath.toUtf8().constData() << " error "
                << static_cast<int>(error);
            return;
        }
        m_document = std::move(document);
        m_nPageCount = m_document->pageCount();
    }
    if (!InitMap() || !InitColorMgr())
        return;
    InitImpPageArray();
    if (parentWidget()) {
        // The height counts 2 extra pixels per page for the gap: 10 pages of 842 give 8440.
        PostMessage(ZrWndBinding::HwndOf(parentWidget()), WM_PDF_PAGES_SIZE,
                    static_cast<WPARAM>(m_nPageWidth),
                    static_cast<LPARAM>(GetMaxCount()) * (m_nPageHeight + 2));
    }
    {
        std::lock_guard<std::mutex> guard(m_visibleLock);
        m_visiblePanes.clear();
    }
    InitPages();
    UpdateScrollPos(1, 0);
}

void ZrPdfRenderPane::UpdateScrollPos(int position, int)
{
    try {
        // With pages 842 high, position 1000 gives page index 1, and the remaining 158 pixels
        // become the offset inside that page.
        UpdateRenderPagePanePos(position / m_nPageHeight, position);
    } catch (const std::exception&) {
    }
    update();
}

void ZrPdfRenderPane::UpdateRenderPagePanePos(int pageIndex, int position)
{
    if (m_pagePanes.empty() || pageIndex < 0 || pageIndex >= static_cast<int>(m_pagePanes.size()))
        return;
    ZrPdfRenderPagePane* cur = m_pagePanes[pageIndex];
    ZrPdfRenderPagePane* next =
        pageIndex + 1 < static_cast<int>(m_pagePanes.size()) ? m_pagePanes[pageIndex + 1] : nullptr;
    std::vector<ZrPdfRenderPagePane*> visible;
    // A previously shown pane is hidden only if it is not shown again, so a small scroll does not
    // make it flicker.
    if (m_pCurPane && m_pCurPane != cur && m_pCurPane != next)
        m_pCurPane->hide();
    if (m_pNextPane && m_pNextPane != cur && m_pNextPane != next)
        m_pNextPane->hide();
    const int offset = position % m_nPageHeight;
    cur->setGeometry(0, -offset, m_nPageWidth, m_nPageHeight);
    cur->show();
    cur->update();
    visible.push_back(cur);
    if (next) {
        // With offset 158 the current page ends at 684 and the next one starts at 686, which
        // leaves the 2 pixel gap.
        next->setGeometry(0, m_nPageHeight - offset + 2, m_nPageWidth, m_nPageHeight);
        next->show();
        next->update();
        visible.push_back(next);
    }
    m_pCurPane = cur;
    m_pNextPane = next;
    std::lock_guard<std::mutex> guard(m_visibleLock);
    // The finished list is swapped in under the lock, so the worker sees either the old pair or
    // the new one, never a partly built list.
    m_visiblePanes = std::move(visible);
}

int ZrPdfRenderPane::InitMap()
{
    // QtPdf carries its own character maps.
    return 1;
}

int ZrPdfRenderPane::InitColorMgr()
{
    // Pages render in sRGB; there is no colour management to set up.
    return 1;
}

void ZrPdfRenderPane::GetMonitorProfile(QString& profile)
{
    profile.clear();
}

bool ZrPdfRenderPane::InitImpPageArray()
{
    // One bit per page number, counted from 1, so the extra byte is needed: with 8 pages, page 8
    // falls into byte 1. Clearing the bits makes every page count as not imported again.
    m_impPages.assign(static_cast<std::size_t>(m_nPageCount / 8 + 1), 0);
    return true;
}

int ZrPdfRenderPane::InitPages()
{
    // The worker may hold pointers to the panes deleted next, so it stops first and restarts when
    // the new ones are complete.
    m_pRenderThread->Stop();
    DeletePagePanes();
    for (int n = 1; n <= GetMaxCount(); ++n) {
        const int page = GetRenderPageObj(n);
        auto* pane = new ZrPdfRenderPagePane(m_document.get());
        pane->CreatePaneWnd(QRect(), this);
        pane->hide();
        pane->GetRenderPage()->SetPage(page);
        m_pagePanes.push_back(pane);
    }
    m_pRenderThread->ReStart();
    return 1;
}

int ZrPdfRenderPane::GetRenderPageObj(int page)
{
    if (page < 1 || page > m_nPageCount)
        return -1;
    if (!IsPageAvailable(page)) {
        ++m_nImports;
        AddPage(page);
    }
    Sleep(0);
    return page - 1;
}

void ZrPdfRenderPane::AddPage(long page)
{
    const std::size_t byte = static_cast<std::size_t>(page / 8);
    // The highest bit of a byte is its lowest page: page 10 is byte 1, mask 0x20. Page numbers
    // outside the array are ignored.
    if (page >= 0 && byte < m_impPages.size())
        m_impPages[byte] |= static_cast<unsigned char>(0x80 >> (page % 8));
}

bool ZrPdfRenderPane::IsPageAvailable(long page) const
{
    const std::size_t byte = static_cast<std::size_t>(page / 8);
    return page >= 0 && byte < m_impPages.size() && (m_impPages[byte] & (0x80 >> (page % 8)));
}

int ZrPdfRenderPane::GetMaxCount() const
{
    return std::min(m_nPageCount, kMaxPages);
}

void ZrPdfRenderPane::GetRenderPages(std::vector<ZrPdfRenderPagePane*>& pages)
{
    std::lock_guard<std::mutex> guard(m_visibleLock);
    pages = m_visiblePanes;
}

void ZrPdfRenderPane::DeletePagePanes()
{
    {
        // Emptied before the panes are deleted, so the shared list never offers a dangling
        // pointer.
        std::lock_guard<std::mutex> guard(m_visibleLock);
        m_visiblePanes.clear();
    }
    for (ZrPdfRenderPagePane* pane : m_pagePanes)
        delete pane;
    m_pagePanes.clear();
    m_pCurPane = nullptr;
    m_pNextPane = nullptr;
}
