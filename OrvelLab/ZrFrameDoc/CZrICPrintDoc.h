#pragma once
// The print window: one chromatogram's report, written from its print
// template into the chromatogram's temporary PDF file, previewed page by
// page, exported and printed.
#include <QScrollBar>
#include <memory>

#include "OrvelLab/ZrFrameDoc/CZrICDoc.h"

class IC_Chromatogram;
class ZrPdfRenderPane;
class ZrPrintChromSingle;
class ZrPrintTemplate;

class CZrChromPrintDoc : public CZrICDoc {
    Q_OBJECT
public:
    CZrChromPrintDoc();
    ~CZrChromPrintDoc() override;

    void UpdateTitle() override;
    // Writes the report when the chromatogram has a template (its own or
    // the default one).
    bool OnOpenDocument(IC_Object* object) override;

    IC_Chromatogram* GetChrom() const;
    ZrPrintChromSingle* GetPrintJob();
    // Writes the report to the chromatogram's temporary PDF; false (the
    // file removed) when it could not be written.
    bool MakePdf();
    // The chromatogram keeps the template and the report is written anew.
    void SelectTemplate(ZrPrintTemplate* t);
    // The report as a file the user names; false when cancelled or failed.
    bool ExportPdf();
    // Prints the report; refused until a report was written.
    bool Print();
    // Whether the temporary PDF holds the current report.
    bool HasPdf() const { return m_bPdf; }
    QString GetPdfPath() const;

private:
    // The template's pictures and the report.
    bool Rebuild(ZrPrintTemplate* t);

    std::unique_ptr<ZrPrintChromSingle> m_pJob;
    bool m_bPdf = false;
};

// The pages of the report one below the other; the vertical bar moves the
// pages inside the preview pane, the horizontal one (shown while the window
// is narrower than the page) moves the pane.
class CZrChromPrintView : public CZrView {
    Q_OBJECT
public:
    explicit CZrChromPrintView(CZrICDoc* doc);
    ~CZrChromPrintView() override;
    void OnInitialUpdate() override;
    void OnUpdate(CZrView* sender) override;
    // After the print template was edited: the report is written anew and
    // shown from its top.
    void RefreshFromTemplate();
    ZrPdfRenderPane* GetPane() const { return m_pPane.get(); }
    QScrollBar* GetScrollBar() const { return m_pScroll; }
    QScrollBar* GetHScrollBar() const { return m_pHScroll; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    CZrChromPrintDoc* GetPrintDoc() const;
    void Layout();

    std::unique_ptr<ZrPdfRenderPane> m_pPane;
    QScrollBar* m_pScroll;
    QScrollBar* m_pHScroll;
    QSize m_total;   // the scroll sizes: page width, height of all pages
};
