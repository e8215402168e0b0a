/*
 * Edits a copy of one user in one of two modes: a new user gets all four fields, an existing one
 * only name and role. OnInitDialog fills the controls from m_user and OnOK writes them back.
 * Nothing is stored here: the caller reads m_user after DoModal has returned IDOK.
 */
#include "ZrUserUI/ZrUserUI/ZrUserInfoDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUser/ZrUser/ZrUserRole.h"

ZrUserInfoDlg::ZrUserInfoDlg(const ZrUserInfo& user, bool isNew, QWidget* parent)
    : ZrDialog(132, parent), m_user(user), m_bNew(isNew)
{
    setWindowTitle(QStringLiteral("UserInfo"));
    setFixedSize(DluSize(195, 176));
    m_editId = new QLineEdit(this);
    Place(m_editId, 1007, QRect(60, 15, 120, 14));
    m_editName = new QLineEdit(this);
    Place(m_editName, 1008, QRect(60, 40, 120, 14));
    m_editPwd = new QLineEdit(this);
    Place(m_editPwd, 1009, QRect(60, 65, 120, 14));
    m_cmbRole = new QComboBox(this);
    Place(m_cmbRole, 1005, QRect(60, 90, 120, 14));
    QPushButton* ok = AddButton(IDOK, QStringLiteral("确定"), QRect(40, 150, 50, 14), true);
    QPushButton* cancel = AddButton(IDCANCEL, QStringLiteral("取消"), QRect(105, 150, 50, 14));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

BOOL ZrUserInfoDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    m_editId->setMaxLength(30);
    m_editName->setMaxLength(50);
    m_editPwd->setMaxLength(30);
    m_editPwd->setEchoMode(QLineEdit::Password);
    ZrUserRole* roles = ZrUserRole::GetInstance();
    for (int role = ROLE_ADMIN; role <= ROLE_USER2; ++role)
        m_cmbRole->addItem(QString::fromStdString(roles->GetRoleName(role)));
    if (!m_bNew) {
        setWindowTitle(QStringLiteral("修改用户信息"));
        m_editId->setText(QString::fromStdString(m_user.m_userName));
        m_editName->setText(QString::fromStdString(m_user.m_name));
        m_editId->setEnabled(false);
        m_editPwd->setEnabled(false);
        // Roles count from 1 and combo entries from 0, so role 3 selects index 2; OnOK adds the 1
        // back. This relies on the loop above adding the roles in ascending order without gaps.
        m_cmbRole->setCurrentIndex(m_user.m_roleType - 1);
    } else {
        setWindowTitle(QStringLiteral("添加新用户"));
        m_cmbRole->setCurrentIndex(2);
    }
    return TRUE;
}

void ZrUserInfoDlg::OnOK()
{
    const QString id = m_editId->text().trimmed();
    const QString pwd = m_editPwd->text().trimmed();
    // A missing ID, or a missing password for a new user, keeps the dialog open.
    if (id.isEmpty() || (m_bNew && pwd.isEmpty()))
        return;
    m_user.m_userName = id.toStdString();
    m_user.m_name = m_editName->text().toStdString();
    // For an existing user the password edit is disabled and empty, so m_pwd keeps the value it
    // came with.
    if (m_bNew)
        m_user.m_pwd = pwd.toStdString();
    m_user.m_roleType = m_cmbRole->currentIndex() + 1;
    EndDialog(IDOK);
}
