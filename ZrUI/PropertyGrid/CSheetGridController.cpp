/*
 * Ties a controller to its pane and grid, sets the grid's look and refills it on demand. The links
 * run both ways, so the destructor cuts those that still lead back here.
 */
#include "ZrUI/PropertyGrid/CSheetGridController.h"

#include <string>
#include <vector>

#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/PropertyGrid/CSheetGridPane.h"

CSheetGridController::~CSheetGridController()
{
    // The pane and the grid may outlive this controller.
    if (CSheetGridPane* pane = m_pane.Get(); pane && pane->m_pController == this)
        pane->m_pController = nullptr;
    // The back pointer exists only in CZrSheetGridCtrl, hence the cast; a grid since given to
    // another controller keeps its link.
    if (auto* grid = dynamic_cast<CZrSheetGridCtrl*>(m_pGrid); grid && grid->m_pController == this)
        grid->m_pController = nullptr;
}

void CSheetGridController::InitSheetGrid()
{
    if (!m_pGrid)
        return;
    m_pGrid->SetVariableItemsHeight(true);
    m_pGrid->SetTheme(1);
    m_pGrid->SetShowInplaceButtonsAlways(true);
    m_pGrid->SetBorderStyle(0);
}

void CSheetGridController::ReFlush()
{
    if (!m_pGrid || !m_pGrid->IsCreated())
        return;
    m_pGrid->ResetContent();
    FillSheetGrid();
}

void CSheetGridController::_FillSheetItemPort(CXTPPropertyGridItem* item)
{
    if (!item)
        return;
    std::vector<std::string> ports;
    ZrTool::GetSerialPorts(ports);
    CXTPPropertyGridItemConstraints* list = item->GetConstraints();
    for (const std::string& p : ports) {
        const QString name = QString::fromStdString(p);
        list->AddConstraint(name, 0);
        item->SetValue(name);
    }
    // Two ports give index 1, matching the value set last; no ports give -1 and leave the value
    // alone. The index assumes the list was empty beforehand.
    list->SetCurrent(static_cast<int>(ports.size()) - 1);
}
