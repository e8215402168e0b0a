/*
 * Implements a report grid on top of a Qt tree view. Records hold the data; Populate turns the
 * visible ones into row objects, sorted and optionally grouped, and the model hands these rows to
 * the view through the internal pointers of its indexes. Edited text goes from the delegate's
 * editor to ApplyEdit, either through Qt's own commit or through TakeEdit, and a refused text
 * brings up a message. The parent window hears of events by WM_NOTIFY. Its handlers may rebuild
 * the grid, so several methods compare a rebuild count before they use a row again.
 */
#include "ZrUI/Report/CXTPReportControl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <utility>

#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Pane/CPaneWnd.h"
#include "ZrUI/Report/ZrReportModel.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUI/ZrWnd/ZrWndMessages.h"

// ---- rows ----

int CXTPReportRow::GetTreeDepth() const
{
    // Counts the ancestors: a top row has depth 0, a record's row directly under a group has 1.
    int d = 0;
    for (CXTPReportRow* p = m_pParentRow; p; p = p->m_pParentRow)
        ++d;
    return d;
}

bool CXTPReportRow::IsSelected() const
{
    if (!m_pControl)
        return false;
    // GetSelectedRows builds and sorts a new list on each call, so asking this for every row of a
    // large grid is costly.
    auto rows = m_pControl->GetSelectedRows();
    return std::find(rows.begin(), rows.end(), this) != rows.end();
}

bool CXTPReportRow::IsFocused() const
{
    return m_pControl && m_pControl->GetFocusedRow() == this;
}

QRect CXTPReportRow::GetRect() const
{
    if (!m_pControl)
        return QRect();
    // The first column's cell gives top and bottom; left and right are then stretched over the
    // viewport. A QRect's right edge is inclusive, hence the width less one.
    QModelIndex idx = m_pControl->IndexOf(const_cast<CXTPReportRow*>(this), 0);
    QRect r = m_pControl->visualRect(idx);
    r.setLeft(0);
    r.setRight(m_pControl->viewport()->width() - 1);
    return r;
}

// The default leaves the metrics alone. The control calls this after it has set the cell's colours
// and before it asks the parent window.
void CXTPReportRow::GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS*, XTP_REPORTRECORDITEM_METRICS*) {}

// By default a selected row paints its cells in the selection colour; a row class that answers
// true for a cell makes the delegate paint that cell in its own colour instead.
bool CXTPReportRow::KeepsItemBackground(CXTPReportRecordItem*) const
{
    return false;
}

int CXTPReportRows::GetFocusedRowIndex() const
{
    CXTPReportRow* r = m_pControl ? m_pControl->GetFocusedRow() : nullptr;
    return r ? r->GetIndex() : -1;
}

CXTPReportRow* CXTPReportRows::Find(const CXTPReportRecord* record) const
{
    for (CXTPReportRow* r : m_list) {
        // The test of record keeps a null argument from matching a group row, which has no record.
        if (r->GetRecord() == record && record)
            return r;
    }
    return nullptr;
}

// ---- model ----

QModelIndex ZrReportModel::index(int row, int column, const QModelIndex& parent) const
{
    // An invalid parent stands for the top level; otherwise the parent's row supplies the list.
    // The row object goes into the new index as its internal pointer, and RowOf gets it back from
    // there.
    const std::vector<CXTPReportRow*>* list = &m_pControl->m_topRows;
    if (parent.isValid())
        list = &static_cast<CXTPReportRow*>(parent.internalPointer())->m_childs;
    if (row < 0 || row >= static_cast<int>(list->size()) || column < 0 || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column, (*list)[row]);
}

QModelIndex ZrReportModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    auto* row = static_cast<CXTPReportRow*>(child.internalPointer());
    CXTPReportRow* p = row->m_pParentRow;
    if (!p)
        return QModelIndex();
    // Parents are given in column 0, the column under which rowCount lists children.
    return createIndex(p->m_nChildIndex, 0, p);
}

int ZrReportModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_pControl->m_topRows.size());
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(static_cast<CXTPReportRow*>(parent.internalPointer())->m_childs.size());
}

int ZrReportModel::columnCount(const QModelIndex&) const
{
    return m_pControl->m_columns.GetCount();
}

QModelIndex ZrReportModel::IndexOfRow(CXTPReportRow* row, int column) const
{
    if (!row)
        return QModelIndex();
    // The position comes from m_nChildIndex, which Populate sets, so an index made from a row
    // before that would point to the wrong place. The column is not checked here.
    return createIndex(row->m_nChildIndex, column, row);
}

// Closes a layout change in which the rows were rebuilt around an open editor. Each persistent
// index the view holds is mapped to its row's new position, or to an invalid index if the row is
// no longer used. The two lists must match entry by entry, so a lost row still takes its place in
// the second one.
void ZrReportModel::EndLayout()
{
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.append(m_pControl->MovedIndex(index));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ZrReportModel::AllChanged()
{
    // Without rows or columns there are no valid corner cells to report.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant ZrReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    CXTPReportColumn* col = m_pControl->m_columns.GetAt(section);
    if (!col)
        return QVariant();
    if (role == Qt::DisplayRole)
        return col->GetCaption();
    return QVariant();
}

QVariant ZrReportModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    auto* row = static_cast<CXTPReportRow*>(index.internalPointer());
    CXTPReportColumn* col = m_pControl->m_columns.GetAt(index.column());
    // A group row has no record: its caption is shown in column 0, and other roles and columns get
    // nothing.
    if (row->IsGroupRow()) {
        if (role == Qt::DisplayRole && index.column() == 0)
            return row->GetGroupCaption();
        return QVariant();
    }
    CXTPReportRecord* rec = row->GetRecord();
    CXTPReportRecordItem* item = rec ? rec->GetItem(col) : nullptr;
    if (!item)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return item->GetCaption(col);
    case Qt::EditRole:
        return item->GetEditText(col);
    case Qt::CheckStateRole:
        if (item->GetHasCheckbox())
            return item->IsChecked() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::ToolTipRole:
        return item->GetTooltip().isEmpty() ? QVariant() : QVariant(item->GetTooltip());
    case Qt::TextAlignmentRole: {
        const int a = col->GetAlignment();
        Qt::Alignment al = Qt::AlignVCenter;
        // Right is tested before centre, so a column with both flags is aligned right. DT_LEFT has
        // no bit of its own and is what remains.
        al |= (a & DT_RIGHT) ? Qt::AlignRight : (a & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(al);
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: {
        // Colours and font go through GetItemMetrics, so that the row class and the parent window
        // can change them. The view asks for each role separately, so a parent's handler runs
        // several times for one painted cell and should be quick.
        XTP_REPORTRECORDITEM_DRAWARGS args;
        args.pControl = m_pControl;
        args.pRow = row;
        args.pColumn = col;
        args.pItem = item;
        XTP_REPORTRECORDITEM_METRICS metrics;
        m_pControl->GetItemMetrics(&args, &metrics);
        if (role == Qt::BackgroundRole)
            return metrics.clrBackground.isValid() ? QVariant(QBrush(metrics.clrBackground)) : QVariant();
        if (role == Qt::ForegroundRole)
            return metrics.clrForeground.isValid() ? QVariant(QBrush(metrics.clrForeground)) : QVariant();
        return metrics.bFontSet ? QVariant(metrics.font) : QVariant();
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags ZrReportModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    auto* row = static_cast<CXTPReportRow*>(index.internalPointer());
    CXTPReportColumn* col = m_pControl->m_columns.GetAt(index.column());
    CXTPReportRecord* rec = row->GetRecord();
    CXTPReportRecordItem* item = rec ? rec->GetItem(col) : nullptr;
    // Group rows and columns without an item can be selected but not changed.
    if (!item || row->IsGroupRow())
        return f;
    // A box is ticked wherever the grid and its row take changes: the cell's
    // and the column's own flags are about text, which a box cell never edits.
    if (item->GetHasCheckbox()) {
        if (m_pControl->IsAllowEdit() && rec->IsEditable())
            f |= Qt::ItemIsUserCheckable;
    } else if (m_pControl->IsAllowEdit() && col->IsEditable() && rec->IsEditable() && item->IsEditable()) {
        // Typing into a cell needs four permissions at once: the grid's, the column's, the
        // record's and the item's.
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool ZrReportModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    auto* row = static_cast<CXTPReportRow*>(index.internalPointer());
    CXTPReportColumn* col = m_pControl->m_columns.GetAt(index.column());
    if (role == Qt::CheckStateRole) {
        m_pControl->ToggleCheck(row, col, value.toInt() == Qt::Checked);
        return true;
    }
    if (role == Qt::EditRole) {
        // True only says that the role was handled. Whether the text was taken is settled in
        // CommitEdit, which sees to the message for a refusal.
        m_pControl->CommitEdit(row, col, value.toString());
        return true;
    }
    return false;
}

// ---- editors ----

namespace {

// Offers every change of an in-place edit's text to the cell first. A change
// the cell refuses is refused as by a validated edit: text, cursor and
// selection stay as they were. The text the edit holds (set whole, or taken)
// passes, so that Enter commits it and the commit judges it. The cell is
// found anew each time: a rebuild of the grid frees its row while the
// edit, closing, still asks.
class CellTextValidator : public QValidator {
public:
    // The edit is the parent, so the validator is deleted with it. The held text starts as what
    // the edit shows now, so the stored text is in place before the validator is made.
    CellTextValidator(QLineEdit* edit, CXTPReportControl* control, const QModelIndex& cell)
        : QValidator(edit), m_pControl(control), m_cell(cell), m_strHeld(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { m_strHeld = t; });
    }
    State validate(QString& input, int& pos) const override
    {
        // Each step can come out null: the control deleted, the cell's index invalid, or no item
        // in this column. The text then passes without a check.
        CXTPReportRow* row = m_pControl && m_cell.isValid() ? m_pControl->RowOf(m_cell) : nullptr;
        CXTPReportColumn* col = row ? m_pControl->GetColumns()->GetAt(m_cell.column()) : nullptr;
        CXTPReportRecordItem* item = col && row->GetRecord() ? row->GetRecord()->GetItem(col) : nullptr;
        if (!item || input == m_strHeld)
            return Acceptable;
        XTP_REPORTRECORDITEM_ARGS args(m_pControl, row, col);
        args.pItem = item;
        // The cell works on a copy, so a refusal leaves the caller's input untouched.
        QString changed = input;
        if (!item->OnEditChanging(&args, changed))
            return Invalid;
        if (changed != input) {
            input = changed;
            // If the cell shortens the text, the cursor is pulled back to its end: position 5
            // becomes 3 in a text of three characters.
            pos = std::min(pos, static_cast<int>(input.size()));
        }
        return Acceptable;
    }

private:
    QPointer<CXTPReportControl> m_pControl;
    QPersistentModelIndex m_cell;   // invalid once the grid is rebuilt
    QString m_strHeld;              // the edit's text
};

} // namespace

// Notes which cell and record the editor belongs to, for Populate, TakeEdit and the refusal
// messages. The record is kept with its serial, so that a new record at the same address is not
// taken for the old one.
QWidget* ZrReportItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    QWidget* editor = MakeEditor(parent, option, index);
    m_pControl->m_activeEditor = editor;
    m_pControl->m_editCell = index;
    CXTPReportRow* row = m_pControl->RowOf(index);
    m_pControl->m_pEditRecord = row ? row->GetRecord() : nullptr;
    m_pControl->m_nEditSerial = m_pControl->m_pEditRecord ? m_pControl->m_pEditRecord->GetSerial() : 0;
    return editor;
}

QWidget* ZrReportItemDelegate::MakeEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const
{
    CXTPReportRow* row = m_pControl->RowOf(index);
    CXTPReportColumn* col = m_pControl->GetColumns()->GetAt(index.column());
    if (!row || !col)
        return nullptr;
    CXTPReportColumnEditOptions* opt = col->GetEditOptions();
    // The choice list is used only if it has entries and the column shows a combo button or
    // accepts nothing but its choices. Otherwise the cell gets a text edit.
    if (opt->GetConstraints()->GetCount() > 0 && (opt->m_bComboButton || opt->m_bConstraintEdit)) {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("InplaceList"));
        // Typing into the list needs both: other texts accepted and editing allowed.
        combo->setEditable(!opt->m_bConstraintEdit && opt->m_bAllowEdit);
        for (int i = 0; i < opt->GetConstraints()->GetCount(); ++i)
            combo->addItem(opt->GetConstraints()->GetAt(i)->m_strConstraint);
        return combo;
    }
    // The maximum length and the in-place button apply only to the single-line edit further down;
    // a multi-line cell returns before them.
    if (opt->m_dwEditStyle & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setObjectName(QStringLiteral("InplaceEdit"));
        return edit;
    }
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("InplaceEdit"));
    edit->setFrame(false);
    if (opt->m_nMaxLength > 0)
        edit->setMaxLength(opt->m_nMaxLength);
    if (!opt->m_bExpandButton)
        return edit;
    // Cell with an in-place button at its right.
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("InplaceBox"));
    box->setAutoFillBackground(true);
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    edit->setParent(box);
    lay->addWidget(edit);
    auto* btn = new QToolButton(box);
    btn->setObjectName(QStringLiteral("InplaceButton"));
    btn->setText(QStringLiteral("..."));
    lay->addWidget(btn);
    // The view gives the focus to the box as the cell's editor; the proxy hands it on to the text
    // edit inside.
    box->setFocusProxy(edit);
    // Queued: the button's handler may run a modal window, which closes and
    // deletes this editor, button included, while the click is delivered.
    CXTPReportControl* control = m_pControl;
    // Should the grid be rebuilt before the queued call runs and the cell be lost, this index
    // turns invalid, RowOf answers null and the click is dropped.
    const QPersistentModelIndex cell(index);
    QObject::connect(
        btn, &QToolButton::clicked, control,
        [control, cell] {
            if (CXTPReportRow* r = control->RowOf(cell))
                control->InplaceButtonDown(r, control->GetColumns()->GetAt(cell.column()));
        },
        Qt::QueuedConnection);
    return box;
}

void ZrReportItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    CXTPReportRow* row = m_pControl->RowOf(index);
    CXTPReportColumn* col = m_pControl->GetColumns()->GetAt(index.column());
    QLineEdit* edit = nullptr;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const int i = combo->findText(text);
        if (combo->isEditable())
            combo->setEditText(text);
        combo->setCurrentIndex(i);
    } else if (auto* pte = qobject_cast<QPlainTextEdit*>(editor)) {
        pte->setPlainText(text);
    } else {
        edit = qobject_cast<QLineEdit*>(editor);
        // In a cell with an in-place button the editor is the box, and the edit inside is found by
        // its object name. ShownText, EditorText and SayRefusal rely on the same name.
        if (!edit)
            edit = editor->findChild<QLineEdit*>(QStringLiteral("InplaceEdit"));
    }
    if (edit) {
        edit->setText(text);
        // Installed once and after the stored text is in, so this text is not offered to the cell
        // as a change by the user.
        if (row && col && !edit->validator())
            edit->setValidator(new CellTextValidator(edit, m_pControl, index));
    }
    // DropEdit compares this with the text at the end to see whether the user typed. It is read
    // back from the editor, so a text cut by the maximum length does not count as typed.
    if (editor == m_pControl->m_activeEditor)
        m_pControl->m_strEditStart = ShownText(editor);
}

// Reads the text as the user sees it, from any of the editors MakeEditor builds. A null editor
// gives an empty string.
QString ZrReportItemDelegate::ShownText(QWidget* editor)
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return combo->isEditable() ? combo->currentText() : combo->itemText(combo->currentIndex());
    if (auto* pte = qobject_cast<QPlainTextEdit*>(editor))
        return pte->toPlainText();
    QLineEdit* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit && editor)
        edit = editor->findChild<QLineEdit*>(QStringLiteral("InplaceEdit"));
    return edit ? edit->text() : QString();
}

// Answers false if there is nothing to store: no known editor, a fixed list with no entry chosen,
// or a choice vetoed by OnConstraintSelecting.
bool ZrReportItemDelegate::EditorText(QWidget* editor, const QModelIndex& index, QString& text) const
{
    text = ShownText(editor);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        CXTPReportRow* row = m_pControl->RowOf(index);
        CXTPReportColumn* col = m_pControl->GetColumns()->GetAt(index.column());
        if (combo->currentIndex() < 0 && !combo->isEditable())
            return false;
        CXTPReportRecordItemConstraint* c = col ? col->GetEditOptions()->FindConstraint(text) : nullptr;
        CXTPReportRecordItem* item = row && row->GetRecord() ? row->GetRecord()->GetItem(col) : nullptr;
        // A text that is not among the choices passes here; ApplyEdit still lets the cell judge
        // it.
        return !c || m_pControl->OnConstraintSelecting(row, item, col, c);
    }
    return qobject_cast<QPlainTextEdit*>(editor) || qobject_cast<QLineEdit*>(editor)
           || (editor && editor->findChild<QLineEdit*>(QStringLiteral("InplaceEdit")));
}

void ZrReportItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const
{
    // Committed now: a rebuild started by the change must not commit it again.
    if (m_pControl->m_activeEditor == editor)
        m_pControl->m_activeEditor = nullptr;
    QString text;
    if (EditorText(editor, index, text))
        model->setData(index, text, Qt::EditRole);
}

bool ZrReportItemDelegate::eventFilter(QObject* object, QEvent* event)
{
    // Losing the focus because another window became active, such as a message box, would make the
    // base class commit and close the editor. The event is held back from it, so the editor stays
    // open.
    if (event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
        return false;
    return QStyledItemDelegate::eventFilter(object, event);
}

void ZrReportItemDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // While a commit or a refusal box of the grid is under way, Qt may still
    // be handling the editor's own key or focus event: it is freed after.
    if (m_pControl->m_nHolding > 0) {
        // ReleaseHeldEditors frees these once the last holder is done.
        m_pControl->m_heldEditors.emplace_back(editor);
        return;
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void ZrReportItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex&) const
{
    QRect r = option.rect;
    // A multi-line edit is at least three text lines high: with a 16 pixel font in a 20 pixel row
    // it gets 48 pixels and covers part of the rows below.
    if (qobject_cast<QPlainTextEdit*>(editor))
        r.setHeight(std::max(r.height(), 3 * option.fontMetrics.height()));
    editor->setGeometry(r);
}

namespace {

// The pen of a grid style of the paint manager; none for no lines.
bool GridPen(int style, QPen& pen)
{
    // The pens below have width 0, which Qt draws one pixel wide at any scale.
    static const QColor kGridColor(192, 192, 192);
    switch (style) {
    case xtpReportGridSmallDots:
        pen = QPen(kGridColor, 0, Qt::DotLine);
        return true;
    case xtpReportGridLargeDots:
        pen = QPen(kGridColor, 0, Qt::DashDotLine);
        return true;
    case xtpReportGridDashes:
        pen = QPen(kGridColor, 0, Qt::DashLine);
        return true;
    case xtpReportGridSolid:
        pen = QPen(kGridColor, 0, Qt::SolidLine);
        return true;
    default:
        return false;
    }
}

} // namespace

void ZrReportItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    CXTPReportRow* row = m_pControl->RowOf(index);
    CXTPReportColumn* col = m_pControl->GetColumns()->GetAt(index.column());
    CXTPReportRecordItem* item = row && row->GetRecord() ? row->GetRecord()->GetItem(col) : nullptr;
    if (item && (option.state & QStyle::State_Selected) && row->KeepsItemBackground(item)) {
        // The cell keeps its own colour in a selected row.
        QStyleOptionViewItem opt(option);
        // Without the selected state the base class does not lay the selection colour over the
        // cell, and the fill shows.
        opt.state &= ~QStyle::State_Selected;
        painter->fillRect(opt.rect, item->GetBackgroundColor());
        QStyledItemDelegate::paint(painter, opt, index);
    } else {
        QStyledItemDelegate::paint(painter, option, index);
    }
    // The grid lines the paint manager's styles ask for: each cell draws its
    // right and bottom edge.
    const CXTPReportPaintManager* pm = m_pControl->GetPaintManager();
    QPen pen;
    painter->save();
    // True asks for the style of the vertical lines, false for that of the horizontal ones. The
    // two are independent, and either may be missing.
    if (GridPen(pm->GetGridStyle(true), pen)) {
        painter->setPen(pen);
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    }
    if (GridPen(pm->GetGridStyle(false), pen)) {
        painter->setPen(pen);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }
    painter->restore();
}

// ---- control ----

CXTPReportControl::CXTPReportControl(QWidget* parent)
    : QTreeView(parent), m_columns(this), m_model(new ZrReportModel(this)),
      m_delegate(new ZrReportItemDelegate(this))
{
    m_rows.m_pControl = this;
    setModel(m_model);
    setItemDelegate(m_delegate);
    setRootIsDecorated(false);
    setItemsExpandable(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed);
    setMouseTracking(true);
    setUniformRowHeights(true);
    // No section stretches by itself; AdjustColumnWidths shares out the width instead.
    header()->setStretchLastSection(false);
    header()->setSectionsClickable(true);
    // Sections stay where they are, so going through the columns by position, as HandleTab does,
    // follows their order on the screen.
    header()->setSectionsMovable(false);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QHeaderView::sectionClicked, this, &CXTPReportControl::OnHeaderClicked);
    connect(header(), &QHeaderView::customContextMenuRequested, this, &CXTPReportControl::OnHeaderMenu);
    connect(header(), &QHeaderView::sectionResized, this, &CXTPReportControl::OnSectionResized);
}

CXTPReportControl::~CXTPReportControl()
{
    // The flag keeps currentChanged from notifying the parent while the grid is taken down. The
    // model is detached before the rows are freed, because the view's indexes carry pointers to
    // them.
    m_bPopulating = true;
    setModel(nullptr);
    m_topRows.clear();
    m_rows.m_list.clear();
    m_rowStore.clear();
}

BOOL CXTPReportControl::Create(DWORD style, const QRect& rect, QWidget* parent, UINT id)
{
    if (!parent)
        return FALSE;
    setParent(parent);
    setGeometry(rect);
    // The id goes into the notifications the grid sends; the parent tells by it which control is
    // speaking, as CEditReportPane::OnNotify does.
    m_nID = id;
    setObjectName(QString::number(id));
    setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAsNeeded);
    ZrWndBinding::Of(this, true);
    m_bCreated = true;
    if (style & WS_VISIBLE)
        show();
    return TRUE;
}

HWND CXTPReportControl::GetSafeHwnd() const
{
    ZrWndBinding* b = ZrWndBinding::Of(const_cast<CXTPReportControl*>(this), false);
    return b ? b->GetHwnd() : nullptr;
}

CXTPReportColumn* CXTPReportControl::AddColumn(CXTPReportColumn* column)
{
    // A new column changes the model's column count, so the view has to drop its indexes. The
    // column joins the collection between the two calls, which then owns it.
    m_model->BeginReset();
    m_columns.Add(column);
    m_model->EndReset();
    UpdateColumnVisibility();
    return column;
}

CXTPReportRecord* CXTPReportControl::AddRecord(CXTPReportRecord* record)
{
    // Only stores the record. Its row appears with the next Populate, so many records can be added
    // at the cost of one rebuild.
    return m_records.Add(record);
}

void CXTPReportControl::UpdateColumnVisibility()
{
    for (int i = 0; i < m_columns.GetCount(); ++i)
        setColumnHidden(i, !m_columns.GetAt(i)->IsVisible());
    AdjustColumnWidths();
    // Rows of fixed height do not wrap their text; with variable heights the words wrap and the
    // view measures each row.
    setUniformRowHeights(m_paintManager.m_bFixedRowHeight);
    setWordWrap(!m_paintManager.m_bFixedRowHeight);
}

// Answers the width left for the auto-size columns and, through weight, the sum of their own
// widths. In a viewport of 500 with a fixed column of 100 and auto-size columns of 100 and 200,
// the room is 400 and the weight 300. Fixed columns wider than the viewport leave 0, not a
// negative room.
int CXTPReportControl::AutoSizeRoom(long* weight) const
{
    int fixed = 0;
    long total = 0;
    for (int i = 0; i < m_columns.GetCount(); ++i) {
        const CXTPReportColumn* c = m_columns.GetAt(i);
        if (!c->IsVisible() || c->GetWidth() <= 0)
            continue;
        if (c->IsAutoSize())
            total += c->GetWidth();
        else
            fixed += c->GetWidth();
    }
    if (weight)
        *weight = total;
    return std::max(0, viewport()->width() - fixed);
}

void CXTPReportControl::AdjustColumnWidths()
{
    // Resizing a section can bring a scroll bar in or out, which resizes the viewport and leads
    // back here. The flag stops that, and tells OnSectionResized that it is not the user who
    // drags.
    if (m_bSizing)
        return;
    // A grid not shown sizes its columns once it is: the columns and rows
    // added before then take one pass over the cells, not one each. One
    // squeezed to nothing sizes them when it gets room.
    if (!isVisible() || viewport()->width() <= 0 || viewport()->height() <= 0) {
        m_bWidthsPending = true;
        return;
    }
    m_bWidthsPending = false;
    m_bSizing = true;
    long weight = 0;
    const int room = AutoSizeRoom(&weight);
    // What each auto-size column needs to show its cells whole, and its
    // header as well when the room holds every header too.
    const int n = m_columns.GetCount();
    std::vector<int> cells(n, 0), whole(n, 0);
    int sumWhole = 0;
    for (int i = 0; i < n; ++i) {
        const CXTPReportColumn* c = m_columns.GetAt(i);
        if (!c->IsVisible() || c->GetWidth() <= 0 || !c->IsAutoSize())
            continue;
        // A column that breaks its words can do with any width, so its cells ask for nothing.
        cells[i] = (c->GetAlignment() & DT_WORDBREAK) ? 0 : sizeHintForColumn(i);
        whole[i] = std::max(cells[i], header()->sectionSizeHint(i));
        sumWhole += whole[i];
    }
    // Headers count only if they fit for all the auto-size columns together: if these need 420
    // with headers and the room is 400, the cells alone decide.
    const std::vector<int>& need = sumWhole <= room ? whole : cells;

    // Auto-size columns share the room in proportion to their widths; one
    // whose share is below its need gets its need and leaves the others the
    // rest. The running sum keeps the rounding off the total.
    std::vector<bool> pinned(n, false);
    int freeRoom = room;
    long freeWeight = weight;
    // Pinning a column shrinks what the others share, so the passes repeat until none falls short.
    // With room 400, widths 100 and 300 and needs 150 and 100, the first column's share is 100, so
    // it is pinned at 150. The other then has 250 of weight 300 to itself, which covers its need.
    for (bool changed = true; changed && freeWeight > 0;) {
        changed = false;
        for (int i = 0; i < n; ++i) {
            const CXTPReportColumn* c = m_columns.GetAt(i);
            if (pinned[i] || !c->IsVisible() || c->GetWidth() <= 0 || !c->IsAutoSize())
                continue;
            // The product is computed in 64 bits, as room times width can outgrow an int. Once
            // freeWeight reaches 0 no unpinned auto-size column is left, so it does not divide by
            // 0.
            if (static_cast<long long>(std::max(freeRoom, 0)) * c->GetWidth() / freeWeight < need[i]) {
                pinned[i] = true;
                freeRoom -= need[i];
                freeWeight -= c->GetWidth();
                changed = true;
            }
        }
    }
    long done = 0;
    int edge = 0;
    for (int i = 0; i < n; ++i) {
        CXTPReportColumn* c = m_columns.GetAt(i);
        if (!c->IsVisible() || c->GetWidth() <= 0)
            continue;
        int size = c->GetWidth();
        if (pinned[i]) {
            size = need[i];
        } else if (c->IsAutoSize()) {
            done += c->GetWidth();
            // Each column's right edge is computed from the running sum, and its width is the
            // distance to the edge before. Three equal columns in a room of 100 get edges 33, 66
            // and 100, so widths 33, 33 and 34, with no pixel lost.
            const int next = static_cast<int>(static_cast<long long>(std::max(freeRoom, 0)) * done / freeWeight);
            size = next - edge;
            edge = next;
        }
        if (header()->sectionSize(i) != size)
            header()->resizeSection(i, size);
    }
    m_bSizing = false;
}

bool CXTPReportControl::viewportEvent(QEvent* e)
{
    const bool done = QTreeView::viewportEvent(e);
    // Comes after the base class has handled the event, and covers a scroll bar that appears as
    // well as a resized window.
    if (e->type() == QEvent::Resize)
        AdjustColumnWidths();
    return done;
}

void CXTPReportControl::showEvent(QShowEvent* e)
{
    QTreeView::showEvent(e);
    if (m_bWidthsPending)
        AdjustColumnWidths();
}

void CXTPReportControl::SetMultipleSelection(bool b)
{
    setSelectionMode(b ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void CXTPReportControl::SetSortColumn(CXTPReportColumn* column, bool ascending)
{
    // Only stores the order and shows the arrow in the header; the rows are sorted at the next
    // Populate. A null column hides the arrow and leaves the records in their own order.
    m_pSortColumn = column;
    m_bSortAscending = ascending;
    const int section = column ? column->GetIndex() : -1;
    header()->setSortIndicatorShown(section >= 0);
    header()->setSortIndicator(section, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Builds the rows of one level and calls itself for the children, so sorting applies within each
// level and hidden records drop out with their whole branch. A record that had a row keeps that
// object, which lets indexes carrying its pointer be moved instead of lost. The rows belong to
// m_rowStore; out only refers to them.
void CXTPReportControl::BuildRows(CXTPReportRecords* records, CXTPReportRow* parent,
                                  std::vector<CXTPReportRow*>& out,
                                  std::unordered_map<const CXTPReportRecord*, CXTPReportRow*>& kept)
{
    std::vector<CXTPReportRecord*> recs;
    for (int i = 0; i < records->GetCount(); ++i) {
        if (records->GetAt(i)->IsVisible())
            recs.push_back(records->GetAt(i));
    }
    if (m_pSortColumn) {
        CXTPReportColumn* sc = m_pSortColumn;
        const bool asc = m_bSortAscending;
        // Records that compare equal stay in their original order, for a descending sort too,
        // because the comparison is turned round and not the finished list.
        std::stable_sort(recs.begin(), recs.end(), [sc, asc](CXTPReportRecord* a, CXTPReportRecord* b) {
            CXTPReportRecordItem* ia = a->GetItem(sc);
            CXTPReportRecordItem* ib = b->GetItem(sc);
            auto* na = dynamic_cast<CXTPReportRecordItemNumber*>(ia);
            auto* nb = dynamic_cast<CXTPReportRecordItemNumber*>(ib);
            int cmp;
            // Two number cells compare by value, so 9 comes before 10. In other cases the captions
            // are compared by the rules of the locale, a missing cell counting as empty text.
            if (na && nb)
                cmp = na->GetValue() < nb->GetValue() ? -1 : (na->GetValue() > nb->GetValue() ? 1 : 0);
            else
                cmp = QString::localeAwareCompare(ia ? ia->GetCaption(sc) : QString(),
                                                  ib ? ib->GetCaption(sc) : QString());
            return asc ? cmp < 0 : cmp > 0;
        });
    }
    for (CXTPReportRecord* rec : recs) {
        CXTPReportRow* row = nullptr;
        if (auto it = kept.find(rec); it != kept.end()) {
            row = it->second;
            kept.erase(it);
            row->m_childs.clear();
        } else {
            row = CreateRow();
        }
        // A row used again is owned twice for a while, by this store and by Populate's old one.
        // Populate releases the old hold; without that the row would be freed twice.
        m_rowStore.emplace_back(row);
        row->m_pRecord = rec;
        row->m_pControl = this;
        row->m_pParentRow = parent;
        out.push_back(row);
        if (rec->HasChildren())
            BuildRows(rec->GetChilds(), row, row->m_childs, kept);
    }
}

// Searches the visible records for one that may already be freed. The pointer is therefore only
// compared, and the serial is read from the live record found at that address, which exposes a new
// record in the same place. A record below a hidden one counts as not shown.
bool CXTPReportControl::Shows(CXTPReportRecords* records, const CXTPReportRecord* record,
                              unsigned long long serial)
{
    for (int i = 0; i < records->GetCount(); ++i) {
        CXTPReportRecord* r = records->GetAt(i);
        if (!r->IsVisible())
            continue;
        if (r == record)
            return r->GetSerial() == serial;
        if (r->HasChildren() && Shows(r->GetChilds(), record, serial))
            return true;
    }
    return false;
}

QModelIndex CXTPReportControl::MovedIndex(const QModelIndex& index) const
{
    const auto* row = static_cast<const CXTPReportRow*>(index.internalPointer());
    // The pointer may belong to a row that is no longer used, so it is looked up by address among
    // the live rows before anything is read through it.
    return m_liveRows.count(row) ? IndexOf(const_cast<CXTPReportRow*>(row), index.column()) : QModelIndex();
}

// Numbers the rows from top to bottom, a parent before its children: a group gets 0, its two
// records 1 and 2, the next group 3. m_nIndex is the place in this flat list, m_nChildIndex the
// place under the parent.
void CXTPReportControl::Flatten(CXTPReportRow* row)
{
    row->m_nIndex = static_cast<int>(m_rows.m_list.size());
    m_rows.m_list.push_back(row);
    for (size_t i = 0; i < row->m_childs.size(); ++i) {
        row->m_childs[i]->m_nChildIndex = static_cast<int>(i);
        Flatten(row->m_childs[i]);
    }
}

// Rebuilds the rows from the records. With an editor open on a record still shown, this is
// announced to the view as a layout change, which keeps the editor; otherwise as a reset, after
// which the current cell is looked up again by its record. Every row pointer and plain index taken
// earlier may be stale afterwards, so callers have to fetch theirs again.
void CXTPReportControl::Populate()
{
    // The user's open editor stays open on its record, the rows rebuilt
    // around it; once its record is not shown the edit ends unstored.
    // Inside Qt's commit no editor is the active one: the one committed
    // goes with the reset.
    bool refocus = false;
    if (m_activeEditor && IsEditing() && !Shows(&m_records, m_pEditRecord, m_nEditSerial))
        refocus = DropEdit();
    const bool keepEditor = m_activeEditor && IsEditing();
    // Taken before the rebuild, since a reset clears the current cell. The record is remembered
    // and not the row, which may be freed.
    CXTPReportRow* focused = GetFocusedRow();
    CXTPReportRecord* focusedRec = focused ? focused->GetRecord() : nullptr;
    const int focusedCol = currentIndex().isValid() ? currentIndex().column() : 0;

    // Methods that hold a row while running foreign code compare this count to learn that their
    // row may be gone.
    ++m_nRebuilds;
    m_bPopulating = true;
    if (keepEditor)
        m_model->BeginLayout();
    else
        m_model->BeginReset();
    // The rows of the last rebuild live on until the view has let go of
    // them; a row is used again for its record, a group row for its caption.
    std::unordered_map<const CXTPReportRecord*, CXTPReportRow*> kept;
    std::vector<CXTPReportRow*> keptGroups;
    std::vector<std::unique_ptr<CXTPReportRow>> old = std::move(m_rowStore);
    m_rowStore.clear();
    for (std::unique_ptr<CXTPReportRow>& row : old) {
        // The old rows are sorted by how they can be found again: record rows by the address of
        // their record, group rows by their caption. The address serves as a key and is not read
        // through.
        if (row->m_bGroupRow)
            keptGroups.push_back(row.get());
        else if (row->m_pRecord)
            kept.emplace(row->m_pRecord, row.get());
    }
    m_topRows.clear();
    m_rows.m_list.clear();

    std::vector<CXTPReportRow*> recordRows;
    BuildRows(&m_records, nullptr, recordRows, kept);
    if (m_pGroupColumn) {
        // One group row per caption of the group column, in order of appearance.
        std::vector<CXTPReportRow*> groups;
        // The rows come in sorted order, so the groups follow the sort as well: the one holding
        // the first record comes first. Records without a cell in the group column gather under an
        // empty caption.
        for (CXTPReportRow* r : recordRows) {
            CXTPReportRecordItem* it = r->GetRecord()->GetItem(m_pGroupColumn);
            const QString cap = it ? it->GetCaption(m_pGroupColumn) : QString();
            CXTPReportRow* g = nullptr;
            for (CXTPReportRow* cand : groups) {
                if (cand->m_strGroupCaption == cap) {
                    g = cand;
                    break;
                }
            }
            if (!g) {
                const auto same = std::find_if(keptGroups.begin(), keptGroups.end(), [&](CXTPReportRow* k) {
                    return k && k->m_strGroupCaption == cap;
                });
                if (same != keptGroups.end()) {
                    // The slot is emptied when its row is taken, and the search above skips empty
                    // slots, so one old row cannot serve two groups.
                    g = std::exchange(*same, nullptr);
                    g->m_childs.clear();
                } else {
                    g = CreateRow();
                }
                m_rowStore.emplace_back(g);
                g->m_bGroupRow = true;
                g->m_pControl = this;
                g->m_strGroupCaption = cap;
                groups.push_back(g);
            }
            // BuildRows left this row without a parent; from here it hangs below its group, as the
            // model's parent() reports.
            r->m_pParentRow = g;
            g->m_childs.push_back(r);
        }
        m_topRows = groups;
    } else {
        m_topRows = recordRows;
    }
    // Sets the place of the top rows; Flatten does the same for the levels below. Model indexes
    // are made from these numbers, so they must be right before the view is told.
    for (size_t i = 0; i < m_topRows.size(); ++i) {
        m_topRows[i]->m_nChildIndex = static_cast<int>(i);
        Flatten(m_topRows[i]);
    }
    // Filled before EndLayout, because MovedIndex asks this set which rows are still in use.
    m_liveRows.clear();
    for (const std::unique_ptr<CXTPReportRow>& row : m_rowStore)
        m_liveRows.insert(row.get());
    // Rows used again were released from the old store; the rest go last.
    for (std::unique_ptr<CXTPReportRow>& row : old)
        if (m_liveRows.count(row.get()))
            row.release();
    if (keepEditor)
        m_model->EndLayout();
    else
        m_model->EndReset();
    // The editor dropped above had the focus; the grid takes it, so that the keyboard stays with
    // it.
    if (refocus)
        setFocus();
    m_bPopulating = false;
    setRootIsDecorated(m_pGroupColumn != nullptr);
    // Opens the groups the user had folded as well, so the view shows the same rows as the flat
    // list.
    expandAll();
    for (CXTPReportRow* r : m_rows.m_list) {
        // A group's caption runs across all the columns, since its row has no other cells.
        if (r->IsGroupRow())
            setFirstColumnSpanned(r->m_nChildIndex, QModelIndex(), true);
    }
    UpdateColumnVisibility();
    // Kept with the editor, the current cell moved with its row.
    if (focusedRec && !keepEditor) {
        if (CXTPReportRow* r = m_rows.Find(focusedRec)) {
            // The flag keeps this from being reported to the parent as a change of selection: the
            // same record is current as before. If it is no longer shown, no row is made current
            // here.
            m_bPopulating = true;
            setCurrentIndex(IndexOf(r, focusedCol));
            m_bPopulating = false;
        }
    }
}

// Empties the grid, records included. The rows go before the records they point to, and both go
// between the model's two reset calls, so the view does not ask for them meanwhile. The columns
// stay.
void CXTPReportControl::ResetContent(bool)
{
    // The open editor's record goes: its text is not stored into it.
    const bool refocus = DropEdit();
    ++m_nRebuilds;
    // Tells code that waits in an event loop that the records themselves are gone, and not only
    // the rows; the date button of CEditReportPane compares it.
    ++m_nResets;
    m_bPopulating = true;
    m_model->BeginReset();
    m_topRows.clear();
    m_rows.m_list.clear();
    m_rowStore.clear();
    m_liveRows.clear();
    m_records.RemoveAll();
    m_model->EndReset();
    if (refocus)
        setFocus();
    m_bPopulating = false;
}

CXTPReportRow* CXTPReportControl::RowOf(const QModelIndex& index) const
{
    // Reads the row straight from the index. A plain index kept across a rebuild may still look
    // valid while its row is freed; a persistent index is updated by the model and can be kept.
    return index.isValid() ? static_cast<CXTPReportRow*>(index.internalPointer()) : nullptr;
}

QModelIndex CXTPReportControl::IndexOf(CXTPReportRow* row, int position) const
{
    return m_model->IndexOfRow(row, position);
}

CXTPReportRow* CXTPReportControl::GetFocusedRow() const
{
    return RowOf(currentIndex());
}

void CXTPReportControl::SetFocusedRow(CXTPReportRow* row)
{
    // Moving the current cell would end the open edit, so the request is ignored while the user is
    // typing.
    if (!row || (m_activeEditor && IsEditing()))
        return;
    const int col = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(IndexOf(row, col));
}

CXTPReportColumn* CXTPReportControl::GetFocusedColumn() const
{
    return currentIndex().isValid() ? m_columns.GetAt(currentIndex().column()) : nullptr;
}

void CXTPReportControl::SetFocusedColumn(CXTPReportColumn* column)
{
    CXTPReportRow* row = GetFocusedRow();
    if (row && column && !(m_activeEditor && IsEditing()))
        setCurrentIndex(IndexOf(row, column->GetIndex()));
}

std::vector<CXTPReportRow*> CXTPReportControl::GetSelectedRows() const
{
    std::vector<CXTPReportRow*> out;
    if (!selectionModel())
        return out;
    // The selection model does not promise an order, so the rows are sorted into the order of the
    // grid for the callers.
    for (const QModelIndex& i : selectionModel()->selectedRows(0))
        out.push_back(RowOf(i));
    std::sort(out.begin(), out.end(), [](CXTPReportRow* a, CXTPReportRow* b) {
        return a->GetIndex() < b->GetIndex();
    });
    return out;
}

CXTPReportRow* CXTPReportControl::HitTest(const QPoint& pt) const
{
    return RowOf(indexAt(pt));
}

CXTPReportColumn* CXTPReportControl::HitTestColumn(const QPoint& pt) const
{
    // Only x counts, so a point below the last row still finds its column. Beyond the last column
    // the section is -1, for which GetAt answers null.
    const int section = header()->logicalIndexAt(pt.x());
    return m_columns.GetAt(section);
}

// Does one of two things. With a row and a column it makes that cell current and opens its editor;
// without them it ends the open edit for good, storing the text or reporting a refusal, and does
// not open the editor again.
void CXTPReportControl::EditItem(XTP_REPORTRECORDITEM_ARGS* args)
{
    if (!args || !args->pRow || !args->pColumn) {
        QString refusal, typed;
        QPersistentModelIndex cell;
        if (m_refused) {
            // Ended for good: said, its editor not opened again.
            const QString pending = m_refused->refusal;
            m_refused.reset();
            // The text is copied into the call, because m_refused has been cleared. With the grid
            // as the timer's context, the call is dropped if the grid is destroyed first.
            QTimer::singleShot(0, this, [this, pending] { ZrMessageBox(this, pending); });
        }
        if (!TakeEdit(refusal, typed, cell)) {
            // Said once the event loop is back: the caller may be rebuilding the grid.
            QTimer::singleShot(0, this, [this, refusal] { ZrMessageBox(this, refusal); });
        }
        return;
    }
    const QModelIndex idx = IndexOf(args->pRow, args->pColumn->GetIndex());
    setCurrentIndex(idx);
    edit(idx);
}

// For callers that need the typed text stored before they go on. True means that no edit is
// pending. False means the text was refused: the message has been shown, and unless its record
// went meanwhile the cell was opened again, so the caller has to stop.
bool CXTPReportControl::EndEdit()
{
    if (m_refused) {
        SayRefusal();
        return false;
    }
    // The record and serial are noted before TakeEdit runs; the column stays -1 until TakeEdit has
    // named the cell.
    Refusal refused{QString(), QString(), m_pEditRecord, m_nEditSerial, -1};
    QPersistentModelIndex cell;
    if (TakeEdit(refused.refusal, refused.typed, cell))
        return true;
    refused.column = cell.column();
    m_refused = std::move(refused);
    SayRefusal();
    return false;
}

void CXTPReportControl::SayRefusal()
{
    // Taken out before the box is shown: events handled while it is open then find no refusal
    // pending, and the message is not shown twice.
    const Refusal refused = std::move(*m_refused);
    m_refused.reset();
    // While this count is up, editors that Qt closes are kept alive and GetEditRecord still
    // answers the edited record.
    ++m_nHolding;
    ZrMessageBox(this, refused.refusal);
    ReleaseHeldEditors();
    // The cell's editor again with the text refused, unless its record went meanwhile.
    CXTPReportRow* again = Shows(&m_records, refused.record, refused.serial) ? m_rows.Find(refused.record) : nullptr;
    if (!again)
        return;
    const QModelIndex idx = IndexOf(again, refused.column);
    setCurrentIndex(idx);
    edit(idx);
    QWidget* editor = m_activeEditor.data();
    QLineEdit* line = qobject_cast<QLineEdit*>(editor);
    if (!line && editor)
        line = editor->findChild<QLineEdit*>(QStringLiteral("InplaceEdit"));
    if (line) {
        // The editor opened with the stored text; the refused one is put back and selected, so the
        // user can correct it or type over it.
        line->setText(refused.typed);
        line->selectAll();
    } else if (auto* pte = qobject_cast<QPlainTextEdit*>(editor)) {
        pte->setPlainText(refused.typed);
    }
}

void CXTPReportControl::SayRefusalLater()
{
    // Once the mouse button is let go: a box shown while it is held would
    // swallow the click that took the focus.
    const bool held = QGuiApplication::mouseButtons() != Qt::NoButton;
    // With a button held it looks again every 50 ms until the button is up; otherwise the box
    // comes as soon as the event loop is back. An EndEdit in the meantime may have shown the
    // message already, which the first test catches.
    QTimer::singleShot(held ? 50 : 0, this, [this] {
        if (!m_refused)
            return;
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            SayRefusalLater();
        else
            SayRefusal();
    });
}

// Closes the open editor and applies its text. True also covers the cases with nothing to store:
// no editor open, or no value in it. On false, refusal holds the message, while typed and cell
// tell what to show again and where.
bool CXTPReportControl::TakeEdit(QString& refusal, QString& typed, QPersistentModelIndex& cell)
{
    QWidget* w = m_activeEditor.data();
    if (!w || state() != QAbstractItemView::EditingState)
        return true;
    m_activeEditor = nullptr;
    cell = m_editCell;
    // The text is read before the editor is closed below.
    const bool holds = m_delegate->EditorText(w, cell, typed);
    // Closed before its text is applied: what the change does (a box, a
    // rebuild) finds no editor open, and Qt's commit is not involved.
    ++m_nHolding;
    QTreeView::closeEditor(w, QAbstractItemDelegate::NoHint);
    bool taken = true;
    if (holds && cell.isValid())
        taken = ApplyEdit(RowOf(cell), m_columns.GetAt(cell.column()), typed, refusal);
    ReleaseHeldEditors();
    return taken;
}

// Ends the open edit without storing it, for a rebuild that takes the record away. The editor
// itself is closed by the model reset that follows in the caller. Answers whether it had the
// focus, so that the caller can give it to the grid.
bool CXTPReportControl::DropEdit()
{
    QWidget* editor = m_activeEditor.data();
    if (!editor || !IsEditing())
        return false;
    m_activeEditor = nullptr;
    const bool focused = editor->hasFocus();
    const QString typed = ZrReportItemDelegate::ShownText(editor);
    // Only typed text is reported as lost; an editor opened and left unchanged goes silently.
    if (typed != m_strEditStart) {
        const CXTPReportColumn* column = m_columns.GetAt(m_editCell.column());
        const QString lost = QStringLiteral("表格已刷新，%1 \"%2\" 未保存，请重新输入")
                                 .arg(column ? column->GetFieldName() : QString(), typed);
        // Said once the event loop is back: the caller is rebuilding the grid.
        QTimer::singleShot(0, this, [this, lost] { ZrMessageBox(this, lost); });
    }
    return focused;
}

// Takes back one hold and frees the waiting editors with the last one. Holds nest, as when a
// commit's handler ends another edit, so freeing at an inner level could delete an editor Qt is
// still working with.
void CXTPReportControl::ReleaseHeldEditors()
{
    if (--m_nHolding > 0)
        return;
    // Moved to a local list, which later holds cannot touch. deleteLater puts the deletion off
    // until the event loop, and the guarded pointers skip editors already deleted.
    const std::vector<QPointer<QWidget>> held = std::move(m_heldEditors);
    m_heldEditors.clear();
    for (const QPointer<QWidget>& editor : held)
        if (editor)
            editor->deleteLater();
}

void CXTPReportControl::commitData(QWidget* editor)
{
    ++m_nHolding;
    // The flag makes CommitEdit leave a refusal in m_strRefusal, where closeEditor picks it up.
    // The former value is put back, so that a nested commit does not clear the flag for the outer
    // one.
    const bool outer = std::exchange(m_bQtCommit, true);
    QTreeView::commitData(editor);
    m_bQtCommit = outer;
    ReleaseHeldEditors();
}

void CXTPReportControl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Taken and cleared in one step, so one refusal affects one closing only.
    const QString refusal = std::exchange(m_strRefusal, QString());
    if (refusal.isEmpty()) {
        QTreeView::closeEditor(editor, hint);
        return;
    }
    if (hint == QAbstractItemDelegate::NoHint) {
        // The focus left the editor (a click elsewhere, on a button): what
        // took it goes on first, a command's EndEdit refusing. The box comes
        // after, and the cell's editor again with the text.
        m_refused = Refusal{refusal, ZrReportItemDelegate::ShownText(editor), m_pEditRecord, m_nEditSerial,
                            m_editCell.column()};
        ++m_nHolding;
        QTreeView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        ReleaseHeldEditors();
        SayRefusalLater();
        return;
    }
    // Return or Tab: the refused cell keeps the focus, and its box shows
    // once the editor is closed; Qt's handling of the editor's key event
    // goes on after the box, so the editor is freed only then.
    ++m_nHolding;
    // The hint is replaced by NoHint, because the original one would move on to another cell, and
    // the refused cell is to stay current.
    QTreeView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    ZrMessageBox(this, refusal);
    ReleaseHeldEditors();
}

bool CXTPReportControl::IsEditing() const
{
    return state() == QAbstractItemView::EditingState;
}

// Answers the record whose text is not settled yet: one with a refusal still to be shown, one with
// an open editor, or the one being committed. Null means that no edit is under way.
CXTPReportRecord* CXTPReportControl::GetEditRecord() const
{
    if (m_refused)
        return m_refused->record;
    return (m_activeEditor && IsEditing()) || m_nHolding > 0 ? m_pEditRecord : nullptr;
}

int CXTPReportControl::GetHeaderHeight() const
{
    return header()->isHidden() ? 0 : header()->sizeHint().height();
}

int CXTPReportControl::GetRowHeight(CXTPReportRow* row) const
{
    const QModelIndex idx = IndexOf(row, 0);
    // If the view gives no height for this row, the first row's hint is used. The answer is at
    // least 1, so it can be used as a divisor.
    int h = indexRowSizeHint(idx);
    if (h <= 0)
        h = sizeHintForRow(0);
    return std::max(h, 1);
}

// Subclasses can supply their own row type here. The new row goes into m_rowStore, which frees it.
CXTPReportRow* CXTPReportControl::CreateRow()
{
    return new CXTPReportRow;
}

// Collects a cell's look from three places, the later ones overriding the earlier: the item's
// colours, then the row, then the parent window's handler. Both structures live on the caller's
// stack and hold only during the call.
void CXTPReportControl::GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* drawArgs,
                                       XTP_REPORTRECORDITEM_METRICS* metrics)
{
    if (drawArgs->pItem) {
        metrics->clrBackground = drawArgs->pItem->GetBackgroundColor();
        metrics->clrForeground = drawArgs->pItem->GetTextColor();
    }
    if (drawArgs->pRow)
        drawArgs->pRow->GetItemMetrics(drawArgs, metrics);
    XTP_NM_REPORTITEMMETRICS nm;
    nm.pDrawArgs = drawArgs;
    nm.pItemMetrics = metrics;
    SendNotifyMessage(XTP_NM_REPORT_GETITEMMETRICS, &nm.hdr);
}

// Accepts every choice; a subclass can answer false to keep the editor's text from being stored.
BOOL CXTPReportControl::OnConstraintSelecting(CXTPReportRow*, CXTPReportRecordItem*, CXTPReportColumn*,
                                              CXTPReportRecordItemConstraint*)
{
    return TRUE;
}

LRESULT CXTPReportControl::SendNotifyMessage(int code, NMHDR* nm)
{
    nm->hwndFrom = GetSafeHwnd();
    nm->idFrom = m_nID;
    nm->code = code;
    HWND parent = ZrWndBinding::ParentHwnd(this);
    if (!parent)
        return 0;
    // Sent and not posted: the handler has finished when this returns, so the callers can keep nm
    // on their stack.
    return SendMessage(parent, WM_NOTIFY, m_nID, reinterpret_cast<LPARAM>(nm));
}

LRESULT CXTPReportControl::SendItemNotify(int code, CXTPReportRow* row, CXTPReportRecordItem* item,
                                          CXTPReportColumn* column, const QPoint& pt)
{
    // The receiver casts the header pointer back to this structure, as CEditReportPane::OnNotify
    // does. Row, item and column may be null, for instance in notifications from the header.
    XTP_NM_REPORTRECORDITEM nm;
    nm.pRow = row;
    nm.pItem = item;
    nm.pColumn = column;
    nm.pt = pt;
    return SendNotifyMessage(code, &nm.hdr);
}

void CXTPReportControl::CommitEdit(CXTPReportRow* row, CXTPReportColumn* column, const QString& text)
{
    QString refusal;
    if (ApplyEdit(row, column, text, refusal))
        return;
    // Inside Qt's commit the box waits until the editor is closed.
    if (m_bQtCommit)
        m_strRefusal = refusal;
    else
        ZrMessageBox(this, refusal);
}

// Runs the text through the cell in three steps. RefuseEditText can reject it with a message, the
// only case that answers false. OnEditChanging can alter it, or drop it without a message.
// OnEditChanged then gets the final text, and the parent is notified. A missing row, record or
// item counts as done, since there is nothing to complain about.
bool CXTPReportControl::ApplyEdit(CXTPReportRow* row, CXTPReportColumn* column, const QString& text,
                                  QString& refusal)
{
    if (!row || !column || !row->GetRecord())
        return true;
    CXTPReportRecordItem* item = row->GetRecord()->GetItem(column);
    if (!item)
        return true;
    refusal = item->RefuseEditText(column, text);
    if (!refusal.isEmpty())
        return false;
    XTP_REPORTRECORDITEM_ARGS args(this, row, column);
    args.pItem = item;
    QString t = text;
    if (!item->OnEditChanging(&args, t))
        return true;
    // Counted before the change is handed over, because a handler that calls Populate or
    // ResetContent can free this row.
    const unsigned rebuilds = m_nRebuilds;
    item->OnEditChanged(&args, t);
    viewport()->update();
    // A cell's own change callback may have rebuilt the grid: row and item are gone.
    if (rebuilds == m_nRebuilds)
        SendItemNotify(XTP_NM_REPORT_VALUECHANGED, row, item, column);
    return true;
}

void CXTPReportControl::ToggleCheck(CXTPReportRow* row, CXTPReportColumn* column, bool checked)
{
    if (!row || !column || !row->GetRecord())
        return;
    CXTPReportRecordItem* item = row->GetRecord()->GetItem(column);
    if (!item)
        return;
    item->SetChecked(checked);
    viewport()->update();
    // Comes last, because the parent's handler may rebuild the grid and free this row.
    SendItemNotify(XTP_NM_REPORT_CHECKED, row, item, column);
}

void CXTPReportControl::InplaceButtonDown(CXTPReportRow* row, CXTPReportColumn* column)
{
    // Read before the edit ends; it is passed on only if the rebuild count shows that the row and
    // item are still the same.
    CXTPReportRecordItem* item = row && row->GetRecord() ? row->GetRecord()->GetItem(column) : nullptr;
    // The editor closes first; the button's handler may open its own window.
    const unsigned rebuilds = m_nRebuilds;
    if (!EndEdit() || rebuilds != m_nRebuilds)
        return;   // refused, or the commit rebuilt the grid: the row is gone
    SendItemNotify(XTP_NM_REPORT_INPLACEBUTTONDOWN, row, item, column);
}

void CXTPReportControl::OnHeaderClicked(int section)
{
    CXTPReportColumn* col = m_columns.GetAt(section);
    if (!col || !col->IsSortable())
        return;
    // The first click on a column sorts it ascending, and the next one on the same column turns
    // the order round.
    SetSortColumn(col, m_pSortColumn == col ? !m_bSortAscending : true);
    Populate();
}

void CXTPReportControl::OnHeaderMenu(const QPoint& pos)
{
    CXTPReportColumn* col = m_columns.GetAt(header()->logicalIndexAt(pos));
    // A click to the right of the last column sends a null column. The position is in screen
    // coordinates, as a menu needs it.
    SendItemNotify(XTP_NM_REPORT_COLUMNRCLICK, nullptr, nullptr, col, header()->mapToGlobal(pos));
}

void CXTPReportControl::OnSectionResized(int section, int, int newSize)
{
    CXTPReportColumn* col = m_columns.GetAt(section);
    // Resizes made by Populate or AdjustColumnWidths are not the user's and must not overwrite the
    // stored widths.
    if (!col || m_bPopulating || m_bSizing)
        return;
    if (col->IsAutoSize() && col->IsVisible()) {
        // The user's width becomes the column's share of the room.
        long weight = 0;
        const int room = AutoSizeRoom(&weight);
        // Pixels are turned back into a share of the total: with a room of 400 and a weight of
        // 800, a column dragged to 100 pixels gets width 200. It stays at 1 or more, because
        // AdjustColumnWidths skips columns of width 0.
        if (room > 0 && weight > 0)
            col->SetWidth(std::max(1, static_cast<int>(static_cast<long long>(newSize) * weight / room)));
    } else {
        col->SetWidth(newSize);
    }
    SendItemNotify(XTP_NM_REPORT_COLUMNWIDTHCHANGED, nullptr, nullptr, col);
}

void CXTPReportControl::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    if (m_bPopulating || !current.isValid())
        return;
    // Moving to another cell of the same row is not a new selection, so nothing is sent.
    if (previous.isValid() && RowOf(previous) == RowOf(current))
        return;
    SendItemNotify(XTP_NM_REPORT_SELCHANGED, RowOf(current), nullptr, m_columns.GetAt(current.column()));
}

// True means that the key is used up, even if nothing moved: at the last column, after a refused
// edit, or with cell focus turned off. False, given only without a focused row, lets Tab leave the
// grid.
bool CXTPReportControl::HandleTab(bool backwards)
{
    CXTPReportRow* row = GetFocusedRow();
    if (!row)
        return false;
    if (!m_bFocusSubItems)
        return true;   // taken, nothing happens
    if (!EndEdit())
        return true;   // the refused cell keeps its editor
    int pos = currentIndex().column();
    // Steps over hidden columns: from column 0 with column 1 hidden it goes to 2. Running off
    // either end leaves the current cell where it is.
    do {
        pos += backwards ? -1 : 1;
    } while (pos >= 0 && pos < m_columns.GetCount() && !m_columns.GetAt(pos)->IsVisible());
    if (pos < 0 || pos >= m_columns.GetCount())
        return true;
    const QModelIndex idx = IndexOf(row, pos);
    setCurrentIndex(idx);
    if (m_bAllowEdit && m_bEditOnClick && (m_model->flags(idx) & Qt::ItemIsEditable))
        edit(idx);
    return true;
}

bool CXTPReportControl::focusNextPrevChild(bool next)
{
    if (hasFocus() && GetFocusedRow()) {
        NMCHAR nm;
        // 9 is the tab character. Qt turns Tab into this call before the key handler sees it, so
        // the parent gets its NM_CHAR from here.
        nm.ch = 9;
        SendNotifyMessage(NM_CHAR, &nm.hdr);
        if (HandleTab(!next))
            return true;
    }
    return QTreeView::focusNextPrevChild(next);
}

void CXTPReportControl::keyPressEvent(QKeyEvent* e)
{
    if (!e->text().isEmpty()) {
        NMCHAR nm;
        // The parent hears of the character before the grid acts on it. A key that gives several
        // characters reports the first.
        nm.ch = e->text().at(0).unicode();
        SendNotifyMessage(NM_CHAR, &nm.hdr);
    }
    // The space bar of a keypad counts too; with Ctrl, Shift or Alt the key keeps its usual
    // meaning in the view.
    if (e->key() == Qt::Key_Space && !(e->modifiers() & ~Qt::KeypadModifier) && !IsEditing()
        && ToggleFocusedCheck()) {
        e->accept();
        return;
    }
    QTreeView::keyPressEvent(e);
}

bool CXTPReportControl::ToggleFocusedCheck()
{
    const QModelIndex current = currentIndex();
    CXTPReportRow* row = RowOf(current);
    if (!row || !row->GetRecord())
        return false;
    // The focused cell's box, else the first box of the row.
    QModelIndex box;
    if (m_model->flags(current) & Qt::ItemIsUserCheckable)
        box = current;
    // Runs only if the focused cell has no box the user may tick. The flags decide that, so boxes
    // in a grid or record closed to changes are passed over, as are hidden columns.
    for (int c = 0; !box.isValid() && c < m_columns.GetCount(); ++c) {
        const QModelIndex cell = IndexOf(row, c);
        if (!isColumnHidden(c) && (m_model->flags(cell) & Qt::ItemIsUserCheckable))
            box = cell;
    }
    if (!box.isValid())
        return false;
    const bool checked = m_model->data(box, Qt::CheckStateRole).toInt() == Qt::Checked;
    // Goes through the model as a mouse click does, so the parent gets the same
    // XTP_NM_REPORT_CHECKED.
    m_model->setData(box, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    return true;
}

void CXTPReportControl::mousePressEvent(QMouseEvent* e)
{
    // Lets the code below see whether the base class's handling of the press led to a rebuild.
    const unsigned rebuilds = m_nRebuilds;
    QTreeView::mousePressEvent(e);
    // The press's change of row may have rebuilt the grid (a commit whose
    // event refills it): the rows it was selecting are gone. The press goes
    // to the row now under the pointer, as a first press on it: the rebuild
    // selected that row again, and a press on a selected row would make the
    // click open its editor.
    if (rebuilds != m_nRebuilds) {
        clearSelection();
        QTreeView::mousePressEvent(e);
    }
}

void CXTPReportControl::mouseReleaseEvent(QMouseEvent* e)
{
    QTreeView::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) {
        // Looked up after the base class is done, since its handling may have rebuilt the rows.
        // Below the last row there is no cell, and the column is then found from x alone.
        const QModelIndex idx = indexAt(e->pos());
        CXTPReportRow* row = RowOf(idx);
        CXTPReportColumn* col = idx.isValid() ? m_columns.GetAt(idx.column()) : HitTestColumn(e->pos());
        CXTPReportRecordItem* item = row && row->GetRecord() ? row->GetRecord()->GetItem(col) : nullptr;
        SendItemNotify(XTP_NM_REPORT_LBUTTONUP, row, item, col, e->pos());
    }
}

void CXTPReportControl::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTreeView::mouseDoubleClickEvent(e);
}

void CXTPReportControl::mouseMoveEvent(QMouseEvent* e)
{
    QTreeView::mouseMoveEvent(e);
    const QModelIndex idx = indexAt(e->pos());
    CXTPReportRow* row = RowOf(idx);
    CXTPReportColumn* col = idx.isValid() ? m_columns.GetAt(idx.column()) : nullptr;
    CXTPReportRecordItem* item = row && row->GetRecord() ? row->GetRecord()->GetItem(col) : nullptr;
    // Mouse tracking is on, so this is sent without a button held too. Away from the cells the
    // row, item and column are null, which tells the parent that the pointer has left them.
    SendItemNotify(XTP_NM_REPORT_MOUSEMOVE, row, item, col, e->pos());
}
