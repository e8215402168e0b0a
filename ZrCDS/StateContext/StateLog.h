#pragma once
// The run states log to the module "ZrState".
#include "ZrTool/ZrTool/ZrLog.h"

class ZrState;

#define STATELOG(Severity) ZRLOG(ZrState, "ZrState", Severity)
