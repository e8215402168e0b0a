#pragma once
// The role manager: the seven roles on the left, the rights page of the
// selected role on the right.
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUserUI/ZrUserUI/RoleRightPage.h"

class QListWidget;

class ZrRoleMgrDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrRoleMgrDlg(QWidget* parent);

    static void OpenRoleManager();

    RoleRightPage& GetPage() { return m_page; }

    void OnLbnSelchangeRoleList();
    void OnBnClickedBtnDefault();
    void OnBnClickedBtnApply();
    void OnBnClickedOk();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { OnBnClickedOk(); }

private:
    RoleRightPage m_page;
    QListWidget* m_roleList = nullptr;
    int m_nCurRole = ROLE_ADMIN;
};
