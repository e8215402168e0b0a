/*
 * Helpers for changing stored tasks: they ask for a reason, write the operation record and find a
 * task's chromatograms. A caller asks first and passes the reason on to Record.
 */
#include "ZrCDS/ProjectView/ZrTaskOp.h"

#include <rapidjson/document.h>

#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"

// The reason dialog is given an empty change object, so it has no old and new values to list.
bool ZrTaskOp::AskReason(std::string& reason)
{
    rapidjson::Document changes;
    changes.SetObject();
    return ZrModifyReasonDlg::GetModifyReason(changes, reason);
}

bool ZrTaskOp::Record(ZrObj* object, const std::string& content, const std::string& reason,
                      const std::string& oldValue, const std::string& newValue)
{
    // Must come before the call below, which reads the object's name.
    if (object == nullptr)
        return false;
    return ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_SEQ, object,
                                                            content + "‘" + object->m_name + "’", oldValue,
                                                            newValue, reason);
}

// Fetches the chromatograms of the whole sequence and keeps those carrying the task's GUID. A null
// task or one without a sequence gives an empty list.
std::vector<IC_Chromatogram*> ZrTaskOp::Chroms(IC_Task* task)
{
    std::vector<IC_Chromatogram*> out;
    if (task == nullptr || task->GetSeq() == nullptr)
        return out;
    std::vector<IC_Chromatogram*> all;
    IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(all, task->GetSeq()->m_guid);
    for (IC_Chromatogram* chrom : all)
        if (chrom->GetTaskGuid() == task->m_guid)
            out.push_back(chrom);
    return out;
}
