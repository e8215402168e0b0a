/*
 * Keeps one template per kind of window, made on first use, and routes opening, finding,
 * activating and closing of documents through it. The show methods share a pattern: make the
 * template if its pointer is still null, take its first document, then either open a new one or
 * give the existing one the new object. Kinds that hold unsaved work are asked through
 * SaveModified before their object is replaced or the project changes. A null template pointer
 * therefore means that no window of that kind has been asked for yet, and the lookups treat it as
 * "none found".
 */
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"

#include <QMdiArea>

#include "OrvelLab/ZrFrameDoc/CChildFrame.h"
#include "OrvelLab/ZrFrameDoc/CMainFrame.h"
#include "OrvelLab/ZrFrameDoc/CZrICChromDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrICSeqDoc.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/CZrMDITemplate.h"
#include "OrvelLab/ZrFrameDoc/CZrRunTimeView.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Project/IC_Seq.h"
// Calibration and print windows.
#include "OrvelLab/ZrFrameDoc/CZrICCalibDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrICPrintDoc.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"

ZrLabDocs::ZrLabDocs(CMainFrame* frame) : m_pFrame(frame) {}

// Defined here because CZrMDITemplate is complete in this file; the header only declares it, and
// the unique_ptr elements could not delete it there.
ZrLabDocs::~ZrLabDocs() = default;

void ZrLabDocs::AddDocTemplate(CZrMDITemplate* kind)
{
    // Takes ownership. The m_p...Template members are plain pointers to the same objects and stay
    // valid because no entry is removed from m_templates before destruction.
    m_templates.emplace_back(kind);
}

CZrICSeqDoc* ZrLabDocs::ShowSeq(IC_Seq* seq)
{
    CZrICSeqDoc* doc = nullptr;
    if (m_pSeqTemplate == nullptr) {
        // The document factory captures this; the template is owned by m_templates, so it does not
        // outlive the object it points back to.
        m_pSeqTemplate = new CZrMDITemplate(
            kSeqResource, m_pFrame->GetMdiClient(),
            [this] { return new CZrICSeqDoc(m_pFrame->GetTreeController()); },
            [](CZrICDoc* d) { return new CZrSeqTaskReportView(static_cast<CZrICSeqDoc*>(d)); });
        AddDocTemplate(m_pSeqTemplate);
        doc = static_cast<CZrICSeqDoc*>(m_pSeqTemplate->OpenDocumentFile(seq));
    } else {
        doc = static_cast<CZrICSeqDoc*>(ActivateFirstDoc(m_pSeqTemplate));
        if (doc == nullptr)
            doc = static_cast<CZrICSeqDoc*>(m_pSeqTemplate->OpenDocumentFile(seq));
    }
    // Covers a re-used window that still shows another sequence. The instrument is taken from the
    // new sequence, so both change together; a null sequence clears the instrument too.
    if (doc && doc->GetSeq() != seq)
        doc->SetSeq(seq, seq ? seq->GetInstrument() : nullptr);
    return doc;
}

CZrICDoc* ZrLabDocs::ActivateFirstDoc(CZrMDITemplate* kind)
{
    CZrICDoc* doc = kind ? kind->GetFirstDoc() : nullptr;
    if (doc)
        ActivateDoc(doc);
    return doc;
}

void ZrLabDocs::ActivateDoc(CZrICDoc* doc)
{
    // The title is refreshed even for a document without a frame; only the tab selection needs
    // one.
    doc->UpdateTitle();
    if (doc->GetFrames().empty())
        return;
    CChildFrame* frame = doc->GetFrames().front();
    m_pFrame->GetMdiClient()->setActiveSubWindow(frame);
}

CZrICSeqDoc* ZrLabDocs::FindSeqDoc(IC_Seq* seq) const
{
    if (m_pSeqTemplate == nullptr)
        return nullptr;
    for (CZrICDoc* doc : m_pSeqTemplate->GetDocuments()) {
        // The cast relies on this template's factory making nothing but CZrICSeqDoc. A null seq
        // matches a window that shows no sequence.
        auto* seqDoc = static_cast<CZrICSeqDoc*>(doc);
        if (seqDoc->GetSeq() == seq)
            return seqDoc;
    }
    return nullptr;
}

CZrSeqTaskReportView* ZrLabDocs::FindSeqTaskView(IC_Seq* seq) const
{
    CZrICSeqDoc* doc = FindSeqDoc(seq);
    return doc ? dynamic_cast<CZrSeqTaskReportView*>(doc->GetFirstView()) : nullptr;
}

void ZrLabDocs::GetSeqTaskViews(ZrInstrument* instrument, std::vector<CZrSeqTaskReportView*>& views) const
{
    if (m_pSeqTemplate == nullptr)
        return;
    // Documents whose first view is missing or of another class are skipped, so fewer views than
    // documents may be added.
    for (CZrICDoc* doc : m_pSeqTemplate->GetDocuments())
        if (static_cast<CZrICSeqDoc*>(doc)->GetInstrument() == instrument)
            if (auto* view = dynamic_cast<CZrSeqTaskReportView*>(doc->GetFirstView()))
                views.push_back(view);
}

bool ZrLabDocs::AsksBeforeClosing(const CZrMDITemplate* kind) const
{
    // The null test matters: templates not made yet are null pointers as well, and a null kind
    // would compare equal to one of them and answer true.
    return kind != nullptr &&
           (kind == m_pProcessTemplate || kind == m_pCalibrateTemplate || kind == m_pPrintTemplate);
}

bool ZrLabDocs::SaveAllModified()
{
    for (const auto& kind : m_templates) {
        if (!AsksBeforeClosing(kind.get()))
            continue;
        // A copy of the list, so the loop does not depend on the template's own list while the
        // user answers. Answers given before a cancel stand: what was already kept stays kept.
        const std::vector<CZrICDoc*> docs = kind->GetDocuments();
        for (CZrICDoc* doc : docs)
            if (!doc->SaveModified())
                return false;
    }
    return true;
}

bool ZrLabDocs::CloseDocsOnProjectChange()
{
    // Works in three passes: collect, ask, close. With changed documents A and B, keeping A and
    // cancelling at B leaves both windows open, although A's changes are already saved. The
    // separate list also means that no template's list is being walked while documents close.
    std::vector<CZrICDoc*> closing;
    for (const auto& kind : m_templates) {
        if (kind.get() == m_pInstrumentTemplate)
            continue;
        for (CZrICDoc* doc : kind->GetDocuments())
            if (doc->IsCanClose())
                closing.push_back(doc);
    }
    // Every question first: a cancel leaves all windows as they are.
    for (CZrICDoc* doc : closing)
        if (AsksBeforeClosing(doc->GetDocTemplate()) && !doc->SaveModified())
            return false;
    for (CZrICDoc* doc : closing)
        doc->OnCloseDocument();
    return true;
}

CZrICDoc* ZrLabDocs::GetActiveDoc() const
{
    // currentSubWindow still answers when a window outside the MDI area is active, where
    // activeSubWindow would give null. The cast turns both "no window" and "not a CChildFrame"
    // into null.
    auto* frame = qobject_cast<CChildFrame*>(m_pFrame->GetMdiClient()->currentSubWindow());
    return frame ? frame->GetDocument() : nullptr;
}

// Processing window.
CZrChromProcessDoc* ZrLabDocs::ShowChromProcess(IC_Chromatogram* chrom)
{
    if (m_pProcessTemplate == nullptr) {
        m_pProcessTemplate = new CZrMDITemplate(
            ID_PROCESS_RESOURCE, m_pFrame->GetMdiClient(), [] { return new CZrChromProcessDoc; },
            [](CZrICDoc* d) { return new CZrSplitChildFrame_Process(d); });
        AddDocTemplate(m_pProcessTemplate);
    }
    // The window comes forward before any question, so the user sees the chromatogram being asked
    // about. After a cancel the returned document still holds the old one; a caller that depends
    // on the new one must compare GetObject().
    auto* doc = static_cast<CZrChromProcessDoc*>(ActivateFirstDoc(m_pProcessTemplate));
    if (doc == nullptr)
        return static_cast<CZrChromProcessDoc*>(m_pProcessTemplate->OpenDocumentFile(chrom));
    if (doc->GetObject() != chrom) {
        // The unsaved re-integration of the shown chromatogram is kept or
        // discarded before another one takes the window.
        if (!doc->SaveModified())
            return doc;
        doc->SetObject(chrom);
    }
    return doc;
}

CZrChromProcessDoc* ZrLabDocs::GetActiveProcessDoc() const
{
    return qobject_cast<CZrChromProcessDoc*>(GetActiveDoc());
}
// Calibration and print windows.
CZrChromCalculateDoc* ZrLabDocs::ShowCalibrate(IC_CalibrateData* cal)
{
    if (cal == nullptr)
        return nullptr;
    if (m_pCalibrateTemplate == nullptr) {
        m_pCalibrateTemplate = new CZrMDITemplate(
            kCalibrateResource, m_pFrame->GetMdiClient(), [] { return new CZrChromCalculateDoc; },
            [](CZrICDoc* d) { return new CZrSplitChildFrame_Calculate(d); });
        AddDocTemplate(m_pCalibrateTemplate);
    }
    CZrICDoc* doc = m_pCalibrateTemplate->GetFirstDoc();
    if (doc == nullptr)
        return static_cast<CZrChromCalculateDoc*>(m_pCalibrateTemplate->OpenDocumentFile(cal));
    // Asking for the calibration already shown skips the question and only activates the window.
    // SaveModified must come before SetObject, which replaces the object the changes belong to.
    if (doc->GetObject() != cal && doc->SaveModified())
        doc->SetObject(cal);
    ActivateDoc(doc);
    return static_cast<CZrChromCalculateDoc*>(doc);
}

bool ZrLabDocs::SaveCalibrateModified()
{
    CZrICDoc* doc = m_pCalibrateTemplate ? m_pCalibrateTemplate->GetFirstDoc() : nullptr;
    return doc == nullptr || doc->SaveModified();
}

CZrChromPrintDoc* ZrLabDocs::PrintChrom(IC_Chromatogram* chrom)
{
    // A template just made has no documents, so only the other branch has windows to close.
    if (m_pPrintTemplate == nullptr) {
        m_pPrintTemplate = new CZrMDITemplate(
            kPrintResource, m_pFrame->GetMdiClient(), [] { return new CZrChromPrintDoc; },
            [](CZrICDoc* d) { return new CZrChromPrintView(d); });
        AddDocTemplate(m_pPrintTemplate);
    } else {
        // Several may be open: the chooser prints each chromatogram chosen.
        const std::vector<CZrICDoc*> open = m_pPrintTemplate->GetDocuments();
        for (CZrICDoc* doc : open)
            doc->OnCloseDocument();
    }
    return static_cast<CZrChromPrintDoc*>(m_pPrintTemplate->OpenDocumentFile(chrom));
}

// Instrument run-time windows.
CZrInstrumentDoc* ZrLabDocs::OpenInstrument(ZrInstrument* instrument)
{
    if (instrument == nullptr)
        return nullptr;
    // No search is made here for a window the instrument already has; OpenOrActivateInstrument
    // does that first and comes here only when there is none.
    if (m_pInstrumentTemplate == nullptr) {
        m_pInstrumentTemplate = new CZrMDITemplate(
            kInstrumentResource, m_pFrame->GetMdiClient(), [] { return new CZrInstrumentDoc; },
            [](CZrICDoc* d) { return new CZrInstrumentRunTimeViewNew(static_cast<CZrInstrumentDoc*>(d)); });
        AddDocTemplate(m_pInstrumentTemplate);
    }
    return static_cast<CZrInstrumentDoc*>(m_pInstrumentTemplate->OpenDocumentFile(instrument));
}

CZrInstrumentDoc* ZrLabDocs::OpenOrActivateInstrument(ZrInstrument* instrument)
{
    // Without a template no instrument window was ever opened, so a null instrument also ends in
    // OpenInstrument, which answers null.
    if (m_pInstrumentTemplate == nullptr)
        return OpenInstrument(instrument);
    if (instrument == nullptr)
        return static_cast<CZrInstrumentDoc*>(ActivateFirstDoc(m_pInstrumentTemplate));
    CZrInstrumentDoc* doc = FindInstrumentDoc(instrument);
    if (doc == nullptr)
        return OpenInstrument(instrument);
    ActivateDoc(doc);
    return doc;
}

CZrInstrumentDoc* ZrLabDocs::FindInstrumentDoc(ZrInstrument* instrument) const
{
    if (m_pInstrumentTemplate == nullptr)
        return nullptr;
    for (CZrICDoc* doc : m_pInstrumentTemplate->GetDocuments()) {
        auto* instrumentDoc = static_cast<CZrInstrumentDoc*>(doc);
        if (instrumentDoc->GetInstrument() == instrument)
            return instrumentDoc;
    }
    return nullptr;
}
// End of the instrument run-time windows.
