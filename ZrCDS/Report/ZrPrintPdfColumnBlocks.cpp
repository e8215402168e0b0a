#include "ZrCDS/Report/ZrPrintPdfColumnBlocks.h"

#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"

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
    if (nameColumn >= 0 && size_t(nameColumn) < columns)
        m_name = nameColumn;
    m_needs.assign(columns, 0.0);
    for (const ZrPrintPdfTextTable& table : m_tables)
        for (size_t r = 0; r < table.rows.size(); ++r) {
            const ZrPdfFont font = r < table.bold ? ZrPrintPdf::BoldFont() : ZrPrintPdf::TextFont();
            const std::vector<std::string>& cells = table.rows[r];
            for (size_t c = 0; c < cells.size() && c < columns; ++c) {
                const double need = ZrPdfPageTable::UnbrokenWidth(cells[c], font);
                m_needs[c] = std::max(m_needs[c], need);
                if (int(c) == m_name && r < table.bold)
                    m_nameCaptions = std::max(m_nameCaptions, need);
            }
        }
    // Each block keeps room for the names: what they need, up to a quarter
    // of the page, and never less than their captions. A column goes into a
    // block while it fits beside what the block holds; the first column
    // besides the names always does (a column wider than the page wraps).
    const size_t name = size_t(m_name);
    const double names = m_name < 0 ? 0.0 : std::max(m_nameCaptions, std::min(m_needs[name], client / 4));
    std::vector<size_t> block;
    double used = names;
    bool more = false;  // the block holds a column besides the names
    for (size_t c = 0; c < columns; ++c) {
        if (m_name >= 0 && c == name) {
            if (m_blocks.empty())
                block.push_back(c);
            continue;
        }
        if (more && used + m_needs[c] > client) {
            m_blocks.push_back(std::move(block));
            block.clear();
            if (m_name >= 0)
                block.push_back(name);
            used = names;
        }
        block.push_back(c);
        used += m_needs[c];
        more = true;
    }
    m_blocks.push_back(std::move(block));
}

std::unique_ptr<ZrPdfPageTable> ZrPrintPdfColumnBlocks::BlockTable(
    const ZrPrintPdfTextTable& table, const std::vector<size_t>& block, size_t rows) const
{
    // The block spans the page. When every text fits unbroken, each column
    // has its need and a share of the spare width in proportion to it
    // (columns of no text share it equally). Else the names take what the
    // other columns leave, at least what their captions need, and only a
    // single column wider than the page is narrower than its need.
    const double client = m_tool->GetClientWidth();
    const bool named = std::find(block.begin(), block.end(), size_t(m_name)) != block.end();
    double needed = 0, others = 0;
    for (size_t c : block) {
        needed += m_needs[c];
        if (int(c) != m_name)
            others += m_needs[c];
    }
    const double names = named ? std::max(m_nameCaptions, client - others) : 0.0;
    const double shrink = others > 0 ? std::min(1.0, (client - (named ? m_nameCaptions : 0.0)) / others) : 1.0;
    auto out = std::make_unique<ZrPdfPageTable>(m_tool, 1, int(block.size()), float(client), 10.0f);
    for (size_t i = 0; i < block.size() && needed > 0; ++i) {
        const size_t c = block[i];
        double width = m_needs[c] * client / needed;
        if (needed > client)
            width = int(c) == m_name ? names : m_needs[c] * shrink;
        out->SetColWidth(int(i), float(width));
    }
    out->SetFont(-1, -1, ZrPrintPdf::TextFont());
    rows = std::min(rows, table.rows.size());
    for (size_t r = 0; r < rows; ++r) {
        const std::vector<std::string>& cells = table.rows[r];
        auto* row = out->AddRow(new ZrPdfPageRow());
        for (size_t c : block) {
            if (c >= cells.size())
                break;
            const CellHAlign align = int(c) == m_name && r >= table.bold ? table.nameAlign : CellHAlign_Center;
            row->AddCell(new ZrPdfPageCell(cells[c], align, CellVAlign_Bottom));
        }
        if (r < table.bold)
            out->SetFont(int(r), -1, ZrPrintPdf::BoldFont());
    }
    out->SetCaptionRows(int(std::min(table.bold, rows)));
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

double ZrPrintPdfColumnBlocks::Height(int titleHeight) const
{
    double total = 0;
    for (const ZrPrintPdfTextTable& table : m_tables) {
        if (table.rows.empty())
            continue;
        total += titleHeight;
        for (const std::vector<size_t>& block : m_blocks)
            total += BlockTable(table, block, table.rows.size())->GetHeight() + 5;
    }
    return total;
}
