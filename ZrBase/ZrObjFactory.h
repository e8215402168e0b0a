#pragma once
// Process-wide registry that creates objects by class name.
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ZrBase/ZrObj.h"

class ZrObjFactory {
public:
    static ZrObjFactory* GetInstance();

    // Files creator under className, replacing one filed before.
    void AddObj(std::string className, std::function<ZrObj*()> creator);
    // A new object owned by the caller; null for an empty or unknown name.
    ZrObj* createObject(const std::string& className);

private:
    ZrObjFactory() = default;

    std::mutex m_lock;
    std::unordered_map<std::string, std::function<ZrObj*()>> m_creators;
};
