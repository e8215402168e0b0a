/*
 * Owns the device module of an autosampler program, with one autosampler unit in it, and hands out
 * the proxies that run sample sequences on it. Build puts module and unit together once, in the
 * constructor of the ASK8 or ASK4 set, and the proxies then work on the module through a raw
 * pointer. Direct commands go through Command, which finds the unit's protocol and sorts the
 * outcome into done, refused or no answer.
 */
#include "ZrAutoSamplerK8/src/ZrASK8DeviceSet.h"

#include "ZrDeviceFamily/ZrFamilyAS.h"
#include "ZrDeviceFamily/ZrModbusRtuPipeProtocol.h"
#include "ZrDevicePlus/DBTool/ZrDeviceDBTool.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"

namespace {
// The programs keep their serial port in "setinfo.ini": an opened channel
// writes no database row.
template <class Module>
class ZrASModule : public Module {
public:
    void WriteConfig_Sql() override {}
};
} // namespace

ZrASDeviceSet::~ZrASDeviceSet()
{
    // The base destructor runs after the derived one has reset its proxies, so no sequence is
    // using the module when it stops.
    if (m_module)
        m_module->StopDevice();
}

ZrFamilyUnit_AS* ZrASDeviceSet::GetSubDevice() const
{
    auto& units = m_module->GetSubDevices();
    return units.empty() ? nullptr : dynamic_cast<ZrFamilyUnit_AS*>(units.front());
}

void ZrASDeviceSet::Build(ZrDevice* module, ZrSubDevice* unit, const char* name)
{
    // These programs have no database: the audit of the module's commands
    // and the module's fault records go to the program's log.
    ZrAuditTrailMgr::GetInstance()->m_bLogOnly = true;
    ZrDeviceDBTool::GetInstance().m_bLogOnly = true;
    // From here m_module owns the module; the unit is initialised last, with its type and name set
    // and already added to the module.
    m_module.reset(module);
    m_module->Init_Data();
    unit->SetMachineType(ZrMachineType_AS);
    unit->m_name = name;
    m_module->AddSubDevice(unit);
    unit->Init(m_module.get());
}

ZrASCommandResult ZrASDeviceSet::Command(bool (ZrFamilyProtocol_AS::*command)())
{
    ZrFamilyUnit_AS* unit = GetSubDevice();
    auto* protocol = unit ? dynamic_cast<ZrFamilyProtocol_AS*>(unit->GetProtocol()) : nullptr;
    if (!protocol)
        return ZrASCommandResult::NoAnswer;
    // The answer is read before the poll's next exchange replaces it.
    ZrCSLock lock(*protocol);
    if ((protocol->*command)())
        return ZrASCommandResult::Done;
    // The command returned false: an exception frame in the answer buffer means the autosampler
    // replied and refused, and an empty buffer or other content counts as no answer.
    int length = 0;
    const unsigned char* answer = protocol->GetAnswerBuffer(length);
    return answer && ZrModbusRtuPipeProtocol::IsException(answer, length) ? ZrASCommandResult::Refused
                                                                         : ZrASCommandResult::NoAnswer;
}

ZrASK8DeviceSet::ZrASK8DeviceSet()
{
    Build(new ZrASModule<ZrDevice_ASK8>, new ZrSubDevice_ASK8, "ASK8");
}

// The proxies stop their threads before the module goes.
ZrASK8DeviceSet::~ZrASK8DeviceSet()
{
    m_proxyA.reset();
    m_proxyB.reset();
}

ZrASK8DeviceSet& ZrASK8DeviceSet::GetInstance()
{
    static ZrASK8DeviceSet set;
    return set;
}

ZrASK8Proxy* ZrASK8DeviceSet::GetProxyA()
{
    // Created on the first request, then the same proxy each time; 1 is its channel, and the
    // pointer stays owned by the set.
    if (!m_proxyA)
        m_proxyA = std::make_unique<ZrASK8Proxy>(1, m_module.get());
    return m_proxyA.get();
}

ZrASK8Proxy* ZrASK8DeviceSet::GetProxyB()
{
    if (!m_proxyB)
        m_proxyB = std::make_unique<ZrASK8Proxy>(2, m_module.get());
    return m_proxyB.get();
}

ZrASCommandResult ZrASK8DeviceSet::Init()
{
    return Command(&ZrFamilyProtocol_AS::Init);
}

ZrASCommandResult ZrASK8DeviceSet::Wash()
{
    return Command(&ZrFamilyProtocol_AS::Wash);
}

int ZrASK8DeviceSet::GetRunState()
{
    auto* unit = dynamic_cast<ZrSubDevice_ASK8*>(GetSubDevice());
    // 0 also stands for a unit or state that does not exist, so callers need no check of their
    // own.
    if (!unit || !unit->GetState())
        return 0;
    // The poll writes it under the unit's lock.
    ZrCSLock lock(*unit);
    return unit->GetState()->GetASK8RunState();
}

ZrASK4DeviceSet::ZrASK4DeviceSet()
{
    Build(new ZrASModule<ZrDevice_ASK4>, new ZrSubDevice_ASK4, "ASK4X");
    // The channel numbers are those of the ASK4 method: 1 for A, 2 for B and 0 for AB.
    m_proxyA = std::make_unique<ZrASK4Proxy>(1, m_module.get());
    m_proxyB = std::make_unique<ZrASK4Proxy>(2, m_module.get());
    m_proxyAB = std::make_unique<ZrASK4Proxy>(0, m_module.get());
}

ZrASK4DeviceSet::~ZrASK4DeviceSet()
{
    m_proxyA.reset();
    m_proxyB.reset();
    m_proxyAB.reset();
}

ZrASK4DeviceSet& ZrASK4DeviceSet::GetInstance()
{
    static ZrASK4DeviceSet set;
    return set;
}

ZrASCommandResult ZrASK4DeviceSet::Init()
{
    return Command(&ZrFamilyProtocol_AS::Init);
}

ZrASCommandResult ZrASK4DeviceSet::Wash()
{
    return Command(&ZrFamilyProtocol_AS::Wash);
}

int ZrASK4DeviceSet::GetRunState()
{
    auto* unit = dynamic_cast<ZrSubDevice_ASK4*>(GetSubDevice());
    if (!unit || !unit->GetState())
        return 0;
    ZrCSLock lock(*unit);
    return unit->GetState()->GetRunState();
}
