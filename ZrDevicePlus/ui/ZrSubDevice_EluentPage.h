/*
 * Divides the work between a controller for the table, a controller for the curve and the page
 * that owns them both. The two controllers do not know each other: the page listens to the table
 * through m_onChanged and hands a copy of the rows to the chart. The method receives the edits
 * when Done is called.
 */
#pragma once
// The eluent generator's page of the analysis-method editor: isocratic
// concentration or a gradient table of up to 20 timed concentrations with
// its curve beside it.
#include <QString>
#include <functional>

#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/ui/ZrMethodPropertyBaseDlg.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/ZrChart/ZrChartControlController.h"
#include "ZrUI/ZrChart/ZrChartPane.h"

class CEditNumber;
struct ColumnTimeConc;

// Controller of the gradient table: "选择", "时间(min)", "浓度(mM)".
class ZrEluentReportController : public CEditReportController {
public:
    // The message in OnNew spells out 20 as text, so it has to change together with this value.
    static constexpr int kMaxRows = 20;

    explicit ZrEluentReportController(ZrMethod_Eluent* method) : m_pMethod(method) {}

    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    void OnReportSelChanged(int row) override { (void)row; }
    void OnItemValueChanged(NMHDR* notify, LRESULT* result) override;

    bool OnNew();
    bool OnDel();
    // Whether the table is a valid gradient; shows why not.
    bool Check();
    void GetGradParam(GradParam& table);
    void SetGradParam(const std::vector<ColumnTimeConc>& rows);

    // May stay empty; it is tested before each call.
    std::function<void()> m_onChanged;

private:
    // Adds the row without redrawing, so a caller can add several and call Redraw once.
    void AddRow(bool selected, double time, double conc, bool limited);
    void Redraw();

    // May be null, in which case FillReport adds no rows.
    ZrMethod_Eluent* m_pMethod;
};

// The gradient curve: the selected rows as (time, concentration).
class ZrEluentChartController : public ZrChartControlController {
public:
    explicit ZrEluentChartController(const GradParam& table);

    void GetAxisTitle(QString& x, QString& y) override;
    QString GetTitle() override { return QStringLiteral("梯度曲线图"); }
    ZrChartSeries* CreateSeries() override;
    void InitDiagram() override;
    void AddPoints();
    void UpdateGradParam(const GradParam& table);
    const GradParam& GetGrad() const { return m_grad; }

private:
    // The chart's own copy, so edits in the table do not show until UpdateGradParam is called.
    GradParam m_grad;
};

class ZrSubDevice_EluentPage : public ZrMethodPropertyBaseDlg {
    Q_OBJECT
public:
    explicit ZrSubDevice_EluentPage(QWidget* parent = nullptr);
    ~ZrSubDevice_EluentPage() override;

    bool Check() override;
    bool Done() override;
    void Flush() override;
    bool SyncChromColumnInfo(ZrColumnInfo* column) override;
    void SetGradVisible(bool visible);
    void OnClickEqual();
    void OnClickGrad();
    void OnFlush();

    ZrEluentReportController* GetReportController() const { return m_pReportController; }
    ZrEluentChartController* GetChartController() const { return m_pChartController; }
    CEditReportPane& GetReportPane() { return m_reportPane; }
    CEditNumber* GetConcEdit() const { return m_concEdit; }

protected:
    BOOL OnInitDialog() override;
    // Called from OnInitDialog, not the constructor, so an override in a derived page takes
    // effect. The page deletes the object returned.
    virtual ZrEluentReportController* CreateReportController();

private:
    ZrMethod_Eluent* Eluent() const;

    CEditNumber* m_concEdit = nullptr;
    ZrChartPane_Image m_chartPane;
    CEditReportPane m_reportPane;
    // Both controllers are null until OnInitDialog and are deleted by the destructor.
    ZrEluentChartController* m_pChartController = nullptr;
    ZrEluentReportController* m_pReportController = nullptr;
};
