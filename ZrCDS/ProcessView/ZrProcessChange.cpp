/*
 * Guards and records the changes a user makes to a chromatogram's processing. AskReason checks the
 * modify right before it opens the reason dialog, and Record writes the change to the user
 * operation log. The functions share no state, so the caller carries the values and the reason
 * from AskReason to Record.
 */
#include "ZrCDS/ProcessView/ZrProcessChange.h"

#include <QString>
#include <rapidjson/document.h>

#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrDevicePlus/ui/ZrModifyReasonDlg.h"
#include "ZrCDS/ProcessView/ZrProcessViewLog.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace ZrProcessChange {

bool MayChange()
{
    if (ZrUserRight::IsCanOperate(MODULE_CHROM, RIGHT_MODIFY))
        return true;
    ZrMessageBox(QStringLiteral("没有权限进行谱图修改！"), MB_OK);
    return false;
}

bool AskReason(const std::string& item, const std::string& oldValue, const std::string& newValue,
               std::string& reason)
{
    if (!MayChange())
        return false;
    rapidjson::Document changes;
    changes.SetObject();
    auto& alloc = changes.GetAllocator();
    rapidjson::Value pair(rapidjson::kArrayType);
    // The pair holds the old value first, then the new one: item "Volume" going from 5 to 8 gives
    // {"Volume": ["5", "8"]}.
    pair.PushBack(rapidjson::Value(oldValue.c_str(), alloc), alloc);
    pair.PushBack(rapidjson::Value(newValue.c_str(), alloc), alloc);
    changes.AddMember(rapidjson::Value(item.c_str(), alloc), pair, alloc);
    return ZrModifyReasonDlg::GetModifyReason(changes, reason);
}

void Record(IC_Chromatogram* chrom, const std::string& what, const std::string& oldValue,
            const std::string& newValue, const std::string& reason)
{
    const std::string content = "谱图处理：谱图‘" + (chrom ? chrom->m_name : std::string()) + "’" + what;
    // A failed recording is only logged. The caller gets no result and nothing is rolled back.
    if (!ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_CHROM, chrom, content, oldValue, newValue,
                                                          reason))
        PROCVIEWLOG(WARNING) << "user operation not recorded: " << content;
}

}  // namespace ZrProcessChange
