/*
 * Builds the read-only, one-column list of library integration methods for any report that needs
 * it. InitColumns has to come before the list can show names, and FillMethods then adds the rows.
 */
#include "ZrCDS/ProcessView/ZrIntegralRecord.h"

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportColumn.h"

ZrIntegralRecord::ZrIntegralRecord(IntegralInfo* method) : CRecord_WebRecord<IntegralInfo>(method)
{
    // This first item is the one that column 0 of InitColumns shows.
    AddItem(new CXTPReportRecordItemText(QString::fromStdString(method->m_name)));
}

void ZrIntegralRecord::InitColumns(CEditReport* report)
{
    if (report == nullptr)
        return;
    auto* col = new CXTPReportColumn(0, QStringLiteral("积分方法名称"), 80);
    report->AddColumn(col);
    col->SetAllowDrag(false);
    col->SetEditable(false);
    report->UpdateColumnVisibility();
    report->AllowEdit(false);
}

void ZrIntegralRecord::FillMethods(CEditReport* report)
{
    if (report == nullptr)
        return;
    // Adds to what the report already holds and clears nothing, so a second call on the same
    // report would repeat the rows.
    for (IntegralInfo* method : ZrIntegralMgr::GetInstance()->GetIntegrals())
        report->AddRecord(new ZrIntegralRecord(method));
}
