/*
 * Declares the batch dialog, the controller of its chromatogram list and the row type of that
 * list. The dialog owns both grid controllers and hands them to its panes, while chromatograms and
 * methods are only pointed to and belong to their managers. The list controller's vector is the
 * working set that the batch run goes through.
 */
#pragma once
// "批处理积分": integrates a list of chromatograms with one library
// integration method and stores each result, after a modification reason,
// one audit entry per chromatogram.
#include <functional>
#include <memory>
#include <vector>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditRecord.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"

class IC_Chromatogram;
class IC_IntegralopReportController;
class IntegralInfo;
class QComboBox;
class QPushButton;

class ZrSelChromIntegralRecord : public CEditRecord {
public:
    explicit ZrSelChromIntegralRecord(IC_Chromatogram* chrom);
    IC_Chromatogram* m_pChrom;  // the manager's
};

class ZrSelChromIntegralReportController : public CEditReportController {
public:
    ZrSelChromIntegralReportController(std::vector<IC_Chromatogram*> chroms,
                                       std::function<void(IC_Chromatogram*)> onSel);

    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;
    void OnReportSelChanged(int row) override;

    // "增加谱图" and "删除谱图".
    void OnAdd();
    void OnDel();

    // Gives out the live vector, not a copy. A change made through it shows in the grid only after
    // a refresh.
    std::vector<IC_Chromatogram*>& GetChroms() { return m_chroms; }

private:
    std::vector<IC_Chromatogram*> m_chroms;  // not owned
    // May be empty; OnReportSelChanged tests it before calling.
    std::function<void(IC_Chromatogram*)> m_onSel;
};

class ZrIntegralBatchDlg : public ZrDialog {
    Q_OBJECT
public:
    ZrIntegralBatchDlg(std::vector<IC_Chromatogram*>& chroms, QWidget* parent = nullptr);
    ~ZrIntegralBatchDlg() override;

    void OnIntegral();
    void OnSelChanged();

    ZrSelChromIntegralReportController& GetList() { return *m_pList; }
    IC_IntegralopReportController* GetTable() const { return m_pTable.get(); }
    QComboBox* GetMethods() const { return m_cmbMethods; }
    IntegralInfo* GetIntegral() const { return m_pIntegral; }

protected:
    BOOL OnInitDialog() override;

private:
    std::unique_ptr<ZrSelChromIntegralReportController> m_pList;
    // Null until OnInitDialog, so GetTable returns null before that.
    std::unique_ptr<IC_IntegralopReportController> m_pTable;
    // The panes stay below the controllers so that they are destroyed first.
    CEditReportPane m_listPane;
    CEditReportPane m_tablePane;
    QComboBox* m_cmbMethods = nullptr;
    QPushButton* m_btnIntegral = nullptr;
    // Null until a method is picked. Clearing the combo box does not reset it, because
    // OnSelChanged ignores a negative index.
    IntegralInfo* m_pIntegral = nullptr;  // the library's
};
