/*
 * Takes a login from the store check to a final 1 or 2. Run prepares the first administrator if
 * needed, shows the dialog and hands its result to Finish, which may still turn a successful login
 * into 2. CheckStore comes first, as it supplies the first flag.
 */
#include "ZrUserUI/ZrUserUI/ZrLoginFlow.h"

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUserUI/ZrUserUI/ZrModifyPwdDlg.h"
#include "ZrUserUI/ZrUserUI/ZrUserUIModule.h"

namespace {
const char* const kLoginModule = "ZrUserUI";
}

bool ZrLoginFlow::CheckStore(bool& first)
{
    first = false;
    if (ZrUserInfoMgr::GetInstance()->IsFirstLogIn(first))
        return true;
    ZRLOG(ZrLoginFlow, kLoginModule, ERROR) << "登录：用户表无法读取";
    ZrMessageBox(QStringLiteral("严重错误：数据库连接失败！"), MB_OK);
    return false;
}

bool ZrLoginFlow::PrepareFirstLogin(ZrUserInfo& prefill)
{
    ZrMessageBox(QStringLiteral("初次登录默认使用admin账户登录，登录之后请首先设置密码！"), MB_OK);
    if (!ZrUserInfoMgr::GetInstance()->SetAdminUser()) {
        // No built-in password to fall back on: the setting must be made.
        ZRLOG(ZrLoginFlow, kLoginModule, ERROR) << "登录：管理员账户未能创建";
        ZrMessageBox(QStringLiteral("管理员账户未能创建：请在setinfo.ini的[User]中设置AdminInitPwd"), MB_OK);
        return false;
    }
    // Filled in only once the account exists; the password is left for the user to type.
    prefill.m_userName = "admin";
    prefill.ClearPwd();
    return true;
}

int ZrLoginFlow::Finish(int modalResult)
{
    if (modalResult != 1)
        return 2;
    ZrUserInfoMgr* mgr = ZrUserInfoMgr::GetInstance();
    if (!mgr->IsMustChangePwd())
        return 1;
    ZrModifyPwdDlg::ModifyPwd();
    // ModifyPwd returns nothing, so the flag is asked again: cancelling or a failed store leaves
    // it set and ends the login with 2.
    if (mgr->IsMustChangePwd()) {
        ZRLOG(ZrLoginFlow, kLoginModule, WARNING) << "登录：新密码未设置，不能继续";
        return 2;
    }
    return 1;
}

int ZrLoginFlow::Run(ZrDialog& dlg, ZrUserInfo& prefill, bool first)
{
    if (first && !PrepareFirstLogin(prefill))
        return 2;
    int result = 2;
    {
        ZrUserUIModule::Get();
        ResourceChange scope(QString::fromLatin1(ZrUserUIModule::kFileName));
        result = dlg.DoModal();
    }
    // The resource scope has closed by now; ModifyPwd opens its own.
    return Finish(result);
}
