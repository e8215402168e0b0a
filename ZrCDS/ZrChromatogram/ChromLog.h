#pragma once
// The chromatogram model logs to the module "IC_Chromatogram".
#include "ZrTool/ZrTool/ZrLog.h"

class IC_Chromatogram;
inline constexpr const char* kChromLogModule = "IC_Chromatogram";

#define CHROMLOG(Severity) ZRLOG(IC_Chromatogram, kChromLogModule, Severity)
