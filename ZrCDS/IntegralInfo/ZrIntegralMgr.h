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

    // Loads and appends every stored library method (the process-wide
    // manager does so when it is made).
    bool GetIntegrals_Sql();
    // Appends the method (ownership passes) and stores it.
    void AddIntegral(IntegralInfo* method);
    // A new method with the defaults and this name, appended.
    IntegralInfo* AddIntegral(const std::string& name);
    // Deletes the stored method, then removes and deletes it when it is in
    // the list; a method whose stored rows could not be deleted stays and
    // the answer is false.
    bool DelIntegral(IntegralInfo* method);
    IntegralInfo* GetIntegral(const std::string& guid);
    bool IsNameExist(const std::string& name);
    std::vector<IntegralInfo*> GetIntegrals();

private:
    std::mutex m_lock;
    std::vector<IntegralInfo*> m_methods;
};
