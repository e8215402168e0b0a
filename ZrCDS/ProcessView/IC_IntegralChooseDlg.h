#pragma once
// "积分方法": the library integration methods on the left, the timed
// operations of the selected one on the right; one is chosen to open into
// a chromatogram, and methods may be deleted or renamed here.
#include <memory>

#include "ZrCDS/Instrument/ui/ZrOpenReportController.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditReportPane.h"

class IC_IntegralChooseDlg;
class IC_IntegralopReportController;
class IntegralInfo;

class ZrIntegralChooseReportController : public ZrOpenReportController<IntegralInfo, IC_IntegralChooseDlg> {
public:
    explicit ZrIntegralChooseReportController(IC_IntegralChooseDlg* dlg);

    bool InitReport() override;
    bool FillReport() override;
    bool CreateToolBar(CXTPToolBar& bar, QWidget* parent) override;

    // "删除方法" and "修改名字" on the focused method.
    void OnDel();
    void OnRename();

private:
    IC_IntegralChooseDlg* m_pDlg;  // not owned
};

class IC_IntegralChooseDlg : public ZrDialog {
    Q_OBJECT
public:
    // The unit text is the caller's signal unit; the dialog does not use it.
    explicit IC_IntegralChooseDlg(const QString& unit, QWidget* parent = nullptr);
    ~IC_IntegralChooseDlg() override;

    bool SelChanged(IntegralInfo* method);
    void OnDbClicked(IntegralInfo* method);
    bool DelObject(IntegralInfo* method);
    // The method of the focused row, or null.
    IntegralInfo* GetSelIntegral();
    OpenFlag GetFlag() const { return m_openFlag; }

    ZrIntegralChooseReportController& GetList() { return *m_pList; }
    IC_IntegralopReportController* GetTable() const { return m_pTable.get(); }
    CEditReportPane& GetListPane() { return m_listPane; }
    CEditReportPane& GetTablePane() { return m_tablePane; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    OpenFlag m_openFlag = OPEN_READONLY;
    std::unique_ptr<ZrIntegralChooseReportController> m_pList;
    std::unique_ptr<IC_IntegralopReportController> m_pTable;
    CEditReportPane m_listPane;
    CEditReportPane m_tablePane;
};
