/*
 * Shows the device models an instrument can still take, as a tree of category items with optional
 * group items, devices and their proxies below. What an item is follows from its data: a marked
 * group id, a device pointer, or 0 for a category. FillTreeCtrl must insert the categories first,
 * because the fillers and AddUnSelDeviceObj hang their items under the handles kept in
 * m_hCategories. The selection controller supplies the devices the instrument already has, and
 * SelChanged passes a chosen device on to the callback.
 */
#include "ZrCDS/Instrument/ui/IC_TreeAllDeviceController.h"

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ui/IC_TreeSelDeviceController.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceManager.h"
#include "ZrDevicePlus/ZrDevice_Proxy.h"

namespace {
// Group items carry their group id with this mark, so they never look like
// a device pointer.
constexpr DWORD_PTR kGroupMark = DWORD_PTR(1) << 62;
// Indexed by the Category enum, so the order here must follow it. The bytes must be UTF-8, as
// FillTreeCtrl reads them with fromUtf8.
const char* const kCategories[IC_TreeAllDeviceController::CATEGORY_COUNT] = {
    "液相色谱仪", "自动进样器", "外置淋洗液发生器", "检测器", "泵", "代理仪器"};
}  // namespace

ZrDevice* IC_TreeAllDeviceController::DeviceOf(HTREEITEM item) const
{
    // A category item is given no data and reads as 0. Both it and a marked group id must be ruled
    // out before the cast, or a number would be used as a pointer.
    const DWORD_PTR data = m_pTreeCtrl ? m_pTreeCtrl->GetItemData(item) : 0;
    if (data == 0 || (data & kGroupMark))
        return nullptr;
    return reinterpret_cast<ZrDevice*>(data);
}

bool IC_TreeAllDeviceController::IsGroupItem(HTREEITEM item) const
{
    return m_pTreeCtrl && (m_pTreeCtrl->GetItemData(item) & kGroupMark) != 0;
}

void IC_TreeAllDeviceController::FillTreeCtrl()
{
    if (m_pTreeCtrl == nullptr)
        return;
    for (int i = 0; i < CATEGORY_COUNT; ++i)
        m_hCategories[i] = m_pTreeCtrl->InsertItem(QString::fromUtf8(kCategories[i]));
    _FillLiquid();
    _FillAS();
    _FillEluent();
    _FillDetector();
    _FillPump();
    _FillProxySource();
    for (HTREEITEM category : m_hCategories)
        m_pTreeCtrl->Expand(category, TVE_EXPAND);
}

void IC_TreeAllDeviceController::FillCategory(int machineType, HTREEITEM category)
{
    // Stays empty without a selection controller, so nothing counts as already taken.
    std::vector<ZrDevice*> have;
    if (m_pSelection)
        have = m_pSelection->GetWorkDevices();
    _FillOjbects(ZrDeviceManager::GetInstance()->GetDevicesByMachineType(static_cast<ZrMachineType>(machineType), have),
                 category);
}

void IC_TreeAllDeviceController::_FillLiquid() { FillCategory(16, m_hCategories[LIQUID]); }
void IC_TreeAllDeviceController::_FillAS() { FillCategory(32, m_hCategories[AS]); }
void IC_TreeAllDeviceController::_FillEluent() { FillCategory(20, m_hCategories[ELUENT]); }
void IC_TreeAllDeviceController::_FillDetector() { FillCategory(18, m_hCategories[DETECTOR]); }
void IC_TreeAllDeviceController::_FillPump() { FillCategory(22, m_hCategories[PUMP]); }

void IC_TreeAllDeviceController::_FillProxySource()
{
    // The shared sources none of this instrument's proxies uses.
    std::vector<ZrDevice*> used;
    if (m_pSelection)
        for (ZrDevice* device : m_pSelection->GetWorkDevices())
            if (device->IsProxy() && device->GetSource())
                used.push_back(device->GetSource());
    // Sources are matched by guid, not by address. With sources A and B and a proxy of this
    // instrument on A, only B is listed.
    for (ZrDevice* source : ZrInstrumentMgr::GetInstance()->GetSources()) {
        bool mine = false;
        for (ZrDevice* u : used)
            mine = mine || u->m_guid == source->m_guid;
        if (!mine)
            _FillObject(source, m_hCategories[PROXY_SOURCE]);
    }
}

void IC_TreeAllDeviceController::_FillOjbects(const std::vector<ZrDevice*>& devices, HTREEITEM category)
{
    for (ZrDevice* device : devices) {
        // Group id 0 means no group, and the device then sits directly under its category.
        HTREEITEM parent = device->GetGroupID() != 0
                               ? _GetItemGroup(device->GetGroupID(), device->GetGroupName(), category)
                               : category;
        _FillObject(device, parent);
    }
}

// Adds the device and, one level below, its proxies. The items hold bare pointers, so the devices
// must outlive them.
HTREEITEM IC_TreeAllDeviceController::_FillObject(ZrDevice* device, HTREEITEM parent)
{
    HTREEITEM item = m_pTreeCtrl->InsertItem(QString::fromStdString(device->m_name), parent);
    m_pTreeCtrl->SetItemData(item, reinterpret_cast<DWORD_PTR>(device));
    for (ZrDevice* proxy : device->GetProxys()) {
        HTREEITEM child = m_pTreeCtrl->InsertItem(QString::fromStdString(proxy->m_name), item);
        m_pTreeCtrl->SetItemData(child, reinterpret_cast<DWORD_PTR>(proxy));
    }
    return item;
}

// Finds the group by id among the direct children of the category and creates it on first use. The
// name only labels a new item: two devices of group 5 share one item, whose data is the mark plus
// 5.
HTREEITEM IC_TreeAllDeviceController::_GetItemGroup(int groupId, const std::string& groupName, HTREEITEM category)
{
    for (int i = 0; i < category->childCount(); ++i) {
        HTREEITEM child = category->child(i);
        if (m_pTreeCtrl->GetItemData(child) == (kGroupMark | static_cast<DWORD_PTR>(groupId)))
            return child;
    }
    HTREEITEM group = m_pTreeCtrl->InsertItem(QString::fromStdString(groupName), category);
    m_pTreeCtrl->SetItemData(group, kGroupMark | static_cast<DWORD_PTR>(groupId));
    return group;
}

// No selection gives null with isNode false, a category or group gives null with isNode true, and
// a device or proxy gives its pointer with isNode false.
ZrDevice* IC_TreeAllDeviceController::GetSelDeviceObj(bool& isNode)
{
    isNode = false;
    HTREEITEM item = m_pTreeCtrl ? m_pTreeCtrl->GetSelectedItem() : nullptr;
    if (item == nullptr)
        return nullptr;
    ZrDevice* device = DeviceOf(item);
    isNode = device == nullptr;
    return device;
}

void IC_TreeAllDeviceController::RemoveDeviceItem(HTREEITEM item)
{
    if (item == nullptr)
        return;
    // Read before the deletion, since the item can't be asked for its parent afterwards.
    HTREEITEM parent = m_pTreeCtrl->GetParentItem(item);
    m_pTreeCtrl->DeleteItem(item);
    // An emptied group goes with its last model.
    if (parent && IsGroupItem(parent) && parent->childCount() == 0)
        m_pTreeCtrl->DeleteItem(parent);
}

void IC_TreeAllDeviceController::AddUnSelDeviceObj(ZrDevice* device)
{
    if (m_pTreeCtrl == nullptr || device == nullptr)
        return;
    if (device->IsProxy()) {
        auto* source = dynamic_cast<ZrDevice_ProxySource*>(device->GetSource());
        ZrDevice* held = source ? ZrInstrumentMgr::GetInstance()->GetProxySource(source->m_guid) : nullptr;
        // With a use count of 2 the shared source is listed again. With a count of 1 the code goes
        // on to the catalogue lookup below.
        if (held && source->GetUseCount() > 1) {
            _FillObject(held, m_hCategories[PROXY_SOURCE]);
            m_pTreeCtrl->Expand(m_hCategories[PROXY_SOURCE], TVE_EXPAND);
            return;
        }
    }
    ZrDeviceManager* catalogue = ZrDeviceManager::GetInstance();
    // The item gets the catalogue's model with the same IID, not the device passed in, so the tree
    // doesn't depend on the removed object.
    ZrDevice* model = catalogue->GetDevice(device->GetIID());
    if (model == nullptr)
        return;
    HTREEITEM category = nullptr;
    HTREEITEM parent = nullptr;
    // These numbers must stay in step with the ones the _Fill methods pass to FillCategory. A
    // model of another type is not shown.
    switch (model->GetMachineType()) {
    case 16: {
        category = m_hCategories[LIQUID];
        ZrDevice* group = catalogue->GetObjGroup(model);
        parent = group ? _GetItemGroup(group->GetGroupID(), group->GetGroupName(), category) : category;
        break;
    }
    case 32: category = parent = m_hCategories[AS]; break;
    case 20: category = parent = m_hCategories[ELUENT]; break;
    case 18: category = parent = m_hCategories[DETECTOR]; break;
    case 22: category = parent = m_hCategories[PUMP]; break;
    default: return;
    }
    _FillObject(model, parent);
    m_pTreeCtrl->Expand(parent, TVE_EXPAND);
    m_pTreeCtrl->Expand(category, TVE_EXPAND);
}

// False for categories, which have no parent, and for groups. A device item gives true even when
// no callback is set.
bool IC_TreeAllDeviceController::SelChanged(HTREEITEM item)
{
    if (m_pTreeCtrl == nullptr || m_pTreeCtrl->GetParentItem(item) == nullptr || IsGroupItem(item))
        return false;
    ZrDevice* device = DeviceOf(item);
    if (m_onSel && device)
        m_onSel(device);
    return true;
}
