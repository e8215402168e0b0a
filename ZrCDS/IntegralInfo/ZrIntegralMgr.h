#pragma once
// The stored integration methods users choose from: loaded from the store,
// and every method added is stored first.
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
    // Stores the method and appends it (ownership passes); a method the
    // store refused is deleted, not listed, and the answer is false.
    bool AddIntegral(IntegralInfo* method);
    // A new method with the defaults and this name, stored and appended;
    // null when the store refused it.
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
