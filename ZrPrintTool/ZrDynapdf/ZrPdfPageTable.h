#pragma once
// Tables of the PDF writer: a table owns its rows, a row owns its cells.
// A column is as wide as set for it; the columns not set share what is left
// of the table width equally. A row is as high as its tallest cell (text
// wrapped to the column, a nested table, a picture) and at least the
// default row height. Drawing keeps its progress, so a table split over
// pages continues with the rows left, below its caption rows drawn again.
#include "ZrPrintTool/ZrDynapdf/ZrPdfElement.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfFont.h"

#include <string>
#include <vector>

class QPainter;
class ZrPdfPageRow;
class ZrPdfTableData;

enum CellHAlign : int { CellHAlign_Left = 0, CellHAlign_Center = 1, CellHAlign_Right = 2 };
enum CellVAlign : int { CellVAlign_Top = 0, CellVAlign_Center = 1, CellVAlign_Bottom = 2 };

class ZrPdfPageCell {
public:
    ZrPdfPageCell();
    ZrPdfPageCell(const std::string& text, CellHAlign hAlign, CellVAlign vAlign);
    ZrPdfPageCell(int value, CellHAlign hAlign, CellVAlign vAlign);     // "%d"
    ZrPdfPageCell(double value, CellHAlign hAlign, CellVAlign vAlign);  // "%.6f"
    virtual ~ZrPdfPageCell();
    ZrPdfPageCell(const ZrPdfPageCell&) = delete;
    ZrPdfPageCell& operator=(const ZrPdfPageCell&) = delete;

    int m_row = -1;
    int m_col = -1;
    CellHAlign m_hAlign = CellHAlign_Left;
    CellVAlign m_vAlign = CellVAlign_Top;
    std::string m_text;
    ZrPdfPageRow* m_owner = nullptr;
};

// A cell holding another table, which its maker keeps alive while the outer
// table is drawn.
class ZrPdfPageCell_Table : public ZrPdfPageCell {
public:
    ZrPdfPageCell_Table(ZrPdfPageTable* subTable, CellHAlign hAlign, CellVAlign vAlign);

    ZrPdfPageTable* m_subTable;
};

// A cell holding a picture file (QPicture or PNG), fitted to the column.
class ZrPdfPageCell_Image : public ZrPdfPageCell {
public:
    ZrPdfPageCell_Image(std::string imageFile, CellHAlign hAlign, CellVAlign vAlign);

    std::string m_imageFile;
};

class ZrPdfPageRow {
public:
    ZrPdfPageRow();
    virtual ~ZrPdfPageRow();
    ZrPdfPageRow(const ZrPdfPageRow&) = delete;
    ZrPdfPageRow& operator=(const ZrPdfPageRow&) = delete;

    // Each takes ownership of the cell, puts it in the next column and
    // answers it.
    ZrPdfPageCell* AddCell(ZrPdfPageCell* cell);
    ZrPdfPageCell_Table* AddCellTable(ZrPdfPageCell_Table* cell);
    ZrPdfPageCell_Image* AddCellImage(ZrPdfPageCell_Image* cell);

    int m_index = -1;
    std::vector<ZrPdfPageCell*> m_cells;
    ZrPdfTableData* m_tableHandle = nullptr;
    ZrPdfPageTable* m_table = nullptr;

private:
    void Attach(ZrPdfPageCell* cell);
};

class ZrPdfPageTable : public ZrPdfElement {
public:
    ZrPdfPageTable(ZrDynaPdfTool* tool, int rows, int cols, float width, float rowHeight);
    // One column set, the content width of the writer's page, row height 10.
    ZrPdfPageTable(ZrDynaPdfTool* tool, int cols);
    ~ZrPdfPageTable() override;

    void SetNoBorder();
    void SetBorder(double width);
    void SetNoGrid();
    void SetGridWidth(double horizontal, double vertical);
    // -1 as row or column means all; a font set for all rows is also the
    // font of rows added later.
    void SetFont(int row, int col, ZrPdfFont font);
    // Marks a picture cell to be scaled to the full column width.
    void SetImage(int row, int col);
    // The width of one column in points.
    void SetColWidth(int col, float width);
    // The first rows are the table's captions: drawn again at the top of
    // every further page the table goes on to, and never at the foot of a
    // page without a row under them.
    void SetCaptionRows(int rows);
    // Takes ownership of the row and answers it.
    ZrPdfPageRow* AddRow(ZrPdfPageRow* row);
    // Height of all rows.
    float GetHeight();
    // The narrowest column that shows text in font with no line broken
    // (lines end only at the text's line feeds).
    static double UnbrokenWidth(const std::string& text, const ZrPdfFont& font);
    // Draws, from the row where the last drawing stopped, the rows that fit
    // into maxHeight at the writer's left margin and top; answers the height
    // drawn.
    float Draw(int top, int maxHeight);
    // True while a drawing stopped before the last row.
    bool HaveMore() const;

    int m_allocRows;
    int m_cols;
    float m_width;
    float m_rowHeight;
    ZrPdfTableData* m_table;
    std::vector<ZrPdfPageRow*> m_rows;

private:
    friend class ZrDynaPdfTool;
    friend class ZrPdfPageRow;
    void InitTable();
    float DrawRows(int top, int maxHeight, bool atLeastOne);
    void ResetProgress();
    // Height of the caption rows drawn again on a further page.
    double CaptionHeight();
    double RowHeight(int row);
    double ColumnWidth(int col) const;
    // Left edge of a column from the table's left edge; col m_cols gives the
    // right edge of the last column.
    double ColumnLeft(int col) const;
    void PaintRows(QPainter* painter, double x, double y, int from, int to);
    void PaintRow(QPainter* painter, double x, double y, int row, double height);
    void PaintCell(QPainter* painter, const ZrPdfPageCell* cell, int row, double x, double y,
                   double width, double height);
};
