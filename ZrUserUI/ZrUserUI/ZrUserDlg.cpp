#include "ZrUserUI/ZrUserUI/ZrUserDlg.h"

#include <QTreeWidget>

ZrUserDlg::ZrUserDlg(QWidget* parent)
    : ZrDialog(1017, parent), m_pController(std::make_unique<ZrUserportController>())
{
    setWindowTitle(QStringLiteral("用户管理"));
    setFixedSize(DluSize(703, 339));
    // Only marks the place of the grid.
    auto* list = new QTreeWidget(this);
    Place(list, 1001, QRect(7, 7, 689, 325));
}

// The pane forgets the controller before the controller goes.
ZrUserDlg::~ZrUserDlg()
{
    m_pane.SetController(nullptr);
}

BOOL ZrUserDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    QWidget* list = GetDlgItem(1001);
    const QRect rect = list->geometry();
    list->hide();
    m_pane.SetController(m_pController.get());
    m_pane.CreatePaneWnd(rect, this);
    return TRUE;
}
