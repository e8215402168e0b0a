/*
 * Hosts the grid in a pane and passes its notifications on to the controller. SetController only
 * links the two, so it belongs before CreatePaneWnd, which then initializes and fills the grid; a
 * controller set later has to fill it through ReFlush. Pane, grid and controller hold plain
 * pointers to each other, which the destructor clears.
 */
#include "ZrUI/PropertyGrid/CSheetGridPane.h"

#include <QResizeEvent>

#include "ZrUI/ZrWnd/ZrWndBinding.h"

CSheetGridPane::CSheetGridPane() : CPaneWnd(QStringLiteral("PaneWnd")) {}

CSheetGridPane::~CSheetGridPane()
{
    Unpair(m_pController);
    // ReSetController changes the pane's controller but not the grid's, so the two can differ and
    // both need unpairing.
    if (m_grid.m_pController != m_pController)
        Unpair(m_grid.m_pController);
}

void CSheetGridPane::Unpair(CSheetGridController* controller)
{
    if (!controller)
        return;
    if (controller->m_pGrid == &m_grid)
        controller->m_pGrid = nullptr;
    if (controller->m_pane.Get() == this)
        controller->m_pane.Set(nullptr);
}

void CSheetGridPane::SetController(CSheetGridController* controller)
{
    if (!controller)
        return;
    // The former controller loses its link only if it still leads here; it may have moved to
    // another pane.
    if (m_pController != controller && m_pController && m_pController->m_pane.Get() == this)
        m_pController->m_pane.Set(nullptr);
    m_pController = controller;
    controller->m_pane.Set(this);
    m_grid.m_pController = controller;
    controller->m_pGrid = &m_grid;
}

void CSheetGridPane::ReSetController(CSheetGridController* controller)
{
    if (m_pController != controller && m_pController && m_pController->m_pane.Get() == this)
        m_pController->m_pane.Set(nullptr);
    m_pController = controller;
    if (controller)
        controller->m_pane.Set(this);
    // Refills the grid the controller already holds; unlike SetController, this does not hand it
    // m_grid.
    if (controller && controller->m_pGrid && controller->m_pGrid->IsCreated()) {
        controller->m_pGrid->ResetContent();
        controller->FillSheetGrid();
    }
}

int CSheetGridPane::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    if (!CPaneWnd::CreatePaneWnd(rect, parent))
        return 0;
    // Installed before the grid is created and filled, so notifications sent during the filling
    // already arrive.
    ZrWndBinding::Of(this)->SetHandler(XTPWM_PROPERTYGRID_NOTIFY,
                                       [this](WPARAM w, LPARAM l) { return OnGridNotify(w, l); });
    if (!m_grid.Create(QRect(QPoint(0, 0), size()), this, 1012, 0))
        return 0;
    if (m_pController) {
        m_pController->InitSheetGrid();
        m_pController->FillSheetGrid();
    }
    m_grid.setGeometry(QRect(QPoint(0, 0), size()));
    return 1;
}

void CSheetGridPane::Resize(int cx, int cy)
{
    // A resize can come before CreatePaneWnd has created the grid.
    if (m_grid.IsCreated())
        m_grid.setGeometry(0, 0, cx, cy);
}

void CSheetGridPane::resizeEvent(QResizeEvent* e)
{
    CPaneWnd::resizeEvent(e);
    Resize(e->size().width(), e->size().height());
}

LRESULT CSheetGridPane::OnGridNotify(WPARAM code, LPARAM item)
{
    if (!m_pController)
        return 0;
    switch (code) {
    case XTP_PGN_SELECTION_CHANGED:
        // The item is null when the selection was cleared.
        m_pController->GridNodify_ItemSelectionChanged(reinterpret_cast<CXTPPropertyGridItem*>(item));
        break;
    case XTP_PGN_ITEMVALUE_CHANGED:
        m_pController->GridNodify_ItemValueChanged(reinterpret_cast<CXTPPropertyGridItem*>(item));
        break;
    case XTP_PGN_EDIT_CHANGED:
        // The number was made from a widget pointer. Reading it as QObject* works because QObject
        // is the first base of a widget; the dynamic_cast then yields null for any other class.
        m_pController->GridNodify_ItemEditChanged(
            dynamic_cast<CXTPPropertyGridInplaceEdit*>(reinterpret_cast<QObject*>(item)));
        break;
    case XTP_PGN_INPLACEBUTTONDOWN:
        m_pController->GridNodify_ItemInplaceButtonDown(
            dynamic_cast<CXTPPropertyGridInplaceButton*>(reinterpret_cast<QObject*>(item)));
        break;
    default:
        break;
    }
    return 0;
}
