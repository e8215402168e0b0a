#pragma once
// The calibration model logs to the module "IC_CalibrateData".
#include "ZrTool/ZrTool/ZrLog.h"

class IC_CalibrateData;
inline constexpr const char* kCalibrateLogModule = "IC_CalibrateData";

#define CALIBLOG(Severity) ZRLOG(IC_CalibrateData, kCalibrateLogModule, Severity)
