/*
 * Copies users in two ways and wipes the password text before letting it go. CopyFrom, which
 * assignment also uses, leaves the id, telephone, mail, last login and must-change mark as they
 * were, while CopyAllFrom takes them over too. Rights are looked up by role type on each call, not
 * held in the user.
 */
#include "ZrUser/ZrUser/ZrUserInfo.h"

#include "ZrUser/ZrUser/ZrUserRole.h"

ZrUserInfo::ZrUserInfo() = default;

ZrUserInfo::ZrUserInfo(const ZrUserInfo& other) = default;

ZrUserInfo& ZrUserInfo::operator=(const ZrUserInfo& other)
{
    if (this != &other)
        CopyFrom(const_cast<ZrUserInfo*>(&other));
    return *this;
}

ZrUserInfo::~ZrUserInfo()
{
    ClearPwd();
}

void ZrUserInfo::CopyFrom(ZrObj* other)
{
    if (other == nullptr || other == this)
        return;
    ZrObj::CopyFrom(other);
    // An object that is not a user still gives its ZrObj fields, copied above.
    auto* user = dynamic_cast<ZrUserInfo*>(other);
    if (user == nullptr)
        return;
    m_name = user->m_name;
    m_pwd = user->m_pwd;
    m_roleType = user->m_roleType;
    m_guid = user->m_guid;
    m_userName = user->m_userName;
}

bool ZrUserInfo::IsAdmin() const
{
    return m_roleType == ROLE_ADMIN;
}

unsigned short ZrUserInfo::GetRight(ZrModuleType module) const
{
    if (m_roleType < 0 || m_roleType >= ROLE_COUNT)
        return 0;
    return static_cast<unsigned short>(ZrUserRole::GetInstance()->GetRoleRight(m_roleType, module));
}

void ZrUserInfo::CopyAllFrom(const ZrUserInfo& other)
{
    if (this == &other)
        return;
    ZrObj::operator=(other);
    m_pwd = other.m_pwd;
    m_userName = other.m_userName;
    m_tel = other.m_tel;
    m_mail = other.m_mail;
    m_lastLoginTime = other.m_lastLoginTime;
    m_roleType = other.m_roleType;
    m_mustChangePwd = other.m_mustChangePwd;
}

void ZrUserInfo::ClearPwd()
{
    // Writing through volatile keeps the compiler from dropping these stores as dead ahead of
    // clear.
    volatile char* p = m_pwd.data();
    for (std::size_t i = 0; i < m_pwd.size(); ++i)
        p[i] = 0;
    m_pwd.clear();
}
