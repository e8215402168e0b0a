#pragma once
// The archive viewer logs to the module "OrvelArchive".
#include "ZrTool/ZrTool/ZrLog.h"

class COrvelArchiveApp;

#define ARCLOG(Severity) ZRLOG(COrvelArchiveApp, "OrvelArchive", Severity)
