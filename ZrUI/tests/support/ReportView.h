#pragma once
// Test helpers that read what a report grid draws: the columns on screen,
// the cells and headers whose text is cut, where a cell's check box is, the
// rows inside the view, and a screenshot under ORVEL_SCREENSHOT_DIR.
#include <QHeaderView>
#include <QImage>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "ZrUI/Report/CXTPReportControl.h"

namespace ReportView {

// Sum of the widths of the columns shown.
inline int ShownColumnsWidth(CXTPReportControl& grid)
{
    int sum = 0;
    for (int i = 0; i < grid.header()->count(); ++i)
        sum += grid.isColumnHidden(i) ? 0 : grid.header()->sectionSize(i);
    return sum;
}

// The captions of the columns shown.
inline QStringList ShownCaptions(CXTPReportControl& grid)
{
    QStringList out;
    for (int i = 0; i < grid.GetColumns()->GetCount(); ++i)
        if (!grid.isColumnHidden(i) && grid.header()->sectionSize(i) > 0)
            out << grid.GetColumns()->GetAt(i)->GetCaption();
    return out;
}

// Headers whose caption the header cannot show whole, as "caption (width)".
inline QStringList CutHeaders(CXTPReportControl& grid)
{
    QStringList out;
    QHeaderView* h = grid.header();
    for (int i = 0; i < h->count(); ++i) {
        if (grid.isColumnHidden(i))
            continue;
        QStyleOptionHeader opt;
        opt.initFrom(h);
        opt.rect = QRect(h->sectionViewportPosition(i), 0, h->sectionSize(i), h->height());
        opt.section = i;
        opt.text = h->model()->headerData(i, Qt::Horizontal).toString();
        const QRect label = h->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, h);
        if (h->fontMetrics().horizontalAdvance(opt.text) > label.width())
            out << QStringLiteral("%1 (%2)").arg(opt.text).arg(h->sectionSize(i));
    }
    return out;
}

// Cells of the shown rows (the rows of expanded rows too) whose text the
// cell, clipped by the view's right edge, cannot show whole, as
// "row,column: text" (child rows as "row.row,column: text").
inline QStringList CutCells(CXTPReportControl& grid)
{
    QStringList out;
    QAbstractItemModel* model = grid.model();
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    std::function<void(const QModelIndex&, const QString&)> walk = [&](const QModelIndex& parent,
                                                                      const QString& prefix) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QString row = prefix + QString::number(r);
            for (int c = 0; c < model->columnCount(parent); ++c) {
                if (grid.isColumnHidden(c))
                    continue;
                const QModelIndex index = model->index(r, c, parent);
                QStyleOptionViewItem opt;
                opt.initFrom(&grid);
                opt.rect = grid.visualRect(index);
                opt.text = index.data(Qt::DisplayRole).toString();
                opt.features = QStyleOptionViewItem::HasDisplay;
                if (index.data(Qt::CheckStateRole).isValid())
                    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
                QRect text = grid.style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, &grid);
                text.setRight(std::min(text.right(), grid.viewport()->width() - 1));
                if (!opt.text.isEmpty() && grid.fontMetrics().horizontalAdvance(opt.text) > text.width() - 2 * margin)
                    out << QStringLiteral("%1,%2: %3").arg(row).arg(c).arg(opt.text);
            }
            if (grid.isExpanded(model->index(r, 0, parent)))
                walk(model->index(r, 0, parent), row + ".");
        }
    };
    walk(QModelIndex(), QString());
    return out;
}

// Where a cell draws its check box, in the grid's viewport.
inline QRect CheckBoxRect(CXTPReportControl& grid, const QModelIndex& index)
{
    QStyleOptionViewItem opt;
    opt.initFrom(&grid);
    opt.rect = grid.visualRect(index);
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    return grid.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &grid);
}

// Rows of the model that lie inside the view.
inline int RowsInView(CXTPReportControl& grid)
{
    int n = 0;
    const QRect view = grid.viewport()->rect();
    for (int r = 0; r < grid.model()->rowCount(); ++r) {
        const QRect rect = grid.visualRect(grid.model()->index(r, 0));
        n += rect.height() > 0 && view.intersects(rect) ? 1 : 0;
    }
    return n;
}

// Saves a picture of the widget under ORVEL_SCREENSHOT_DIR, when set.
inline void Screenshot(QWidget& w, const char* name)
{
    if (const char* dir = std::getenv("ORVEL_SCREENSHOT_DIR"))
        w.grab().toImage().save(QString::fromLocal8Bit(dir) + "/" + name);
}

} // namespace ReportView
