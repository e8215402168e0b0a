#pragma once
// Records the current user's operations as rows of tb_useroperate: the
// time, the user, the module and its text, the object, and what was done.
// Each answers whether the record was stored (a failure is also logged).
#include "ZrBase/ZrObj.h"
#include "ZrUser/ZrUser/ZrUserDefine.h"
#include "ZrUser/ZrUser/ZrUserOperate.h"

#include <string>

class ZrUserOperateMgr {
public:
    static ZrUserOperateMgr* GetInstance();

    ZrUserOperateMgr() {}
    ~ZrUserOperateMgr() {}

    // Fills time, user, module, module text and the object of op (content,
    // details and reason as the caller set them) and stores it.
    bool SetOpCommonValue(ZrUserOperate& op, ZrModuleType module, ZrObj* object);
    bool SetOpCommonValue(ZrUserOperate& op, ZrModuleType module, const std::string& name,
                          const std::string& guid);

    // "点击" + right text + name; a null object records nothing (false).
    bool ClickOperate(ZrModuleType module, ZrObj* object, ZrRoleRightType right);
    // "取消" + right text + name.
    bool CancleOperate(ZrModuleType module, ZrObj* object, ZrRoleRightType right);
    // "确认增加" + name.
    bool AddOperate(ZrModuleType module, ZrObj* object);
    // "确认删除" + name.
    bool DelOperate(ZrModuleType module, ZrObj* object);
    // "确认修改" + name, with the reason.
    bool ModifyOperate(ZrModuleType module, ZrObj* object, const std::string& reason);
    // "登录" / "退出登录", module 14, the current user as the object.
    bool Login();
    bool Logout();
    // "登录失败", module 14, the login name tried as the object's name.
    bool LoginFailed(const std::string& loginName);
    // Free records: the given content, details and reason.
    bool RecordOperation(ZrModuleType module, ZrObj* object, const std::string& content,
                         std::string oldValue, std::string newValue, std::string reason);
    bool RecordOperation(ZrModuleType module, const std::string& name, const std::string& guid,
                         const std::string& content, std::string oldValue, std::string newValue,
                         std::string reason);
};
