/*
 * Joins a tab strip to the controller that fills it and reacts to its selection. SetController
 * links both ways, CreatePaneWnd then builds the strip and has the controller fill it, and resize
 * events stretch the strip over the pane. Call SetController before CreatePaneWnd, because InitTab
 * and SetFont run only there.
 */
#include "ZrUI/Tab/CTabCtrlPane.h"

#include <QResizeEvent>

CTabCtrlPane::CTabCtrlPane() : CPaneWnd(QStringLiteral("PaneWnd")) {}

CTabCtrlPane::~CTabCtrlPane()
{
    if (!m_pController)
        return;
    if (m_pController->m_pTabCtrl == &m_tabCtrl)
        m_pController->m_pTabCtrl = nullptr;
    // The controller may already drive another pane, so only a link that still leads here is
    // cleared.
    if (m_pController->m_pane.Get() == this)
        m_pController->m_pane.Set(nullptr);
}

void CTabCtrlPane::SetController(CTabCtrlController* controller)
{
    if (m_pController && m_pController != controller && m_pController->m_pane.Get() == this)
        m_pController->m_pane.Set(nullptr);
    m_pController = controller;
    if (controller) {
        controller->SetTabCtrl(&m_tabCtrl);
        controller->m_pane.Set(this);
    }
}

int CTabCtrlPane::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    if (!CPaneWnd::CreatePaneWnd(rect, parent))
        return 0;
    if (!m_tabCtrl.Create(WS_CHILD | WS_VISIBLE, QRect(QPoint(0, 0), size()), this, 1010))
        return 0;
    // m_pController is read when the signal arrives, so a controller set later gets the changes
    // too.
    connect(&m_tabCtrl, &ZrTabControl::SelChanged, this, [this](int) {
        if (m_pController)
            m_pController->OnSelChanged(m_tabCtrl.GetCurSel());
    });
    if (m_pController) {
        m_pController->InitTab();
        m_pController->SetFont();
    }
    m_tabCtrl.setGeometry(QRect(QPoint(0, 0), size()));
    m_tabCtrl.update();
    return 1;
}

void CTabCtrlPane::Resize(int cx, int cy)
{
    if (m_tabCtrl.IsCreated()) {
        m_tabCtrl.setGeometry(0, 0, cx, cy);
        m_tabCtrl.update();
    }
}

void CTabCtrlPane::resizeEvent(QResizeEvent* e)
{
    CPaneWnd::resizeEvent(e);
    Resize(e->size().width(), e->size().height());
}
