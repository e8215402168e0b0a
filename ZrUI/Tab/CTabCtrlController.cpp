#include "ZrUI/Tab/CTabCtrlController.h"

#include "ZrUI/Tab/CTabCtrlPane.h"

#include <QFont>

CTabCtrlController::~CTabCtrlController()
{
    // The pane may outlive this controller.
    if (CTabCtrlPane* pane = m_pane.Get(); pane && pane->m_pController == this)
        pane->m_pController = nullptr;
    if (m_pTabCtrl)
        m_pTabCtrl->DeleteAllItems();
    m_pages.clear();
}

void CTabCtrlController::InitTab()
{
    if (!m_pTabCtrl)
        return;
    m_pTabCtrl->RegisterDropTarget();
    m_pTabCtrl->GetTabBar()->setDocumentMode(true);
    m_pTabCtrl->SetPosition(m_tabPosition);
}

void CTabCtrlController::SetFont()
{
    if (!m_pTabCtrl || !m_pTabCtrl->parentWidget())
        return;
    // A bold font of the parent's face, cell height 20; the strip owns it.
    QFont f = m_pTabCtrl->parentWidget()->font();
    f.setPixelSize(15);
    f.setBold(true);
    m_pTabCtrl->GetTabBar()->setFont(f);
    m_pTabCtrl->update();
}

void CTabCtrlController::Release()
{
    if (m_pTabCtrl)
        m_pTabCtrl->DeleteAllItems();
    m_pages.clear();
}

void CTabCtrlController::Reflush()
{
    Release();
    InitTab();
}

int CTabCtrlController::AppendWnd(int index, const QString& caption, QWidget* page)
{
    if (m_pTabCtrl)
        m_pTabCtrl->InsertItem(index, caption, page);
    if (index < 0)
        index = 0;
    if (index > GetCount())
        m_pages.push_back(page);
    else
        m_pages.insert(m_pages.begin() + index, page);
    // A page added behind the shown one stays hidden until its tab is chosen.
    if (page && m_pTabCtrl && m_pTabCtrl->GetCurSel() != index)
        page->hide();
    return index;
}

void CTabCtrlController::DelWnd(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    m_pages.erase(m_pages.begin() + index);
    if (m_pTabCtrl)
        m_pTabCtrl->DeleteItem(index);
    // The first page is shown, and its tab with it.
    SetCurSel(0);
}

void CTabCtrlController::SetCurSel(int index)
{
    if (m_pTabCtrl)
        m_pTabCtrl->SetCurSel(index);
    OnSelChanged(index);
}

void CTabCtrlController::OnSelChanged(int index)
{
    for (int i = 0; i < GetCount(); ++i) {
        QWidget* page = m_pages[i];
        if (!page)
            continue;
        if (i == index) {
            if (m_pTabCtrl)
                m_pTabCtrl->PlacePage(page);
            page->show();
            page->raise();
        } else {
            page->hide();
        }
    }
}
