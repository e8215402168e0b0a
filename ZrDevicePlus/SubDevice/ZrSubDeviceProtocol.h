#pragma once
// The command protocol of one sub-device: Modbus RTU requests to slave 1
// over the device's channel (functions 04, 06 and 16), the answer check,
// the count of failed exchanges that makes a unit disconnected, and the
// default answers of every command. Commands run on the calling thread:
// the poll thread, the run-state thread and the user-interface thread
// share one object, so every command holds the object's lock
// (ZrCSLock(*this)) from its request to the parse of its answer.
#include <atomic>
#include <string>

#include "ZrDevicePlus/ZrTrailDeviceState.h"
#include "ZrPipe/CProtocolCommand.h"

class ZrDevice;
class ZrDeviceException;
class ZrMethod;
class ZrSubDevice;
class ZrSubDeviceState;

enum LOADSTATE : int {
    LOADSTATE_NONE = 0,
    LOADSTATE_FAILED = 1,
    LOADSTATE_LOADED = 2,
};

class ZrSubDeviceProtocol : public CProtocolCommand {
public:
    static constexpr unsigned long kAnswerTimeout = 5000;

    explicit ZrSubDeviceProtocol(ZrSubDevice* subDevice);

    void InitFormat() override;
    CPipeProxy* GetPipeProxy(int channel) override;
    // Only while the device's channel is open; a sent command that got its
    // answer marks the unit found. The request is cleared in every case.
    bool SendCommand(int channel, unsigned long timeout, CPipeProtocolContext* context) override;
    bool SendCommand(int channel, unsigned long timeout) override;

    virtual bool ParseReceivedFrame(int) { return true; }
    virtual ZrSubDeviceState* GetState();
    // A copy of the unit's state of kind S, taken under this object's lock,
    // which every state load holds while it writes; false when the state is
    // of another kind.
    template <class S>
    bool CopyState(S& copy)
    {
        ZrCSLock command(*this);
        auto* state = dynamic_cast<S*>(GetState());
        if (!state)
            return false;
        copy = *state;
        return true;
    }
    virtual LOADSTATE CmdLoadState(bool, int) { return LOADSTATE_NONE; }
    // A model reads the unit's state registers and answers 1 or 2.
    virtual LOADSTATE CmdLoadState(int channel) { return LOADSTATE_NONE; }
    virtual bool CmdAbort(bool) { return true; }
    virtual bool CmdLoadMethod(bool, ZrMethod*) { return true; }
    virtual bool CmdStop(bool) { return true; }
    virtual bool CmdStart(bool, ZrMethod*) { return true; }
    virtual bool CmdSendMethod(bool, ZrMethod*) { return true; }
    virtual bool CmdTurnOn(int) { return true; }
    virtual bool CmdTurnOff(int) { return true; }
    // The answer to a write (06 or 16) is 8 bytes.
    virtual bool TryCheckReceive(int function, int channel);
    virtual ZrDeviceException* GetException();

    ZrDevice* GetDevice();
    ZrSubDevice* GetSubDevice() { return m_subDevice; }
    static int GetReadReturnCount(int count) { return 2 * count + 5; }
    // Read input registers (04).
    bool SendCommand1(int start, int count, int channel);
    // SendCommand1, then the answer frame to the state's SetValue.
    bool SendCommand2(int start, int count, int channel);
    // Write one register (06); a value outside 0-65535 is refused unsent.
    bool SendCommand3(int reg, int value, int channel);
    // Write registers (16).
    bool SendCommand16(int start, int count, unsigned short* values, int channel);
    // True when the answer holds exactly length bytes, after up to four
    // further reads of the channel.
    bool TryCheckReceive2(int length, int channel);
    // One failed exchange; at the threshold the unit counts as disconnected.
    void DoDissConn();
    // A good exchange: count 0, disconnected mark cleared.
    void DoConn();

    int GetFailCount() const { return m_failCount; }
    int GetFailThreshold() const { return m_failThreshold; }
    void SetFailThreshold(int n) { m_failThreshold = n > 0 ? n : 1; }
    int GetCmdChannel() const { return m_cmdChannel; }
    void SetCmdChannel(int channel) { m_cmdChannel = channel; }
    unsigned long GetAnswerTimeout() const { return m_answerTimeout; }
    void SetAnswerTimeout(unsigned long ms) { m_answerTimeout = ms; }

    // The box is lost (the count reached the threshold, or the peer shut
    // the channel): unit not found; the device marked, its channels shut
    // and the loss told once.
    void Disconnect();

protected:
    // value × scale as register reg holds it (truncated toward zero when
    // scaled). A value the register cannot hold is refused: logged with the
    // register, the value and the range, audited as failText, and false, so
    // that the caller sends nothing.
    bool ToRegister(int reg, const char* key, double value, int scale, const std::string& failText, int& word);

    ZrSubDevice* m_subDevice;
    // Counted by whichever thread's command failed, read by any.
    std::atomic<int> m_failCount{0};
    int m_failThreshold = 1;
    int m_cmdChannel = 0;
    unsigned long m_answerTimeout = kAnswerTimeout;
    ZrTrailDeviceState m_trail;
};

// The kinds' set and open operations, called by the property grid; models
// override them with their registers. Each answers true here.
class ZrSubDeviceProtocol_Supp : public ZrSubDeviceProtocol {
public:
    using ZrSubDeviceProtocol::ZrSubDeviceProtocol;
    virtual bool SetSupp(int current) { return true; }
    virtual bool SetSuppOpen(int on) { return true; }
};

class ZrSubDeviceProtocol_Pump : public ZrSubDeviceProtocol {
public:
    using ZrSubDeviceProtocol::ZrSubDeviceProtocol;
    virtual bool SetFlow(double flow) { return true; }
    virtual bool SetPumpOpen(int on) { return true; }
};

class ZrSubDeviceProtocol_Temp : public ZrSubDeviceProtocol {
public:
    using ZrSubDeviceProtocol::ZrSubDeviceProtocol;
    virtual bool CmdSetCol(double temperature) { return true; }
    virtual bool CmdSetColOpen(int on) { return true; }
    virtual bool CmdSetDetector(double temperature) { return true; }
    virtual bool CmdSetDetectorOpen(int on) { return true; }
};

class ZrSubDeviceProtocol_Dectector : public ZrSubDeviceProtocol {
public:
    using ZrSubDeviceProtocol::ZrSubDeviceProtocol;
    virtual bool CmdGetCond() { return true; }
    virtual bool CmdZero() { return true; }
    virtual bool CmdReset() { return true; }
};
