/*
 * Drives the users library's shared singletons directly for tests: one function turns the current
 * user into a logged-in administrator, the other takes login, user cache, roles and settings back
 * to their start.
 */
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
    // Copied into the existing object, so a pointer to the current user stays valid.
    m_pCurUser->CopyAllFrom(user);
    m_loggedIn = true;
    return m_pCurUser;
}

void ZrUserTestAccess::Reset()
{
    ZrUserInfoMgr* mgr = ZrUserInfoMgr::GetInstance();
    {
        std::lock_guard<std::recursive_mutex> lock(mgr->m_cs);
        mgr->m_pCurUser->CopyAllFrom(ZrUserInfo());
        mgr->m_loggedIn = false;
        // The cached users are deleted before the list drops its pointers, or they would leak.
        for (ZrUserInfo* user : mgr->m_users)
            delete user;
        mgr->m_users.clear();
        mgr->m_usersLoaded = false;
    }
    *ZrUserRole::GetInstance() = ZrUserRole();
    ZrSystemSetup& setup = ZrSystemSetup::GetInstance();
    setup.Load("bAuditTrail", "1");
    setup.Load("bAutoPDF", "0");
    setup.Load("PDFPath", "");
    ZrAuditTrailMgr::GetInstance()->m_hTrailWnd = nullptr;
    ZrUserRight::m_bArchive = false;
}
