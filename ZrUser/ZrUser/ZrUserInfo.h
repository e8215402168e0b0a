#pragma once
// One user: the ZrObj name is the full name, its GUID the user's GUID and
// its number the database id.
#include "ZrBase/ZrObj.h"
#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUser/ZrUser/ZrUserDefine.h"

#include <string>

class ZrUserInfo : public ZrObj {
public:
    // A blank user: new GUID, id -1, empty texts, last login 0, role 0.
    ZrUserInfo();
    ZrUserInfo(const ZrUserInfo& other);
    ZrUserInfo& operator=(const ZrUserInfo& other);
    // Overwrites the password text before the memory is freed.
    ~ZrUserInfo() override;

    // GUID, name, deleted mark, password, role type and login name; not
    // the id, telephone, mail or last login.
    void CopyFrom(ZrObj* other) override;

    bool IsAdmin() const;
    // The mask of the user's role on the module; 0 when the module is not
    // in the role's table or the role type is outside 0 to 7.
    unsigned short GetRight(ZrModuleType module) const;
    // Empties the password text (overwriting it first).
    void ClearPwd();
    // Every field of other, the id and the ZrObj fields included, in place.
    void CopyAllFrom(const ZrUserInfo& other);

    // A password only where one was just entered (a new password before
    // AddUser, ModifyUser or ModifyPwd); never one read from the store,
    // and emptied once it has been stored.
    std::string m_pwd;
    std::string m_userName;              // login name
    std::string m_tel;
    std::string m_mail;
    __int64 m_lastLoginTime = 0;         // seconds since 1970 UTC
    int m_roleType = ROLE_NULL;          // ZrUserRoleType
    // The user must choose a new password before working (first login of
    // the administrator account).
    bool m_mustChangePwd = false;
};
