#include "ZrCDS/Report/ZrPrintPdfChromSummary.h"

#include "ZrCDS/Report/ZrPrintPdfColumnBlocks.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kTitleHeight = 14;
// Rows that start on one page with their table's caption row: the caption
// row, the row under it (the quantities' captions, or the group's own row)
// and the first chromatogram's row.
constexpr size_t kKeptRows = 3;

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
    const size_t n = size_t(std::max(owner->m_rowCount, 0));
    // A record that the grid does not have gives no row.
    auto addRecord = [&grid](ZrPrintPdfTextTable& table, size_t index) {
        if (index < grid.records.size())
            table.rows.push_back(grid.records[index]);
    };
    std::vector<ZrPrintPdfTextTable> tables;
    if (owner->m_merged) {
        // Captions, then record 0 (the quantities' captions) in bold.
        ZrPrintPdfTextTable table{"汇总表", {grid.captions}, 2};
        for (size_t i = 0; i <= n; ++i)
            addRecord(table, i);
        tables.push_back(std::move(table));
    } else {
        for (size_t g = 0; g < grid.groups.size(); ++g) {
            if (grid.groups[g].empty())
                continue;
            ZrPrintPdfTextTable table{"汇总表(" + grid.groups[g] + ")", {grid.captions}, 1};
            const size_t first = (n + 1) * g;
            for (size_t i = first; i <= first + n; ++i)
                addRecord(table, i);
            tables.push_back(std::move(table));
        }
    }
    ZrPrintPdfColumnBlocks(tool, std::move(tables), grid.captions.size(), grid.nameColumn)
        .Write(ZrPrintPdf::BoldFont(12), kTitleHeight, kKeptRows);
    return true;
}
