/*
 * Lets the current user replace his password. ModifyPwd opens the dialog on the user manager's own
 * current-user object; Check verifies the entries, OnOK puts the new password into that object,
 * and the manager's ModifyPwd then stores it. The dialog itself writes nothing to the database.
 * Check has a side effect, because each wrong old password counts as a failed login.
 */
#include "ZrUserUI/ZrUserUI/ZrModifyPwdDlg.h"

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUserUI/ZrUserUI/ZrDialogKeys.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUserUI/ZrUserUI/ZrUserUIModule.h"

namespace {

const char* const kModifyPwdModule = "ZrUserUI";

// Builds one caption and edit pair in dialog units, named by its id; password fields hide what is
// typed.
QLineEdit* AddEdit(QWidget* parent, int id, const QString& caption, int y, bool password)
{
    auto* label = new QLabel(caption, parent);
    label->setGeometry(ZrDialog::DluRect(20, y + 2, 60, 10));
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setGeometry(ZrDialog::DluRect(85, y, 150, 14));
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

}  // namespace

ZrModifyPwdDlg::ZrModifyPwdDlg(ZrUserInfo* user, QWidget* parent)
    : CSubDlgBase(1020, OPEN_NEW, parent), m_pUser(user)
{
    setWindowTitle(QStringLiteral("修改密码"));
    setFixedSize(ZrDialog::DluSize(267, 162));
    m_editUser = AddEdit(this, 1002, QStringLiteral("用户名："), 20, false);
    // The name is there for information only: the dialog changes the password of the user it was
    // given.
    m_editUser->setReadOnly(true);
    m_editOld = AddEdit(this, 1027, QStringLiteral("原密码："), 45, true);
    m_editPwd = AddEdit(this, 1003, QStringLiteral("新密码："), 70, true);
    m_editPwd2 = AddEdit(this, 1004, QStringLiteral("确认密码："), 95, true);
    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("1"));
    save->setGeometry(ZrDialog::DluRect(105, 130, 60, 16));
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] { OnOK(); });
}

BOOL ZrModifyPwdDlg::OnInitDialog()
{
    CSubDlgBase::OnInitDialog();
    m_editOld->setMaxLength(32);
    m_editPwd->setMaxLength(32);
    m_editPwd2->setMaxLength(32);
    Flush();
    return TRUE;
}

void ZrModifyPwdDlg::Flush()
{
    // Without a user the name stays empty, and Check later refuses to go on.
    m_strUserName = m_pUser ? QString::fromStdString(m_pUser->m_userName) : QString();
    m_editUser->setText(m_strUserName);
}

void ZrModifyPwdDlg::DoDataExchange()
{
    m_strOldPwd = m_editOld->text();
    m_strPwd = m_editPwd->text();
    m_strPwd2 = m_editPwd2->text();
}

bool ZrModifyPwdDlg::Check()
{
    DoDataExchange();
    // The old password is trimmed like the new one in OnOK, so outer blanks do not decide a match.
    const QString oldPwd = m_strOldPwd.trimmed();
    if (oldPwd.isEmpty()) {
        ZrMessageBox(this, QStringLiteral("原密码必填"), QString(), MB_OK);
        return false;
    }
    // The old password is checked against the stored hash, never a copy
    // held in memory; wrong ones count like failed logins.
    ZrUserInfoMgr* mgr = ZrUserInfoMgr::GetInstance();
    bool match = false;
    // The return value tells whether the check could be made and match tells its outcome, so a
    // database failure is not reported as a wrong password.
    if (m_pUser == nullptr || !mgr->CheckPwd(oldPwd.toStdString(), match)) {
        ZRLOG(ZrModifyPwdDlg, kModifyPwdModule, ERROR) << "修改密码：原密码无法核对";
        ZrMessageBox(this, QStringLiteral("严重错误：数据库连接失败！"), QString(), MB_OK);
        return false;
    }
    if (!match) {
        // Asked after the failed check, so the wait includes this attempt. A result of 30 gives
        // the text with 30 seconds; zero or less gives the plain message.
        const int wait = std::max(0, mgr->GetLoginWaitSeconds(m_pUser->m_userName));
        ZrMessageBox(this,
                     wait > 0 ? QStringLiteral("原密码输入错误，请%1秒后再试").arg(wait)
                              : QStringLiteral("原密码输入错误"),
                     QString(), MB_OK);
        return false;
    }
    const QString newPwd = m_strPwd.trimmed();
    if (newPwd.isEmpty()) {
        ZrMessageBox(this, QStringLiteral("密码必填"), QString(), MB_OK);
        return false;
    }
    if (newPwd != m_strPwd2) {
        ZrMessageBox(this, QStringLiteral("两次输入密码不一致"), QString(), MB_OK);
        return false;
    }
    // An initial password is known from the setting: it must not stay.
    if (m_pUser->m_mustChangePwd && newPwd == oldPwd) {
        ZrMessageBox(this, QStringLiteral("新密码不能与原密码相同"), QString(), MB_OK);
        return false;
    }
    return true;
}

void ZrModifyPwdDlg::OnOK()
{
    if (!Check())
        return;
    // Reached only after the old password matched; the plain text now sits in the user object
    // until the manager handles it.
    m_pUser->m_pwd = m_strPwd.trimmed().toStdString();
    // Calling accept here would lead back into OnOK, since it is overridden.
    done(QDialog::Accepted);
}

void ZrModifyPwdDlg::ModifyPwd()
{
    ZrUserUIModule::Get();
    ResourceChange scope(QString::fromLatin1(ZrUserUIModule::kFileName));
    ZrUserInfoMgr* mgr = ZrUserInfoMgr::GetInstance();
    // This is the manager's object and not a copy, which is how the password set by OnOK reaches
    // mgr->ModifyPwd below.
    ZrUserInfo* user = mgr->GetCurrentUser();
    ZrModifyPwdDlg dlg(user, nullptr);
    if (dlg.DoModal() != IDOK) {
        // Makes sure that no password is left in the shared current user after a cancel.
        user->ClearPwd();
        return;
    }
    // A failure is only shown, not returned; a caller that depends on the change must ask the
    // manager, as ZrLoginFlow::Finish does.
    if (!mgr->ModifyPwd())
        ZrMessageBox(QStringLiteral("密码修改失败"), MB_OK);
}

void ZrModifyPwdDlg::keyPressEvent(QKeyEvent* e)
{
    if (!ZrHandleDialogKeys(this, e, [this] { OnOK(); }))
        CSubDlgBase::keyPressEvent(e);
}
