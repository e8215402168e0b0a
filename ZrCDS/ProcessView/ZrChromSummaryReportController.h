#pragma once
// The summary table: one row per chromatogram of the current
// chromatogram's sequence, the summary compound's quantities in columns.
// Its rows are loaded by its own ZrSummaryThread and added on the
// user-interface thread as the main window hands each WM_SUMMARY_RECORD to
// AddSummaryRecord.
//
// Threads: everything here runs on the user-interface thread except what
// the loader reads: m_loadState (atomic, written by exchange on both sides),
// the load request (sequence and generation) and the load's list generation
// under m_requestLock, and the message window, fixed at construction.
#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZrCDS/ProcessView/ZrSummaryColumns.h"
#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

class IC_Chromatogram;
class IC_ChromatogramMgr;
class ZrPeakResult;
class ZrSummaryThread;

class ZrChromSummaryReportController : public CEditReportController {
public:
    // Values of the load state word.
    enum LoadState : int32_t {
        Initial = 0,
        Loading = 1,
        Stopping = 2,
        Requested = 3,
        Loaded = 4,
    };

    explicit ZrChromSummaryReportController(IC_Chromatogram* chrom);
    ~ZrChromSummaryReportController() override;
    ZrChromSummaryReportController(const ZrChromSummaryReportController&) = delete;
    ZrChromSummaryReportController& operator=(const ZrChromSummaryReportController&) = delete;

    bool InitReport() override;
    // Asks the loader for the rows; makes none itself.
    bool FillReport() override;
    void ReFreshReport() override;
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;

    std::vector<CRecordItemInfo> GetColItemInfo(bool twoLine);
    // One row for chrom; lParam of WM_SUMMARY_RECORD (position 2: the last
    // row of a load). Rows of a load abandoned since are dropped. So is a
    // row whose load took its chromatogram from a list read again since
    // (chrom may be freed: it is not read); the rows are then loaded anew
    // from the new list.
    void AddSummaryRecord(IC_Chromatogram* chrom, LPARAM position);
    bool RClickCopy(CXTPReportRow* row);
    // The text the copy puts on the clipboard.
    QString GetCopyText();
    bool SetColVisible(int pos, CXTPReportColumn* column);
    void SummaryExport();
    void UpdateChrom(IC_Chromatogram* chrom);
    void UpdateChromPeak(std::string name);
    void SetChecks();
    std::string GetHeaders();
    void SaveHeaders(std::string headers);
    void ResizeColumnWidth(int index, int width);
    std::string GetSummaryName() const { return m_summaryName; }
    IC_Chromatogram* GetChrom() const { return m_pChrom; }

    // For the loader: takes a pending request (state 3 -> 1) with its
    // sequence and generation; false when none is pending.
    bool TakeLoadRequest(std::string& seqGuid, unsigned& generation);
    // For the loader, before it posts a row of the load: the chromatogram
    // list's generation its chromatograms are taken from.
    void SetLoadList(unsigned generation, unsigned listGeneration);
    HWND GetMessageWnd() const { return m_hWnd; }

    std::atomic<int32_t> m_loadState{Initial};

private:
    std::string GetSummaryPeakName();
    unsigned LoadListGeneration();
    // Drops every row and asks for the rows of the list as it now stands.
    void LoadRowsAnew(IC_ChromatogramMgr* mgr);
    void PopulateLater();
    void FocusCurrentChrom();

    summarycols::Flags m_checks{};
    IC_Chromatogram* m_pChrom;   // not owned
    std::string m_summaryName;
    std::mutex m_requestLock;    // guards the four below
    std::string m_requestSeq;
    unsigned m_generation = 0;   // written on the user-interface thread only
    unsigned m_loadList = 0;     // the list generation of m_generation's load
    HWND m_hWnd = nullptr;
    // Rows added since the grid was last populated, and the owner of the
    // timer that populates it (gone with the controller).
    bool m_populatePending = false;
    std::unique_ptr<QObject> m_timerOwner;
    std::unique_ptr<ZrSummaryThread> m_pThread;
};

// One row: a chromatogram and its result for the summary compound.
class ZrChromSummaryRecord : public CEditRecord {
public:
    explicit ZrChromSummaryRecord(IC_Chromatogram* chrom);
    ~ZrChromSummaryRecord() override;
    QString GetFieldText(const QString& key) override;
    void SetPeakResult(std::unique_ptr<ZrPeakResult> result);
    IC_Chromatogram* GetChrom() const { return m_pChrom; }

private:
    IC_Chromatogram* m_pChrom;   // not owned
    std::unique_ptr<ZrPeakResult> m_pResult;
};
