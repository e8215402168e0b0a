/*
 * Makes the objects that belong to one model: the device, its units, and their protocols, states,
 * methods, dialogs and pipes. Most creators find the unit by interface id in the model's entry and
 * switch on its kind, giving null for an id the model does not have. ASK8 and ASK4 have classes of
 * their own, picked by the same name tests for device, unit, protocol, state and method, so these
 * choices have to stay in agreement. The end of the code defines one small factory class per model
 * and registers their creators under the models' type ids.
 */
#include "ZrDeviceFamily/ZrFamilyFactory.h"

#include <mutex>

#include "ZrDeviceFamily/ZrFamilyAS.h"
#include "ZrDeviceFamily/ZrFamilyDevice.h"
#include "ZrDeviceFamily/ZrFamilyException.h"
#include "ZrDeviceFamily/ZrFamilyProtocols.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDeviceFamily/ui/ZrFamilyRWConfigDlgNew.h"
#include "ZrDeviceFamily/ui/ZrFamilyUiNew.h"
#include "ZrDeviceFamily/ZrFamilyUnits.h"
#include "ZrDeviceFamily/ZrMethod_Valve6VQ7Plus.h"
#include "ZrDeviceFamily/ZrModbusRtuPipeProtocol.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrPipe/CSerialPipe.h"
#include "ZrPipe/CTCPPipe.h"
#include "ZrPipe/CUDPPipe.h"
#include "ZrTool/ZrTool/ZrLog.h"

struct ZrFamilyFactoryLog;
#define FACTLOG(severity) ZRLOG(ZrFamilyFactoryLog, "ZrDeviceFamily", severity)

namespace {
// Null when there is no model or the model has no such unit; the creators pass that on as a null
// result.
const ZrUnitInfo* UnitOf(const ZrModelInfo* model, const GUID* iface)
{
    return model ? model->FindUnit(iface) : nullptr;
}

// Gives 120 for ASK3, ASK4 and ASK8 and 60 for any other name, so ASK1 and ASSpark get 60. A new
// autosampler with the larger tray has to be named here.
int VialCount(const ZrModelInfo* model)
{
    const std::string name = model->model;
    return name == "ASK3" || name == "ASK4" || name == "ASK8" ? 120 : 60;
}

bool IsModel(const ZrModelInfo* model, const char* name)
{
    // One side is made a std::string so that the characters are compared, not the two pointers.
    // The match is exact and case-sensitive.
    return std::string(model->model) == name;
}

// The model's valve injects through its per-pump (the VQ7Plus kind).
bool IsPerPumpValve(const ZrModelInfo* model)
{
    // True for every other model, even one without a valve, so the answer means something only
    // together with a valve unit.
    return !IsModel(model, "VQ5Valve");
}
}

ZrDevice* ZrFamilyFactory::CreateDevice(int)
{
    ZrDevice* device = nullptr;
    // The two named models are tested before the machine type, which by itself leads to the
    // general autosampler device.
    if (IsModel(m_model, "ASK8"))
        device = new ZrDevice_ASK8;
    else if (IsModel(m_model, "ASK4"))
        device = new ZrDevice_ASK4;
    else if (m_model->machineType == ZrMachineType_AS)
        device = new ZrFamilyDevice_AS(m_model);
    else
        device = new ZrFamilyDevice(m_model);
    // Init_Data is virtual, so it is called on the finished object; from a base constructor the
    // call would not reach the override of the derived class.
    device->Init_Data();
    return device;
}

ZrSubDeviceProtocol* ZrFamilyFactory::CreateProtocol(ZrSubDevice* subDevice)
{
    const ZrUnitInfo* unit = subDevice ? UnitOf(m_model, subDevice->GetInterfaceCLSID()) : nullptr;
    if (!unit)
        return nullptr;
    switch (unit->kind) {
    case ZrUnitKind::Pump: return new ZrFamilyProtocol_Pump(subDevice);
    case ZrUnitKind::Temp: return new ZrFamilyProtocol_Temp(subDevice);
    case ZrUnitKind::Detector:
    case ZrUnitKind::DetectorUV:
    case ZrUnitKind::DetectorEC: return new ZrFamilyProtocol_Detector(subDevice);
    case ZrUnitKind::Supp: return new ZrFamilyProtocol_Supp(subDevice);
    case ZrUnitKind::EluentVQ5: return new ZrFamilyProtocol_EluentVQ5(subDevice);
    case ZrUnitKind::EluentExt: return new ZrFamilyProtocol_EluentExt(subDevice);
    case ZrUnitKind::Valve:
        return new ZrFamilyProtocol_Valve(subDevice, std::string(m_model->model) == "VQ5Valve" ? 6116 : 6105);
    // Both per-pumps share one protocol class and are told apart by the number passed: 1 for the
    // top one, 2 for the bottom one.
    case ZrUnitKind::TopPump: return new ZrSubDeviceProtocol_VQ7PlusPerPump(subDevice, 1);
    case ZrUnitKind::BottomPump: return new ZrSubDeviceProtocol_VQ7PlusPerPump(subDevice, 2);
    case ZrUnitKind::AS:
        if (IsModel(m_model, "ASK8"))
            return new ZrSubDeviceProtocol_ASK8(subDevice);
        if (IsModel(m_model, "ASK4"))
            return new ZrSubDeviceProtocol_ASK4(subDevice);
        return new ZrFamilyProtocol_AS(subDevice);
    }
    // Reached only by a kind the switch does not list. As there is no default label, a compiler
    // that checks enum switches can point out a kind added later.
    return nullptr;
}

ZrRWConfig* ZrFamilyFactory::CreateRWConfig()
{
    auto* config = new ZrFamilyRWConfig;
    // The kind starts as the model's own connection type; the device sets it again whenever its
    // current type may differ.
    config->SetKind(m_model->connType);
    return config;
}

ZrRWConfigDlg* ZrFamilyFactory::CreateRWConfigDlg(ZrDevice* device, ZrSubDevice*, QWidget* parent)
{
    return ZrNewFamilyRWConfigDlg(device, parent);
}

ZrMethodPropertyBaseDlg* ZrFamilyFactory::CreatePropertyDlg(const GUID* iface)
{
    const ZrUnitInfo* unit = UnitOf(m_model, iface);
    return unit ? ZrNewFamilyPropertyDlg(unit->kind, IsPerPumpValve(m_model)) : nullptr;
}

ZrRuntimeDlg* ZrFamilyFactory::CreateRTDlg(const GUID* iface, ZrSubDevice* subDevice)
{
    const ZrUnitInfo* unit = UnitOf(m_model, iface);
    return unit ? ZrNewFamilyRTDlg(unit->kind, subDevice) : nullptr;
}

ZrChartControlController* ZrFamilyFactory::CreateRTChartController(const GUID* iface, ZrSubDevice* subDevice)
{
    const ZrUnitInfo* unit = UnitOf(m_model, iface);
    return unit ? ZrNewFamilyRTChartController(unit->kind, subDevice) : nullptr;
}

CZrSubDeviceGridItemController* ZrFamilyFactory::CreateGridItemController(ZrSubDevice* subDevice,
                                                                          ZrInstrumentGridController* grid)
{
    const ZrUnitInfo* unit = subDevice ? UnitOf(m_model, subDevice->GetInterfaceCLSID()) : nullptr;
    return unit ? ZrNewFamilyGridItemController(unit->kind, subDevice, grid) : nullptr;
}

ZrPrintPdfHelper* ZrFamilyFactory::CreatePdfHelper(const GUID* iface, ZrMethod* method, const std::string& picturePath)
{
    const ZrUnitInfo* unit = UnitOf(m_model, iface);
    // The interface id is tested besides the unit because it is dereferenced for the call.
    return unit && iface ? ZrNewFamilyPdfHelper(unit->kind, *iface, method, picturePath) : nullptr;
}

ZrDeviceException* ZrFamilyFactory::CreateException(ZrDevice* device)
{
    // The machine type decides here, not the name, so all autosampler models share one exception
    // class.
    if (m_model->machineType == ZrMachineType_AS)
        return new ZrFamilyException_AS(device);
    return new ZrFamilyException(device);
}

CPipe* ZrFamilyFactory::CreatePipe(int, ZrRWConfig*)
{
    // This mapping has to agree with PipeOfKind in the device code, which also treats other values
    // as serial. If they differed, the first OpenPipe would throw out the pipe made here and put
    // in another. The config argument is not looked at; a connection type changed later is handled
    // by OpenPipe.
    switch (m_model->connType) {
    case ZrFamilyRWConfig::Tcp: return new CTCPPipe;
    case ZrFamilyRWConfig::Udp: return new CUDPPipe;
    default: return new CSerialPipe;
    }
}

CPipeProtocol* ZrFamilyFactory::CreatePipeProtocol(int, ZrRWConfig*)
{
    // The same protocol class is made for serial, TCP and UDP models alike.
    return new ZrModbusRtuPipeProtocol;
}

ZrSubDeviceState* ZrFamilyFactory::CreateState(const GUID* iface)
{
    const ZrUnitInfo* unit = UnitOf(m_model, iface);
    if (!unit)
        return nullptr;
    // Several kinds share a state class: the three detector kinds, the two eluent kinds, and the
    // valve with both per-pumps. Code that needs to tell those apart must ask the unit's kind, not
    // the type of its state.
    switch (unit->kind) {
    case ZrUnitKind::Pump: return new ZrFamilyState_Pump;
    case ZrUnitKind::Temp: return new ZrSubDeviceState_Temp;
    case ZrUnitKind::Detector:
    case ZrUnitKind::DetectorUV:
    case ZrUnitKind::DetectorEC: return new ZrFamilyState_Detector;
    case ZrUnitKind::Supp: return new ZrFamilyState_Supp;
    case ZrUnitKind::EluentVQ5:
    // ZrFamilyException finds the eluent units by casting their state to this class, so a
    // replacement must derive from it or the concentration mismatch is no longer marked.
    case ZrUnitKind::EluentExt: return new ZrSubDeviceState_Eluent;
    case ZrUnitKind::Valve:
    case ZrUnitKind::TopPump:
    case ZrUnitKind::BottomPump: return new ZrFamilyState_Valve;
    case ZrUnitKind::AS:
        // The GetState of the ASK8 and ASK4 units returns these very types, so the state made here
        // must match the unit made in CreateSubDevice.
        if (IsModel(m_model, "ASK8"))
            return new ZrSubDeviceState_ASK8;
        if (IsModel(m_model, "ASK4"))
            return new ZrSubDeviceState_ASK4;
        return new ZrFamilyState_AS;
    }
    return nullptr;
}

ZrMethod* ZrFamilyFactory::CreateMethod(const GUID* iface)
{
    const ZrUnitInfo* unit = UnitOf(m_model, iface);
    if (!unit)
        return nullptr;
    switch (unit->kind) {
    case ZrUnitKind::Pump: return new ZrMethod_Pump;
    case ZrUnitKind::Temp: return new ZrMethod_Temp;
    case ZrUnitKind::Detector:
    case ZrUnitKind::DetectorUV:
    case ZrUnitKind::DetectorEC: return new ZrMethod_Detector;
    case ZrUnitKind::Supp: return new ZrMethod_Supp;
    case ZrUnitKind::EluentVQ5:
    case ZrUnitKind::EluentExt: return new ZrFamilyMethod_Eluent;
    // The ASK8 and ASK4 methods add fields to ZrMethod_AS, such as the injection time of ASK4; the
    // other autosamplers work with the common fields alone.
    case ZrUnitKind::AS:
        if (IsModel(m_model, "ASK8"))
            return new ZrMethod_ASK8;
        if (IsModel(m_model, "ASK4"))
            return new ZrMethod_ASK4;
        return new ZrMethod_AS;
    case ZrUnitKind::Valve:
        // The VQ5Valve's valve never takes the per-pump path.
        if (!IsPerPumpValve(m_model))
            return new ZrMethod;
        return new ZrMethod_Valve6VQ7Plus;
    // The per-pumps get the plain base method, whereas the valve of the same model gets the
    // per-pump valve method.
    case ZrUnitKind::TopPump:
    case ZrUnitKind::BottomPump: return new ZrMethod;
    }
    return nullptr;
}

// Picks the unit class by kind, builds it with the device and its table entry, and initialises it.
// The entry is handed to the unit, which is how one class can serve several kinds, as
// ZrFamilyUnit_Valve does for the valve and both per-pumps.
ZrSubDevice* ZrFamilyFactory::CreateSubDevice(ZrDevice* device, const GUID* iface)
{
    const ZrUnitInfo* unit = UnitOf(m_model, iface);
    if (!unit) {
        FACTLOG(WARNING) << "型号没有此子设备：" << m_model->model << " "
                         << (iface ? ZrTool::FormatGuid(*iface) : std::string("null"));
        return nullptr;
    }
    ZrSubDevice* sub = nullptr;
    switch (unit->kind) {
    case ZrUnitKind::Pump: sub = new ZrFamilyUnit_Pump(device, unit); break;
    case ZrUnitKind::Temp: sub = new ZrFamilyUnit_Temp(device, unit); break;
    case ZrUnitKind::Detector:
    case ZrUnitKind::DetectorUV:
    case ZrUnitKind::DetectorEC: sub = new ZrFamilyUnit_Detector(device, unit); break;
    case ZrUnitKind::Supp: sub = new ZrFamilyUnit_Supp(device, unit); break;
    case ZrUnitKind::EluentVQ5:
    case ZrUnitKind::EluentExt: sub = new ZrFamilyUnit_Eluent(device, unit); break;
    case ZrUnitKind::Valve:
    case ZrUnitKind::TopPump:
    case ZrUnitKind::BottomPump: sub = new ZrFamilyUnit_Valve(device, unit); break;
    case ZrUnitKind::AS: {
        // Held as the autosampler type so that the vial count can be set in one place for all four
        // classes before the pointer becomes a plain ZrSubDevice.
        ZrFamilyUnit_AS* as = nullptr;
        if (IsModel(m_model, "ASK8"))
            as = new ZrSubDevice_ASK8(device, unit);
        else if (IsModel(m_model, "ASK4"))
            as = new ZrSubDevice_ASK4(device, unit);
        else if (IsModel(m_model, "ASSpark"))
            as = new ZrSubDevice_ASSpark(device, unit);
        else
            as = new ZrFamilyUnit_AS(device, unit);
        // The kind's device constructor leaves the vial count at 0.
        as->m_value1 = VialCount(m_model);
        sub = as;
        break;
    }
    }
    // One Init call serves all kinds. It comes after the switch, so an autosampler already has its
    // vial count when it runs.
    sub->Init(device);
    return sub;
}

// The argument is used twice: pasted into the class name and turned into the string for the table
// lookup. ZR_FAMILY_FACTORY(ASK4) defines ZrFactoryASK4, whose constructor looks up "ASK4", so the
// class suffix and the model's table name must be identical.
#define ZR_FAMILY_FACTORY(Model)                                                             \
    ZrFactory##Model::ZrFactory##Model() : ZrFamilyFactory(ZrFindModelByName(#Model)) {}     \
    ZrObj* ZrFactory##Model::createInstance() { return new ZrFactory##Model; }

// A new model needs a line here and an entry in the creators list below. Without the entry the
// code still compiles, but this function does not register the model's type id.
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

void ZrRegisterFamilyModels()
{
    // The initialiser at the end of the code makes the first call while the library's globals are
    // being set up, so nothing used here may depend on a global of another source file being
    // constructed already. The flag turns any further call into a no-op, so no type id is
    // registered twice through this function.
    static std::once_flag once;
    std::call_once(once, [] {
        // Table order, which is the registration order of the type ids.
        static const std::pair<const char*, ZrObj* (*)()> creators[] = {
            {"ASK1", &ZrFactoryASK1::createInstance},
            {"ASK3", &ZrFactoryASK3::createInstance},
            {"ASK8", &ZrFactoryASK8::createInstance},
            {"EluentExt", &ZrFactoryEluentExt::createInstance},
            {"VQ1", &ZrFactoryVQ1::createInstance},
            {"VQ2", &ZrFactoryVQ2::createInstance},
            {"VQ3", &ZrFactoryVQ3::createInstance},
            {"VQ4", &ZrFactoryVQ4::createInstance},
            {"VQ5", &ZrFactoryVQ5::createInstance},
            {"ASSpark", &ZrFactoryASSpark::createInstance},
            {"ZRE5", &ZrFactoryZRE5::createInstance},
            {"ASK4", &ZrFactoryASK4::createInstance},
            {"ZRE_Vanta", &ZrFactoryZRE_Vanta::createInstance},
            {"VQ7", &ZrFactoryVQ7::createInstance},
            {"VQ7B", &ZrFactoryVQ7B::createInstance},
            {"VQ7Plus", &ZrFactoryVQ7Plus::createInstance},
            {"VQ7PlusB", &ZrFactoryVQ7PlusB::createInstance},
            {"VarazPump", &ZrFactoryVarazPump::createInstance},
            {"VQ5Valve", &ZrFactoryVQ5Valve::createInstance},
            {"ZRUV6", &ZrFactoryZRUV6::createInstance},
            {"ZRP6", &ZrFactoryZRP6::createInstance},
            {"VQ7Simple", &ZrFactoryVQ7Simple::createInstance},
            {"VQ7SimpleB", &ZrFactoryVQ7SimpleB::createInstance},
        };
        for (const auto& [name, creator] : creators) {
            // Each name in the list must be in the model table, because the result is used
            // straight away. What gets registered is a function that makes a factory; the devices
            // come later from that factory's CreateDevice.
            const ZrModelInfo* model = ZrFindModelByName(name);
            ZrFactoryMgr::GetInstance()->Register(model->typeId, creator);
        }
    });
}

namespace {
// The models are there as soon as the library is loaded.
const bool kRegistered = (ZrRegisterFamilyModels(), true);
}
