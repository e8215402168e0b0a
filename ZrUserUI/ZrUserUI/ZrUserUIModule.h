#pragma once
// The resource module of this library, "ZrUserUI.dll": its dialogs run
// inside a ResourceChange scope naming it.
#include "ZrUI/RecourceChange/ZrResourceModule.h"

namespace ZrUserUIModule {
// The module, registered with its strings on first use.
HINSTANCE Get();
// Its file name as the scopes name it.
inline constexpr const char* kFileName = "ZrUserUI.dll";
}  // namespace ZrUserUIModule
