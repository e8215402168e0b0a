/*
 * Feeds a tree widget's Qt events to a CTreeCtrlController and hosts that tree in a pane.
 * CZrTreeCtrl turns presses, moves, releases, timers and label edits into controller calls, and
 * detects the start of a drag itself. CTreeCtrlPane connects the two, reports selection changes
 * and lets the controller fill the tree. SetController has to come before CreatePaneWnd, because
 * the tree is initialised and filled only there.
 */
#include "ZrUI/Tree/CTreeCtrlPane.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include "ZrUI/Dialog/ZrPopupMenu.h"

namespace {

// Uses the bit layout of the Win32 MK_ flags: the left button held with Ctrl gives 0x0009. In a
// release event, buttons() no longer contains the released button.
UINT FlagsOf(const QMouseEvent* e)
{
    UINT f = 0;
    if (e->buttons() & Qt::LeftButton)
        f |= 0x0001;
    if (e->buttons() & Qt::RightButton)
        f |= 0x0002;
    if (e->modifiers() & Qt::ShiftModifier)
        f |= 0x0004;
    if (e->modifiers() & Qt::ControlModifier)
        f |= 0x0008;
    return f;
}

// Label edits end in the controller, which sets the text it accepts.
class ZrTreeLabelDelegate : public QStyledItemDelegate {
public:
    explicit ZrTreeLabelDelegate(CZrTreeCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}
    // Writes nothing to the model itself, so an override of EndlabeleditTreeCtrl that sets no text
    // thereby rejects the edit.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* e = qobject_cast<QLineEdit*>(editor);
        if (!e)
            return;
        HTREEITEM item = m_tree->itemFromIndex(index);
        if (m_tree->m_pController)
            m_tree->m_pController->EndlabeleditTreeCtrl(item, e->text());
    }

private:
    CZrTreeCtrl* m_tree;
};

} // namespace

CZrTreeCtrl::CZrTreeCtrl(QWidget* parent) : CXTPTreeCtrl(parent)
{
    // The view does not take ownership of a delegate; the tree deletes this one as its QObject
    // parent.
    setItemDelegate(new ZrTreeLabelDelegate(this));
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Without tracking, Qt reports moves only while a button is down, and the controller would
    // miss the others.
    setMouseTracking(true);
}

// Qt calls this for many events that open no editor, and those go straight to the base.
// AllEditTriggers is let through to the controller because Qt passes it when edit(index) is called
// from code.
bool CZrTreeCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (trigger == QAbstractItemView::NoEditTriggers || !index.isValid())
        return CXTPTreeCtrl::edit(index, trigger, event);
    if (state() == QAbstractItemView::EditingState)
        return CXTPTreeCtrl::edit(index, trigger, event);
    // Only the triggers that would open an editor ask the controller.
    if (!(editTriggers() & trigger) && trigger != QAbstractItemView::AllEditTriggers)
        return CXTPTreeCtrl::edit(index, trigger, event);
    // With no controller, or when it refuses, the editor never opens.
    if (!m_pController || !m_pController->BeginlabeleditTreeCtrl(itemFromIndex(index)))
        return false;
    return CXTPTreeCtrl::edit(index, trigger, event);
}

void CZrTreeCtrl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        CXTPTreeCtrl::mousePressEvent(e);
        // Looked up before the menu opens, so the command applies to the item that was clicked
        // even if the view changes meanwhile.
        HTREEITEM under = HitTest(e->pos());
        if (!m_pController)
            return;
        QMenu menu(this);
        if (m_pController->CreateRClickMenus(menu, e->pos())) {
            const int cmd = ZrTrackPopupMenu(menu, QCursor::pos(), this);
            m_pController->DoRClickMenuFunc(cmd, under);
        }
        return;
    }
    CXTPTreeCtrl::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        // Position and item are remembered for mouseMoveEvent, which decides whether the press
        // becomes a drag.
        m_pressPos = e->pos();
        m_pressItem = HitTest(e->pos());
        m_bDragStarted = false;
        if (m_pController)
            m_pController->OnLButtonClk(FlagsOf(e), e->pos());
    }
}

void CZrTreeCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (m_pController)
        m_pController->OnLButtonDblClk(FlagsOf(e), e->pos());
    CXTPTreeCtrl::mouseDoubleClickEvent(e);
}

void CZrTreeCtrl::mouseMoveEvent(QMouseEvent* e)
{
    // A left drag beyond the start distance begins a drag of the pressed item.
    if ((e->buttons() & Qt::LeftButton) && m_pressItem && !m_bDragStarted
        && (e->pos() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Set whatever the controller decides, so it is asked at most once per press, even if it
        // refuses the drag.
        m_bDragStarted = true;
        if (m_pController) {
            NMTREEVIEW nm;
            nm.hdr.code = -456;   // TVN_BEGINDRAG
            nm.itemNew = m_pressItem;
            // Reports where the button went down, not the current position; the OnMouseMove call
            // below then brings the drag image to the pointer.
            nm.ptDrag = m_pressPos;
            LRESULT result = 0;
            m_pController->OnBegindrag(&nm.hdr, &result);
        }
    }
    if (m_pController)
        m_pController->OnMouseMove(FlagsOf(e), e->pos());
    if (m_pController && m_pController->IsDragging())
        return;   // no rubber-band selection while dragging
    CXTPTreeCtrl::mouseMoveEvent(e);
}

void CZrTreeCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // Cleared before the controller is called, since handling the drop may delete the item.
        m_pressItem = nullptr;
        if (m_pController)
            m_pController->OnLButtonUp(FlagsOf(e), e->pos());
    }
    CXTPTreeCtrl::mouseReleaseEvent(e);
}

void CZrTreeCtrl::OnTimerFired(UINT id)
{
    if (m_pController)
        m_pController->OnTimer(id);
}

CTreeCtrlPane::CTreeCtrlPane() : CPaneWnd(QStringLiteral("PaneWnd"))
{
    // The tree has no parent yet and would be a window of its own if shown; CreatePaneWnd adopts
    // and shows it.
    m_tree.hide();
}

// m_tree is both a member and a child widget. Members are destroyed before the QWidget base, so
// the tree has left the child list by the time the base deletes its children.
CTreeCtrlPane::~CTreeCtrlPane() = default;

void CTreeCtrlPane::SetController(CTreeCtrlController* controller)
{
    m_pController = controller;
    m_tree.SetController(controller);
    if (controller)
        controller->SetTreeCtrl(&m_tree);
}

int CTreeCtrlPane::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    if (!CPaneWnd::CreatePaneWnd(rect, parent))
        return 0;
    m_tree.setParent(this);
    m_tree.setObjectName(QStringLiteral("1011"));
    m_tree.setFocusPolicy(Qt::StrongFocus);
    m_tree.setGeometry(QRect(QPoint(0, 0), size()));
    m_tree.show();
    // Connected before the tree is filled, so a current item set during filling is reported too.
    // Clearing the current item gives null and is not reported.
    connect(&m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
        if (now && m_pController)
            m_pController->SelChanged(now);
    });
    if (m_pController) {
        m_pController->InitTreeCtrl();
        m_pController->FillTreeCtrl();
    }
    m_tree.setGeometry(QRect(QPoint(0, 0), size()));
    return 1;
}

void CTreeCtrlPane::Resize(int cx, int cy)
{
    // Before CreatePaneWnd the tree is not a child of this pane, and its geometry is left alone.
    if (m_tree.parentWidget() == this)
        m_tree.setGeometry(0, 0, cx, cy);
}

void CTreeCtrlPane::resizeEvent(QResizeEvent* e)
{
    CPaneWnd::resizeEvent(e);
    Resize(e->size().width(), e->size().height());
}
