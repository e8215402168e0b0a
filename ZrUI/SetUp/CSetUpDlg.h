#pragma once
// Wizard over numbered pages: a disabled step tree, "上一步", "下一步",
// "完成" (commits every shown page) and "取消".
#include <memory>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/SetUp/CMultiPanes.h"
#include "ZrUI/Tree/CTreeCtrlPane.h"

class QPushButton;

class CSetUpDlg : public ZrDialog {
    Q_OBJECT
public:
    explicit CSetUpDlg(QWidget* parent = nullptr);
    CSetUpDlg(UINT templateId, QWidget* parent);
    ~CSetUpDlg() override;

    // Puts a page under a key; the dialog owns it from now on.
    void AddSubDlg(int key, CSubDlgBase* page);
    // Shows the first page and tells the tree.
    void SetActive(int key);

    void OnNextStep();
    void OnPrevStep();
    void OnOk();

    CMultiPanes<CSubDlgBase>& GetPanes() { return m_panes; }
    CTreeCtrlController* GetTreeController() const { return m_pTreeController; }

    CTreeCtrlPane m_treePane;
    CTreeCtrlController* m_pTreeController = nullptr;
    CMultiPanes<CSubDlgBase> m_panes;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { OnOk(); }
    virtual CTreeCtrlController* CreateTreeController();

private:
    void BuildTemplate();
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
};
