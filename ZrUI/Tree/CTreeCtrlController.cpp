/*
 * Implements default behaviour for a tree's controller: dragging items with a floating image,
 * automatic scrolling, expanding on hover, context menu dispatch and the bold run item. The tree
 * forwards its mouse and timer events here. A drag runs from OnBegindrag through OnMouseMove and
 * OnTimer to OnLButtonUp, sharing m_bDragging, m_hDragItem and m_hDropItem. Subclasses supply the
 * timers, decide what may be dragged where, and act on the drop in EndDrag.
 */
#include "ZrUI/Tree/CTreeCtrlController.h"

#include <QCursor>
#include <QLabel>
#include <QScrollBar>

#include "ZrTool/platform/ZrTick.h"
#include "ZrUI/Dialog/ZrPopupMenu.h"

// The default member initialisers run first, so m_pDragImage is null here and stays null after the
// assignment.
CTreeCtrlController::CTreeCtrlController(const CTreeCtrlController& other)
{
    *this = other;
}

CTreeCtrlController& CTreeCtrlController::operator=(const CTreeCtrlController& other)
{
    if (this == &other)
        return *this;
    m_pTreeCtrl = other.m_pTreeCtrl;
    m_hRunItem = other.m_hRunItem;
    m_menuFuncs = other.m_menuFuncs;
    m_dwLastPressTime = other.m_dwLastPressTime;
    m_hDragItem = other.m_hDragItem;
    m_hDropItem = other.m_hDropItem;
    m_bDragging = other.m_bDragging;
    m_nScrollTimer = other.m_nScrollTimer;
    m_nHoverTimer = other.m_nHoverTimer;
    m_nLastX = other.m_nLastX;
    m_nLastY = other.m_nLastY;
    m_nScrollTicks = other.m_nScrollTicks;
    return *this;
}

CTreeCtrlController::~CTreeCtrlController()
{
    delete m_pDragImage;
}

void CTreeCtrlController::InitTreeCtrl()
{
    if (m_pTreeCtrl)
        m_pTreeCtrl->SetExplorerTheme(TRUE);
}

void CTreeCtrlController::OnLButtonDblClk(UINT, QPoint) {}

void CTreeCtrlController::OnLButtonClk(UINT, QPoint)
{
    m_dwLastPressTime = GetTickCount();
}

void CTreeCtrlController::OnBegindrag(NMHDR* notify, LRESULT* result)
{
    if (result)
        *result = 0;
    // Works only because hdr is the first member of NMTREEVIEW; the caller must pass the header of
    // such a structure.
    auto* nm = reinterpret_cast<NMTREEVIEW*>(notify);
    if (!m_pTreeCtrl || !nm)
        return;
    // The unsigned difference survives a wrap of the tick counter: pressed at 0xFFFFFFF0 and now
    // at 0x10 gives 32 ms, still a click.
    if (GetTickCount() - m_dwLastPressTime < 60)
        return;   // a click, not a drag
    HTREEITEM item = nm->itemNew;
    if (!item || !IsDraggable(item))
        return;
    m_hDragItem = item;
    // Forgets the target of the previous drag, so null means that no item has accepted this one
    // yet.
    m_hDropItem = nullptr;
    const QRect r = m_pTreeCtrl->visualItemRect(item);
    QPixmap image = m_pTreeCtrl->viewport()->grab(r);
    // The drag has not been flagged as running yet, so a failed grab leaves nothing to undo.
    if (image.isNull())
        return;
    m_bDragging = true;
    BeforeDrag();
    delete m_pDragImage;
    m_pDragImage = new QLabel(m_pTreeCtrl->viewport());
    m_pDragImage->setObjectName(QStringLiteral("DragImage"));
    m_pDragImage->setPixmap(image);
    // The label lies under the pointer, so mouse events have to pass through it to the viewport.
    m_pDragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pDragImage->resize(image.size());
    m_pDragImage->move(nm->ptDrag - QPoint(8, 8));
    m_pDragImage->show();
    // A result of 0 means no timer, and the drag then runs without automatic scrolling.
    m_nScrollTimer = CreateDragScrollTimer();
}

void CTreeCtrlController::OnMouseMove(UINT, QPoint point)
{
    if (!m_pTreeCtrl)
        return;
    // Each move restarts the hover timer, so it fires only once the pointer has rested.
    if (m_nHoverTimer)
        m_pTreeCtrl->KillTimer(m_nHoverTimer);
    m_nHoverTimer = CreateDragHoverTimer();
    m_nLastX = point.x();
    m_nLastY = point.y();
    if (!m_bDragging)
        return;
    if (m_pDragImage)
        m_pDragImage->move(point - QPoint(8, 8));
    HTREEITEM target = m_pTreeCtrl->HitTest(point);
    // Over empty space or a refused item the last accepted target is kept, and a release there
    // still drops on it.
    if (target && CanDragTo(target)) {
        m_pTreeCtrl->SelectDropTarget(target);
        m_hDropItem = target;
    }
    const bool inside = m_pTreeCtrl->viewport()->rect().contains(point);
    m_pTreeCtrl->viewport()->setCursor(inside ? Qt::ArrowCursor : Qt::ForbiddenCursor);
}

void CTreeCtrlController::OnLButtonUp(UINT, QPoint)
{
    if (!m_bDragging || !m_pTreeCtrl)
        return;
    m_bDragging = false;
    delete m_pDragImage;
    m_pDragImage = nullptr;
    m_pTreeCtrl->SelectDropTarget(nullptr);
    m_pTreeCtrl->viewport()->unsetCursor();
    // m_hDropItem is still null if no item accepted the drag, and EndDrag runs then too, so
    // overrides must handle null. A drop on the dragged item itself only stops the scroll timer.
    if (m_hDropItem != m_hDragItem)
        EndDrag();
    else if (m_nScrollTimer) {
        m_pTreeCtrl->KillTimer(m_nScrollTimer);
        m_nScrollTimer = 0;
    }
}

void CTreeCtrlController::OnTimer(UINT id)
{
    // 0 also marks an unset timer field, so letting it through would match a timer that does not
    // exist.
    if (!m_pTreeCtrl || id == 0)
        return;
    if (id == m_nHoverTimer) {
        // Killing the timer makes the hover a single shot; the next mouse move starts a new one.
        m_pTreeCtrl->KillTimer(m_nHoverTimer);
        m_nHoverTimer = 0;
        HTREEITEM item = m_pTreeCtrl->HitTest(QPoint(m_nLastX, m_nLastY));
        if (m_bDragging && item && CanDragTo(item)) {
            m_pTreeCtrl->SelectItem(item);
            m_pTreeCtrl->Expand(item, TVE_EXPAND);
        }
        return;
    }
    if (id != m_nScrollTimer)
        return;
    ++m_nScrollTicks;
    const QPoint cursor = QCursor::pos();
    const QRect client(m_pTreeCtrl->viewport()->mapToGlobal(QPoint(0, 0)), m_pTreeCtrl->viewport()->size());
    HTREEITEM candidate = nullptr;
    // The farther out the pointer, the faster the scrolling: 50 pixels past the limit gives d = 2,
    // so every 4th tick counts. From d = 6 every tick counts, which also keeps the divisor above
    // zero.
    auto everyTick = [this](int d) { return d >= 6 || m_nScrollTicks % (6 - d) == 0; };
    QScrollBar* bar = m_pTreeCtrl->verticalScrollBar();
    if (cursor.y() < client.top() + 10) {
        const int d = (client.top() + 10 - cursor.y()) / 20;
        if (everyTick(d)) {
            candidate = m_pTreeCtrl->GetFirstVisibleItem();
            bar->setValue(bar->value() - 1);
        }
    } else if (cursor.y() > client.bottom() - 10) {
        const int d = (cursor.y() - (client.bottom() - 10)) / 20;
        if (everyTick(d)) {
            candidate = m_pTreeCtrl->GetFirstVisibleItem();
            // Walks down to the last row that fits: with 20 visible rows it takes 19 steps, or
            // fewer if the items run out.
            for (UINT i = 1; candidate && i < m_pTreeCtrl->GetVisibleCount(); ++i) {
                HTREEITEM next = m_pTreeCtrl->GetNextVisibleItem(candidate);
                if (!next)
                    break;
                candidate = next;
            }
            bar->setValue(bar->value() + 1);
        }
    }
    if (m_pDragImage)
        m_pDragImage->hide();
    // Scrolling moves rows under a resting pointer without a mouse move, so the drop target has to
    // be updated here as well.
    if (candidate && CanDragTo(candidate)) {
        m_pTreeCtrl->SelectDropTarget(candidate);
        m_hDropItem = candidate;
    }
    if (m_pDragImage)
        m_pDragImage->show();
}

// An override should call this or kill the scroll timer itself, otherwise the timer goes on firing
// after the drop.
void CTreeCtrlController::EndDrag()
{
    if (m_pTreeCtrl && m_nScrollTimer)
        m_pTreeCtrl->KillTimer(m_nScrollTimer);
    m_nScrollTimer = 0;
}

// The base adds no entries; it selects the item under the pointer, so that the menu and the
// selection refer to the same item. False means that no menu is shown.
bool CTreeCtrlController::CreateRClickMenus(QMenu&, QPoint point)
{
    if (!m_pTreeCtrl)
        return false;
    HTREEITEM item = m_pTreeCtrl->HitTest(point);
    if (!item)
        return false;
    if (item != m_pTreeCtrl->GetSelectedItem())
        m_pTreeCtrl->SelectItem(item);
    return true;
}

bool CTreeCtrlController::SetRun(HTREEITEM item)
{
    if (!m_pTreeCtrl || item == m_hRunItem)
        return true;
    // The old run item must still exist here, so call SetRun with null before deleting it.
    if (m_hRunItem)
        m_pTreeCtrl->SetItemState(m_hRunItem, 0, TVIS_BOLD);
    m_hRunItem = item;
    if (item)
        m_pTreeCtrl->SetItemState(item, TVIS_BOLD, TVIS_BOLD);
    return true;
}

bool CTreeCtrlController::EndlabeleditTreeCtrl(HTREEITEM item, QString text)
{
    if (m_pTreeCtrl)
        m_pTreeCtrl->SetItemText(item, text);
    return true;
}

int CTreeCtrlController::AppendMenuItem(QMenu& menu, const QString& caption, const MenuFunc& func)
{
    // Ids start at 1 and follow the entry count, so the third entry gets 3. A new menu starts
    // again at 1 and replaces the functions of the previous one.
    const int id = ZrMenu::GetItemCount(menu) + 1;
    ZrMenu::Append(menu, static_cast<UINT>(id), caption);
    m_menuFuncs[id] = func;
    return id;
}

bool CTreeCtrlController::DoRClickMenuFunc(int command, HTREEITEM item)
{
    auto it = m_menuFuncs.find(command);
    if (it == m_menuFuncs.end())
        return false;
    if (it->second) {
        // Calls a copy, so the function stays alive even if it changes m_menuFuncs while running.
        MenuFunc f = it->second;
        f(item);
    }
    return true;
}
