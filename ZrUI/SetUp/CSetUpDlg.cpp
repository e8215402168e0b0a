/*
 * Runs a wizard whose buttons step through the pages of m_panes while a disabled tree follows.
 * BuildTemplate places a tree and a frame that only mark positions; OnInitDialog creates the real
 * panes at their geometry and hides them. Pages come in through AddSubDlg, SetActive starts at key
 * 0, and each step hands the current key to the tree controller.
 */
#include "ZrUI/SetUp/CSetUpDlg.h"

#include <QFrame>
#include <QPushButton>
#include <QTreeWidget>

CSetUpDlg::CSetUpDlg(QWidget*) : ZrDialog(2001, nullptr)
{
    BuildTemplate();
}

CSetUpDlg::CSetUpDlg(UINT, QWidget* parent) : ZrDialog(2001, parent)
{
    BuildTemplate();
}

CSetUpDlg::~CSetUpDlg()
{
    // The tree pane is a member and outlives this body, so it must let go of the controller before
    // the delete.
    m_treePane.SetController(nullptr);
    delete m_pTreeController;
}

void CSetUpDlg::BuildTemplate()
{
    resize(DluSize(554, 317));
    auto* tree = new QTreeWidget(this);
    Place(tree, 1037, QRect(10, 10, 160, 278));
    auto* frame = new QFrame(this);
    Place(frame, 1038, QRect(184, 10, 361, 274));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    Place(line, 1045, QRect(184, 287, 361, 1));
    m_prev = AddButton(1001, QStringLiteral("上一步"), QRect(260, 295, 50, 14));
    m_next = AddButton(1028, QStringLiteral("下一步"), QRect(319, 295, 50, 14));
    QPushButton* ok = AddButton(1, QStringLiteral("完成"), QRect(396, 295, 50, 14), true);
    QPushButton* cancel = AddButton(2, QStringLiteral("取消"), QRect(459, 295, 50, 14));
    connect(m_prev, &QPushButton::clicked, this, [this] { OnPrevStep(); });
    connect(m_next, &QPushButton::clicked, this, [this] { OnNextStep(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CTreeCtrlController* CSetUpDlg::CreateTreeController()
{
    return new CTreeCtrlController;
}

BOOL CSetUpDlg::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    QWidget* frame = GetDlgItem(1038);
    m_panes.CreatePaneWnd(frame->geometry(), this);
    frame->hide();

    // Called here and not in the constructor, where a derived class's override would not be
    // reached.
    m_pTreeController = CreateTreeController();
    m_treePane.SetController(m_pTreeController);
    QWidget* tree = GetDlgItem(1037);
    m_treePane.CreatePaneWnd(tree->geometry(), this);
    m_treePane.setEnabled(false);
    tree->hide();

    m_prev->setEnabled(false);
    return TRUE;
}

void CSetUpDlg::AddSubDlg(int key, CSubDlgBase* page)
{
    m_panes.AddPage(key, page);
}

void CSetUpDlg::SetActive(int)
{
    m_panes.ShowPane(0);
    if (m_pTreeController)
        m_pTreeController->SetActive(0);
}

void CSetUpDlg::OnNextStep()
{
    // False means no page follows the one now shown; a page refused by Check answers true and
    // leaves the button enabled.
    if (!m_panes.NextPane())
        m_next->setEnabled(false);
    m_prev->setEnabled(true);
    if (m_pTreeController)
        m_pTreeController->SetActive(m_panes.GetCurrentKey());
}

void CSetUpDlg::OnPrevStep()
{
    if (!m_panes.PrevPane())
        m_prev->setEnabled(false);
    m_next->setEnabled(true);
    if (m_pTreeController)
        m_pTreeController->SetActive(m_panes.GetCurrentKey());
}

void CSetUpDlg::OnOk()
{
    // Pages never shown are not asked, so the wizard can end early; a refusal by a shown page
    // keeps it open.
    if (m_panes.FinishAll())
        EndDialog(1);
}
