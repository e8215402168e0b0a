/*
 * Builds the device object for one entry of the model table and keeps its configuration and
 * channel in step with the connection type. The type is pushed into the config again before a
 * channel opens and before the database rows are read or written, so a change made in between
 * takes effect there. Shut-down, start commands and the per-pump lookup walk the device's units
 * and decide by ZrFamilyUnitKind. The one template is instantiated here for the plain and the
 * autosampler device base, and ZrFamilyModelOf leads from a ZrDevice pointer back to its model.
 */
#include "ZrDeviceFamily/ZrFamilyDevice.h"

#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDeviceFamily/ZrFamilyUnits.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/DBTool/ZrDeviceDBTool.h"
#include "ZrDevicePlus/StartCmdParam.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"
#include "ZrPipe/CPipeProxy.h"
#include "ZrPipe/CSerialPipe.h"
#include "ZrPipe/CTCPPipe.h"
#include "ZrPipe/CUDPPipe.h"
#include "ZrTool/ZrTool/ZrLog.h"

struct ZrFamilyDeviceLog;
#define FAMLOG(severity) ZRLOG(ZrFamilyDeviceLog, "ZrDeviceFamily", severity)

namespace {
// Appends one heap-allocated config per pair. The number in a pair becomes m_needValue: 1 for a
// command given with a value, such as "flow", and 0 for a bare one, such as "enable".
void Offer(std::vector<CmdParamConfig*>& configs, int type, const char* module,
           std::initializer_list<std::pair<const char*, int>> params)
{
    for (const auto& [param, needValue] : params) {
        auto* config = new CmdParamConfig;
        config->m_subDeviceType = type;
        config->m_module = module;
        config->m_param = param;
        config->m_needValue = needValue;
        configs.push_back(config);
    }
}

// The channel of that kind, or null when the pipe already is one.
CPipe* PipeOfKind(CPipe* current, int kind)
{
    // The cast also fails on a null pipe, so a proxy that holds none yet gets a new one. Any
    // number other than Tcp and Udp counts as serial.
    switch (kind) {
    case ZrFamilyRWConfig::Tcp:
        return dynamic_cast<CTCPPipe*>(current) ? nullptr : new CTCPPipe;
    case ZrFamilyRWConfig::Udp:
        return dynamic_cast<CUDPPipe*>(current) ? nullptr : new CUDPPipe;
    default:
        return dynamic_cast<CSerialPipe*>(current) ? nullptr : new CSerialPipe;
    }
}
}

// The model must not be null, and it has to outlive the device because only the pointer is kept.
// The type id is stored as a member since GetIID hands out a reference to it.
template <class Base>
ZrFamilyDeviceT<Base>::ZrFamilyDeviceT(const ZrModelInfo* model) : m_model(model), m_typeGuid(model->GetTypeGuid())
{
    this->m_name = model->model;
    this->m_devNo = model->modelNo;
    this->m_machineType = static_cast<ZrMachineType>(model->machineType);
    this->m_connType = model->connType;
    this->m_groupId = model->groupId;
    this->m_groupName = model->groupName;
}

template <class Base>
ZrObj* ZrFamilyDeviceT<Base>::Copy()
{
    // The copy starts from the model table alone, so a connection type changed on this device is
    // not carried over.
    auto* device = new ZrFamilyDeviceT<Base>(m_model);
    device->Init_Data();
    return device;
}

template <class Base>
void ZrFamilyDeviceT<Base>::Init_Data()
{
    Base::Init_Data();
    SyncConfigKind();
}

template <class Base>
ZrFamilyRWConfig* ZrFamilyDeviceT<Base>::GetFamilyConfig()
{
    return dynamic_cast<ZrFamilyRWConfig*>(this->GetRWConfig());
}

template <class Base>
void ZrFamilyDeviceT<Base>::SyncConfigKind()
{
    // Without a config, or with one of another class, the cast gives null and nothing is set.
    if (ZrFamilyRWConfig* config = GetFamilyConfig())
        config->SetKind(this->m_connType);
}

template <class Base>
bool ZrFamilyDeviceT<Base>::OpenPipe(int channel)
{
    SyncConfigKind();
    CPipeProxy* proxy = this->GetPipeProxy(channel);
    if (!proxy)
        return false;
    // Null means the pipe already fits and is kept. A device switched from serial to TCP, for
    // example, still holds a CSerialPipe here, so it gets a CTCPPipe, and the base then opens that
    // one. The old pipe is closed before the proxy lets go of it.
    if (CPipe* replacement = PipeOfKind(proxy->GetPipe(), this->m_connType)) {
        FAMLOG(INFO) << "通道类型随连接类型更换：" << this->m_name << " 通道" << channel << " 类型"
                     << this->m_connType;
        proxy->Close();
        proxy->SetPipe(replacement);
    }
    return Base::OpenPipe(channel);
}

template <class Base>
void ZrFamilyDeviceT<Base>::ReadConfig_Sql()
{
    SyncConfigKind();
    if (this->m_connType != ZrFamilyRWConfig::Udp) {
        Base::ReadConfig_Sql();
        return;
    }
    std::vector<CTCPPipeConfig> rows;
    ZrDeviceDBTool::GetInstance().GetDeviceTcpConfig(this->m_guid, rows);
    ZrFamilyRWConfig* config = GetFamilyConfig();
    // Row i fills UDP config i. A row without a matching config is skipped, and configs beyond the
    // last row keep their values.
    for (std::size_t i = 0; config && i < rows.size(); ++i)
        if (CUDPPipeConfig* udp = config->GetUdp(static_cast<int>(i)))
            udp->CopyFrom(rows[i]);
}

template <class Base>
void ZrFamilyDeviceT<Base>::WriteConfig_Sql()
{
    SyncConfigKind();
    if (this->m_connType != ZrFamilyRWConfig::Udp) {
        Base::WriteConfig_Sql();
        return;
    }
    ZrFamilyRWConfig* config = GetFamilyConfig();
    CUDPPipeConfig* udp = config ? config->GetUdp(0) : nullptr;
    if (!udp)
        return;
    // The table call takes a CTCPPipeConfig, so the UDP settings are copied into one first.
    CTCPPipeConfig row;
    row.CopyFrom(*udp);
    ZrDeviceDBTool::GetInstance().AddTcpConfig(this->m_guid, row, 0);
}

template <class Base>
void ZrFamilyDeviceT<Base>::ShutDown()
{
    for (ZrSubDevice* unit : this->GetSubDevices()) {
        const ZrUnitKind kind = ZrFamilyUnitKind(unit);
        const bool switchable = kind == ZrUnitKind::Pump || kind == ZrUnitKind::Supp || kind == ZrUnitKind::Temp ||
                                kind == ZrUnitKind::EluentVQ5 || kind == ZrUnitKind::EluentExt;
        // The switch-off command is the last operand, so it is sent only to units of the listed
        // kinds that have a protocol. A failure is logged and the loop goes on, so one silent unit
        // does not leave the others running.
        if (switchable && unit->GetProtocol() && !unit->GetProtocol()->CmdTurnOff(0))
            FAMLOG(WARNING) << "关机时关闭失败：" << this->m_name << unit->m_name;
    }
}

template <class Base>
void ZrFamilyDeviceT<Base>::GetCmdConfigs(std::vector<CmdParamConfig*>& configs)
{
    // The wait command belongs to no unit, so it is offered once, ahead of the unit loop.
    if (this->m_machineType == ZrMachineType_LC)
        Offer(configs, 64, "time", {{"wait", 1}});
    for (ZrSubDevice* unit : this->GetSubDevices()) {
        const int type = unit->GetMachineType();
        switch (ZrFamilyUnitKind(unit)) {
        case ZrUnitKind::Pump: Offer(configs, type, "pump", {{"enable", 0}, {"disable", 0}, {"flow", 1}}); break;
        case ZrUnitKind::Supp: Offer(configs, type, "supp", {{"enable", 0}, {"disable", 0}, {"elec", 1}}); break;
        case ZrUnitKind::Temp:
            // One temperature unit is offered as two modules, each with its own setpoint command
            // and its own enable and disable.
            Offer(configs, type, "tempcol", {{"tempcol", 1}, {"enable", 0}, {"disable", 0}});
            Offer(configs, type, "tempdec", {{"tempdec", 1}, {"enable", 0}, {"disable", 0}});
            break;
        case ZrUnitKind::EluentVQ5:
        case ZrUnitKind::EluentExt:
            Offer(configs, type, "eluent", {{"enable", 0}, {"disable", 0}, {"concent", 1}});
            break;
        case ZrUnitKind::Valve: Offer(configs, type, "Valve6", {{"load", 0}, {"inject", 0}}); break;
        case ZrUnitKind::TopPump:
            Offer(configs, type, "TopPump", {{"enable", 0}, {"disable", 0}, {"flow", 1}});
            break;
        case ZrUnitKind::BottomPump:
            Offer(configs, type, "BottomPump", {{"enable", 0}, {"disable", 0}, {"flow", 1}});
            break;
        default: break;
        }
    }
}

template <class Base>
ZrSubDevice* ZrFamilyDeviceT<Base>::GetPerPumpSubDevice()
{
    for (ZrSubDevice* unit : this->GetSubDevices())
        if (ZrFamilyUnitKind(unit) == ZrUnitKind::TopPump)
            return unit;
    return nullptr;
}

// The header declares both instantiations extern, so other source files link to the code generated
// here. A further base class needs a line in both places.
template class ZrFamilyDeviceT<ZrDevice>;
template class ZrFamilyDeviceT<ZrDevice_AS>;

const ZrModelInfo* ZrFamilyModelOf(ZrDevice* device)
{
    // The two instantiations are unrelated classes, so each needs its own cast. A null device
    // fails both and is tested again before IsSource is called.
    if (auto* d = dynamic_cast<ZrFamilyDevice*>(device))
        return d->GetModelInfo();
    if (auto* a = dynamic_cast<ZrFamilyDevice_AS*>(device))
        return a->GetModelInfo();
    // A shared module (the framework's source and its proxies) is of the
    // model its module type names.
    if (device && (device->IsSource() || device->IsProxy()))
        return ZrFindModel(ZrTool::FormatGuid(device->GetIID()));
    return nullptr;
}
