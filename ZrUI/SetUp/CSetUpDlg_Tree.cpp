/*
 * Shows settings pages chosen from a tree. AddOnePageItem collects pages and titles, OnInitDialog
 * turns the titles into tree items in key order, and a change of the current item leads through
 * OnSelChangedTree to the page with that item's key. Apply commits the page on view and leaves the
 * dialog open, while OK finishes every page shown so far and closes if none refuses.
 */
#include "ZrUI/SetUp/CSetUpDlg_Tree.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include "ZrUI/Theme/ZrGdiMgr.h"

CSetUpDlg_Tree::CSetUpDlg_Tree(QWidget* parent) : ZrDialog(1007, parent)
{
    BuildTemplate();
}

CSetUpDlg_Tree::CSetUpDlg_Tree(UINT templateId, QWidget* parent) : ZrDialog(static_cast<int>(templateId), parent)
{
    BuildTemplate();
}

void CSetUpDlg_Tree::BuildTemplate()
{
    resize(DluSize(613, 299));
    Place(&m_tree, 1037, QRect(10, 10, 164, 278));
    auto* frame = new QFrame(this);
    Place(frame, 1038, QRect(187, 10, 312, 278));
    QPushButton* ok = AddButton(1, QStringLiteral("确定"), QRect(547, 113, 50, 14), true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(&m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now, QTreeWidgetItem*) { OnSelChangedTree(now); });
}

void CSetUpDlg_Tree::AddOnePageItem(int key, const QString& title, CSubDlgBase* page)
{
    // Both maps take the same key, which later joins the tree item to its page. The tree is filled
    // once, in OnInitDialog, so a title added after that gets no item.
    m_panes.AddPage(key, page);
    m_titles[key] = title;
}

void CSetUpDlg_Tree::CreateWnd(QWidget* parent)
{
    CreateModeless(parent, true);
}

BOOL CSetUpDlg_Tree::OnInitDialog()
{
    ZrDialog::OnInitDialog();
    QWidget* frame = GetDlgItem(1038);
    m_panes.CreatePaneWnd(frame->geometry(), this);
    frame->hide();
    HTREEITEM first = nullptr;
    for (const auto& [key, title] : m_titles) {
        HTREEITEM item = m_tree.InsertItem(title);
        m_tree.SetItemData(item, static_cast<DWORD_PTR>(key));
        if (!first)
            first = item;
    }
    if (first) {
        m_tree.SelectItem(first);
        // If the selection signal has already shown this page, ShowPane finds it current and
        // returns at once.
        m_panes.ShowPane(static_cast<int>(m_tree.GetItemData(first)));
    }
    return TRUE;
}

void CSetUpDlg_Tree::OnSelChangedTree(QTreeWidgetItem* item)
{
    // When the tree has no current item, the page on view stays.
    if (item)
        m_panes.ShowPane(static_cast<int>(m_tree.GetItemData(item)));
}

void CSetUpDlg_Tree::OnOK()
{
    if (m_panes.FinishAll())
        EndDialog(1);
}

void CSetUpDlg_Tree::OnClickApply()
{
    CSubDlgBase* page = m_panes.GetCurrent();
    if (!page)
        return;
    if (page->Check())
        page->Done();
}

void CSetUpDlg_Tree::OnBnClickedCancel()
{
    OnCancel();
}

void CSetUpDlg_Tree::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    // Left to QDialog, Escape would reject the dialog and Enter would click its default button.
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->accept();   // swallowed: the dialog never ends on these keys
        return;
    default:
        ZrDialog::keyPressEvent(e);
    }
}

void CSetUpDlg_Tree::LayoutControls()
{
    // The tree grows with the height, the page area with both, OK follows
    // the right edge at half the height.
    const QSize base = DluSize(613, 299);
    // With the window 100 wider and 60 higher than the base size, the tree grows by 60 in height,
    // the page area by 100 and 60, and OK moves 100 right and 30 down.
    const int dx = width() - base.width();
    const int dy = height() - base.height();
    m_tree.setGeometry(QRect(DluRect(10, 10, 164, 278).topLeft(), DluSize(164, 278) + QSize(0, dy)));
    const QRect area(DluRect(187, 10, 312, 278).topLeft(), DluSize(312, 278) + QSize(dx, dy));
    if (QWidget* frame = GetDlgItem(1038))
        frame->setGeometry(area);
    if (QWidget* ok = GetDlgItem(1))
        ok->move(DluRect(547, 113, 50, 14).topLeft() + QPoint(dx, dy / 2));
    // A resize can come before OnInitDialog has made the pane a child of this dialog; the pane is
    // then left alone.
    if (m_panes.parentWidget() == this)
        m_panes.setGeometry(area);
}

void CSetUpDlg_Tree::resizeEvent(QResizeEvent* e)
{
    ZrDialog::resizeEvent(e);
    LayoutControls();
}

void CSetUpDlg_Tree::paintEvent(QPaintEvent* e)
{
    ZrDialog::paintEvent(e);
    QPainter p(this);
    // The fill covers whatever the base class painted; child widgets draw afterwards, on top of
    // it.
    p.fillRect(rect(), ZrGdiMgr::GetInstance().GetBrushWhite());
}
