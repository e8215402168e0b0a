/*
 * Joins a check list widget to a controller that fills it. The pane holds the list by value and
 * lends its address to the controller, which it does not own. SetController has to come before
 * CreatePaneWnd, because creation is what runs InitList and FillList; later refills go through
 * ReFlush.
 */
#include "ZrUI/CheckList/CCheckListPane.h"

#include <QResizeEvent>

CXTPCheckListBox::CXTPCheckListBox(QWidget* parent) : QListWidget(parent) {}

int CXTPCheckListBox::AddString(const QString& text)
{
    auto* item = new QListWidgetItem(text, this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return count() - 1;
}

int CXTPCheckListBox::GetCheck(int index) const
{
    // An index outside the list gives a null item, which reads as unchecked.
    QListWidgetItem* it = item(index);
    return it && it->checkState() == Qt::Checked ? 1 : 0;
}

void CXTPCheckListBox::SetCheck(int index, int check)
{
    if (QListWidgetItem* it = item(index))
        it->setCheckState(check ? Qt::Checked : Qt::Unchecked);
}

QString CXTPCheckListBox::GetText(int index) const
{
    QListWidgetItem* it = item(index);
    return it ? it->text() : QString();
}

bool CCheckListController::InitList()
{
    if (m_pCheckList)
        m_pCheckList->SetListStyle(1);
    return true;
}

void CCheckListController::ReFlush()
{
    if (m_pCheckList)
        m_pCheckList->ResetContent();
    InitList();
    FillList();
}

CCheckListPane::CCheckListPane() : CPaneWnd(QStringLiteral("PaneWnd"))
{
    m_checkList.hide();
}

void CCheckListPane::SetController(CCheckListController* controller)
{
    m_pController = controller;
    if (controller)
        controller->SetCheckListCtrl(&m_checkList);
}

int CCheckListPane::CreatePaneWnd(const QRect& rect, QWidget* parent)
{
    if (!CPaneWnd::CreatePaneWnd(rect, parent))
        return 0;
    // The list is both a member and a Qt child. Members are destroyed before the QWidget base, so
    // it leaves the child list before Qt deletes what remains there.
    m_checkList.setParent(this);
    m_checkList.setObjectName(QStringLiteral("1015"));
    m_checkList.setGeometry(QRect(QPoint(0, 0), size()));
    m_checkList.show();
    if (m_pController) {
        m_pController->InitList();
        m_pController->FillList();
    }
    m_checkList.setGeometry(QRect(QPoint(0, 0), size()));
    return 1;
}

void CCheckListPane::Resize(int cx, int cy)
{
    // Until CreatePaneWnd adopts the list, sizes are ignored.
    if (m_checkList.parentWidget() == this)
        m_checkList.setGeometry(0, 0, cx, cy);
}

void CCheckListPane::resizeEvent(QResizeEvent* e)
{
    CPaneWnd::resizeEvent(e);
    Resize(e->size().width(), e->size().height());
}
