/*
 * Answers whether the current user may do something in a module, and supplies the texts for rights
 * and modules. The archive flag is looked at before the login state and the role mask.
 */
#include "ZrUser/ZrUser/ZrUserRight.h"

#include "ZrUser/ZrUser/ZrUserInfoMgr.h"

bool ZrUserRight::m_bArchive = false;

const std::map<ZrModuleType, std::string> ZrUserRight::m_mapModuleText = {
    {MODULE_INSTRUMENT, "仪器管理"},   {MODULE_DEVICE, "设备"},      {MODULE_SUBDEVICE, "子设备"},
    {MODULE_METHOD, "色谱方法"},       {MODULE_PROJECT, "项目"},     {MODULE_SEQ, "序列"},
    {MODULE_TASK, "进样任务"},         {MODULE_ACQUIRE, "采集"},     {MODULE_CHROM, "谱图处理"},
    {MODULE_CALIBRATE, "定量方法"},    {MODULE_CALCULATE, "计算"},   {MODULE_PRINT_TEMPLATE, "打印模板"},
    {MODULE_PRINT, "打印"},            {MODULE_USER, "用户管理"}};

bool ZrUserRight::IsCanOperate(ZrModuleType module, ZrRoleRightType right)
{
    // Compared for equality, so a mask that joins viewing with another right is refused here,
    // while the test at the end accepts one shared bit.
    if (m_bArchive)
        return right == RIGHT_VIEW;
    ZrUserInfoMgr* mgr = ZrUserInfoMgr::GetInstance();
    // The blank user present before a login has a role number too, 0, and without this check that
    // role's mask would answer.
    if (!mgr->IsLoggedIn())
        return false;
    ZrUserInfo user = mgr->GetCurrentUserCopy();
    return (user.GetRight(module) & right) != 0;
}

bool ZrUserRight::IsNeedModifyReason()
{
    return true;
}

std::string ZrUserRight::GetRightText(ZrRoleRightType right)
{
    switch (right) {
    case RIGHT_ADD: return "增加";
    case RIGHT_DELETE: return "删除";
    case RIGHT_MODIFY: return "修改";
    case RIGHT_VIEW: return "查看";
    // Joined masks end here as well, since each case matches a single right.
    default: return "";
    }
}

std::string ZrUserRight::GetModuleText(ZrModuleType module)
{
    auto it = m_mapModuleText.find(module);
    return it == m_mapModuleText.end() ? std::string() : it->second;
}

void ZrUserRight::SetArchived(bool archived)
{
    m_bArchive = archived;
}
