#pragma once
// The instruments log to the module "ZrInstrument", their manager to
// "ZrInstrumentMgr".
#include "ZrTool/ZrTool/ZrLog.h"

class ZrInstrument;
class ZrInstrumentMgr;

#define INSTRLOG(Severity) ZRLOG(ZrInstrument, "ZrInstrument", Severity)
#define INSTRMGRLOG(Severity) ZRLOG(ZrInstrumentMgr, "ZrInstrumentMgr", Severity)
