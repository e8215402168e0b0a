#include "ZrUser/tests/support/ZrUserTestAccess.h"

#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"
#include "ZrUser/ZrUser/ZrSystemSetup.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"
#include "ZrUser/ZrUser/ZrUserRole.h"

// Only the test programs hold this definition.
ZrUserInfo* ZrUserInfoMgr::CreateTestUser()
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    ZrUserInfo user;
    user.m_name = "test";
    user.m_userName = "test";
    user.m_roleType = ROLE_ADMIN;
    *static_cast<ZrObj*>(m_pCurUser) = static_cast<const ZrObj&>(user);
    m_pCurUser->ClearPwd();
    m_pCurUser->m_userName = user.m_userName;
    m_pCurUser->m_tel.clear();
    m_pCurUser->m_mail.clear();
    m_pCurUser->m_lastLoginTime = 0;
    m_pCurUser->m_roleType = user.m_roleType;
    m_pCurUser->m_mustChangePwd = false;
    m_loggedIn = true;
    return m_pCurUser;
}

void ZrUserTestAccess::Reset()
{
    ZrUserInfoMgr* mgr = ZrUserInfoMgr::GetInstance();
    {
        std::lock_guard<std::recursive_mutex> lock(mgr->m_cs);
        ZrUserInfo blank;
        *static_cast<ZrObj*>(mgr->m_pCurUser) = static_cast<const ZrObj&>(blank);
        mgr->m_pCurUser->ClearPwd();
        mgr->m_pCurUser->m_userName.clear();
        mgr->m_pCurUser->m_tel.clear();
        mgr->m_pCurUser->m_mail.clear();
        mgr->m_pCurUser->m_lastLoginTime = 0;
        mgr->m_pCurUser->m_roleType = ROLE_NULL;
        mgr->m_pCurUser->m_mustChangePwd = false;
        mgr->m_loggedIn = false;
        for (ZrUserInfo* user : mgr->m_users)
            delete user;
        mgr->m_users.clear();
    }
    *ZrUserRole::GetInstance() = ZrUserRole();
    ZrSystemSetup& setup = ZrSystemSetup::GetInstance();
    setup.Load("bAuditTrail", "1");
    setup.Load("bAutoPDF", "0");
    setup.Load("PDFPath", "");
    ZrAuditTrailMgr::GetInstance()->m_hTrailWnd = nullptr;
    ZrUserRight::m_bArchive = false;
}
