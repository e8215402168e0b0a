#pragma once
// The page "结果表" of the processing view: one row per peak of the
// chromatogram and one per calibrated compound not found, with the columns
// and decimals the user chose ("processSetInfo.ini", section "ProcessView").
#include <QObject>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"

class IC_Chromatogram;
class ZrPeakResult;

// One grid row: the field texts of its result.
class ZrChromResultRecord : public CEditRecord {
public:
    explicit ZrChromResultRecord(ZrPeakResult* result) : m_pResult(result) {}
    QString GetFieldText(const QString& fieldName) override;
    ZrPeakResult* m_pResult;
};

class ZrChromResultReportController : public CEditReportController {
public:
    static constexpr int kColumns = 23;
    static constexpr int kIstdVolColumn = 18;

    explicit ZrChromResultReportController(IC_Chromatogram* chrom);
    ~ZrChromResultReportController() override;

    bool InitReport() override;
    bool InitReport_Config(int first);
    std::vector<CRecordItemInfo> GetColItemInfo();
    bool FillReport() override;
    void UpdateChrom(IC_Chromatogram* chrom);
    // A typed 内标量 (0 or more): its reason is asked, then it is stored on
    // its peak with its change record, or the cell shows the stored value
    // again. Inside Qt's commit the reason is asked once the editor is
    // closed, posted to the grid (a command ending the editors runs it at
    // once).
    void OnItemValueChanged(NMHDR* notify, LRESULT* result) override;
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;
    bool CreateColumnRClickMenus(QMenu& menu, CXTPReportColumn* column) override;
    bool OnCopy() override;

    // Menu actions.
    bool SetShowCaliPeak(CXTPReportRow* row);
    bool RClickForceName(CXTPReportRow* row);
    bool SetColVisible(int index, CXTPReportColumn* column);
    bool SetCol(CXTPReportColumn* column);

    // Hand an edit to the chromatogram, with the reason the user gave; a
    // negative 内标量 is not taken.
    void UpdatePeakIstdvol(double retentionTime, double volume, const std::string& reason);
    void UpdatePeakForceName(double retentionTime, const std::string& name, const std::string& reason);

    std::string GetHeaders() const;
    std::string GetDecimals() const;
    void SaveHeaders(const std::string& headers);
    void SaveDecimals(const std::string& decimals);
    void SetChecks();
    void SetDecimals();

    IC_Chromatogram* GetChrom() const { return m_pChrom; }
    bool IsShowCaliPeak() const { return m_bShowCaliPeak; }
    const std::vector<ZrPeakResult*>& GetResults() const { return m_results; }
    const std::string& GetIniPath() const { return m_strIniPath; }

    std::array<bool, kColumns> m_checks{};
    std::array<int, kColumns> m_decimals{};

private:
    // A 内标量 taken by its cell whose reason is not yet asked.
    struct PendingIstdVol {
        IC_Chromatogram* chrom;
        double retentionTime;
        double old;
        double volume;
    };
    void AskPendingIstdVol();
    void GetChromTableFromPeak();
    void ClearResults();
    ZrPeakResult* ResultOf(CXTPReportRow* row) const;

    IC_Chromatogram* m_pChrom;
    std::vector<ZrPeakResult*> m_results;
    bool m_bShowCaliPeak = false;
    std::string m_strIniPath;
    std::optional<PendingIstdVol> m_pending;
    QObject m_guard;   // a reason asked later goes with the controller
};
