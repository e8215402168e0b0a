/*
 * Embeds the strip by value and links it to a controller that the pane does not delete.
 */
#pragma once
// Pane holding one tab strip driven by a CTabCtrlController.
#include "ZrUI/Pane/CPaneWnd.h"
#include "ZrUI/Tab/CTabCtrlController.h"

class CTabCtrlPane : public CPaneWnd {
    Q_OBJECT
public:
    CTabCtrlPane();
    ~CTabCtrlPane() override;

    void SetController(CTabCtrlController* controller);
    int CreatePaneWnd(const QRect& rect, QWidget* parent) override;
    void Resize(int cx, int cy);
    ZrTabControl& GetTabCtrl() { return m_tabCtrl; }

    // Members die before the QWidget base, so Qt's clean-up of children does not find it.
    ZrTabControl m_tabCtrl;
    CTabCtrlController* m_pController = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
};
