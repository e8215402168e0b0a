#pragma once
// The process-wide registry of model factories, keyed by the model's
// module-type GUID text. A factory is made on its first request and kept
// by the registry until the process ends; an id unknown at its first
// request stays unknown.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class ZrObj;
class ZrModuleFactory;

class ZrFactoryMgr {
public:
    // Registers a creator when constructed; used once per model at start-up.
    class TInfo {
    public:
        TInfo(const std::string& typeId, std::function<ZrObj*()> creator);
        TInfo& operator=(const TInfo&) { return *this; }
    };

    static ZrFactoryMgr* GetInstance();

    // A second registration of the same id replaces the first; an empty
    // creator is refused (logged).
    void Register(const std::string& typeId, std::function<ZrObj*()> creator);
    // A new object of the registered creator; null for an unknown id.
    ZrObj* Create(const std::string& typeId);
    // The cached factory of the id, made on first request (null cached too);
    // the registry owns it.
    ZrModuleFactory* CreateFactory(const std::string& typeId);

    ZrFactoryMgr(const ZrFactoryMgr&) = delete;
    ZrFactoryMgr& operator=(const ZrFactoryMgr&) = delete;

private:
    ZrFactoryMgr() = default;
    ~ZrFactoryMgr();

    // Registration may come from any library's start-up and devices are
    // built on several threads in tests and services, so both maps are
    // guarded.
    std::recursive_mutex m_lock;
    std::unordered_map<std::string, std::function<ZrObj*()>> m_creators;
    std::vector<std::string> m_cachedIds;
    std::vector<std::unique_ptr<ZrModuleFactory>> m_cachedFactories;
};
