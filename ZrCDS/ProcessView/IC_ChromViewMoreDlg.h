#pragma once
// "查看": plots one of the data nodes stored with a chromatogram (its other
// channels besides the detector signal), chosen in a combo box.
#include "ZrCDS/ProcessView/ZrProcessChartController.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/ZrChart/ZrChartPane.h"

class IC_Chromatogram;
class QComboBox;
class ZrInstrument;

class IC_ChromViewMoreDlg : public ZrDialog {
    Q_OBJECT
public:
    // The chromatogram is not owned.
    explicit IC_ChromViewMoreDlg(IC_Chromatogram* chrom, QWidget* parent = nullptr);
    ~IC_ChromViewMoreDlg() override;

    // The chosen node's values onto the chart; nothing without a choice.
    void OnSelNodeChanged();
    // The instrument of the chromatogram's sequence, or null.
    ZrInstrument* GetInstrument();

    QComboBox* GetNodeCombo() const { return m_combo; }
    ZrProcessChartController& GetChartController() { return m_chartController; }

protected:
    BOOL OnInitDialog() override;

private:
    IC_Chromatogram* m_pChrom;
    QComboBox* m_combo;
    ZrProcessChartController m_chartController;
    ZrChartPane m_chartPane;
};
