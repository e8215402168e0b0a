/*
 * Offers the interface of a Win32 tree control on top of QTreeWidget, with item pointers serving
 * as handles. Caller data and state bits are stored in the items under two private roles, while
 * the drop highlight is a single pointer in the tree. Timers keep the ids chosen by the caller and
 * are mapped to Qt's own, and their ticks arrive in OnTimerFired.
 */
#include "ZrUI/Tree/CXTPTreeCtrl.h"

#include <QHeaderView>
#include <QTimerEvent>

#include "ZrUI/Report/ZrReportTypes.h"

namespace {
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kStateRole = Qt::UserRole + 2;
}

CXTPTreeCtrl::CXTPTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

HTREEITEM CXTPTreeCtrl::InsertItem(const QString& text, HTREEITEM parent, HTREEITEM after)
{
    auto* item = new QTreeWidgetItem(QStringList(text));
    // Qt opens a label editor only for items that carry this flag.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    const int count = parent ? parent->childCount() : topLevelItemCount();
    // Appending is the default, used for TVI_LAST, for null and for an unknown sibling. After a
    // sibling at index 2 the new item gets index 3.
    int pos = count;
    if (after == TVI_FIRST)
        pos = 0;
    else if (after && after != TVI_LAST) {
        const int i = parent ? parent->indexOfChild(after) : indexOfTopLevelItem(after);
        pos = i < 0 ? count : i + 1;
    }
    if (parent)
        parent->insertChild(pos, item);
    else
        insertTopLevelItem(pos, item);
    return item;
}

BOOL CXTPTreeCtrl::DeleteItem(HTREEITEM item)
{
    if (!item)
        return FALSE;
    // SelectDropTarget later resets the background of the highlighted item, so the pointer must
    // not outlive it.
    if (m_dropHilite == item)
        m_dropHilite = nullptr;
    // The destructor takes the item out of the tree and deletes its children with it.
    delete item;
    return TRUE;
}

BOOL CXTPTreeCtrl::DeleteAllItems()
{
    m_dropHilite = nullptr;
    clear();
    return TRUE;
}

QString CXTPTreeCtrl::GetItemText(HTREEITEM item) const
{
    return item ? item->text(0) : QString();
}

BOOL CXTPTreeCtrl::SetItemText(HTREEITEM item, const QString& text)
{
    if (!item)
        return FALSE;
    item->setText(0, text);
    return TRUE;
}

DWORD_PTR CXTPTreeCtrl::GetItemData(HTREEITEM item) const
{
    // 0 can mean a null item, data that was never set, or a stored 0.
    return item ? item->data(0, kDataRole).value<qulonglong>() : 0;
}

BOOL CXTPTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    if (!item)
        return FALSE;
    item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

UINT CXTPTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const
{
    if (!item)
        return 0;
    // Starts from the stored bits and adds selection, expansion and drop highlight as they are
    // now; the mask then picks what the caller asked for.
    UINT s = item->data(0, kStateRole).toUInt();
    if (item->isSelected())
        s |= TVIS_SELECTED;
    if (item->isExpanded())
        s |= TVIS_EXPANDED;
    if (item == m_dropHilite)
        s |= TVIS_DROPHILITED;
    return s & mask;
}

BOOL CXTPTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    if (!item)
        return FALSE;
    UINT s = item->data(0, kStateRole).toUInt();
    // Changes only the bits in mask: stored 0x30 with state 0 and mask 0x10 becomes 0x20.
    s = (s & ~mask) | (state & mask);
    item->setData(0, kStateRole, s);
    // Bold has to be applied to the font as well, since Qt knows nothing of the stored bit.
    if (mask & TVIS_BOLD) {
        QFont f = item->font(0);
        f.setBold((state & TVIS_BOLD) != 0);
        item->setFont(0, f);
    }
    if (mask & TVIS_SELECTED)
        item->setSelected((state & TVIS_SELECTED) != 0);
    if (mask & TVIS_EXPANDED)
        item->setExpanded((state & TVIS_EXPANDED) != 0);
    return TRUE;
}

BOOL CXTPTreeCtrl::SelectItem(HTREEITEM item)
{
    setCurrentItem(item);
    if (item)
        item->setSelected(true);
    return TRUE;
}

BOOL CXTPTreeCtrl::SelectDropTarget(HTREEITEM item)
{
    // An empty brush restores the default background. Passing null as the new item just removes
    // the highlight.
    if (m_dropHilite && m_dropHilite != item)
        m_dropHilite->setBackground(0, QBrush());
    m_dropHilite = item;
    if (item)
        item->setBackground(0, palette().highlight());
    return TRUE;
}

HTREEITEM CXTPTreeCtrl::GetChildItem(HTREEITEM item) const
{
    // Null stands for the level above the top, so a walk over the tree can start without a handle.
    if (!item)
        return GetRootItem();
    return item->childCount() ? item->child(0) : nullptr;
}

HTREEITEM CXTPTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    QTreeWidgetItem* p = item->parent();
    // Top-level items have no parent item, so the tree itself must give their index and count.
    const int i = p ? p->indexOfChild(item) : indexOfTopLevelItem(item);
    const int n = p ? p->childCount() : topLevelItemCount();
    if (i < 0 || i + 1 >= n)
        return nullptr;
    return p ? p->child(i + 1) : topLevelItem(i + 1);
}

HTREEITEM CXTPTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    QTreeWidgetItem* p = item->parent();
    const int i = p ? p->indexOfChild(item) : indexOfTopLevelItem(item);
    // Covers both the first sibling, at 0, and an item that was not found, at -1.
    if (i <= 0)
        return nullptr;
    return p ? p->child(i - 1) : topLevelItem(i - 1);
}

HTREEITEM CXTPTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const
{
    // The root, caret, drop highlight and first visible codes ignore item, so it may be null for
    // them.
    switch (code) {
    case TVGN_ROOT: return GetRootItem();
    case TVGN_NEXT: return GetNextSiblingItem(item);
    case TVGN_PREVIOUS: return GetPrevSiblingItem(item);
    case TVGN_CHILD: return GetChildItem(item);
    case TVGN_PARENT: return GetParentItem(item);
    case TVGN_CARET: return currentItem();
    case TVGN_DROPHILITE: return m_dropHilite;
    case TVGN_FIRSTVISIBLE: return GetFirstVisibleItem();
    case TVGN_NEXTVISIBLE: return GetNextVisibleItem(item);
    case TVGN_PREVIOUSVISIBLE: return item ? itemAbove(item) : nullptr;
    default: return nullptr;
    }
}

HTREEITEM CXTPTreeCtrl::GetFirstVisibleItem() const
{
    return itemAt(QPoint(1, 1));
}

HTREEITEM CXTPTreeCtrl::GetNextVisibleItem(HTREEITEM item) const
{
    // Follows the expanded rows and does not stop at the viewport's edge, so callers limit the
    // walk with GetVisibleCount.
    return item ? itemBelow(item) : nullptr;
}

UINT CXTPTreeCtrl::GetVisibleCount() const
{
    HTREEITEM first = GetFirstVisibleItem();
    if (!first)
        return 0;
    // Takes the first row's height for all rows: a viewport of 400 and rows of 18 give 22. This is
    // the number of rows that fit, even if the tree has fewer items.
    const int h = visualItemRect(first).height();
    return h > 0 ? static_cast<UINT>(viewport()->height() / h) : 0;
}

BOOL CXTPTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    if (!item)
        return FALSE;
    // A code other than TVE_EXPAND collapses the item.
    item->setExpanded(code == TVE_EXPAND);
    return TRUE;
}

BOOL CXTPTreeCtrl::EnsureVisible(HTREEITEM item)
{
    if (!item)
        return FALSE;
    scrollToItem(item);
    return TRUE;
}

UINT CXTPTreeCtrl::GetCount() const
{
    UINT n = 0;
    // The iterator accepts only a non-const tree; the loop just reads. Items under collapsed
    // parents are counted too.
    QTreeWidgetItemIterator it(const_cast<CXTPTreeCtrl*>(this));
    for (; *it; ++it)
        ++n;
    return n;
}

HTREEITEM CXTPTreeCtrl::HitTest(const QPoint& pt) const
{
    return itemAt(pt);
}

void CXTPTreeCtrl::SetExplorerTheme(BOOL on)
{
    setRootIsDecorated(true);
    // The argument controls only the animation; the other two settings are applied either way.
    setAnimated(on != 0);
    setUniformRowHeights(true);
}

UINT CXTPTreeCtrl::SetTimer(UINT id, UINT ms)
{
    // Setting an id that is already running restarts it, so an id never has two Qt timers.
    KillTimer(id);
    const int qt = startTimer(static_cast<int>(ms));
    // Qt returns 0 when it cannot start a timer, and this 0 is passed on as "no timer".
    if (qt == 0)
        return 0;
    m_timers[id] = qt;
    return id;
}

BOOL CXTPTreeCtrl::KillTimer(UINT id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return FALSE;
    killTimer(it->second);
    m_timers.erase(it);
    return TRUE;
}

void CXTPTreeCtrl::timerEvent(QTimerEvent* e)
{
    for (const auto& [id, qt] : m_timers) {
        if (qt == e->timerId()) {
            OnTimerFired(id);
            // The loop has to end here, because the handler may have called KillTimer or SetTimer
            // and changed m_timers.
            return;
        }
    }
    // Timers not in the map belong to Qt's view classes, which need them for their own work.
    QTreeWidget::timerEvent(e);
}
