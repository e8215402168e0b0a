#pragma once
// Controller of a property grid: fills it and receives its notifications.
#include "ZrUI/Pane/ZrPaneLink.h"
#include "ZrUI/PropertyGrid/CXTPPropertyGrid.h"

class CSheetGridPane;

class CSheetGridController {
public:
    CSheetGridController() = default;
    CSheetGridController(const CSheetGridController&) = default;
    CSheetGridController& operator=(const CSheetGridController&) = default;
    virtual ~CSheetGridController();

    virtual void InitSheetGrid();
    virtual void FillSheetGrid() {}
    virtual void GridNodify_ItemInplaceButtonDown(CXTPPropertyGridInplaceButton*) {}
    virtual void GridNodify_ItemValueChanged(CXTPPropertyGridItem*) {}
    virtual void GridNodify_ItemSelectionChanged(CXTPPropertyGridItem*) {}
    virtual void GridNodify_ItemEditChanged(CXTPPropertyGridInplaceEdit*) {}

    // Empties the grid and fills it again (when its window exists).
    void ReFlush();
    // Fills the item's choices with the serial ports; the last one is the value.
    void _FillSheetItemPort(CXTPPropertyGridItem* item);

    CXTPPropertyGrid* m_pGrid = nullptr;
    ZrPaneLink<CSheetGridPane> m_pane;
};

class CZrSheetGridCtrl : public CXTPPropertyGrid {
    Q_OBJECT
public:
    explicit CZrSheetGridCtrl(QWidget* parent = nullptr) : CXTPPropertyGrid(parent) {}
    CSheetGridController* m_pController = nullptr;
};
