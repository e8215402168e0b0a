#pragma once
// The archive viewer's kinds of MDI window. A sequence window belongs to an
// instrument and shows one of its archived sequences at a time; opening
// another sequence of the same instrument re-targets it. The documents are
// never marked changed, so no window asks when it closes.
#include <QMdiArea>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "OrvelLab/ZrFrameDoc/CZrICChromDoc.h"
#include "OrvelLab/ZrFrameDoc/CZrICSeqDoc.h"

class CZrMDITemplate;
class IC_Chromatogram;
class IC_Seq;

// The processing document of the archive: the workstation's, with nothing
// tracked or saved. What is changed on its pages stays in memory only;
// what the pages store at once they store as in the workstation.
class CZrChromProcessDoc_Archive : public CZrChromProcessDoc {
    Q_OBJECT
public:
    CZrChromProcessDoc_Archive() = default;

    bool IsTracked() const override { return false; }
    void SetModified() override {}
    void DiscardChanges() override {}
    bool DoFileSave() override { return false; }
};

// The sequence document of the archive: keyed by the instrument the
// sequence ran on.
class CZrICSeqDoc_Archive : public CZrICSeqDoc {
    Q_OBJECT
public:
    CZrICSeqDoc_Archive() = default;

    bool OnOpenDocument(IC_Object* object) override;
    // "<instrument>-<sequence>" when the instrument is known, else the
    // sequence's name; "无序列" without a sequence.
    void UpdateTitle() override;
    // Nothing is kept: the mark stays cleared.
    void SetModified() override {}

    const std::string& GetInstrumentGuid() const { return m_instrumentGuid; }
    // Shows the sequence, which must be of the same instrument.
    void ShowSeq(IC_Seq* seq);

private:
    std::string m_instrumentGuid;
};

class ZrArchiveDocs {
public:
    static constexpr int kSeqResource = 104;
    static constexpr int kProcessResource = 103;

    explicit ZrArchiveDocs(QMdiArea* client);
    ~ZrArchiveDocs();
    ZrArchiveDocs(const ZrArchiveDocs&) = delete;
    ZrArchiveDocs& operator=(const ZrArchiveDocs&) = delete;

    // The sequence in the window of its instrument, opened when there is
    // none, else activated and re-targeted. Null when nothing could open.
    CZrICSeqDoc_Archive* ShowSeq(IC_Seq* seq);
    // The sequence window of the sequence's instrument, or null.
    CZrICSeqDoc_Archive* FindSeqDoc(IC_Seq* seq) const;
    CZrSeqTaskReportView* FindSeqTaskView(IC_Seq* seq) const;
    // The chromatogram in the one processing window: re-targeted when open,
    // else opened. Null when nothing could open.
    CZrChromProcessDoc_Archive* ShowChromProcess(IC_Chromatogram* chrom);
    // The processing window, or null.
    CZrChromProcessDoc_Archive* GetProcessDoc() const;
    CZrSplitChildFrame_Process* GetProcessFrame() const;
    // Closes every window (each one agrees).
    void CloseAll();

    CZrMDITemplate* GetSeqTemplate() const { return m_pSeqTemplate; }

private:
    QPointer<QMdiArea> m_pClient;
    std::vector<std::unique_ptr<CZrMDITemplate>> m_templates;
    CZrMDITemplate* m_pSeqTemplate = nullptr;
    CZrMDITemplate* m_pProcessTemplate = nullptr;
};
