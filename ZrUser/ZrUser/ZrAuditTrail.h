#pragma once
// One audit-trail entry: a device event, a run step, or an operation
// record read back from the store.
#include "ZrUser/ZrUser/ZrUserDefine.h"

#include <string>

class ZrAuditTrail {
public:
    // Fills the current user's GUID and name and the time (now).
    ZrAuditTrail();

    std::string UserGuid;
    std::string UserName;
    int Type = 0;                // 0 user operation, 1 instrument, 2 task
    int OperateModule = MODULE_NULL;
    std::string ModuleName;
    std::string ClassGuid;       // the object the entry is about
    std::string Content;
    std::string OpTime;          // "%Y-%m-%d %H:%M:%S", local time
};
