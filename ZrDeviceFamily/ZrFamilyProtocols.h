#pragma once
// The models' unit protocols over their register maps. All of them drop
// stale bytes before each command, wait at most a second for an answer,
// count three failed polls in a row as a lost box, send a set-point write
// that got no answer once more (late answer drained first), and check the
// model number (registers 4000-4002) on the first read of each connection.
// Every command holds the protocol's lock from its first request to the
// parse of its last answer (the poll, the run and the user interface share
// one object); the unit's lock may be taken inside it, never around it.
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol_Eluent.h"

#include <vector>

template <class Base>
class ZrFamilyProtocol : public Base {
public:
    static constexpr int kFailThreshold = 3;
    static constexpr unsigned long kTimeoutMs = 1000;

    explicit ZrFamilyProtocol(ZrSubDevice* subDevice);

    using Base::SendCommand;
    // Drains, sends; an unanswered set-point write goes out once more.
    bool SendCommand(int channel, unsigned long timeout) override;

protected:
    // Reads what waits on the channel and drops it, so that a late answer
    // is never taken for the next one.
    void DrainStale(int channel);
    // Once per connection: the model number must be the model's.
    bool CheckIdentity(int channel);
    // Identity, then the block; the answer frame or null (failure counted).
    unsigned char* ReadBlock(int start, int count, int channel);
    // One register with its audit entry (key, shown value); failures logged.
    bool Write(int reg, int value, const char* key, double shown);
    // A set point as its register holds it (value × scale); one the register
    // cannot hold is logged with its range, audited as failed and refused.
    bool ToWord(int reg, const char* key, double value, int scale, int& word);
    static int Word(const unsigned char* a, int index) { return a[3 + 2 * index] * 256 + a[4 + 2 * index]; }

    // Counts up with every connection whose identity was checked: a start
    // counter's first read on a new connection only sets its base.
    int GetConnectionNo() const { return m_connectionNo; }

    bool m_identityOk = false;
    int m_connectionNo = 0;
};

class ZrFamilyProtocol_Pump : public ZrFamilyProtocol<ZrSubDeviceProtocol_Pump> {
public:
    using ZrFamilyProtocol::ZrFamilyProtocol;
    LOADSTATE CmdLoadState(int channel) override;
    // Switches an idle pump on first.
    bool SetFlow(double flow) override;
    bool SetPumpOpen(int on) override;
    bool CmdTurnOn(int) override { return SetPumpOpen(1); }
    bool CmdTurnOff(int) override { return SetPumpOpen(0); }
    bool CmdSendMethod(bool flag, ZrMethod* method) override;

private:
    bool m_on = false;
};

// Register 5500 holds both thermostats' switches: each write keeps the
// other bit as last read.
class ZrFamilyProtocol_Temp : public ZrFamilyProtocol<ZrSubDeviceProtocol_Temp> {
public:
    using ZrFamilyProtocol::ZrFamilyProtocol;
    LOADSTATE CmdLoadState(int channel) override;
    bool CmdSetCol(double temperature) override;
    bool CmdSetColOpen(int on) override;
    bool CmdSetDetector(double temperature) override;
    bool CmdSetDetectorOpen(int on) override;
    bool CmdTurnOn(int) override;
    bool CmdTurnOff(int) override;
    bool CmdSendMethod(bool flag, ZrMethod* method) override;

private:
    bool WriteBits(int bits);
    int m_bits = 0;
};

class ZrFamilyProtocol_Detector : public ZrFamilyProtocol<ZrSubDeviceProtocol_Dectector> {
public:
    // Points one read may carry (120 registers), and the instrument's
    // window of the last points of a run.
    static constexpr int kPointsPerRead = 60;
    static constexpr long long kWindowPoints = 25000;

    using ZrFamilyProtocol::ZrFamilyProtocol;
    // The signal block, then the run buffer's status.
    LOADSTATE CmdLoadState(int channel) override;
    // Run buffer: 0 stop, 1 start now, 2 arm for the next contact.
    bool SetRunBuffer(int mode);
    // Run buffer status into the state (6300-6305).
    bool ReadRunBuffer();
    // Points first .. first + count - 1 of the current run (count at most
    // kPointsPerRead, not crossing the window's end), appended to out.
    bool ReadPoints(long long first, int count, std::vector<double>& out);

private:
    int m_countedConnection = -1;
    bool CmdGetCond() override;
    bool CmdZero() override;
    bool CmdReset() override;
    // The data rate always; the run buffer is armed only when flag is set
    // (method pages send with it clear and must not drop a live buffer).
    bool CmdSendMethod(bool flag, ZrMethod* method) override;
};

// Register 5503 holds the suppressor (bit 0) and the built-in eluent
// generator (bit 2): each write keeps the other bit as last read.
class ZrFamilyProtocol_Supp : public ZrFamilyProtocol<ZrSubDeviceProtocol_Supp> {
public:
    using ZrFamilyProtocol::ZrFamilyProtocol;
    LOADSTATE CmdLoadState(int channel) override;
    // Switches an idle suppressor on first.
    bool SetSupp(int current) override;
    bool SetSuppOpen(int on) override;
    bool CmdTurnOn(int) override { return SetSuppOpen(1); }
    bool CmdTurnOff(int) override { return SetSuppOpen(0); }
    bool CmdSendMethod(bool flag, ZrMethod* method) override;

private:
    int m_bits = 0;
};

// The external generator: the framework's protocol with the identity check.
class ZrFamilyProtocol_EluentExt : public ZrFamilyProtocol<ZrSubDeviceProtocol_Eluent> {
public:
    using ZrFamilyProtocol::ZrFamilyProtocol;
    LOADSTATE CmdLoadState(int channel) override;
};

// The VQ5 built-in generator on the suppressor's registers.
class ZrFamilyProtocol_EluentVQ5 : public ZrFamilyProtocol<ZrSubDeviceProtocol_Eluent> {
public:
    using ZrFamilyProtocol::ZrFamilyProtocol;
    LOADSTATE CmdLoadState(int channel) override;
    // Switches an idle generator on first (bit 2, the suppressor's kept).
    bool SetConcent(double concentration) override;
    // The built-in generator follows the pump: nothing to send.
    bool SetFlowSpeed(double) override { return true; }
    bool CmdTurnOn(int) override { return SetOpen(1); }
    bool CmdTurnOff(int) override { return SetOpen(0); }

private:
    bool SetOpen(int on);
    int m_bits = 0;
};

class ZrFamilyProtocol_Valve : public ZrFamilyProtocol<ZrSubDeviceProtocol> {
public:
    // The position register: 6116 (VQ5Valve) or 6105 (VQ7Plus).
    ZrFamilyProtocol_Valve(ZrSubDevice* subDevice, int positionReg);
    LOADSTATE CmdLoadState(int channel) override;
    // 1 load, 2 inject.
    bool SetPosition(int position);
    // VQ5Valve: to load for the coming injection; VQ7Plus: nothing to send.
    bool CmdSendMethod(bool flag, ZrMethod* method) override;

private:
    int m_positionReg;
};

// A peristaltic per-pump of the VQ7Plus models: top (mode 1, loads the
// sample loop) or bottom (mode 2).
class ZrSubDeviceProtocol_VQ7PlusPerPump : public ZrFamilyProtocol<ZrSubDeviceProtocol> {
public:
    ZrSubDeviceProtocol_VQ7PlusPerPump(ZrSubDevice* subDevice, int mode);
    LOADSTATE CmdLoadState(int channel) override;
    bool CmdTurnOn(int) override { return SetOpen(1); }
    bool CmdTurnOff(int) override { return SetOpen(0); }
    bool SetOpen(int on);
    // mL/min; sent as flow × 20.
    bool SetFlow(double flow);
    // Valve to load, load mode, flow, run time for vol µL, start; the flow
    // is the valve method's per-pump flow when it has one.
    bool Inject(int vol);
    // Wash mode, run time for vol µL, start.
    bool Wash(int vol);

private:
    double RunSeconds(int vol) const;
    double MethodFlow();
    int m_mode;
    double m_flow = 1.0;
};

extern template class ZrFamilyProtocol<ZrSubDeviceProtocol>;
extern template class ZrFamilyProtocol<ZrSubDeviceProtocol_Pump>;
extern template class ZrFamilyProtocol<ZrSubDeviceProtocol_Temp>;
extern template class ZrFamilyProtocol<ZrSubDeviceProtocol_Dectector>;
extern template class ZrFamilyProtocol<ZrSubDeviceProtocol_Supp>;
extern template class ZrFamilyProtocol<ZrSubDeviceProtocol_Eluent>;
