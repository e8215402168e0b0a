#pragma once
// The login record: one held user, replaced only by SetUserInfo.
#include "ZrBase/ZrObj.h"
#include "ZrUser/ZrUser/ZrUserInfo.h"

#include <mutex>

class ZrLogin : public ZrObj {
public:
    static ZrLogin* GetInstance();

    ZrLogin();
    ~ZrLogin() override;
    ZrLogin(const ZrLogin&) = delete;
    ZrLogin& operator=(const ZrLogin&) = delete;

    // The held user, owned by the record.
    ZrUserInfo* GetUserInfo();
    // The held user becomes a blank one with the given user copied into it
    // (CopyFrom); the password is not kept.
    void SetUserInfo(ZrUserInfo* user);

private:
    std::recursive_mutex m_cs;
    ZrUserInfo* m_pUser;
};
