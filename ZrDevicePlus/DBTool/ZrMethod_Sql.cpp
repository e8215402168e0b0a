// The stored values and command list of a method part of a stored analysis
// method (tb_SubDeviceMed, tb_SubDeviceMedUserProg).
#include "ZrDevicePlus/SubDevice/ZrMethod.h"

#include "ZrDevicePlus/DBTool/ZrDeviceDBTool.h"
#include "ZrTool/ZrTool/CKeyNode.h"

bool ZrMethod::UpdateKeyNode_Sql(CKeyNode* stored, std::string moduleGuid, std::string analyseGuid)
{
    // Trees of one kind hold the same keys in the same order, so the values
    // are compared by position; an older, shorter stored tree is compared as
    // far as it goes.
    CKeyNode fresh;
    ToTree(&fresh);
    bool ok = true;
    CValue* now = fresh.GetFirst();
    CValue* before = stored ? stored->GetFirst() : nullptr;
    for (; now != nullptr && before != nullptr; now = now->GetNext(), before = before->GetNext()) {
        if (*now == *before)
            continue;
        if (!ZrDeviceDBTool::GetInstance().UpdateMedValue(now->GetName(), now->GetValueStr(), moduleGuid,
                                                          analyseGuid))
            ok = false;
    }
    return UpdateUserProg_Sql(moduleGuid, analyseGuid) && ok;
}

bool ZrMethod::UpdateUserProg_Sql(std::string moduleGuid, std::string analyseGuid)
{
    return ZrDeviceDBTool::GetInstance().UpdateMedUserProg(moduleGuid, analyseGuid, this);
}
