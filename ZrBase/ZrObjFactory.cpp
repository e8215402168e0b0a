/*
 * Keeps the creators in one map behind a mutex, in a single instance built on first use.
 * createObject copies the creator while locked, so one filed meanwhile under the same name cannot
 * destroy the one being run.
 */
#include "ZrBase/ZrObjFactory.h"

ZrObjFactory* ZrObjFactory::GetInstance()
{
    static ZrObjFactory factory;
    return &factory;
}

void ZrObjFactory::AddObj(std::string className, std::function<ZrObj*()> creator)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_creators[std::move(className)] = std::move(creator);
}

ZrObj* ZrObjFactory::createObject(const std::string& className)
{
    if (className.empty())
        return nullptr;
    std::function<ZrObj*()> creator;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_creators.find(className);
        if (it == m_creators.end())
            return nullptr;
        creator = it->second;
    }
    // Called outside the lock: a creator may itself use the factory.
    return creator ? creator() : nullptr;
}
