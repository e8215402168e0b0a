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
    m_pUser->CopyAllFrom(blank);
}
