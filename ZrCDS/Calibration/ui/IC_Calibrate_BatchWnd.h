#pragma once
// "批处理校准": quantifies the listed chromatograms against one chosen
// calibration method, shown read-only beside the list.
#include <memory>
#include <vector>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class CZrCalibrateView;
class IC_CalibrateData;
class IC_Chromatogram;
class QComboBox;

class ZrBatchCalibrateChromReportController : public CEditReportController {
public:
    static constexpr int ID_ADD = 111;
    static constexpr int ID_DELETE = 112;

    explicit ZrBatchCalibrateChromReportController(const std::vector<IC_Chromatogram*>& chroms) : m_chroms(chroms) {}
    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;

    // What "增加谱图" does with the chromatograms the user chose: appends
    // those not yet listed (same GUID) and refills.
    void AddChroms(const std::vector<IC_Chromatogram*>& chosen);
    void OnDelete();

    std::vector<IC_Chromatogram*> m_chroms;
};

class ZrChromCalibrateRecord : public CEditRecord {
public:
    explicit ZrChromCalibrateRecord(IC_Chromatogram* chrom) : m_pChrom(chrom) {}
    IC_Chromatogram* m_pChrom;
};

class IC_Calibrate_BatchWnd : public ZrDialog {
    Q_OBJECT
public:
    IC_Calibrate_BatchWnd(std::vector<IC_Chromatogram*>& chroms, QWidget* parent);
    ~IC_Calibrate_BatchWnd() override;

    virtual void Flush();
    void OnSelChanged();
    void OnClickCalc();
    IC_CalibrateData* GetCurCalibrateData() const { return m_pData; }
    ZrBatchCalibrateChromReportController* GetController() const { return m_pController.get(); }
    CZrCalibrateView* GetView() const { return m_pView.get(); }
    QComboBox* GetCombo() const { return m_cmb; }
    CEditReportPane& GetPane() { return m_pane; }
    const std::vector<IC_Chromatogram*>& GetChroms() const { return m_chroms; }

protected:
    BOOL OnInitDialog() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    std::vector<IC_Chromatogram*> m_chroms;
    IC_CalibrateData* m_pData = nullptr;
    QComboBox* m_cmb;
    CEditReportPane m_pane;
    std::unique_ptr<ZrBatchCalibrateChromReportController> m_pController;
    std::unique_ptr<CZrCalibrateView> m_pView;
};

// Fills a method list with every calibration, newest first; answers the
// index of the item whose calibration has the GUID, -1 when none.
int FillCalibrateCombo(QComboBox* combo, const std::string& guid);
