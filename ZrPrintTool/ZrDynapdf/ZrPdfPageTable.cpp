/*
 * Lays out a table of text, picture and nested table cells and draws it, over several pages where
 * needed. Rows are added first, then fonts and flags can be set per cell; ZrPdfTableData keeps
 * these beside the rows, under the same indexes. RowHeight measures a row from its cells, DrawRows
 * picks the rows that fit under a limit and remembers where to go on, and PaintRow and PaintCell
 * draw them. Measuring and painting share the same column widths, padding and picture fitting, so
 * what is painted matches the height reserved for it.
 */
#include "ZrPrintTool/ZrDynapdf/ZrPdfPageTable.h"

#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfDocument.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfDraw.h"
#include "ZrTool/ZrTool/ZrLog.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// Space between a cell's border and its content.
constexpr double kCellPadding = 2.0;
// Heights up to this much over a drawing limit still fit.
constexpr double kLimitSlack = 0.999;
// Picture cells with this flag fill the column width.
constexpr int kFlagScaleImage = 16;
// Nested tables deeper than this are not drawn (a table inside itself).
constexpr int kMaxNesting = 8;
// Counts the RowHeight and PaintRow calls now active on this thread, across all tables, since
// nested tables call each other's methods.
thread_local int t_nesting = 0;

// Counts one level for as long as it lives, so early returns leave the counter balanced.
struct NestingGuard {
    NestingGuard() { ++t_nesting; }
    ~NestingGuard() { --t_nesting; }
    bool TooDeep() const { return t_nesting > kMaxNesting; }
};

std::string Format(const char* format, int value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string Format(const char* format, double value)
{
    int needed = std::snprintf(nullptr, 0, format, value);
    std::string text(size_t(std::max(needed, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, format, value);
    return text;
}

}  // namespace

// The table's layout state: lines, fonts and flags per cell, drawing progress
// and the pictures of its picture cells.
class ZrPdfTableData {
public:
    // Line widths: border goes round every cell, gridH between rows and gridV between columns. 0
    // draws no line.
    double border = 1.0;
    double gridH = 1.0;
    double gridV = 1.0;
    // Defaults copied into each row as it is added; changing them later does not reach rows
    // already there.
    std::vector<ZrPdfFont> columnFonts;
    std::vector<int> columnFlags;
    // Widths set per column; below 0 where none is set.
    std::vector<double> columnWidths;
    // One entry per row of the table, each m_cols long; AddRow keeps them in step with m_rows.
    std::vector<std::vector<ZrPdfFont>> cellFonts;
    std::vector<std::vector<int>> cellFlags;
    int captionRows = 0;
    // The row the next Draw starts with; it counts only while inProgress is set.
    int nextRow = 0;
    bool inProgress = false;
    std::map<std::string, std::shared_ptr<ZrPdfPicture>> pictures;

    // Loaded once per table; a file that cannot be read is logged once and
    // leaves its cell empty.
    const ZrPdfPicture* Picture(const std::string& path)
    {
        auto it = pictures.find(path);
        if (it == pictures.end()) {
            auto picture = std::make_shared<ZrPdfPicture>();
            std::string error;
            if (!picture->Load(path, &error)) {
                ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "table picture cell: " << error;
                picture.reset();
            }
            // A null is stored for a failed file too, so it is not tried again.
            it = pictures.emplace(path, std::move(picture)).first;
        }
        return it->second.get();
    }
};

ZrPdfPageCell::ZrPdfPageCell() = default;

ZrPdfPageCell::ZrPdfPageCell(const std::string& text, CellHAlign hAlign, CellVAlign vAlign)
    : m_hAlign(hAlign), m_vAlign(vAlign), m_text(text)
{
}

ZrPdfPageCell::ZrPdfPageCell(int value, CellHAlign hAlign, CellVAlign vAlign)
    : m_hAlign(hAlign), m_vAlign(vAlign), m_text(Format("%d", value))
{
}

ZrPdfPageCell::ZrPdfPageCell(double value, CellHAlign hAlign, CellVAlign vAlign)
    : m_hAlign(hAlign), m_vAlign(vAlign), m_text(Format("%.6f", value))
{
}

ZrPdfPageCell::~ZrPdfPageCell() = default;

ZrPdfPageCell_Table::ZrPdfPageCell_Table(ZrPdfPageTable* subTable, CellHAlign hAlign,
                                         CellVAlign vAlign)
    : ZrPdfPageCell(std::string(), hAlign, vAlign), m_subTable(subTable)
{
}

ZrPdfPageCell_Image::ZrPdfPageCell_Image(std::string imageFile, CellHAlign hAlign,
                                         CellVAlign vAlign)
    : ZrPdfPageCell(std::string(), hAlign, vAlign), m_imageFile(std::move(imageFile))
{
}

ZrPdfPageRow::ZrPdfPageRow() = default;

// The row owns its cells, so each must come from new and be added to one row only.
ZrPdfPageRow::~ZrPdfPageRow()
{
    for (ZrPdfPageCell* cell : m_cells)
        delete cell;
}

// The column is the number of cells added before. A row that is not yet in a table has no column
// count to check against, so the warning comes only for cells added after AddRow.
void ZrPdfPageRow::Attach(ZrPdfPageCell* cell)
{
    cell->m_col = int(m_cells.size());
    cell->m_row = m_index;
    cell->m_owner = this;
    if (m_table && cell->m_col >= m_table->m_cols)
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", WARNING)
            << "row " << m_index << ": cell " << cell->m_col << " is past the last of "
            << m_table->m_cols << " columns and is not drawn";
    m_cells.push_back(cell);
}

ZrPdfPageCell* ZrPdfPageRow::AddCell(ZrPdfPageCell* cell)
{
    if (cell)
        Attach(cell);
    return cell;
}

ZrPdfPageCell_Table* ZrPdfPageRow::AddCellTable(ZrPdfPageCell_Table* cell)
{
    if (cell)
        Attach(cell);
    return cell;
}

ZrPdfPageCell_Image* ZrPdfPageRow::AddCellImage(ZrPdfPageCell_Image* cell)
{
    if (cell)
        Attach(cell);
    return cell;
}

// rows creates no rows here; they come through AddRow. A column count below 1 is logged and
// becomes 0, which leaves a table without cells to draw.
ZrPdfPageTable::ZrPdfPageTable(ZrDynaPdfTool* tool, int rows, int cols, float width,
                               float rowHeight)
    : ZrPdfElement(tool), m_allocRows(rows), m_cols(std::max(cols, 0)), m_width(width),
      m_rowHeight(rowHeight), m_table(new ZrPdfTableData)
{
    if (cols <= 0)
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "table with " << cols << " columns";
    InitTable();
}

// Takes the writer's content width, or 495 without a writer, and a least row height of 10.
ZrPdfPageTable::ZrPdfPageTable(ZrDynaPdfTool* tool, int cols)
    : ZrPdfPageTable(tool, 1, cols, float(tool ? tool->GetClientWidth() : 495), 10.0f)
{
}

ZrPdfPageTable::~ZrPdfPageTable()
{
    // The layout data can go before the rows, because a row's destructor touches nothing but its
    // cells.
    delete m_table;
    for (ZrPdfPageRow* row : m_rows)
        delete row;
}

void ZrPdfPageTable::InitTable()
{
    m_table->columnFonts.assign(size_t(m_cols), ZrPdfFont());
    m_table->columnFlags.assign(size_t(m_cols), 0);
    // -1 marks a width that is not set; 0 is a valid width.
    m_table->columnWidths.assign(size_t(m_cols), -1.0);
    SetBorder(1.0);
    SetGridWidth(1.0, 1.0);
}

void ZrPdfPageTable::SetNoBorder()
{
    SetBorder(0.0);
    SetGridWidth(0.0, 0.0);
}

void ZrPdfPageTable::SetBorder(double width)
{
    m_table->border = std::max(width, 0.0);
}

void ZrPdfPageTable::SetNoGrid()
{
    SetGridWidth(0.0, 0.0);
}

void ZrPdfPageTable::SetGridWidth(double horizontal, double vertical)
{
    m_table->gridH = std::max(horizontal, 0.0);
    m_table->gridV = std::max(vertical, 0.0);
}

// -1 stands for all rows or all columns. Row -1 also changes the column defaults, so rows added
// later get the font; a single row must already be in the table. Later calls overwrite earlier
// ones: SetFont(-1, 2, a) followed by SetFont(0, -1, b) leaves b in the whole of row 0 and a in
// column 2 below it.
void ZrPdfPageTable::SetFont(int row, int col, ZrPdfFont font)
{
    if (row < -1 || row >= int(m_rows.size()) || col < -1 || col >= m_cols) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR)
            << "SetFont: no cell " << row << "," << col << " in a table of " << m_rows.size()
            << " rows and " << m_cols << " columns";
        return;
    }
    auto apply = [&](std::vector<ZrPdfFont>& fonts) {
        if (col == -1)
            std::fill(fonts.begin(), fonts.end(), font);
        else
            fonts[size_t(col)] = font;
    };
    if (row == -1) {
        apply(m_table->columnFonts);
        for (auto& fonts : m_table->cellFonts)
            apply(fonts);
    } else {
        apply(m_table->cellFonts[size_t(row)]);
    }
}

// Takes rows and columns as SetFont does, and likewise reaches later rows through row -1. The flag
// is added to those already set.
void ZrPdfPageTable::SetImage(int row, int col)
{
    if (row < -1 || row >= int(m_rows.size()) || col < -1 || col >= m_cols) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR)
            << "SetImage: no cell " << row << "," << col;
        return;
    }
    auto apply = [&](std::vector<int>& flags) {
        if (col == -1)
            for (int& f : flags)
                f |= kFlagScaleImage;
        else
            flags[size_t(col)] |= kFlagScaleImage;
    };
    if (row == -1) {
        apply(m_table->columnFlags);
        for (auto& flags : m_table->cellFlags)
            apply(flags);
    } else {
        apply(m_table->cellFlags[size_t(row)]);
    }
}

void ZrPdfPageTable::SetColWidth(int col, float width)
{
    // Written as !(width >= 0) so that NaN is refused along with negative widths.
    if (col < 0 || col >= m_cols || !(width >= 0)) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR)
            << "SetColWidth: no width " << width << " for column " << col << " of " << m_cols;
        return;
    }
    m_table->columnWidths[size_t(col)] = width;
}

void ZrPdfPageTable::SetCaptionRows(int rows)
{
    // Not checked against the number of rows, which may still grow; the users of the value limit
    // it to the rows present.
    m_table->captionRows = std::max(rows, 0);
}

// The table takes over the row and deletes it in its destructor. A row that already belongs to a
// table is returned without being added, since two owners would delete it twice.
ZrPdfPageRow* ZrPdfPageTable::AddRow(ZrPdfPageRow* row)
{
    if (!row)
        return nullptr;
    if (row->m_table) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "AddRow: the row belongs to a table";
        return row;
    }
    row->m_index = int(m_rows.size());
    row->m_tableHandle = m_table;
    row->m_table = this;
    // Cells added before this point were numbered before the row knew its index.
    for (ZrPdfPageCell* cell : row->m_cells)
        cell->m_row = row->m_index;
    m_rows.push_back(row);
    m_table->cellFonts.push_back(m_table->columnFonts);
    m_table->cellFlags.push_back(m_table->columnFlags);
    return row;
}

// Columns without a set width share what the set ones leave: in a table 495 wide with columns set
// to 95 and 100, three others get (495 - 195) / 3 = 100 each. They get 0 when the set widths use
// up the table.
double ZrPdfPageTable::ColumnWidth(int col) const
{
    const std::vector<double>& widths = m_table->columnWidths;
    if (widths[size_t(col)] >= 0)
        return widths[size_t(col)];
    double left = m_width;
    int shares = 0;
    for (double width : widths) {
        if (width >= 0)
            left -= width;
        else
            ++shares;
    }
    // shares is at least 1, because the column asked for is itself not set.
    return std::max(left, 0.0) / shares;
}

// col may equal m_cols, which gives the right edge of the last column. With every width set, that
// edge can differ from m_width.
double ZrPdfPageTable::ColumnLeft(int col) const
{
    const std::vector<double>& widths = m_table->columnWidths;
    double left = 0;
    double share = -1;  // what every column not set gets, found once
    for (int c = 0; c < col; ++c) {
        double width = widths[size_t(c)];
        if (width < 0) {
            if (share < 0)
                share = ColumnWidth(c);
            width = share;
        }
        left += width;
    }
    return left;
}

namespace {

// Keeps the proportions. In a width of 100, a 300x150 picture shrinks to 100x50, while one of
// 60x30 stays as it is unless scale is set, which makes it 100x50 too.
QSizeF FittedPicture(const ZrPdfPicture& picture, double width, bool scale)
{
    QRectF bounds = picture.Bounds();
    if (bounds.isEmpty() || width <= 0)
        return QSizeF();
    if (scale || bounds.width() > width)
        return QSizeF(width, bounds.height() * width / bounds.width());
    return bounds.size();
}

}  // namespace

// The tallest cell decides, padding included, but never less than the table's row height: two
// lines of a 10 point font take 24 + 4 = 28. Cells past the last column do not count. Nested
// tables are measured through their own RowHeight, and the nesting guard ends the recursion when
// tables contain each other.
double ZrPdfPageTable::RowHeight(int row)
{
    NestingGuard guard;
    double height = std::max<double>(m_rowHeight, 2 * kCellPadding);
    if (guard.TooDeep())
        return height;
    const ZrPdfPageRow* r = m_rows[size_t(row)];
    int cells = std::min(int(r->m_cells.size()), m_cols);
    for (int c = 0; c < cells; ++c) {
        const ZrPdfPageCell* cell = r->m_cells[size_t(c)];
        // Not positive in a column of width 4 or less: text is then measured unwrapped, and a
        // picture adds nothing to the height.
        const double inner = ColumnWidth(c) - 2 * kCellPadding;
        double content = 0;
        if (auto* nested = dynamic_cast<const ZrPdfPageCell_Table*>(cell)) {
            if (nested->m_subTable && nested->m_subTable != this)
                content = nested->m_subTable->GetHeight();
        } else if (auto* image = dynamic_cast<const ZrPdfPageCell_Image*>(cell)) {
            if (const ZrPdfPicture* picture = m_table->Picture(image->m_imageFile))
                content = FittedPicture(*picture, inner,
                                        m_table->cellFlags[size_t(row)][size_t(c)] &
                                            kFlagScaleImage)
                              .height();
        } else {
            content = ZrPdfDraw::TextBlockHeight(QString::fromUtf8(cell->m_text),
                                                 m_table->cellFonts[size_t(row)][size_t(c)],
                                                 inner);
        }
        height = std::max(height, content + 2 * kCellPadding);
    }
    return height;
}

// Measured afresh on each call, so changes to fonts, widths or cells show in the next result.
float ZrPdfPageTable::GetHeight()
{
    double total = 0;
    for (int r = 0; r < int(m_rows.size()); ++r)
        total += RowHeight(r);
    return float(total);
}

// The column width at which no line of text wraps; line feeds still separate lines. If the widest
// measures 62.3, the answer is 62.3 + 4 + 0.5 = 66.8.
double ZrPdfPageTable::UnbrokenWidth(const std::string& text, const ZrPdfFont& font)
{
    double widest = 0;
    for (const ZrPdfDraw::Line& line :
         ZrPdfDraw::WrapText(QString::fromUtf8(text), ZrPdfDraw::ToQFont(font), 0))
        widest = std::max(widest, line.width);
    // A fraction of a point over the measured width, so rounding in the
    // layout never breaks the widest line.
    return widest + 2 * kCellPadding + 0.5;
}

double ZrPdfPageTable::CaptionHeight()
{
    double total = 0;
    for (int r = 0; r < std::min(m_table->captionRows, int(m_rows.size())); ++r)
        total += RowHeight(r);
    return total;
}

bool ZrPdfPageTable::HaveMore() const
{
    return m_table->inProgress;
}

// Makes the next Draw start at the first row again, even if the last one stopped partway.
void ZrPdfPageTable::ResetProgress()
{
    m_table->inProgress = false;
    m_table->nextRow = 0;
}

float ZrPdfPageTable::Draw(int top, int maxHeight)
{
    return DrawRows(top, maxHeight, false);
}

// Draws the rows that fit into maxHeight and returns the height used. With ten rows of 20, one of
// them a caption, and a limit of 100, the first call draws rows 0 to 4, the second the caption and
// rows 5 to 8, the third the caption and row 9. atLeastOne draws the first group of rows even
// where it is over the limit.
float ZrPdfPageTable::DrawRows(int top, int maxHeight, bool atLeastOne)
{
    ZrPdfDocument* pdf = GetPdf();
    QPainter* painter = pdf ? pdf->Painter() : nullptr;
    if (!painter) {
        ZRLOG(ZrDynaPdfTool, "ZrDynaPdfTool", ERROR) << "table: no page to draw on";
        return 0;
    }
    const int count = int(m_rows.size());
    const int start = m_table->inProgress ? m_table->nextRow : 0;
    const int captions = std::min(m_table->captionRows, count);
    // The rows drawn, top down, with their heights.
    std::vector<std::pair<int, double>> drawn;
    double used = 0;
    // On a further page the caption rows come first.
    if (start > 0)
        for (int r = 0; r < captions; ++r) {
            drawn.emplace_back(r, RowHeight(r));
            used += drawn.back().second;
        }
    // The caption rows and the first row under them come as one.
    const int together = start > 0 ? start + 1 : std::min(captions + 1, count);
    // end stops at the first row that does not fit, which is where the next call goes on.
    int end = start;
    for (; end < count; ++end) {
        const double h = RowHeight(end);
        // Limits come in whole points, often a truncated table height: a
        // fraction of a point over them still fits.
        if (used + h > maxHeight + kLimitSlack && !(atLeastOne && end < together))
            break;
        drawn.emplace_back(end, h);
        used += h;
    }
    // The group does not fit, so nothing is drawn, not even captions. The result is 0 and progress
    // stays at start, so another call with the same limit gives 0 again; the caller has to offer
    // more room.
    if (end < together) {
        drawn.clear();
        used = 0;
        end = start;
    }
    if (!drawn.empty()) {
        double x = m_tool->m_leftOff;
        double y = top;
        for (const auto& [row, height] : drawn) {
            PaintRow(painter, x, y, row, height);
            y += height;
        }
        // Grid lines between the rows and columns drawn.
        painter->save();
        if (m_table->gridH > 0) {
            painter->setPen(QPen(Qt::black, m_table->gridH));
            double ly = top;
            // Stops before the last row: lines go between rows, not under the table.
            for (size_t i = 0; i + 1 < drawn.size(); ++i) {
                ly += drawn[i].second;
                painter->drawLine(QPointF(x, ly), QPointF(x + ColumnLeft(m_cols), ly));
            }
        }
        if (m_table->gridV > 0) {
            painter->setPen(QPen(Qt::black, m_table->gridV));
            for (int c = 1; c < m_cols; ++c) {
                double lx = x + ColumnLeft(c);
                painter->drawLine(QPointF(lx, top), QPointF(lx, top + used));
            }
        }
        painter->restore();
    }
    // After the last row the progress is cleared, so a further Draw begins the table anew.
    m_table->inProgress = end < count;
    m_table->nextRow = m_table->inProgress ? end : 0;
    return float(used);
}

// Used for nested tables: draws the given rows without a height limit, repeated captions or any
// change to the drawing progress.
void ZrPdfPageTable::PaintRows(QPainter* painter, double x, double y, int from, int to)
{
    for (int r = from; r < to; ++r) {
        double height = RowHeight(r);
        PaintRow(painter, x, y, r, height);
        y += height;
    }
}

// Goes over the columns rather than the cells, so a row with too few cells still gets all its
// borders. height comes from the caller, so every cell in the row is equally high.
void ZrPdfPageTable::PaintRow(QPainter* painter, double x, double y, int r, double height)
{
    NestingGuard guard;
    if (guard.TooDeep())
        return;
    const ZrPdfPageRow* row = m_rows[size_t(r)];
    for (int c = 0; c < m_cols; ++c) {
        const double cx = x + ColumnLeft(c);
        const double width = ColumnWidth(c);
        if (c < int(row->m_cells.size()))
            PaintCell(painter, row->m_cells[size_t(c)], r, cx, y, width, height);
        // Drawn after the content, so the border lies on top of it.
        if (m_table->border > 0) {
            painter->save();
            painter->setPen(QPen(Qt::black, m_table->border));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(cx, y, width, height));
            painter->restore();
        }
    }
}

// Places the content inside the padding by the cell's alignment. row and the cell's own column
// select its font and flags.
void ZrPdfPageTable::PaintCell(QPainter* painter, const ZrPdfPageCell* cell, int row, double x,
                               double y, double width, double height)
{
    QRectF inner(x + kCellPadding, y + kCellPadding, width - 2 * kCellPadding,
                 height - 2 * kCellPadding);
    // In an inner width of 96, content 40 wide moves right by 28 when centred and by 56 when
    // right-aligned; left and top add nothing.
    auto place = [&](QSizeF content) {
        double dx = 0, dy = 0;
        if (cell->m_hAlign == CellHAlign_Center)
            dx = (inner.width() - content.width()) / 2;
        else if (cell->m_hAlign == CellHAlign_Right)
            dx = inner.width() - content.width();
        if (cell->m_vAlign == CellVAlign_Center)
            dy = (inner.height() - content.height()) / 2;
        else if (cell->m_vAlign == CellVAlign_Bottom)
            dy = inner.height() - content.height();
        return QRectF(QPointF(inner.left() + dx, inner.top() + dy), content);
    };
    int col = cell->m_col;
    if (auto* nested = dynamic_cast<const ZrPdfPageCell_Table*>(cell)) {
        ZrPdfPageTable* sub = nested->m_subTable;
        // A table directly inside itself is skipped here, as it is in RowHeight; longer loops are
        // stopped by the nesting guard.
        if (!sub || sub == this)
            return;
        // Aligned by the nested table's declared width, not by the sum of its columns.
        QRectF at = place(QSizeF(sub->m_width, sub->GetHeight()));
        sub->PaintRows(painter, at.left(), at.top(), 0, int(sub->m_rows.size()));
        if (sub->m_table->gridV > 0 || sub->m_table->gridH > 0) {
            // Inner lines of the nested table.
            painter->save();
            double ly = at.top();
            painter->setPen(QPen(Qt::black, sub->m_table->gridH));
            // The test on gridH is needed because Qt draws a pen of width 0 as a thin line instead
            // of nothing. The loop for the columns below does the same with gridV.
            for (int r = 0; r + 1 < int(sub->m_rows.size()) && sub->m_table->gridH > 0; ++r) {
                ly += sub->RowHeight(r);
                painter->drawLine(QPointF(at.left(), ly),
                                  QPointF(at.left() + sub->ColumnLeft(sub->m_cols), ly));
            }
            painter->setPen(QPen(Qt::black, sub->m_table->gridV));
            for (int c = 1; c < sub->m_cols && sub->m_table->gridV > 0; ++c) {
                double lx = at.left() + sub->ColumnLeft(c);
                painter->drawLine(QPointF(lx, at.top()), QPointF(lx, at.bottom()));
            }
            painter->restore();
        }
    } else if (auto* image = dynamic_cast<const ZrPdfPageCell_Image*>(cell)) {
        const ZrPdfPicture* picture = m_table->Picture(image->m_imageFile);
        if (!picture)
            return;
        bool scale = m_table->cellFlags[size_t(row)][size_t(col)] & kFlagScaleImage;
        // The same fitting as in RowHeight, so the picture takes the height reserved for it.
        QSizeF size = FittedPicture(*picture, inner.width(), scale);
        picture->Draw(painter, place(size));
    } else {
        const ZrPdfFont& font = m_table->cellFonts[size_t(row)][size_t(col)];
        QString text = QString::fromUtf8(cell->m_text);
        double textHeight = ZrPdfDraw::TextBlockHeight(text, font, inner.width());
        // The block is as wide as the cell's inner area, so place() moves it only vertically: a
        // line of 12 centred in 36 starts 12 down. Horizontal alignment is done line by line in
        // DrawTextBlock.
        QRectF at = place(QSizeF(inner.width(), textHeight));
        ZrPdfDraw::DrawTextBlock(painter, at, cell->m_hAlign, text, font);
    }
}
