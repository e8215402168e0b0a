#pragma once
// Steps of the ASK3 step machines: each sends one command of the device and
// is over when the instrument's completion frame names its register.
#include <string>

#include "ZrTool/platform/ZrWinTypes.h"

class Context_K3;
class ZrASK3;

class StateK3 {
public:
    StateK3() = default;
    // A context deletes its steps through this base.
    virtual ~StateK3() = default;
    StateK3(const StateK3&) = default;
    StateK3& operator=(const StateK3&) = default;

    // Sends the step's command; false when it could not be written.
    virtual bool Do() { return false; }
    // Whether msg is the completion frame of the command this step sent.
    virtual bool IsOver(std::string msg);

    StateK3* m_pNext = nullptr;
    Context_K3* m_pContext = nullptr;
    int m_nAddr = 0;

protected:
    ZrASK3* Device() const;
};

// Needle: 4 up, 5 down.
class State_Z : public StateK3 {
public:
    explicit State_Z(int kind) : m_nKind(kind) {}
    bool Do() override;
    int m_nKind;
};

// Carriage: 0 origin, 1 waste, 2 wash port, 3 vial, 6 from waste to wash port.
class State_XY : public StateK3 {
public:
    explicit State_XY(int kind, int vial = 0) : m_nKind(kind), m_nVial(vial) {}
    bool Do() override;
    int m_nKind;
    int m_nVial;
};

// Valve and signals: 0 valve A, 1 valve B, 2 signal A, 3 signal B.
class State_Value : public StateK3 {
public:
    explicit State_Value(int kind, int value = -1) : m_nKind(kind), m_nValue(value) {}
    bool Do() override;
    int m_nKind;
    int m_nValue;
};

// Syringe pump: 0 left port, 1 right port, 2 fast, 3 slow, 4 suck water,
// 5 push water, 6 suck sample, 7 push sample, 8 init, 9 push sample repeat.
class State_Pump : public StateK3 {
public:
    explicit State_Pump(int kind, int volume = 4000, int count = 0, int mode = 0)
        : m_nKind(kind), m_nVolume(volume), m_nCount(count), m_nMode(mode)
    {
    }
    bool Do() override;
    // Mode 21 repeats the suck once a cycle has been started.
    bool NeedRepeat() const { return m_nMode == 21 && m_nStarted > 0; }
    int GetPumpSampleV() const { return m_nVolume; }

    int m_nKind;
    int m_nVolume;
    int m_nCount;
    int m_nStarted = 0;
    int m_nMode;
};

// Waits a number of seconds; sends nothing.
class State_Timer : public StateK3 {
public:
    explicit State_Timer(int seconds) : m_nSeconds(seconds) {}
    bool Do() override;
    bool IsOver(std::string) override { return false; }
    // True once the time is up; posts the seconds left on every second call.
    bool Done();

    bool m_bStarted = false;
    DWORD m_nStart = 0;
    int m_nSeconds;
};
