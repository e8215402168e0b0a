#pragma once
// "选择谱图": the chromatograms of one sequence, one to subtract as the
// background of another.
#include <string>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class IC_Chromatogram;

class ZrSelBaseLineChromRecord : public CEditRecord {
public:
    explicit ZrSelBaseLineChromRecord(IC_Chromatogram* chrom);
    IC_Chromatogram* m_pChrom;  // the manager's
};

class ZrSelBaseLineChromController : public CEditReportController {
public:
    explicit ZrSelBaseLineChromController(const std::string& seqGuid) : m_seqGuid(seqGuid) {}
    bool InitReport() override;
    bool FillReport() override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;

    std::function<void()> m_onDblClk;

private:
    std::string m_seqGuid;
};

class IC_SelBaseLineChromDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit IC_SelBaseLineChromDlg(const std::string& seqGuid, QWidget* parent = nullptr);

    // The chromatogram of the focused row, or null.
    IC_Chromatogram* GetSelChrom();
    CEditReportPane& GetPane() { return m_pane; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    ZrSelBaseLineChromController m_controller;
    CEditReportPane m_pane;
};
