/*
 * Writes an analysis method as rows of three tables on the caller's transaction, which it neither
 * commits nor rolls back. The head row goes first, then each part's program lines as single
 * statements, while the key tree values of all parts are gathered and sent as one batch at the
 * end. A false return leaves the transaction failed.
 */
#include "ZrCDS/ZrDBTool/ZrMedCopy.h"

#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/ZrDBTool/ZrDBTransaction.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrTool/ZrTool/CKeyNode.h"
#include "ZrTool/ZrTool/ZrTool.h"

bool WriteMedCopy(ZrDBTransaction& t, const ZrMedCopyTables& tables, const std::string& ownerGuid,
                  ZrMethod_Analyse* med)
{
    if (med == nullptr)
        return true;
    const std::string owner = tables.owner;
    // Table and column names cannot be bound as markers, so they are joined into the text from the
    // fixed tables; the values are bound.
    if (!t.Do(std::string("insert into ") + tables.head + "(Guid, Name, InstrumentGuid, " + owner +
                  ", ColumnParam, MobilePhase) values(?, ?, ?, ?, ?, ?)",
              {med->m_guid, med->m_name, med->m_instrumentGuid, ownerGuid, med->m_columnParam,
               med->m_mobilePhase},
              "插入成功", "插入失败"))
        return false;
    // Index is a reserved word in MySQL, hence the backticks.
    const std::string programs = std::string("insert into ") + tables.programs + "(" + owner +
                                 ", AnalyseGuid, ModuleGuid, Module, VarName, Value, `Index`) "
                                 "values(?, ?, ?, ?, ?, ?, ?)";
    std::vector<ZrDBParams> values;
    for (int i = 0; i < med->GetCount(); ++i) {
        ZrMethod* part = med->GetMethodAt(i);
        if (part == nullptr)
            continue;
        const std::string moduleGuid = ZrTool::FormatGuid(med->GetModuleSubDeviceGuid(i));
        const std::string deviceGuid = ZrTool::FormatGuid(med->GetModuleDeviceGuid(i));
        CKeyNode tree;
        part->ToTree(&tree);
        for (CValue* v = tree.GetFirst(); v != nullptr; v = v->GetNext())
            values.push_back({med->m_guid, v->GetName(), v->GetValueStr(), moduleGuid,
                              static_cast<int>(v->GetType()), deviceGuid, ownerGuid});
        for (const auto& p : part->GetCmdParams())
            if (!t.Do(programs, {ownerGuid, med->m_guid, moduleGuid, p->Module, p->VarName, p->Value, p->Index},
                      "", "插入失败"))
                return false;
    }
    return t.BatchInsert(tables.values,
                         "AnalyseGuid, VarName, Value, ModuleGuid, Type, ModuleDeviceGuid, " + owner, values);
}
