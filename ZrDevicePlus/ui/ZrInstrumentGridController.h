#pragma once
// The instrument property grid: one category for the instrument with the
// maintenance switch and one per sub-device, where the user sends set
// points, switches functions off, and zeroes or resets the detector.
// Successful set points are remembered per instrument in
// "InstrumentSetInfo.ini" and shown again at the next fill.
#include <QString>
#include <string>
#include <vector>

#include "ZrBase/ZrDeviceObj.h"
#include "ZrUI/PropertyGrid/CSheetGridController.h"

class ZrSubDevice;
class CZrSubDeviceGridItemController;
struct ZrModuleRange;

class ZrInstrumentGridController : public CSheetGridController {
public:
    enum : int { IDC_MAINTENANCE = 1087 };

    ZrInstrumentGridController() = default;
    ZrInstrumentGridController(std::wstring caption, std::string section, std::vector<ZrSubDevice*> subDevices);
    ~ZrInstrumentGridController() override;
    ZrInstrumentGridController(const ZrInstrumentGridController&) = delete;
    ZrInstrumentGridController& operator=(const ZrInstrumentGridController&) = delete;

    void FillSheetGrid() override;
    void GridNodify_ItemValueChanged(CXTPPropertyGridItem* item) override;
    // The maintenance switch the grid shows; the instrument's owner answers.
    virtual bool IsCheck() { return false; }

    void UpdateInstrument(std::vector<ZrSubDevice*>& subDevices);
    CZrSubDeviceGridItemController* GetItemController(CXTPPropertyGridItem* item);
    void GetSubDeviceByType(ZrMachineType type, std::vector<ZrSubDevice*>& out);

    const std::string& GetSection() const { return m_section; }
    const std::vector<CZrSubDeviceGridItemController*>& GetItemControllers() const { return m_items; }

private:
    void DeleteItems();

    std::vector<ZrSubDevice*> m_subDevices;
    std::vector<CZrSubDeviceGridItemController*> m_items;
    std::wstring m_caption;
    std::string m_section;
};

// Fills and handles one sub-device's category of the grid.
class CZrSubDeviceGridItemController {
public:
    CZrSubDeviceGridItemController(ZrSubDevice* subDevice, ZrInstrumentGridController* grid);
    virtual ~CZrSubDeviceGridItemController() = default;
    CZrSubDeviceGridItemController(const CZrSubDeviceGridItemController&) = delete;
    CZrSubDeviceGridItemController& operator=(const CZrSubDeviceGridItemController&) = delete;

    // The category captioned with the sub-device's name, expanded.
    virtual void FillItem();
    virtual void DoItemChanged(CXTPPropertyGridItem* item) {}
    virtual void SetReadOnly() {}

    // Running sample: message and true (debug mode lets an administrator act).
    bool CheckDoRuning();
    // The first pump of the grid exists and is on; message and false else.
    bool CheckPumpEnable();
    // Not in maintenance; message and false else.
    bool CheckProtect();
    // The logged-in user may control the device; message and false else.
    bool CheckRight();
    // The checks every command passes: not running, the right, not in
    // maintenance. The caption names the command in the audit trail.
    bool CheckCommand(const std::string& caption);

    ZrSubDevice* GetSubDevice() const { return m_subDevice; }
    CXTPPropertyGridItem* GetCategory() const { return m_category; }
    const std::string& GetIniPath() const { return m_iniPath; }

    // Debug mode from the settings file, read once per process.
    static bool m_bDebug;
    // Reads debug mode again (settings file changed; tests).
    static void ReloadDebug();

protected:
    // Value of the category's item with that id, as text.
    CXTPPropertyGridItem* FindItem(int id) const;
    double ItemDouble(int id) const;
    // The item's text as a number in the module's range on its register's
    // step, into value (as ItemDouble reads it); else a box naming the
    // item, the text and the range or step, and false: nothing is then sent
    // or remembered.
    bool ItemInRange(int id, const ZrModuleRange& range, double& value) const;
    CXTPPropertyGridItem* AddFloatItem(int id, const QString& caption, const char* format, const char* key,
                                       const char* defaultValue);
    void AddButton(int id, const QString& caption);
    static int ItemId(CXTPPropertyGridItem* item);
    const std::string& Section() const { return m_grid->GetSection(); }

    CXTPPropertyGridItem* m_category = nullptr;
    ZrSubDevice* m_subDevice;
    ZrInstrumentGridController* m_grid;
    std::string m_iniPath;
};

class ZrGridItemController_Supp : public CZrSubDeviceGridItemController {
public:
    using CZrSubDeviceGridItemController::CZrSubDeviceGridItemController;
    void FillItem() override;
    void DoItemChanged(CXTPPropertyGridItem* item) override;
};

class ZrGridItemController_Pump : public CZrSubDeviceGridItemController {
public:
    using CZrSubDeviceGridItemController::CZrSubDeviceGridItemController;
    void FillItem() override;
    void DoItemChanged(CXTPPropertyGridItem* item) override;
};

class ZrGridItemController_Temp : public CZrSubDeviceGridItemController {
public:
    using CZrSubDeviceGridItemController::CZrSubDeviceGridItemController;
    void FillItem() override;
    void DoItemChanged(CXTPPropertyGridItem* item) override;
};

class ZrGridItemController_Eluent : public CZrSubDeviceGridItemController {
public:
    using CZrSubDeviceGridItemController::CZrSubDeviceGridItemController;
    void FillItem() override;
    void DoItemChanged(CXTPPropertyGridItem* item) override;
};

class ZrGridItemController_Detector : public CZrSubDeviceGridItemController {
public:
    using CZrSubDeviceGridItemController::CZrSubDeviceGridItemController;
    void FillItem() override;
    void DoItemChanged(CXTPPropertyGridItem* item) override;
};
