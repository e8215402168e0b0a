#pragma once
// The rights questions every view asks, the right and module texts, and
// the archive-mode flag.
#include "ZrUser/ZrUser/ZrUserDefine.h"

#include <map>
#include <string>

class ZrUserRight {
public:
    ZrUserRight() {}
    ~ZrUserRight() {}

    // May the current user do this? In archive mode only the view right
    // (exactly 8) is granted, with or without a user. Otherwise a user must
    // have logged in, and the mask of the user's role on the module must
    // share a bit with right.
    static bool IsCanOperate(ZrModuleType module, ZrRoleRightType right);
    // Changes to stored data always ask for a modification reason.
    static bool IsNeedModifyReason();
    // The text of one right bit ("增加", "删除", "修改", "查看"); "" else.
    static std::string GetRightText(ZrRoleRightType right);
    // The module's text for records and titles; "" for 0 and unknown values.
    static std::string GetModuleText(ZrModuleType module);
    static void SetArchived(bool archived);

    // Archive mode: set by the archive viewer before any window exists.
    static bool m_bArchive;
    // The texts of GetModuleText, complete from load on.
    static const std::map<ZrModuleType, std::string> m_mapModuleText;
};
