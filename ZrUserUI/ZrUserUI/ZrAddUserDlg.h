#pragma once
// One user's entries: login name, password twice, full name and role; new
// (0), modify (1) or view (2).
#include "ZrUI/Pane/CSubDlgBase.h"

#include <string>

class QComboBox;
class QLineEdit;
class ZrUserInfo;

class ZrAddUserDlg : public CSubDlgBase {
    Q_OBJECT
public:
    // user: not owned.
    ZrAddUserDlg(ZrUserInfo* user, OpenFlag flag, QWidget* parent = nullptr);

    bool Check() override;
    void Flush() override;
    // The modification reason given on OK in modify mode.
    const std::string& GetReason() const { return m_reason; }

    QString m_strUserName;
    QString m_strPwd;
    QString m_strPwd2;
    QString m_strName;

protected:
    BOOL OnInitDialog() override;
    virtual void OnOK();
    void accept() override { OnOK(); }
    void keyPressEvent(QKeyEvent* e) override;

private:
    void DoDataExchange();
    // The role of a role-list entry.
    int RoleOfEntry(int entry) const;

    ZrUserInfo* m_pUser;
    std::string m_reason;
    QLineEdit* m_editUserName = nullptr;
    QLineEdit* m_editPwd = nullptr;
    QLineEdit* m_editPwd2 = nullptr;
    QLineEdit* m_editName = nullptr;
    QComboBox* m_cmbRole = nullptr;
};
