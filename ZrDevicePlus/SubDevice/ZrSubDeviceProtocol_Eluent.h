#pragma once
// The eluent generator's commands over its register map: on/off,
// concentration, flow, concentration mode, gradient block and injection
// trigger, the run-information read of every poll, and the check of the
// actual concentration against the set one. Every command is logged and
// audited; the protocol's lock keeps a poll's read and a command apart.
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrTool/platform/ZrWinTypes.h"

class ZrMethod_Eluent;
class ZrSubDevice_Eluent;

class ZrSubDeviceProtocol_Eluent : public ZrSubDeviceProtocol {
public:
    // Registers of the generator.
    static constexpr int kRegConcMode = 7500;
    static constexpr int kRegGrad = 7501;
    static constexpr int kGradRegs = 21;
    static constexpr int kRegRunInfo = 8500;
    static constexpr int kRunInfoRegs = 8;
    static constexpr int kRegOnOff = 8700;
    static constexpr int kRegFlow = 8701;
    static constexpr int kRegConc = 8702;
    static constexpr int kRegInject = 8703;
    // Waits after switching on and before the injection trigger.
    static constexpr DWORD kSwitchWaitMs = 3000;
    // With a set concentration of 0 or below, an actual concentration above
    // this (mM) counts as out of range.
    static constexpr double kZeroSetLimit = 0.1;

    explicit ZrSubDeviceProtocol_Eluent(ZrSubDevice* subDevice);

    ZrSubDeviceState_Eluent* GetState() override;
    // 2 after a good read (then the deviation check), 1 after a failed one.
    LOADSTATE CmdLoadState(int channel) override;
    // Nothing is sent: the generator takes the set-point commands.
    bool CmdSendMethod(bool flag, ZrMethod* method) override;
    bool CmdTurnOn(int) override { return SetEluentOpen(1); }
    bool CmdTurnOff(int) override { return SetEluentOpen(0); }
    // Switches an idle generator on first.
    virtual bool SetConcent(double concentration);
    // Sends nothing while the generator is off.
    virtual bool SetFlowSpeed(double flow);

    ZrSubDevice_Eluent* GetSubDevice();
    bool CmdGetRunInfo();
    void DoEluentException();
    bool SetEluentOpen(int on);
    bool SetConcMod(int mode);
    bool SetGrad(ZrMethod_Eluent* method);
    bool Inject();

    // Whether an actual concentration is out of range of the set one by more
    // than the allowed deviation (per cent).
    static bool IsOutOfRange(double actual, double set, double allowedDeviation);

private:
    // Writes one register under the lock; logs and audits the outcome.
    bool WriteAudited(int reg, int value, const char* okLog, const char* auditKey, const char* failText,
                      bool audit, double auditValue, bool auditAsInt);
};
