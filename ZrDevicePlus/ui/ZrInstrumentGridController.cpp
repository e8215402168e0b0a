/*
 * Builds an instrument's property grid and turns its buttons into device commands. FillSheetGrid
 * asks the factory of each sub-device's device for an item controller, which adds a category and
 * fills it with the values last saved in the settings file. A changed item is led back to its
 * controller through its parent category, and DoItemChanged picks the command by item id. The
 * command then passes the shared checks and, for a set point, the range check before it goes to
 * the protocol; the settings file is written only after the protocol reports success. Pump and
 * eluent controllers find each other's sub-device through the grid.
 */
#include "ZrDevicePlus/ui/ZrInstrumentGridController.h"

#include "ZrDevicePlus/SubDevice/ZrModuleRange.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceEvents.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrDevicePlus/ZrTrailDeviceState.h"
#include "ZrDevicePlus/ui/ZrCFormat.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUI/Dialog/ZrMessageBox.h"
#include "ZrUI/PropertyGrid/CCustomItems.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "ZrUser/ZrUser/ZrUserRight.h"

struct ZrInstrumentGridLog;
#define GRIDLOG(severity) ZRLOG(ZrInstrumentGridLog, "ZrDevicePlus", severity)

namespace {
void Warn(const QString& text)
{
    ZrMessageBox(nullptr, text, QString(), MB_OK);
}

// Null stands for a missing sub-device, a missing state and a state of another kind alike, so
// callers need one test only.
template <class T>
T* StateOf(ZrSubDevice* sub)
{
    return sub ? dynamic_cast<T*>(sub->GetState()) : nullptr;
}

// Works like StateOf. Where the result is null, the callers send no set point; switching off often
// goes through the plain GetProtocol instead and needs no matching type.
template <class T>
T* ProtocolOf(ZrSubDevice* sub)
{
    return sub ? dynamic_cast<T*>(sub->GetProtocol()) : nullptr;
}
}

// ---- the grid -------------------------------------------------------------

ZrInstrumentGridController::ZrInstrumentGridController(std::wstring caption, std::string section,
                                                       std::vector<ZrSubDevice*> subDevices)
    : m_subDevices(std::move(subDevices)), m_caption(std::move(caption)), m_section(std::move(section))
{
}

ZrInstrumentGridController::~ZrInstrumentGridController()
{
    DeleteItems();
}

// The grid owns the item controllers but not the sub-devices they point to. The list is cleared
// because this runs at each fill and again in the destructor, and a kept pointer would be deleted
// twice.
void ZrInstrumentGridController::DeleteItems()
{
    for (CZrSubDeviceGridItemController* item : m_items)
        delete item;
    m_items.clear();
}

void ZrInstrumentGridController::FillSheetGrid()
{
    // The controllers' categories went with the grid's last content.
    DeleteItems();
    // Without sub-devices the grid gets no category at all, not even the maintenance switch.
    if (m_subDevices.empty() || !m_pGrid)
        return;
    CXTPPropertyGridItem* category = m_pGrid->AddCategory(QString::fromStdWString(m_caption));
    category->Expand();
    auto* maintenance = new CXTPPropertyGridItem(QStringLiteral("设备维护"),
                                                 IsCheck() ? QStringLiteral("是") : QStringLiteral("否"));
    // This item sits in the instrument's own category, which belongs to no item controller.
    // GetItemController therefore returns null for it, and GridNodify_ItemValueChanged does
    // nothing when it changes.
    maintenance->SetItemData(IDC_MAINTENANCE);
    maintenance->SetFlags(xtpGridItemHasComboButton);
    maintenance->GetConstraints()->AddConstraint(QStringLiteral("否"), 0);
    maintenance->GetConstraints()->AddConstraint(QStringLiteral("是"), 1);
    category->AddChildItem(maintenance);

    for (ZrSubDevice* sub : m_subDevices) {
        ZrDevice* device = sub ? sub->GetDevice() : nullptr;
        if (!device)
            continue;
        // The factory is looked up by the device's interface id as text. A sub-device without a
        // device, a factory or a controller is left out of the grid, and the others are still
        // filled.
        ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(ZrTool::FormatGuid(device->GetIID()));
        CZrSubDeviceGridItemController* item = factory ? factory->CreateGridItemController(sub, this) : nullptr;
        if (!item)
            continue;
        item->FillItem();
        m_items.push_back(item);
    }
}

void ZrInstrumentGridController::GridNodify_ItemValueChanged(CXTPPropertyGridItem* item)
{
    if (CZrSubDeviceGridItemController* controller = GetItemController(item))
        controller->DoItemChanged(item);
}

// The present item controllers keep pointing to the old sub-devices until the next FillSheetGrid
// deletes them, so the old objects must live until then.
void ZrInstrumentGridController::UpdateInstrument(std::vector<ZrSubDevice*>& subDevices)
{
    m_subDevices = subDevices;
    ReFlush();
}

CZrSubDeviceGridItemController* ZrInstrumentGridController::GetItemController(CXTPPropertyGridItem* item)
{
    if (!item)
        return nullptr;
    // Only direct children of a category are matched. The first test matters: a controller whose
    // category was never made would otherwise match an item that has no parent.
    for (CZrSubDeviceGridItemController* controller : m_items)
        if (controller->GetCategory() && controller->GetCategory() == item->GetParentItem())
            return controller;
    return nullptr;
}

// Appends in grid order and does not clear the output first. Callers that take the front element
// get the first sub-device of that type.
void ZrInstrumentGridController::GetSubDeviceByType(ZrMachineType type, std::vector<ZrSubDevice*>& out)
{
    for (ZrSubDevice* sub : m_subDevices)
        if (sub && sub->GetMachineType() == type)
            out.push_back(sub);
}

// ---- item controller base -------------------------------------------------

bool CZrSubDeviceGridItemController::m_bDebug = false;

namespace {
// Shared by all item controllers, so only the first one constructed reads the file; later edits of
// the file need ReloadDebug.
bool g_debugRead = false;

std::string IniPath()
{
    return ZrTool::GetApplicationPath() + "/InstrumentSetInfo.ini";
}
}

void CZrSubDeviceGridItemController::ReloadDebug()
{
    // Just the value 1 turns debug mode on; a missing key falls back to 0.
    m_bDebug = ZrTool::GetIniInt("Orvel", "Debug", "0", IniPath()) == 1;
    g_debugRead = true;
}

CZrSubDeviceGridItemController::CZrSubDeviceGridItemController(ZrSubDevice* subDevice,
                                                               ZrInstrumentGridController* grid)
    : m_subDevice(subDevice), m_grid(grid), m_iniPath(IniPath())
{
    if (!g_debugRead)
        ReloadDebug();
}

// Derived classes call this first. When the grid or the sub-device is missing, m_category stays
// null, and they must then stop before adding items.
void CZrSubDeviceGridItemController::FillItem()
{
    if (!m_grid || !m_grid->m_pGrid || !m_subDevice)
        return;
    m_category = m_grid->m_pGrid->AddCategory(QString::fromStdString(m_subDevice->m_name));
    m_category->Expand();
}

// Ids need to be unique within one category only. The detector's buttons reuse 1066 and 1067,
// which the pump and the eluent generator also use, and this works because both lookup and
// dispatch stay inside a category.
CXTPPropertyGridItem* CZrSubDeviceGridItemController::FindItem(int id) const
{
    if (!m_category)
        return nullptr;
    for (int i = 0; i < m_category->GetChildCount(); ++i)
        if (ItemId(m_category->GetChild(i)) == id)
            return m_category->GetChild(i);
    return nullptr;
}

// A null item gives 0, which is none of the command ids, so the DoItemChanged methods ignore it.
int CZrSubDeviceGridItemController::ItemId(CXTPPropertyGridItem* item)
{
    return item ? static_cast<int>(item->GetItemData()) : 0;
}

// A missing item also reads as 0.0, so the result alone cannot tell it from a typed zero.
// ItemInRange looks for the item first for that reason.
double CZrSubDeviceGridItemController::ItemDouble(int id) const
{
    CXTPPropertyGridItem* item = FindItem(id);
    return item ? ZrTool::WStrToDouble(item->GetValue().toStdWString().c_str()) : 0.0;
}

bool CZrSubDeviceGridItemController::ItemInRange(int id, const ZrModuleRange& range, double& value) const
{
    CXTPPropertyGridItem* item = FindItem(id);
    if (!item)
        return false;
    const QString text = item->GetValue().trimmed();
    const std::string caption = item->GetCaption().toStdString();
    // The whole trimmed text must be a number: "0.3x" fails to convert and takes the Refusal path,
    // while a number goes on to Check. An empty refusal means accepted, and value is written in
    // that case only.
    bool ok = false;
    const double typed = text.toDouble(&ok);
    // In the range and on the register's step: sent as typed, never cut.
    const std::string refusal =
        ok ? range.Check(caption, typed, text.toStdString()) : range.Refusal(caption, text.toStdString());
    if (!refusal.empty()) {
        Warn(QString::fromStdString(refusal));
        return false;
    }
    value = ItemDouble(id);
    return true;
}

// Needs m_category set, so it is called after the base FillItem has succeeded. The format must
// take exactly one floating-point argument: "%0.3f" with the default "0.3" shows 0.300.
CXTPPropertyGridItem* CZrSubDeviceGridItemController::AddFloatItem(int id, const QString& caption, const char* format,
                                                                   const char* key, const char* defaultValue)
{
    const float value = ZrTool::GetIniFloat(Section(), key, defaultValue, m_iniPath);
    auto* item = new CXTPPropertyGridItem(caption, ZrQFormat(format, value));
    item->SetItemData(id);
    return m_category->AddChildItem(item);
}

void CZrSubDeviceGridItemController::AddButton(int id, const QString& caption)
{
    auto* button = new CCustomItemButton(caption, FALSE, TRUE);
    button->SetItemData(id);
    m_category->AddChildItem(button);
}

// True means blocked, the opposite sense of the other checks, where true means go on.
bool CZrSubDeviceGridItemController::CheckDoRuning()
{
    ZrSubDeviceState* state = m_subDevice ? m_subDevice->GetState() : nullptr;
    if (!state || !state->IsRunning())
        return false;
    // The settings file is editable by anyone: debug mode only lets an
    // administrator act on a running unit, and every such act is audited.
    ZrUserInfoMgr* users = ZrUserInfoMgr::GetInstance();
    // The login test comes before the copy of the current user, so the administrator test is made
    // only for a user who is logged in.
    if (m_bDebug && users->IsLoggedIn() && users->GetCurrentUserCopy().IsAdmin()) {
        GRIDLOG(WARNING) << "debug mode: command on running unit " << m_subDevice->m_name;
        ZrTrailDeviceState().Set(m_subDevice, "调试模式下操作运行中的设备");
        return false;
    }
    Warn(QStringLiteral("正在分析样品，不能操作"));
    return true;
}

// A true result also promises that the grid holds at least one pump; the eluent controller relies
// on this when it takes the front of its own pump list.
bool CZrSubDeviceGridItemController::CheckPumpEnable()
{
    std::vector<ZrSubDevice*> pumps;
    if (m_grid)
        m_grid->GetSubDeviceByType(ZrMachineType_Pump, pumps);
    if (pumps.empty()) {
        Warn(QStringLiteral("未找到泵"));
        return false;
    }
    ZrSubDeviceState* state = pumps.front()->GetState();
    if (!state || !state->IsEnabled()) {
        Warn(QStringLiteral("请先开启泵"));
        return false;
    }
    return true;
}

bool CZrSubDeviceGridItemController::CheckProtect()
{
    ZrDevice* device = m_subDevice ? m_subDevice->GetDevice() : nullptr;
    if (device && device->IsMaintenance()) {
        Warn(QStringLiteral("维护状态，不能设置"));
        return false;
    }
    return true;
}

bool CZrSubDeviceGridItemController::CheckRight()
{
    // Roles keep no device rights of their own: driving an instrument is
    // the instrument module's execute right.
    if (ZrUserRight::IsCanOperate(MODULE_INSTRUMENT, RIGHT_EXECUTE))
        return true;
    GRIDLOG(WARNING) << "direct control of " << (m_subDevice ? m_subDevice->m_name : "") << " refused: no right";
    Warn(QStringLiteral("没有操作设备的权限"));
    return false;
}

bool CZrSubDeviceGridItemController::CheckCommand(const std::string& caption)
{
    // Evaluation stops at the first check that fails, so the user sees one message box at most.
    if (CheckDoRuning() || !CheckRight() || !CheckProtect())
        return false;
    // The sub-device needs no test here: commands come from items of a category, and FillItem
    // makes no category without a sub-device. The entry is written before the range check and the
    // sending, so it shows that a command was asked for, not that the device took it.
    GRIDLOG(INFO) << m_subDevice->m_name << ": " << caption;
    return true;
}

// ---- kinds ------------------------------------------------------------------

void ZrGridItemController_Supp::FillItem()
{
    CZrSubDeviceGridItemController::FillItem();
    if (!m_category)
        return;
    auto* value = new CXTPPropertyGridItemNumber(QStringLiteral("抑制器电流"),
                                                 ZrTool::GetIniInt(Section(), "Supp", "10", m_iniPath));
    value->SetItemData(1045);
    m_category->AddChildItem(value);
    AddButton(1055, QStringLiteral("设置"));
    AddButton(1065, QStringLiteral("关闭"));
    // Called last, so an override finds all items of the category in place.
    SetReadOnly();
}

void ZrGridItemController_Supp::DoItemChanged(CXTPPropertyGridItem* item)
{
    // Editing the current itself ends here; only the two buttons send anything.
    const int id = ItemId(item);
    if (id != 1055 && id != 1065)
        return;
    if (!CheckCommand(id == 1055 ? "抑制器设置" : "抑制器关闭"))
        return;
    auto* protocol = ProtocolOf<ZrSubDeviceProtocol_Supp>(m_subDevice);
    if (id == 1055) {
        // Setting a current needs a running pump, while switching off below does not ask for one.
        if (!CheckPumpEnable() || !protocol)
            return;
        double typed = 0;
        if (!ItemInRange(1045, ZrModuleRanges::kSuppCurrent, typed))
            return;
        // The range check works on the item's text; what is sent and saved is the item's number
        // cast to an integer.
        auto* value = dynamic_cast<CXTPPropertyGridItemNumber*>(FindItem(1045));
        const int current = value ? static_cast<int>(value->GetNumber()) : 0;
        if (protocol->SetSupp(current)) {
            ZrTool::SetIniInt(Section(), "Supp", current, m_iniPath);
            ZrTool::SetIniInt(Section(), "IsSuppOpen", 1, m_iniPath);
        }
    } else if (m_subDevice->GetProtocol() && m_subDevice->GetProtocol()->CmdTurnOff(0)) {
        ZrTool::SetIniInt(Section(), "IsSuppOpen", 0, m_iniPath);
    }
}

void ZrGridItemController_Pump::FillItem()
{
    CZrSubDeviceGridItemController::FillItem();
    if (!m_category)
        return;
    AddFloatItem(1046, QStringLiteral("流速"), "%0.3f", "Pump", "0.3");
    AddButton(1056, QStringLiteral("设置"));
    AddButton(1066, QStringLiteral("关闭"));
    SetReadOnly();
}

void ZrGridItemController_Pump::DoItemChanged(CXTPPropertyGridItem* item)
{
    const int id = ItemId(item);
    if (id != 1056 && id != 1066)
        return;
    if (!CheckCommand(id == 1056 ? "泵设置" : "泵关闭"))
        return;
    if (id == 1066) {
        // Listeners hear of the stop before the off command goes out, and they hear of it even if
        // that command then fails.
        ZrEvent_StopPump stop(m_subDevice->GetDevice());
        ZrEventDispatcher::GetInstance().DispatchEvent(&stop);
        if (m_subDevice->GetProtocol() && m_subDevice->GetProtocol()->CmdTurnOff(0))
            ZrTool::SetIniInt(Section(), "IsPumpOpen", 0, m_iniPath);
        return;
    }
    // The leak alarm blocks only a new flow. The off button has returned above, so the pump can
    // still be stopped during a leak.
    auto* state = StateOf<ZrSubDeviceState_LC>(m_subDevice);
    if (state && state->IsLeakage()) {
        Warn(QStringLiteral("漏液报警不能开泵"));
        return;
    }
    double flow = 0;
    if (!ItemInRange(1046, ZrModuleRanges::kPumpFlow, flow))
        return;
    auto* protocol = ProtocolOf<ZrSubDeviceProtocol_Pump>(m_subDevice);
    if (protocol && protocol->SetFlow(flow)) {
        ZrTool::SetIniFloat(Section(), "Pump", static_cast<float>(flow), m_iniPath);
        ZrTool::SetIniFloat(Section(), "IsPumpOpen", 1.0f, m_iniPath);
    }
    // The eluent generator follows the pump's flow, accepted or not.
    std::vector<ZrSubDevice*> eluents;
    // Only the first generator in the grid gets the flow. A flow that failed the range check has
    // already returned above and does not reach it.
    m_grid->GetSubDeviceByType(ZrMachineType_Eluent, eluents);
    if (!eluents.empty())
        if (auto* eluent = ProtocolOf<ZrSubDeviceProtocol_Eluent>(eluents.front()))
            eluent->SetFlowSpeed(flow);
}

void ZrGridItemController_Temp::FillItem()
{
    CZrSubDeviceGridItemController::FillItem();
    if (!m_category)
        return;
    AddFloatItem(1003, QStringLiteral("柱温值"), "%0.2f", "ColTemp", "35");
    AddButton(1070, QStringLiteral("设置"));
    AddButton(1069, QStringLiteral("关闭"));
    AddFloatItem(1004, QStringLiteral("池温值"), "%0.2f", "ConnTemp", "35");
    AddButton(1072, QStringLiteral("设置"));
    AddButton(1071, QStringLiteral("关闭"));
    SetReadOnly();
}

void ZrGridItemController_Temp::DoItemChanged(CXTPPropertyGridItem* item)
{
    const int id = ItemId(item);
    if (id != 1069 && id != 1070 && id != 1071 && id != 1072)
        return;
    // Ordered by id from 1069, with off before set in each pair: 1072 gives index 3, the last
    // entry. The test above keeps the index within 0 to 3, so a new button needs both an entry
    // here and a place in that test.
    static const char* captions[] = {"柱温关闭", "柱温设置", "池温关闭", "池温设置"};
    if (!CheckCommand(captions[id - 1069]))
        return;
    auto* protocol = ProtocolOf<ZrSubDeviceProtocol_Temp>(m_subDevice);
    if (!protocol)
        return;
    switch (id) {
    case 1070: {
        double t = 0;
        if (ItemInRange(1003, ZrModuleRanges::kTemperature, t) && protocol->CmdSetCol(t)) {
            ZrTool::SetIniFloat(Section(), "ColTemp", static_cast<float>(t), m_iniPath);
            ZrTool::SetIniInt(Section(), "IsColOpen", 1, m_iniPath);
        }
        break;
    }
    case 1069:
        // Only the open flag changes. The saved temperature stays, so the next fill still shows
        // the last accepted set point.
        if (protocol->CmdSetColOpen(0))
            ZrTool::SetIniInt(Section(), "IsColOpen", 0, m_iniPath);
        break;
    case 1072: {
        double t = 0;
        if (ItemInRange(1004, ZrModuleRanges::kTemperature, t) && protocol->CmdSetDetector(t)) {
            ZrTool::SetIniFloat(Section(), "ConnTemp", static_cast<float>(t), m_iniPath);
            ZrTool::SetIniInt(Section(), "IsConnOpen", 1, m_iniPath);
        }
        break;
    }
    case 1071:
        if (protocol->CmdSetDetectorOpen(0))
            ZrTool::SetIniInt(Section(), "IsConnOpen", 0, m_iniPath);
        break;
    }
}

void ZrGridItemController_Eluent::FillItem()
{
    CZrSubDeviceGridItemController::FillItem();
    if (!m_category)
        return;
    AddFloatItem(1047, QStringLiteral("浓度"), "%0.1f", "Eluent", "0.3");
    AddButton(1057, QStringLiteral("设置"));
    AddButton(1067, QStringLiteral("关闭"));
    SetReadOnly();
}

void ZrGridItemController_Eluent::DoItemChanged(CXTPPropertyGridItem* item)
{
    const int id = ItemId(item);
    if (id != 1057 && id != 1067)
        return;
    if (!CheckCommand(id == 1057 ? "淋洗液设置" : "淋洗液关闭"))
        return;
    auto* protocol = ProtocolOf<ZrSubDeviceProtocol_Eluent>(m_subDevice);
    // Switching off is handled before the pump check, so the generator can be turned off while the
    // pump is not running.
    if (id == 1067) {
        if (m_subDevice->GetProtocol() && m_subDevice->GetProtocol()->CmdTurnOff(0))
            ZrTool::SetIniInt(Section(), "IsEluentOpen", 0, m_iniPath);
        return;
    }
    double conc = 0;
    if (!CheckPumpEnable() || !protocol || !ItemInRange(1047, ZrModuleRanges::kEluentConc, conc))
        return;
    std::vector<ZrSubDevice*> pumps;
    m_grid->GetSubDeviceByType(ZrMachineType_Pump, pumps);
    // CheckPumpEnable has just passed, so the list is not empty. The flow is the one in the pump's
    // state, not the set point typed in the pump's category, and it is read before the wait below.
    auto* pumpState = StateOf<ZrSubDeviceState_LC>(pumps.front());
    const double flow = pumpState ? pumpState->m_flow : 0.0;
    protocol->SetConcMod(0);
    if (protocol->SetConcent(conc)) {
        ZrTool::SetIniFloat(Section(), "Eluent", static_cast<float>(conc), m_iniPath);
        ZrTool::SetIniInt(Section(), "IsEluentOpen", 1, m_iniPath);
    }
    // The generator takes the flow only a while after the concentration.
    ZrTick::Sleep(1000);
    // Sent even when the concentration was not accepted. The sleep above holds up the calling
    // thread for its whole length.
    protocol->SetFlowSpeed(flow);
}

void ZrGridItemController_Detector::FillItem()
{
    CZrSubDeviceGridItemController::FillItem();
    if (!m_category)
        return;
    AddButton(1066, QStringLiteral("归零"));
    AddButton(1067, QStringLiteral("恢复"));
    SetReadOnly();
}

void ZrGridItemController_Detector::DoItemChanged(CXTPPropertyGridItem* item)
{
    const int id = ItemId(item);
    if (id != 1066 && id != 1067)
        return;
    if (!CheckCommand(id == 1066 ? "检测器归零" : "检测器恢复"))
        return;
    auto* protocol = ProtocolOf<ZrSubDeviceProtocol_Dectector>(m_subDevice);
    if (!protocol)
        return;
    // Neither result is looked at and nothing is saved: these commands leave no set point to show
    // at the next fill.
    if (id == 1066)
        protocol->CmdZero();
    else
        protocol->CmdReset();
}
