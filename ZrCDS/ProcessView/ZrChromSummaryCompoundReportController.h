#pragma once
// The header table above the summary table: the column captions and one
// row with the summary compound's name over every quantity. Its column
// menu "选择列" shows and hides columns in both tables and stores the
// choice; resizing one of its columns resizes the same column below.
#include <functional>
#include <string>
#include <vector>

#include "ZrCDS/ProcessView/ZrSummaryColumns.h"
#include "ZrUI/Report/CEditReportController.h"

class IC_Chromatogram;
class ZrChromSummaryReportController;

class ZrChromSummaryCompoundReportController : public CEditReportController {
public:
    explicit ZrChromSummaryCompoundReportController(IC_Chromatogram* chrom);

    bool InitReport() override;
    bool FillReport() override;
    bool CreateColumnRClickMenus(QMenu& menu, CXTPReportColumn* column) override;
    void OnReportColumnWidthChanged(NMHDR* notify, LRESULT* result) override;

    std::vector<CRecordItemInfo> GetColItemInfo(bool twoLine);
    // Toggles catalogue entry pos + 1, stores the choice, then calls the
    // column-visibility callback with the same arguments.
    bool SetColVisible(int pos, CXTPReportColumn* column);
    void UpdateChrom(IC_Chromatogram* chrom);
    void UpdateChromPeak(std::string name);
    void SetChecks();
    std::string GetHeaders();
    void SaveHeaders(std::string headers);
    std::string GetSummaryName() const { return m_summaryName; }
    std::string GetSummaryPeakName();
    void SetSummaryController(ZrChromSummaryReportController* summary) { m_pSummary = summary; }

    std::function<bool(int, CXTPReportColumn*)> m_colVisibleFunc;

private:
    summarycols::Flags m_checks{};
    std::string m_summaryName;
    IC_Chromatogram* m_pChrom;                       // not owned
    CXTPReportRecord* m_pRecord = nullptr;           // the grid's
    bool m_bColumnsBuilt = false;
    ZrChromSummaryReportController* m_pSummary = nullptr;   // not owned
};
