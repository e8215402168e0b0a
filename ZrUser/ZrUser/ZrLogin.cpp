#include "ZrUser/ZrUser/ZrLogin.h"

ZrLogin* ZrLogin::GetInstance()
{
    static ZrLogin instance;
    return &instance;
}

ZrLogin::ZrLogin() : m_pUser(new ZrUserInfo()) {}

ZrLogin::~ZrLogin()
{
    delete m_pUser;
}

ZrUserInfo* ZrLogin::GetUserInfo()
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    return m_pUser;
}

void ZrLogin::SetUserInfo(ZrUserInfo* user)
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    // Filled in place, so a pointer handed out earlier stays valid.
    ZrUserInfo blank;
    blank.CopyFrom(user);
    blank.ClearPwd();
    *static_cast<ZrObj*>(m_pUser) = static_cast<const ZrObj&>(blank);
    m_pUser->m_pwd.clear();
    m_pUser->m_userName = blank.m_userName;
    m_pUser->m_roleType = blank.m_roleType;
    m_pUser->m_tel.clear();
    m_pUser->m_mail.clear();
    m_pUser->m_lastLoginTime = 0;
    m_pUser->m_id = -1;
}
