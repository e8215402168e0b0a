/*
 * Joins a set of devices into one instrument and gives callers one place to connect them, find
 * their sub-devices, build and send analysis methods and run the automatic start. Sub-device
 * lookups are worked out from the device list on each call, so they follow the devices present at
 * that moment. The method list and the start-command list have separate locks, and the database
 * writes in AddMed and SetCmdParams come after the lock is let go. AutoStart checks connection and
 * leaks, then wakes a worker thread for the commands that AutoStart_ sends; the destructor stops
 * the threads before it deletes the devices.
 */
#include "ZrCDS/Instrument/ZrInstrument.h"

#include "ZrCDS/Instrument/InstrumentLog.h"
#include "ZrCDS/Instrument/ZrAutoStartThreads.h"
#include "ZrCDS/Instrument/ZrCollectThread.h"
#include "ZrCDS/Instrument/ZrSeqThread.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrSeqQueue.h"
#include "ZrCDS/StateContext/ZrStateContext.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/InstrumentFilter.h"
#include "ZrCDS/ZrChromatogram/IC_ChromEvents.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDeviceFamily/ZrMethod_Valve6VQ7Plus.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_AS.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWinEvent.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr ZrMachineType kValve = static_cast<ZrMachineType>(23);

void SortByDisplayOrder(std::vector<ZrSubDevice*>& subs)
{
    // The sort must be stable: units with equal kind codes stay in device order, so
    // GetSubDeviceIndex gives the same number as long as the devices do not change. Codes 3(a), 1,
    // 3(b) come out as 1, 3(a), 3(b).
    std::stable_sort(subs.begin(), subs.end(),
                     [](ZrSubDevice* a, ZrSubDevice* b) { return a->GetKindCode() < b->GetKindCode(); });
}

// A "wait" value: its leading decimal digits; anything else waits 0 s.
int WaitValue(const std::string& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // When no digits are found strtol leaves end at the start of the text. "30s" gives 30, "abc"
    // and "-5" give 0, and "100000" is cut to 86400, one day, which as 86,400,000 ms still fits
    // the DWORD in WaitSeconds.
    return end == text.c_str() || value < 0 ? 0 : static_cast<int>(std::min(value, 86400L));
}

}

// The timed-start object exists from here on, so TimedStart, TimedStop and GetTimedStartInfo use
// it without a null test. The automatic-start thread, by contrast, is made by the first AutoStart
// that gets past its checks.
ZrInstrument::ZrInstrument()
    : m_pTimedStartThread(std::make_unique<ZrTimedStartThread>(this)),
      m_pSeqQueue(std::make_unique<ZrSeqQueue>())
{
    m_objType = IC_OBJ_INSTRUMENT;
}

ZrInstrument::~ZrInstrument()
{
    // The run first: its threads use the devices and methods below. The
    // sequence thread is told first, so that waking it starts nothing.
    {
        // A run being started or stopped ends first; none starts after.
        std::unique_lock<std::recursive_mutex> lock = TakeRunLock();
        // Set under the run lock, which is released before any thread is stopped below. The
        // sequence thread takes the same lock, so stopping it with the lock still held could leave
        // both waiting for each other.
        m_bClosing = true;
    }
    StopTimer();
    // The sequence thread first: it is the one that restarts the run-state
    // thread.
    if (m_pSeqThread) {
        SetEvent(m_hTaskFinish);
        m_pSeqThread->Stop();
        m_pSeqThread.reset();
    }
    StopStateThread();
    // Closed only after the sequence and run-state threads have been stopped. A handle still at
    // its initial INVALID_HANDLE_VALUE is passed over.
    for (HANDLE* event : {&m_hTaskFinish, &m_hTaskExec, &m_hTaskExecContinue}) {
        if (*event != INVALID_HANDLE_VALUE)
            CloseHandle(*event);
        *event = INVALID_HANDLE_VALUE;
    }
    m_pStateContext.reset();
    for (ZrMethod_Analyse* method : m_vecMed)
        delete method;
    m_vecMed.clear();
    // The automatic start first: its thread may still be sending commands
    // to the devices deleted below. The stop event ends a running "wait".
    if (m_pAutoStartThread) {
        // The flag goes up before the events, so a thread woken by them already finds it set.
        // AutoStart_ tests it before each command, and the stop event, being manual-reset, also
        // ends any later wait at once.
        m_pAutoStartThread->m_bStop = true;
        SetEvent(m_hAutoStartStop);
        SetEvent(m_hAutoStartEvent);
        m_pAutoStartThread->Stop();
        m_pAutoStartThread.reset();
    }
    CloseHandle(m_hAutoStartEvent);
    CloseHandle(m_hAutoStartStop);
    m_hAutoStartEvent = m_hAutoStartStop = INVALID_HANDLE_VALUE;
    m_pTimedStartThread->Stop();
    m_pTimedStartThread.reset();
    for (ZrDevice* device : m_vecDevice) {
        device->StopDevice();
        delete device;
    }
    m_vecDevice.clear();
    for (StartCmdParam* param : m_vecCmdParam)
        delete param;
    m_vecCmdParam.clear();
    // The dispatcher was given a raw pointer to the listener, and the listener member is destroyed
    // before the dispatcher member, so it is taken off here first.
    if (m_pDispatcher && m_pTaskOverListener)
        m_pDispatcher->EraseEventListener(m_pTaskOverListener.get());
}

void ZrInstrument::SetName(const std::wstring& name)
{
    IC_Object::SetName(name);
    ZrDBTool::GetInstance().UpdateInstrumentName(m_guid, m_name);
}

bool ZrInstrument::IsConnected()
{
    // An instrument without devices counts as connected, so AutoStart does not try to connect it.
    for (ZrDevice* device : m_vecDevice)
        if (!device->IsConnected())
            return false;
    return true;
}

void ZrInstrument::Init(HWND mainWnd)
{
    m_hMainWnd = mainWnd;
    InitDispatcher();
}

void ZrInstrument::InitDispatcher()
{
    // May run more than once: the listener is taken off the old dispatcher before both are
    // replaced. A pointer got earlier from GetDispatcher is dead afterwards. The callback reads
    // m_hMainWnd when it fires, so it follows a later Init.
    if (m_pDispatcher && m_pTaskOverListener)
        m_pDispatcher->EraseEventListener(m_pTaskOverListener.get());
    m_pDispatcher = std::make_unique<ZrEventDispatcher>();
    m_pTaskOverListener = std::make_unique<IC_EventListenerTaskOver>();
    // Nothing raises a task-over event; the listener is kept for the
    // workstation, which expects it.
    m_pTaskOverListener->m_callback = [this](ZrEvent*) { PostMessage(m_hMainWnd, WM_SEQ_FINISH, 0, 0); };
    m_pDispatcher->AddEventListener(m_pTaskOverListener.get());
}

std::string ZrInstrument::GetIniName() const
{
    return "Instrument" + std::to_string(m_id);
}

void ZrInstrument::AddDevice(ZrDevice* device)
{
    // The instrument owns the device from here on and deletes it in ClearDevices or the
    // destructor. With an id of 0 or less the device joins only the list, and the caller has to
    // see to its row through AddDevice_Sql.
    m_vecDevice.push_back(device);
    if (m_id > 0)
        AddDevice_Sql(device);
}

void ZrInstrument::AddDevice_Sql(ZrDevice* device)
{
    if (device->IsProxy())
        ZrDBTool::GetInstance().AddDeviceProxy(device, m_guid);
    else
        ZrDBTool::GetInstance().AddDevice(device, m_guid);
}

void ZrInstrument::ClearDevices()
{
    for (ZrDevice* device : m_vecDevice)
        delete device;
    m_vecDevice.clear();
    ClearDevices_Sql();
}

void ZrInstrument::ClearDevices_Sql()
{
    ZrDBTool::GetInstance().ClearDevices(m_guid);
}

void ZrInstrument::GetDeviceProxy(std::vector<ZrDevice*>& out)
{
    for (ZrDevice* device : m_vecDevice)
        if (device->IsProxy())
            out.push_back(device);
}

ZrDevice* ZrInstrument::GetDeviceBySubDevice(ZrSubDevice* subDevice)
{
    ZrDevice* own = subDevice ? subDevice->GetDevice() : nullptr;
    if (own == nullptr)
        return nullptr;
    // Compared by IID and not by pointer, so a sub-device that belongs to another device object
    // still finds this instrument's device with the same IID. If two devices share the IID, the
    // first in the list is returned.
    const GUID iid = own->GetIID();
    for (ZrDevice* device : m_vecDevice)
        if (device->GetIID() == iid)
            return device;
    return nullptr;
}

ZrDevice* ZrInstrument::GetVQ7PlusDevice()
{
    const ZrModelInfo* model = ZrFindModelByName("VQ7Plus");
    if (model == nullptr)
        return nullptr;
    const int kVQ7PlusDevNo = model->modelNo;
    for (ZrDevice* device : m_vecDevice)
        if (device->GetDevNo() == kVQ7PlusDevNo)
            return device;
    return nullptr;
}

void ZrInstrument::GetExceptionsFromDB()
{
    for (ZrDevice* device : m_vecDevice)
        device->GetExceptions_Sql();
}

void ZrInstrument::GetExceptions(std::vector<ZrExceptionInfo*>& out)
{
    for (ZrDevice* device : m_vecDevice) {
        const std::vector<ZrExceptionInfo*> records = device->CopyExceptions();
        out.insert(out.end(), records.begin(), records.end());
    }
}

bool ZrInstrument::IsException(std::wstring& text)
{
    // The first device in list order with a fault supplies the text; the others are not asked.
    // Without a fault the text is left as the caller passed it.
    for (ZrDevice* device : m_vecDevice) {
        ZrDeviceException* exception = device->GetException();
        if (exception && exception->IsException()) {
            exception->GetException(text);
            return true;
        }
    }
    return false;
}

void ZrInstrument::SetCheckProtect(bool on)
{
    m_bCheckProtect = on;
    for (ZrDevice* device : m_vecDevice)
        device->SetMaintenance(on);
}

void ZrInstrument::SetDigitOut(int value)
{
    for (ZrDevice* device : m_vecDevice)
        device->SetDigitOut(value);
}

void ZrInstrument::GetSubDevices(std::vector<ZrSubDevice*>& out)
{
    // Sorted in a list of its own and then appended, so whatever the caller already holds in out
    // keeps its place. StopPump relies on such appending when it gathers three types into one
    // list.
    std::vector<ZrSubDevice*> subs;
    for (ZrDevice* device : m_vecDevice)
        subs.insert(subs.end(), device->GetSubDevices().begin(), device->GetSubDevices().end());
    SortByDisplayOrder(subs);
    out.insert(out.end(), subs.begin(), subs.end());
}

void ZrInstrument::GetSubDeviceProxys(std::vector<ZrSubDevice*>& out)
{
    std::vector<ZrSubDevice*> subs;
    for (ZrDevice* device : m_vecDevice)
        subs.insert(subs.end(), device->GetSubDevicesProxy().begin(), device->GetSubDevicesProxy().end());
    SortByDisplayOrder(subs);
    out.insert(out.end(), subs.begin(), subs.end());
}

void ZrInstrument::GetSubDevices_propertys(std::vector<ZrSubDevice*>& out)
{
    std::vector<ZrSubDevice*> subs;
    GetSubDevices(subs);
    for (ZrSubDevice* sub : subs)
        if (sub->IsShowProperty())
            out.push_back(sub);
}

int ZrInstrument::GetSubDeviceIndex(ZrSubDevice* subDevice)
{
    std::vector<ZrSubDevice*> subs;
    GetSubDevices(subs);
    const auto it = std::find(subs.begin(), subs.end(), subDevice);
    // A unit reached only through a proxy list is not searched here and gives -1, as does null.
    return it == subs.end() ? -1 : static_cast<int>(it - subs.begin());
}

ZrSubDevice* ZrInstrument::GetSubDevice(const GUID& clsid)
{
    std::vector<ZrSubDevice*> subs;
    GetSubDeviceProxys(subs);
    for (ZrSubDevice* sub : subs) {
        const GUID* id = sub->GetInterfaceCLSID();
        if (id && *id == clsid)
            return sub;
    }
    return nullptr;
}

void ZrInstrument::GetSubDeviceByType(ZrMachineType type, std::vector<ZrSubDevice*>& out)
{
    std::vector<ZrSubDevice*> subs;
    GetSubDeviceProxys(subs);
    for (ZrSubDevice* sub : subs)
        if (sub->GetMachineType() == type)
            out.push_back(sub);
}

void ZrInstrument::GetDetectorDevices(std::vector<ZrSubDevice_Detector*>& out)
{
    // Walks the devices' own units directly, so the result is in device order and not in the
    // display order of GetSubDevices.
    for (ZrDevice* device : m_vecDevice)
        for (ZrSubDevice* sub : device->GetSubDevices())
            if (sub->GetMachineType() == ZrMachineType_Detector)
                if (auto* detector = dynamic_cast<ZrSubDevice_Detector*>(sub))
                    out.push_back(detector);
}

ZrSubDevice_AS* ZrInstrument::GetSubDeviceAS()
{
    for (ZrDevice* device : m_vecDevice)
        for (ZrSubDevice* sub : device->GetSubDevices())
            if (sub->GetMachineType() == ZrMachineType_AS)
                return dynamic_cast<ZrSubDevice_AS*>(sub);
    return nullptr;
}

void ZrInstrument::UpdateMonitor()
{
    std::vector<ZrSubDevice*> subs;
    GetSubDeviceProxys(subs);
    for (ZrSubDevice* sub : subs)
        sub->UpdateMonitor();
}

bool ZrInstrument::ConnectDevice(bool showMessages)
{
    // A failed device does not end the loop: with three devices of which the second fails, the
    // third is still tried and the result is false. The closing IsConnected also catches a device
    // that was connected earlier in the loop and has dropped out since.
    bool ok = true;
    for (ZrDevice* device : m_vecDevice) {
        if (device->IsConnected())
            continue;
        if (device->StartDevice())
            continue;
        const std::string text = device->m_name + "连接失败";
        INSTRLOG(WARNING) << m_name << " " << text;
        if (showMessages)
            ZrMessageBox(QString::fromStdString(text), MB_OK);
        device->CloseDevice();
        ok = false;
    }
    return ok && IsConnected();
}

bool ZrInstrument::DisConnectDevice()
{
    for (ZrDevice* device : m_vecDevice)
        device->StopDevice();
    return true;
}

void ZrInstrument::CloseDevice()
{
    for (ZrDevice* device : m_vecDevice)
        device->CloseDevice();
}

bool ZrInstrument::ShutDown()
{
    for (ZrDevice* device : m_vecDevice)
        device->ShutDown();
    return true;
}

bool ZrInstrument::StopPump()
{
    std::vector<ZrSubDevice*> subs;
    GetSubDeviceByType(ZrMachineType_Eluent, subs);
    GetSubDeviceByType(ZrMachineType_Detector, subs);
    GetSubDeviceByType(ZrMachineType_Supp, subs);
    // Units without a protocol are passed over, and the result is true whether or not any unit was
    // there to turn off.
    for (ZrSubDevice* sub : subs)
        if (ZrSubDeviceProtocol* protocol = sub->GetProtocol())
            protocol->CmdTurnOff(0);
    return true;
}

ZrMethod_Analyse* ZrInstrument::GetMed(const std::string& guid)
{
    std::lock_guard<std::recursive_mutex> lock(m_medLock);
    for (ZrMethod_Analyse* method : m_vecMed)
        if (method->m_guid == guid)
            return method;
    return nullptr;
}

std::unique_ptr<ZrMethod_Analyse> ZrInstrument::CopyMed(const std::string& guid)
{
    // GetMed takes the same mutex again, which works only because it is recursive. Holding it over
    // both the search and the copy keeps DelMed from deleting the method in between; a bare
    // pointer from GetMed has no such cover once the call returns.
    std::lock_guard<std::recursive_mutex> lock(m_medLock);
    ZrMethod_Analyse* method = GetMed(guid);
    if (method == nullptr)
        return nullptr;
    auto copy = std::make_unique<ZrMethod_Analyse>();
    copy->CopyFrom(method);
    return copy;
}

void ZrInstrument::AddMed(ZrMethod_Analyse* method)
{
    {
        // Only the list change is locked, so a thread waiting in CopyMed is not held up by the
        // database write that follows. The list owns the method from here on.
        std::lock_guard<std::recursive_mutex> lock(m_medLock);
        m_vecMed.push_back(method);
    }
    AddAnalyseMed_Sql(method);
}

void ZrInstrument::AddAnalyseMed_Sql(ZrMethod_Analyse* method)
{
    ZrDBTool::GetInstance().AddAnalyseMed(method, m_guid);
}

bool ZrInstrument::DelMed(ZrMethod_Analyse* method)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_medLock);
        if (method == nullptr || std::find(m_vecMed.begin(), m_vecMed.end(), method) == m_vecMed.end())
            return false;
    }
    // Read once into a local, so the null test and the calls below work on the same pointer even
    // if another thread sets m_pRunSeq meanwhile.
    IC_Seq* runSeq = m_pRunSeq;
    if (runSeq && runSeq->IsRunning()) {
        IC_Task* task = runSeq->GetCurTask();
        if (task && task->MedGuid == method->m_guid) {
            ZrMessageBox(QString::fromUtf8("当前运行序列正在使用该方法，不能删除"), MB_OK);
            return false;
        }
    }
    // SendMessage returns only after the window has handled the message, so its handler still sees
    // a live method. m_medLock is not held here, so a handler on another thread can take it
    // without blocking.
    SendMessage(ZrInstrumentMgr::GetInstance()->GetMainWnd(), WM_METHOD_DELETE, reinterpret_cast<WPARAM>(method),
                reinterpret_cast<LPARAM>(this));
    // A method whose row could not be marked would come back at the next
    // start: it stays.
    if (!DelAnalyseMed_Sql(method)) {
        INSTRLOG(WARNING) << m_name << " 删除色谱方法失败：" << method->m_name;
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_medLock);
        m_vecMed.erase(std::remove(m_vecMed.begin(), m_vecMed.end(), method), m_vecMed.end());
        delete method;
    }
    return true;
}

bool ZrInstrument::DelAnalyseMed_Sql(ZrMethod_Analyse* method)
{
    return ZrDBTool::GetInstance().DelAnalyseMed(method);
}

bool ZrInstrument::IsMedNameExist(const std::string& guid, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_medLock);
    // The method's own guid is left out, so saving it under its present name is no clash. The
    // comparison is exact, including case.
    for (ZrMethod_Analyse* method : m_vecMed)
        if (method->m_name == name && method->m_guid != guid)
            return true;
    return false;
}

namespace {

// The part of a sub-device made by its device's module factory.
ZrMethod* CreatePart(ZrSubDevice* sub, GUID& deviceType)
{
    ZrDevice* device = sub->GetDevice();
    const GUID* clsid = sub->GetInterfaceCLSID();
    if (device == nullptr || clsid == nullptr)
        return nullptr;
    // The IID is both the key for the registry filled in ZrCDSApp.cpp and the device type the
    // caller stores with the part. It is written only after both null tests, and an IID without a
    // factory gives null like a missing class id.
    deviceType = device->GetIID();
    ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(ZrTool::FormatGuid(deviceType));
    return factory ? factory->CreateMethod(clsid) : nullptr;
}

}

ZrMethod_Analyse* ZrInstrument::CreateAnalyseMed()
{
    // The new method is not yet in the instrument's list: the caller owns it until it is handed to
    // AddMed. A unit whose part cannot be made is logged and left out, so the method may have
    // fewer parts than the instrument has units.
    auto* method = new ZrMethod_Analyse;
    method->m_instrumentGuid = m_guid;
    std::vector<ZrSubDevice*> subs;
    GetSubDevices(subs);
    for (ZrSubDevice* sub : subs) {
        if (!sub->IsShowProperty())
            continue;
        GUID deviceType{};
        ZrMethod* part = CreatePart(sub, deviceType);
        if (part == nullptr) {
            INSTRLOG(WARNING) << m_name << " 无法创建子设备方法：" << sub->m_name;
            continue;
        }
        // The class id can be dereferenced without a test, because CreatePart returns a part only
        // when that id is not null.
        method->AddMed(*sub->GetInterfaceCLSID(), deviceType, part, false);
    }
    // A VQ7Plus valve injects by hand when nothing else can inject.
    std::vector<ZrSubDevice*> valves;
    GetSubDeviceByType(kValve, valves);
    for (ZrSubDevice* valve : valves) {
        const GUID* clsid = valve->GetInterfaceCLSID();
        // The valve search covers proxies too, while parts were made only for the devices' own
        // units that show properties, so a valve may have no part and the search goes on. The
        // first valve with a part ends it, whatever the part's type; m_bManual becomes 1 without
        // an autosampler and 0 with one.
        if (ZrMethod* part = clsid ? method->GetMethod(*clsid) : nullptr) {
            if (auto* vq7 = dynamic_cast<ZrMethod_Valve6VQ7Plus*>(part))
                vq7->m_bManual = GetSubDeviceAS() == nullptr ? 1 : 0;
            break;
        }
    }
    return method;
}

void ZrInstrument::PrevCheckMethod(ZrMethod_Analyse* method)
{
    // Starts with every part of the method and crosses off those that still have a unit. For a
    // method with parts A and B on an instrument showing B and C, B is crossed off, C is added and
    // A remains to be deleted. A unit that no longer shows properties loses its part the same way.
    std::vector<GUID> left;
    for (int i = 0; i < method->GetCount(); ++i)
        left.push_back(method->GetModuleSubDeviceGuid(i));
    std::vector<ZrSubDevice*> subs;
    GetSubDevices(subs);
    for (ZrSubDevice* sub : subs) {
        const GUID* clsid = sub->GetInterfaceCLSID();
        if (!sub->IsShowProperty() || clsid == nullptr)
            continue;
        const auto it = std::find(left.begin(), left.end(), *clsid);
        if (it != left.end()) {
            left.erase(it);
            continue;
        }
        GUID deviceType{};
        if (ZrMethod* part = CreatePart(sub, deviceType))
            method->AddMed(*clsid, deviceType, part, true);
    }
    // Deleted last and by class id, so the index loop above never runs over a list that is
    // shrinking.
    for (const GUID& gone : left)
        method->DelMed(gone);
}

void ZrInstrument::SetMethod(ZrMethod_Analyse* method)
{
    if (method == nullptr)
        return;
    // Copies each part into the method object its sub-device already holds; no send command is
    // issued here, unlike in SendSubMethod. Units without a part keep their present settings.
    std::vector<ZrSubDevice*> subs;
    GetSubDevices(subs);
    for (ZrSubDevice* sub : subs) {
        const GUID* clsid = sub->GetInterfaceCLSID();
        ZrMethod* part = clsid ? method->GetMethod(*clsid) : nullptr;
        if (part && sub->GetMethod())
            sub->GetMethod()->CopyFrom(part);
    }
}

bool ZrInstrument::SendSubMethod(std::string guid, ZrMethod* method)
{
    ZrSubDevice* sub = GetSubDevice(ZrTool::GetGuid(guid));
    if (sub == nullptr || !sub->IsConnected() || sub->GetProtocol() == nullptr)
        return false;
    // A null method skips the range check and goes on to CmdSendMethod as it is. A text from
    // CheckRange is the reason for refusal, and an empty one lets the part through.
    const std::string refused = method ? method->CheckRange() : std::string();
    if (!refused.empty()) {
        INSTRLOG(ERROR) << m_name << " 方法未发送：" << sub->m_name << " " << refused;
        return false;
    }
    sub->GetProtocol()->CmdSendMethod(false, method);
    return true;
}

bool ZrInstrument::AddFilter(const std::string& projectGuid, tagInstrumentFilter& filter)
{
    // Adding and listing folders need the instrument's guid. Renaming, moving and deleting work on
    // the filter or its id alone, which is why those are static.
    return ZrDBTool::GetInstance().AddFilter(m_guid, projectGuid, filter);
}

bool ZrInstrument::UpdateFilterName(const tagInstrumentFilter& filter)
{
    return ZrDBTool::GetInstance().UpdateFilterName(filter);
}

bool ZrInstrument::UpdateFilterParentID(const tagInstrumentFilter& filter)
{
    return ZrDBTool::GetInstance().UpdateFilterParentID(filter);
}

bool ZrInstrument::DeleteFilter(int id)
{
    return ZrDBTool::GetInstance().DeleteFilter(id);
}

bool ZrInstrument::GetFilterInfo(const std::string& projectGuid, std::map<int, tagInstrumentFilter>& filters,
                                 std::map<int, std::vector<int>>& children)
{
    return ZrDBTool::GetInstance().GetFilterInfo(m_guid, projectGuid, filters, children);
}

void ZrInstrument::SetCmdParams(const std::vector<StartCmdParam*>& params)
{
    {
        std::lock_guard<std::mutex> lock(m_cmdLock);
        // The old entries are deleted before the new ones are copied, so params must not contain
        // the objects held in GetCmdParams.
        for (StartCmdParam* param : m_vecCmdParam)
            delete param;
        m_vecCmdParam.clear();
        for (size_t i = 0; i < params.size(); ++i) {
            auto* copy = new StartCmdParam(*params[i]);
            // Position in params decides the running order, whatever index the entry carried
            // before; AutoStart_ sorts by this number.
            copy->m_index = static_cast<int>(i);
            m_vecCmdParam.push_back(copy);
        }
    }
    // Called after the lock is released: m_cmdLock is not recursive, so taking it again on this
    // thread during the write would block for good.
    WriteAutoStart_Sql();
}

void ZrInstrument::WriteAutoStart_Sql()
{
    ZrDBTool::GetInstance().WriteAutoStart(this);
}

void ZrInstrument::GetCmdConfigs(std::vector<CmdParamConfig*>& out)
{
    for (ZrDevice* device : m_vecDevice)
        device->GetCmdConfigs(out);
}

void ZrInstrument::AutoStart(bool interactive)
{
    if (!IsConnected() && !ConnectDevice(interactive))
        return;
    std::vector<ZrSubDevice*> pumps;
    GetSubDeviceByType(ZrMachineType_Pump, pumps);
    // One leaking pump stops the whole start before any command is sent. Pumps whose state is not
    // a ZrSubDeviceState_LC are not tested.
    for (ZrSubDevice* pump : pumps) {
        auto* state = dynamic_cast<ZrSubDeviceState_LC*>(pump->GetState());
        if (state && state->IsLeakage()) {
            INSTRLOG(WARNING) << m_name << " 漏液，不能自动开启";
            if (interactive)
                ZrMessageBox(QString::fromUtf8("漏液，不能自动开启"), MB_OK);
            return;
        }
    }
    if (!m_pAutoStartThread) {
        // The start event resets itself when a wait takes it, so several requests made before the
        // thread wakes count as one. The stop event is manual-reset and stays set once the
        // destructor raises it. Both exist before the thread that uses them is started.
        m_hAutoStartEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        m_hAutoStartStop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        m_pAutoStartThread = std::make_unique<ZrAutoStartContextThread>(this);
        m_pAutoStartThread->ReStart();
    }
    SetEvent(m_hAutoStartEvent);
}

void ZrInstrument::WaitSeconds(int seconds)
{
    // Waiting on the stop event serves as a sleep that the destructor can cut short. A value of 30
    // passes 30000 ms through ToRealMs; 0 returns at once.
    if (seconds > 0)
        WaitForSingleObject(m_hAutoStartStop, ZrTick::ToRealMs(static_cast<DWORD>(seconds) * 1000u));
}

void ZrInstrument::AutoStart_()
{
    m_bAutoStarting = true;
    PostMessage(m_hMainWnd, WM_AUTOSTART_STATE, reinterpret_cast<WPARAM>(this), 1);
    // Copied by value under the lock, then run without it. A command list with long waits
    // therefore does not block SetCmdParams, and an edit takes effect at the next start.
    std::vector<StartCmdParam> commands;
    {
        std::lock_guard<std::mutex> lock(m_cmdLock);
        for (StartCmdParam* param : m_vecCmdParam)
            commands.push_back(*param);
    }
    std::stable_sort(commands.begin(), commands.end(),
                     [](const StartCmdParam& a, const StartCmdParam& b) { return a.m_index < b.m_index; });
    for (const StartCmdParam& cmd : commands) {
        if (m_pAutoStartThread && m_pAutoStartThread->m_bStop)
            break;
        // Entries of type 64 address no sub-device: "wait" pauses the sequence and any other
        // parameter is ignored. The continue keeps them from the unit lookup below.
        if (cmd.m_subDeviceType == 64) {
            if (cmd.m_param == "wait")
                WaitSeconds(WaitValue(cmd.m_value));
            continue;
        }
        std::vector<ZrSubDevice*> subs;
        GetSubDeviceByType(static_cast<ZrMachineType>(cmd.m_subDeviceType), subs);
        if (subs.empty()) {
            INSTRLOG(INFO) << m_name << " 自动开启跳过：" << cmd.m_module << " " << cmd.m_param;
            continue;
        }
        // Only the first unit of the type, in display order and with proxies included, gets the
        // command.
        subs.front()->DoCmd(cmd.m_param, cmd.m_value);
    }
    PostMessage(m_hMainWnd, WM_AUTOSTART_STATE, reinterpret_cast<WPARAM>(this), 2);
    // Leaves about a second between states 2 and 4, less when the instrument is being destroyed.
    WaitSeconds(1);
    PostMessage(m_hMainWnd, WM_AUTOSTART_STATE, reinterpret_cast<WPARAM>(this), 4);
    m_bAutoStarting = false;
}

void ZrInstrument::TimedStart(int minutes)
{
    m_bTimedStart = true;
    // Armed before the restart, so the thread starts with the new length: 90 minutes become
    // 5,400,000 ms. The minutes must not be negative, as they are cast to unsigned, and a 32-bit
    // unsigned long holds at most 71582 of them.
    m_pTimedStartThread->Arm(static_cast<unsigned long>(minutes) * 60000ul);
    m_pTimedStartThread->ReStart();
    PostMessage(m_hMainWnd, WM_AUTOSTART_STATE, reinterpret_cast<WPARAM>(this), 5);
}

void ZrInstrument::TimedStop()
{
    m_bTimedStart = false;
    m_pTimedStartThread->Stop();
    // The same state that AutoStart_ posts at its end, so the window gets one closing state for
    // both kinds of start.
    PostMessage(m_hMainWnd, WM_AUTOSTART_STATE, reinterpret_cast<WPARAM>(this), 4);
}

void ZrInstrument::GetTimedStartInfo(unsigned long& startTick, unsigned long& lengthMs)
{
    // May be asked before any TimedStart; both values are then 0.
    startTick = m_pTimedStartThread->GetStartTick();
    lengthMs = m_pTimedStartThread->GetLength();
}
