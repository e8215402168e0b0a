/*
 * Keeps a chromatogram and a calibration as plain pointers which the page does not delete.
 * UpdateChrom or a choice in the combo box replaces them, and the view, which the page does own,
 * is given the new calibration.
 */
#pragma once
// The calibration page of the chromatogram processing view: quantifies the
// processed chromatogram with a chosen method, shown read-only below.
#include <memory>

#include "ZrUI/Pane/CSubDlgBase.h"

class CZrCalibrateView;
class IC_CalibrateData;
class IC_Chromatogram;
class QCheckBox;
class QComboBox;

class IC_Calibrate_ProcessWnd : public CSubDlgBase {
    Q_OBJECT
public:
    IC_Calibrate_ProcessWnd(IC_Chromatogram* chrom, QWidget* parent);
    ~IC_Calibrate_ProcessWnd() override;

    void Flush() override;
    void UpdateChrom(IC_Chromatogram* chrom);
    void OnClickCalc();
    void OnClickCalcStd();
    void OnClickComboxChoose();
    void OnSelChanged();
    IC_CalibrateData* GetCurCalibrateData() const { return m_pData; }
    CZrCalibrateView* GetView() const { return m_pView.get(); }
    QComboBox* GetCombo() const { return m_cmb; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    IC_Chromatogram* m_pChrom;
    // Null while no method is chosen; OnClickCalc then does nothing.
    IC_CalibrateData* m_pData = nullptr;
    QComboBox* m_cmb;
    QCheckBox* m_chkStd;
    // Null until OnInitDialog creates it.
    std::unique_ptr<CZrCalibrateView> m_pView;
};
