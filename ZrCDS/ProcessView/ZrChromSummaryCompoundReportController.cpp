/*
 * Fills a one-row grid whose two lead cells are blank and whose other cells repeat the summary
 * name, one per catalogue column. The flags and the name are read first; InitReport builds the
 * columns from them and FillReport adds the row. A choice in the column menu goes through
 * SetColVisible, which changes the grid, the flags and the stored setting, then passes the
 * position on through m_colVisibleFunc. New widths go to m_pSummary by grid index, so both tables
 * need the same column layout.
 */
#include "ZrCDS/ProcessView/ZrChromSummaryCompoundReportController.h"

#include "ZrCDS/ProcessView/ZrChromSummaryReportController.h"
#include "ZrCDS/ProcessView/ZrProcessSummaryWnd.h"
#include "ZrUI/Dialog/ZrPopupMenu.h"
#include "ZrUI/Report/CEditReport.h"

ZrChromSummaryCompoundReportController::ZrChromSummaryCompoundReportController(IC_Chromatogram* chrom)
    : m_pChrom(chrom)
{
    SetChecks();
    m_summaryName = GetSummaryPeakName();
}

std::vector<CRecordItemInfo> ZrChromSummaryCompoundReportController::GetColItemInfo(bool twoLine)
{
    return summarycols::Catalogue(m_pChrom, m_summaryName, m_checks, twoLine);
}

bool ZrChromSummaryCompoundReportController::InitReport()
{
    // While this is false OnReportColumnWidthChanged ignores notifications, so widths that change
    // during building are not passed to the summary table.
    m_bColumnsBuilt = false;
    CEditReportController::InitReport();
    if (m_pReport == nullptr)
        return false;
    summarycols::AddLeadColumns(m_pReport);
    for (const CRecordItemInfo& info : GetColItemInfo(false))
        if (CXTPReportColumn* col = CreateOneCol(m_pReport->GetColumns()->GetCount(), info))
            col->SetAllowDrag(false);
    m_bColumnsBuilt = true;
    return true;
}

bool ZrChromSummaryCompoundReportController::FillReport()
{
    if (m_pReport == nullptr)
        return false;
    m_pRecord = new CXTPReportRecord;
    m_pRecord->AddItem(new CXTPReportRecordItemText);
    m_pRecord->AddItem(new CXTPReportRecordItemText);
    const QString name = QString::fromStdString(m_summaryName);
    // Hidden columns get a cell too: item i + 2 belongs to catalogue entry i, whatever the flags
    // say.
    for (int i = 0; i < summarycols::kColumns; ++i)
        m_pRecord->AddItem(new CXTPReportRecordItemText(name));
    for (int i = 0; i < m_pRecord->GetItemCount(); ++i)
        m_pRecord->GetItem(i)->SetEditable(false);
    m_pReport->AddRecord(m_pRecord);
    return true;
}

bool ZrChromSummaryCompoundReportController::CreateColumnRClickMenus(QMenu& menu, CXTPReportColumn*)
{
    QMenu* choose = menu.addMenu(QStringLiteral("选择列"));
    const std::map<std::wstring, std::wstring>& names = ZrProcessSummaryWnd::GetMapColName();
    for (int i = 1; i < summarycols::kColumns; ++i) {
        auto it = names.find(ZrResultColumnInfo::GetColumnKey(i));
        const QString text = it != names.end() ? QString::fromStdWString(it->second) : QString();
        AppendColumnMenuItem2(*choose, text, m_checks[i], UINT(i),
                              [this](int number, CXTPReportColumn* column) {
                                  return SetColVisible(number, column);
                              });
    }
    return true;
}

bool ZrChromSummaryCompoundReportController::SetColVisible(int pos, CXTPReportColumn* column)
{
    // Two lead columns stand before the catalogue in the grid, so pos 4 means entry 5 and grid
    // column 7. A pos of -1 is still valid and means entry 0; a pos outside the catalogue changes
    // and saves nothing.
    const int entry = pos + 1;
    if (entry < 0 || entry >= summarycols::kColumns)
        return true;
    if (CXTPReportColumn* col = m_pReport != nullptr ? m_pReport->GetColumns()->GetAt(pos + 3) : nullptr) {
        col->SetVisible(!col->IsVisible());
        m_pReport->UpdateColumnVisibility();
    }
    // Flag and column are both flipped, not set, so they agree afterwards only if they agreed
    // before.
    m_checks[entry] = !m_checks[entry];
    SaveHeaders(GetHeaders());
    if (m_colVisibleFunc)
        m_colVisibleFunc(pos, column);
    return true;
}

void ZrChromSummaryCompoundReportController::OnReportColumnWidthChanged(NMHDR* notify, LRESULT*)
{
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(notify);
    // Widths are dropped until SetSummaryController has supplied a table.
    if (!m_bColumnsBuilt || m_pSummary == nullptr || nm == nullptr || nm->pColumn == nullptr)
        return;
    m_pSummary->ResizeColumnWidth(nm->pColumn->GetIndex(), nm->pColumn->GetWidth());
}

void ZrChromSummaryCompoundReportController::UpdateChrom(IC_Chromatogram* chrom)
{
    // The name is derived again from the new chromatogram and replaces one given to
    // UpdateChromPeak.
    m_pChrom = chrom;
    m_summaryName = GetSummaryPeakName();
    ReFreshReport();
}

void ZrChromSummaryCompoundReportController::UpdateChromPeak(std::string name)
{
    m_summaryName = std::move(name);
    ReFreshReport();
}

void ZrChromSummaryCompoundReportController::SetChecks()
{
    m_checks = summarycols::ReadFlags();
}

std::string ZrChromSummaryCompoundReportController::GetHeaders()
{
    return summarycols::FlagsText(m_checks);
}

void ZrChromSummaryCompoundReportController::SaveHeaders(std::string headers)
{
    summarycols::SaveHeaders(headers, m_checks);
}

std::string ZrChromSummaryCompoundReportController::GetSummaryPeakName()
{
    return summarycols::SummaryPeakName(m_pChrom);
}
