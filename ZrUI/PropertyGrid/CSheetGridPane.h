#pragma once
// Pane hosting one property grid driven by a CSheetGridController.
#include "ZrUI/Pane/CPaneWnd.h"
#include "ZrUI/PropertyGrid/CSheetGridController.h"

class CSheetGridPane : public CPaneWnd {
    Q_OBJECT
public:
    CSheetGridPane();
    ~CSheetGridPane() override;

    void SetController(CSheetGridController* controller);
    void ReSetController(CSheetGridController* controller);
    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    void Resize(int cx, int cy);
    // Routes a grid notification to the controller; answers 0.
    LRESULT OnGridNotify(WPARAM code, LPARAM item);

    CZrSheetGridCtrl m_grid;
    CSheetGridController* m_pController = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // Clears what the controller holds of this pane.
    void Unpair(CSheetGridController* controller);
};
