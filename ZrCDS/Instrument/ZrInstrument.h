#pragma once
// One ion-chromatography instrument: a named group of devices with the
// analysis methods written for it, its automatic and timed start, and the
// event dispatcher its run listens on.
//
// Threads: the lists (devices, methods, start commands) change on the
// user-interface thread only, while nothing runs; the automatic-start and
// timed-start threads read them. A start command list being run is copied
// first, so an edit made meanwhile never pulls it away.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZrDevicePlus/IC_Object.h"
#include "ZrDevicePlus/StartCmdParam.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrTool/ZrTool/ZrEventDispatcher.h"
#include "ZrTool/platform/ZrWinTypes.h"

class ZrDevice;
class ZrMethod_Analyse;
class ZrSubDevice_AS;
class ZrSubDevice_Detector;
class ZrExceptionInfo;
class ZrAutoStartContextThread;
class ZrTimedStartThread;
class IC_EventListenerTaskOver;

// The instrument's own task-over listener: posts WM_SEQ_FINISH.
class IC_EventListenerTaskOver : public ZrEventListener {
public:
    IC_EventListenerTaskOver() { m_listenerId = "IC_EventListenerTaskOver"; }
};

class ZrInstrument : public IC_Object {
public:
    ZrInstrument();
    ~ZrInstrument() override;
    ZrInstrument(const ZrInstrument&) = delete;
    ZrInstrument& operator=(const ZrInstrument&) = delete;

    void SetName(const std::wstring& name) override;
    virtual bool IsConnected();

    void Init(HWND mainWnd);
    void InitDispatcher();
    ZrEventDispatcher* GetDispatcher() { return m_pDispatcher.get(); }
    std::string GetIniName() const;

    // Devices.
    std::vector<ZrDevice*>& GetDevices() { return m_vecDevice; }
    void AddDevice(ZrDevice* device);
    void AddDevice_Sql(ZrDevice* device);
    void ClearDevices();
    void ClearDevices_Sql();
    void GetDeviceProxy(std::vector<ZrDevice*>& out);
    ZrDevice* GetDeviceBySubDevice(ZrSubDevice* subDevice);
    ZrDevice* GetVQ7PlusDevice();
    void GetExceptionsFromDB();
    void GetExceptions(std::vector<ZrExceptionInfo*>& out);
    bool IsException(std::wstring& text);
    bool IsCheckProtect() const { return m_bCheckProtect; }
    void SetCheckProtect(bool on);
    void SetDigitOut(int value);

    // Sub-device lists, built anew on every call.
    void GetSubDevices(std::vector<ZrSubDevice*>& out);
    void GetSubDeviceProxys(std::vector<ZrSubDevice*>& out);
    void GetSubDevices_propertys(std::vector<ZrSubDevice*>& out);
    int GetSubDeviceIndex(ZrSubDevice* subDevice);
    ZrSubDevice* GetSubDevice(const GUID& clsid);
    void GetSubDeviceByType(ZrMachineType type, std::vector<ZrSubDevice*>& out);
    void GetDetectorDevices(std::vector<ZrSubDevice_Detector*>& out);
    ZrSubDevice_AS* GetSubDeviceAS();
    void UpdateMonitor();

    // Connection. Message boxes only when showMessages (the user-interface
    // thread); elsewhere the failures are logged.
    bool ConnectDevice(bool showMessages = true);
    bool DisConnectDevice();
    void CloseDevice();
    bool ShutDown();
    // A pump of the instrument stopped: eluent generator, detector and
    // suppressor are turned off.
    bool StopPump();

    // Analysis methods.
    std::vector<ZrMethod_Analyse*>& GetMeds() { return m_vecMed; }
    ZrMethod_Analyse* GetMed(const std::string& guid);
    void AddMed(ZrMethod_Analyse* method);
    void AddAnalyseMed_Sql(ZrMethod_Analyse* method);
    void DelAnalyseMed_Sql(ZrMethod_Analyse* method);
    bool IsMedNameExist(const std::string& guid, const std::string& name);
    ZrMethod_Analyse* CreateAnalyseMed();
    void PrevCheckMethod(ZrMethod_Analyse* method);
    void SetMethod(ZrMethod_Analyse* method);
    bool SendSubMethod(std::string guid, ZrMethod* method);

    // Automatic and timed start.
    std::vector<StartCmdParam*>& GetCmdParams() { return m_vecCmdParam; }
    void SetCmdParams(const std::vector<StartCmdParam*>& params);
    void WriteAutoStart_Sql();
    void GetCmdConfigs(std::vector<CmdParamConfig*>& out);
    // interactive: called on the user-interface thread (message boxes);
    // the timed start calls it with false and only logs.
    void AutoStart(bool interactive = true);
    void AutoStart_();
    bool IsAutoStarting() const { return m_bAutoStarting; }
    bool IsTimedStart() const { return m_bTimedStart; }
    void TimedStart(int minutes);
    void TimedStop();
    void GetTimedStartInfo(unsigned long& startTick, unsigned long& lengthMs);

    HWND m_hMainWnd = nullptr;
    HWND m_hQueueWnd = nullptr;
    int m_nExceptionCode = 0;

private:
    // Sleeps up to seconds, ending early when the instrument goes away.
    void WaitSeconds(int seconds);

    std::vector<ZrMethod_Analyse*> m_vecMed;  // owned
    std::vector<ZrDevice*> m_vecDevice;       // owned
    std::unique_ptr<ZrEventDispatcher> m_pDispatcher;
    std::unique_ptr<IC_EventListenerTaskOver> m_pTaskOverListener;

    std::unique_ptr<ZrAutoStartContextThread> m_pAutoStartThread;
    HANDLE m_hAutoStartEvent = INVALID_HANDLE_VALUE;
    HANDLE m_hAutoStartStop = INVALID_HANDLE_VALUE;  // set by the destructor: ends a "wait"
    std::atomic<bool> m_bAutoStarting{false};
    std::atomic<bool> m_bTimedStart{false};
    std::unique_ptr<ZrTimedStartThread> m_pTimedStartThread;
    std::mutex m_cmdLock;  // guards m_vecCmdParam against the automatic-start thread
    bool m_bCheckProtect = false;
    std::vector<StartCmdParam*> m_vecCmdParam;  // owned

    friend class ZrAutoStartContextThread;
    friend class ZrTimedStartThread;
};
