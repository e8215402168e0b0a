/*
 * Turns user actions into operation records and stores them. The named operations build the
 * content text, the free ones take it from the caller, and both end in the SetOpCommonValue
 * overload that takes a name and guid. That one adds the time, the acting user and the module,
 * then hands the row to the store. The class keeps no state of its own; the acting user is whoever
 * is current in ZrUserInfoMgr at the moment of the call.
 */
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {

const char* const kOperateModule = "ZrUserDBTool";

// Cuts text to at most max bytes at a whole UTF-8 character.
std::string CutWhole(const std::string& text, std::size_t max)
{
    if (text.size() <= max)
        return text;
    // text[n] is the first byte to be dropped. While it is a continuation byte (binary 10xxxxxx)
    // the cut would split a character, so it moves back. With 22 three-byte characters (66 bytes)
    // and a limit of 64, byte 64 is a continuation and byte 63 starts a character, so 63 bytes or
    // 21 whole characters remain.
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

bool NoObject(const char* what)
{
    // Returns false after logging, so callers can return this call directly as their own answer.
    ZRLOG(ZrUserDBTool, kOperateModule, WARNING) << what << "：没有对象，未记录";
    return false;
}

// Records prefix + the object's name; a null object records nothing and is
// logged under missing (not logged without one).
bool RecordOnObject(ZrUserOperateMgr& mgr, ZrModuleType module, ZrObj* object, const char* missing,
                    const std::string& prefix, const std::string& reason = std::string())
{
    if (object == nullptr)
        return missing ? NoObject(missing) : false;
    ZrUserOperate op;
    op.Content = prefix + object->m_name;
    op.Reason = reason;
    // The name is used twice: inside the content text, and again as the record's object name.
    return mgr.SetOpCommonValue(op, module, object);
}

}  // namespace

ZrUserOperateMgr* ZrUserOperateMgr::GetInstance()
{
    static ZrUserOperateMgr instance;
    return &instance;
}

bool ZrUserOperateMgr::SetOpCommonValue(ZrUserOperate& op, ZrModuleType module, ZrObj* object)
{
    if (object == nullptr)
        return NoObject("操作记录");
    return SetOpCommonValue(op, module, object->m_name, object->m_guid);
}

bool ZrUserOperateMgr::SetOpCommonValue(ZrUserOperate& op, ZrModuleType module, const std::string& name,
                                        const std::string& guid)
{
    op.OpTime = ZrTool::GetCurTimeStr();
    // A copy taken under the user manager's lock, so the guid and name belong to the same user
    // even if a login happens meanwhile. Before a login it is the blank user.
    ZrUserInfo user = ZrUserInfoMgr::GetInstance()->GetCurrentUserCopy();
    op.UserGuid = user.m_guid;
    op.UserName = user.m_name;
    op.OperateModule = module;
    op.ModuleName = ZrUserRight::GetModuleText(module);
    op.ClassGuid = guid;
    op.ClassName = name;
    return ZrUserDBTool::GetInstance().AddUserOperate(op);
}

bool ZrUserOperateMgr::ClickOperate(ZrModuleType module, ZrObj* object, ZrRoleRightType right)
{
    // Passes no text for a missing object, so a click with nothing selected is dropped without a
    // log line. Adding on an object named "A" gives "点击增加A".
    return RecordOnObject(*this, module, object, nullptr, "点击" + ZrUserRight::GetRightText(right));
}

bool ZrUserOperateMgr::CancleOperate(ZrModuleType module, ZrObj* object, ZrRoleRightType right)
{
    return RecordOnObject(*this, module, object, "取消", "取消" + ZrUserRight::GetRightText(right));
}

bool ZrUserOperateMgr::AddOperate(ZrModuleType module, ZrObj* object)
{
    return RecordOnObject(*this, module, object, "确认增加", "确认" + ZrUserRight::GetRightText(RIGHT_ADD));
}

bool ZrUserOperateMgr::DelOperate(ZrModuleType module, ZrObj* object)
{
    return RecordOnObject(*this, module, object, "确认删除", "确认" + ZrUserRight::GetRightText(RIGHT_DELETE));
}

bool ZrUserOperateMgr::ModifyOperate(ZrModuleType module, ZrObj* object, const std::string& reason)
{
    return RecordOnObject(*this, module, object, "确认修改", "确认修改", reason);
}

bool ZrUserOperateMgr::Login()
{
    ZrUserInfo user = ZrUserInfoMgr::GetInstance()->GetCurrentUserCopy();
    ZrUserOperate op;
    op.Content = "登录";
    // The address of the local copy is enough, as its name and guid are copied into the record
    // before this returns.
    return SetOpCommonValue(op, MODULE_USER, &user);
}

bool ZrUserOperateMgr::Logout()
{
    ZrUserInfo user = ZrUserInfoMgr::GetInstance()->GetCurrentUserCopy();
    ZrUserOperate op;
    op.Content = "退出登录";
    return SetOpCommonValue(op, MODULE_USER, &user);
}

bool ZrUserOperateMgr::LoginFailed(const std::string& loginName)
{
    ZrUserOperate op;
    op.Content = "登录失败";
    // The name tried becomes the object, cut to 64 bytes, with no guid because no user matched.
    // The acting user is still the one who was current before the attempt.
    return SetOpCommonValue(op, MODULE_USER, CutWhole(loginName, 64), "");
}

bool ZrUserOperateMgr::RecordOperation(ZrModuleType module, ZrObj* object, const std::string& content,
                                       std::string oldValue, std::string newValue, std::string reason)
{
    if (object == nullptr)
        return NoObject("操作记录");
    ZrUserOperate op;
    op.Content = content;
    // The details arrive by value and are moved on, which saves a second copy of long texts.
    op.OldValue = std::move(oldValue);
    op.NewValue = std::move(newValue);
    op.Reason = std::move(reason);
    return SetOpCommonValue(op, module, object);
}

bool ZrUserOperateMgr::RecordOperation(ZrModuleType module, const std::string& name, const std::string& guid,
                                       const std::string& content, std::string oldValue, std::string newValue,
                                       std::string reason)
{
    ZrUserOperate op;
    op.Content = content;
    op.OldValue = std::move(oldValue);
    op.NewValue = std::move(newValue);
    op.Reason = std::move(reason);
    return SetOpCommonValue(op, module, name, guid);
}
