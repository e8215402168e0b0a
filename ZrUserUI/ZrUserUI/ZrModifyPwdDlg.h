#pragma once
// The logged-in user changes his own password: the old one once, checked
// against the stored hash, the new one twice.
#include "ZrUI/Pane/CSubDlgBase.h"

class QLineEdit;
class ZrUserInfo;

class ZrModifyPwdDlg : public CSubDlgBase {
    Q_OBJECT
public:
    // user: whose password changes (not owned).
    ZrModifyPwdDlg(ZrUserInfo* user, QWidget* parent);

    // Runs the change for the current user; a cancelled dialog stores
    // nothing.
    static void ModifyPwd();

    // The entries' checks, the first failing one told to the user.
    bool Check() override;
    // Shows the user's name.
    void Flush() override;

    QString m_strUserName;
    QString m_strOldPwd;
    QString m_strPwd;
    QString m_strPwd2;

protected:
    BOOL OnInitDialog() override;
    virtual void OnOK();
    void accept() override { OnOK(); }
    void keyPressEvent(QKeyEvent* e) override;

private:
    void DoDataExchange();

    ZrUserInfo* m_pUser;
    QLineEdit* m_editUser = nullptr;
    QLineEdit* m_editOld = nullptr;
    QLineEdit* m_editPwd = nullptr;
    QLineEdit* m_editPwd2 = nullptr;
};
