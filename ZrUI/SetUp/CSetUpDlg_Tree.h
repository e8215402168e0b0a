#pragma once
// Resizable settings dialog whose tree lists its pages by title.
#include <QString>
#include <map>

#include "ZrUI/Dialog/ZrDialog.h"
#include "ZrUI/Pane/CSubDlgBase.h"
#include "ZrUI/SetUp/CMultiPanes.h"
#include "ZrUI/Tree/CXTPTreeCtrl.h"

class CSetUpDlg_Tree : public ZrDialog {
    Q_OBJECT
public:
    explicit CSetUpDlg_Tree(QWidget* parent = nullptr);
    CSetUpDlg_Tree(UINT templateId, QWidget* parent);

    // Before the window exists: a page and its tree text under a key.
    void AddOnePageItem(int key, const QString& title, CSubDlgBase* page);
    // Creates the dialog modeless as a child of parent.
    void CreateWnd(QWidget* parent);
    // Commits the shown page: Check, then Done.
    void OnClickApply();
    void OnBnClickedCancel();

    CXTPTreeCtrl m_tree;
    CMultiPanes<CSubDlgBase> m_panes;
    std::map<int, QString> m_titles;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void BuildTemplate();
    void OnSelChangedTree(QTreeWidgetItem* item);
    void LayoutControls();
};
