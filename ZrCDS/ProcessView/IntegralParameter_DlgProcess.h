#pragma once
// The integration-parameter panel of a chromatogram's processing view: the
// operation table over the chromatogram's own method, background
// subtraction, and saving or opening a library method. Every change
// re-integrates the chromatogram in memory and tells the main window.
#include <functional>
#include <memory>

#include "ZrCDS/ProcessView/IntegralParameter_DlgBase.h"
#include "ZrCDS/ProcessView/ZrIntegralViewTool.h"
#include "ZrUI/Report/CEditReportPane.h"

class IC_Chromatogram;
class IC_IntegralopReportController;
class QCheckBox;
class QLineEdit;
class QPushButton;
class ZrEvent;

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

    void OnSel();
    void OnCheckEraseBaseLine();
    void OnSave();
    void OnOpen();

    IC_IntegralopReportController* GetTable() const { return m_pTable.get(); }
    CEditReportPane& GetTablePane() { return m_tablePane; }
    IC_Chromatogram* GetBaseLineChrom() const { return m_pBaseLineChrom; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void OnOpCmd(ZrEvent* event);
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
};
