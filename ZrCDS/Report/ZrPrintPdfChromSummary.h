#pragma once
// The summary report: the summary table of a set of chromatograms, either
// as one table or one table per group of rows. The grid comes as plain
// texts (the summary-export dialog copies its grid into it), laid out in
// blocks of columns (ZrPrintPdfColumnBlocks): every number and caption
// whole, the chromatograms' names wrapping in their column, a table wider
// than the page going on below in further blocks that begin with the name
// column, and the caption rows at the top of every page a table goes on to.
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintPdfItem.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"

#include <string>
#include <vector>

struct ZrSummaryGrid {
    std::vector<std::string> captions;
    // Row after row; merged: record 0 first, then the chromatograms' rows;
    // grouped: per group its own row followed by its chromatograms' rows.
    std::vector<std::vector<std::string>> records;
    // One name per group; an empty name gives no table.
    std::vector<std::string> groups;
    // The column of the chromatograms' names; -1 for none.
    int nameColumn = -1;
};

class ZrPrintPdfItem_ChromSummary : public ZrPrintPdfItem {
public:
    explicit ZrPrintPdfItem_ChromSummary(ZrPrintPdf* owner) : ZrPrintPdfItem(owner, nullptr, 0) {}
    bool Draw() override;
};

class ZrPrintPdfChromSummary : public ZrPrintPdf {
public:
    ZrPrintPdfChromSummary(IC_Chromatogram* chrom, const ZrSummaryGrid* grid, int rowCount,
                           bool merged)
        : m_chrom(chrom), m_grid(grid), m_rowCount(rowCount), m_merged(merged)
    {
    }
    void FillItems() override;
    virtual ZrPrintPdfItem* CreatePdfHeaderItem();

private:
    friend class ZrPrintPdfItem_ChromSummary;
    ZrPrintTemplateItem_Header m_defaultHeader;
    IC_Chromatogram* m_chrom;
    const ZrSummaryGrid* m_grid;
    int m_rowCount;
    bool m_merged;
};
