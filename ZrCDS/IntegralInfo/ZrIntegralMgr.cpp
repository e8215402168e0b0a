#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"

#include <algorithm>

#include "ZrCDS/IntegralInfo/IntegralInfo.h"

ZrIntegralMgr* ZrIntegralMgr::GetInstance()
{
    static ZrIntegralMgr instance;
    return &instance;
}

ZrIntegralMgr::~ZrIntegralMgr()
{
    for (IntegralInfo* m : m_methods)
        delete m;
}

void ZrIntegralMgr::AddIntegral(IntegralInfo* method)
{
    if (method == nullptr)
        return;
    std::lock_guard lock(m_lock);
    m_methods.push_back(method);
}

IntegralInfo* ZrIntegralMgr::AddIntegral(const std::string& name)
{
    auto* method = new IntegralInfo();
    method->m_name = name;
    AddIntegral(method);
    return method;
}

void ZrIntegralMgr::DelIntegral(IntegralInfo* method)
{
    std::lock_guard lock(m_lock);
    auto it = std::find(m_methods.begin(), m_methods.end(), method);
    if (it == m_methods.end())
        return;
    delete *it;
    m_methods.erase(it);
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

std::vector<IntegralInfo*> ZrIntegralMgr::GetIntegrals()
{
    std::lock_guard lock(m_lock);
    return m_methods;
}
