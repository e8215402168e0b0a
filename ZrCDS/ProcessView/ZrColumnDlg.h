#pragma once
// "虚拟色谱柱": predicts the separation of chosen compounds on a column of
// the column library at an eluent concentration, from the library's
// measured rows (a least-squares line per quantity against the eluent
// concentration), as a table and as Gaussian peaks on a chart.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "ZrUI/CheckList/CCheckListPane.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/ZrChart/ZrChartControlController.h"
#include "ZrUI/ZrChart/ZrChartPane.h"
#include "ZrUI/ZrChart/ZrChromScaleCommand.h"

class CEditNumber;
class QCPItemText;
class QComboBox;
class QLineEdit;
class QRadioButton;
struct tagZrVirtualCompuund;

// One predicted peak.
struct ZrVirtualCompoundInfo {
    QString Name;
    double RetentionTime = 0;
    double Height = 0;
    double HalfWidth = 0;
};

class CTestColumnRecord : public CEditRecord {
public:
    explicit CTestColumnRecord(ZrVirtualCompoundInfo* info) : m_pInfo(info) {}
    ZrVirtualCompoundInfo* m_pInfo;
};

// The table of predicted peaks; owns them.
class ZrVirtualCompoundController : public CEditReportController {
public:
    ZrVirtualCompoundController() = default;
    ~ZrVirtualCompoundController() override;
    bool InitReport() override;
    bool FillReport() override;

    // Empties the list (deleting the peaks).
    void Clear();
    // Takes the peak and keeps the list sorted by retention time.
    void Add(ZrVirtualCompoundInfo* info);
    const std::vector<ZrVirtualCompoundInfo*>& GetInfos() const { return m_infos; }

private:
    std::vector<ZrVirtualCompoundInfo*> m_infos;
};

// The compounds of one column of one kind (0 anion, 1 cation).
class CCheckListControllerCompound : public CCheckListController {
public:
    bool FillList() override;

    std::string m_strColumnName;
    int m_nType = 0;
};

// A label at a simulated peak's apex.
struct ZrVirtualPeakLabel {
    int PointIndex = 0;
    double Time = 0;
    double Value = 0;
    QString Text;
    double RetentionTime = 0;
    int Number = 0;
    int Direction = 90;
};

class ZrVirtualColumnChartController : public ZrChartControlController {
public:
    static constexpr int kPointsPerMinute = 300;

    ZrVirtualColumnChartController();
    ~ZrVirtualColumnChartController() override;

    ZrChartSeries* CreateSeries() override;
    QString GetYTitle() override { return QStringLiteral("μS/cm"); }
    void ScaleCmd(QPoint start, QPoint end) override;
    void UnScaleCmd() override;

    // The predicted peaks drawn (not owned).
    ZrVirtualCompoundController* m_pSource = nullptr;
    const std::vector<ZrVirtualPeakLabel>& GetLabels() const { return m_labels; }

private:
    void ApplyScale(ZrChromScaleMementoState* state);
    void DrawLabels();

    ZrChromScaleStack m_stack;
    ZrChromScaleCommand m_scale;
    std::vector<ZrVirtualPeakLabel> m_labels;
    std::vector<QCPItemText*> m_labelItems;
};

class ZrColumnDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrColumnDlg(QWidget* parent = nullptr);
    ~ZrColumnDlg() override;

    void FillColumnName(int kind);
    void OnClickedAC();
    void OnClickedCC();
    void OnSelColumnChanged();
    void OnBnClickedTnVirtual();
    static void GetColumnNames(const std::vector<tagZrVirtualCompuund*>& records, std::vector<std::string>& names);
    std::string GetColumnName() const;
    void RefrshMobile();
    // The predicted peak at the concentration; null for fewer than two
    // records. The caller owns it.
    static ZrVirtualCompoundInfo* GetCompoundInfoByEluentConc(const std::vector<tagZrVirtualCompuund*>& records,
                                                              double concentration);

    ZrVirtualCompoundController* GetResultController() { return &m_resultController; }
    ZrVirtualColumnChartController* GetChartController() { return &m_chartController; }
    CCheckListPane& GetCheckListPane() { return m_checkPane; }
    QComboBox* GetCombo() const { return m_combo; }
    CEditNumber* GetConcentration() const { return m_concentration; }

protected:
    BOOL OnInitDialog() override;

private:
    const std::vector<tagZrVirtualCompuund*>& Records() const;

    ZrChartPane m_chartPane;
    ZrVirtualColumnChartController m_chartController;
    CEditReportPane m_resultPane;
    ZrVirtualCompoundController m_resultController;
    QComboBox* m_combo = nullptr;
    CEditNumber* m_flow = nullptr;
    CEditNumber* m_temp = nullptr;
    CEditNumber* m_injectVol = nullptr;
    CEditNumber* m_concentration = nullptr;
    QLineEdit* m_mobile = nullptr;
    QRadioButton* m_anion = nullptr;
    QRadioButton* m_cation = nullptr;
    CCheckListPane m_checkPane;
    CCheckListControllerCompound m_checkController;
    std::vector<std::string> m_anionColumns;
    std::vector<std::string> m_cationColumns;
    int m_nType = 0;
};
