#pragma once
// The ASK3 autosampler as a Modbus device: one register write per motion,
// needle, syringe-pump and valve command, the step event that lets one
// command run at a time, the instrument-run protocol polled by the host,
// and the texts of the instrument's error codes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "ZrDevice/ModBusDevice/ZrDevice_Modbus.h"
#include "ZrTool/platform/ZrWinTypes.h"

class ZrASK3 : public ZrDevice_Modbus {
public:
    // State codes.
    enum { StateIdle = 0, StateWash = 1, StateInit = 2, StateInject = 3, StateInjectOver = 4,
           StateError = 5, StateNoAnswer = 6 };

    ZrASK3();
    ~ZrASK3() override;

    // The process-wide instance, polled by ThreadK3New.
    static ZrASK3& GetInstance();

    bool MoveToZero();
    bool MoveToSamplerNo(int vial);
    bool MoveToWash();
    bool MoveToWaste();
    bool MoveToWasteFromWash();
    bool UpNeedle();
    bool DownNeedle();
    bool PumpInit(int v);
    bool PumpSwitch(int port);
    bool PumpFlowSpeed(int fast);
    bool PumpSuckWater(int vol);
    bool PumpPushWater(int vol);
    bool PumpSuckSampler(int vol);
    bool PumpPushSampler(int vol);
    bool PumpSuckSamplerRepeat(int vol);
    bool PumpPushSamplerRepeat(int vol);
    bool Valve(int pos);
    bool ValveA(int v);
    bool ValveB(int v);
    // Jogs in steps; the vial picks the tray: -1 the wash port, up to 60
    // the left tray, above 60 the right tray.
    bool MoveL(int steps, int vial);
    bool MoveR(int steps, int vial);
    bool MoveF(int steps, int vial);
    bool MoveB(int steps, int vial);
    bool MoveU(int steps, int vial);
    bool MoveD(int steps, int vial);
    // 1506-1508 double as the right tray's jog registers.
    bool XMoveParam(int v);
    bool YMoveParam(int v);
    bool Flash_R();
    bool ZCalibrate();
    // Restores the factory calibration.
    bool Init();

    bool GetVer(bool log);
    bool CheckConn() override;
    bool IsConn() const { return m_bConn && m_nState != StateNoAnswer; }
    bool IsCanExit() const { return m_nState == StateIdle || m_nState == StateError || m_nState == StateNoAnswer; }
    // Connection test of the state poll: the fifth failure in a row takes
    // the device offline.
    bool CheckConnRT();

    // Waits until the previous command was reported finished, then takes
    // the turn. Returns at once once the device is released.
    void WaitEvent();
    void SetEvent();
    // Lets every waiter go and keeps WaitEvent from waiting again: used
    // while the controller shuts down.
    void ReleaseWaits();
    // WaitEvent waits again (the controller started anew).
    void RestoreWaits() { m_bReleased = false; }
    bool IsReleased() const { return m_bReleased.load(); }

    bool Init_New();
    bool Wash_New();
    bool Inject_New(int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8);
    bool GetWashState_New();
    bool GetInitState_New();
    bool GetInjectState_New();

    std::string GetErrStr() const;
    static std::string GetErrStr(int code);

    // Where completion frames go that are already waiting when a command
    // is about to be sent (set by the controller); see Command.
    void SetFrameSink(std::function<void(const std::string&)> sink) { m_frameSink = std::move(sink); }
    // The 16 lower-case hexadecimal digits of an 8-byte completion frame.
    static std::string FrameText(const unsigned char* frame);

    int GetState() const { return m_nState; }
    void SetState(int state) { m_nState = state; }
    int GetErrCode() const { return m_nErrCode; }
    int GetFinishMask() const { return m_nFinishMask; }
    void ClearFinishMask() { m_nFinishMask = 0; }
    int GetCurInject() const { return m_nCurInject; }
    int GetLastFinish() const { return m_nLastFinish; }
    int GetFailCount() const { return m_nFailCount; }

private:
    // Logs the text (and the value when given) and writes the register.
    bool Command(int reg, int value, const std::string& text);
    bool Jog(int steps, int vial, int washReg, int leftReg, int rightReg, const char* washText,
             const char* leftText, const char* rightText);
    // Hands completion frames already waiting on the line to the frame sink.
    void TakeWaitingFrames();
    // Shared failure rule of the state polls: 60 in a row take the device offline.
    void CountPollFailure();
    void GoOffline();

    std::function<void(const std::string&)> m_frameSink;
    HANDLE m_hStep = nullptr;
    std::atomic<bool> m_bReleased{false};
    std::atomic<int> m_nState{StateIdle};
    std::uint16_t m_nInject2 = 0;
    std::uint16_t m_nInject4 = 0;
    std::uint16_t m_n1601Lo = 0;
    std::uint16_t m_n1601Hi = 0;
    std::uint16_t m_n1603 = 0;
    std::atomic<int> m_nFinishMask{0};
    int m_nInject1 = 0;
    int m_nCurInject = 0;
    int m_nLastFinish = 0;
    int m_nErrCode = 0;
    int m_nFailCount = 0;
    __int64 m_tLastFinish = 0;
};
