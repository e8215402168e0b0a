/*
 * Stamps a new entry with the current user's identity and the time, taken at construction.
 */
#include "ZrUser/ZrUser/ZrAuditTrail.h"

#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

ZrAuditTrail::ZrAuditTrail()
{
    ZrUserInfo user = ZrUserInfoMgr::GetInstance()->GetCurrentUserCopy();
    UserGuid = user.m_guid;
    UserName = user.m_name;
    OpTime = ZrTool::GetCurTimeStr();
}
