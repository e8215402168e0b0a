#pragma once
// The summary page of the processing view: the header table over the
// summary table, one compound across every chromatogram of a sequence.
#include <map>
#include <memory>
#include <string>

#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Report/CEditReportPane.h"

class IC_Chromatogram;
class ZrChromSummaryCompoundReportController;
class ZrChromSummaryReportController;

class ZrProcessSummaryWnd : public CSubDlgBase {
    Q_OBJECT
public:
    ZrProcessSummaryWnd(IC_Chromatogram* chrom, QWidget* parent);
    ~ZrProcessSummaryWnd() override;

    void UpdateChrom(IC_Chromatogram* chrom);
    // Makes name the summary compound of both tables.
    void UpdateChromPeak(std::string name);
    ZrChromSummaryReportController* GetSummaryController() const { return m_pSummary.get(); }
    ZrChromSummaryCompoundReportController* GetCompoundController() const { return m_pCompound.get(); }
    CEditReportPane& GetCompoundPane() { return m_compoundPane; }
    CEditReportPane& GetSummaryPane() { return m_summaryPane; }

    // Key of a summary quantity -> its caption; filled on first use on the
    // user-interface thread.
    static std::map<std::wstring, std::wstring>& GetMapColName();

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    IC_Chromatogram* m_pChrom;   // not owned
    CEditReportPane m_compoundPane;
    CEditReportPane m_summaryPane;
    std::unique_ptr<ZrChromSummaryCompoundReportController> m_pCompound;
    std::unique_ptr<ZrChromSummaryReportController> m_pSummary;
};
