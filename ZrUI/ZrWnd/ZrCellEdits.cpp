/*
 * Closes open grid editors in two passes, report grids first and property grids after, and stops
 * at the first one that refuses its text; editors ended before that stay ended. The grids are held
 * by guarded pointers, which turn null when a grid is destroyed, so each is tested before use.
 */
#include "ZrUI/ZrWnd/ZrCellEdits.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "ZrUI/PropertyGrid/CXTPPropertyGrid.h"
#include "ZrUI/Report/CXTPReportControl.h"

namespace {

template <class Grid>
QList<QPointer<Grid>> GridsUnder(QWidget* root)
{
    QList<QPointer<Grid>> out;
    // findChildren leaves out the widget it starts from.
    if (auto* own = qobject_cast<Grid*>(root))
        out.append(own);
    for (Grid* grid : root->findChildren<Grid*>())
        out.append(grid);
    return out;
}

}  // namespace

bool ZrCellEdits::EndAll(QWidget* root)
{
    if (root == nullptr)
        return true;
    // Found first: a text taken may rebuild or free grids.
    const QList<QPointer<CXTPReportControl>> reports = GridsUnder<CXTPReportControl>(root);
    const QList<QPointer<CXTPPropertyGrid>> properties = GridsUnder<CXTPPropertyGrid>(root);
    for (const QPointer<CXTPReportControl>& grid : reports) {
        if (grid && !grid->EndEdit())
            return false;
        // Runs the calls queued for this grid now; EndEdit may have destroyed it, hence the second
        // test.
        if (grid)
            QCoreApplication::sendPostedEvents(grid, QEvent::MetaCall);
    }
    for (const QPointer<CXTPPropertyGrid>& grid : properties)
        if (grid && !grid->CommitEdit())
            return false;
    return true;
}

bool ZrCellEdits::EndAllWindows()
{
    // Copied first, as ending an edit may close windows in the list.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows.append(window);
    for (const QPointer<QWidget>& window : windows)
        if (window && !EndAll(window))
            return false;
    return true;
}
