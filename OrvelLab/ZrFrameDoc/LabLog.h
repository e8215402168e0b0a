#pragma once
// The workstation logs to the module "OrvelLab".
#include "ZrTool/ZrTool/ZrLog.h"

class COrvelLabApp;

#define LABLOG(Severity) ZRLOG(COrvelLabApp, "OrvelLab", Severity)
