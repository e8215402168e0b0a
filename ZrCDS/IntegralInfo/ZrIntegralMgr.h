#pragma once
// The stored integration methods users choose from. The store's load and
// writes join when the data-system store exists; until then the list
// holds what was added in this run.
#include <mutex>
#include <string>
#include <vector>

class IntegralInfo;

class ZrIntegralMgr {
public:
    static ZrIntegralMgr* GetInstance();
    ZrIntegralMgr() = default;
    ~ZrIntegralMgr();
    ZrIntegralMgr(const ZrIntegralMgr&) = delete;
    ZrIntegralMgr& operator=(const ZrIntegralMgr&) = delete;

    // Appends the method (ownership passes).
    void AddIntegral(IntegralInfo* method);
    // A new method with the defaults and this name, appended.
    IntegralInfo* AddIntegral(const std::string& name);
    // Removes and deletes the method when it is in the list.
    void DelIntegral(IntegralInfo* method);
    IntegralInfo* GetIntegral(const std::string& guid);
    bool IsNameExist(const std::string& name);
    std::vector<IntegralInfo*> GetIntegrals();

private:
    std::mutex m_lock;
    std::vector<IntegralInfo*> m_methods;
};
