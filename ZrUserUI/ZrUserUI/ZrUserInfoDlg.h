#pragma once
// One user of the second user manager: user ID, name, password and role.
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUser/ZrUser/ZrUserInfo.h"

class QComboBox;
class QLineEdit;

class ZrUserInfoDlg : public ZrDialog {
    Q_OBJECT
public:
    // isNew: a user not stored yet (his password is entered here).
    ZrUserInfoDlg(const ZrUserInfo& user, bool isNew, QWidget* parent = nullptr);

    // The user as edited.
    ZrUserInfo m_user;
    bool m_bNew;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    QLineEdit* m_editId = nullptr;
    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editPwd = nullptr;
    QComboBox* m_cmbRole = nullptr;
};
