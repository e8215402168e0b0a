/*
 * Pairs a list of roles with an embedded RoleRightPage that shows the rights of the selected role.
 * A row change passes the role to the page with SetRole, and the buttons forward to the page's
 * LoadDefault and Apply, so the checks on who may change rights stay in the page. Each Apply
 * covers one role and one module.
 */
#include "ZrUserUI/ZrUserUI/ZrRoleMgrDlg.h"

#include <QListWidget>
#include <QPushButton>

#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRole.h"
#include "ZrUserUI/ZrUserUI/ZrUserUIModule.h"

ZrRoleMgrDlg::ZrRoleMgrDlg(QWidget* parent) : ZrDialog(1002, parent)
{
    setWindowTitle(QStringLiteral("用户角色管理"));
    setFixedSize(DluSize(385, 282));
    m_roleList = new QListWidget(this);
    Place(m_roleList, 1001, QRect(7, 17, 100, 230));
    QPushButton* def = AddButton(1023, QStringLiteral("默认值"), QRect(120, 258, 55, 16));
    QPushButton* apply = AddButton(1024, QStringLiteral("应用"), QRect(185, 258, 55, 16));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(250, 258, 55, 16), true);
    QPushButton* cancel = AddButton(2, QStringLiteral("取消"), QRect(315, 258, 55, 16));
    connect(def, &QPushButton::clicked, this, [this] { OnBnClickedBtnDefault(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnBnClickedBtnApply(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_roleList, &QListWidget::currentRowChanged, this, [this] { OnLbnSelchangeRoleList(); });
}

BOOL ZrRoleMgrDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    const QRect list = m_roleList->geometry();
    // The page fills the space right of the list: a list ending at x = 109 puts its left edge at
    // 119, and it stops 5 pixels before the dialog's edge.
    const QRect page(QPoint(list.right() + 10, list.top() - 10), QPoint(width() - 5, list.bottom()));
    // The page needs its window before SetRole below, or it would turn read-only for everyone.
    m_page.CreateModeless(this, true);
    m_page.setGeometry(page);
    m_page.setEnabled(true);
    m_page.show();
    ZrUserRole* roles = ZrUserRole::GetInstance();
    // Blocked so that selecting row 0 does not call SetRole early; it is called once, explicitly,
    // below.
    m_roleList->blockSignals(true);
    for (int role = ROLE_ADMIN; role <= ROLE_USER2; ++role)
        m_roleList->addItem(QString::fromStdString(roles->GetRoleName(role)));
    m_roleList->setCurrentRow(0);
    m_roleList->blockSignals(false);
    m_nCurRole = ROLE_ADMIN;
    m_page.SetRole(m_nCurRole);
    // Buttons that change rights are for a system administrator only.
    if (m_page.IsReadOnly()) {
        GetDlgItem(1023)->setEnabled(false);
        GetDlgItem(1024)->setEnabled(false);
    }
    return TRUE;
}

void ZrRoleMgrDlg::OnLbnSelchangeRoleList()
{
    const int row = m_roleList->currentRow();
    if (row < 0)
        return;
    // Rows start at 0 and roles at 1, so row 0 is role 1. SetRole reloads the stored masks, and
    // ticks not yet applied are not kept.
    m_nCurRole = row + 1;
    m_page.SetRole(m_nCurRole);
}

void ZrRoleMgrDlg::OnBnClickedBtnDefault()
{
    // Only the ticks change; Apply or OK must follow to store them.
    m_page.LoadDefault();
}

void ZrRoleMgrDlg::OnBnClickedBtnApply()
{
    m_page.Apply();
}

void ZrRoleMgrDlg::OnBnClickedOk()
{
    // The dialog closes whatever Apply returns, for it also returns false when role 1 is merely
    // being viewed.
    m_page.Apply();
    EndDialog(IDOK);
}

void ZrRoleMgrDlg::OpenRoleManager()
{
    ZrUserUIModule::Get();
    ResourceChange scope(QString::fromLatin1(ZrUserUIModule::kFileName));
    ZrRoleMgrDlg dlg(nullptr);
    dlg.DoModal();
}
