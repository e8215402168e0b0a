/*
 * Opens, finds and closes the archive viewer's document windows. ZrArchiveDocs keeps one template
 * per kind of window, created on first use, and looks for an open document before asking the
 * template for a new one. Sequence documents are matched by instrument guid, while the processing
 * kind has a single document that is given each new chromatogram in turn.
 */
#include "OrvelArchive/ZrArchiveFrame/ZrArchiveDocs.h"

#include "OrvelLab/ZrFrameDoc/CChildFrame.h"
#include "OrvelLab/ZrFrameDoc/CZrMDITemplate.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"

bool CZrICSeqDoc_Archive::OnOpenDocument(IC_Object* object)
{
    CZrICSeqDoc::OnOpenDocument(object);
    // The guid becomes the key FindSeqDoc compares. It is set only here: ShowSeq changes the
    // sequence but not the key, hence its demand for the same instrument.
    if (IC_Seq* seq = GetSeq())
        m_instrumentGuid = seq->InstrumentGuid;
    return true;
}

void CZrICSeqDoc_Archive::UpdateTitle()
{
    QString title;
    // Instrument "A1" with sequence "S2" gives "A1-S2", and without a sequence "A1-无序列".
    if (ZrInstrument* instrument = GetInstrument())
        title = QString::fromStdWString(instrument->GetName()) + QLatin1Char('-');
    IC_Seq* seq = GetSeq();
    title += seq ? QString::fromStdWString(seq->GetName()) : QStringLiteral("无序列");
    SetTitle(title);
}

void CZrICSeqDoc_Archive::ShowSeq(IC_Seq* seq)
{
    if (seq == GetSeq())
        return;
    SetSeq(seq, seq ? seq->GetInstrument() : nullptr);
}

ZrArchiveDocs::ZrArchiveDocs(QMdiArea* client) : m_pClient(client) {}

// Defined here because the header only forward-declares CZrMDITemplate, and destroying the
// unique_ptrs needs the full type.
ZrArchiveDocs::~ZrArchiveDocs() = default;

CZrICSeqDoc_Archive* ZrArchiveDocs::ShowSeq(IC_Seq* seq)
{
    if (seq == nullptr)
        return nullptr;
    if (m_pSeqTemplate == nullptr) {
        m_pSeqTemplate = new CZrMDITemplate(
            kSeqResource, m_pClient, [] { return new CZrICSeqDoc_Archive; },
            [](CZrICDoc* d) { return new CZrSeqTaskReportView(static_cast<CZrICSeqDoc*>(d)); });
        // The vector owns the template; m_pSeqTemplate is only a way to reach it. The cast below
        // holds because this factory makes no other document type.
        m_templates.emplace_back(m_pSeqTemplate);
    }
    CZrICSeqDoc_Archive* doc = FindSeqDoc(seq);
    if (doc == nullptr)
        return static_cast<CZrICSeqDoc_Archive*>(m_pSeqTemplate->OpenDocumentFile(seq));
    if (!doc->GetFrames().empty() && m_pClient)
        m_pClient->setActiveSubWindow(doc->GetFrames().front());
    doc->ShowSeq(seq);
    return doc;
}

CZrChromProcessDoc_Archive* ZrArchiveDocs::ShowChromProcess(IC_Chromatogram* chrom)
{
    if (chrom == nullptr)
        return nullptr;
    if (m_pProcessTemplate == nullptr) {
        m_pProcessTemplate = new CZrMDITemplate(
            kProcessResource, m_pClient, [] { return new CZrChromProcessDoc_Archive; },
            [](CZrICDoc* d) { return new CZrSplitChildFrame_Process(d); });
        m_templates.emplace_back(m_pProcessTemplate);
    }
    CZrChromProcessDoc_Archive* doc = GetProcessDoc();
    if (doc == nullptr)
        return static_cast<CZrChromProcessDoc_Archive*>(m_pProcessTemplate->OpenDocumentFile(chrom));
    if (!doc->GetFrames().empty() && m_pClient)
        m_pClient->setActiveSubWindow(doc->GetFrames().front());
    // The chromatogram already shown is not set again; its window is only activated.
    if (doc->GetObject() != chrom)
        doc->SetObject(chrom);
    return doc;
}

CZrChromProcessDoc_Archive* ZrArchiveDocs::GetProcessDoc() const
{
    // The first document is the only one, since ShowChromProcess opens another only when this
    // finds none.
    CZrICDoc* doc = m_pProcessTemplate ? m_pProcessTemplate->GetFirstDoc() : nullptr;
    return static_cast<CZrChromProcessDoc_Archive*>(doc);
}

CZrSplitChildFrame_Process* ZrArchiveDocs::GetProcessFrame() const
{
    CZrChromProcessDoc_Archive* doc = GetProcessDoc();
    if (doc == nullptr || doc->GetFrames().empty())
        return nullptr;
    return qobject_cast<CZrSplitChildFrame_Process*>(doc->GetFrames().front()->widget());
}

CZrICSeqDoc_Archive* ZrArchiveDocs::FindSeqDoc(IC_Seq* seq) const
{
    if (m_pSeqTemplate == nullptr || seq == nullptr)
        return nullptr;
    for (CZrICDoc* doc : m_pSeqTemplate->GetDocuments()) {
        auto* seqDoc = static_cast<CZrICSeqDoc_Archive*>(doc);
        if (seqDoc->GetInstrumentGuid() == seq->InstrumentGuid)
            return seqDoc;
    }
    return nullptr;
}

CZrSeqTaskReportView* ZrArchiveDocs::FindSeqTaskView(IC_Seq* seq) const
{
    CZrICSeqDoc_Archive* doc = FindSeqDoc(seq);
    return doc ? dynamic_cast<CZrSeqTaskReportView*>(doc->GetFirstView()) : nullptr;
}

void ZrArchiveDocs::CloseAll()
{
    // The templates themselves stay, so the next ShowSeq or ShowChromProcess opens its window from
    // the same one.
    for (const auto& kind : m_templates) {
        // Closing removes the document from the list.
        const std::vector<CZrICDoc*> docs = kind->GetDocuments();
        for (CZrICDoc* doc : docs)
            if (doc->IsCanClose())
                doc->OnCloseDocument();
    }
}
