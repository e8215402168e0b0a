#pragma once
// One instrument module as the system talks to it: its channels, its
// function units (sub-devices), its communication settings, its fault
// state and records, its protection parameters, and the poll machinery
// (auto-reset event, timer and thread) that keeps the units' states
// current. Concrete models derive from it; their factory makes them.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZrBase/ZrDeviceObj.h"
#include "ZrDevicePlus/IC_Object.h"
#include "ZrTool/ZrTool/CWorkerThread.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrWinTypes.h"

class CmdParamConfig;
class CPipeProxy;
class StartCmdParam;
class ZrDevice;
class ZrDeviceException;
class ZrExceptionInfo;
class ZrModuleFactory;
class ZrRWConfig;
class ZrSubDevice;

// Window message posted to the registered device window when the poll
// thread found the box gone and closed its channels (wParam: the device).
constexpr UINT WM_DEVICE_DISCONNECTED = WM_USER + 10003;

// The poll thread of one device: waits for the poll event, then polls.
class ZrDeviceThread : public CWorkerThread {
public:
    explicit ZrDeviceThread(ZrDevice* device) : m_device(device) {}
    ~ZrDeviceThread() override;

    // Makes the thread leave its wait and poll no more; Stop then ends it.
    void RequestStop();

protected:
    void LoopFun() override;

private:
    ZrDevice* m_device;
    std::atomic<bool> m_stopping{false};
};

class ZrDevice : public IC_Object {
public:
    ZrDevice();
    ~ZrDevice() override;
    ZrDevice(const ZrDevice&) = delete;
    ZrDevice& operator=(const ZrDevice&) = delete;

    // Base fields, configuration, connection and machine type, rebuilt
    // sub-devices and the protection parameters of the source device.
    void CopyFrom(ZrObj* source) override;
    // A new base device with Init_Data done; models return their own class.
    ZrObj* Copy() override;
    // As CopyFrom with new GUIDs for the device and its units; the
    // protection parameters are not copied.
    void CopyFrom_NewGuid(ZrObj* source) override;

    virtual void ShutDown() {}
    // DoBeforeClose, then StopDevice.
    virtual void CloseDevice();
    virtual void StopTimer();
    // Opens every unit's channel and loads its state, then starts polling.
    virtual bool StartDevice();
    // Stops the thread (while the timer still ticks), then the timer, then
    // closes the channels. Always true.
    virtual bool StopDevice();
    virtual bool AutoStart() { return true; }
    virtual void GetCmdConfigs(std::vector<CmdParamConfig*>& configs) {}
    virtual void DoBeforeClose() {}
    // Configuration, channel 0 and exception object through the factory.
    virtual void Init_Data();
    // Device number and versions from a Modbus read answer.
    virtual void SetValue(unsigned char* answer);
    virtual bool IsDev() { return true; }
    virtual void WriteConfig_Sql();
    virtual void WriteProtect_Sql();
    virtual void ReadConfig_Sql();
    virtual bool OpenCommunication();
    virtual bool CloseCommunication();
    virtual int AddPipe();
    virtual bool IsConnected();
    // Closes an open channel first, so that changed settings are applied.
    virtual bool OpenPipe(int channel);
    virtual bool ClosePipe(int channel);
    virtual bool IsPipeOpen(int channel);
    virtual const GUID& GetIID();
    // One poll of all sub-devices while channel 0 is open.
    virtual bool Pool();
    virtual CPipeProxy* GetPipeProxy(int channel);
    virtual std::vector<ZrSubDevice*>& GetSubDevices() { return m_subDevices; }
    virtual std::vector<ZrSubDevice*>& GetSubDevicesProxy() { return m_subDevices; }
    virtual ZrMachineType GetMachineType() { return m_machineType; }
    virtual ZrRWConfig* GetRWConfig() { return m_rwConfig.get(); }
    virtual int GetDevNo() { return m_devNo; }
    virtual bool IsProxy() { return false; }
    virtual bool IsSource() { return false; }
    virtual bool IsReadyRun();
    // Event, timer and thread where missing.
    virtual void CreateBackedThread();
    // Signals the poll event (timer thread).
    virtual void Timer();

    // Takes ownership: sets the unit's device and appends it.
    void AddSubDevice(ZrSubDevice* subDevice);
    ZrSubDevice* GetSubDeviceByType(ZrMachineType type);
    void GetSubDevicesByType(ZrMachineType type, std::vector<ZrSubDevice*>& out);
    int GetSubDeviceIndex(ZrSubDevice* subDevice);
    std::wstring GetMachineTypeStr();
    // Polls per minute.
    int GetRadio();

    ZrDeviceException* GetException() { return m_exception.get(); }
    // The device owns its records; ClearExceptions deletes them. The poll
    // thread adds records while the window reads them: other threads than
    // the one that loads or clears the list take CopyExceptions.
    std::vector<ZrExceptionInfo*>& GetExceptions() { return m_exceptions; }
    // The records as they are now, copied under the list's lock.
    std::vector<ZrExceptionInfo*> CopyExceptions();
    void ClearExceptions();
    // Takes ownership of records in place of the list held, which it frees.
    void ReplaceExceptions(std::vector<ZrExceptionInfo*> records);
    // Takes ownership of the record and appends it.
    void AddException(ZrExceptionInfo* info);
    void GetExceptions_Sql();

    // The device owns its protection parameters.
    std::vector<StartCmdParam*>& GetProtectParams() { return m_protectParams; }
    // Replaces them by deep copies, then stores them.
    void SetProtectParams(const std::vector<StartCmdParam*>& params);
    // Whether the eluent alert is on; the allowed deviation (per cent) goes
    // to the argument when set.
    bool GetEluentConcentAlert(double& allowedDeviation);
    // "wait": sleeps value seconds.
    void DoTime(const std::string& param, const std::string& value);

    std::vector<ZrDevice*>& GetProxys() { return m_proxys; }
    ZrDevice* GetSource() { return m_source; }
    void SetDeviceSource(ZrDevice* source) { m_source = source; }
    bool IsHasProxy() { return !m_proxys.empty(); }
    // Appends the proxy and gives it copies of this device's units.
    void AddDeviceProxy(ZrDevice* proxy);

    static void TimerRoutine(void* device, BOOLEAN fired);

    // Set by the instrument: the digital-output value (the running
    // sequence's mode) and the protection check.
    void SetDigitOut(int value) { m_digitOut = value; }
    int GetDigitOut() const { return m_digitOut; }

    void SetMachineType(ZrMachineType type) { m_machineType = type; }
    int GetConnType() const { return m_connType; }
    void SetConnType(int type) { m_connType = type; }
    const std::string& GetGroupName() const { return m_groupName; }
    void SetGroupName(const std::string& name) { m_groupName = name; }
    int GetGroupID() const { return m_groupId; }
    void SetGroupID(int id) { m_groupId = id; }
    int GetVersion1() const { return m_version1; }
    int GetVersion2() const { return m_version2; }
    int GetPollPeriod() const { return m_pollPeriod; }
    // Before the device starts.
    void SetPollPeriod(int ms) { m_pollPeriod = ms > 0 ? ms : m_pollPeriod; }
    bool IsMaintenance() const { return m_maintenance; }
    void SetMaintenance(bool on) { m_maintenance = on; }
    int GetPipeCount() const { return static_cast<int>(m_pipeProxys.size()); }

    // Where a device that lost its box on the poll thread is reported
    // (WM_DEVICE_DISCONNECTED); no window: only the log.
    static void SetNotifyWindow(HWND window);
    static HWND GetNotifyWindow();

    // Whether the poll machinery is in place (for the owner and tests).
    bool HasPollThread() const { return m_thread != nullptr; }
    bool HasPollTimer() const { return m_hTimer != INVALID_HANDLE_VALUE; }

protected:
    ZrModuleFactory* GetFactory();
    void DeleteSubDevices();
    void DeleteProtectParams();
    void CopyProtectParams(ZrDevice* source);
    // Rebuilds the units from the source's: Copy, Init on this device,
    // then CopyFrom or CopyFrom_NewGuid.
    void CopySubDevices(ZrDevice* source, bool newGuid);
    void StopPollThread();
    // Called from ClosePipe on the poll thread: log and post, never a window.
    void ReportBoardFault(int channel);

    std::vector<ZrSubDevice*> m_subDevices;                  // owned
    std::vector<std::unique_ptr<CPipeProxy>> m_pipeProxys;
    std::unique_ptr<ZrRWConfig> m_rwConfig;
    std::unique_ptr<ZrDeviceException> m_exception;
    std::unique_ptr<ZrDeviceThread> m_thread;
    HANDLE m_hEvent = INVALID_HANDLE_VALUE;
    HANDLE m_hTimer = INVALID_HANDLE_VALUE;
    int m_pollPeriod = 100;
    std::vector<StartCmdParam*> m_protectParams;             // owned
    std::vector<ZrExceptionInfo*> m_exceptions;              // owned, under m_exceptionLock
    std::mutex m_exceptionLock;
    std::vector<ZrDevice*> m_proxys;                         // not owned
    ZrDevice* m_source = nullptr;
    ZrMachineType m_machineType = ZrMachineType_None;
    int m_connType = 0;
    std::string m_groupName;
    int m_groupId = 0;
    int m_devNo = 0;
    int m_digitOut = 0;
    int m_version1 = 0;
    int m_version2 = 0;
    bool m_maintenance = false;

    friend class ZrDeviceThread;
};

// Base of autosampler modules: machine type 32 whatever is stored.
class ZrDevice_AS : public ZrDevice {
public:
    ZrMachineType GetMachineType() override { return ZrMachineType_AS; }
    ZrObj* Copy() override;
};
