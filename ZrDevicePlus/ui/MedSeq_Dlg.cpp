/*
 * Shows a modeless dialog filled by a headerless tree with two fixed entries, built in
 * OnInitDialog; until that has run, GetTree returns null.
 */
#include "ZrDevicePlus/ui/MedSeq_Dlg.h"

#include <QTreeWidget>

MedSeq_Dlg::MedSeq_Dlg(QWidget*) : ZrDialog(IDD, nullptr)
{
    setFixedSize(DluSize(237, 281));
}

BOOL MedSeq_Dlg::CreateWnd(QWidget* parent)
{
    return CreateModeless(parent, true);
}

BOOL MedSeq_Dlg::OnInitDialog()
{
    // The template has no controls: the tree fills the dialog.
    m_tree = new QTreeWidget(this);
    // Same size as in the constructor; change both together.
    Place(m_tree, IDC_TREE, QRect(0, 0, 237, 281));
    m_tree->setHeaderHidden(true);
    m_tree->addTopLevelItem(new QTreeWidgetItem(QStringList(QStringLiteral("方法"))));
    m_tree->addTopLevelItem(new QTreeWidgetItem(QStringList(QStringLiteral("序列"))));
    return TRUE;
}
