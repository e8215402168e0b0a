/*
 * Runs the instrument tree: instruments at the top, with filters and sequences nested below them.
 * Instrument and sequence items carry an object pointer as data, while a filter item carries none
 * and is known by its entry in m_filters, which is keyed by the item. A move makes a new item and
 * deletes the old one, so m_filters and m_hCurSeq have to follow each move and deletion. Commands
 * from the menu, a drag or a label edit check the user's right, update the object and the
 * database, and then change the tree. Callbacks tell the owner about opened sequences and changed
 * instruments.
 */
#include "ZrCDS/Instrument/ui/IC_TreeInstrumentController.h"

#include <QApplication>
#include <QFileDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QProgressDialog>
#include <QStyle>
#include <algorithm>
#include <atomic>
#include <thread>

#include "ZrCDS/Instrument/InstrumentLog.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ui/ZrInstrumentNewDlg.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_SeqArchival.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/RecourceChange/ResourceChange.h"
#include "ZrUser/ZrUser/ZrUserOperateMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

namespace {
// Holds the image index on the item beside its icon, because the index can't be read back from a
// QIcon.
constexpr int kImageRole = Qt::UserRole + 3;
// Both timers are set on the same tree control, so their ids must differ.
constexpr UINT kHoverTimer = 1;
constexpr UINT kScrollTimer = 2;
}  // namespace

// Null for a filter item too, as no data is set on it. Callers use that to tell filters from
// instruments and sequences.
IC_Object* IC_TreeInstrumentController::GetObj(HTREEITEM item) const
{
    return m_pTreeCtrl && item ? reinterpret_cast<IC_Object*>(m_pTreeCtrl->GetItemData(item)) : nullptr;
}

// The pointer leads into m_filters and is good only until the entry of this item is erased, which
// MoveToItem and DeleteItemTree do.
const tagInstrumentFilter* IC_TreeInstrumentController::GetFilter(HTREEITEM item) const
{
    auto it = m_filters.find(item);
    return it == m_filters.end() ? nullptr : &it->second;
}

// An item that was never given an image reads as 0, because an invalid QVariant converts to 0.
// Only a null item gives -1.
int IC_TreeInstrumentController::GetItemImage(HTREEITEM item) const
{
    return item ? item->data(0, kImageRole).toInt() : -1;
}

// The index is stored even when m_images has no icon for it. The item then keeps the icon it had.
void IC_TreeInstrumentController::SetItemImage(HTREEITEM item, int image)
{
    if (item == nullptr)
        return;
    item->setData(0, kImageRole, image);
    if (image >= 0 && image < static_cast<int>(m_images.size()))
        item->setIcon(0, m_images[image]);
}

// Tells the user about a refusal itself, so callers just return.
bool IC_TreeInstrumentController::Allowed(ZrModuleType module, ZrRoleRightType right)
{
    if (ZrUserRight::IsCanOperate(module, right))
        return true;
    ZrMessageBox(QStringLiteral("没有操作权限"), MB_OK);
    return false;
}

void IC_TreeInstrumentController::RecordFilter(const char* verb, const tagInstrumentFilter& filter)
{
    ZrUserOperateMgr::GetInstance()->RecordOperation(MODULE_SEQ, filter.Name, std::to_string(filter.ID),
                                                     std::string(verb) + "‘" + filter.Name + "’", "", "", "");
}

void IC_TreeInstrumentController::InitTreeCtrl()
{
    CTreeCtrlController::InitTreeCtrl();
    QStyle* style = QApplication::style();
    // SetItemImage uses the IMG_ values as positions in this list, so the two orders must agree.
    // The list must be filled before FillTreeCtrl runs, or the items get an index but no icon.
    m_images = {style->standardIcon(QStyle::SP_ComputerIcon),     style->standardIcon(QStyle::SP_FileIcon),
                style->standardIcon(QStyle::SP_DialogOpenButton), style->standardIcon(QStyle::SP_MediaPlay),
                style->standardIcon(QStyle::SP_MediaStop),        style->standardIcon(QStyle::SP_DialogApplyButton),
                style->standardIcon(QStyle::SP_DirIcon)};
}

void IC_TreeInstrumentController::FillTreeCtrl()
{
    std::vector<ZrInstrument*> instruments;
    ZrInstrumentMgr::GetInstance()->GetInstruments_Visible(instruments);
    for (ZrInstrument* instrument : instruments)
        AddMachineUI(instrument);
}

// The item keeps a bare pointer that GetObj later hands out, so the item has to go before the
// object is deleted.
HTREEITEM IC_TreeInstrumentController::AddChildObj(HTREEITEM parent, IC_Object* obj, int image, HTREEITEM after)
{
    HTREEITEM item = m_pTreeCtrl->InsertItem(QString::fromStdString(obj->m_name), parent, after);
    SetItemImage(item, image);
    m_pTreeCtrl->SetItemData(item, reinterpret_cast<DWORD_PTR>(obj));
    return item;
}

void IC_TreeInstrumentController::AddMachineUI(ZrInstrument* instrument)
{
    if (m_pTreeCtrl == nullptr || instrument == nullptr)
        return;
    HTREEITEM root = AddChildObj(TVI_ROOT, instrument, IMG_INSTRUMENT, TVI_LAST);
    m_pTreeCtrl->SetItemState(root, TVIS_BOLD, TVIS_BOLD);
    // Without an open project the instrument is still shown, only with nothing below it.
    ZrProject* project = ZrProjectMgr::GetInstance().GetCurProject();
    if (project == nullptr)
        return;
    std::map<int, tagInstrumentFilter> filters;
    std::map<int, std::vector<int>> children;
    ZrDBTool::GetInstance().GetFilterInfo(instrument->m_guid, project->m_guid, filters, children);
    std::map<int, HTREEITEM> items;
    // Parent id 0 stands for the instrument itself, so the walk starts there and hangs the
    // outermost filters under the root.
    FillFilters(0, root, filters, children, items);
    std::vector<IC_Seq*> seqs;
    project->GetSeqsByInstrument(instrument->m_guid, seqs);
    // Sorts by filter id, highest first, so ids 0, 3, 5, 3 become 5, 3, 3, 0. The stable sort
    // keeps the project's order among sequences of the same filter.
    std::stable_sort(seqs.begin(), seqs.end(), [](IC_Seq* a, IC_Seq* b) { return a->GetFilter() > b->GetFilter(); });
    for (IC_Seq* seq : seqs) {
        // A sequence whose filter id got no item, such as 0 or the id of a filter that no longer
        // exists, goes directly under the instrument.
        auto it = items.find(seq->GetFilter());
        AddChildObj(it == items.end() ? root : it->second, seq, IMG_SEQ, TVI_LAST);
    }
}

// Adds the filters below one parent depth first, so a parent item exists before its children.
// items collects the item of each id for placing the sequences afterwards.
void IC_TreeInstrumentController::FillFilters(int parentId, HTREEITEM parentItem,
                                              const std::map<int, tagInstrumentFilter>& filters,
                                              const std::map<int, std::vector<int>>& children,
                                              std::map<int, HTREEITEM>& items)
{
    auto list = children.find(parentId);
    if (list == children.end())
        return;
    for (int id : list->second) {
        auto filter = filters.find(id);
        if (filter == filters.end() || items.count(id))
            continue;   // a row that names itself or a loop as parent is shown once
        HTREEITEM item = m_pTreeCtrl->InsertItem(QString::fromStdString(filter->second.Name), parentItem);
        SetItemImage(item, IMG_FILTER);
        m_filters[item] = filter->second;
        // Entered before the recursion, so a child list that leads back to this id is skipped and
        // not followed without end.
        items[id] = item;
        FillFilters(id, item, filters, children, items);
    }
}

void IC_TreeInstrumentController::ModifyMachineUI(ZrInstrument* instrument)
{
    if (HTREEITEM item = GetInstrumentItem(instrument))
        m_pTreeCtrl->SetItemText(item, QString::fromStdString(instrument->m_name));
}

// Puts the sequence at the top, directly under the instrument. Returns true even if the instrument
// has no item in the tree.
bool IC_TreeInstrumentController::AddSeq_UI(ZrInstrument* instrument, IC_Seq* seq)
{
    if (HTREEITEM item = GetInstrumentItem(instrument))
        AddChildObj(item, seq, IMG_SEQ, TVI_FIRST);
    return true;
}

void IC_TreeInstrumentController::DeleteItemTree(HTREEITEM item)
{
    if (item == nullptr)
        return;
    // Filter entries and the current mark go with their items.
    std::vector<HTREEITEM> stack{item};
    while (!stack.empty()) {
        HTREEITEM top = stack.back();
        stack.pop_back();
        m_filters.erase(top);
        if (top == m_hCurSeq)
            m_hCurSeq = nullptr;
        for (int i = 0; i < top->childCount(); ++i)
            stack.push_back(top->child(i));
    }
    // Deleted last, since the walk above still reads the children of these items.
    m_pTreeCtrl->DeleteItem(item);
}

void IC_TreeInstrumentController::DeleteInstrument(ZrInstrument* instrument)
{
    DeleteItemTree(GetInstrumentItem(instrument));
}

void IC_TreeInstrumentController::DeleteSeq(ZrInstrument* instrument, IC_Seq* seq)
{
    DeleteItemTree(GetSeqItem(instrument, seq));
}

void IC_TreeInstrumentController::RenameSeqName(ZrInstrument* instrument, IC_Seq* seq)
{
    if (HTREEITEM item = GetSeqItem(instrument, seq))
        m_pTreeCtrl->SetItemText(item, QString::fromStdString(seq->m_name));
}

void IC_TreeInstrumentController::RefreshSeqs()
{
    if (m_pTreeCtrl == nullptr)
        return;
    m_pTreeCtrl->DeleteAllItems();
    // The keys are items that DeleteAllItems has just destroyed, and so is the current mark. Both
    // must be dropped before the tree is filled again.
    m_filters.clear();
    m_hCurSeq = nullptr;
    FillTreeCtrl();
}

// Climbs to the top-level item, so it works from a filter or sequence at any depth and from the
// instrument item itself.
ZrInstrument* IC_TreeInstrumentController::GetBelongInstrument(HTREEITEM item)
{
    if (item == nullptr)
        return nullptr;
    while (item->parent())
        item = item->parent();
    IC_Object* obj = GetObj(item);
    return obj && obj->GetObjType() == IC_OBJ_INSTRUMENT ? static_cast<ZrInstrument*>(obj) : nullptr;
}

HTREEITEM IC_TreeInstrumentController::GetInstrumentItem(ZrInstrument* instrument)
{
    if (m_pTreeCtrl == nullptr || instrument == nullptr)
        return nullptr;
    for (int i = 0; i < m_pTreeCtrl->topLevelItemCount(); ++i)
        if (GetObj(m_pTreeCtrl->topLevelItem(i)) == instrument)
            return m_pTreeCtrl->topLevelItem(i);
    return nullptr;
}

// Searches the direct children and goes down into filters only, depth first. It compares object
// pointers, so equal names don't matter.
HTREEITEM IC_TreeInstrumentController::GetSeqItem(HTREEITEM instrumentItem, IC_Seq* seq)
{
    if (instrumentItem == nullptr || seq == nullptr)
        return nullptr;
    for (int i = 0; i < instrumentItem->childCount(); ++i) {
        HTREEITEM child = instrumentItem->child(i);
        if (GetObj(child) == seq)
            return child;
        if (IsFilter(child))
            if (HTREEITEM found = GetSeqItem(child, seq))
                return found;
    }
    return nullptr;
}

HTREEITEM IC_TreeInstrumentController::GetSeqItem(ZrInstrument* instrument, IC_Seq* seq)
{
    return GetSeqItem(GetInstrumentItem(instrument), seq);
}

// Keeps sequences in falling id order by returning the item to insert after. Among ids 9, 7 and 4
// a new 5 goes after 7. TVI_FIRST is returned if the very first child is already smaller, TVI_LAST
// if none is. Filters have no object and are passed over, so they stay ahead.
HTREEITEM IC_TreeInstrumentController::GetNewSeqPosition(IC_Seq* seq, HTREEITEM parent)
{
    HTREEITEM previous = nullptr;
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        HTREEITEM child = parent->child(i);
        IC_Object* obj = GetObj(child);
        if (obj && obj->GetObjType() == IC_OBJ_SEQ && obj->m_id < seq->m_id)
            return previous ? previous : TVI_FIRST;
        previous = child;
    }
    return TVI_LAST;
}

// Keeps filters in falling id order and ahead of the sequences, because the first child that is no
// filter ends the search too. With filters 8 and 3 followed by a sequence, a moved 5 goes after 8
// and a moved 2 goes after 3.
HTREEITEM IC_TreeInstrumentController::GetNewFilterPosition(HTREEITEM filterItem, HTREEITEM parent)
{
    const tagInstrumentFilter* moving = GetFilter(filterItem);
    if (moving == nullptr || parent == nullptr)
        return TVI_LAST;
    HTREEITEM previous = nullptr;
    for (int i = 0; i < parent->childCount(); ++i) {
        HTREEITEM child = parent->child(i);
        if (child == filterItem)
            continue;
        const tagInstrumentFilter* other = GetFilter(child);
        if (other == nullptr || other->ID < moving->ID)
            return previous ? previous : TVI_FIRST;
        previous = child;
    }
    return TVI_LAST;
}

// Builds a copy of the item under the new parent and returns it, or null if there is nothing to
// move. The old item stays in the tree, and the caller must delete it with DeleteItemTree. The
// database isn't touched here; the callers store the new parent.
HTREEITEM IC_TreeInstrumentController::MoveToItem(HTREEITEM item, HTREEITEM newParent)
{
    if (item == nullptr || newParent == nullptr)
        return nullptr;
    if (IsFilter(item)) {
        HTREEITEM moved = m_pTreeCtrl->InsertItem(item->text(0), newParent, GetNewFilterPosition(item, newParent));
        SetItemImage(moved, IMG_FILTER);
        // The entry must be copied to the new item before the old one is erased. Iterators and
        // pointers to the old entry are dead from here on.
        m_filters[moved] = m_filters[item];
        m_filters.erase(item);
        while (item->childCount() > 0) {
            HTREEITEM child = item->child(0);
            MoveToItem(child, moved);
            // The deletion, not the move, shortens the child list. Without it child(0) would stay
            // the same and the loop would not end.
            DeleteItemTree(child);
        }
        if (item->isExpanded())
            m_pTreeCtrl->Expand(moved, TVE_EXPAND);
        return moved;
    }
    auto* seq = dynamic_cast<IC_Seq*>(GetObj(item));
    if (seq == nullptr)
        return nullptr;
    HTREEITEM moved = m_pTreeCtrl->InsertItem(item->text(0), newParent, GetNewSeqPosition(seq, newParent));
    SetItemImage(moved, GetItemImage(item));
    m_pTreeCtrl->SetItemData(moved, reinterpret_cast<DWORD_PTR>(seq));
    // The mark has to pass to the new item now, or deleting the old one would clear it.
    if (m_hCurSeq == item)
        m_hCurSeq = moved;
    return moved;
}

// Turns the item under the mouse into the parent that will take the dragged one: a filter or
// instrument takes it itself, a sequence stands for its own parent. Items of another instrument
// give null, so a drag can't leave its instrument.
HTREEITEM IC_TreeInstrumentController::GetMoveTo(HTREEITEM item)
{
    if (item == nullptr || GetBelongInstrument(item) != GetBelongInstrument(m_hDragItem))
        return nullptr;
    if (IsFilter(item))
        return item;
    IC_Object* obj = GetObj(item);
    if (obj && obj->GetObjType() == IC_OBJ_SEQ)
        return item->parent();
    if (obj && obj->GetObjType() == IC_OBJ_INSTRUMENT)
        return item;
    return nullptr;
}

// Looks at real ancestors only; an item doesn't belong to itself, so callers test that case apart.
bool IC_TreeInstrumentController::IsBelong(HTREEITEM item, HTREEITEM ancestor)
{
    for (HTREEITEM up = item ? item->parent() : nullptr; up; up = up->parent())
        if (up == ancestor)
            return true;
    return false;
}

UINT IC_TreeInstrumentController::CreateDragScrollTimer()
{
    return m_pTreeCtrl ? m_pTreeCtrl->SetTimer(kScrollTimer, 40) : 0;
}

UINT IC_TreeInstrumentController::CreateDragHoverTimer()
{
    return m_pTreeCtrl ? m_pTreeCtrl->SetTimer(kHoverTimer, 800) : 0;
}

// Top-level items, the instruments, stay where they are.
bool IC_TreeInstrumentController::IsDraggable(HTREEITEM item)
{
    return item && item->parent() != nullptr;
}

// A filter can't go onto itself or into its own subtree, as that would make it its own ancestor.
bool IC_TreeInstrumentController::CanDragTo(HTREEITEM item)
{
    return GetMoveTo(item) != nullptr && item != m_hDragItem && !IsBelong(item, m_hDragItem);
}

void IC_TreeInstrumentController::BeforeDrag()
{
    ZrInstrument* mine = GetBelongInstrument(m_hDragItem);
    // Drops on other instruments are refused, so those are folded away to bring the possible
    // targets closer together.
    for (int i = 0; i < m_pTreeCtrl->topLevelItemCount(); ++i) {
        HTREEITEM root = m_pTreeCtrl->topLevelItem(i);
        if (GetObj(root) != mine)
            m_pTreeCtrl->Expand(root, TVE_COLLAPSE);
    }
    m_pTreeCtrl->SelectItem(m_hDragItem);
}

void IC_TreeInstrumentController::EndDrag()
{
    CTreeCtrlController::EndDrag();
    HTREEITEM dragged = m_hDragItem;
    // The tests below use the resolved parent, not the item under the mouse. Dropping a sequence
    // on a neighbour in the same filter gives the parent it already has, and nothing is changed.
    HTREEITEM target = GetMoveTo(m_hDropItem);
    if (dragged == nullptr || target == nullptr || target == dragged->parent() || target == dragged ||
        IsBelong(target, dragged))
        return;
    if (!Allowed(MODULE_SEQ, RIGHT_MODIFY))
        return;
    const tagInstrumentFilter* to = GetFilter(target);
    // 0 is stored for an item placed directly under the instrument.
    const int parentId = to ? to->ID : 0;
    if (auto it = m_filters.find(dragged); it != m_filters.end()) {
        // Object and database are updated before the tree, while the iterator is still valid:
        // MoveToItem erases this entry.
        it->second.ParentID = parentId;
        ZrDBTool::GetInstance().UpdateFilterParentID(it->second);
        RecordFilter("移动筛选器", it->second);
    } else if (auto* seq = dynamic_cast<IC_Seq*>(GetObj(dragged))) {
        seq->SetFilter(parentId);
        ZrDBTool::GetInstance().UpdateSeqFilter(seq, parentId);
    } else {
        return;
    }
    MoveToItem(dragged, target);
    DeleteItemTree(dragged);
    // The dragged item has just been deleted, so the handle to it must not be kept.
    m_hDragItem = m_hDropItem = nullptr;
    m_pTreeCtrl->Expand(target, TVE_EXPAND);
}

bool IC_TreeInstrumentController::CreateRClickMenus(QMenu& menu, QPoint point)
{
    if (!CTreeCtrlController::CreateRClickMenus(menu, point))
        return false;
    HTREEITEM item = m_pTreeCtrl->HitTest(point);
    IC_Object* obj = GetObj(item);
    // Ties a caption to a member function, which gets the clicked item when the entry is chosen.
    auto add = [&](const char* caption, bool (IC_TreeInstrumentController::*command)(HTREEITEM)) {
        AppendMenuItem(menu, QString::fromUtf8(caption), [this, command](HTREEITEM i) { return (this->*command)(i); });
    };
    if (obj && obj->GetObjType() == IC_OBJ_SEQ) {
        add("修改序列", &IC_TreeInstrumentController::ModifySeq);
        add("导出序列", &IC_TreeInstrumentController::ExportSeq);
        add("导入txt", &IC_TreeInstrumentController::ImportTxt);
    } else if (obj && obj->GetObjType() == IC_OBJ_INSTRUMENT) {
        add("新建序列", &IC_TreeInstrumentController::CreateSeq);
        add("新建筛选器", &IC_TreeInstrumentController::AddFilter);
    } else if (obj == nullptr && IsFilter(item)) {
        add("新建序列", &IC_TreeInstrumentController::CreateSeq);
        add("新建筛选器", &IC_TreeInstrumentController::AddFilter);
        add("删除筛选器", &IC_TreeInstrumentController::DeleteFilter);
        add("重命名筛选器", &IC_TreeInstrumentController::RenameItem);
    }
    return true;
}

// Checks what a new sequence or filter needs: an instrument, an open project and the right to add.
// The outputs may be used only after true. A missing instrument fails silently, while the other
// two cases show a message.
bool IC_TreeInstrumentController::PlaceOfNew(HTREEITEM item, ZrInstrument*& instrument, ZrProject*& project)
{
    instrument = GetBelongInstrument(item);
    if (instrument == nullptr)
        return false;
    project = ZrProjectMgr::GetInstance().GetCurProject();
    if (project == nullptr) {
        ZrMessageBox(QStringLiteral("请先创建工程"), MB_OK);
        return false;
    }
    return Allowed(MODULE_SEQ, RIGHT_ADD);
}

bool IC_TreeInstrumentController::CreateSeq(HTREEITEM item)
{
    ZrInstrument* instrument = nullptr;
    ZrProject* project = nullptr;
    if (!PlaceOfNew(item, instrument, project))
        return false;
    if (!m_seqDialog) {
        INSTRLOG(WARNING) << "没有序列对话框，不能新建序列";
        return false;
    }
    // Owned here until AddSeq is called: a cancelled dialog deletes it, and after AddSeq the
    // project is in charge of it.
    auto* seq = new IC_Seq(project);
    seq->InstrumentGuid = instrument->m_guid;
    seq->m_name = QString::fromStdWString(project->GetNewSeqName()).toStdString();
    // An instrument without an AS sub-device gets a passive sequence, one with it an active one.
    seq->Mode = instrument->GetSubDeviceAS() == nullptr ? IC_Seq::SEQ_PASSIVE : IC_Seq::SEQ_ACTIVE;
    bool ok = false;
    {
        // The inner block ends the resource change as soon as the dialog is closed, before the
        // project and the tree are touched.
        ResourceChange change(QStringLiteral("ZrCDS.dll"));
        ok = m_seqDialog(seq, OPEN_NEW);
    }
    if (!ok) {
        delete seq;
        return true;
    }
    if (project->AddSeq(seq) == nullptr)
        return true;   // the project deleted it and logged why
    // Set only once the project has taken the sequence. Under the instrument itself there is no
    // filter, and nothing more is written.
    const tagInstrumentFilter* filter = GetFilter(item);
    if (filter) {
        seq->SetFilter(filter->ID);
        ZrDBTool::GetInstance().UpdateSeqFilter(seq, filter->ID);
    }
    AddChildObj(item, seq, IMG_SEQ, GetNewSeqPosition(seq, item));
    m_pTreeCtrl->Expand(item, TVE_EXPAND);
    if (m_cbOpenSeq)
        m_cbOpenSeq(seq);
    return true;
}

bool IC_TreeInstrumentController::ModifySeq(HTREEITEM item)
{
    auto* seq = dynamic_cast<IC_Seq*>(GetObj(item));
    if (seq == nullptr)
        return false;
    if (m_seqDialog) {
        ResourceChange change(QStringLiteral("ZrCDS.dll"));
        m_seqDialog(seq, OPEN_MODIFY);
    }
    return true;
}

bool IC_TreeInstrumentController::ExportSeq(HTREEITEM item)
{
    auto* seq = dynamic_cast<IC_Seq*>(GetObj(item));
    if (seq == nullptr)
        return false;
    const QString path = QFileDialog::getSaveFileName(m_pTreeCtrl, QString(), QString::fromStdString(seq->m_name),
                                                      QStringLiteral("*.seq"));
    if (!path.isEmpty())
        IC_SeqArchival::GetInstance().Export(path.toStdString(), seq);
    return true;
}

bool IC_TreeInstrumentController::ImportTxt(HTREEITEM item)
{
    auto* seq = dynamic_cast<IC_Seq*>(GetObj(item));
    if (seq == nullptr)
        return false;
    const QStringList files = QFileDialog::getOpenFileNames(m_pTreeCtrl, QString(), QString(),
                                                            QStringLiteral("文本文件(*.txt)"));
    std::vector<std::string> paths;
    for (const QString& f : files)
        paths.push_back(f.toStdString());
    // No file chosen or the dialog cancelled; the command still counts as handled.
    if (paths.empty())
        return true;

    // Reading, storing and integrating run on a worker; this thread keeps
    // the window painted under a modal progress dialog. The worker only
    // posts to this thread and never waits on it.
    QProgressDialog progress(QStringLiteral("正在导入…"), QStringLiteral("取消"), 0, 100, m_pTreeCtrl);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    // With the defaults, reaching 100 would reset and hide the dialog, although the worker may
    // still have work to do.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // Written by this thread when the user cancels and read by the worker, so it has to be atomic.
    std::atomic<bool> cancelled{false};
    QObject::connect(&progress, &QProgressDialog::canceled, [&cancelled] { cancelled = true; });
    QEventLoop loop;
    std::string message;
    bool ok = true;
    // The worker uses these locals by reference, so it must be joined before they go out of scope.
    // ok and message need no lock, because they are read only after the join.
    std::thread worker([&] {
        ok = seq->ImportTest(paths, &message, [&](size_t file, int percent) {
            // file counts from 0, so the first of three files shows as 1/3.
            const QString label = QStringLiteral("正在导入 %1/%2 …").arg(file + 1).arg(paths.size());
            // Widgets may be touched only on their own thread, so the update is queued to it. The
            // label is captured by value because the callback has returned by the time the update
            // runs.
            QMetaObject::invokeMethod(
                &progress, [&progress, label, percent] {
                    // Updates queued before the user cancelled may arrive afterwards and are
                    // dropped.
                    if (progress.wasCanceled())
                        return;
                    progress.setLabelText(label);
                    progress.setValue(percent);
                },
                Qt::QueuedConnection);
            return !cancelled.load();
        });
        // Must be queued: if the worker finishes before exec starts, a direct quit would be lost
        // and the loop would wait forever. A queued one is kept until the loop runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    progress.show();
    loop.exec();
    worker.join();
    progress.close();
    if (!ok)
        ZrMessageBox(QStringLiteral("部分文件无法读取\n") + QString::fromStdString(message), MB_OK);
    return true;
}

bool IC_TreeInstrumentController::AddFilter(HTREEITEM item)
{
    ZrInstrument* instrument = nullptr;
    ZrProject* project = nullptr;
    if (!PlaceOfNew(item, instrument, project))
        return false;
    // The new filter starts with a fixed name, is stored and shown at once, and then opens for
    // editing. Giving up the edit therefore leaves a filter named NewFilter.
    tagInstrumentFilter filter;
    filter.Name = "NewFilter";
    const tagInstrumentFilter* parent = GetFilter(item);
    filter.ParentID = parent ? parent->ID : 0;
    ZrDBTool::GetInstance().AddFilter(instrument->m_guid, project->m_guid, filter);
    RecordFilter("新建筛选器", filter);
    HTREEITEM added = m_pTreeCtrl->InsertItem(QStringLiteral("NewFilter"), item, TVI_FIRST);
    SetItemImage(added, IMG_FILTER);
    m_pTreeCtrl->Expand(item, TVE_EXPAND);
    // Has to be entered before RenameItem, because the label edit methods refuse an item that
    // isn't known as a filter.
    m_filters[added] = filter;
    RenameItem(added);
    return true;
}

bool IC_TreeInstrumentController::RenameItem(HTREEITEM item)
{
    if (m_pTreeCtrl && item) {
        m_pTreeCtrl->SelectItem(item);
        m_pTreeCtrl->editItem(item);
    }
    return true;
}

// Allows in-place editing of filters only; instruments and sequences carry an object and are
// refused.
bool IC_TreeInstrumentController::BeginlabeleditTreeCtrl(HTREEITEM item)
{
    if (GetObj(item) != nullptr || !IsFilter(item))
        return false;
    // The edit field opens after this answer: limit it then.
    QMetaObject::invokeMethod(
        m_pTreeCtrl,
        [tree = m_pTreeCtrl] {
            for (QLineEdit* edit : tree->findChildren<QLineEdit*>())
                edit->setMaxLength(kLabelLimit);
        },
        Qt::QueuedConnection);
    return true;
}

bool IC_TreeInstrumentController::EndlabeleditTreeCtrl(HTREEITEM item, QString text)
{
    if (GetObj(item) != nullptr)
        return false;   // instruments and sequences are not renamed here
    auto it = m_filters.find(item);
    if (it == m_filters.end())
        return false;
    if (!Allowed(MODULE_SEQ, RIGHT_MODIFY))
        return false;
    // Cut again here, because the limit on the edit field is set by a queued call and this method
    // shouldn't rely on it.
    text.truncate(kLabelLimit);
    CTreeCtrlController::EndlabeleditTreeCtrl(item, text);
    // The entry must have the new name first, since both the database update and the operation
    // record take it from there.
    it->second.Name = text.toStdString();
    ZrDBTool::GetInstance().UpdateFilterName(it->second);
    RecordFilter("重命名筛选器", it->second);
    return true;
}

// Deletes the filter but keeps its contents, which move up one level. If filter 7 lies in filter
// 3, its children get parent 3; if it lies directly under the instrument, they get 0.
bool IC_TreeInstrumentController::DeleteFilter(HTREEITEM item)
{
    auto it = m_filters.find(item);
    if (it == m_filters.end())
        return false;
    if (!Allowed(MODULE_SEQ, RIGHT_DELETE))
        return false;
    if (ZrMessageBox(nullptr, QStringLiteral("确定要删除吗？"), QString(), MB_OKCANCEL) != IDOK)
        return false;
    HTREEITEM parent = item->parent();
    const tagInstrumentFilter* up = GetFilter(parent);
    const int parentId = up ? up->ID : 0;
    while (item->childCount() > 0) {
        HTREEITEM child = item->child(0);
        if (auto f = m_filters.find(child); f != m_filters.end()) {
            // Stored before MoveToItem, which erases the child's entry and leaves f invalid.
            f->second.ParentID = parentId;
            ZrDBTool::GetInstance().UpdateFilterParentID(f->second);
        } else if (auto* seq = dynamic_cast<IC_Seq*>(GetObj(child))) {
            seq->SetFilter(parentId);
            ZrDBTool::GetInstance().UpdateSeqFilter(seq, parentId);
        }
        MoveToItem(child, parent);
        DeleteItemTree(child);
    }
    const tagInstrumentFilter filter = it->second;
    // The row goes only after the children have been given their new parent, so none of them is
    // left naming a deleted filter.
    ZrDBTool::GetInstance().DeleteFilter(filter.ID);
    RecordFilter("删除筛选器", filter);
    DeleteItemTree(item);
    return true;
}

bool IC_TreeInstrumentController::AddInstrument(HTREEITEM)
{
    ZrInstrumentMgr* mgr = ZrInstrumentMgr::GetInstance();
    // Checked before an instrument is created. The message spells the number out, so it has to be
    // changed together with kMaxInstruments.
    if (mgr->GetCount() >= kMaxInstruments) {
        ZrMessageBox(QStringLiteral("最多只能添加10台仪器！"), MB_OK);
        return false;
    }
    if (!Allowed(MODULE_INSTRUMENT, RIGHT_ADD))
        return false;
    // Belongs to this method until the manager takes it over, so cancelling the dialog must delete
    // it.
    ZrInstrument* instrument = mgr->CreateInstrument();
    int answer = IDCANCEL;
    {
        ResourceChange change(QStringLiteral("ZrCDS.dll"));
        ZrInstrumentNewDlg dlg(instrument, OPEN_NEW);
        answer = dlg.DoModal();
    }
    if (answer == IDCANCEL) {
        delete instrument;
        return false;
    }
    mgr->AddInstrument(instrument);
    // The channel settings chosen in the dialog are kept with the devices.
    for (ZrDevice* device : instrument->GetDevices())
        if (!device->IsProxy())
            device->WriteConfig_Sql();
    AddMachineUI(instrument);
    // The number says what happened: 1 for added, 2 for modified, 0 for a cancelled change and 3
    // for a request to open.
    if (m_cbMachine)
        m_cbMachine(instrument, 1);
    return true;
}

bool IC_TreeInstrumentController::ModifyMachine2(ZrInstrument* instrument)
{
    if (instrument == nullptr)
        return false;
    // Must come before anything is closed, since the devices of a running instrument are in use.
    if (instrument->IsRunning()) {
        ZrMessageBox(QStringLiteral("仪器正在运行，请停止。"), MB_OK);
        return false;
    }
    if (!Allowed(MODULE_INSTRUMENT, RIGHT_MODIFY))
        return false;
    // Called while the devices are still open, so the owner can let go of the instrument before
    // CloseDevice.
    if (m_cbBefore)
        m_cbBefore(instrument);
    instrument->CloseDevice();
    int answer = IDCANCEL;
    bool renamed = false;
    {
        ResourceChange change(QStringLiteral("ZrCDS.dll"));
        ZrInstrumentNewDlg dlg(instrument, OPEN_MODIFY);
        answer = dlg.DoModal();
        // Asked inside the block, as the dialog is gone after it.
        renamed = dlg.IsNameChanged();
    }
    if (answer == IDCANCEL) {
        // Even a cancelled change is reported, because the owner was told beforehand and the
        // devices have been closed in the meantime.
        if (m_cbMachine)
            m_cbMachine(instrument, 0);
        return false;
    }
    if (renamed)
        ModifyMachineUI(instrument);
    if (m_cbMachine)
        m_cbMachine(instrument, 2);
    return true;
}

// Returns true for any instrument item, even if ModifyMachine2 refused or was cancelled: it tells
// that the command applied, not that something changed.
bool IC_TreeInstrumentController::ModifyMachine(HTREEITEM item)
{
    auto* instrument = dynamic_cast<ZrInstrument*>(GetObj(item));
    if (instrument == nullptr)
        return false;
    ModifyMachine2(instrument);
    return true;
}

bool IC_TreeInstrumentController::OpenMachine(HTREEITEM item)
{
    IC_Object* obj = GetObj(item);
    if (obj == nullptr)
        return false;
    if (m_cbMachine)
        m_cbMachine(static_cast<ZrInstrument*>(obj), 3);
    return true;
}

bool IC_TreeInstrumentController::ViewMachine(ZrInstrument* instrument)
{
    ResourceChange change(QStringLiteral("ZrCDS.dll"));
    ZrInstrumentNewDlg dlg(instrument, OPEN_VIEW);
    dlg.DoModal();
    return true;
}

void IC_TreeInstrumentController::StartSeq(IC_Seq* seq)
{
    MarkSeq(seq, IMG_RUNNING, IMG_RUNNING);
}

void IC_TreeInstrumentController::StopSeq(IC_Seq* seq)
{
    // The sequence keeps a stopped image, while the instrument goes back to its normal one.
    MarkSeq(seq, IMG_STOPPED, IMG_INSTRUMENT);
}

void IC_TreeInstrumentController::FinishSeq(IC_Seq* seq)
{
    MarkSeq(seq, IMG_FINISHED, IMG_INSTRUMENT);
}

// Finds the instrument by the guid kept in the sequence, then both items. If either is missing,
// neither image changes, so the two can't disagree.
void IC_TreeInstrumentController::MarkSeq(IC_Seq* seq, int seqImage, int instrumentImage)
{
    ZrInstrument* instrument = seq ? ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(seq->InstrumentGuid) : nullptr;
    HTREEITEM root = GetInstrumentItem(instrument);
    HTREEITEM item = GetSeqItem(root, seq);
    if (root == nullptr || item == nullptr)
        return;
    SetItemImage(item, seqImage);
    SetItemImage(root, instrumentImage);
}

void IC_TreeInstrumentController::UnmarkCurSeq()
{
    if (m_hCurSeq == nullptr)
        return;
    auto* seq = dynamic_cast<IC_Seq*>(GetObj(m_hCurSeq));
    // A running sequence keeps its running image when it stops being the current one; otherwise
    // the plain sequence image comes back.
    if (seq == nullptr || !seq->IsRunning())
        SetItemImage(m_hCurSeq, IMG_SEQ);
}

void IC_TreeInstrumentController::SetCurSeq(HTREEITEM item)
{
    if (item == nullptr || item == m_hCurSeq)
        return;
    SetItemImage(item, IMG_CURRENT);
    // Works on the old item, so it must run before m_hCurSeq is replaced. Choosing the current
    // item again returns early above, or its new mark would be removed here.
    UnmarkCurSeq();
    m_hCurSeq = item;
}

void IC_TreeInstrumentController::ClearCurSeq()
{
    UnmarkCurSeq();
    m_hCurSeq = nullptr;
}

void IC_TreeInstrumentController::OnLButtonDblClk(UINT, QPoint point)
{
    if (m_pTreeCtrl == nullptr)
        return;
    HTREEITEM item = m_pTreeCtrl->HitTest(point);
    auto* seq = dynamic_cast<IC_Seq*>(GetObj(item));
    if (seq == nullptr)
        return;
    // A running sequence is opened too, but it doesn't become the current one, as that would
    // replace its running image.
    if (!seq->IsRunning())
        SetCurSeq(item);
    if (m_cbOpenSeq)
        m_cbOpenSeq(seq);
}
