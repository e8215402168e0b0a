#pragma once
// Tasks, sequences, projects and the sequence archive log to the module
// "IC_Seq".
#include "ZrTool/ZrTool/ZrLog.h"

class IC_Seq;
inline constexpr const char* kSeqLogModule = "IC_Seq";

#define SEQLOG(Severity) ZRLOG(IC_Seq, kSeqLogModule, Severity)
