#pragma once
// The process-wide owner of every instrument and every shared device
// source: loads them, hands out windows, finds instruments by GUID, device
// or sub-device, and listens for the stop-pump event.
//
// Threads: the lists change on the user-interface thread; the event
// listener runs on device threads and reads them, so a lock guards them.
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZrTool/platform/ZrWinTypes.h"

class ZrDevice;
class ZrEventListener;
class ZrInstrument;
class IC_EventListenerStopPump;
class IC_EventListenerTriggerAS;
class IC_EventListenerTriggerDetector;

class ZrInstrumentMgr {
public:
    static ZrInstrumentMgr* GetInstance();
    ZrInstrumentMgr(const ZrInstrumentMgr&) = delete;
    ZrInstrumentMgr& operator=(const ZrInstrumentMgr&) = delete;

    bool LoadData();
    bool GetInstruments_Sql() { return LoadData(); }
    void Init(HWND mainWnd);
    // The application's main window (WM_INSTRUMENT_DELETE, WM_METHOD_DELETE).
    HWND GetMainWnd() const { return m_hMainWnd; }
    void Release();

    ZrInstrument* CreateInstrument();
    void AddInstrument(ZrInstrument* instrument);
    void AddInstrument_Sql(ZrInstrument* instrument);
    bool DelInstrument(ZrInstrument* instrument);
    void DelInstrument_Sql(ZrInstrument* instrument);
    std::vector<ZrInstrument*>& GetInstruments() { return m_instruments; }
    void GetInstruments_Visible(std::vector<ZrInstrument*>& out);
    int GetCount();
    int GetMachineIndex(ZrInstrument* instrument);
    ZrInstrument* GetInstrumentByGuid(const std::string& guid);
    ZrInstrument* GetInstrumentByDeviceGuid(const std::string& guid);
    ZrInstrument* GetInstrumentBySubGuid(const std::string& guid, int proxyType);
    bool IsInstrumentNameExist(const std::string& guid, const std::string& name);
    bool IsRunning();
    void StopRunning();

    std::vector<ZrDevice*>& GetSources() { return m_sources; }
    ZrDevice* GetProxySource(const std::string& guid);
    bool IsFindSource(ZrDevice* device);
    // A shared source made from the device (a source the instrument dialog
    // prepared), appended and stored; the device itself when it is already
    // a used source of the list.
    ZrDevice* AddDeviceSource(ZrDevice* device);
    void AddDeviceSource_Sql(ZrDevice* source);
    // The sources of the instrument's proxies, in device order.
    void GetInstrumentSources(ZrInstrument* instrument, std::vector<ZrDevice*>& out);
    // Removes the source from the list and deletes it.
    void DelDeviceProxySource(ZrDevice* source);

private:
    ZrInstrumentMgr();
    ~ZrInstrumentMgr();
    // The start-signal and pump-stop listeners, made and filed; Release
    // erases them, the next LoadData files them again.
    void AddListeners();
    std::array<ZrEventListener*, 3> Listeners() const;
    void EraseListeners();

    std::recursive_mutex m_lock;
    HWND m_hMainWnd = nullptr;
    std::vector<ZrInstrument*> m_instruments;  // owned, deleted ones included
    std::vector<ZrDevice*> m_sources;          // owned
    std::unique_ptr<IC_EventListenerTriggerAS> m_triggerASListener;
    std::unique_ptr<IC_EventListenerTriggerDetector> m_triggerDetectorListener;
    std::unique_ptr<IC_EventListenerStopPump> m_stopPumpListener;
};
