/*
 * Writes a record's time and content to the audit log.
 */
#include "ZrUser/ZrUser/ZrUserOperate.h"

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrUser/ZrUser/ZrAuditTrail.h"

void ZrUserOperate::DoAuditTrail()
{
    ZRLOG(ZrAuditTrail, "ZrAuditTrail", INFO) << OpTime << " " << Content;
}
