#pragma once
// The model factories: one shared implementation that follows the model
// table, and one thin class per model, registered under the model's type
// id when the library loads (ZrRegisterFamilyModels does it again, once).
#include "ZrDevicePlus/ZrModuleFactory.h"

struct ZrModelInfo;

class ZrFamilyFactory : public ZrModuleFactory {
public:
    explicit ZrFamilyFactory(const ZrModelInfo* model) : m_model(model) {}

    // The model's device (autosampler base for autosamplers), Init_Data done.
    ZrDevice* CreateDevice(int flag) override;
    ZrSubDeviceProtocol* CreateProtocol(ZrSubDevice* subDevice) override;
    using ZrModuleFactory::CreateProtocol;
    ZrRWConfig* CreateRWConfig() override;
    ZrDeviceException* CreateException(ZrDevice* device) override;
    ZrRWConfigDlg* CreateRWConfigDlg(ZrDevice* device, ZrSubDevice* subDevice, QWidget* parent) override;
    // The method page; the framework's panel, chart, grid category and print
    // section by unit kind.
    ZrMethodPropertyBaseDlg* CreatePropertyDlg(const GUID* iface) override;
    ZrRuntimeDlg* CreateRTDlg(const GUID* iface, ZrSubDevice* subDevice) override;
    ZrChartControlController* CreateRTChartController(const GUID* iface, ZrSubDevice* subDevice) override;
    CZrSubDeviceGridItemController* CreateGridItemController(ZrSubDevice* subDevice,
                                                              ZrInstrumentGridController* grid) override;
    ZrPrintPdfHelper* CreatePdfHelper(const GUID* iface, ZrMethod* method, const std::string& picturePath) override;
    std::wstring GetPortFamilyName() override { return L"Modbus RTU"; }
    // The kind of the model's connection type (the device switches it when
    // the stored type differs).
    CPipe* CreatePipe(int channel, ZrRWConfig* config) override;
    CPipeProtocol* CreatePipeProtocol(int channel, ZrRWConfig* config) override;
    ZrSubDeviceState* CreateState(const GUID* iface) override;
    // Bound: method, protocol and state made; null for a foreign GUID.
    ZrSubDevice* CreateSubDevice(ZrDevice* device, const GUID* iface) override;
    ZrMethod* CreateMethod(const GUID* iface) override;

    const ZrModelInfo* GetModelInfo() const { return m_model; }

private:
    const ZrModelInfo* m_model;
};

#define ZR_FAMILY_FACTORY(Model)                    \
    class ZrFactory##Model : public ZrFamilyFactory { \
    public:                                         \
        ZrFactory##Model();                         \
        static ZrObj* createInstance();             \
    };

ZR_FAMILY_FACTORY(ASK1)
ZR_FAMILY_FACTORY(ASK3)
ZR_FAMILY_FACTORY(ASK8)
ZR_FAMILY_FACTORY(EluentExt)
ZR_FAMILY_FACTORY(VQ1)
ZR_FAMILY_FACTORY(VQ2)
ZR_FAMILY_FACTORY(VQ3)
ZR_FAMILY_FACTORY(VQ4)
ZR_FAMILY_FACTORY(VQ5)
ZR_FAMILY_FACTORY(ASSpark)
ZR_FAMILY_FACTORY(ZRE5)
ZR_FAMILY_FACTORY(ASK4)
ZR_FAMILY_FACTORY(ZRE_Vanta)
ZR_FAMILY_FACTORY(VQ7)
ZR_FAMILY_FACTORY(VQ7B)
ZR_FAMILY_FACTORY(VQ7Plus)
ZR_FAMILY_FACTORY(VQ7PlusB)
ZR_FAMILY_FACTORY(VarazPump)
ZR_FAMILY_FACTORY(VQ5Valve)
ZR_FAMILY_FACTORY(ZRUV6)
ZR_FAMILY_FACTORY(ZRP6)
ZR_FAMILY_FACTORY(VQ7Simple)
ZR_FAMILY_FACTORY(VQ7SimpleB)

#undef ZR_FAMILY_FACTORY

// Registers the 23 creators with the factory registry in table order; the
// later calls do nothing.
void ZrRegisterFamilyModels();
