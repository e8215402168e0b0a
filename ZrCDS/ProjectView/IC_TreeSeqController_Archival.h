#pragma once
// Tree of the archive database's sequences for the archive viewer: one
// item per sequence, the open one marked; a double click hands the
// sequence to the viewer.
#include <QIcon>
#include <functional>

#include "ZrUI/Tree/CTreeCtrlController.h"

class IC_Object;

class IC_TreeSeqController_Archival : public CTreeCtrlController {
public:
    IC_TreeSeqController_Archival() = default;
    ~IC_TreeSeqController_Archival() override;

    void InitTreeCtrl() override;
    void FillTreeCtrl() override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;
    bool CreateRClickMenus(QMenu& menu, QPoint point) override;

    void Reload();
    void SetCBOpenSeq(std::function<void(IC_Object*)> open) { m_cbOpenSeq = std::move(open); }

    // The item's image: 0 a sequence, 1 the open sequence.
    static int GetItemImage(HTREEITEM item);
    HTREEITEM GetOpenItem() const { return m_hOpenItem; }
    // Sets the item's image from the tree's list.
    void SetItemImage(HTREEITEM item, int image);

private:
    HTREEITEM m_hOpenItem = nullptr;
    std::function<void(IC_Object*)> m_cbOpenSeq;
    QIcon m_images[2];
};
