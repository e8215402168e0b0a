#pragma once
// The module tree of the instrument dialog: working copies of the
// instrument's devices (and of the shared sources its proxies use), shown
// by their units under one category per kind of unit. Nothing here reaches
// the instrument; the dialog copies the working devices back on OK.
#include <functional>
#include <vector>

#include "ZrUI/Tree/CTreeCtrlController.h"

class ZrDevice;
class ZrInstrument;
class ZrSubDevice;

class IC_TreeSelDeviceController : public CTreeCtrlController {
public:
    static constexpr int kCategoryCount = 7;

    explicit IC_TreeSelDeviceController(ZrInstrument* instrument);
    ~IC_TreeSelDeviceController() override;
    IC_TreeSelDeviceController(const IC_TreeSelDeviceController&) = delete;
    IC_TreeSelDeviceController& operator=(const IC_TreeSelDeviceController&) = delete;

    void FillTreeCtrl() override;
    void OnLButtonDblClk(UINT flags, QPoint point) override;
    bool SelChanged(HTREEITEM item) override;

    void SetSelCallBack(std::function<void(ZrDevice*)> func) { m_onSel = std::move(func); }
    // Inserts the device's units under their categories.
    void FillObject(ZrDevice* device);
    // A copy (new GUID) of a catalogue device, or for a catalogue proxy a
    // new working source with this instrument's proxy; the communication
    // settings of the copy (or source) are asked. The new working device.
    ZrDevice* AddDeviceObj(ZrDevice* device);
    // This instrument's proxy of a shared source, on a working copy of it.
    ZrDevice* AddProxyObj(ZrDevice* proxy);
    ZrSubDevice* GetSelDeviceObj();
    void DelDeviceItems(ZrDevice* device);
    void DelDeviceObj(ZrDevice* device);
    // A working device has the device's module type.
    bool IsHasDevice(ZrDevice* device);
    bool IsHasLC();
    // The working device whose units hold the unit.
    ZrDevice* GetDeviceOf(ZrSubDevice* subDevice);
    void SetRootText(const QString& text);

    HTREEITEM GetRoot() const { return m_hRoot; }
    HTREEITEM GetCategory(int index) const { return m_hCategories[index]; }
    static int CategoryOf(int machineType);
    std::vector<ZrDevice*>& GetWorkDevices() { return m_devices; }
    std::vector<ZrDevice*>& GetWorkSources() { return m_sources; }

private:
    ZrDevice* WorkSourceOf(const std::string& guid);
    void ForgetSource(ZrDevice* source);

    ZrInstrument* m_pInstrument;
    HTREEITEM m_hRoot = nullptr;
    HTREEITEM m_hCategories[kCategoryCount] = {};
    std::vector<ZrDevice*> m_devices;  // owned
    std::vector<ZrDevice*> m_sources;  // owned
    std::function<void(ZrDevice*)> m_onSel;
};
