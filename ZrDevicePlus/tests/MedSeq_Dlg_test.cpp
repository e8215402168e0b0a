// The method/sequence chooser: its tree holds "方法" and "序列", in order.
#include <QTreeWidget>

#include "ZrDevicePlus/ui/MedSeq_Dlg.h"

#include "support/UiTestApp.h"

TEST(MedSeqDlg, TreeHoldsMethodThenSequence)
{
    QWidget host;
    MedSeq_Dlg dlg(&host);
    // The widget given to the constructor does not become the Qt parent; the tree is looked up
    // after CreateWnd.
    EXPECT_EQ(dlg.parentWidget(), nullptr);
    ASSERT_TRUE(dlg.CreateWnd(&host));
    // The tree's object name is its control id in decimal, which is how findChild tells it apart.
    auto* tree = dlg.findChild<QTreeWidget*>(QString::number(MedSeq_Dlg::IDC_TREE));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("方法"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("序列"));
}
