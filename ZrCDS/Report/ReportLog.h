#pragma once
// The report writers and print templates log to the module "ZrPrintPdf".
#include "ZrTool/ZrTool/ZrLog.h"

class ZrPrintPdf;
inline constexpr const char* kReportLogModule = "ZrPrintPdf";

#define REPORTLOG(Severity) ZRLOG(ZrPrintPdf, kReportLogModule, Severity)
