#pragma once
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "ZrTool/ZrTool/CWorkerThread.h"
#include "ZrUI/Pane/CPaneWnd.h"

class QPdfDocument;
class ZrPdfRenderPage;
class ZrPdfRenderPane;

// One previewed page: shows its page once rendered.
class ZrPdfRenderPagePane : public CPaneWndOwnDC {
    Q_OBJECT
public:
    explicit ZrPdfRenderPagePane(QPdfDocument* document);
    ~ZrPdfRenderPagePane() override;

    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    ZrPdfRenderPage* GetRenderPage() const { return m_pRenderPage.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPdfDocument* m_document;
    std::unique_ptr<ZrPdfRenderPage> m_pRenderPage;
    int m_nWidth = 595;
    int m_nHeight = 842;
};

// Renders the pages shown now, each once, off the GUI thread.
class ZrPdfRenderThread : public CWorkerThread {
public:
    explicit ZrPdfRenderThread(ZrPdfRenderPane* pane) : m_pPane(pane) {}
    ~ZrPdfRenderThread() override;

protected:
    void LoopFun() override;

private:
    ZrPdfRenderPane* m_pPane;
};

// Shows the pages of a PDF file one below the other (at most 500), the one
// or two that fall into the scroll position at a time. The parent gets
// WM_PDF_PAGES_SIZE with the page width and the total height, and passes
// scroll positions back through UpdateScrollPos.
class ZrPdfRenderPane : public CPaneWndOwnDC {
    Q_OBJECT
public:
    explicit ZrPdfRenderPane(const QString& pdfPath = QString());
    ~ZrPdfRenderPane() override;

    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    // Rebuilds the preview of the current file.
    void FlushPdf();
    // Replaces the file, then rebuilds.
    void FlushPdf(const QString& pdfPath);
    void UpdateScrollPos(int position, int delta);
    void UpdateRenderPagePanePos(int pageIndex, int position);
    int InitMap();
    int InitColorMgr();
    void GetMonitorProfile(QString& profile);
    bool InitImpPageArray();
    int InitPages();
    // Page index (0-based) of page number n (from 1), importing it on first
    // use; -1 for a number below 1 or beyond the document.
    int GetRenderPageObj(int page);
    void AddPage(long page);
    bool IsPageAvailable(long page) const;
    int GetPageWidth() const { return m_nPageWidth; }
    int GetPageHeight() const { return m_nPageHeight; }
    int GetMaxCount() const;
    void GetRenderPages(std::vector<ZrPdfRenderPagePane*>& pages);

    int GetPageCount() const { return m_nPageCount; }
    const std::vector<ZrPdfRenderPagePane*>& GetPagePanes() const { return m_pagePanes; }
    // How many times pages were imported (first uses).
    int GetImportCount() const { return m_nImports; }

    static constexpr int kMaxPages = 500;

private:
    void DeletePagePanes();

    QString m_strPath;
    std::unique_ptr<QPdfDocument> m_document;
    int m_nPageCount = 0;
    std::vector<ZrPdfRenderPagePane*> m_pagePanes;
    std::vector<ZrPdfRenderPagePane*> m_visiblePanes;
    std::mutex m_visibleLock;   // the render thread copies the visible panes
    ZrPdfRenderPagePane* m_pCurPane = nullptr;
    ZrPdfRenderPagePane* m_pNextPane = nullptr;
    std::vector<unsigned char> m_impPages;
    int m_nImports = 0;
    int m_nPageWidth = 595;
    int m_nPageHeight = 842;
    std::unique_ptr<ZrPdfRenderThread> m_pRenderThread;
};
