#pragma once
// A second user-manager interface kept for compatibility: every call
// answers a fixed result and touches nothing.
#include "ZrUser/ZrUser/ZrUserInfo.h"

#include <list>
#include <string>

class ZrUserDAL {
public:
    ZrUserDAL() {}
    ~ZrUserDAL() {}

    ZrUserInfo GetUserById(std::string id);
    ZrUserInfo GetUserByGuid(std::string guid);
    std::list<ZrUserInfo> GetAllUsers();
    bool AddUser(ZrUserInfo* user);
    bool UpdateUser(ZrUserInfo* user);
    bool DeleteUser(ZrUserInfo* user);
    bool IsExist(ZrUserInfo* user);
    ZrUserInfo UserLogin(std::string name, std::string password);
    bool Init(bool& flag);
    int GetRoleRight(int role, int module);
    int SetRoleRight(int role, int module, int right);

private:
    int InitRoleRight();
};
