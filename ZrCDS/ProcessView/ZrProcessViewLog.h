#pragma once
// The processing pages log to the module "ZrProcessView".
#include "ZrTool/ZrTool/ZrLog.h"

struct ZrProcessViewLogTag;
inline constexpr const char* kProcessViewLogModule = "ZrProcessView";

#define PROCVIEWLOG(Severity) ZRLOG(ZrProcessViewLogTag, kProcessViewLogModule, Severity)
