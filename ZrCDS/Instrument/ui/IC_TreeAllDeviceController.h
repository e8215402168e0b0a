#pragma once
// The catalogue tree of the instrument dialog: the device models the
// database lists, by machine type and module group, without those the
// instrument already has, plus the shared devices other instruments use.
#include <functional>
#include <string>
#include <vector>

#include "ZrUI/Tree/CTreeCtrlController.h"

class IC_TreeSelDeviceController;
class ZrDevice;
class ZrInstrument;

class IC_TreeAllDeviceController : public CTreeCtrlController {
public:
    enum Category { LIQUID, AS, ELUENT, DETECTOR, PUMP, PROXY_SOURCE, CATEGORY_COUNT };

    IC_TreeAllDeviceController(ZrInstrument* instrument, IC_TreeSelDeviceController* selection)
        : m_pInstrument(instrument), m_pSelection(selection)
    {
    }

    void FillTreeCtrl() override;
    bool SelChanged(HTREEITEM item) override;

    void SetSelCallBack(std::function<void(ZrDevice*)> func) { m_onSel = std::move(func); }
    void _FillLiquid();
    void _FillAS();
    void _FillEluent();
    void _FillDetector();
    void _FillPump();
    void _FillProxySource();
    void _FillOjbects(const std::vector<ZrDevice*>& devices, HTREEITEM category);
    HTREEITEM _FillObject(ZrDevice* device, HTREEITEM parent);
    HTREEITEM _GetItemGroup(int groupId, const std::string& groupName, HTREEITEM category);
    // The selected item: its device or proxy (null for none); isNode tells
    // a category or group item.
    ZrDevice* GetSelDeviceObj(bool& isNode);
    // Brings a module removed from the instrument back.
    void AddUnSelDeviceObj(ZrDevice* device);
    // Deletes the item of the device (with its proxies) from the tree.
    void RemoveDeviceItem(HTREEITEM item);

    HTREEITEM GetCategory(int index) const { return m_hCategories[index]; }
    bool IsGroupItem(HTREEITEM item) const;

private:
    ZrDevice* DeviceOf(HTREEITEM item) const;
    void FillCategory(int machineType, HTREEITEM category);

    ZrInstrument* m_pInstrument;
    IC_TreeSelDeviceController* m_pSelection;
    HTREEITEM m_hCategories[CATEGORY_COUNT] = {};
    std::function<void(ZrDevice*)> m_onSel;
};
