#pragma once
// The page "噪声&&漂移" of the processing view: the noise of the picked
// noise range by three methods, the drift of the picked drift range, the
// chosen noise method and, on demand, the signal-to-noise table.
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class IC_Chromatogram;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class ZrPeak;

// One row of the signal-to-noise table: one peak.
class ZrNSRecord : public CEditRecord {
public:
    explicit ZrNSRecord(ZrPeak* peak) : m_pPeak(peak) {}
    ZrPeak* m_pPeak;
};

class ZrNoiseDriftReportController : public CEditReportController {
public:
    explicit ZrNoiseDriftReportController(IC_Chromatogram* chrom) : m_pChrom(chrom) {}
    bool InitReport() override;
    bool FillReport() override;

    IC_Chromatogram* m_pChrom;
};

class ZrProcessNoiseDriftWnd : public CSubDlgBase {
    Q_OBJECT
public:
    ZrProcessNoiseDriftWnd(IC_Chromatogram* chrom, QWidget* parent);
    ~ZrProcessNoiseDriftWnd() override;

    void UpdateChrom(IC_Chromatogram* chrom);
    // A picked range in point indices: the noise range when noise is true,
    // else the drift range. Asks the right and a reason before it stores.
    void ReflushNoiseDrift(int start, int end, bool noise);
    void UpdateTime(double noiseStart, double noiseEnd, double driftStart, double driftEnd);
    void UpdateNoise(double sigma6, double pp, double astm);
    void UpdateDrift(double drift);
    void SetNoiseDriftName();
    void SetClickFunc(std::function<void(bool)> fn) { m_clickFunc = std::move(fn); }

    // Control handlers.
    void OnClickNoiseTime();
    void OnClickDriftTime();
    void OnClickPP();
    void OnClickASTM();
    void OnClick6S();
    void OnClickNS();

    IC_Chromatogram* GetChrom() const { return m_pChrom; }
    ZrNoiseDriftReportController* GetReportController() const { return m_pController.get(); }
    CEditReportPane& GetReportPane() { return m_reportPane; }
    bool IsNSShown() const { return m_bShowNS; }

    // The text of a number field: "%.6lf", empty within 1e-7 of zero.
    static QString NumberText(double value);

protected:
    BOOL OnInitDialog() override;

private:
    void BuildTemplate();
    // Stores the noise method after the right and the reason; the boxes
    // then show the stored method.
    void ChooseNoiseMethod(const std::string& name);
    void CheckNoiseMethod();
    double IndexToMinutes(int index) const;

    IC_Chromatogram* m_pChrom;
    QCheckBox* m_pPP = nullptr;
    QCheckBox* m_p6S = nullptr;
    QCheckBox* m_pASTM = nullptr;
    CEditReportPane m_reportPane;
    std::unique_ptr<ZrNoiseDriftReportController> m_pController;
    bool m_bShowNS = false;
    std::function<void(bool)> m_clickFunc;
};
