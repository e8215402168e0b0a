/*
 * Edits one ZrUserInfo that the caller owns, for a new, modified or viewed user. Flush fills the
 * fields from the object when the dialog opens, and OnOK writes them back once Check has passed
 * and, in modify mode, a reason was given. Until then the object is untouched, so a cancelled
 * dialog changes nothing in it. The dialog does not store the user itself; that is left to the
 * caller.
 */
#include "ZrUserUI/ZrUserUI/ZrAddUserDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUserUI/ZrUserUI/ZrDialogKeys.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRole.h"

namespace {

// Places a caption and its field in dialog units, the caption 2 units lower to line up with the
// text. The id becomes the object name, by which findChild can find the field.
QWidget* AddRow(QWidget* parent, QWidget* field, int id, const QString& caption, int y)
{
    auto* label = new QLabel(caption, parent);
    label->setGeometry(ZrDialog::DluRect(30, y + 2, 60, 10));
    field->setObjectName(QString::number(id));
    field->setGeometry(ZrDialog::DluRect(95, y, 200, 14));
    return field;
}

}  // namespace

ZrAddUserDlg::ZrAddUserDlg(ZrUserInfo* user, OpenFlag flag, QWidget* parent)
    : CSubDlgBase(1019, flag, parent), m_pUser(user)
{
    setWindowTitle(QStringLiteral("添加用户"));
    setFixedSize(ZrDialog::DluSize(355, 231));
    m_editUserName = new QLineEdit(this);
    AddRow(this, m_editUserName, 1002, QStringLiteral("用户名："), 20);
    m_editPwd = new QLineEdit(this);
    m_editPwd->setEchoMode(QLineEdit::Password);
    AddRow(this, m_editPwd, 1003, QStringLiteral("密码："), 50);
    m_editPwd2 = new QLineEdit(this);
    m_editPwd2->setEchoMode(QLineEdit::Password);
    AddRow(this, m_editPwd2, 1004, QStringLiteral("确认密码："), 80);
    m_editName = new QLineEdit(this);
    AddRow(this, m_editName, 1005, QStringLiteral("真实姓名："), 110);
    m_cmbRole = new QComboBox(this);
    AddRow(this, m_cmbRole, 1026, QStringLiteral("角色："), 140);
    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("1"));
    save->setGeometry(ZrDialog::DluRect(150, 190, 60, 16));
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] { OnOK(); });
}

BOOL ZrAddUserDlg::OnInitDialog()
{
    CSubDlgBase::OnInitDialog();
    if (m_openFlag == OPEN_VIEW) {
        setWindowTitle(QStringLiteral("查看用户"));
        // The constructor named the save button "1"; viewing offers no button to save with.
        findChild<QPushButton*>(QStringLiteral("1"))->hide();
    } else if (m_openFlag == OPEN_MODIFY) {
        setWindowTitle(QStringLiteral("编辑用户"));
    }
    for (QLineEdit* edit : {m_editUserName, m_editPwd, m_editPwd2, m_editName})
        edit->setMaxLength(32);
    Flush();
    return TRUE;
}

void ZrAddUserDlg::Flush()
{
    m_editUserName->setText(QString::fromStdString(m_pUser->m_userName));
    m_editName->setText(QString::fromStdString(m_pUser->m_name));
    // Passwords are not shown, and Check refuses an empty one, so a modification also needs the
    // password typed twice.
    m_editPwd->clear();
    m_editPwd2->clear();
    m_cmbRole->clear();
    ZrUserRole* roles = ZrUserRole::GetInstance();
    // The administrator role is listed only for a user who already has it, and is then locked
    // below; nobody can be raised to it here.
    const bool admin = m_pUser->m_roleType == ROLE_ADMIN;
    for (int role = admin ? ROLE_ADMIN : ROLE_QC; role <= ROLE_USER2; ++role)
        m_cmbRole->addItem(QString::fromStdString(roles->GetRoleName(role)));
    // A role that matches no entry leaves the list without a selection, and Check then asks for
    // one.
    int entry = -1;
    for (int i = 0; i < m_cmbRole->count(); ++i)
        if (RoleOfEntry(i) == m_pUser->m_roleType)
            entry = i;
    m_cmbRole->setCurrentIndex(entry);
    if (admin)
        m_cmbRole->setEnabled(false);
}

int ZrAddUserDlg::RoleOfEntry(int entry) const
{
    // The list starts at role 1 for an administrator and at role 2 for others, so entry 1 means
    // role 2 in the first case and role 3 in the second. This must agree with the loop in Flush
    // and the + 2 in OnOK.
    return m_pUser->m_roleType == ROLE_ADMIN ? entry + 1 : entry + 2;
}

void ZrAddUserDlg::DoDataExchange()
{
    m_strUserName = m_editUserName->text();
    m_strPwd = m_editPwd->text();
    m_strPwd2 = m_editPwd2->text();
    m_strName = m_editName->text();
}

bool ZrAddUserDlg::Check()
{
    DoDataExchange();
    // The name is trimmed before the test: it is stored trimmed.
    const QString userName = m_strUserName.trimmed();
    // The edited user is passed along with the name, since in modify mode that name may be his
    // own.
    if (ZrUserInfoMgr::GetInstance()->IsExist(userName.toStdString(), m_pUser)) {
        ZrMessageBox(this, QStringLiteral("用户名已存在"), QString(), MB_OK);
        return false;
    }
    if (userName.isEmpty()) {
        ZrMessageBox(this, QStringLiteral("用户名必填"), QString(), MB_OK);
        return false;
    }
    const QString pwd = m_strPwd.trimmed();
    if (pwd.isEmpty()) {
        ZrMessageBox(this, QStringLiteral("密码必填"), QString(), MB_OK);
        return false;
    }
    if (pwd != m_strPwd2) {
        ZrMessageBox(this, QStringLiteral("两次输入密码不一致"), QString(), MB_OK);
        return false;
    }
    if (m_cmbRole->currentIndex() < 0) {
        ZrMessageBox(this, QStringLiteral("请选择角色"), QString(), MB_OK);
        return false;
    }
    return true;
}

void ZrAddUserDlg::OnOK()
{
    if (!Check())
        return;
    // A change is stored with its reason; the user manager records it once
    // stored. Cancelling the reason leaves everything as it was.
    if (m_openFlag == OPEN_MODIFY && !ZrModifyReasonDlg::GetModifyReason(m_reason))
        return;
    // First write to the caller's object; everything that can stop the save lies above.
    m_pUser->m_userName = m_strUserName.trimmed().toStdString();
    m_pUser->m_pwd = m_strPwd.trimmed().toStdString();
    m_pUser->m_name = m_strName.toStdString();
    // An administrator keeps his role; for others entry 0 is role 2, as in RoleOfEntry.
    if (m_pUser->m_roleType != ROLE_ADMIN)
        m_pUser->m_roleType = m_cmbRole->currentIndex() + 2;
    // Ends through done because accept is overridden to call OnOK and would recurse.
    done(QDialog::Accepted);
}

void ZrAddUserDlg::keyPressEvent(QKeyEvent* e)
{
    // Keys that the helper does not take, as when the dialog is embedded and not a window, go to
    // the base class.
    if (!ZrHandleDialogKeys(this, e, [this] { OnOK(); }))
        CSubDlgBase::keyPressEvent(e);
}
