#include "OrvelLab/ZrFrameDoc/ZrFrameParts.h"

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionDockWidget>
#include <QTreeView>
#include <algorithm>

#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"

namespace ZrFrameParts {

namespace {

// The width a list needs to show the cells of its shown columns side by
// side, and each row spanning them, whole.
int ListWidth(QTreeView* tree)
{
    QAbstractItemModel* model = tree->model();
    if (model == nullptr)
        return 0;
    auto* view = static_cast<QAbstractItemView*>(tree);
    int cells = 0;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!tree->isColumnHidden(c))
            cells += std::max(0, view->sizeHintForColumn(c));
    for (int r = 0; r < model->rowCount(); ++r)
        if (tree->isFirstColumnSpanned(r, QModelIndex()))
            cells = std::max(cells, view->sizeHintForIndex(model->index(r, 0)).width());
    return cells + 2 * tree->frameWidth() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
}

}  // namespace

void FitPaneWidths(QMainWindow* frame, const std::map<int, QDockWidget*>& panes, bool onlyWiden, bool names)
{
    // Room beside the text: a probe title bar tells the title's, the tree
    // its frame and scroll bar.
    constexpr int kProbe = 1000;
    constexpr int kMaxWidth = 480;
    // Names widen a pane no further than the width it is made with, so the
    // window beside it keeps its room; a longer name is cut in its pane.
    constexpr int kNamesWidth = 300;
    int width = 0;
    int namesWidth = 0;
    QList<QDockWidget*> docks;
    for (const auto& [id, dock] : panes) {
        QStyleOptionDockWidget opt;
        opt.initFrom(dock);
        opt.rect = QRect(0, 0, kProbe, dock->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dock));
        opt.title = dock->windowTitle();
        opt.closable = true;
        opt.floatable = true;
        opt.movable = true;
        const QRect text = dock->style()->subElementRect(QStyle::SE_DockWidgetTitleBarText, &opt, dock);
        width = std::max(width, dock->fontMetrics().horizontalAdvance(dock->windowTitle()) + kProbe - text.width());
        for (QTreeView* tree : names ? dock->findChildren<QTreeView*>() : QList<QTreeView*>())
            namesWidth = std::max(namesWidth, ListWidth(tree));
        docks << dock;
    }
    width = std::min(std::max(width, std::min(namesWidth, kNamesWidth)), kMaxWidth);
    QList<QDockWidget*> sides;
    for (QDockWidget* dock : docks)
        if (!dock->isFloating() && (frame->dockWidgetArea(dock) & (Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea)) &&
            (!onlyWiden || (dock->isVisible() && dock->width() < width)))
            sides << dock;
    if (!sides.isEmpty())
        frame->resizeDocks(sides, QList<int>(sides.size(), width), Qt::Horizontal);
}

QMdiArea* MakeMdiClient(QMainWindow* frame)
{
    auto* mdi = new QMdiArea(frame);
    mdi->setObjectName(QStringLiteral("MDIClient"));
    mdi->setViewMode(QMdiArea::TabbedView);
    mdi->setTabsClosable(true);
    mdi->setTabsMovable(false);
    mdi->setDocumentMode(true);
    frame->setCentralWidget(mdi);
    return mdi;
}

void MakeStatusBar(QMainWindow* frame, const QString& programName, QLabel*& logo, QLabel*& readout)
{
    QStatusBar* bar = frame->statusBar();
    bar->setObjectName(QStringLiteral("59393"));
    logo = new QLabel(QStringLiteral("<b>%1</b>").arg(programName), bar);
    logo->setObjectName(QString::number(ID_INDICATOR_LOGO));
    logo->setTextFormat(Qt::RichText);
    logo->setToolTip(QStringLiteral("Application Logo"));
    bar->addWidget(logo, 1);
    readout = new QLabel(bar);
    readout->setObjectName(QString::number(ID_INDICATOR_READOUT));
    readout->setTextFormat(Qt::RichText);
    bar->addPermanentWidget(readout);
    readout->hide();
}

} // namespace ZrFrameParts
