#include "ZrCDS/Report/ZrPrintPdfChromSummary.h"

#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kTitleHeight = 14;
// Rows that start on one page with their table's caption row: the caption
// row, the row under it (the quantities' captions, or the group's own row)
// and the first chromatogram's row.
constexpr size_t kKeptRows = 3;

// One table of the report: its title and its rows, as indexes into the
// grid's records (-1 is the caption row); the first `bold` rows are set in
// the bold font.
struct SummaryTable {
    std::string title;
    std::vector<int> rows;
    size_t bold = 1;
};

const std::vector<std::string>& Cells(const ZrSummaryGrid& grid, int row)
{
    return row < 0 ? grid.captions : grid.records[size_t(row)];
}

// Columns of one width side by side: all of them across the page when
// every text fits whole, else blocks of as many as fit.
struct ColumnBlocks {
    double width = 0;
    std::vector<std::vector<size_t>> blocks;
};

ColumnBlocks LayOut(const ZrSummaryGrid& grid, const std::vector<SummaryTable>& tables,
                    double client)
{
    const size_t columns = grid.captions.size();
    double widest = 0;
    for (const SummaryTable& table : tables)
        for (size_t r = 0; r < table.rows.size(); ++r) {
            const ZrPdfFont font = r < table.bold ? ZrPrintPdf::BoldFont() : ZrPrintPdf::TextFont();
            const std::vector<std::string>& cells = Cells(grid, table.rows[r]);
            for (size_t c = 0; c < cells.size() && c < columns; ++c)
                widest = std::max(widest, ZrPdfPageTable::UnbrokenWidth(cells[c], font));
        }
    ColumnBlocks layout;
    if (widest * double(columns) <= client) {
        layout.width = client / double(columns);
        layout.blocks.emplace_back();
        for (size_t c = 0; c < columns; ++c)
            layout.blocks.back().push_back(c);
        return layout;
    }
    // Every block after the first begins with the name column; each holds
    // at least one column more (a text wider than that still wraps).
    const bool repeat = grid.nameColumn >= 0 && size_t(grid.nameColumn) < columns;
    const size_t name = size_t(grid.nameColumn);
    const size_t perBlock = std::max<size_t>(repeat ? 2 : 1, size_t(client / widest));
    layout.width = client / double(perBlock);
    std::vector<size_t> block;
    for (size_t c = 0; c < columns; ++c) {
        if (repeat && c == name && !layout.blocks.empty())
            continue;
        if (block.size() == perBlock) {
            layout.blocks.push_back(std::move(block));
            block.clear();
            if (repeat)
                block.push_back(name);
        }
        block.push_back(c);
    }
    layout.blocks.push_back(std::move(block));
    return layout;
}

// The first `rows` rows of a table in the columns of one block.
std::unique_ptr<ZrPdfPageTable> BlockTable(ZrDynaPdfTool* tool, const ZrSummaryGrid& grid,
                                           const SummaryTable& table,
                                           const std::vector<size_t>& block, double width,
                                           size_t rows)
{
    auto out = std::make_unique<ZrPdfPageTable>(tool, 1, int(block.size()),
                                                float(width * double(block.size())), 10.0f);
    out->SetFont(-1, -1, ZrPrintPdf::TextFont());
    rows = std::min(rows, table.rows.size());
    for (size_t r = 0; r < rows; ++r) {
        const std::vector<std::string>& cells = Cells(grid, table.rows[r]);
        auto* row = out->AddRow(new ZrPdfPageRow());
        // A record item that is missing gives no cell.
        for (size_t c : block) {
            if (c >= cells.size())
                break;
            row->AddCell(new ZrPdfPageCell(cells[c], CellHAlign_Center, CellVAlign_Bottom));
        }
        if (r < table.bold)
            out->SetFont(int(r), -1, ZrPrintPdf::BoldFont());
    }
    return out;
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
    const size_t n = size_t(std::max(owner->m_rowCount, 0));
    // A record that the grid does not have gives no row.
    auto addRecord = [&grid](SummaryTable& table, size_t index) {
        if (index < grid.records.size())
            table.rows.push_back(int(index));
    };
    std::vector<SummaryTable> tables;
    if (owner->m_merged) {
        // Captions, then record 0 (the quantities' captions) in bold.
        SummaryTable table{"汇总表", {-1}, 2};
        for (size_t i = 0; i <= n; ++i)
            addRecord(table, i);
        tables.push_back(std::move(table));
    } else {
        for (size_t g = 0; g < grid.groups.size(); ++g) {
            if (grid.groups[g].empty())
                continue;
            SummaryTable table{"汇总表(" + grid.groups[g] + ")", {-1}, 1};
            const size_t first = (n + 1) * g;
            for (size_t i = first; i <= first + n; ++i)
                addRecord(table, i);
            tables.push_back(std::move(table));
        }
    }
    const ColumnBlocks layout = LayOut(grid, tables, tool->GetClientWidth());
    const ZrPdfFont title = ZrPrintPdf::BoldFont(12);
    for (const SummaryTable& table : tables) {
        for (size_t b = 0; b < layout.blocks.size(); ++b) {
            const std::vector<size_t>& block = layout.blocks[b];
            // The caption rows never end a page without rows under them.
            const double kept =
                (b == 0 ? kTitleHeight : 0) +
                BlockTable(tool, grid, table, block, layout.width, kKeptRows)->GetHeight();
            if (tool->m_page && kept > tool->m_page->GetLeftHeight() && !tool->OnFreshPage())
                tool->NewPage();
            std::unique_ptr<ZrPdfPageTable> drawn =
                BlockTable(tool, grid, table, block, layout.width, table.rows.size());
            if (b == 0)
                tool->WriteTable_Text(drawn.get(), ZrTextAlign_Left, table.title, title,
                                      kTitleHeight, false);
            else
                tool->WriteTable(drawn.get(), false, 0);
            tool->AddOffSet(5);
        }
    }
    return true;
}
