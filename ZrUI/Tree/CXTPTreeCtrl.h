/*
 * Wraps QTreeWidget in handle-style calls where a handle is the item pointer itself, so it is good
 * only as long as the item exists. Null serves both as the root and as the answer for no item.
 * Insertion, state and navigation calls take the constants below. Timers started here are kept
 * under the caller's own ids and report through a virtual hook.
 */
#pragma once
// Tree control with the handle-style operations the system's trees use:
// items are QTreeWidgetItem pointers (HTREEITEM).
#include <QTreeWidget>
#include <map>

#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrUI/ZrWnd/ZrUITypes.h"

using HTREEITEM = QTreeWidgetItem*;
inline HTREEITEM const TVI_ROOT = nullptr;
// Marker values, not addresses: compare them, never dereference them. A reinterpret_cast is not a
// constant expression, hence inline const and not constexpr.
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0xFFFE));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0xFFFF));

// State values are separate bits and may be joined, for example TVIS_BOLD | TVIS_EXPANDED is
// 0x0030.
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_COLLAPSE = 0x0001;
// Navigation codes are plain numbers, not bits: TVGN_NEXT | TVGN_PREVIOUS would equal TVGN_PARENT.
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_DROPHILITE = 0x0008;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_PREVIOUS = 0x0002;

class CXTPTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CXTPTreeCtrl(QWidget* parent = nullptr);

    HTREEITEM InsertItem(const QString& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    QString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const QString& text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    // Answers Qt's current item, which Qt tracks apart from the selection; null when there is
    // none.
    HTREEITEM GetSelectedItem() const { return currentItem(); }
    BOOL SelectItem(HTREEITEM item);
    BOOL SelectDropTarget(HTREEITEM item);
    HTREEITEM GetDropHilightItem() const { return m_dropHilite; }
    HTREEITEM GetRootItem() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    // A top-level item has no parent item, so the answer is null, the same value as TVI_ROOT.
    HTREEITEM GetParentItem(HTREEITEM item) const { return item ? item->parent() : nullptr; }
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    HTREEITEM GetFirstVisibleItem() const;
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const;
    UINT GetVisibleCount() const;
    BOOL ItemHasChildren(HTREEITEM item) const { return item && item->childCount() > 0; }
    BOOL Expand(HTREEITEM item, UINT code);
    BOOL EnsureVisible(HTREEITEM item);
    UINT GetCount() const;
    // The item under a point of the client (viewport) area, or null.
    HTREEITEM HitTest(const QPoint& pt) const;
    // Explorer look: no lines, hover highlight.
    void SetExplorerTheme(BOOL on);
    // Window timers: id -> period; a fired timer calls OnTimerFired.
    UINT SetTimer(UINT id, UINT ms);
    BOOL KillTimer(UINT id);

protected:
    virtual void OnTimerFired(UINT id) { (void)id; }
    void timerEvent(QTimerEvent* e) override;

private:
    // Qt picks its own timer ids, so the caller's id has to be mapped.
    std::map<UINT, int> m_timers;   // our id -> Qt timer id
    HTREEITEM m_dropHilite = nullptr;
};
