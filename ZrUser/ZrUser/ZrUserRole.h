#pragma once
// The role-rights table: for each of the eight roles a map from module to
// its right mask, loaded once from the store with built-in defaults.
#include "ZrUser/ZrUser/ZrUserDefine.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

class ZrUserRole {
public:
    // The one instance, made (and loaded) on first use.
    static ZrUserRole* GetInstance();

    // Loads the table (Init).
    ZrUserRole();
    ZrUserRole(const ZrUserRole& other);
    ZrUserRole& operator=(const ZrUserRole& other);
    ~ZrUserRole() = default;

    // Roles 0 to 7 in order, each loaded from the store; the instance is
    // not changed.
    std::vector<std::map<int, unsigned short>> Init();
    // The built-in default mask of a role on a module.
    unsigned short LoadDefaultRight(ZrUserRoleType role, ZrModuleType module);

    // "" outside 0 to 7 and 0 to 14.
    std::string GetRoleName(ZrUserRoleType role);
    std::string GetModuleName(ZrModuleType module);

    // A copy of the role's map (empty outside 0 to 7).
    std::map<int, unsigned short> GetRoleRight(ZrUserRoleType role);
    // The role's mask on the module; 0 when the module is not in the map.
    int GetRoleRight(ZrUserRoleType role, ZrModuleType module);
    // 1 when the module is in the role's map and the mask was stored (the
    // map then holds it); 0 otherwise, with nothing changed.
    int SetRoleRight(ZrUserRoleType role, ZrModuleType module, unsigned short mask);

private:
    std::map<int, unsigned short> LoadRoleRight(int role);

    unsigned short LoadDefaultRight_Admin(ZrModuleType module);
    unsigned short LoadDefaultRight_QC(ZrModuleType module);
    unsigned short LoadDefaultRight_Operator(ZrModuleType module);
    unsigned short LoadDefaultRight_QA(ZrModuleType module);
    unsigned short LoadDefaultRight_Visitor(ZrModuleType module);
    unsigned short LoadDefaultRight_User1(ZrModuleType module);
    unsigned short LoadDefaultRight_User2(ZrModuleType module);
    unsigned short LoadDefaultRight_Manager(ZrModuleType module);
    unsigned short LoadDefaultRight_Auditor(ZrModuleType module);
    // The rule roles 2 to 7 share.
    static unsigned short DefaultOfRole(ZrModuleType module);

    mutable std::mutex m_cs;
    std::vector<std::map<int, unsigned short>> m_rights;  // indexed by role
};
