#pragma once
// "批处理": one action over a list of chromatograms at once: a display
// range, an integration with one method, a quantitation with one
// calibration, printing or PDF export with one template.
#include <functional>
#include <vector>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class CEditNumber;
class IC_CalibrateData;
class IC_Chromatogram;
class IntegralInfo;
class QCheckBox;
class QComboBox;
class ZrPrintTemplate;

class IC_ChromBatchRecord : public CEditRecord {
public:
    explicit IC_ChromBatchRecord(IC_Chromatogram* chrom) : m_pChrom(chrom) {}
    IC_Chromatogram* m_pChrom;
};

class IC_ChromBatchReportController : public CEditReportController {
public:
    static constexpr int ID_ADD = 111;
    static constexpr int ID_DEL = 112;

    IC_ChromBatchReportController(const std::vector<IC_Chromatogram*>& list,
                                  std::function<void(IC_Chromatogram*)> onChrom);
    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    void OnReportSelChanged(int) override {}
    // "增加谱图" and "删除谱图".
    void OnAdd();
    void OnDelete();

    std::vector<IC_Chromatogram*>& GetChroms() { return m_chroms; }
    std::function<void()> m_onListChanged;

private:
    std::vector<IC_Chromatogram*> m_chroms;
    std::function<void(IC_Chromatogram*)> m_onChrom;
};

class IC_ChromBatchDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit IC_ChromBatchDlg(const std::vector<IC_Chromatogram*>& list, QWidget* parent = nullptr);
    ~IC_ChromBatchDlg() override;

    void OnSetRange();
    void OnIntegral();
    void OnCalibrate();
    void OnExport();
    void OnPrint();

    IC_ChromBatchReportController* GetController() const { return m_pController; }
    CEditReportPane& GetPane() { return m_pane; }
    IntegralInfo* GetChosenIntegral() const { return m_pIntegral; }
    IC_CalibrateData* GetChosenCalibrate() const { return m_pCalibrate; }
    ZrPrintTemplate* GetChosenTemplate() const { return m_pTemplate; }

protected:
    BOOL OnInitDialog() override;

private:
    void FillCalibrates();
    // The template and a chromatogram are there; else a message.
    bool ReadyToPrint();
    // Names the chromatograms whose store was refused after text; none: nothing.
    void TellRefused(const QString& text, const std::vector<std::string>& names);

    std::vector<IC_Chromatogram*> m_chroms;
    IC_Chromatogram* m_pFirst = nullptr;
    CEditReportPane m_pane;
    IC_ChromBatchReportController* m_pController;
    IntegralInfo* m_pIntegral = nullptr;
    IC_CalibrateData* m_pCalibrate = nullptr;
    ZrPrintTemplate* m_pTemplate = nullptr;
    QComboBox* m_cmbIntegral;
    QComboBox* m_cmbCalibrate;
    QComboBox* m_cmbTemplate;
    QComboBox* m_cmbPerPage;
    QCheckBox* m_merge;
    QCheckBox* m_imagesOnly;
    CEditNumber* m_maxY;
    CEditNumber* m_minY;
    CEditNumber* m_maxX;
    CEditNumber* m_minX;
};
