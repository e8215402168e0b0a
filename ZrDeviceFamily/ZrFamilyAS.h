#pragma once
// The autosampler family (ASK1, ASK3, ASK4, ASK8, ASSpark): one engine over
// the instrument-run registers 1600-1630 and 1700, with the classes the
// run control and the two autosampler programs name.
#include <atomic>
#include <string>
#include <vector>

#include "ZrDeviceFamily/ZrFamilyDevice.h"
#include "ZrDeviceFamily/ZrFamilyProtocols.h"
#include "ZrDeviceFamily/ZrFamilyUnits.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrDevicePlus/ZrDeviceProtocol.h"

// Run state of the ASK4 instrument (register 1607).
enum RunStateK3 : int {
    RunStateK3_Waiting = 0,
    RunStateK3_Washing = 1,
    RunStateK3_Initing = 2,
    RunStateK3_InjectingWash = 4,
    RunStateK3_Injecting = 5,
};

// The tray dialogs are widgets, so the model library leaves their making to
// the user-interface layer, which registers a creator at start: given the
// tray kind ("K3", "K4", "K8_F") it returns a new dialog. Null unregisters.
using ZrTrayWndCreator = TrayWndDlg* (*)(const std::string& trayKind);
void ZrSetTrayWndCreator(ZrTrayWndCreator creator);

// Error register to exception code: 3 missing vial, 4 needle, 5 any other.
int ZrASExceptionCode(int error);

class ZrFamilyState_AS : public ZrSubDeviceState_AS {
public:
    // A missing vial does not keep the next sample from running.
    bool IsExceptionCanRun() override { return m_exceptionCode == 3; }
    std::wstring GetException() override;

    int m_activity = 0;      // 1601: high byte motion, low byte syringe/valve
    int m_error = 0;         // 1602
    int m_remaining = 0;     // 1603
    int m_current = 0;       // 1604
    int m_signals = 0;       // 1605
    int m_signalChannel = 0; // 1606
    int m_instrumentRunState = 0;  // 1607
    int m_vialUnder = 0;     // 1608
    // Channels of start signals not yet raised (under the unit's lock).
    std::vector<int> m_pendingSignals;
};

// ASK8 program: the run-state value is m_instrumentRunState (2
// initialising, 3 washing, 4 injecting, 0 idle).
class ZrSubDeviceState_ASK8 : public ZrFamilyState_AS {
public:
    int GetASK8RunState() const { return m_instrumentRunState; }
};

class ZrSubDeviceState_ASK4 : public ZrFamilyState_AS {
public:
    // The instrument's run state; the acquisition run state stays in the
    // base (ZrSubDeviceState::GetRunState through a base pointer).
    RunStateK3 GetRunState() const { return static_cast<RunStateK3>(m_instrumentRunState); }

    // Owner 0 means free, so the channel AB (0) holds the lock under an
    // owner number of its own; A (1) and B (2) hold it under theirs.
    enum : int { kLockOwnerAB = 3 };
    static int LockOwnerOf(int channel) { return channel == 0 ? kLockOwnerAB : channel; }
    bool CheckLock(int channel) override { return ZrFamilyState_AS::CheckLock(LockOwnerOf(channel)); }
};

class ZrFamilyProtocol_AS : public ZrFamilyProtocol<ZrSubDeviceProtocol> {
public:
    using ZrFamilyProtocol::ZrFamilyProtocol;
    // FC04 1601 x8: readiness, error, counters, start signals, run state.
    LOADSTATE CmdLoadState(int channel) override;
    // Keeps the method; nothing to send (ASK8 sends its block).
    bool CmdSendMethod(bool flag, ZrMethod* method) override;
    // FC16 1600 x8: vial, volume µL, wash mode, count, wash count, wash
    // volume, channel (1 A, 2 B, 0 AB), injection mode. A value a register
    // cannot hold (0-65535) is not sent: false, with the value logged.
    bool Inject(int vial, int volume, int washMode, int count, int washCount, int washVolume, int channel,
                int injectMode);
    // 1609 = 1.
    bool Init();
    // 1603 = 0.
    bool Wash();
    // 1630 = 1.
    bool Abort();

    // Marks an injection under way: a state read that overlaps it does not
    // take the error register (it may still hold the last injection's).
    void BeginInjection();
    void EndInjection();

private:
    std::atomic<int> m_injectionGen{0};
    std::atomic<bool> m_injecting{false};
    int m_countedConnection = -1;
};

class ZrSubDeviceProtocol_ASK8 : public ZrFamilyProtocol_AS {
public:
    using ZrFamilyProtocol_AS::ZrFamilyProtocol_AS;
    // The method block 1610-1628 (FC16); refused, and logged, when a value
    // does not fit its register.
    bool CmdSendMethod(bool flag, ZrMethod* method) override;
};

class ZrSubDeviceProtocol_ASK4 : public ZrFamilyProtocol_AS {
public:
    using ZrFamilyProtocol_AS::ZrFamilyProtocol_AS;
    bool Init_New() { return Init(); }
    bool Wash_New() { return Wash(); }
};

// The ASK8 program's method: the fields Run fills, in the order of the
// method block.
class ZrMethod_ASK8 : public ZrMethod_AS {
public:
    void CopyFrom(ZrObj* source) override;
    ZrMethod_ASK8* Copy() override { return new ZrMethod_ASK8; }
    void ToTree(CKeyNode* tree) override;
    bool FromTree(CKeyNode* tree) override;
    // The 19 values of registers 1610-1628; false, with the first value a
    // register cannot hold named in error, never cut to it.
    bool GetBlock(std::vector<unsigned short>& block, std::string& error);

    int prevVol = 20;
    int backVol = 10;
    double multiple = 3.0;
    int tubVol = 150;
    int buffVol = 500;
    int syringVol = 500;
    int needleHeight = 1;
};

// The ASK4 program's method: the injection time besides the common fields.
class ZrMethod_ASK4 : public ZrMethod_AS {
public:
    void CopyFrom(ZrObj* source) override;
    ZrMethod_ASK4* Copy() override { return new ZrMethod_ASK4; }
    void ToTree(CKeyNode* tree) override;
    bool FromTree(CKeyNode* tree) override;

    int injectTime = 10;  // minutes
};

class ZrFamilyUnit_AS : public ZrFamilyUnit<ZrSubDevice_AS> {
public:
    using ZrFamilyUnit::ZrFamilyUnit;
    ZrObj* Copy() override { return new ZrFamilyUnit_AS(m_info); }
    // The state poll, then one IC_Event_TriggerAS per start signal (value:
    // its channel), outside every lock.
    bool Pool() override;
    // Clears the last error of the polled unit and the fault of its device
    // (on a proxy: the shared module's), then injects once the vial, volume
    // and channel of this unit's own method.
    bool PerformInjection() override;
    // Aborts a busy autosampler.
    bool StopRun() override;
    // "R n" / "L n" (L from n 61) on the 120-position trays of ASK3 and
    // ASK8; the number elsewhere.
    bool GetVialString(ZrMethod_AS* method, int vial, std::wstring& text) override;
    bool GetVialNumber(ZrMethod_AS* method, std::string text, int& vial) override;
    using ZrSubDevice_AS::GetVialNumber;
    // The model's tray kind ("K3" ASK3, "K4" ASK4, "K8_F" ASK8); empty for
    // the models without a tray picture.
    std::string GetTrayKind() const;
    // True when the model has a tray and a creator is registered.
    bool IsTray() override;
    // The model's tray dialog from the registered creator; null without one.
    TrayWndDlg* CreateTrayWnd(ZrMethod_AS* method) override;

protected:
    // Taken start signals' channels (under the unit's lock).
    std::vector<int> TakeSignals();
    // The unit whose state the poll fills: this one, or on a proxy of a
    // shared module the module's own unit.
    ZrFamilyUnit_AS* PolledUnit();
    virtual void AfterPoll(const std::vector<int>& startSignals) {}
};

class ZrSubDevice_ASSpark : public ZrFamilyUnit_AS {
public:
    using ZrFamilyUnit_AS::ZrFamilyUnit_AS;
    ZrObj* Copy() override { return new ZrSubDevice_ASSpark(m_info); }
    // The highest vial: the tray's positions (the method may be null).
    virtual int GetMaxNum(ZrMethod_AS* method);
};

class ZrSubDevice_ASK8 : public ZrFamilyUnit_AS {
public:
    // For the ASK8 program: bare until Init.
    ZrSubDevice_ASK8();
    ZrSubDevice_ASK8(ZrDevice* device, const ZrUnitInfo* info);
    ZrObj* Copy() override { return new ZrSubDevice_ASK8; }
    ZrSubDeviceState_ASK8* GetState() override;
};

// Both sequences (A, B) drive one module: CheckLock lets one channel at a
// time become ready, and the poll releases the lock when that channel's
// injection is done or the instrument reports an error; the channel's run
// gives it back on every other way out (ReleaseLock).
class ZrSubDevice_ASK4 : public ZrFamilyUnit_AS {
public:
    ZrSubDevice_ASK4();
    ZrSubDevice_ASK4(ZrDevice* device, const ZrUnitInfo* info);
    ZrObj* Copy() override { return new ZrSubDevice_ASK4; }
    ZrSubDeviceState_ASK4* GetState() override;
    bool BeforeCanRun(int channel) override;
    // Gives the lock back when the channel holds it: a run that ends
    // without its start signal (failed, timed out, stopped) must not keep
    // the other channel waiting.
    void ReleaseLock(int channel);

protected:
    void AfterPoll(const std::vector<int>& startSignals) override;

private:
    bool m_signalSeen = false;
};

class ZrDevice_ASK8 : public ZrFamilyDevice_AS {
public:
    ZrDevice_ASK8();
    ZrObj* Copy() override;
};

class ZrDevice_ASK4 : public ZrFamilyDevice_AS {
public:
    ZrDevice_ASK4();
    ZrObj* Copy() override;
};

// The module-level check of the autosampler programs' connect button: the
// version register answers and the model number is the module's.
class ZrASK8Protocol : public ZrDeviceProtocol {
public:
    using ZrDeviceProtocol::ZrDeviceProtocol;
    bool CmdAutoDetect();

protected:
    bool ReadWords(int start, int count, std::vector<int>& words);
};

class ZrASK4Protocol : public ZrASK8Protocol {
public:
    using ZrASK8Protocol::ZrASK8Protocol;
};

// Autosampler faults: the kind number from the error register (3 missing
// vial, 4 needle, 5 other), a missing vial skipped when the method says so.
class ZrFamilyException_AS : public ZrDeviceException_AS {
public:
    using ZrDeviceException_AS::ZrDeviceException_AS;
    // False when the autosampler method's "missVialOp" is 0 (skip the vial).
    bool IsMissVialStop() override;
    bool GetException(std::wstring& text) override;
};
