#pragma once
// Tables of plain texts whose columns are each at least as wide as their
// widest text needs to stand whole, so that no number or caption breaks
// inside itself. All columns go across the page when they fit; else a
// table goes on below in further blocks of as many columns as fit, each
// after the first beginning with the name column. Every block spans the
// page. The caption rows of a block never end a page without rows under
// them.
#include "ZrPrintTool/ZrDynapdf/ZrPdfFont.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class ZrDynaPdfTool;
class ZrPdfPageTable;

// One table: its title and the texts of its rows; the first `bold` rows
// (its caption rows) are set in the bold font. A row with fewer texts than
// there are columns has no cells past its last text.
struct ZrPrintPdfTextTable {
    std::string title;
    std::vector<std::vector<std::string>> rows;
    size_t bold = 1;
};

class ZrPrintPdfColumnBlocks {
public:
    // Tables of `columns` columns, laid out alike for the writer's client
    // width; nameColumn is -1 when there is none to repeat.
    ZrPrintPdfColumnBlocks(ZrDynaPdfTool* tool, std::vector<ZrPrintPdfTextTable> tables,
                           size_t columns, int nameColumn);

    // Writes every table block by block, 5 points after each block, the
    // title (in titleFont, titleHeight high) above the first block. A block
    // begins on a new page when its title and first keptRows rows do not
    // fit what is left of the page.
    void Write(const ZrPdfFont& titleFont, int titleHeight, size_t keptRows) const;

private:
    // The first `rows` rows of a table in the columns of one block.
    std::unique_ptr<ZrPdfPageTable> BlockTable(const ZrPrintPdfTextTable& table,
                                               const std::vector<size_t>& block,
                                               size_t rows) const;

    ZrDynaPdfTool* m_tool;
    std::vector<ZrPrintPdfTextTable> m_tables;
    // The width each column needs and the columns of each block.
    std::vector<double> m_needs;
    std::vector<std::vector<size_t>> m_blocks;
};
