#pragma once
// The integration-parameter panel of a chromatogram's processing view: the
// operation table over the chromatogram's own method, background
// subtraction, and saving or opening a library method. Every change
// re-integrates the chromatogram in memory and tells the main window.
#include <functional>
#include <memory>

#include "ZrCDS/ProcessView/IntegralParameter_DlgBase.h"
#include "ZrCDS/ProcessView/ZrIntegralViewTool.h"
#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUI/Report/CEditReportPane.h"

class IC_Chromatogram;
class IC_IntegralopReportController;
class QCheckBox;
class QLineEdit;
class QPushButton;
class ZrEvent;

// To the main window: pick a threshold range (7637) or a timed-integration
// range (7639) on the processing chart; the picked range comes back as
// 7638 or 7640 with the first and the second point index.
inline constexpr UINT WM_PICK_THRESHOLD_RANGE = 7637;
inline constexpr UINT WM_THRESHOLD_RANGE_PICKED = 7638;
inline constexpr UINT WM_PICK_INTEGRAL_RANGE = 7639;
inline constexpr UINT WM_INTEGRAL_RANGE_PICKED = 7640;

class IntegralParameter_DlgProcess : public IntegralParameter_DlgBase {
    Q_OBJECT
public:
    IntegralParameter_DlgProcess(IC_Chromatogram* chrom, QWidget* parent);
    ~IntegralParameter_DlgProcess() override;

    void SetProcessFunc(std::function<void()> func) { m_processFunc = std::move(func); }
    IC_Chromatogram* GetCurChrom() const { return m_pChrom; }
    void UpdateChrom(IC_Chromatogram* chrom);
    // The operation table shows the method anew (after a batch integration).
    void FlushIntegral();
    // A range picked on the chart (point indexes, either order): timed 0
    // makes the noise threshold of the range the minimum peak height,
    // timed 1 adds an integration window over the range.
    void ReflushThreshold(int start, int end, int timed);

    void OnSel();
    void OnCheckEraseBaseLine();
    void OnSave();
    void OnOpen();
    // Ask the main window for a range pick on the chart.
    void OnPickThreshold();
    void OnPickIntegral();

    IC_IntegralopReportController* GetTable() const { return m_pTable.get(); }
    CEditReportPane& GetTablePane() { return m_tablePane; }
    IC_Chromatogram* GetBaseLineChrom() const { return m_pBaseLineChrom; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void OnOpCmd(ZrEvent* event);
    // Runs the owner's callback before a change of the method: the window
    // marks the chromatogram unsaved first.
    void Changing();
    // Integrates in memory, runs the owner's callback, posts WM_INTEGRAL_DONE.
    void ReIntegral(bool rebuildSeries);
    void FlushBaseLine();
    void SetBaseLine(const std::string& guid);
    void Record(const std::string& content, const std::string& reason = std::string());

    IC_Chromatogram* m_pChrom;                 // not owned
    IC_Chromatogram* m_pBaseLineChrom = nullptr;  // not owned
    std::unique_ptr<IC_IntegralopReportController> m_pTable;
    CEditReportPane m_tablePane;
    integralview::OpCmdListening m_listener;
    std::function<void()> m_processFunc;
    QCheckBox* m_chkErase = nullptr;
    QLineEdit* m_editBaseLine = nullptr;
    QPushButton* m_btnSel = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnOpen = nullptr;
    QPushButton* m_btnPickThreshold = nullptr;
    QPushButton* m_btnPickIntegral = nullptr;
};
