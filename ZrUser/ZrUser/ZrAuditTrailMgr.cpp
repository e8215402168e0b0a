/*
 * Records what happens in the program: an accepted entry joins an in-memory list, is announced to
 * the open view, and is then either logged or written to the store. m_cs guards the list alone, so
 * neither the post nor the database write holds up other threads. Nothing here removes entries,
 * which keeps the pointers in a snapshot usable.
 */
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

ZrAuditTrailMgr* ZrAuditTrailMgr::GetInstance()
{
    // Entries stay valid until exit: the manager is never destroyed.
    static ZrAuditTrailMgr* instance = new ZrAuditTrailMgr();
    return instance;
}

bool ZrAuditTrailMgr::AddTrail(ZrAuditTrail* entry)
{
    if (entry == nullptr) {
        ZRLOG(ZrUserDBTool, "ZrUserDBTool", WARNING) << "审计追踪条目为空，未记录";
        return false;
    }
    {
        // Listed before the post, so a view that answers the message with GetTrails finds the
        // entry.
        std::lock_guard<std::mutex> lock(m_cs);
        m_trails.push_back(entry);
    }
    // Read once, so the test and the post use the same handle even if another thread changes it.
    HWND view = m_hTrailWnd.load();
    if (view != nullptr)
        PostMessage(view, WM_AUDIT_TRAIL_ADD, reinterpret_cast<WPARAM>(entry), 0);

    if (m_bLogOnly) {
        ZRLOG(ZrAuditTrail, "ZrAuditTrail", INFO) << "审计追踪：" << entry->Content;
        return true;
    }
    ZrUserOperate op;
    op.OpTime = ZrTool::GetCurTimeStr();
    ZrUserInfo user = ZrUserInfoMgr::GetInstance()->GetCurrentUserCopy();
    op.UserGuid = user.m_guid;
    op.UserName = user.m_name;
    op.OperateModule = entry->OperateModule;
    op.ModuleName = ZrUserRight::GetModuleText(entry->OperateModule);
    op.ClassGuid = entry->ClassGuid;
    op.Content = entry->Content;
    if (ZrUserDBTool::GetInstance().AddUserOperate(op))
        return true;
    ZRLOG(ZrUserDBTool, "ZrUserDBTool", ERROR) << "审计追踪条目未能保存：" << entry->Content;
    return false;
}

std::vector<ZrAuditTrail*> ZrAuditTrailMgr::GetTrails()
{
    std::lock_guard<std::mutex> lock(m_cs);
    return m_trails;
}
