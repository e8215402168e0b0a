#pragma once
// The chromatogram list of the current project: one row per sequence, under
// it one row per finished chromatogram; opens, previews, renames and deletes
// chromatograms and hands the selection to the batch, suitability and
// overlay actions. Runs on the user-interface thread.
#include <functional>
#include <string>
#include <vector>

#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

class IC_Chromatogram;
class IC_Seq;
class ZrChromQueryInfo;

class ZrSeqRecord : public CEditRecord {
public:
    // With fill set the row lists the sequence's chromatograms itself;
    // otherwise the given ones, in their order.
    ZrSeqRecord(IC_Seq* seq, bool fill, const std::vector<IC_Chromatogram*>& chroms = {});
    IC_Seq* m_pSeq;
    // A row of the whole project's list: its name spans both columns.
    bool m_bFill;
};

class ZrAllChromRecord : public CEditRecord {
public:
    explicit ZrAllChromRecord(IC_Chromatogram* chrom);
    IC_Chromatogram* m_pChrom;
};

class ZrAllChromReportController : public CEditReportController {
public:
    using ChromFunc = std::function<void(IC_Chromatogram*)>;
    using ListFunc = std::function<void(std::vector<IC_Chromatogram*>&)>;
    static constexpr int ID_SEARCH = 111;
    static constexpr int ID_SYNC = 112;

    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;
    void OnReportSelChanged(int row) override;
    void OnReportGetItemMetrics(NMHDR* notify, LRESULT* result) override;

    void Query(ZrChromQueryInfo* info);
    void QueryAll();
    // Adds the rows of the chromatograms finished since the list was made,
    // as it was made (the whole project or the last query), in its order.
    // The rows it has stay, with the expanded sequences, the selection and
    // the focused row.
    void AddNewChroms();
    void OnSearch();
    virtual void OnSync();
    void OpenChrom(IC_Chromatogram* chrom);
    void GetSelChrom(std::vector<IC_Chromatogram*>& out);
    static void GetChromsBySep(const std::vector<IC_Chromatogram*>& found, std::vector<IC_Chromatogram*>& out,
                               const std::string& seqGuid);
    static bool IsSeqRecord(CXTPReportRecord* record);
    static bool IsChromRecord(CXTPReportRecord* record);

    bool Batch(CXTPReportRow* row);
    bool BatchIngtegral(CXTPReportRow* row);
    bool BatchCalibrate(CXTPReportRow* row);
    bool BatchSST(CXTPReportRow* row);
    bool BatchPrint(CXTPReportRow* row);
    bool BatchOverLap(CXTPReportRow* row);
    bool RanemChrom(CXTPReportRow* row);
    bool DeleteChrom(CXTPReportRow* row);

    IC_Chromatogram* GetOpenChrom() const { return m_pOpenChrom; }

    ChromFunc m_cbChoose;
    ChromFunc m_cbDblClk;
    ChromFunc m_cbSelect;
    ListFunc m_cbSST;
    ListFunc m_cbOverLap;
    std::function<void()> m_cbSearch;

protected:
    // One expandable row per sequence with its chromatograms, the name
    // spanning both columns.
    void AddSeqRows(const std::vector<IC_Seq*>& seqs);

    // A double click refuses to leave an open chromatogram with unsaved
    // changes.
    bool m_bRefuseUnsaved = true;
    // Nothing open: the chromatogram manager drops the list it was of.
    void ForgetOpenChrom() { m_pOpenChrom = nullptr; }

private:
    // The current project's sequences, highest row id first.
    static bool ProjectSeqs(std::vector<IC_Seq*>& seqs);
    // The chromatogram rows of the selection, in selection order.
    std::vector<ZrAllChromRecord*> SelectedChromRecords();
    // Rows made anew from the records, with the expanded sequences, the
    // merged sequence names, the selection, the focused row and the scroll
    // position kept.
    void Repopulate();

    IC_Chromatogram* m_pOpenChrom = nullptr;
    // The query the list shows (the chromatogram manager's); null while it
    // shows the whole project.
    ZrChromQueryInfo* m_pShownQuery = nullptr;
};
