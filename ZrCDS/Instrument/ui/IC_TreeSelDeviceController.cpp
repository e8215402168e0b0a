/*
 * Keeps private working copies of an instrument's devices for the dialog to edit, and shows their
 * units in a tree under fixed categories. The constructor fills two owned lists, devices and
 * shared sources; a proxy in the first list works on a source in the second, matched by GUID.
 * FillTreeCtrl inserts the root and categories before any unit, and each unit item carries its
 * ZrSubDevice pointer as item data, which selection, double click and item removal read back.
 * Those pointers are raw, so a device's items have to be removed with DelDeviceItems before
 * DelDeviceObj frees the device.
 */
#include "ZrCDS/Instrument/ui/IC_TreeSelDeviceController.h"

#include <algorithm>

#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDevice_Proxy.h"
#include "ZrDevicePlus/ZrRWConfig.h"

namespace {

// The position of a name is the index CategoryOf returns, so a new category needs an entry here, a
// case there and a larger kCategoryCount.
const char* const kTreeSelCategories[IC_TreeSelDeviceController::kCategoryCount] = {"LC",  "Detector", "Supp", "Temp",
                                                                          "AS", "Eluent",   "Valve"};

// A working copy with the same GUID.
ZrDevice* SameCopy(ZrDevice* device)
{
    // A null result of the cast is passed on, and the constructor then leaves that device out of
    // the working list.
    auto* copy = dynamic_cast<ZrDevice*>(device->Copy());
    if (copy)
        copy->CopyFrom(device);
    return copy;
}

}  // namespace

IC_TreeSelDeviceController::IC_TreeSelDeviceController(ZrInstrument* instrument) : m_pInstrument(instrument)
{
    if (instrument == nullptr)
        return;
    std::vector<ZrDevice*> held;
    ZrInstrumentMgr::GetInstance()->GetInstrumentSources(instrument, held);
    for (ZrDevice* device : instrument->GetDevices()) {
        ZrDevice* copy = nullptr;
        if (device->IsProxy()) {
            ZrDevice* heldSource = device->GetSource();
            // Proxies that share one held source must also share one working source. The first
            // proxy finds nothing and creates it; the second finds it by the GUID that CopyFrom
            // carried over, so no further copy is made.
            ZrDevice* work = heldSource ? WorkSourceOf(heldSource->m_guid) : nullptr;
            if (heldSource && work == nullptr) {
                auto* source = new ZrDevice_ProxySource(heldSource);
                source->Init_Data();
                source->CopyFrom(heldSource);
                m_sources.push_back(source);
                work = source;
            }
            // The proxy's source is set first: its units come from it.
            copy = dynamic_cast<ZrDevice*>(device->Copy());
            if (copy) {
                copy->SetDeviceSource(work);
                copy->CopyFrom(device);
            }
        } else {
            copy = SameCopy(device);
        }
        if (copy)
            m_devices.push_back(copy);
    }
}

IC_TreeSelDeviceController::~IC_TreeSelDeviceController()
{
    // Devices go first because the proxies among them still refer to the sources freed below.
    for (ZrDevice* device : m_devices)
        delete device;
    // Working sources are copies: the manager keeps its own.
    for (ZrDevice* source : m_sources)
        delete source;
}

// Null means that this source has no working copy yet; the callers then create one and add it to
// m_sources.
ZrDevice* IC_TreeSelDeviceController::WorkSourceOf(const std::string& guid)
{
    for (ZrDevice* source : m_sources)
        if (source->m_guid == guid)
            return source;
    return nullptr;
}

// Maps a unit's machine type to its index in m_hCategories: 18 gives 1, the "Detector" branch. Any
// type not listed gives -1, and FillObject then shows no item for that unit.
int IC_TreeSelDeviceController::CategoryOf(int machineType)
{
    switch (machineType) {
    case 22: return 0;  // pump
    case 18: return 1;  // detector
    case 17: return 2;  // suppressor
    case 19: return 3;  // oven
    case 32: return 4;  // autosampler
    case 20: return 5;  // eluent generator
    case 23: return 6;  // six-port valve
    default: return -1;
    }
}

void IC_TreeSelDeviceController::FillTreeCtrl()
{
    if (m_pTreeCtrl == nullptr)
        return;
    m_hRoot = m_pTreeCtrl->InsertItem(m_pInstrument ? QString::fromStdString(m_pInstrument->m_name) : QString());
    // The category items must exist before FillObject runs, since it inserts the units beneath
    // them.
    for (int i = 0; i < kCategoryCount; ++i)
        m_hCategories[i] = m_pTreeCtrl->InsertItem(QString::fromUtf8(kTreeSelCategories[i]), m_hRoot);
    for (ZrDevice* device : m_devices)
        FillObject(device);
    m_pTreeCtrl->Expand(m_hRoot, TVE_EXPAND);
}

void IC_TreeSelDeviceController::SetRootText(const QString& text)
{
    // Before FillTreeCtrl has created the root there is nothing to rename, and the text is
    // dropped.
    if (m_pTreeCtrl && m_hRoot)
        m_pTreeCtrl->SetItemText(m_hRoot, text);
}

void IC_TreeSelDeviceController::FillObject(ZrDevice* device)
{
    if (m_pTreeCtrl == nullptr || device == nullptr)
        return;
    // Units are sorted in one by one, so a single device can appear in several branches: one with
    // units of types 22 and 18 shows up under both "LC" and "Detector".
    for (ZrSubDevice* sub : device->GetSubDevices()) {
        const int category = CategoryOf(sub->GetMachineType());
        if (category < 0)
            continue;
        HTREEITEM item = m_pTreeCtrl->InsertItem(
            QString::fromStdString(sub->m_name + "-" + device->m_name), m_hCategories[category]);
        // The item only borrows the unit, which belongs to the working device; GetDeviceOf finds
        // the way back from the unit to that device.
        m_pTreeCtrl->SetItemData(item, reinterpret_cast<DWORD_PTR>(sub));
        m_pTreeCtrl->Expand(m_hCategories[category], TVE_EXPAND);
    }
    m_pTreeCtrl->Expand(m_hRoot, TVE_EXPAND);
}

// Only the working lists change here. The tree shows the new device once FillObject is called with
// the returned pointer.
ZrDevice* IC_TreeSelDeviceController::AddDeviceObj(ZrDevice* device)
{
    if (device == nullptr)
        return nullptr;
    if (device->IsProxy()) {
        // A proxy kind of a catalogue model: a new shared source of the
        // model, used once, by this instrument's proxy.
        ZrDevice* model = device->GetSource();
        if (model == nullptr)
            return nullptr;
        auto* source = new ZrDevice_ProxySource(model);
        source->Init_Data();
        // The new GUID keeps this source apart from others of the same model, because WorkSourceOf
        // matches by GUID alone.
        source->CopyFrom_NewGuid(model);
        ZrDevice* proxy = source->CreateProxy(device);
        if (proxy == nullptr) {
            // The source is not yet in m_sources, so nothing else would free it.
            delete source;
            return nullptr;
        }
        m_sources.push_back(source);
        m_devices.push_back(proxy);
        // For a proxy the settings are asked on the source, the object that all proxies of it
        // share.
        ZrRWConfigMgr::GetInstance()->Config(source, nullptr, true);
        return proxy;
    }
    auto* copy = dynamic_cast<ZrDevice*>(device->Copy());
    if (copy == nullptr)
        return nullptr;
    copy->CopyFrom_NewGuid(device);
    m_devices.push_back(copy);
    ZrRWConfigMgr::GetInstance()->Config(copy, nullptr, true);
    return copy;
}

// Joins this instrument to a source that already exists. Unlike AddDeviceObj it keeps the source's
// GUID, so a second proxy of it lands on the same working copy, and it asks for no settings. Null
// comes back when the argument is null or has no ZrDevice_ProxySource behind it.
ZrDevice* IC_TreeSelDeviceController::AddProxyObj(ZrDevice* proxy)
{
    auto* held = proxy ? dynamic_cast<ZrDevice_ProxySource*>(proxy->GetSource()) : nullptr;
    if (held == nullptr)
        return nullptr;
    auto* work = dynamic_cast<ZrDevice_ProxySource*>(WorkSourceOf(held->m_guid));
    // Remembers who owns the source on failure: one made here is freed again, while one found in
    // m_sources may serve other proxies and must stay.
    bool made = false;
    if (work == nullptr) {
        work = new ZrDevice_ProxySource(held);
        work->Init_Data();
        work->CopyFrom(held);
        made = true;
    }
    ZrDevice* mine = work->CreateProxy(proxy);
    if (mine == nullptr) {
        if (made)
            delete work;
        return nullptr;
    }
    if (made)
        m_sources.push_back(work);
    m_devices.push_back(mine);
    return mine;
}

ZrSubDevice* IC_TreeSelDeviceController::GetSelDeviceObj()
{
    if (m_pTreeCtrl == nullptr)
        return nullptr;
    // Only the items inserted by FillObject are given a unit as data; the root and the categories
    // get none in this class.
    return reinterpret_cast<ZrSubDevice*>(m_pTreeCtrl->GetItemData(m_pTreeCtrl->GetSelectedItem()));
}

ZrDevice* IC_TreeSelDeviceController::GetDeviceOf(ZrSubDevice* subDevice)
{
    // Units are compared by address and the argument is not dereferenced, so a pointer that
    // belongs to no working device simply gives null.
    for (ZrDevice* device : m_devices) {
        const auto& subs = device->GetSubDevices();
        if (std::find(subs.begin(), subs.end(), subDevice) != subs.end())
            return device;
    }
    return nullptr;
}

void IC_TreeSelDeviceController::DelDeviceItems(ZrDevice* device)
{
    if (m_pTreeCtrl == nullptr || device == nullptr)
        return;
    const auto& subs = device->GetSubDevices();
    for (HTREEITEM category : m_hCategories) {
        // Runs backwards because deleting a child shifts the later ones down: after removing child
        // 1 of three, the former child 2 sits at 1 and a forward loop would skip it.
        for (int i = category->childCount() - 1; i >= 0; --i) {
            HTREEITEM item = category->child(i);
            auto* sub = reinterpret_cast<ZrSubDevice*>(m_pTreeCtrl->GetItemData(item));
            if (std::find(subs.begin(), subs.end(), sub) != subs.end())
                m_pTreeCtrl->DeleteItem(item);
        }
    }
}

// Frees a working source once no working device refers to it. The caller must already have taken
// its own proxy out of m_devices, otherwise that proxy would still count as a user.
void IC_TreeSelDeviceController::ForgetSource(ZrDevice* source)
{
    for (ZrDevice* device : m_devices)
        if (device->GetSource() == source)
            return;   // still used by another proxy here
    auto it = std::find(m_sources.begin(), m_sources.end(), source);
    if (it == m_sources.end())
        return;
    m_sources.erase(it);
    delete source;
}

void IC_TreeSelDeviceController::DelDeviceObj(ZrDevice* device)
{
    // Only devices owned by this controller are deleted; for any other pointer the call does
    // nothing.
    auto it = std::find(m_devices.begin(), m_devices.end(), device);
    if (it == m_devices.end())
        return;
    m_devices.erase(it);
    // The source is fetched while the device still exists, and the proxy is signed off from it
    // before the device is deleted.
    ZrDevice* source = device->IsProxy() ? device->GetSource() : nullptr;
    if (auto* s = dynamic_cast<ZrDevice_ProxySource*>(source))
        s->EraseProxy();
    delete device;
    // A source no proxy of this instrument uses any more is not kept:
    // a held one loses this instrument's use on OK, a new one is never made.
    if (source)
        ForgetSource(source);
}

bool IC_TreeSelDeviceController::IsHasDevice(ZrDevice* device)
{
    if (device == nullptr)
        return false;
    // The comparison uses the model's IID and not m_guid, which differs between two devices of the
    // same model.
    const GUID& model = device->GetIID();
    for (ZrDevice* work : m_devices)
        if (work->GetIID() == model)
            return true;
    return false;
}

bool IC_TreeSelDeviceController::IsHasLC()
{
    for (ZrDevice* work : m_devices)
        if (work->GetMachineType() == ZrMachineType_LC)
            return true;
    return false;
}

void IC_TreeSelDeviceController::OnLButtonDblClk(UINT, QPoint point)
{
    if (m_pTreeCtrl == nullptr)
        return;
    HTREEITEM item = m_pTreeCtrl->HitTest(point);
    auto* sub = reinterpret_cast<ZrSubDevice*>(m_pTreeCtrl->GetItemData(item));
    if (sub == nullptr)
        return;
    ZrDevice* device = GetDeviceOf(sub);
    // For a proxy the dialog edits the shared source, so the change concerns every proxy working
    // on it; the unit passed along is still the proxy's own.
    if (device && device->IsProxy() && device->GetSource())
        device = device->GetSource();
    if (device)
        ZrRWConfigMgr::GetInstance()->Config(device, sub, true);
}

// Answers false for items without a unit, such as categories. For a unit the answer is true even
// when no callback is set.
bool IC_TreeSelDeviceController::SelChanged(HTREEITEM item)
{
    auto* sub = reinterpret_cast<ZrSubDevice*>(m_pTreeCtrl ? m_pTreeCtrl->GetItemData(item) : 0);
    if (sub == nullptr)
        return false;
    ZrDevice* device = GetDeviceOf(sub);
    if (m_onSel && device)
        m_onSel(device);
    return true;
}
