#pragma once
// The login pane: user name and password, checked by the user manager.
// Floated over the full-screen login (template 1027), it tells its parent
// by WM_LOGIN_CLOSE whether the user logged in (1) or gave up (0); alone
// (template 1000) it is a plain modal dialog.
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUser/ZrUser/ZrUserInfo.h"

class QLineEdit;
class QPushButton;

// Posted by the login pane to its parent: wParam 1 logged in, 0 Escape.
constexpr UINT WM_LOGIN_CLOSE = 12145;

class ZrUserLoginDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit ZrUserLoginDlg(QWidget* parent);
    ZrUserLoginDlg(int templateId, QWidget* parent);

    // The pane alone as a modal dialog: 1 when a user logged in, else 2.
    static int OpenUserLogin();

    // The login button and Enter.
    void OnBnClickedButton1();
    void OnStnClickedBtnxOk() { ZrDialog::OnOK(); }

    // Centres the pane over area (its parent's client area or the screen).
    void PlaceOver(const QRect& area);

    // The user name shown when the pane opens. A password is never shown.
    ZrUserInfo m_userInfo;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { OnBnClickedButton1(); }
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildTemplate();
    void PostToParent(WPARAM wParam);

    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_pwdEdit = nullptr;
    QPushButton* m_btnLogin = nullptr;
};
