/*
 * Walks a shown window and returns one line of text for each caption, item or cell that is wider
 * than the room it is drawn in. Texts is the entry point: it picks a check by widget type, and
 * each check works out the needed width from the font metrics and the room from the style or the
 * widget's own margins, then hands both to Note, which adds a line only when the text is cut.
 * Report grids are left to the helpers in ReportView. The window must be visible and laid out
 * first, since hidden widgets are skipped and the widths are those of the moment.
 */
#pragma once
// Finds the texts a window cannot show whole: labels, buttons, check and
// radio boxes, combo boxes, date and number boxes, dock titles, the items
// of tree views and the headers and cells of report grids. Each widget's
// text width by its font metrics is compared with the room its style gives
// the text.
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionDockWidget>
#include <QTextDocument>
#include <QRegularExpression>
#include <QTreeView>

#include <algorithm>
#include <functional>

#include "ZrUI/tests/support/ReportView.h"

namespace Elided {

// Names the widget by class and, when it has one, object name, as in QLabel#title, so that a
// reported line can be traced to its widget.
inline QString Where(QWidget* w)
{
    QString name = w->objectName();
    return QStringLiteral("%1%2").arg(QString::fromLatin1(w->metaObject()->className()),
                                      name.isEmpty() ? QString() : QStringLiteral("#") + name);
}

// A text that fills its room exactly still fits: need 50 with room 50 adds nothing, while need 51
// adds a line.
inline void Note(QStringList& out, QWidget* w, const QString& text, int need, int room)
{
    if (need > room)
        out << QStringLiteral("%1 \"%2\" needs %3, has %4").arg(Where(w), text).arg(need).arg(room);
}

// The width a button's text takes, without its mnemonic marks.
inline int TextWidth(QWidget* w, QString text)
{
    // Removes each ampersand not followed by another: "&Save" becomes "Save", and "A && B" becomes
    // "A & B", as the button shows them.
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return w->fontMetrics().horizontalAdvance(text);
}

inline void CheckButton(QStringList& out, QAbstractButton* b)
{
    if (b->text().isEmpty())
        return;
    // The style computes the contents rectangle from this option, so it must carry the same text,
    // icon and size as the real button.
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.rect = b->rect();
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    // Starts from a push button and is changed for check and radio boxes, whose indicator takes
    // part of the width. Other kinds of button, such as tool buttons, are not measured.
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(b))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(b))
        element = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<QPushButton*>(b))
        return;
    // An icon shares the contents rectangle with the text, so its width and a gap of 4 are added:
    // a 16 pixel icon adds 20.
    int need = TextWidth(b, b->text());
    if (!b->icon().isNull())
        need += b->iconSize().width() + 4;
    Note(out, b, b->text(), need, b->style()->subElementRect(element, &opt, b).width());
}

inline void CheckCombo(QStringList& out, QComboBox* c)
{
    if (c->currentText().isEmpty())
        return;
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.rect = c->rect();
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    // The edit field is what the style leaves beside the frame and the drop-down arrow.
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    // The label is drawn one pixel in from either side of the field.
    Note(out, c, c->currentText(), c->fontMetrics().horizontalAdvance(c->currentText()) + 2, field.width());
}

inline void CheckSpin(QStringList& out, QAbstractSpinBox* s)
{
    // A spin box, and likewise a date box, shows its text in a child line edit, so the room is
    // taken from that child.
    auto* edit = s->findChild<QLineEdit*>();
    if (edit == nullptr || s->text().isEmpty())
        return;
    const QMargins m = edit->textMargins();
    // A line edit keeps two pixels free at either side of its text.
    const int room = edit->contentsRect().width() - m.left() - m.right() - 4;
    Note(out, s, s->text(), s->fontMetrics().horizontalAdvance(s->text()), room);
}

inline void CheckLabel(QStringList& out, QLabel* l)
{
    // Wrapped text can run over several lines and rich text contains markup, so a single line's
    // width would say nothing about either.
    if (l->text().isEmpty() || l->wordWrap() || Qt::mightBeRichText(l->text()))
        return;
    // The margin applies on both sides. A negative indent means that the label chooses its own,
    // and it is counted here as 0.
    const int room = l->contentsRect().width() - 2 * l->margin() - std::max(0, l->indent());
    Note(out, l, l->text(), l->fontMetrics().horizontalAdvance(l->text()), room);
}

inline void CheckDock(QStringList& out, QDockWidget* d)
{
    // A floating dock is a window of its own, so its title is not measured here.
    if (d->windowTitle().isEmpty() || d->isFloating())
        return;
    QStyleOptionDockWidget opt;
    opt.initFrom(d);
    const int titleHeight = d->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, d);
    opt.rect = QRect(0, 0, d->width(), titleHeight);
    opt.title = d->windowTitle();
    // The style keeps room for the title bar's buttons according to these flags, which narrows the
    // title's rectangle.
    opt.closable = d->features() & QDockWidget::DockWidgetClosable;
    opt.movable = d->features() & QDockWidget::DockWidgetMovable;
    opt.floatable = d->features() & QDockWidget::DockWidgetFloatable;
    const QRect text = d->style()->subElementRect(QStyle::SE_DockWidgetTitleBarText, &opt, d);
    Note(out, d, d->windowTitle(), d->fontMetrics().horizontalAdvance(d->windowTitle()), text.width());
}

// The items of a tree view's expanded rows, clipped by its viewport.
inline void CheckTree(QStringList& out, QTreeView* view)
{
    QAbstractItemModel* model = view->model();
    if (model == nullptr)
        return;
    // Item views keep this margin free on either side of an item's text, so it is taken off twice
    // below.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // Held in a std::function so that the lambda can call itself for the children of a row.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            for (int c = 0; c < model->columnCount(parent); ++c) {
                if (view->isColumnHidden(c))
                    continue;
                const QModelIndex index = model->index(r, c, parent);
                QStyleOptionViewItem opt;
                opt.initFrom(view);
                opt.rect = view->visualRect(index);
                opt.text = index.data(Qt::DisplayRole).toString();
                // An item that is not laid out has an empty rectangle and is skipped along with
                // items without text.
                if (opt.text.isEmpty() || opt.rect.isEmpty())
                    continue;
                opt.features = QStyleOptionViewItem::HasDisplay;
                // The icon and the check box stand beside the text, so the style must be told of
                // them or it would report too much room. Without a valid icon size in the view, 16
                // x 16 is assumed.
                if (!index.data(Qt::DecorationRole).isNull()) {
                    opt.features |= QStyleOptionViewItem::HasDecoration;
                    opt.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
                }
                if (index.data(Qt::CheckStateRole).isValid())
                    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
                QRect text = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
                // The right edge of a QRect is its last pixel, so a viewport 200 wide ends at 199.
                text.setRight(std::min(text.right(), view->viewport()->width() - 1));
                Note(out, view, opt.text, view->fontMetrics().horizontalAdvance(opt.text),
                     text.width() - 2 * margin);
            }
            // Children hang from the item in column 0, and only expanded rows are entered, as the
            // others show no children.
            if (view->isExpanded(model->index(r, 0, parent)))
                walk(model->index(r, 0, parent));
        }
    };
    walk(view->rootIndex());
}

// Every text of root and its shown children that is cut.
inline QStringList Texts(QWidget* root)
{
    QStringList out;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren leaves out the widget it is called on, so root is added by hand.
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        // A widget counts as visible only if its ancestors are shown too, so pages hidden behind
        // another tab are left out.
        if (!w->isVisible() || w->width() <= 0)
            continue;
        // The first matching type decides, so each widget goes through at most one check; types
        // without a branch, such as plain line edits, are passed over.
        if (auto* grid = qobject_cast<CXTPReportControl*>(w)) {
            for (const QString& cut : ReportView::CutHeaders(*grid) + ReportView::CutCells(*grid))
                out << Where(grid) + " " + cut;
        } else if (auto* tree = qobject_cast<QTreeView*>(w)) {
            CheckTree(out, tree);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            CheckButton(out, button);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            CheckCombo(out, combo);
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            CheckSpin(out, spin);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            CheckLabel(out, label);
        } else if (auto* dock = qobject_cast<QDockWidget*>(w)) {
            CheckDock(out, dock);
        }
    }
    return out;
}

} // namespace Elided
