#pragma once
// The new-project dialog: the name page and the members page under a
// two-item step tree.
#include <vector>

#include "ZrDevicePlus/ui/ZrOpDlg2.h"
#include "ZrUI/SetUp/CSetUpDlg.h"

class ZrProject;
class ZrProjectName_Dlg;
class ZrPorjectUsers_Dlg;

class ZrProjectSetUpTreeController : public CTreeCtrlController {
public:
    explicit ZrProjectSetUpTreeController(ZrProject* project) : m_pProject(project) {}
    void FillTreeCtrl() override;
    void SetActive(int index) override;
    const std::vector<HTREEITEM>& GetItems() const { return m_items; }

private:
    ZrProject* m_pProject;  // not owned
    std::vector<HTREEITEM> m_items;
};

class ZrProjectNew_Dlg : public ZrOpDlg2<CSetUpDlg> {
    Q_OBJECT
public:
    explicit ZrProjectNew_Dlg(ZrProject* project);
    ~ZrProjectNew_Dlg() override;

    // Makes a project, shows the dialog for it and, on OK, adds and
    // stores it; false when cancelled or not stored.
    static bool MakeNewPorject();

    // Button "完成": every page checks and stores, then the addition is
    // recorded and the dialog closes.
    void OnFinish();

    ZrProjectName_Dlg* GetNamePage() const { return m_pNamePage; }
    ZrPorjectUsers_Dlg* GetUsersPage() const { return m_pUsersPage; }

protected:
    BOOL OnInitDialog() override;
    CTreeCtrlController* CreateTreeController() override;
    void OnOK() override { OnFinish(); }

private:
    ZrProjectName_Dlg* m_pNamePage = nullptr;    // owned by the page panes
    ZrPorjectUsers_Dlg* m_pUsersPage = nullptr;  // owned by the page panes
};
