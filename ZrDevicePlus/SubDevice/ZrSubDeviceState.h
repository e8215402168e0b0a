#pragma once
// The live state of one sub-device: whether its hardware answers, whether
// it is on, ready and has its method, whether acquisition runs, and its
// fault; one kind per unit type adds the unit's measured values. Written by
// the poll thread, read by the run-state and user-interface threads: the
// flags and codes here are atomics; a kind's measured fields are written
// under the unit protocol's lock, and other threads read them as a copy
// under that lock (ZrSubDeviceProtocol::CopyState).
#include <atomic>
#include <string>

#include "ZrDevicePlus/IC_Object.h"
#include "ZrTool/ZrTool/ZrLockBase.h"

enum HWFoundState : int {
    HWFound_Unknown = -1,
    HWFound_No = 0,
    HWFound_Yes = 1,
};

class ZrSubDeviceState : public IC_Object {
public:
    ZrSubDeviceState() = default;
    ZrSubDeviceState(const ZrSubDeviceState& other) : IC_Object(other) { CopyFlags(other); }
    ZrSubDeviceState& operator=(const ZrSubDeviceState& other)
    {
        IC_Object::operator=(other);
        CopyFlags(other);
        return *this;
    }

    virtual bool IsPrerunning() { return false; }
    virtual bool IsRunning() { return m_runState == 1; }
    virtual bool IsAnyRun() { return IsPrerunning() || IsRunning(); }
    virtual bool BeforeCanRun(int) { return CanRun(); }
    // Ready, not running and hardware found.
    virtual bool CanRun() { return IsReady() && !IsAnyRun() && m_hwFound == HWFound_Yes; }
    virtual bool CanSendMethod() { return !IsAnyRun(); }
    virtual HWFoundState GetHWFound() { return m_hwFound; }
    virtual void SetHWFound(HWFoundState state) { m_hwFound = state; }
    virtual bool IsReady() { return (m_flags & 1) != 0; }
    virtual void SetReady(bool ready);
    virtual bool IsReadyLevel(int&) { return true; }
    // The status text of the run-time panels.
    virtual std::wstring GetStatusInfo();
    virtual std::wstring GetException() { return L"异常"; }
    virtual bool IsException() { return m_exceptionCode != 0; }
    virtual bool IsExceptionCanRun() { return false; }
    // A kind parses a read answer (the whole frame) into its fields.
    virtual void SetValue(unsigned char* frame) {}
    virtual void GetStateValue(double&) {}
    virtual void GetShowMonitorInfo(double& a, double& b);

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }
    bool IsMethodSent() const { return (m_flags & 2) != 0; }
    void SetMethodSent(bool sent);
    int GetRunState() const { return m_runState; }
    void SetRunState(int state) { m_runState = state; }
    int GetExceptionCode() const { return m_exceptionCode; }
    void SetExceptionCode(int code) { m_exceptionCode = code; }

    // The signed 16-bit value high * 256 + low.
    static short GetValue(unsigned char high, unsigned char low);
    // The IEEE float of the low bytes, least significant first.
    static float GetValue_float(int b0, int b1, int b2, int b3);

protected:
    void CopyFlags(const ZrSubDeviceState& other);

    std::atomic<unsigned char> m_flags{1};  // bit 0 ready, bit 1 method sent
    std::atomic<bool> m_enabled{false};
    std::atomic<HWFoundState> m_hwFound{HWFound_Unknown};
    std::atomic<int> m_runState{0};         // 0 idle, 1 running, 2 finished
    std::atomic<int> m_exceptionCode{0};
    std::atomic<int> m_lockOwner{0};        // autosampler CheckLock holder; 0 free
};

class ZrSubDeviceState_Supp : public ZrSubDeviceState {
public:
    bool IsException() override { return false; }
    void GetStateValue(double& value) override { value = m_current; }

    int m_current = 0;  // mA
    int m_value2 = 0;
};

class ZrSubDeviceState_LC : public ZrSubDeviceState {
public:
    void GetStateValue(double& value) override { value = m_pressure; }
    virtual bool IsLeakage() { return false; }

    double m_flow = 0;      // mL/min
    double m_value2 = 0;
    double m_pressure = 0;  // MPa
};

class ZrSubDeviceState_Temp : public ZrSubDeviceState {
public:
    double m_tempDetector = 0;  // cell temperature
    double m_value2 = 0;
    double m_tempCol = 0;       // column temperature
    double m_value4 = 0;
    int m_value5 = 0;
};

class ZrSubDeviceState_Detector : public ZrSubDeviceState {
public:
    double m_cond = 0;       // in the detector's unit
    double m_totalCond = 0;
};

class ZrSubDeviceState_Eluent : public ZrSubDeviceState {
public:
    ZrSubDeviceState_Eluent() = default;
    ZrSubDeviceState_Eluent(const ZrSubDeviceState_Eluent& other) : ZrSubDeviceState(other) { CopyValues(other); }
    ZrSubDeviceState_Eluent& operator=(const ZrSubDeviceState_Eluent& other)
    {
        ZrSubDeviceState::operator=(other);
        CopyValues(other);
        return *this;
    }

    // The answer to the read of the 8 run-information registers.
    void SetValue(unsigned char* frame) override;
    bool IsException() override { return m_mismatch != 0 || m_exceptionCode != 0; }
    std::wstring GetException() override;

    double m_actualConc = 0;  // mM
    double m_setConc = 0;     // mM
    double m_value3 = 0;
    double m_remain = 0;      // per cent
    double m_flowSpeed = 0;   // mL/min
    // Set by the models' exception objects on the poll thread, read by the
    // run-state thread's checks.
    std::atomic<int> m_mismatch{0};

private:
    void CopyValues(const ZrSubDeviceState_Eluent& other)
    {
        m_actualConc = other.m_actualConc;
        m_setConc = other.m_setConc;
        m_value3 = other.m_value3;
        m_remain = other.m_remain;
        m_flowSpeed = other.m_flowSpeed;
        m_mismatch = other.m_mismatch.load();
    }
};

class ZrSubDeviceState_AS : public ZrSubDeviceState {
public:
    ZrSubDeviceState_AS() = default;
    ZrSubDeviceState_AS(const ZrSubDeviceState_AS& other) : ZrSubDeviceState(other), m_pointer(other.m_pointer) {}
    ZrSubDeviceState_AS& operator=(const ZrSubDeviceState_AS& other)
    {
        ZrSubDeviceState::operator=(other);
        m_pointer = other.m_pointer;
        return *this;
    }

    // Takes the unit for owner unless another owner holds it.
    virtual bool CheckLock(int owner);
    int GetLockOwner() const { return m_lockOwner; }
    // Release: owner 0.
    void SetLockOwner(int owner);

    void* m_pointer = nullptr;

private:
    ZrLockBase m_checkLock;
};
