#pragma once
// Object browser: the module's objects in a list beside the pages of the
// selected one, a name box, "确定" and "保存". The browsers of methods,
// projects, sequences and print templates derive from it and supply the
// list, the pages, the storing and the name rule.
#include <QString>
#include <string>

#include "ZrDevicePlus/ui/ZrOpDlg2.h"
#include "ZrDevicePlus/ui/ZrOpenTabController.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Report/CEditReportController.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/Tab/CTabCtrlPane.h"

class IC_Object;
class QLineEdit;

class ZrOpenDlg : public ZrOpDlg2<ZrDialog> {
    Q_OBJECT
public:
    ZrOpenDlg(ZrModuleType module, OpenFlag flag, unsigned templateId, QWidget* parent);
    ~ZrOpenDlg() override;

    // The list calls it when its selection changes; false keeps the old one.
    bool SelChanged(IC_Object* obj);
    // Mode 3: chooses the object and closes with OK at once.
    void OnDbClicked(IC_Object* obj);
    // The list deleted an object: the pages are emptied.
    bool DelObject(IC_Object* obj);
    bool FinishOp() override;
    IC_Object* GetSelObj() const { return m_pCurObj; }
    void CreateWnd(QWidget* parent);

    // Stores the pages and the name; false when nothing could be stored.
    bool OnSave();
    void OnOk();

    QLineEdit* GetNameEdit() const { return m_nameEdit; }
    ZrOpenTabController* GetTabController() const { return m_pTabController; }
    CEditReportController* GetReportController() const { return m_pReportController; }
    bool IsNameChanged() const { return m_bNameChanged; }

protected:
    BOOL OnInitDialog() override;

    virtual ZrOpenTabController* CreateTabController() = 0;
    virtual CEditReportController* CreateReportController() = 0;
    virtual void DoSave() {}
    virtual void DoSaveName(const QString& name);
    // True when another object of the kind already has the name.
    virtual bool CheckName(const std::string& guid, const QString& name);
    // The list selects the row of the object again (after a refused change).
    virtual void SelectRowOf(IC_Object* obj) { (void)obj; }

    CTabCtrlPane m_tabPane;
    ZrOpenTabController* m_pTabController = nullptr;
    CEditReportPane m_reportPane;
    CEditReportController* m_pReportController = nullptr;
    IC_Object* m_pCurObj = nullptr;
    bool m_bNameChanged = false;
    QLineEdit* m_nameEdit = nullptr;
};
