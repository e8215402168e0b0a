/*
 * Drives the autosampler by register writes and reads. Single step commands go through Command,
 * which first passes on completion frames already waiting, while WaitEvent and SetEvent hand the
 * turn from one step to the next. The _New methods instead start a whole operation on the
 * instrument and set m_nState, which the matching state polls then move on. Unanswered polls add
 * up in m_nFailCount until GoOffline closes the connection.
 */
#include "ZrDevice/ZrASK3/ZrASK3.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "ZrTool/ZrTool/ZrLockBase.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/moxa/ZrRegisterValue.h"
#include "ZrTool/platform/ZrWinEvent.h"

#define ASK3_LOG(severity) \
    ZrLogMessage<ZrASK3>("ZrASK3", "ZrASK3\\ZrAsK3", __LINE__, (severity)).stream()

namespace {
// Both limits are tested against the same m_nFailCount, so a success in either kind of poll
// restarts the count for both.
constexpr int kPollFailuresOffline = 60;
constexpr int kConnFailuresOffline = 5;
}

ZrASK3::ZrASK3()
{
    // Manual reset and initially set: the first WaitEvent passes at once, and the event stays set
    // until WaitEvent resets it.
    m_hStep = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    SetTimeOut(1000);
}

ZrASK3::~ZrASK3()
{
    CloseHandle(m_hStep);
}

ZrASK3& ZrASK3::GetInstance()
{
    static ZrASK3 instance;
    return instance;
}

std::string ZrASK3::FrameText(const unsigned char* frame)
{
    char text[17] = {};
    // Each byte fills two characters, and its terminator is overwritten by the next byte. Bytes 2
    // and 3 land in characters 4 to 7, where StateK3::IsOver reads the address. The caller must
    // supply eight bytes.
    for (int i = 0; i < 8; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", frame[i]);
    return text;
}

// Command calls this with m_modbus.lock held, so the frame sink also runs under that lock.
void ZrASK3::TakeWaitingFrames()
{
    unsigned char buffer[64] = {};
    // Only what has arrived already: no wait for a first byte.
    m_modbus.moxa.SetReadTimeOut(0, 5);
    const int n = m_modbus.moxa.Read(reinterpret_cast<char*>(buffer), sizeof buffer);
    // Several frames may arrive in one read; 16 bytes give two sink calls. A result of zero or
    // less gives none.
    for (int at = 0; at + 8 <= n; at += 8) {
        const std::string text = FrameText(buffer + at);
        ZrLogMessage<ZrASK3>("ZrASK3", "ZrASK3\\ContextTaskMgr", __LINE__, INFO).stream() << "命令执行结束：" << text;
        m_frameSink(text);
    }
}

bool ZrASK3::Command(int reg, int value, const std::string& text)
{
    if (!text.empty())
        ASK3_LOG(INFO) << text;
    // Without a connection or a sink there is nobody to hand frames to, so the register is written
    // directly.
    if (!m_bConn || !m_frameSink)
        return SetInt(reg, value);
    // A completion frame that the reader has not taken yet would be read as
    // this command's answer and lost with it.
    ZrCSLock guard(m_modbus.lock);
    TakeWaitingFrames();
    // Written under the same lock as the read above, so no other holder of the lock can use the
    // line in between.
    return SetInt(reg, value);
}

bool ZrASK3::MoveToZero() { return Command(1000, 1, "移到原点"); }
bool ZrASK3::MoveToSamplerNo(int vial) { return Command(1001, vial, "移到样品瓶" + std::to_string(vial)); }
bool ZrASK3::MoveToWash() { return Command(1002, 1, "移到洗针口"); }
bool ZrASK3::MoveToWaste() { return Command(1003, 1, "移到废液口"); }
bool ZrASK3::MoveToWasteFromWash() { return Command(1004, 1, "从废液口移到洗针口"); }
bool ZrASK3::UpNeedle() { return Command(1005, 1, "Z轴上针"); }
bool ZrASK3::DownNeedle() { return Command(1006, 1, "Z轴下针"); }
bool ZrASK3::PumpInit(int v) { return Command(1100, v, "泵初始化"); }

bool ZrASK3::PumpSwitch(int port)
{
    // Only the log text depends on this choice; a value other than 1 or 2 is still sent, with an
    // empty side in the log.
    const char* side = port == 1 ? "左" : port == 2 ? "右" : "";
    return Command(1101, port, std::string("泵切：") + side);
}

bool ZrASK3::PumpFlowSpeed(int fast)
{
    const char* speed = fast == 1 ? "快速" : fast == 0 ? "慢速" : "";
    return Command(1102, fast, std::string("泵流速：") + speed);
}

bool ZrASK3::PumpSuckWater(int vol) { return Command(1103, vol, "泵吸水：" + std::to_string(vol)); }
bool ZrASK3::PumpPushWater(int vol) { return Command(1104, vol, "泵打水：" + std::to_string(vol)); }
bool ZrASK3::PumpSuckSampler(int vol) { return Command(1105, vol, "泵吸样品：" + std::to_string(vol)); }
bool ZrASK3::PumpPushSampler(int vol) { return Command(1106, vol, "泵打样品：" + std::to_string(vol)); }
bool ZrASK3::PumpSuckSamplerRepeat(int vol)
{
    return Command(1107, vol, "泵重复吸样品：" + std::to_string(vol));
}
bool ZrASK3::PumpPushSamplerRepeat(int vol)
{
    return Command(1108, vol, "泵重复打样品：" + std::to_string(vol));
}

bool ZrASK3::Valve(int pos)
{
    const char* side = pos == 1 ? "A" : pos == 2 ? "B" : "";
    return Command(1200, pos, std::string("阀位置：") + side);
}

bool ZrASK3::ValveA(int v) { return Command(1300, v, "触发A信号"); }
bool ZrASK3::ValveB(int v) { return Command(1301, v, "触发B信号"); }

// Picks register and log text by tray. MoveL(10, 61) writes 10 to 1506, vial 60 would use 1512 and
// vial -1 uses 1500.
bool ZrASK3::Jog(int steps, int vial, int washReg, int leftReg, int rightReg, const char* washText,
                 const char* leftText, const char* rightText)
{
    if (vial == -1)
        return Command(washReg, steps, washText + std::to_string(steps));
    if (vial <= 60)
        return Command(leftReg, steps, leftText + std::to_string(steps));
    return Command(rightReg, steps, rightText + std::to_string(steps));
}

bool ZrASK3::MoveL(int steps, int vial)
{
    return Jog(steps, vial, 1500, 1512, 1506, "洗针口X轴左移", "LX轴左移", "RX轴左移");
}
bool ZrASK3::MoveR(int steps, int vial)
{
    return Jog(steps, vial, 1501, 1513, 1507, "洗针口X轴右移", "LX轴右移", "RX轴右移");
}
bool ZrASK3::MoveF(int steps, int vial)
{
    return Jog(steps, vial, 1502, 1514, 1508, "洗针口Y轴前移", "LY轴前移", "RY轴前移");
}
bool ZrASK3::MoveB(int steps, int vial)
{
    return Jog(steps, vial, 1503, 1515, 1509, "洗针口Y轴后移", "LY轴后移", "RY轴后移");
}
// The needle axis has one register for all trays, so the vial is ignored.
bool ZrASK3::MoveU(int steps, int) { return Command(1510, steps, "Z轴上移" + std::to_string(steps)); }
bool ZrASK3::MoveD(int steps, int) { return Command(1511, steps, "Z轴下移" + std::to_string(steps)); }
// An empty text makes Command skip its log line.
bool ZrASK3::XMoveParam(int v) { return Command(1506, v, ""); }
bool ZrASK3::YMoveParam(int v) { return Command(1507, v, ""); }
bool ZrASK3::Flash_R() { return Command(1508, 0, ""); }
bool ZrASK3::ZCalibrate() { return Command(1518, 0, ""); }
bool ZrASK3::Init() { return Command(1519, 1, ""); }

bool ZrASK3::GetVer(bool log)
{
    if (log)
        ASK3_LOG(INFO) << "获取版本";
    int version = 0;
    // The version number itself is dropped; what counts is whether the register read was answered.
    return GetInt_04(1700, version, log);
}

bool ZrASK3::CheckConn()
{
    if (!GetVer(true))
        return false;
    m_nState = StateIdle;
    return true;
}

void ZrASK3::GoOffline()
{
    m_nState = StateNoAnswer;
    // The port is closed only on the change from connected to not connected, while the state is
    // set on each call.
    if (m_bConn) {
        m_bConn = false;
        m_modbus.Close();
        m_modbus.isOpen = false;
    }
}

bool ZrASK3::CheckConnRT()
{
    int version = 0;
    if (GetInt_04(1700, version, false)) {
        // Only failures in a row count: isolated ones over hours must not
        // take a working device offline.
        m_nFailCount = 0;
        return true;
    }
    // Four failures in a row only return false; the fifth closes the connection and restarts the
    // count.
    if (++m_nFailCount < kConnFailuresOffline)
        return false;
    m_nFailCount = 0;
    ASK3_LOG(WARNING) << "连续" << kConnFailuresOffline << "次无应答，断开连接";
    GoOffline();
    return false;
}

void ZrASK3::WaitEvent()
{
    if (m_bReleased.load())
        return;
    WaitForSingleObject(m_hStep, INFINITE);
    // Tested again because ReleaseWaits may have ended the wait. Resetting the event then would
    // block other waiters that are meant to go.
    if (m_bReleased.load())
        return;
    ASK3_LOG(INFO) << "重置信号";
    ResetEvent(m_hStep);
}

void ZrASK3::SetEvent()
{
    ASK3_LOG(INFO) << "触发信号";
    ::SetEvent(m_hStep);
}

void ZrASK3::ReleaseWaits()
{
    // The flag is set before the event, so a thread woken by it already sees the release.
    m_bReleased = true;
    ::SetEvent(m_hStep);
}

bool ZrASK3::Init_New()
{
    if (!SetInt(1609, 1))
        return false;
    m_nState = StateInit;
    return true;
}

bool ZrASK3::Wash_New()
{
    if (!SetInt(1603, 0))
        return false;
    m_nState = StateWash;
    return true;
}

bool ZrASK3::Inject_New(int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8)
{
    // Cleared before the values are checked, so even a refused run loses the old finish marks.
    m_nFinishMask = 0;
    ASK3_LOG(INFO) << "进样New";
    // A value its register cannot hold is refused, never cut to its low bits.
    std::vector<unsigned short> values;
    std::string error;
    if (!ZrToRegisters({{"值1", double(v1)}, {"值2", double(v2)}, {"值3", double(v3)}, {"值4", double(v4)},
                        {"值5", double(v5)}, {"值6", double(v6)}, {"值7", double(v7)}, {"值8", double(v8)}},
                       values, error)) {
        ASK3_LOG(ERROR) << "进样New未发送：" << error;
        return false;
    }
    // The run's fields and state change only after the write succeeds; until then the earlier
    // state stands.
    if (!SetInts(1600, 8, values.data()))
        return false;
    m_nInject1 = v1;
    m_nInject2 = static_cast<std::uint16_t>(v2);
    m_nInject4 = static_cast<std::uint16_t>(v4);
    // The fourth of the values written from 1600 on goes to register 1603, so this copy matches
    // what was just sent until the first poll.
    m_n1603 = static_cast<std::uint16_t>(v4);
    m_nCurInject = 1;
    m_nLastFinish = 1;
    m_nState = StateInject;
    return true;
}

void ZrASK3::CountPollFailure()
{
    if (++m_nFailCount < kPollFailuresOffline)
        return;
    m_nFailCount = 0;
    GoOffline();
}

bool ZrASK3::GetWashState_New()
{
    int value = 0;
    if (!GetInt_04(1604, value, true)) {
        CountPollFailure();
        return false;
    }
    m_nFailCount = 0;
    // Only 0 ends the operation; any other value leaves m_nState as it is, so the caller keeps
    // polling.
    if (value == 0)
        m_nState = StateIdle;
    return true;
}

bool ZrASK3::GetInitState_New()
{
    // Washing and initialising are both followed through register 1604.
    return GetWashState_New();
}

bool ZrASK3::GetInjectState_New()
{
    unsigned char frame[32] = {};
    if (!GetInts_04(1601, 4, frame)) {
        CountPollFailure();
        return false;
    }
    m_nFailCount = 0;
    m_modbus.Flush(2);
    // The reply begins with unit address, function code and byte count, so data starts at index 3:
    // 1601 in bytes 3 and 4, 1602 in 5 and 6, 1603 in 7 and 8, 1604 in 9 and 10.
    m_n1601Hi = frame[3];
    m_n1601Lo = frame[4];
    m_nErrCode = GetValue(frame[5], frame[6]);
    m_n1603 = static_cast<std::uint16_t>(GetValue(frame[7], frame[8]));
    const int current = GetValue(frame[9], frame[10]);
    // The instrument did answer, so the failure count stays at zero although the result is false.
    if (m_nErrCode != 0) {
        m_nState = StateError;
        return false;
    }
    // A new number means the previous injection is done. Going from 1 to 2 sets bit 1 of the mask
    // and makes m_nLastFinish 1. The remainder keeps the shift below 32, so injection 33 shares
    // bit 1.
    if (current != m_nCurInject) {
        m_nFinishMask |= 1 << (m_nCurInject % 32);
        m_nLastFinish = m_nCurInject;
        m_tLastFinish = std::time(nullptr);
        m_nCurInject = current;
    }
    if (m_n1603 != 0 || m_n1601Hi != 0 || m_n1601Lo != 0)
        return true;
    m_tLastFinish = std::time(nullptr);
    // No further number follows the last injection, so it is marked here once 1601 and 1603 both
    // read zero.
    m_nFinishMask |= 1 << (m_nCurInject % 32);
    m_nState = StateInjectOver;
    m_nLastFinish = m_nInject4;
    return true;
}

std::string ZrASK3::GetErrStr() const
{
    return GetErrStr(m_nErrCode);
}

std::string ZrASK3::GetErrStr(int code)
{
    switch (code) {
    case 18101: return "Z轴 行程开关 错误";
    case 18102: return "Z轴 马达丢步 错误";
    case 18105: return "空瓶";
    case 18106: return "顶针";
    case 18201: return "Ｘ轴 行程开关 错误";
    case 18202: return "Ｘ轴 马达丢步 错误";
    case 18301: return "Y轴 行程开关 错误";
    case 18302: return "Y轴 马达丢步 错误";
    case 18401: return "进样阀 行程开关 错误";
    case 18402: return "进样阀 马达丢步 错误";
    case 18501: return "注射泵 行程开关 错误";
    case 18502: return "注射泵 马达丢步 错误";
    case 18801: return "注射泵三通阀 行程开关 错误";
    case 18802: return "注射泵三通阀 马达丢步 错误";
    // Codes without an entry, 0 included, give an empty text.
    default: return "";
    }
}
