/*
 * Registers the library's resource module together with its dialog titles.
 */
#include "ZrUserUI/ZrUserUI/ZrUserUIModule.h"

HINSTANCE ZrUserUIModule::Get()
{
    // The initialiser of a function-local static runs once, even when threads make the first call
    // together; later calls return the stored handle.
    static HINSTANCE module = [] {
        HINSTANCE h = ZrResourceModule::Register(QString::fromLatin1(kFileName));
        // Titles of the templates, by template id.
        ZrResourceModule::AddString(h, 107, QStringLiteral("授权"));
        ZrResourceModule::AddString(h, 1002, QStringLiteral("用户角色管理"));
        ZrResourceModule::AddString(h, 1017, QStringLiteral("用户管理"));
        ZrResourceModule::AddString(h, 1019, QStringLiteral("添加用户"));
        ZrResourceModule::AddString(h, 1020, QStringLiteral("修改密码"));
        return h;
    }();
    return module;
}
