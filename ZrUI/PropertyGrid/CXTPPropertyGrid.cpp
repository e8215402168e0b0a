/*
 * Shows categories and items as a two-column tree in which the selected row carries a real line
 * edit and button, while other rows are only painted. A selection change commits the open edit,
 * swaps the controls and then notifies the parent window. Typed text goes through CommitEdit,
 * RefuseEditText and OnValueChanged to SetValue, and then out as a notification. A handler may
 * empty the grid during any of these calls, so ResetContent detaches the items at once but deletes
 * them later, and callers compare m_nResets before they go on with an item.
 */
#include "ZrUI/PropertyGrid/CXTPPropertyGrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <algorithm>

#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/Dialog/ZrPopupMenu.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"

namespace {

// Holds the item's address in both columns of its node: the delegate reads it from the cell it
// paints, ItemOf from column 0.
constexpr int kItemRole = Qt::UserRole + 7;

// Values are drawn by their items.
class ZrGridValueDelegate : public QStyledItemDelegate {
public:
    explicit ZrGridValueDelegate(CXTPPropertyGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* item = reinterpret_cast<CXTPPropertyGridItem*>(index.data(kItemRole).value<quintptr>());
        QStyleOptionViewItem opt(option);
        const bool button = ShowsPaintedButton(item, index);
        // Leaves a square at the right for the button. A cell from x 100 to 299 with height 20
        // keeps 100 to 279 for the value, and the button takes 280 to 299, the same place
        // PlaceInplaceControls gives the real one.
        if (button)
            opt.rect.setRight(option.rect.right() - option.rect.height());
        BOOL drawn = FALSE;
        if (item && index.column() == 1 && !item->IsCategory()) {
            // An item may change pen, font or clipping; restoring keeps that out of the button and
            // the next cells.
            painter->save();
            drawn = item->OnDrawItemValue(*painter, opt.rect);
            painter->restore();
        }
        if (!drawn)
            QStyledItemDelegate::paint(painter, opt, index);
        if (button) {
            // The selected row has the real button; the others show its look.
            QStyleOptionButton look;
            look.rect = QRect(opt.rect.right() + 1, option.rect.top(), option.rect.height(),
                              option.rect.height());
            look.state = QStyle::State_Enabled | QStyle::State_Raised;
            look.text = (item->GetFlags() & xtpGridItemHasComboButton) ? QStringLiteral("▼")
                                                                       : QStringLiteral("...");
            look.palette = option.palette;
            QWidget* view = m_grid->GetGridView();
            view->style()->drawControl(QStyle::CE_PushButton, &look, painter, view);
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(std::max(s.height(), 20));
        return s;
    }

private:
    // A value cell of a row other than the selected one, in a grid that
    // shows its in-place buttons always.
    bool ShowsPaintedButton(const CXTPPropertyGridItem* item, const QModelIndex& index) const
    {
        return item && index.column() == 1 && m_grid->GetShowInplaceButtonsAlways()
               && !item->IsCategory() && !item->GetReadOnly()
               && (item->GetFlags() & (xtpGridItemHasExpandButton | xtpGridItemHasComboButton))
               && item != m_grid->GetSelectedItem();
    }

    CXTPPropertyGrid* m_grid;
};

} // namespace

// ---- constraints ----

int CXTPPropertyGridItemConstraints::AddConstraint(const QString& caption, DWORD_PTR data, int)
{
    auto c = std::make_unique<CXTPPropertyGridItemConstraint>();
    c->m_strConstraint = caption;
    c->m_dwData = data;
    // Taken before the push, so it equals the position in the list: 0 for the first entry.
    c->m_nIndex = GetCount();
    m_list.push_back(std::move(c));
    return GetCount() - 1;
}

// Exact, case-sensitive match; of equal captions the first is found, and -1 means none.
int CXTPPropertyGridItemConstraints::FindConstraint(const QString& caption) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (m_list[i]->m_strConstraint == caption)
            return i;
    }
    return -1;
}

// ---- in-place windows ----

CXTPPropertyGridInplaceEdit::CXTPPropertyGridInplaceEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("InplaceEdit"));
    setFrame(false);
    hide();
}

CXTPPropertyGridInplaceButton::CXTPPropertyGridInplaceButton(QWidget* parent, UINT id)
    : QToolButton(parent), m_nID(id)
{
    setObjectName(QStringLiteral("InplaceButton"));
    hide();
}

// ---- items ----

CXTPPropertyGridItem::CXTPPropertyGridItem(const QString& caption, const QString& value)
    : m_strCaption(caption), m_strValue(value), m_strDefaultValue(value)
{
}

CXTPPropertyGridItem::~CXTPPropertyGridItem()
{
    // Children go first and unregister themselves. An item that ResetContent detached has no grid
    // any more and skips the call below.
    m_childs.clear();
    if (m_pGrid)
        m_pGrid->Unregister(this);
}

void CXTPPropertyGridItem::Attach(CXTPPropertyGrid* grid, CXTPPropertyGridItem* parent, QTreeWidgetItem* node)
{
    m_pGrid = grid;
    m_pParent = parent;
    m_pNode = node;
    node->setText(0, m_strCaption);
    node->setText(1, m_strValue);
    node->setData(0, kItemRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
    node->setData(1, kItemRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
    // The node is in the tree by now, which setHidden needs to have an effect; a SetVisible made
    // before this only stored the flag.
    node->setHidden(!m_bVisible);
    grid->Register(this);
}

void CXTPPropertyGridItem::SetCaption(const QString& caption)
{
    m_strCaption = caption;
    if (m_pNode)
        m_pNode->setText(0, caption);
}

// Stores and shows the value without notifying anyone; changes that must be reported go through
// OnValueChanged.
void CXTPPropertyGridItem::SetValue(QString value)
{
    m_strValue = value;
    if (m_pNode)
        m_pNode->setText(1, value);
    // During a commit the edit usually holds this text already, and setting it again would move
    // the cursor to the end.
    if (m_pGrid && m_pGrid->m_activeEdit && m_pGrid->m_activeEdit->GetItem() == this
        && m_pGrid->m_activeEdit->text() != value)
        m_pGrid->m_activeEdit->setText(value);   // the open edit shows the new value
    // A value that is not among the choices leaves the current choice as it was.
    const int i = m_constraints.FindConstraint(value);
    if (i >= 0)
        m_constraints.SetCurrent(i);
}

// Stores through the virtual SetValue before notifying, so a handler that reads the item finds the
// new value in the form the item's class gives it.
void CXTPPropertyGridItem::OnValueChanged(QString value)
{
    SetValue(value);
    if (CXTPPropertyGrid* grid = m_pGrid) {   // the notification may take this item out of the grid
        grid->SendNotifyMessage(XTP_PGN_ITEMVALUE_CHANGED, reinterpret_cast<LPARAM>(this));
        grid->RedrawValues();
    }
}

// An empty answer accepts the text; anything else is shown to the user as the reason and the old
// value stays.
QString CXTPPropertyGridItem::RefuseEditText(const QString&) const
{
    return QString();
}

void CXTPPropertyGridItem::SetReadOnly(BOOL readOnly)
{
    // Only the flag changes. ShowInplaceControls reads it at the next selection and
    // OnInplaceButtonDown at each press.
    m_bReadOnly = readOnly != 0;
}

void CXTPPropertyGridItem::SetVisible(BOOL visible)
{
    m_bVisible = visible != 0;
    if (m_pNode)
        m_pNode->setHidden(!m_bVisible);
}

bool CXTPPropertyGridItem::IsSelected() const
{
    return m_pGrid && m_pGrid->GetSelectedItem() == this;
}

void CXTPPropertyGridItem::Select()
{
    if (m_pGrid)
        m_pGrid->SelectItem(this);
}

void CXTPPropertyGridItem::Expand()
{
    if (m_pNode)
        m_pNode->setExpanded(true);
}

CXTPPropertyGridItem* CXTPPropertyGridItem::AddChildItem(CXTPPropertyGridItem* item)
{
    // The parent owns the child from here on, so callers must not delete it.
    m_childs.emplace_back(item);
    if (m_pGrid) {
        auto* node = new QTreeWidgetItem(m_pNode);
        item->Attach(m_pGrid, this, node);
        m_pNode->setExpanded(true);
        // Called last because the hook may add children of its own, which need this item's grid
        // and node.
        item->OnAddChildItem();
    } else {
        item->m_pParent = this;
    }
    return item;
}

CXTPPropertyGridItem* CXTPPropertyGridItem::GetChild(int i) const
{
    return i >= 0 && i < GetChildCount() ? m_childs[i].get() : nullptr;
}

// Counts the ancestors: 0 for a category, 1 for an item in it, 2 for that item's child.
int CXTPPropertyGridItem::GetIndent() const
{
    int d = 0;
    for (CXTPPropertyGridItem* p = m_pParent; p; p = p->m_pParent)
        ++d;
    return d;
}

QWidget* CXTPPropertyGridItem::GetGridView() const
{
    return m_pGrid ? m_pGrid->GetGridView() : nullptr;
}

QRect CXTPPropertyGridItem::GetItemRect() const
{
    if (!m_pGrid || !m_pNode)
        return QRect();
    QTreeWidget* t = m_pGrid->GetTree();
    QRect r = t->visualItemRect(m_pNode);
    r.setLeft(0);
    r.setRight(t->viewport()->width() - 1);
    return r;
}

// In viewport coordinates, the same ones the in-place controls use as children of the viewport. A
// row under a collapsed parent has an empty rectangle, so its controls shrink to height 0.
QRect CXTPPropertyGridItem::GetValueRect()
{
    if (!m_pGrid || !m_pNode)
        return QRect();
    QTreeWidget* t = m_pGrid->GetTree();
    const QRect row = t->visualItemRect(m_pNode);
    const int x = t->header()->sectionViewportPosition(1);
    return QRect(x, row.top(), t->header()->sectionSize(1), row.height());
}

void CXTPPropertyGridItem::OnSelect() {}
void CXTPPropertyGridItem::OnDeselect() {}

// FALSE makes the delegate draw the node's text; an item that paints its value itself returns
// TRUE.
BOOL CXTPPropertyGridItem::OnDrawItemValue(QPainter&, QRect)
{
    return FALSE;
}

void CXTPPropertyGridItem::OnInplaceButtonDown(CXTPPropertyGridInplaceButton* button)
{
    if (m_constraints.GetCount() == 0 || m_bReadOnly)
        return;
    // The choice list drops down under the value.
    QMenu menu(button);
    for (int i = 0; i < m_constraints.GetCount(); ++i)
        ZrMenu::Append(menu, static_cast<UINT>(i + 1), m_constraints.GetAt(i));
    QWidget* view = GetGridView();
    const QPoint at = view ? view->mapToGlobal(GetValueRect().bottomLeft()) : QPoint();
    const int cmd = ZrTrackPopupMenu(menu, at, view);
    // Menu ids are the index plus one, so the third choice comes back as 3 and is entry 2. Any
    // other result changes nothing.
    if (cmd >= 1 && cmd <= m_constraints.GetCount()) {
        m_constraints.SetCurrent(cmd - 1);
        // Comes last, since the notification it sends may take this item out of the grid.
        OnValueChanged(m_constraints.GetAt(cmd - 1));
    }
}

// Needs an item that is in a grid. The default edit is shared by all items that do not override
// this.
CXTPPropertyGridInplaceEdit& CXTPPropertyGridItem::GetInplaceEdit()
{
    return *m_pGrid->GetDefaultInplaceEdit();
}

CXTPPropertyGridItemNumber::CXTPPropertyGridItemNumber(const QString& caption, long value)
    : CXTPPropertyGridItem(caption, QString::number(value)), m_nValue(value)
{
}

void CXTPPropertyGridItemNumber::SetNumber(long value)
{
    m_nValue = value;
    // Names the base class on purpose: the virtual SetValue would call SetNumber again without
    // end.
    CXTPPropertyGridItem::SetValue(QString::number(value));
}

// Normalizes the text: "007" is stored as 7 and shown as "7", also in the open edit. Text that is
// no number becomes 0, which RefuseEditText keeps from happening to typed input.
void CXTPPropertyGridItemNumber::SetValue(QString value)
{
    SetNumber(value.trimmed().toLong());
}

QString CXTPPropertyGridItemNumber::RefuseEditText(const QString& text) const
{
    bool whole = false;
    // Trims just as SetValue does, so both judge the same text. Empty text, "12.5" and numbers too
    // large for a long are refused.
    text.trimmed().toLong(&whole);
    if (whole)
        return QString();
    const QString called = m_strCaption.isEmpty() ? QString() : m_strCaption + QLatin1Char(' ');
    return called + QStringLiteral("\"%1\" 不是整数").arg(text.trimmed());
}

CXTPPropertyGridItemColor::CXTPPropertyGridItemColor(const QString& caption, COLORREF color)
    : CXTPPropertyGridItem(caption), m_clrValue(color)
{
}

void CXTPPropertyGridItemColor::SetColor(COLORREF color)
{
    m_clrValue = color;
}

BOOL CXTPPropertyGridItemColor::OnDrawItemValue(QPainter& dc, QRect rc)
{
    // With the left edge at 100 and a height of 20, the swatch is 20 wide and 16 high from x 102,
    // and the text starts at 126, 4 pixels after it.
    const QRect swatch(rc.left() + 2, rc.top() + 2, 20, rc.height() - 4);
    dc.fillRect(swatch, QColor(GetRValue(m_clrValue), GetGValue(m_clrValue), GetBValue(m_clrValue)));
    dc.drawRect(swatch);
    dc.drawText(rc.adjusted(26, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, GetValue());
    return TRUE;
}

// ---- grid ----

CXTPPropertyGrid::CXTPPropertyGrid(QWidget* parent) : QWidget(parent), m_tree(new QTreeWidget(this))
{
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(14);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The tree's own editors stay off because the grid lays its own edit over the value cell.
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setItemDelegate(new ZrGridValueDelegate(this));
    m_tree->header()->setStretchLastSection(true);
    m_edit = new CXTPPropertyGridInplaceEdit(m_tree->viewport());
    m_button = new CXTPPropertyGridInplaceButton(m_tree->viewport(), 100);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now, QTreeWidgetItem*) { OnCurrentChanged(now); });
    // The controls are plain children of the viewport and do not follow the rows, so whatever
    // moves rows or columns has to place them again.
    connect(m_tree->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceInplaceControls(); });
    connect(m_tree->header(), &QHeaderView::sectionResized, this, [this] { PlaceInplaceControls(); });
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this] { PlaceInplaceControls(); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this] { PlaceInplaceControls(); });
    connect(m_button, &QToolButton::clicked, this, [this] {
        CXTPPropertyGridItem* item = m_pSelected;
        if (!item)
            return;
        const unsigned resets = m_nResets;
        // The typed text is committed before the press is reported, so the handler works with the
        // current value.
        if (!CommitEdit() || resets != m_nResets)
            return;   // a refused text, or the committed value made the controller rebuild the grid
        m_button->m_pItem = item;
        const LRESULT handled = SendNotifyMessage(XTP_PGN_INPLACEBUTTONDOWN, reinterpret_cast<LPARAM>(m_button));
        // A nonzero answer means the parent window dealt with the press. After a rebuild the item
        // is detached and must not open its chooser.
        if (!handled && resets == m_nResets)
            item->OnInplaceButtonDown(m_button);
    });
    hide();
}

CXTPPropertyGrid::~CXTPPropertyGrid()
{
    // Items (and the controls they hold) go before the view they live in.
    ResetContent();
    // ResetContent leaves the deletion to a queued call, which is dropped when its receiver dies,
    // so the items are deleted here directly.
    m_retired.clear();
}

BOOL CXTPPropertyGrid::Create(const QRect& rect, QWidget* parent, UINT id, DWORD)
{
    // Notifications go to the parent's window, so a grid without a parent is not created.
    if (!parent)
        return FALSE;
    setParent(parent);
    setGeometry(rect);
    m_nID = id;
    setObjectName(QString::number(id));
    ZrWndBinding::Of(this, true);
    m_bCreated = true;
    show();
    return TRUE;
}

HWND CXTPPropertyGrid::GetSafeHwnd() const
{
    ZrWndBinding* b = ZrWndBinding::Of(const_cast<CXTPPropertyGrid*>(this), false);
    return b ? b->GetHwnd() : nullptr;
}

QWidget* CXTPPropertyGrid::GetGridView() const
{
    return m_tree->viewport();
}

QColor CXTPPropertyGrid::GetItemBackColor() const
{
    return m_tree->palette().color(QPalette::Base);
}

void CXTPPropertyGrid::Register(CXTPPropertyGridItem* item)
{
    m_all.push_back(item);
}

// Works with the address alone, because the item's destructor calls it when the derived part is
// already gone.
void CXTPPropertyGrid::Unregister(CXTPPropertyGridItem* item)
{
    m_all.erase(std::remove(m_all.begin(), m_all.end(), item), m_all.end());
    if (m_pSelected == item)
        m_pSelected = nullptr;
    if (m_button->m_pItem == item)
        m_button->m_pItem = nullptr;
    if (m_edit->GetItem() == item)
        m_edit->SetItem(nullptr);
}

CXTPPropertyGridItem* CXTPPropertyGrid::ItemOf(QTreeWidgetItem* node) const
{
    if (!node)
        return nullptr;
    return reinterpret_cast<CXTPPropertyGridItem*>(node->data(0, kItemRole).value<quintptr>());
}

CXTPPropertyGridItem* CXTPPropertyGrid::AddCategory(const QString& caption)
{
    auto* cat = new CXTPPropertyGridItem(caption);
    cat->m_bCategory = true;
    // Without flags a category gets neither an edit nor a button.
    cat->m_nFlags = 0;
    m_categories.emplace_back(cat);
    auto* node = new QTreeWidgetItem(m_tree);
    cat->Attach(this, nullptr, node);
    node->setFirstColumnSpanned(true);
    QFont f = node->font(0);
    f.setBold(true);
    node->setFont(0, f);
    node->setExpanded(true);
    return cat;
}

void CXTPPropertyGrid::ResetContent()
{
    HideInplaceControls();
    // Called while the item still has its grid and node, so it can take down its own control.
    if (m_pSelected)
        m_pSelected->OnDeselect();
    m_pSelected = nullptr;
    // Tells callers further up the stack that the items they hold have left the grid.
    ++m_nResets;
    // A controller may empty the grid from a notification that one of these
    // items (or a control it owns) is still sending: the items leave the
    // grid now and are deleted once that call has returned.
    for (CXTPPropertyGridItem* item : m_all) {
        // Without a grid, the item's destructor will not unregister it, and later calls to its
        // setters leave the tree alone.
        item->m_pGrid = nullptr;
        item->m_pNode = nullptr;
    }
    m_all.clear();
    for (auto& category : m_categories)
        m_retired.push_back(std::move(category));
    m_categories.clear();
    // Clearing the tree would otherwise report a new current node and run OnCurrentChanged in the
    // middle of the reset; as a result no selection notification is sent either.
    m_tree->blockSignals(true);
    m_tree->clear();
    m_tree->blockSignals(false);
    DeleteRetiredLater();
}

void CXTPPropertyGrid::DeleteRetiredLater()
{
    // While a notification runs, nothing is queued; SendNotifyMessage calls again when it ends.
    // One queued call deletes everything retired up to the moment it runs.
    if (m_retired.empty() || m_nNotifying > 0 || m_bDeleteQueued)
        return;
    m_bDeleteQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bDeleteQueued = false;
            // A handler that opens a dialog runs an event loop, which can deliver this call inside
            // a notification. The items then stay, and the end of the outermost notification
            // queues a new call.
            if (m_nNotifying == 0)
                m_retired.clear();
        },
        Qt::QueuedConnection);
}

CXTPPropertyGridItem* CXTPPropertyGrid::GetCategory(int i) const
{
    return i >= 0 && i < GetCategoryCount() ? m_categories[i].get() : nullptr;
}

// Searches in the order of adding, categories and nested items included, and returns the first
// match.
CXTPPropertyGridItem* CXTPPropertyGrid::FindItem(const QString& caption) const
{
    for (CXTPPropertyGridItem* it : m_all) {
        if (it->GetCaption() == caption)
            return it;
    }
    return nullptr;
}

void CXTPPropertyGrid::SelectItem(CXTPPropertyGridItem* item)
{
    // The tree's signal leads to OnCurrentChanged, which does the actual switch; selecting the
    // current item again therefore does nothing.
    m_tree->setCurrentItem(item ? item->GetNode() : nullptr);
}

void CXTPPropertyGrid::OnCurrentChanged(QTreeWidgetItem* now)
{
    const unsigned resets = m_nResets;
    // The result is ignored: a refused text is replaced by the kept value and the selection moves
    // on.
    CommitEdit();
    if (resets != m_nResets)
        return;   // rebuilt from the commit: the new item is gone, nothing is selected
    HideInplaceControls();
    if (m_pSelected)
        m_pSelected->OnDeselect();
    m_pSelected = ItemOf(now);
    if (m_pSelected) {
        m_pSelected->OnSelect();
        ShowInplaceControls();
    }
    // Sent after the new item's controls are in place, with 0 when nothing is selected.
    SendNotifyMessage(XTP_PGN_SELECTION_CHANGED, reinterpret_cast<LPARAM>(m_pSelected));
}

void CXTPPropertyGrid::ShowInplaceControls()
{
    CXTPPropertyGridItem* item = m_pSelected;
    if (!item || item->IsCategory() || item->GetReadOnly())
        return;
    if (item->GetFlags() & xtpGridItemHasEdit) {
        CXTPPropertyGridInplaceEdit* edit = &item->GetInplaceEdit();
        edit->setParent(GetGridView());
        edit->SetItem(item);
        edit->setText(item->GetValue());
        // The shared edit serves one item after another; without this its connections would pile
        // up and each signal would be handled several times.
        disconnect(edit, nullptr, this, nullptr);
        // Only typing emits textEdited, so values set by the program send no such notification.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] {
            SendNotifyMessage(XTP_PGN_EDIT_CHANGED, reinterpret_cast<LPARAM>(edit));
        });
        connect(edit, &QLineEdit::returnPressed, this, [this] { CommitEdit(); });
        // Enter emits both signals, and losing the focus emits this one. The second commit finds
        // the text equal to the value and does nothing.
        connect(edit, &QLineEdit::editingFinished, this, [this] { CommitEdit(); });
        m_activeEdit = edit;
        edit->show();
    }
    if (item->GetFlags() & (xtpGridItemHasExpandButton | xtpGridItemHasComboButton)) {
        m_button->m_pItem = item;
        m_button->setText((item->GetFlags() & xtpGridItemHasComboButton) ? QStringLiteral("▼")
                                                                           : QStringLiteral("..."));
        m_button->show();
    }
    PlaceInplaceControls();
}

void CXTPPropertyGrid::HideInplaceControls()
{
    if (m_activeEdit) {
        // Must come before hide: hiding a focused edit ends the editing, and that signal would
        // start another commit.
        disconnect(m_activeEdit, nullptr, this, nullptr);
        m_activeEdit->hide();
        m_activeEdit->SetItem(nullptr);
    }
    m_activeEdit = nullptr;
    m_button->hide();
    m_button->m_pItem = nullptr;
}

void CXTPPropertyGrid::PlaceInplaceControls()
{
    if (!m_pSelected)
        return;
    QRect value = m_pSelected->GetValueRect();
    const int bw = value.height();
    // The item pointer counts as well, because isVisible is false for as long as the grid itself
    // is hidden.
    if (m_button->isVisible() || m_button->m_pItem) {
        // A value from x 100 to 299 with height 20 puts the button at 280 to 299 and leaves 100 to
        // 279 to the edit.
        m_button->setGeometry(value.right() - bw + 1, value.top(), bw, value.height());
        value.setRight(value.right() - bw);
    }
    if (m_activeEdit)
        m_activeEdit->setGeometry(value);
    GetGridView()->update();
}

// False means only that the text was refused. True also covers nothing to commit and a commit
// whose handler rebuilt the grid, so callers that go on using an item must compare m_nResets too.
bool CXTPPropertyGrid::CommitEdit()
{
    CXTPPropertyGridInplaceEdit* edit = m_activeEdit;
    if (!edit || !edit->GetItem())
        return true;
    CXTPPropertyGridItem* item = edit->GetItem();
    const QString text = edit->text();
    if (text == item->GetValue())
        return true;
    if (const QString refusal = item->RefuseEditText(text); !refusal.isEmpty()) {
        // The edit shows the kept value before the box takes the focus, so
        // the edit's end that this brings has nothing more to commit. Items
        // a rebuild takes out meanwhile live on until the caller, which may
        // be one of their controls, has returned.
        edit->setText(item->GetValue());
        ++m_nNotifying;
        ZrMessageBox(this, refusal);
        --m_nNotifying;
        DeleteRetiredLater();
        return false;
    }
    // The handler may detach the item, so nothing after this line may rely on its grid or node.
    item->OnValueChanged(text);
    return true;
}

LRESULT CXTPPropertyGrid::SendNotifyMessage(WPARAM code, LPARAM param)
{
    HWND parent = ZrWndBinding::ParentHwnd(this);
    // Without a parent window the answer is 0, not handled, and a button press goes on to the
    // item's own handler.
    if (!parent)
        return 0;
    // A counter, not a flag, because a handler can set off further notifications; retired items
    // wait until the outermost one has returned.
    ++m_nNotifying;
    const LRESULT result = SendMessage(parent, XTPWM_PROPERTYGRID_NOTIFY, code, param);
    --m_nNotifying;
    DeleteRetiredLater();
    return result;
}

void CXTPPropertyGrid::RedrawValues()
{
    GetGridView()->update();
}

void CXTPPropertyGrid::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    m_tree->setGeometry(QRect(QPoint(0, 0), e->size()));
    // Gives the captions half the width, 150 of 301, and the stretched last section takes the
    // other 151.
    m_tree->header()->resizeSection(0, e->size().width() / 2);
    PlaceInplaceControls();
}
