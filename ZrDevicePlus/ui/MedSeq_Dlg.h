#pragma once
// A small dialog with a tree of the two entries "方法" and "序列".
#include "ZrUI/Dialog/ZrDialog.h"

class QTreeWidget;

class MedSeq_Dlg : public ZrDialog {
public:
    enum : int { IDD = 138, IDC_TREE = 1005 };

    // The parent is not used: the dialog is made without one.
    explicit MedSeq_Dlg(QWidget* parent = nullptr);
    // Modeless, as a child of parent.
    BOOL CreateWnd(QWidget* parent);
    QTreeWidget* GetTree() const { return m_tree; }

protected:
    BOOL OnInitDialog() override;

private:
    QTreeWidget* m_tree = nullptr;
};
