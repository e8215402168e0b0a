#pragma once
// One operation record: a row of tb_useroperate.
#include "ZrUser/ZrUser/ZrUserDefine.h"

#include <string>

class ZrUserOperate {
public:
    ZrUserOperate() = default;

    // One INFO line in the module log "ZrAuditTrail": the time, a blank,
    // the content.
    void DoAuditTrail();

    std::string UserGuid;        // the acting user
    std::string UserName;        // the acting user's full name
    std::string ClassGuid;       // the object acted on
    std::string ClassName;       // the object's name
    int OperateModule = MODULE_NULL;
    std::string ModuleName;      // ZrUserRight::GetModuleText(OperateModule)
    std::string OldValue;        // first detail
    std::string NewValue;        // second detail
    std::string Reason;          // modification reason
    std::string OpTime;          // "%Y-%m-%d %H:%M:%S", local time
    std::string Content;         // what was done
};
