/*
 * Keeps each entry's command id as a dynamic property of its QAction, so the action that
 * QMenu::exec returns can be turned back into an id. Id 0 also stands for a dismissed menu, so
 * entries need ids other than 0.
 */
#include "ZrUI/Dialog/ZrPopupMenu.h"

#include <mutex>

namespace {
std::mutex g_menuHookLock;
ZrPopupMenuHook g_menuHook;
const char* const kIdProperty = "zrCommandId";
} // namespace

QAction* ZrMenu::Append(QMenu& menu, UINT id, const QString& text)
{
    QAction* a = menu.addAction(text);
    a->setProperty(kIdProperty, id);
    return a;
}

void ZrMenu::AppendSeparator(QMenu& menu)
{
    menu.addSeparator();
}

void ZrMenu::CheckItem(QMenu& menu, UINT id, bool checked)
{
    // An unknown id changes nothing. The entry is made checkable first, since a plain one shows no
    // mark.
    if (QAction* a = Find(menu, id)) {
        a->setCheckable(true);
        a->setChecked(checked);
    }
}

int ZrMenu::GetItemCount(const QMenu& menu)
{
    return static_cast<int>(menu.actions().size());
}

UINT ZrMenu::IdOf(const QAction* action)
{
    return action ? action->property(kIdProperty).toUInt() : 0;
}

QAction* ZrMenu::Find(const QMenu& menu, UINT id)
{
    for (QAction* a : menu.actions()) {
        // Separators carry no id and would read as 0. Submenus are not searched.
        if (!a->isSeparator() && IdOf(a) == id)
            return a;
    }
    return nullptr;
}

ZrPopupMenuHook ZrSetPopupMenuHook(ZrPopupMenuHook hook)
{
    std::lock_guard<std::mutex> g(g_menuHookLock);
    ZrPopupMenuHook prev = std::move(g_menuHook);
    g_menuHook = std::move(hook);
    return prev;
}

int ZrTrackPopupMenu(QMenu& menu, const QPoint& screenPos, QWidget*)
{
    ZrPopupMenuHook hook;
    {
        std::lock_guard<std::mutex> g(g_menuHookLock);
        hook = g_menuHook;
    }
    if (hook)
        return hook(menu, screenPos);
    if (menu.isEmpty())
        return 0;
    return static_cast<int>(ZrMenu::IdOf(menu.exec(screenPos)));
}
