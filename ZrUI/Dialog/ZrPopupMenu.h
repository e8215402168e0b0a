#pragma once
// Context menus: entries carry their command id; ZrTrackPopupMenu shows a
// menu and answers the chosen id (0 when dismissed). Tests answer menus
// through ZrSetPopupMenuHook instead of a window.
#include <QMenu>
#include <QPoint>
#include <QString>
#include <functional>

#include "ZrTool/platform/ZrWinTypes.h"

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT TPM_RETURNCMD = 0x0100;
constexpr UINT TPM_VERTICAL = 0x0040;

namespace ZrMenu {
// Appends a text entry with a command id; answers the action.
QAction* Append(QMenu& menu, UINT id, const QString& text);
void AppendSeparator(QMenu& menu);
// Sets the check mark of the entry with that command id.
void CheckItem(QMenu& menu, UINT id, bool checked);
// Number of entries (separators count).
int GetItemCount(const QMenu& menu);
// Command id of an entry, 0 for none.
UINT IdOf(const QAction* action);
// The entry with that id, or null.
QAction* Find(const QMenu& menu, UINT id);
}

// Shows the menu at a screen point; answers the chosen command id, 0 when none.
int ZrTrackPopupMenu(QMenu& menu, const QPoint& screenPos, QWidget* owner = nullptr);

// (menu, screen point) -> command id; empty shows real menus again.
using ZrPopupMenuHook = std::function<int(QMenu& menu, const QPoint& screenPos)>;
ZrPopupMenuHook ZrSetPopupMenuHook(ZrPopupMenuHook hook);
