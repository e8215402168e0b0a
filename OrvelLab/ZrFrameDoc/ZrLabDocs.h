#pragma once
// The workstation's kinds of MDI window and the operations that open, find
// and activate them. A kind's template is made the first time a window of
// it is needed; the sequence window is re-targeted to the next sequence
// rather than opened twice.
#include <memory>
#include <vector>

class CMainFrame;
class CZrICDoc;
class CZrChromProcessDoc;
class CZrICSeqDoc;
class CZrMDITemplate;
class CZrSeqTaskReportView;
class IC_Chromatogram;
class IC_Seq;
class ZrInstrument;

class ZrLabDocs {
public:
    static constexpr int kSeqResource = 104;

    explicit ZrLabDocs(CMainFrame* frame);
    ~ZrLabDocs();
    ZrLabDocs(const ZrLabDocs&) = delete;
    ZrLabDocs& operator=(const ZrLabDocs&) = delete;

    // The sequence in the sequence window: opened when there is none,
    // otherwise the first one activated and switched to the sequence.
    // Null when no window could be opened.
    CZrICSeqDoc* ShowSeq(IC_Seq* seq);
    // The template's first document, activated; null without one.
    CZrICDoc* ActivateFirstDoc(CZrMDITemplate* kind);
    // Retitles the document and selects its window's tab.
    void ActivateDoc(CZrICDoc* doc);

    CZrICSeqDoc* FindSeqDoc(IC_Seq* seq) const;
    CZrSeqTaskReportView* FindSeqTaskView(IC_Seq* seq) const;
    // Appends the task views of the instrument's sequence windows.
    void GetSeqTaskViews(ZrInstrument* instrument, std::vector<CZrSeqTaskReportView*>& views) const;
    // Closes every document that is not an instrument's and may close.
    void CloseDocsOnProjectChange();

    CZrMDITemplate* GetSeqTemplate() const { return m_pSeqTemplate; }

    // Processing window: the chromatogram in the one processing window,
    // re-targeted when open, else opened; null when none could be opened.
    CZrChromProcessDoc* ShowChromProcess(IC_Chromatogram* chrom);
    // The processing document of the active window, or null.
    CZrChromProcessDoc* GetActiveProcessDoc() const;
    CZrMDITemplate* GetProcessTemplate() const { return m_pProcessTemplate; }
    // The document of the active window, or null.
    CZrICDoc* GetActiveDoc() const;

private:
    void AddDocTemplate(CZrMDITemplate* kind);

    CMainFrame* m_pFrame;
    std::vector<std::unique_ptr<CZrMDITemplate>> m_templates;
    CZrMDITemplate* m_pSeqTemplate = nullptr;
    CZrMDITemplate* m_pProcessTemplate = nullptr;  // processing window
};
