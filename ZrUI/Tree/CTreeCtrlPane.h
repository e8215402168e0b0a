/*
 * Couples a tree widget with the pane that shows it. The widget passes its input to the
 * controller, while the pane owns the widget and forwards selection changes. Both hold the same
 * controller pointer without owning it, so the controller has to outlive their use of it.
 */
#pragma once
// Pane holding one tree driven by a CTreeCtrlController.
#include "ZrUI/Pane/CPaneWnd.h"
#include "ZrUI/Tree/CTreeCtrlController.h"

class CTreeCtrlPane;

class CZrTreeCtrl : public CXTPTreeCtrl {
    Q_OBJECT
public:
    explicit CZrTreeCtrl(QWidget* parent = nullptr);
    // Sets only the tree's side; the pane's SetController also gives the controller its tree.
    void SetController(CTreeCtrlController* c) { m_pController = c; }

    CTreeCtrlController* m_pController = nullptr;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void OnTimerFired(UINT id) override;

private:
    friend class CTreeCtrlPane;
    QPoint m_pressPos;
    HTREEITEM m_pressItem = nullptr;
    // Reset by each left press and set once the pointer has moved far enough.
    bool m_bDragStarted = false;
};

class CTreeCtrlPane : public CPaneWnd {
    Q_OBJECT
public:
    CTreeCtrlPane();
    ~CTreeCtrlPane() override;

    void SetController(CTreeCtrlController* controller);
    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    void Resize(int cx, int cy);
    CZrTreeCtrl& GetTreeCtrl() { return m_tree; }

    CZrTreeCtrl m_tree;
    CTreeCtrlController* m_pController = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
};
