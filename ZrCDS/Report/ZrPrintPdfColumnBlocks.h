#pragma once
// Tables of plain texts in which no number or caption breaks inside itself:
// every column is as wide as its widest text needs, but the name column,
// whose names wrap inside it when they are wider than what the other
// columns of a block leave; its captions stay whole. All columns go across
// the page when they fit; else a table goes on below in further blocks,
// each after the first beginning with the name column, a column going to a
// new block when it does not fit beside what the block holds. Only a
// single column wider than the page wraps. Every block spans the page. The
// caption rows of a block never end a page without rows under them, and
// stand again at the top of every page the block goes on to.
#include "ZrPrintTool/ZrDynapdf/ZrPdfFont.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfPageTable.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class ZrDynaPdfTool;

// One table: its title and the texts of its rows; the first `bold` rows
// (its caption rows) are set in the bold font. A row with fewer texts than
// there are columns has no cells past its last text. The names under the
// caption rows are placed as nameAlign says, every other text centred.
struct ZrPrintPdfTextTable {
    std::string title;
    std::vector<std::vector<std::string>> rows;
    size_t bold = 1;
    CellHAlign nameAlign = CellHAlign_Center;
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
    // The height Write takes when no block meets a page's end.
    double Height(int titleHeight) const;

private:
    // The first `rows` rows of a table in the columns of one block.
    std::unique_ptr<ZrPdfPageTable> BlockTable(const ZrPrintPdfTextTable& table,
                                               const std::vector<size_t>& block,
                                               size_t rows) const;

    ZrDynaPdfTool* m_tool;
    std::vector<ZrPrintPdfTextTable> m_tables;
    // The width each column needs, the columns of each block, and the name
    // column with the width its captions need.
    std::vector<double> m_needs;
    std::vector<std::vector<size_t>> m_blocks;
    int m_name = -1;
    double m_nameCaptions = 0;
};
