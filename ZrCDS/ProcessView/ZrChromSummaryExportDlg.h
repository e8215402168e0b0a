#pragma once
// "汇总导出pdf": chromatograms of the current chromatogram's sequence and
// compounds of its calibration to choose from, the output table built from
// the choice, and the export of that table as a PDF report.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class QCheckBox;
class IC_Chromatogram;
class ZrChromSummaryReportController;
class ZrCompoundInfo;
class ZrSummaryExportReportController;
struct ZrSummaryGrid;

// A list with a check box in the first cell of every row and the tool
// buttons "全选" and "反选"; every change of the choice calls m_onChanged.
class ZrExportListController : public CEditReportController {
public:
    static constexpr int ID_ALL = 111;
    static constexpr int ID_INVERT = 222;

    explicit ZrExportListController(IC_Chromatogram* chrom) : m_pChrom(chrom) {}
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    void OnReportCheckItem(NMHDR* notify) override;
    // Checks every row (all) or inverts every row's check.
    void CheckRows(bool all);

    std::function<void()> m_onChanged;

protected:
    // Records of type T whose first cell is checked, in row order.
    template <class T>
    std::vector<T*> Checked() const
    {
        std::vector<T*> out;
        CXTPReportRecords* rows = m_pReport != nullptr ? m_pReport->GetRecords() : nullptr;
        for (int i = 0; rows != nullptr && i < rows->GetCount(); ++i)
            if (auto* rec = dynamic_cast<T*>(rows->GetAt(i)); rec != nullptr && rec->GetItem(0)->IsChecked())
                out.push_back(rec);
        return out;
    }

    IC_Chromatogram* m_pChrom;   // not owned
};

class CChromSummaryExportRecord : public CEditRecord {
public:
    explicit CChromSummaryExportRecord(IC_Chromatogram* chrom) : m_pChrom(chrom) {}
    IC_Chromatogram* m_pChrom;   // not owned
};

class ZrChromSummaryExportReportController : public ZrExportListController {
public:
    using ZrExportListController::ZrExportListController;
    bool InitReport() override;
    bool FillReport() override;
    std::vector<IC_Chromatogram*> GetCheckedChroms() const;
};

class CCompoundExportRecord : public CEditRecord {
public:
    explicit CCompoundExportRecord(ZrCompoundInfo* compound) : m_pCompound(compound) {}
    ZrCompoundInfo* m_pCompound;   // not owned
};

class ZrCompoundExportReportController : public ZrExportListController {
public:
    using ZrExportListController::ZrExportListController;
    bool InitReport() override;
    bool FillReport() override;
    std::vector<ZrCompoundInfo*> GetCheckedCompounds() const;
};

class ZrChromSummaryExportDlg : public ZrDialog {
    Q_OBJECT
public:
    ZrChromSummaryExportDlg(IC_Chromatogram* chrom, ZrChromSummaryReportController* summary);
    ~ZrChromSummaryExportDlg() override;

    bool GetCheckSummary() const;
    void OnBnClickedCheckMerge();
    // Writes the output table as a PDF report to path and tells the user
    // how it went; true when the file is there.
    bool Export(const std::string& path);
    // The output table as the report reads it.
    void GetGrid(ZrSummaryGrid& grid);

    ZrChromSummaryReportController* GetSummaryController() const { return m_pSummary; }
    ZrChromSummaryExportReportController* GetChromController() const { return m_pChroms.get(); }
    ZrCompoundExportReportController* GetCompoundController() const { return m_pCompounds.get(); }
    ZrSummaryExportReportController* GetOutputController() const { return m_pOutput.get(); }
    CEditReportPane& GetOutputPane() { return m_outputPane; }
    QCheckBox* GetMergeBox() const { return m_pMerge; }

    // Asks for the target file with the proposed name; empty when
    // cancelled. A save-file dialog unless replaced.
    std::function<QString(const QString& proposed)> m_choosePath;

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    IC_Chromatogram* m_pChrom;                      // not owned
    ZrChromSummaryReportController* m_pSummary;     // not owned
    QCheckBox* m_pMerge = nullptr;
    CEditReportPane m_chromPane;
    CEditReportPane m_compoundPane;
    CEditReportPane m_outputPane;
    std::unique_ptr<ZrChromSummaryExportReportController> m_pChroms;
    std::unique_ptr<ZrCompoundExportReportController> m_pCompounds;
    std::unique_ptr<ZrSummaryExportReportController> m_pOutput;
};
