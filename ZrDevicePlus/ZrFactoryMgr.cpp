/*
 * Maps type ids to creator functions and caches the factories they make. Constructing a TInfo
 * registers a creator; Create runs it for a new object on each call, while CreateFactory runs it
 * once per id and keeps the result. One mutex guards both the creators and the cache.
 */
#include "ZrDevicePlus/ZrFactoryMgr.h"

#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrTool/ZrTool/ZrLog.h"

struct ZrFactoryMgrLog;

ZrFactoryMgr::TInfo::TInfo(const std::string& typeId, std::function<ZrObj*()> creator)
{
    ZrFactoryMgr::GetInstance()->Register(typeId, std::move(creator));
}

ZrFactoryMgr* ZrFactoryMgr::GetInstance()
{
    static ZrFactoryMgr instance;
    return &instance;
}

// Made at the first registration, as the model libraries load: the static
// objects made later (device sets, instruments) are torn down before it, so
// the factories outlive every device.
ZrFactoryMgr::~ZrFactoryMgr() = default;

void ZrFactoryMgr::Register(const std::string& typeId, std::function<ZrObj*()> creator)
{
    // Calling an empty std::function throws, so it is refused here rather than failing later in
    // Create.
    if (!creator) {
        ZRLOG(ZrFactoryMgrLog, "ZrFactoryMgr", ERROR) << "空的工厂创建函数未注册：" << typeId;
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Replacing a creator does not touch a factory already cached for that id.
    m_creators[typeId] = std::move(creator);
}

ZrObj* ZrFactoryMgr::Create(const std::string& typeId)
{
    std::function<ZrObj*()> creator;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        auto it = m_creators.find(typeId);
        if (it == m_creators.end())
            return nullptr;
        // Copied so that the creator runs after this lock is released and a concurrent replacement
        // cannot destroy it mid-call.
        creator = it->second;
    }
    return creator();
}

ZrModuleFactory* ZrFactoryMgr::CreateFactory(const std::string& typeId)
{
    // Held across Create, which locks again, hence the recursive mutex. Two threads asking for the
    // same id therefore cannot both build a factory.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (std::size_t i = 0; i < m_cachedIds.size(); ++i) {
        if (m_cachedIds[i] == typeId)
            return m_cachedFactories[i].get();
    }
    ZrObj* made = Create(typeId);
    auto* factory = dynamic_cast<ZrModuleFactory*>(made);
    if (made != nullptr && factory == nullptr) {
        ZRLOG(ZrFactoryMgrLog, "ZrFactoryMgr", ERROR) << "注册对象不是模块工厂：" << typeId;
        delete made;
    }
    if (factory == nullptr)
        ZRLOG(ZrFactoryMgrLog, "ZrFactoryMgr", WARNING) << "未注册的模块类型：" << typeId;
    // The two vectors are matched by index, so both must grow together, even for a null factory.
    m_cachedIds.push_back(typeId);
    m_cachedFactories.emplace_back(factory);
    return factory;
}
