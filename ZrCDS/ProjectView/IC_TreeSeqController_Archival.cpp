/*
 * Fills a tree with one root item for each sequence the archive manager returns and passes the one
 * double-clicked to a callback. FillTreeCtrl stores the sequence pointer in the item's data, SeqOf
 * reads it back, and the double-click handler uses it to move the open mark and then call the
 * callback. m_hOpenItem remembers the marked item, so it must be cleared whenever the items are
 * deleted, as Reload does. InitTreeCtrl has to load the two icons before items are given an image.
 */
#include "ZrCDS/ProjectView/IC_TreeSeqController_Archival.h"

#include <QApplication>
#include <QStyle>

#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_SeqMgr_Archival.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrUI/RecourceChange/ResourceChange.h"

namespace {

constexpr int kImageRole = Qt::UserRole + 7;

// Gives null for an item without data or with an object of another type. The cast goes through
// IC_Object because FillTreeCtrl converts to that base before storing the pointer.
IC_Seq* SeqOf(CXTPTreeCtrl* tree, HTREEITEM item)
{
    auto* obj = reinterpret_cast<IC_Object*>(tree->GetItemData(item));
    if (obj == nullptr || obj->GetObjType() != IC_OBJ_SEQ)
        return nullptr;
    return static_cast<IC_Seq*>(obj);
}

}  // namespace

IC_TreeSeqController_Archival::~IC_TreeSeqController_Archival()
{
    m_cbOpenSeq = nullptr;
}

void IC_TreeSeqController_Archival::InitTreeCtrl()
{
    CTreeCtrlController::InitTreeCtrl();
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    QStyle* style = QApplication::style();
    m_images[0] = style->standardIcon(QStyle::SP_FileIcon);
    m_images[1] = style->standardIcon(QStyle::SP_DialogOpenButton);
    if (m_pTreeCtrl)
        m_pTreeCtrl->setIconSize(QSize(16, 16));
}

void IC_TreeSeqController_Archival::SetItemImage(HTREEITEM item, int image)
{
    if (item == nullptr)
        return;
    item->setData(0, kImageRole, image);
    item->setIcon(0, m_images[image]);
}

int IC_TreeSeqController_Archival::GetItemImage(HTREEITEM item)
{
    return item ? item->data(0, kImageRole).toInt() : -1;
}

void IC_TreeSeqController_Archival::FillTreeCtrl()
{
    if (m_pTreeCtrl == nullptr)
        return;
    for (IC_Seq* seq : IC_SeqMgr_Archival::GetInstance().GetSeqs()) {
        HTREEITEM item = m_pTreeCtrl->InsertItem(QString::fromStdString(seq->m_name), TVI_ROOT, TVI_LAST);
        SetItemImage(item, 0);
        m_pTreeCtrl->SetItemData(item, reinterpret_cast<DWORD_PTR>(static_cast<IC_Object*>(seq)));
    }
}

void IC_TreeSeqController_Archival::Reload()
{
    if (m_pTreeCtrl == nullptr)
        return;
    m_pTreeCtrl->setUpdatesEnabled(false);
    m_pTreeCtrl->DeleteAllItems();
    FillTreeCtrl();
    // The old handle belonged to a deleted item, so after a reload no item counts as open.
    m_hOpenItem = nullptr;
    m_pTreeCtrl->setUpdatesEnabled(true);
}

void IC_TreeSeqController_Archival::OnLButtonDblClk(UINT, QPoint point)
{
    if (m_pTreeCtrl == nullptr)
        return;
    HTREEITEM item = m_pTreeCtrl->HitTest(point);
    IC_Seq* seq = item ? SeqOf(m_pTreeCtrl, item) : nullptr;
    if (seq == nullptr)
        return;
    // A running sequence, or the one already marked, leaves the marks as they are but is still
    // handed to the callback below.
    if (!seq->IsRunning() && item != m_hOpenItem) {
        SetItemImage(item, 1);
        if (m_hOpenItem) {
            IC_Seq* previous = SeqOf(m_pTreeCtrl, m_hOpenItem);
            // The former item keeps its open image while its sequence's current task is running.
            IC_Task* task = previous ? previous->GetCurTask() : nullptr;
            if (!(task && task->IsRunning()))
                SetItemImage(m_hOpenItem, 0);
        }
        m_hOpenItem = item;
    }
    if (m_cbOpenSeq)
        m_cbOpenSeq(seq);
}

bool IC_TreeSeqController_Archival::CreateRClickMenus(QMenu& menu, QPoint point)
{
    CTreeCtrlController::CreateRClickMenus(menu, point);
    return true;
}
