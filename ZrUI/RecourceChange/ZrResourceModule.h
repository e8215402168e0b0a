#pragma once
// Resource modules: each library that has dialogs registers its string
// table under its module file name ("ZrUI.dll"); the current module is the
// one whose strings LoadString finds. GUI thread only.
#include <QString>

struct ZrResourceModuleData;
using HINSTANCE = ZrResourceModuleData*;

namespace ZrResourceModule {
// The handle of a registered module by file name (case-insensitive), or null.
HINSTANCE GetModuleHandle(const QString& name);
// Registers (or finds) a module; its strings can then be added.
HINSTANCE Register(const QString& name);
void AddString(HINSTANCE module, int id, const QString& text);
// The current resource module; at start the main program's (not null).
HINSTANCE GetCurrent();
void SetCurrent(HINSTANCE module);
// The main program's module.
HINSTANCE GetMainModule();
// Full path of a module's file (the main program for null or the main module).
QString GetModuleFileName(HINSTANCE module);
// The string id of the current module; empty when missing.
QString LoadString(int id);
// The module "ZrUI.dll", its strings registered.
HINSTANCE ZrUIModule();
}
