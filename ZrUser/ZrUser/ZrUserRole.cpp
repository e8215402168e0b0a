/*
 * Holds a table of right masks, one map from module to mask for each role, and the fixed names of
 * roles and modules. The constructor fills the table from the store and uses built-in defaults
 * where the store gives no answer. Reads are then served from memory under the lock, while a
 * change goes to the store first and to memory after it.
 */
#include "ZrUser/ZrUser/ZrUserRole.h"

#include "ZrUser/DBTool/ZrUserDBTool.h"

ZrUserRole* ZrUserRole::GetInstance()
{
    static ZrUserRole instance;
    return &instance;
}

ZrUserRole::ZrUserRole() : m_rights(Init()) {}

ZrUserRole::ZrUserRole(const ZrUserRole& other)
{
    // Only the source needs locking; no other thread can know the new object yet.
    std::lock_guard<std::mutex> lock(other.m_cs);
    m_rights = other.m_rights;
}

ZrUserRole& ZrUserRole::operator=(const ZrUserRole& other)
{
    if (this == &other)
        return *this;
    // The rights pass through a local copy so that the two locks are not held together. Otherwise
    // a = b on one thread and b = a on another could each wait for the other's lock.
    std::vector<std::map<int, unsigned short>> copy;
    {
        std::lock_guard<std::mutex> lock(other.m_cs);
        copy = other.m_rights;
    }
    std::lock_guard<std::mutex> lock(m_cs);
    m_rights = std::move(copy);
    return *this;
}

std::vector<std::map<int, unsigned short>> ZrUserRole::Init()
{
    std::vector<std::map<int, unsigned short>> rights;
    // The role number is the index into the table, so the roles must be added in order from 0
    // without gaps.
    for (int role = 0; role < ROLE_COUNT; ++role)
        rights.push_back(LoadRoleRight(role));
    return rights;
}

std::map<int, unsigned short> ZrUserRole::LoadRoleRight(int role)
{
    std::map<int, unsigned short> map;
    for (int module = MODULE_NULL; module <= MODULE_PRINT; ++module) {
        // Device, sub-device and calculation rights are not kept per role.
        if (module == MODULE_DEVICE || module == MODULE_SUBDEVICE || module == MODULE_CALCULATE)
            continue;
        int right = 0;
        // The return value decides, not the mask: a mask of 0 that the store did deliver stays "no
        // rights" and is not replaced by the default.
        if (!ZrUserDBTool::GetInstance().GetRoleRight(role, module, right))
            right = LoadDefaultRight(role, module);
        // Keeps the low 16 bits, the width of the table's masks; 65537 would become 1. Modules
        // skipped above get no entry, which GetRoleRight reads as 0 and SetRoleRight refuses.
        map[module] = static_cast<unsigned short>(right & 0xFFFF);
    }
    return map;
}

unsigned short ZrUserRole::LoadDefaultRight(ZrUserRoleType role, ZrModuleType module)
{
    switch (role) {
    case ROLE_ADMIN: return LoadDefaultRight_Admin(module);
    case ROLE_QC: return LoadDefaultRight_QC(module);
    case ROLE_OPERATOR: return LoadDefaultRight_Operator(module);
    case ROLE_QA: return LoadDefaultRight_QA(module);
    case ROLE_VISITOR: return LoadDefaultRight_Visitor(module);
    case ROLE_USER1: return LoadDefaultRight_User1(module);
    case ROLE_USER2: return LoadDefaultRight_User2(module);
    // An unknown role gets no rights.
    default: return 0;
    }
}

unsigned short ZrUserRole::DefaultOfRole(ZrModuleType module)
{
    // Methods and projects are fully open, print templates and users closed, and the rest may be
    // viewed and executed. A QC role without a stored mask thus gets RIGHT_VIEW_EXECUTE on
    // sequences.
    if (module == MODULE_METHOD || module == MODULE_PROJECT)
        return RIGHT_ALL;
    if (module == MODULE_PRINT_TEMPLATE || module == MODULE_USER)
        return 0;
    return RIGHT_VIEW_EXECUTE;
}

unsigned short ZrUserRole::LoadDefaultRight_Admin(ZrModuleType) { return RIGHT_ALL; }
unsigned short ZrUserRole::LoadDefaultRight_QC(ZrModuleType module) { return DefaultOfRole(module); }
unsigned short ZrUserRole::LoadDefaultRight_Operator(ZrModuleType module) { return DefaultOfRole(module); }
unsigned short ZrUserRole::LoadDefaultRight_QA(ZrModuleType module) { return DefaultOfRole(module); }
unsigned short ZrUserRole::LoadDefaultRight_Visitor(ZrModuleType module) { return DefaultOfRole(module); }
unsigned short ZrUserRole::LoadDefaultRight_User1(ZrModuleType module) { return DefaultOfRole(module); }
unsigned short ZrUserRole::LoadDefaultRight_User2(ZrModuleType module) { return DefaultOfRole(module); }

unsigned short ZrUserRole::LoadDefaultRight_Manager(ZrModuleType module)
{
    return (module == MODULE_PRINT_TEMPLATE || module == MODULE_USER) ? 0 : RIGHT_ALL;
}

unsigned short ZrUserRole::LoadDefaultRight_Auditor(ZrModuleType module)
{
    return (module == MODULE_PRINT_TEMPLATE || module == MODULE_USER) ? 0 : RIGHT_ALL;
}

std::string ZrUserRole::GetRoleName(ZrUserRoleType role)
{
    // The number is used as an index into the name table, so negative and too large values must
    // leave here.
    if (role < 0 || role >= ROLE_COUNT)
        return "";
    return ZrRoleNameTable[role];
}

std::string ZrUserRole::GetModuleName(ZrModuleType module)
{
    if (module < 0 || module >= MODULE_COUNT)
        return "";
    return ZrModuleNameTable[module];
}

std::map<int, unsigned short> ZrUserRole::GetRoleRight(ZrUserRoleType role)
{
    std::lock_guard<std::mutex> lock(m_cs);
    if (role < 0 || role >= static_cast<int>(m_rights.size()))
        return {};
    // Returned as a copy, so the caller can go through it without the lock while SetRoleRight
    // changes the table.
    return m_rights[role];
}

int ZrUserRole::GetRoleRight(ZrUserRoleType role, ZrModuleType module)
{
    std::lock_guard<std::mutex> lock(m_cs);
    if (role < 0 || role >= static_cast<int>(m_rights.size()))
        return 0;
    // Uses find because the index operator would add an empty entry for an unknown module, and
    // SetRoleRight takes an entry as the sign that the module may be set.
    auto it = m_rights[role].find(module);
    return it == m_rights[role].end() ? 0 : it->second;
}

int ZrUserRole::SetRoleRight(ZrUserRoleType role, ZrModuleType module, unsigned short mask)
{
    {
        // The pair is checked before anything is stored, so no row is written for a role or module
        // the table does not have. The lock ends with this block, and readers need not wait for
        // the store.
        std::lock_guard<std::mutex> lock(m_cs);
        if (role < 0 || role >= static_cast<int>(m_rights.size()) ||
            m_rights[role].find(module) == m_rights[role].end())
            return 0;
    }
    if (!ZrUserDBTool::GetInstance().SetRoleRight(role, module, mask))
        return 0;
    // Memory follows after the store has accepted the mask, so on a failure readers keep getting
    // the old one.
    std::lock_guard<std::mutex> lock(m_cs);
    m_rights[role][module] = mask;
    return 1;
}
