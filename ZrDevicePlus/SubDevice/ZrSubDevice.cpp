/*
 * Drives one function unit through three objects it owns: the protocol talks to the hardware, the
 * state keeps what was read, and the method holds the set values. Init creates them from the
 * device's model factory, so the device must be set first; OpenCommunication then opens the
 * channel and loads the state. Pool does the periodic work: it refreshes the state, feeds the
 * chart buffer, notifies the monitor windows and steps the time program. StartAcquisition and
 * FinishAcquisition switch the run state and time program that Pool acts on. The protocol's lock,
 * the unit's own lock for the window list and m_timeProgramLock are separate.
 */
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"

#include <algorithm>
#include <cstring>

#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWindow.h"

struct ZrSubDeviceLog;

ZrSubDevice::ZrSubDevice()
{
    m_objType = IC_OBJ_SUBDEVICE;
}

ZrSubDevice::ZrSubDevice(ZrDevice* device) : ZrSubDevice()
{
    m_device = device;
}

ZrSubDevice::~ZrSubDevice()
{
    // Left to member destruction, the order would be state, protocol, method, the reverse of their
    // declaration. The explicit resets let the protocol go while the state still exists.
    m_method.reset();
    m_protocol.reset();
    m_state.reset();
}

void ZrSubDevice::CopyFrom(ZrObj* source)
{
    IC_Object::CopyFrom(source);
    auto* other = dynamic_cast<ZrSubDevice*>(source);
    if (other == nullptr || other == this)
        return;
    m_machineType = other->m_machineType;
    // A missing method is first made with the source's Copy(); CopyFrom then runs in both cases,
    // so the values do not depend on what Copy() carries over. A source without a method leaves
    // this unit's method as it is.
    if (other->m_method) {
        if (!m_method)
            m_method.reset(other->m_method->Copy());
        m_method->CopyFrom(other->m_method.get());
    }
}

ZrObj* ZrSubDevice::Copy()
{
    return new ZrSubDevice;
}

bool ZrSubDevice::Pool()
{
    const int period = m_device ? m_device->GetPollPeriod() : 0;
    // With a 200 ms poll period and a 1000 ms load period, counts 0 to 4 only add up and the poll
    // at count 5 loads, as 5 × 200 is not below 1000. A load period of 0 loads on every poll. The
    // load comes first so that the chart and the windows get fresh values.
    if (m_pollCount * period < m_loadStatePeriod) {
        ++m_pollCount;
    } else {
        m_pollCount = 0;
        if (m_protocol)
            m_protocol->CmdLoadState(0);
    }
    if (IsShowChart()) {
        InitRTData();
        // The state is written under the protocol's lock, also by a start
        // on the user-interface thread: read it under the same lock.
        ZrCSLock lock(m_protocol ? &m_protocol->m_cs : nullptr);
        AddRTData();
    }
    UpdateMonitor(0, 0);
    if (m_state && m_state->GetRunState() == 1)
        PushData();
    LoopTimeProgram();
    return true;
}

void ZrSubDevice::DoCmd(const std::string& name, const std::string&)
{
    if (!m_protocol)
        return;
    if (name == "enable")
        m_protocol->CmdTurnOn(0);
    else if (name == "disable")
        m_protocol->CmdTurnOff(0);
}

bool ZrSubDevice::SendMethod(ZrMethod* method)
{
    return m_protocol ? m_protocol->CmdSendMethod(true, method) : false;
}

bool ZrSubDevice::StartAcquisition()
{
    // Run state 1 is what makes Pool call PushData; FinishAcquisition ends that by setting 2.
    if (m_state)
        m_state->SetRunState(1);
    if (IsNeedTimeProgram())
        InitTimeProgram();
    return true;
}

bool ZrSubDevice::FinishAcquisition()
{
    if (m_state)
        m_state->SetRunState(2);
    UnInitTimeProgram();
    return true;
}

bool ZrSubDevice::InitTimeProgram()
{
    std::lock_guard<std::recursive_mutex> lock(m_timeProgramLock);
    m_timeProgramActive = true;
    m_timeProgramStarted = false;
    m_startTick = 0;
    m_secondsDone = 0;
    std::memset(m_programData, 0, sizeof m_programData);
    return true;
}

bool ZrSubDevice::UnInitTimeProgram()
{
    std::lock_guard<std::recursive_mutex> lock(m_timeProgramLock);
    m_timeProgramActive = false;
    m_timeProgramStarted = false;
    m_startTick = 0;
    m_secondsDone = 0;
    std::memset(m_programData, 0, sizeof m_programData);
    return true;
}

bool ZrSubDevice::LoopTimeProgram()
{
    // A stop on the run-state thread waits for the step in progress.
    std::lock_guard<std::recursive_mutex> lock(m_timeProgramLock);
    if (!m_timeProgramActive)
        return false;
    // The clock starts at the first poll after InitTimeProgram, not at the call itself, so the
    // time before that poll does not count as run time.
    if (!m_timeProgramStarted) {
        m_timeProgramStarted = true;
        m_startTick = ZrTick::GetTickCount();
    }
    // Process clock: a scaled test runs its time program at the same pace.
    const std::uint32_t elapsed = (ZrTick::GetTickCount() - m_startTick) / 1000;
    // With a step of 5 s the first action is due at 5 s, the next at 10 s. A late poll at 12 s
    // runs one step, the following poll runs the second, and then nothing is due until 15 s:
    // missed steps are made up one per poll.
    if (elapsed < m_secondsDone + m_step)
        return false;
    // Gets the real elapsed seconds, which may be past the step's due time. The lock is still
    // held; being recursive, it lets an override call UnInitTimeProgram from here.
    DoTimeProgram(elapsed);
    m_secondsDone += m_step;
    return true;
}

bool ZrSubDevice::OpenCommunication()
{
    if (!m_device || !m_device->OpenPipe(m_channelIndex))
        return false;
    if (!m_protocol)
        return false;
    // An opened unit counts as on, unless its state load reads the switch:
    // then what it read holds, or a set point sent before the first poll
    // would not switch an idle unit on.
    const bool wasEnabled = m_state && m_state->IsEnabled();
    if (m_state)
        m_state->SetEnabled(true);
    // Only LOADSTATE_LOADED counts as open. The base protocol answers LOADSTATE_NONE, so a model
    // must override the load or its unit never opens. On failure the earlier switch state is put
    // back and the channel closed.
    if (m_protocol->CmdLoadState(m_channelIndex) != LOADSTATE_LOADED) {
        if (m_state)
            m_state->SetEnabled(wasEnabled);
        m_device->ClosePipe(m_channelIndex);
        return false;
    }
    if (m_state)
        m_state->SetHWFound(HWFound_Yes);
    return true;
}

bool ZrSubDevice::BeforeCanRun(int flag)
{
    return m_state ? m_state->BeforeCanRun(flag) : false;
}

bool ZrSubDevice::StopRun()
{
    UnInitTimeProgram();
    return true;
}

ZrValueSmart ZrSubDevice::NamedValue(double value, const char* name)
{
    ZrValueSmart v(value);
    v.text = name;
    return v;
}

int ZrSubDevice::GetRTCapacity()
{
    const int period = m_device ? m_device->GetPollPeriod() : 0;
    if (period <= 0)
        return 0;
    // At a 200 ms poll period this is 5 values a second × 1800 s = 9000. A zero period has
    // returned already, so the division is defined.
    return (1000 / period) * 30 * 60;
}

void ZrSubDevice::InitRTData()
{
    // Called on each charted poll, but a buffer that has a capacity is kept with its values. While
    // the capacity is still 0, the next poll tries again.
    if (m_rtData.GetCapacity() <= 0)
        m_rtData.Create(GetRTCapacity());
}

// Works on m_device, set by the constructor or SetDevice, and not on the argument. Without a
// device or a factory it logs and leaves the present method, protocol and state in place.
void ZrSubDevice::Init(ZrDevice*)
{
    if (!m_device) {
        ZRLOG(ZrSubDeviceLog, "ZrSubDevice", ERROR) << "子设备没有设备，不能初始化：" << m_name;
        return;
    }
    const std::string typeId = ZrTool::FormatGuid(m_device->GetIID());
    ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(typeId);
    if (!factory) {
        ZRLOG(ZrSubDeviceLog, "ZrSubDevice", ERROR) << "设备型号无工厂：" << typeId;
        return;
    }
    m_method.reset(factory->CreateMethod(GetInterfaceCLSID()));
    m_protocol.reset(factory->CreateProtocol(this));
    m_state.reset(factory->CreateState(GetInterfaceCLSID()));
}

int ZrSubDevice::GetIndex()
{
    return m_device ? m_device->GetSubDeviceIndex(this) : -1;
}

bool ZrSubDevice::IsConnected()
{
    return m_device ? m_device->IsConnected() : false;
}

bool ZrSubDevice::CanRun()
{
    return m_state ? m_state->CanRun() : false;
}

void ZrSubDevice::AddHwnd(HWND window)
{
    ZrCSLock lock(*this);
    m_monitorWnds.push_back(window);
}

void ZrSubDevice::DelHwnd(HWND window)
{
    ZrCSLock lock(*this);
    // Removes one entry. A window added twice is in the list twice, gets each message twice and
    // needs two removals.
    auto it = std::find(m_monitorWnds.begin(), m_monitorWnds.end(), window);
    if (it != m_monitorWnds.end())
        m_monitorWnds.erase(it);
}

void ZrSubDevice::UpdateMonitor(int wParam, int lParam)
{
    // The lock keeps AddHwnd and DelHwnd on other threads from changing the list during the loop.
    // PostMessage queues without waiting for the window, so the lock is held briefly.
    ZrCSLock lock(*this);
    for (HWND window : m_monitorWnds)
        PostMessage(window, WM_SUBDEVICE_MONITOR, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

bool ZrSubDevice::UpdateMonitor()
{
    UpdateMonitor(1, m_state && m_state->IsEnabled() ? 1 : 0);
    return true;
}

bool ZrSubDevice::UpdateMonitorLineObj()
{
    UpdateMonitor(2, 0);
    return true;
}

// The former object is deleted here, as in SetProtocol and SetState, so pointers got earlier from
// the getter become invalid. Do not pass the object already held: it would be deleted and then
// kept.
void ZrSubDevice::SetMethod(ZrMethod* method)
{
    m_method.reset(method);
}

void ZrSubDevice::SetProtocol(ZrSubDeviceProtocol* protocol)
{
    m_protocol.reset(protocol);
}

void ZrSubDevice::SetState(ZrSubDeviceState* state)
{
    m_state.reset(state);
}
