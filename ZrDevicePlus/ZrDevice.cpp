/*
 * Runs one instrument module: builds its channels and settings through a model factory, keeps its
 * units and records, and polls the units in the background. A timer tick signals an event, the
 * poll thread wakes on it and calls Pool, which passes the poll to the units while channel 0 is
 * open. Init_Data comes first, since it makes the settings and channel 0; StartDevice begins
 * polling once the units have connected. Shutdown ends the thread before the timer, event and
 * units it uses are released. Fault records are guarded by a lock; the unit list is not.
 */
#include "ZrDevicePlus/ZrDevice.h"

#include <atomic>
#include <cstdlib>

#include "ZrDevicePlus/DBTool/ZrDeviceDBTool.h"
#include "ZrDevicePlus/StartCmdParam.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrDevicePlus/ZrRWConfig.h"
#include "ZrDevicePlus/ZrTrailDeviceState.h"
#include "ZrPipe/CPipe.h"
#include "ZrPipe/CPipeConfig.h"
#include "ZrPipe/CPipeProtocol.h"
#include "ZrPipe/CPipeProxy.h"
#include "ZrPipe/CSerialPipeConfig.h"
#include "ZrPipe/CTCPPipeConfig.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTimerQueue.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWinEvent.h"
#include "ZrTool/platform/ZrWindow.h"

struct ZrDeviceLog;
#define DEVLOG(severity) ZRLOG(ZrDeviceLog, "ZrDevice", severity)

namespace {
// One window serves all devices. It is atomic because ReportBoardFault may read it on a poll
// thread while another thread sets it.
std::atomic<HWND> g_notifyWindow{nullptr};
}

// Poll thread

ZrDeviceThread::~ZrDeviceThread()
{
    RequestStop();
    Stop();
}

void ZrDeviceThread::RequestStop()
{
    // The flag goes up before the event is signalled, so the woken thread already sees it and
    // skips the poll.
    m_stopping = true;
    if (m_device && m_device->m_hEvent != INVALID_HANDLE_VALUE)
        SetEvent(m_device->m_hEvent);
}

void ZrDeviceThread::LoopFun()
{
    if (m_stopping) {
        // Until the stop request reaches the thread's loop.
        Sleep(1);
        return;
    }
    // The wait has no timeout: it ends by a timer tick or by the signal from RequestStop.
    if (WaitForSingleObject(m_device->m_hEvent, INFINITE) != WAIT_OBJECT_0) {
        // A wait that fails returns at once, so the pause keeps repeated failures from using a
        // whole processor core.
        Sleep(1);
        return;
    }
    // Checked again because the wake-up may have come from RequestStop instead of a tick.
    if (!m_stopping)
        m_device->Pool();
}

// Device

ZrDevice::ZrDevice()
{
    m_objType = IC_OBJ_DEVICE;
}

ZrDevice::~ZrDevice()
{
    // The poll thread walks the units and uses the channels and exception object, so it must be
    // gone before any of them is freed.
    StopPollThread();
    StopTimer();
    DeleteSubDevices();
    m_pipeProxys.clear();
    m_rwConfig.reset();
    m_exception.reset();
    DeleteProtectParams();
    ClearExceptions();
}

void ZrDevice::SetNotifyWindow(HWND window)
{
    g_notifyWindow = window;
}

HWND ZrDevice::GetNotifyWindow()
{
    return g_notifyWindow.load();
}

ZrModuleFactory* ZrDevice::GetFactory()
{
    return ZrFactoryMgr::GetInstance()->CreateFactory(ZrTool::FormatGuid(GetIID()));
}

// The base class has the null GUID. Models override this, and GetFactory looks up their factory by
// the result.
const GUID& ZrDevice::GetIID()
{
    static const GUID null{};
    return null;
}

// Relies on the virtual GetIID, so it is called on the finished object, as Copy does, and not from
// the constructor. The settings are made before AddPipe, which hands them to the factory.
void ZrDevice::Init_Data()
{
    ZrModuleFactory* factory = GetFactory();
    if (!factory) {
        DEVLOG(ERROR) << "设备型号无工厂，不能创建通道：" << ZrTool::FormatGuid(GetIID());
        return;
    }
    m_rwConfig.reset(factory->CreateRWConfig());
    AddPipe();
    m_exception.reset(factory->CreateException(this));
}

int ZrDevice::AddPipe()
{
    // The count before appending is the new channel's index: 0 for the first, 1 for the second. An
    // early return appends nothing, so indexes stay without gaps.
    const int index = static_cast<int>(m_pipeProxys.size());
    ZrModuleFactory* factory = GetFactory();
    if (!factory) {
        DEVLOG(ERROR) << "设备型号无工厂，不能创建通道：" << ZrTool::FormatGuid(GetIID());
        return -1;
    }
    ZrRWConfig* config = GetRWConfig();
    std::unique_ptr<CPipeProxy> proxy(factory->CreatePipeProxy(index, config));
    if (!proxy) {
        DEVLOG(ERROR) << "设备型号没有通道代理：" << m_name;
        return -1;
    }
    proxy->SetPipe(factory->CreatePipe(index, config));
    proxy->SetDevice(this);
    proxy->SetPipeProtocol(factory->CreatePipeProtocol(index, config));
    // The protocol keeps a plain pointer to its proxy. Moving the unique_ptr into the vector
    // leaves the proxy at the same address, so the pointer stays valid.
    if (CPipeProtocol* protocol = proxy->GetPipeProtocol())
        protocol->SetPipeProxy(proxy.get());
    m_pipeProxys.push_back(std::move(proxy));
    return index;
}

ZrObj* ZrDevice::Copy()
{
    auto* device = new ZrDevice;
    device->Init_Data();
    return device;
}

ZrObj* ZrDevice_AS::Copy()
{
    auto* device = new ZrDevice_AS;
    device->Init_Data();
    return device;
}

void ZrDevice::DeleteSubDevices()
{
    for (ZrSubDevice* subDevice : m_subDevices)
        delete subDevice;
    m_subDevices.clear();
}

void ZrDevice::DeleteProtectParams()
{
    for (StartCmdParam* param : m_protectParams)
        delete param;
    m_protectParams.clear();
}

void ZrDevice::CopyProtectParams(ZrDevice* source)
{
    DeleteProtectParams();
    for (StartCmdParam* param : source->m_protectParams)
        m_protectParams.push_back(new StartCmdParam(*param));
}

// Drops the present units first, so source must be a different device. Pool walks the same list
// without a lock, so the poll thread must not be running here.
void ZrDevice::CopySubDevices(ZrDevice* source, bool newGuid)
{
    DeleteSubDevices();
    for (ZrSubDevice* unit : source->GetSubDevices()) {
        auto* copy = dynamic_cast<ZrSubDevice*>(unit->Copy());
        if (!copy) {
            DEVLOG(ERROR) << "子设备复制失败：" << unit->m_name;
            continue;
        }
        // The unit is attached and initialised before its values are copied in, so Init cannot
        // overwrite what was copied.
        copy->SetDevice(this);
        copy->Init(this);
        if (newGuid)
            copy->CopyFrom_NewGuid(unit);
        else
            copy->CopyFrom(unit);
        m_subDevices.push_back(copy);
    }
}

void ZrDevice::CopyFrom(ZrObj* source)
{
    IC_Object::CopyFrom(source);
    auto* other = dynamic_cast<ZrDevice*>(source);
    // Copying from itself has to stop here, because CopySubDevices would delete the very units it
    // is about to read.
    if (other == nullptr || other == this)
        return;
    // Settings are copied only if both sides have them, so the target needs Init_Data before this
    // call.
    if (m_rwConfig && other->m_rwConfig)
        m_rwConfig->CopyFrom(other->m_rwConfig.get());
    m_connType = other->m_connType;
    m_machineType = other->m_machineType;
    CopySubDevices(other, false);
    CopyProtectParams(other);
}

void ZrDevice::CopyFrom_NewGuid(ZrObj* source)
{
    IC_Object::CopyFrom(source);
    // Assigned after the base copy, so it replaces whatever GUID that left behind.
    m_guid = ZrTool::FormatGuid(ZrTool::NewGuid());
    auto* other = dynamic_cast<ZrDevice*>(source);
    if (other == nullptr || other == this)
        return;
    if (m_rwConfig && other->m_rwConfig)
        m_rwConfig->CopyFrom(other->m_rwConfig.get());
    m_connType = other->m_connType;
    m_machineType = other->m_machineType;
    CopySubDevices(other, true);
}

void ZrDevice::CloseDevice()
{
    DoBeforeClose();
    StopDevice();
}

// The event handle tells whether there is anything to stop, which makes a second call harmless.
// The timer is deleted before the event is closed because its callback signals that event.
void ZrDevice::StopTimer()
{
    if (m_hEvent == INVALID_HANDLE_VALUE)
        return;
    // Without its timer nothing would wake the poll thread again.
    StopPollThread();
    if (m_hTimer != INVALID_HANDLE_VALUE)
        ZrTimerQueue::GetInstance()->DeleteTimer(&m_hTimer);
    CloseHandle(m_hEvent);
    m_hEvent = INVALID_HANDLE_VALUE;
    m_hTimer = INVALID_HANDLE_VALUE;
}

bool ZrDevice::StartDevice()
{
    // The first unit that cannot connect ends the start, and no poll thread is created.
    for (ZrSubDevice* unit : m_subDevices) {
        if (!unit->OpenCommunication()) {
            DEVLOG(WARNING) << "子设备连接失败：" << m_name << unit->m_name;
            return false;
        }
    }
    ZrTrailDeviceState().Open(this);
    CreateBackedThread();
    return true;
}

// Stop runs only after RequestStop has woken the thread; otherwise it could still sit in its
// endless wait.
void ZrDevice::StopPollThread()
{
    if (!m_thread)
        return;
    m_thread->RequestStop();
    m_thread->Stop();
    m_thread.reset();
}

bool ZrDevice::StopDevice()
{
    // The thread first: it is woken by its own stop request, not by a tick,
    // so it also ends when the timer is already gone.
    StopPollThread();
    StopTimer();
    if (IsConnected())
        CloseCommunication();
    return true;
}

void ZrDevice::CreateBackedThread()
{
    if (m_hEvent == INVALID_HANDLE_VALUE) {
        const std::string name = m_guid;
        // Auto-reset and initially unsignalled: each signal releases one wait, and the first poll
        // waits for the first tick.
        HANDLE event = CreateEvent(nullptr, FALSE, FALSE, name.c_str());
        if (event == nullptr) {
            DEVLOG(ERROR) << "创建轮询事件失败：" << m_name;
            return;
        }
        // Stored before the timer is created, because Timer ignores ticks while the handle is
        // invalid.
        m_hEvent = event;
        if (!ZrTimerQueue::GetInstance()->CreateTimer(&m_hTimer, &ZrDevice::TimerRoutine, this, m_pollPeriod)) {
            DEVLOG(ERROR) << "创建轮询定时器失败：" << m_name;
            m_hTimer = INVALID_HANDLE_VALUE;
            return;
        }
    }
    // Made last, since LoopFun waits on the event from its first pass. A thread that already
    // exists is kept, so repeated calls do not add another.
    if (!m_thread) {
        m_thread = std::make_unique<ZrDeviceThread>(this);
        m_thread->ReStart();
    }
}

void ZrDevice::TimerRoutine(void* device, BOOLEAN)
{
    if (device)
        static_cast<ZrDevice*>(device)->Timer();
}

// Only signals, so the polling itself stays off the timer thread. The event holds a single signal:
// with a period of 100 ms, the ticks that fall within a 350 ms poll lead to just one further poll.
void ZrDevice::Timer()
{
    if (m_hEvent != INVALID_HANDLE_VALUE)
        SetEvent(m_hEvent);
}

bool ZrDevice::Pool()
{
    if (IsPipeOpen(0)) {
        for (ZrSubDevice* unit : m_subDevices)
            unit->Pool();
        return true;
    }
    // The channel was shut under the poll (the peer closed the connection):
    // the box is lost as after unanswered polls, which would never come now.
    if (m_exception && !m_exception->IsDisconn()) {
        for (ZrSubDevice* unit : m_subDevices) {
            ZrSubDeviceState* state = unit->GetState();
            ZrSubDeviceProtocol* protocol = unit->GetProtocol();
            // One Disconnect is enough for the whole box, so the loop ends at the first unit whose
            // hardware had been found. The IsDisconn test above keeps a loss already noted from
            // being handled again.
            if (state && protocol && state->GetHWFound() == HWFound_Yes) {
                protocol->Disconnect();
                break;
            }
        }
    }
    // With the channel closed the units are not polled, but their monitors are still updated with
    // the enabled state.
    for (ZrSubDevice* unit : m_subDevices) {
        ZrSubDeviceState* state = unit->GetState();
        unit->UpdateMonitor(1, state && state->IsEnabled() ? 1 : 0);
    }
    return false;
}

// Each value is two bytes, high byte first, after the three leading bytes of the answer: 1 and 2
// give 1 * 256 + 2 = 258. The caller must supply at least nine bytes.
void ZrDevice::SetValue(unsigned char* answer)
{
    if (!answer)
        return;
    m_devNo = answer[3] * 256 + answer[4];
    m_version1 = answer[5] * 256 + answer[6];
    m_version2 = answer[7] * 256 + answer[8];
}

void ZrDevice::WriteConfig_Sql()
{
    // Only channel 0 is stored. The casts below skip the write when the settings are not of the
    // kind the connection type calls for.
    CPipeConfig* settings = m_rwConfig ? m_rwConfig->GetCurrentPipeConfig(0) : nullptr;
    if (m_connType == 0) {
        if (auto* serial = dynamic_cast<CSerialPipeConfig*>(settings))
            ZrDeviceDBTool::GetInstance().AddSerialConfig(m_guid, *serial, 0);
    } else if (m_connType == 1) {
        if (auto* tcp = dynamic_cast<CTCPPipeConfig*>(settings))
            ZrDeviceDBTool::GetInstance().AddTcpConfig(m_guid, *tcp, 0);
    }
}

void ZrDevice::WriteProtect_Sql()
{
    ZrDeviceDBTool::GetInstance().AddProtect(this);
}

void ZrDevice::ReadConfig_Sql()
{
    // Row i goes to channel i.
    auto apply = [this](auto& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Rows beyond the configured channels get no settings object and are skipped.
            CPipeConfig* settings = m_rwConfig ? m_rwConfig->GetCurrentPipeConfig(static_cast<int>(i)) : nullptr;
            if (settings)
                settings->CopyFrom(rows[i]);
        }
    };
    if (m_connType == 0) {
        std::vector<CSerialPipeConfig> rows;
        ZrDeviceDBTool::GetInstance().GetDeviceSerialConfig(m_guid, rows);
        apply(rows);
    } else if (m_connType == 1) {
        std::vector<CTCPPipeConfig> rows;
        ZrDeviceDBTool::GetInstance().GetDeviceTcpConfig(m_guid, rows);
        apply(rows);
    }
}

void ZrDevice::GetExceptions_Sql()
{
    ZrDeviceDBTool::GetInstance().GetExceptions(this);
}

// Stops at the first channel that fails and leaves the earlier ones open. The settings are stored
// only after every channel has opened, so a failed attempt does not write them.
bool ZrDevice::OpenCommunication()
{
    for (int channel = 0; channel < GetPipeCount(); ++channel) {
        if (!OpenPipe(channel)) {
            DEVLOG(WARNING) << "打开通道失败：" << m_name << " 通道" << channel;
            return false;
        }
    }
    WriteConfig_Sql();
    ZrTrailDeviceState().Open(this);
    return true;
}

bool ZrDevice::CloseCommunication()
{
    for (int channel = 0; channel < GetPipeCount(); ++channel)
        ClosePipe(channel);
    ZrTrailDeviceState().Close(this);
    return true;
}

// One open channel is enough to count as connected, so StopDevice also closes a device that is
// only partly open.
bool ZrDevice::IsConnected()
{
    for (int channel = 0; channel < GetPipeCount(); ++channel) {
        if (IsPipeOpen(channel))
            return true;
    }
    return false;
}

CPipeProxy* ZrDevice::GetPipeProxy(int channel)
{
    if (channel < 0 || channel >= static_cast<int>(m_pipeProxys.size()))
        return nullptr;
    return m_pipeProxys[static_cast<std::size_t>(channel)].get();
}

bool ZrDevice::OpenPipe(int channel)
{
    CPipeProxy* proxy = GetPipeProxy(channel);
    if (!proxy)
        return false;
    proxy->SetPipeIndex(channel);
    ZrRWConfig* config = GetRWConfig();
    CPipeConfig* settings = config ? config->GetCurrentPipeConfig(channel) : nullptr;
    // Without settings nothing counts as changed, and the channel opens with the configuration it
    // already has.
    const bool changed = settings && !settings->IsEqual(proxy->GetConfig());
    if (proxy->IsOpen()) {
        // Units sharing a channel open it again with the same settings:
        // keep the connection. Changed settings are taken only by a closed
        // channel: close, apply, open.
        if (!changed)
            return true;
        proxy->Close();
    }
    if (changed)
        proxy->SetConfig(settings);
    proxy->Open();
    // Success is read from the channel's state after the attempt.
    return proxy->IsOpen();
}

bool ZrDevice::ClosePipe(int channel)
{
    CPipeProxy* proxy = GetPipeProxy(channel);
    if (!proxy)
        return false;
    // A failing close is reported and turned into false, so no exception leaves the calling thread
    // and CloseCommunication goes on to the next channel.
    try {
        proxy->Close();
    } catch (...) {
        ReportBoardFault(channel);
        return false;
    }
    return true;
}

void ZrDevice::ReportBoardFault(int channel)
{
    // May run on the poll thread: never a window here; the user interface
    // shows "电路板有故障，请检查" when the message arrives.
    DEVLOG(ERROR) << "电路板有故障，请检查：" << m_name << " 通道" << channel;
    // PostMessage does not wait for the window, so the poll thread is not held up. The message
    // carries the plain device pointer, so the device must still exist when it is handled.
    if (HWND window = GetNotifyWindow())
        PostMessage(window, WM_DEVICE_DISCONNECTED, reinterpret_cast<WPARAM>(this), 1);
}

bool ZrDevice::IsPipeOpen(int channel)
{
    CPipeProxy* proxy = GetPipeProxy(channel);
    return proxy ? proxy->IsOpen() : false;
}

// Every unit must have a state that allows a run; a device without units counts as ready.
bool ZrDevice::IsReadyRun()
{
    for (ZrSubDevice* unit : GetSubDevices()) {
        ZrSubDeviceState* state = unit->GetState();
        if (!state || !state->CanRun())
            return false;
    }
    return true;
}

// Add a unit once only, since DeleteSubDevices deletes each entry, and not while the poll thread
// is walking the list.
void ZrDevice::AddSubDevice(ZrSubDevice* subDevice)
{
    if (!subDevice)
        return;
    subDevice->SetDevice(this);
    m_subDevices.push_back(subDevice);
}

ZrSubDevice* ZrDevice::GetSubDeviceByType(ZrMachineType type)
{
    for (ZrSubDevice* unit : m_subDevices) {
        if (unit->GetMachineType() == type)
            return unit;
    }
    return nullptr;
}

// Appends to out without clearing it, so results of several calls can be collected.
void ZrDevice::GetSubDevicesByType(ZrMachineType type, std::vector<ZrSubDevice*>& out)
{
    for (ZrSubDevice* unit : m_subDevices) {
        if (unit->GetMachineType() == type)
            out.push_back(unit);
    }
}

int ZrDevice::GetSubDeviceIndex(ZrSubDevice* subDevice)
{
    for (std::size_t i = 0; i < m_subDevices.size(); ++i) {
        if (m_subDevices[i] == subDevice)
            return static_cast<int>(i);
    }
    return -1;
}

std::wstring ZrDevice::GetMachineTypeStr()
{
    // Asks the virtual getter, so an autosampler yields AS whatever type is stored in the field.
    switch (GetMachineType()) {
    case ZrMachineType_LC: return L"LC";
    case ZrMachineType_AS: return L"AS";
    default: return L"UnKnow";
    }
}

int ZrDevice::GetRadio()
{
    // Whole polls per second times 60: a period of 100 ms gives 10 * 60 = 600.
    return m_pollPeriod > 0 ? (1000 / m_pollPeriod) * 60 : 0;
}

std::vector<ZrExceptionInfo*> ZrDevice::CopyExceptions()
{
    std::lock_guard<std::mutex> lock(m_exceptionLock);
    return m_exceptions;
}

void ZrDevice::ClearExceptions()
{
    ReplaceExceptions({});
}

void ZrDevice::ReplaceExceptions(std::vector<ZrExceptionInfo*> records)
{
    {
        std::lock_guard<std::mutex> lock(m_exceptionLock);
        // After the swap records holds the old list, which is deleted below once the lock is
        // released, so readers wait only for the swap.
        m_exceptions.swap(records);
    }
    for (ZrExceptionInfo* info : records)
        delete info;
}

void ZrDevice::AddException(ZrExceptionInfo* info)
{
    if (!info)
        return;
    {
        std::lock_guard<std::mutex> lock(m_exceptionLock);
        m_exceptions.push_back(info);
    }
    // The database write happens outside the lock, so a slow write does not block threads copying
    // the list.
    ZrDeviceDBTool::GetInstance().AddException(m_guid, info);
}

// The present parameters are deleted before params is read, so do not pass the list that
// GetProtectParams returns. Null entries are skipped.
void ZrDevice::SetProtectParams(const std::vector<StartCmdParam*>& params)
{
    DeleteProtectParams();
    for (StartCmdParam* param : params) {
        if (param)
            m_protectParams.push_back(new StartCmdParam(*param));
    }
    WriteProtect_Sql();
}

// Without an entry for the deviation the argument keeps its value, so the caller sets a default
// first. If a name occurs twice, the later entry wins. Values "1" and "5" give true and a
// deviation of 5.
bool ZrDevice::GetEluentConcentAlert(double& allowedDeviation)
{
    bool alert = false;
    for (StartCmdParam* param : m_protectParams) {
        if (param->m_param == "EluentAlert")
            alert = std::atoi(param->m_value.c_str()) != 0;
        else if (param->m_param == "EluentFanwei")
            allowedDeviation = std::atof(param->m_value.c_str());
    }
    return alert;
}

void ZrDevice::DoTime(const std::string& param, const std::string& value)
{
    if (param != "wait")
        return;
    // Text that is not a number becomes 0 and causes no wait. A value of "5" blocks the calling
    // thread for 5000 ms.
    const int seconds = std::atoi(value.c_str());
    if (seconds > 0)
        ZrTick::Sleep(static_cast<DWORD>(seconds) * 1000);
}

void ZrDevice::AddDeviceProxy(ZrDevice* proxy)
{
    if (!proxy)
        return;
    m_proxys.push_back(proxy);
    proxy->SetDeviceSource(this);
    for (ZrSubDevice* unit : m_subDevices) {
        auto* copy = dynamic_cast<ZrSubDevice*>(unit->Copy());
        if (!copy)
            continue;
        // The copy is initialised and filled while attached to this device; the second SetDevice
        // then hands it to the proxy, whose list receives it.
        copy->SetDevice(this);
        copy->Init(this);
        copy->CopyFrom(unit);
        copy->SetDevice(proxy);
        proxy->GetSubDevices().push_back(copy);
    }
}
