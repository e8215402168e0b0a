#include "ZrCDS/Report/ZrPrintPdfChromSummary.h"

#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"

#include <algorithm>

namespace {

void AddRecord(ZrPdfPageTable& table, const ZrSummaryGrid& grid, size_t index)
{
    if (index >= grid.records.size())
        return;
    auto* row = table.AddRow(new ZrPdfPageRow());
    for (size_t c = 0; c < grid.records[index].size() && c < grid.captions.size(); ++c)
        row->AddCell(new ZrPdfPageCell(grid.records[index][c], CellHAlign_Center, CellVAlign_Bottom));
}

void AddCaptions(ZrPdfPageTable& table, const ZrSummaryGrid& grid)
{
    auto* row = table.AddRow(new ZrPdfPageRow());
    for (const std::string& caption : grid.captions)
        row->AddCell(new ZrPdfPageCell(caption, CellHAlign_Center, CellVAlign_Bottom));
}

}  // namespace

ZrPrintPdfItem* ZrPrintPdfChromSummary::CreatePdfHeaderItem()
{
    const ZrPrintTemplateItem_Header* header = &m_defaultHeader;
    if (m_chrom != nullptr)
        header = ZrPrintTemplateMgr::GetInstance()
                     .GetPrintTemplate(m_chrom->GetPrintTemplateGuid())
                     ->GetHeader();
    return new ZrPrintPdfItem_Header(this, m_chrom, header);
}

void ZrPrintPdfChromSummary::FillItems()
{
    SetHeaderItem(CreatePdfHeaderItem());
    ClearItems();
    AddPdfItem(new ZrPrintPdfItem_ChromSummary(this));
}

bool ZrPrintPdfItem_ChromSummary::Draw()
{
    auto* owner = dynamic_cast<ZrPrintPdfChromSummary*>(m_owner);
    ZrDynaPdfTool* tool = m_owner->GetTool();
    if (owner == nullptr || owner->m_chrom == nullptr || owner->m_grid == nullptr ||
        tool == nullptr || owner->m_grid->captions.empty())
        return false;
    const ZrSummaryGrid& grid = *owner->m_grid;
    const int columns = int(grid.captions.size());
    const size_t n = size_t(std::max(owner->m_rowCount, 0));
    const ZrPdfFont title = ZrPrintPdf::BoldFont(12);
    if (owner->m_merged) {
        ZrPdfPageTable table(tool, columns);
        table.SetFont(-1, -1, ZrPrintPdf::TextFont());
        AddCaptions(table, grid);
        AddRecord(table, grid, 0);
        table.SetFont(0, -1, ZrPrintPdf::BoldFont());
        table.SetFont(1, -1, ZrPrintPdf::BoldFont());
        for (size_t i = 1; i <= n; ++i)
            AddRecord(table, grid, i);
        tool->WriteTable_Text(&table, ZrTextAlign_Left, "汇总表", title, 14, false);
        tool->AddOffSet(5);
        return true;
    }
    for (size_t g = 0; g < grid.groups.size(); ++g) {
        if (grid.groups[g].empty())
            continue;
        ZrPdfPageTable table(tool, columns);
        table.SetFont(-1, -1, ZrPrintPdf::TextFont());
        AddCaptions(table, grid);
        table.SetFont(0, -1, ZrPrintPdf::BoldFont());
        const size_t first = (n + 1) * g;
        for (size_t i = first; i <= first + n; ++i)
            AddRecord(table, grid, i);
        tool->WriteTable_Text(&table, ZrTextAlign_Left, "汇总表(" + grid.groups[g] + ")", title,
                              14, false);
        tool->AddOffSet(5);
    }
    return true;
}
