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
class CZrInstrumentDoc;
class CZrMDITemplate;
class CZrSeqTaskReportView;
class CZrChromCalculateDoc;
class CZrChromPrintDoc;
class IC_CalibrateData;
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
    // Asks every changed processing, calibration and print document whether
    // to keep its changes; false when the user cancelled (or a keep
    // failed): nothing may close then.
    bool SaveAllModified();
    // Closes every document that is not an instrument's and may close, each
    // changed processing, calibration or print document once the user kept
    // or discarded its changes; false (none closed) when the user cancelled.
    // A sequence window holds nothing unkept and closes unasked.
    bool CloseDocsOnProjectChange();

    // Calibration and print windows.
    static constexpr int kCalibrateResource = 108;
    static constexpr int kPrintResource = 110;
    // The calibration in the one calibration window (null: nothing). A
    // changed calibration is kept or discarded first; cancelled, the window
    // keeps it and is answered.
    CZrChromCalculateDoc* ShowCalibrate(IC_CalibrateData* cal);
    // The calibration window's changes kept or discarded as the user
    // answers; false when cancelled. True without a changed window.
    bool SaveCalibrateModified();
    // A new print window for the chromatogram; an open one is closed first.
    CZrChromPrintDoc* PrintChrom(IC_Chromatogram* chrom);
    CZrMDITemplate* GetCalibrateTemplate() const { return m_pCalibrateTemplate; }
    CZrMDITemplate* GetPrintTemplate() const { return m_pPrintTemplate; }
    // End of calibration and print windows.

    CZrMDITemplate* GetSeqTemplate() const { return m_pSeqTemplate; }

    // Processing window: the chromatogram in the one processing window,
    // re-targeted when open, else opened; null when none could be opened.
    CZrChromProcessDoc* ShowChromProcess(IC_Chromatogram* chrom);
    // The processing document of the active window, or null.
    CZrChromProcessDoc* GetActiveProcessDoc() const;
    CZrMDITemplate* GetProcessTemplate() const { return m_pProcessTemplate; }
    // Instrument run-time windows, one per instrument.
    static constexpr int kInstrumentResource = 106;
    // A new run-time window for the instrument; null for none or when
    // none could be opened.
    CZrInstrumentDoc* OpenInstrument(ZrInstrument* instrument);
    // The instrument's window activated, opened when it has none; a null
    // instrument activates the first instrument window.
    CZrInstrumentDoc* OpenOrActivateInstrument(ZrInstrument* instrument);
    CZrInstrumentDoc* FindInstrumentDoc(ZrInstrument* instrument) const;
    CZrMDITemplate* GetInstrumentTemplate() const { return m_pInstrumentTemplate; }
    // End of the instrument run-time windows.
    // The document of the active window, or null.
    CZrICDoc* GetActiveDoc() const;

private:
    void AddDocTemplate(CZrMDITemplate* kind);
    // The kinds whose documents hold work that is kept only when saved.
    bool AsksBeforeClosing(const CZrMDITemplate* kind) const;

    CMainFrame* m_pFrame;
    std::vector<std::unique_ptr<CZrMDITemplate>> m_templates;
    CZrMDITemplate* m_pSeqTemplate = nullptr;
    CZrMDITemplate* m_pProcessTemplate = nullptr;  // processing window
    // Calibration and print windows.
    CZrMDITemplate* m_pCalibrateTemplate = nullptr;
    CZrMDITemplate* m_pPrintTemplate = nullptr;
    CZrMDITemplate* m_pInstrumentTemplate = nullptr;  // run-time windows
};
