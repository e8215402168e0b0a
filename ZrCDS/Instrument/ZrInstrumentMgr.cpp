/*
 * Keeps the process-wide list of instruments and the list of shared device sources, and routes
 * device events to the instrument they concern. Loading fills the sources before the instruments,
 * Init then hands each loaded instrument the main window, and Release empties both lists and frees
 * their contents. Trigger and pump-stop events arrive through three listeners, which look the
 * instrument up by GUID and call it directly. One recursive lock guards both lists, and the
 * lookups let it go before the found instrument is used. Deleting an instrument leaves its object
 * in the list and removes only the shared sources it was the last to use.
 */
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"

#include <algorithm>
#include <array>

#include "ZrCDS/Instrument/InstrumentLog.h"
#include "ZrCDS/Instrument/ZrInstrument.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDevice_Proxy.h"
#include "ZrDevicePlus/ZrDeviceEvents.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

ZrInstrumentMgr* ZrInstrumentMgr::GetInstance()
{
    static ZrInstrumentMgr instance;
    return &instance;
}

ZrInstrumentMgr::ZrInstrumentMgr()
{
    // The callbacks capture this, so the listeners must be erased before the manager goes.
    AddListeners();
    // Deleting a project takes its waiting sequences out of these queues.
    ZrProjectMgr::GetInstance().SetQueueLookup([this](const std::string& guid) -> ZrSeqQueue* {
        // An unknown GUID gives a null queue, which the project manager's side has to expect.
        ZrInstrument* instrument = GetInstrumentByGuid(guid);
        return instrument ? instrument->GetSeqQueue() : nullptr;
    });
}

ZrInstrumentMgr::~ZrInstrumentMgr()
{
    // The dispatcher deletes what is still filed with it at exit.
    EraseListeners();
}

// Borrowed pointers in a fixed order, for filing and erasing alike. They are null before
// AddListeners and after EraseListeners.
std::array<ZrEventListener*, 3> ZrInstrumentMgr::Listeners() const
{
    return {m_triggerASListener.get(), m_triggerDetectorListener.get(), m_stopPumpListener.get()};
}

void ZrInstrumentMgr::AddListeners()
{
    m_triggerASListener = std::make_unique<IC_EventListenerTriggerAS>();
    // The callback runs on the thread that raises the event. The lookup has released m_lock by the
    // time Trigger runs, which matters because Trigger can wait up to 5 seconds for a chart
    // window, and a held lock would block every other user of the lists meanwhile.
    m_triggerASListener->m_callback = [this](ZrEvent* event) {
        auto* trigger = dynamic_cast<IC_Event_TriggerAS*>(event);
        if (trigger == nullptr || trigger->m_autosampler == nullptr)
            return;
        // The event's value selects the proxy type, so a shared autosampler's signal reaches the
        // instrument on that channel. Trigger without an argument then picks the first detector
        // the run method uses.
        if (ZrInstrument* instrument = GetInstrumentBySubGuid(trigger->m_autosampler->m_guid, trigger->m_value))
            instrument->Trigger();
    };
    m_triggerDetectorListener = std::make_unique<IC_EventListenerTriggerDetector>();
    m_triggerDetectorListener->m_callback = [this](ZrEvent* event) {
        auto* trigger = dynamic_cast<IC_Event_Trigger_Detector*>(event);
        if (trigger == nullptr || trigger->m_detector == nullptr)
            return;
        // Detector events carry no channel here: a shared detector is matched only through a proxy
        // of type 0.
        if (ZrInstrument* instrument = GetInstrumentBySubGuid(trigger->m_detector->m_guid, 0))
            instrument->Trigger(trigger->m_detector);
    };
    m_stopPumpListener = std::make_unique<IC_EventListenerStopPump>();
    m_stopPumpListener->m_callback = [this](ZrEvent* event) {
        auto* stop = dynamic_cast<ZrEvent_StopPump*>(event);
        if (stop == nullptr || stop->m_device == nullptr)
            return;
        if (ZrInstrument* instrument = GetInstrumentByDeviceGuid(stop->m_device->m_guid))
            instrument->StopPump();
    };
    for (ZrEventListener* listener : Listeners())
        ZrEventDispatcher::GetInstance().AddEventListener(listener);
}

// Can be called repeatedly: Release and later the destructor both come here, and the null test
// skips listeners already gone. Each one is taken from the dispatcher before its object is freed,
// so the dispatcher is not left with a dangling pointer.
void ZrInstrumentMgr::EraseListeners()
{
    for (ZrEventListener* listener : Listeners())
        if (listener)
            ZrEventDispatcher::GetInstance().EraseEventListener(listener);
    m_triggerASListener.reset();
    m_triggerDetectorListener.reset();
    m_stopPumpListener.reset();
}

bool ZrInstrumentMgr::LoadData()
{
    // Filed again after a Release: the loaded instruments hear their
    // start signals and pump stops.
    if (!m_triggerASListener)
        AddListeners();
    // Taken after the listeners are filed, and held over both loads, so an event that arrives
    // meanwhile waits and then searches the finished lists.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The sources first: the instruments' proxies bind to them.
    const bool sources = ZrDBTool::GetInstance().GetDeviceSources(m_sources);
    if (!sources)
        INSTRMGRLOG(ERROR) << "共享设备加载失败，代理设备未绑定";
    // The instruments are loaded even when the sources failed, because that call stands first in
    // the condition. The result is true only if both loads succeeded.
    return ZrDBTool::GetInstance().GetInstruments(m_instruments) && sources;
}

void ZrInstrumentMgr::Init(HWND mainWnd)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_hMainWnd = mainWnd;
    for (ZrInstrument* instrument : m_instruments)
        instrument->Init(mainWnd);
}

// The listeners go first so that no new event looks for an instrument being torn down. The lists
// are swapped out under the lock and the objects deleted without it, so lookups from then on find
// nothing and destructors do not run with m_lock held.
void ZrInstrumentMgr::Release()
{
    EraseListeners();
    std::vector<ZrInstrument*> instruments;
    std::vector<ZrDevice*> sources;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        instruments.swap(m_instruments);
        sources.swap(m_sources);
    }
    // Instruments before sources, since the instruments' proxies refer to the sources.
    for (ZrInstrument* instrument : instruments)
        delete instrument;
    for (ZrDevice* source : sources)
        delete source;
}

ZrInstrument* ZrInstrumentMgr::CreateInstrument()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto* instrument = new ZrInstrument;
    // The number comes from the whole list, instruments that are not visible included: with two
    // entries the new name is "Instrument3". The object is not in the list yet; the caller owns it
    // until AddInstrument takes it over.
    instrument->m_name = "Instrument" + std::to_string(m_instruments.size() + 1);
    return instrument;
}

void ZrInstrumentMgr::AddInstrument(ZrInstrument* instrument)
{
    AddInstrument_Sql(instrument);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_instruments.push_back(instrument);
}

void ZrInstrumentMgr::AddInstrument_Sql(ZrInstrument* instrument)
{
    ZrDBTool::GetInstance().AddInstrument(instrument);
}

// Returns false, after telling the user, when the instrument is online with devices or is running;
// nothing has been changed then. On success the object stays in m_instruments, so pointers to it
// and the indexes of the others remain valid until Release.
bool ZrInstrumentMgr::DelInstrument(ZrInstrument* instrument)
{
    if (instrument->IsConnected() && !instrument->GetDevices().empty()) {
        ZrMessageBox(QString::fromUtf8("仪器正处于在线状态，不能删除"), MB_OK);
        return false;
    }
    if (instrument->IsRunning()) {
        ZrMessageBox(QString::fromUtf8("当前仪器正在分析样品，不能删除"), MB_OK);
        return false;
    }
    // SendMessage returns only after the window has handled the message, so the window is done
    // with it before the database record goes.
    SendMessage(m_hMainWnd, WM_INSTRUMENT_DELETE, reinterpret_cast<WPARAM>(instrument), 0);
    DelInstrument_Sql(instrument);
    instrument->SetDel();
    // The shared sources lose this instrument's use; an unused one goes.
    std::vector<ZrDevice*> sources;
    // A source used by two of the instrument's proxies is listed twice. If the first pass deletes
    // it, the second no longer finds it in m_sources and skips it without touching the freed
    // object.
    GetInstrumentSources(instrument, sources);
    for (ZrDevice* device : sources) {
        // By pointer: a source deleted for an earlier proxy is not read.
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            if (std::find(m_sources.begin(), m_sources.end(), device) == m_sources.end())
                continue;
        }
        auto* source = dynamic_cast<ZrDevice_ProxySource*>(device);
        if (source == nullptr)
            continue;
        // This instrument's use is dropped before the count is refreshed; a count of zero then
        // means that nobody uses the source any more.
        source->EraseProxy();
        if (!source->UpdateCount())
            DelDeviceProxySource(source);
    }
    return true;
}

void ZrInstrumentMgr::DelInstrument_Sql(ZrInstrument* instrument)
{
    ZrDBTool::GetInstance().DelInstrument(instrument);
}

// Appends to out without clearing it.
void ZrInstrumentMgr::GetInstruments_Visible(std::vector<ZrInstrument*>& out)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (ZrInstrument* instrument : m_instruments)
        if (instrument->IsVisible())
            out.push_back(instrument);
}

int ZrInstrumentMgr::GetCount()
{
    std::vector<ZrInstrument*> visible;
    GetInstruments_Visible(visible);
    return static_cast<int>(visible.size());
}

// The position in the full list, instruments that are not visible included, so it can exceed what
// GetCount suggests: with three entries, one of them not visible, GetCount gives 2 while the last
// entry's index is also 2. An unknown instrument gives -1.
int ZrInstrumentMgr::GetMachineIndex(ZrInstrument* instrument)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (size_t i = 0; i < m_instruments.size(); ++i)
        if (m_instruments[i] == instrument)
            return static_cast<int>(i);
    return -1;
}

ZrInstrument* ZrInstrumentMgr::GetInstrumentByGuid(const std::string& guid)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (ZrInstrument* instrument : m_instruments)
        if (instrument->m_guid == guid)
            return instrument;
    return nullptr;
}

ZrInstrument* ZrInstrumentMgr::GetInstrumentByDeviceGuid(const std::string& guid)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (ZrInstrument* instrument : m_instruments)
            for (ZrDevice* device : instrument->GetDevices())
                if (device->m_guid == guid)
                    return instrument;
    }
    INSTRMGRLOG(ERROR) << "GetInstrumentByDeviceGuid 未找到";
    return nullptr;
}

// An unshared device's sub-device identifies its instrument at once, whatever proxyType is. For a
// shared one several instruments may hold the same GUID, so the search goes on past proxies of
// another type and instruments not awaiting a start. For example, with proxies of types 0 and 1 on
// one autosampler, a signal of type 1 reaches only the second, and only while its run awaits a
// start. Null when none fits.
ZrInstrument* ZrInstrumentMgr::GetInstrumentBySubGuid(const std::string& guid, int proxyType)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (ZrInstrument* instrument : m_instruments) {
            std::vector<ZrSubDevice*> subs;
            instrument->GetSubDeviceProxys(subs);
            for (ZrSubDevice* sub : subs) {
                if (sub->m_guid != guid)
                    continue;
                ZrDevice* device = instrument->GetDeviceBySubDevice(sub);
                if (device && !device->IsProxy())
                    return instrument;
                // A shared device's trigger belongs to the instrument whose
                // proxy has that type and whose run injects or waits for
                // its start (a trigger during the injection is kept).
                auto* proxy = dynamic_cast<ZrDevice_Proxy*>(device);
                if (proxy && proxy->GetProxyType() == proxyType && instrument->IsAwaitingStart())
                    return instrument;
            }
        }
    }
    INSTRMGRLOG(ERROR) << "GetInstrumentBySubGuid 未找到";
    return nullptr;
}

// The guid names the instrument being edited, which may keep its own name. Names of instruments
// that are not visible count as free.
bool ZrInstrumentMgr::IsInstrumentNameExist(const std::string& guid, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (ZrInstrument* instrument : m_instruments)
        if (instrument->IsVisible() && instrument->m_name == name && instrument->m_guid != guid)
            return true;
    return false;
}

// Tests for a connection, not for a sample being analysed: one visible, connected instrument is
// enough.
bool ZrInstrumentMgr::IsRunning()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (ZrInstrument* instrument : m_instruments)
        if (instrument->IsVisible() && instrument->IsConnected())
            return true;
    return false;
}

// Unlike IsRunning this does not ask for visibility, so connected instruments that are not visible
// are closed too.
void ZrInstrumentMgr::StopRunning()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (ZrInstrument* instrument : m_instruments)
        if (instrument->IsConnected())
            instrument->CloseDevice();
}

ZrDevice* ZrInstrumentMgr::GetProxySource(const std::string& guid)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (ZrDevice* source : m_sources)
        if (source->m_guid == guid)
            return source;
    return nullptr;
}

bool ZrInstrumentMgr::IsFindSource(ZrDevice* device)
{
    return device && GetProxySource(device->m_guid) != nullptr;
}

ZrDevice* ZrInstrumentMgr::AddDeviceSource(ZrDevice* device)
{
    if (device == nullptr)
        return nullptr;
    auto* given = dynamic_cast<ZrDevice_ProxySource*>(device);
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Reused only when the very same object is listed and already has a use. Otherwise a new
        // source is built from the device, and the caller must go on with the returned pointer,
        // not the one it passed in.
        for (ZrDevice* source : m_sources)
            if (source == device && given && given->GetUseCount() > 0)
                return source;
    }
    auto* source = new ZrDevice_ProxySource(device);
    source->Init_Data();
    source->CopyFrom(device);
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_sources.push_back(source);
    }
    AddDeviceSource_Sql(source);
    // Its channel settings too: a source that is never connected would
    // otherwise come back without them.
    source->WriteConfig_Sql();
    return source;
}

void ZrInstrumentMgr::AddDeviceSource_Sql(ZrDevice* source)
{
    if (auto* s = dynamic_cast<ZrDevice_ProxySource*>(source))
        ZrDBTool::GetInstance().AddDeviceSource(s);
}

// Appends one entry per bound proxy, so a source can occur more than once; proxies without a
// source are left out.
void ZrInstrumentMgr::GetInstrumentSources(ZrInstrument* instrument, std::vector<ZrDevice*>& out)
{
    std::vector<ZrDevice*> proxies;
    instrument->GetDeviceProxy(proxies);
    for (ZrDevice* proxy : proxies)
        if (proxy->GetSource())
            out.push_back(proxy->GetSource());
}

void ZrInstrumentMgr::DelDeviceProxySource(ZrDevice* source)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Searched by address only, so a pointer that is no longer listed is never dereferenced
        // and the call does nothing.
        auto it = std::find(m_sources.begin(), m_sources.end(), source);
        if (it == m_sources.end())
            return;
        m_sources.erase(it);
    }
    // Deleted after it has left the list, so no lookup can hand it out any more, and outside the
    // lock.
    delete source;
}
