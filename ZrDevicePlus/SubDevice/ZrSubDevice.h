#pragma once
// One function unit of a device (pump, suppressor, oven, detector, eluent
// generator, autosampler): its live values, state, commands, method part,
// a ring buffer of its main value for real-time charts, the windows it
// notifies, and a time program stepped while acquisition runs. A framework:
// models derive from the kinds and override what their hardware needs.
#include <cstdint>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZrBase/ZrDeviceObj.h"
#include "ZrDevicePlus/IC_Object.h"
#include "ZrDevicePlus/SubDevice/CCircularBuffer.h"
#include "ZrTool/ZrTool/ZrLockBase.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/ZrTool/ZrValueSmart.h"
#include "ZrTool/platform/ZrWinTypes.h"

class ZrDevice;
class ZrMethod;
class ZrSubDeviceProtocol;
class ZrSubDeviceState;

// Machine types of the units.
constexpr ZrMachineType ZrMachineType_Supp = static_cast<ZrMachineType>(17);
constexpr ZrMachineType ZrMachineType_Detector = static_cast<ZrMachineType>(18);
constexpr ZrMachineType ZrMachineType_Temp = static_cast<ZrMachineType>(19);
constexpr ZrMachineType ZrMachineType_Eluent = static_cast<ZrMachineType>(20);
constexpr ZrMachineType ZrMachineType_Pump = static_cast<ZrMachineType>(22);

// Posted to a unit's monitor windows: wParam 0 new values, 1 on/off or
// connection changed (lParam: enabled), 2 set-point line moved.
constexpr UINT WM_SUBDEVICE_MONITOR = WM_USER + 10002;

class ZrSubDevice : public IC_Object, public ZrLockBase {
public:
    ZrSubDevice();
    explicit ZrSubDevice(ZrDevice* device);
    // Deletes method, protocol and state, in this order.
    ~ZrSubDevice() override;
    ZrSubDevice(const ZrSubDevice&) = delete;
    ZrSubDevice& operator=(const ZrSubDevice&) = delete;

    // Base fields, kind, machine type and the method's values.
    void CopyFrom(ZrObj* source) override;
    // A new base sub-device holding none of this one's values.
    ZrObj* Copy() override;

    virtual bool Pool();
    virtual void PushData() {}
    // "enable" / "disable" switch the unit.
    virtual void DoCmd(const std::string& name, const std::string& value);
    virtual bool SendMethod(ZrMethod* method);
    virtual bool PerformInjection() { return true; }
    virtual bool StartAcquisition();
    virtual bool FinishAcquisition();
    virtual bool IsNeedTimeProgram() { return false; }
    virtual bool InitTimeProgram();
    virtual bool UnInitTimeProgram();
    virtual bool LoopTimeProgram();
    // The model's timed action, given the run seconds elapsed.
    virtual bool DoTimeProgram(DWORD seconds) { return false; }
    virtual bool IsShowProperty() { return true; }
    virtual bool IsShowMonitor() { return true; }
    virtual bool IsShowChart() { return true; }
    virtual const GUID* GetInterfaceCLSID() { return nullptr; }
    virtual std::wstring GetChartTitle() { return {}; }
    virtual ZrSubDeviceState* GetState() { return m_state.get(); }
    virtual ZrSubDeviceProtocol* GetProtocol() { return m_protocol.get(); }
    virtual ZrMethod* GetMethod() { return m_method.get(); }
    // Opens the unit's channel and loads its state.
    virtual bool OpenCommunication();
    virtual bool BeforeCanRun(int flag);
    virtual bool StopRun();
    virtual bool GetRTData(std::vector<ZrValueSmart>& values) { return false; }
    virtual void ReInitRTData() {}
    // 30 minutes of one value per device poll.
    virtual void InitRTData();
    virtual void AddRTData() {}

    // Method, protocol and state from the device's model factory.
    void Init(ZrDevice* device);
    ZrDevice* GetDevice() const { return m_device; }
    void SetDevice(ZrDevice* device) { m_device = device; }
    ZrMachineType GetMachineType() const { return m_machineType; }
    void SetMachineType(ZrMachineType type) { m_machineType = type; }
    std::wstring GetTypeStr() const { return m_typeStr; }
    std::wstring GetAttrStr() const { return m_attrStr; }
    void SetTypeStr(const std::wstring& text) { m_typeStr = text; }
    void SetAttrStr(const std::wstring& text) { m_attrStr = text; }
    int GetIndex();
    bool IsConnected();
    bool CanRun();
    void AddHwnd(HWND window);
    void DelHwnd(HWND window);
    void UpdateMonitor(int wParam, int lParam);
    bool UpdateMonitor();
    bool UpdateMonitorLineObj();

    int GetKindCode() const { return m_kindCode; }
    int GetChannelIndex() const { return m_channelIndex; }
    void SetChannelIndex(int index) { m_channelIndex = index; }
    int GetLoadStatePeriod() const { return m_loadStatePeriod; }
    void SetLoadStatePeriod(int ms) { m_loadStatePeriod = ms; }
    bool IsTimeProgramActive() const { return m_timeProgramActive; }
    CCircularBuffer<double>& GetRTBuffer() { return m_rtData; }

    // Takes ownership (models' factories and tests bind units this way).
    void SetMethod(ZrMethod* method);
    void SetProtocol(ZrSubDeviceProtocol* protocol);
    void SetState(ZrSubDeviceState* state);

protected:
    // A real-time value carrying its name.
    static ZrValueSmart NamedValue(double value, const char* name);
    // Capacity of a real-time buffer at the device's poll rate.
    int GetRTCapacity();

    std::unique_ptr<ZrMethod> m_method;
    ZrMachineType m_machineType = ZrMachineType_None;
    std::wstring m_typeStr;
    std::wstring m_attrStr;
    ZrDevice* m_device = nullptr;
    std::unique_ptr<ZrSubDeviceProtocol> m_protocol;
    std::unique_ptr<ZrSubDeviceState> m_state;
    int m_loadStatePeriod = 0;
    int m_pollCount = 0;
    std::vector<HWND> m_monitorWnds;
    int m_channelIndex = 0;
    int m_kindCode = 0;
    CCircularBuffer<double> m_rtData;
    // The time program: started and stopped on the run-state thread, stepped
    // on the poll thread, all under m_timeProgramLock.
    std::recursive_mutex m_timeProgramLock;
    std::atomic<bool> m_timeProgramActive{false};
    bool m_timeProgramStarted = false;
    std::uint32_t m_startTick = 0;
    std::uint32_t m_secondsDone = 0;
    std::uint32_t m_step = 5;
    unsigned char m_programData[128] = {};
};
