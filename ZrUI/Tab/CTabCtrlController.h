#pragma once
// Base of the controllers of tab panes: the pages in tab order (not owned)
// and which of them is shown.
#include <QString>
#include <QWidget>
#include <vector>

#include "ZrUI/Pane/ZrPaneLink.h"
#include "ZrUI/Tab/ZrTabControl.h"

class CTabCtrlPane;

class CTabCtrlController {
public:
    CTabCtrlController() = default;
    virtual ~CTabCtrlController();

    void SetTabCtrl(ZrTabControl* tab) { m_pTabCtrl = tab; }
    ZrTabControl* GetTabCtrl() const { return m_pTabCtrl; }
    void SetTabPosition(XTPTabPosition pos) { m_tabPosition = pos; }
    virtual void InitTab();
    virtual void SetFont();
    virtual void Release();
    void Reflush();
    int GetCount() const { return static_cast<int>(m_pages.size()); }
    int AppendWnd(int index, const QString& caption, QWidget* page);
    void DelWnd(int index);
    void SetCurSel(int index);
    virtual void OnSelChanged(int index);

    ZrTabControl* m_pTabCtrl = nullptr;
    ZrPaneLink<CTabCtrlPane> m_pane;
    std::vector<QWidget*> m_pages;
    XTPTabPosition m_tabPosition = xtpTabPositionTop;
};
