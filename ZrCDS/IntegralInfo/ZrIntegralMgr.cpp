/*
 * Holds the shared list of library integration methods, loaded from the database on first use, and
 * owns the objects in it. Adding and deleting go to the database first and touch the list only if
 * that succeeds. A lock guards the list but is not held during the database calls. Lookups hand
 * out plain pointers, which dangle once DelIntegral frees the method.
 */
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"

#include <algorithm>

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

// A function-local static is initialised once even with several threads, so no caller gets the
// manager before the load has run.
ZrIntegralMgr* ZrIntegralMgr::GetInstance()
{
    static ZrIntegralMgr* instance = [] {
        static ZrIntegralMgr mgr;
        mgr.GetIntegrals_Sql();
        return &mgr;
    }();
    return instance;
}

bool ZrIntegralMgr::GetIntegrals_Sql()
{
    std::vector<IntegralInfo*> loaded;
    const bool ok = ZrDBTool::GetInstance().GetIntegrals(loaded);
    std::lock_guard lock(m_lock);
    m_methods.insert(m_methods.end(), loaded.begin(), loaded.end());
    return ok;
}

ZrIntegralMgr::~ZrIntegralMgr()
{
    for (IntegralInfo* m : m_methods)
        delete m;
}

// Takes ownership whatever the outcome: after false the method is already freed and must not be
// used.
bool ZrIntegralMgr::AddIntegral(IntegralInfo* method)
{
    if (method == nullptr)
        return false;
    // Listed only when stored: a method the store refused would be gone
    // after a restart.
    if (!ZrDBTool::GetInstance().AddIntegral(method)) {
        delete method;
        return false;
    }
    std::lock_guard lock(m_lock);
    m_methods.push_back(method);
    return true;
}

IntegralInfo* ZrIntegralMgr::AddIntegral(const std::string& name)
{
    auto* method = new IntegralInfo();
    method->m_name = name;
    return AddIntegral(method) ? method : nullptr;
}

bool ZrIntegralMgr::DelIntegral(IntegralInfo* method)
{
    // A method never stored has no rows.
    if (method == nullptr
        || (method->m_id > 0 && !ZrDBTool::GetInstance().DelIntegral(method->m_guid)))
        return false;
    std::lock_guard lock(m_lock);
    auto it = std::find(m_methods.begin(), m_methods.end(), method);
    // An unlisted method counts as deleted but is not freed here.
    if (it == m_methods.end())
        return true;
    delete *it;
    m_methods.erase(it);
    return true;
}

IntegralInfo* ZrIntegralMgr::GetIntegral(const std::string& guid)
{
    std::lock_guard lock(m_lock);
    for (IntegralInfo* m : m_methods)
        if (m->m_guid == guid)
            return m;
    return nullptr;
}

bool ZrIntegralMgr::IsNameExist(const std::string& name)
{
    std::lock_guard lock(m_lock);
    return std::any_of(m_methods.begin(), m_methods.end(),
                       [&](IntegralInfo* m) { return m->m_name == name; });
}

// Returns a copy of the list, so callers can loop without the lock; the methods themselves are
// shared.
std::vector<IntegralInfo*> ZrIntegralMgr::GetIntegrals()
{
    std::lock_guard lock(m_lock);
    return m_methods;
}
