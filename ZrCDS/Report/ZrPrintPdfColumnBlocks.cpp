#include "ZrCDS/Report/ZrPrintPdfColumnBlocks.h"

#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfPageTable.h"

#include <algorithm>
#include <utility>

ZrPrintPdfColumnBlocks::ZrPrintPdfColumnBlocks(ZrDynaPdfTool* tool,
                                               std::vector<ZrPrintPdfTextTable> tables,
                                               size_t columns, int nameColumn)
    : m_tool(tool), m_tables(std::move(tables))
{
    if (m_tool == nullptr || columns == 0)
        return;
    const double client = m_tool->GetClientWidth();
    m_needs.assign(columns, 0.0);
    for (const ZrPrintPdfTextTable& table : m_tables)
        for (size_t r = 0; r < table.rows.size(); ++r) {
            const ZrPdfFont font = r < table.bold ? ZrPrintPdf::BoldFont() : ZrPrintPdf::TextFont();
            const std::vector<std::string>& cells = table.rows[r];
            for (size_t c = 0; c < cells.size() && c < columns; ++c)
                m_needs[c] = std::max(m_needs[c], ZrPdfPageTable::UnbrokenWidth(cells[c], font));
        }
    // Columns go into a block while their needs fit the page. Every block
    // after the first begins with the name column; each holds at least one
    // column more (a text wider than the page still wraps).
    const bool repeat = nameColumn >= 0 && size_t(nameColumn) < columns;
    const size_t name = size_t(nameColumn);
    std::vector<size_t> block;
    double used = 0;
    bool more = false;  // the block holds a column besides the repeated name
    for (size_t c = 0; c < columns; ++c) {
        if (repeat && c == name && !m_blocks.empty())
            continue;
        if (more && used + m_needs[c] > client) {
            m_blocks.push_back(std::move(block));
            block.clear();
            used = 0;
            more = false;
            if (repeat) {
                block.push_back(name);
                used = m_needs[name];
            }
        }
        block.push_back(c);
        used += m_needs[c];
        more = more || !repeat || c != name;
    }
    m_blocks.push_back(std::move(block));
}

std::unique_ptr<ZrPdfPageTable> ZrPrintPdfColumnBlocks::BlockTable(
    const ZrPrintPdfTextTable& table, const std::vector<size_t>& block, size_t rows) const
{
    // The block spans the page: each column its need and a share of the
    // spare width in proportion to it (columns of no text share it equally).
    const double client = m_tool->GetClientWidth();
    double needed = 0;
    for (size_t c : block)
        needed += m_needs[c];
    auto out = std::make_unique<ZrPdfPageTable>(m_tool, 1, int(block.size()), float(client), 10.0f);
    if (needed > 0)
        for (size_t i = 0; i < block.size(); ++i)
            out->SetColWidth(int(i), float(m_needs[block[i]] * client / needed));
    out->SetFont(-1, -1, ZrPrintPdf::TextFont());
    rows = std::min(rows, table.rows.size());
    for (size_t r = 0; r < rows; ++r) {
        const std::vector<std::string>& cells = table.rows[r];
        auto* row = out->AddRow(new ZrPdfPageRow());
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

void ZrPrintPdfColumnBlocks::Write(const ZrPdfFont& titleFont, int titleHeight,
                                   size_t keptRows) const
{
    for (const ZrPrintPdfTextTable& table : m_tables) {
        if (table.rows.empty())
            continue;
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            const std::vector<size_t>& block = m_blocks[b];
            // The caption rows never end a page without rows under them.
            const double kept = (b == 0 ? titleHeight : 0) + BlockTable(table, block, keptRows)->GetHeight();
            if (m_tool->m_page && kept > m_tool->m_page->GetLeftHeight() && !m_tool->OnFreshPage())
                m_tool->NewPage();
            std::unique_ptr<ZrPdfPageTable> drawn = BlockTable(table, block, table.rows.size());
            if (b == 0)
                m_tool->WriteTable_Text(drawn.get(), ZrTextAlign_Left, table.title, titleFont,
                                        titleHeight, false);
            else
                m_tool->WriteTable(drawn.get(), false, 0);
            m_tool->AddOffSet(5);
        }
    }
}
