#pragma once
// The stored copy of an analysis method that a task or a chromatogram owns:
// a head row, one value row per value of each part's key tree (one batch)
// and the parts' user-program lines, keyed by the owner's GUID.
#include <string>
#include <vector>

#include "ZrDBTool/db/ZrQueryResult.h"

class ZrDBTransaction;
class ZrMethod_Analyse;

struct ZrMedCopyTables {
    const char* head;      // Guid, Name, InstrumentGuid, <owner>, ColumnParam, MobilePhase
    const char* values;    // AnalyseGuid, VarName, Value, ModuleGuid, Type, ModuleDeviceGuid, <owner>
    const char* programs;  // <owner>, AnalyseGuid, ModuleGuid, Module, VarName, Value, Index
    const char* owner;     // the owner's GUID column
};

inline constexpr ZrMedCopyTables kTaskMedTables{"tb_taskmedmain", "tb_taskMed", "tb_TaskMedUserProg",
                                                "TaskGuid"};
inline constexpr ZrMedCopyTables kChromMedTables{"tb_chrommedmain", "tb_chrommed", "tb_ChromMedUserProg",
                                                 "ChromGuid"};

// Writes the copy on the caller's transaction; true at once for none.
bool WriteMedCopy(ZrDBTransaction& t, const ZrMedCopyTables& tables, const std::string& ownerGuid,
                  ZrMethod_Analyse* med);
