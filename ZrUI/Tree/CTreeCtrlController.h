/*
 * Declares the hooks that a tree calls on its controller, together with the state they share.
 * Mouse, timer and label events come in through the virtual methods, whose defaults allow no
 * dragging and no label editing. The controller works on a tree it does not own, and SetTreeCtrl
 * must supply it before the handlers can have an effect.
 */
#pragma once
// Base of the controllers of tree panes: context menus, drag and drop with
// its timers, label edits and the bold run item.
#include <QMenu>
#include <QPoint>
#include <functional>
#include <unordered_map>

#include "ZrUI/Report/ZrReportTypes.h"
#include "ZrUI/Tree/CXTPTreeCtrl.h"

class QLabel;

// Begin-drag notification of a tree.
struct NMTREEVIEW {
    // Must stay the first member, because OnBegindrag casts a pointer to it back to the whole
    // structure.
    NMHDR hdr;
    HTREEITEM itemNew = nullptr;
    QPoint ptDrag;
};

class CTreeCtrlController {
public:
    using MenuFunc = std::function<bool(HTREEITEM)>;

    CTreeCtrlController() = default;
    // Copies every field but the drag image, which only its owner deletes.
    CTreeCtrlController(const CTreeCtrlController& other);
    CTreeCtrlController& operator=(const CTreeCtrlController& other);
    virtual ~CTreeCtrlController();

    virtual void InitTreeCtrl();
    virtual void FillTreeCtrl() {}
    virtual void OnLButtonDblClk(UINT flags, QPoint point);
    virtual void OnLButtonClk(UINT flags, QPoint point);
    virtual void OnBegindrag(NMHDR* notify, LRESULT* result);
    virtual void OnMouseMove(UINT flags, QPoint point);
    virtual void OnLButtonUp(UINT flags, QPoint point);
    virtual void OnTimer(UINT id);
    // An override starts a timer with the tree's SetTimer and returns its id. The scroll and hover
    // ids must differ, as OnTimer tells them apart by value.
    virtual UINT CreateDragScrollTimer() { return 0; }
    virtual UINT CreateDragHoverTimer() { return 0; }
    virtual bool IsDraggable(HTREEITEM) { return false; }
    // Asked on mouse moves, on hover and while scrolling, so it should be quick and free of side
    // effects.
    virtual bool CanDragTo(HTREEITEM) { return true; }
    virtual void BeforeDrag() {}
    virtual void EndDrag();
    virtual bool CreateRClickMenus(QMenu& menu, QPoint point);
    virtual bool SetRun(HTREEITEM item);
    virtual bool BeginlabeleditTreeCtrl(HTREEITEM) { return false; }
    virtual bool EndlabeleditTreeCtrl(HTREEITEM item, QString text);
    virtual bool SelChanged(HTREEITEM) { return false; }
    virtual void SetActive(int) {}

    void SetTreeCtrl(CXTPTreeCtrl* tree) { m_pTreeCtrl = tree; }
    CXTPTreeCtrl* GetTreeCtrl() const { return m_pTreeCtrl; }
    int AppendMenuItem(QMenu& menu, const QString& caption, const MenuFunc& func);
    bool DoRClickMenuFunc(int command, HTREEITEM item);
    bool IsDragging() const { return m_bDragging; }

    CXTPTreeCtrl* m_pTreeCtrl = nullptr;
    HTREEITEM m_hRunItem = nullptr;
    // The 8 is an initial bucket count, not an entry; the map starts empty.
    std::unordered_map<int, MenuFunc> m_menuFuncs{8};
    DWORD m_dwLastPressTime = 0;
    HTREEITEM m_hDragItem = nullptr;
    HTREEITEM m_hDropItem = nullptr;
    QLabel* m_pDragImage = nullptr;   // owned while a drag runs
    bool m_bDragging = false;
    UINT m_nScrollTimer = 0;
    UINT m_nHoverTimer = 0;
    int m_nLastX = 0;
    int m_nLastY = 0;
    int m_nScrollTicks = 0;
};
