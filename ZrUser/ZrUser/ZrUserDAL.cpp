/*
 * Answers lookups with a blank user or an empty list and changes with false, while Init returns
 * true and leaves its flag as the caller set it.
 */
#include "ZrUser/ZrUser/ZrUserDAL.h"

ZrUserInfo ZrUserDAL::GetUserById(std::string) { return ZrUserInfo(); }
ZrUserInfo ZrUserDAL::GetUserByGuid(std::string) { return ZrUserInfo(); }
std::list<ZrUserInfo> ZrUserDAL::GetAllUsers() { return {}; }
bool ZrUserDAL::AddUser(ZrUserInfo*) { return false; }
bool ZrUserDAL::UpdateUser(ZrUserInfo*) { return false; }
bool ZrUserDAL::DeleteUser(ZrUserInfo*) { return false; }
bool ZrUserDAL::IsExist(ZrUserInfo*) { return false; }
ZrUserInfo ZrUserDAL::UserLogin(std::string, std::string) { return ZrUserInfo(); }
bool ZrUserDAL::Init(bool&) { return true; }
// Compare with -1 before testing bits: as a mask, -1 has every right set.
int ZrUserDAL::GetRoleRight(int, int) { return -1; }
int ZrUserDAL::SetRoleRight(int, int, int) { return -1; }
int ZrUserDAL::InitRoleRight() { return 0; }
