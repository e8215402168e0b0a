/*
 * Turns polls, set points and switch commands into Modbus register reads and writes, and unpacks
 * the answers into each unit's state. A poll goes through ReadBlock, which checks the connected
 * model first and returns the shared answer buffer, so it must be parsed before the next command
 * goes out. A set point goes the other way: ToWord scales and range-checks it, the unit is
 * switched on if its cached switch says idle, then Write sends and audits it. The cached switch
 * values come from the last poll or the last successful write, and they also decide which
 * neighbouring bits a shared register keeps.
 */
#include "ZrDeviceFamily/ZrFamilyProtocols.h"

#include <chrono>
#include <thread>

#include "ZrDeviceFamily/ZrFamilyDevice.h"
#include "ZrDeviceFamily/ZrFamilyUnits.h"
#include "ZrDeviceFamily/ZrMethod_Valve6VQ7Plus.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrModuleRange.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrPipe/CPipeProxyNoThread.h"
#include "ZrTool/ZrTool/ZrLog.h"

struct ZrFamilyProtocolLog;
#define UNITLOG(severity) ZRLOG(ZrFamilyProtocolLog, "ZrDeviceFamily", severity)

namespace {
constexpr int kRegIdentity = 4000;
constexpr int kIdentityRegs = 3;
// Bound on one drain: a peer that keeps sending cannot hold a command.
constexpr int kMaxDrainReads = 64;
// Writes that start something (injection, wash, init, abort, zero, run
// buffer, per-pump run, gradient start): sent twice, they could act twice.
constexpr int kActionRegs[] = {1600, 1603, 1609, 1630, 5021, 5301, 5506, 8703};
constexpr int kRegRunBuffer = 5301;
constexpr int kArm = 2;

// A request (slave, function, register, ...) that only sets values: a
// write (06 or 16) that covers no action register.
bool IsSetPointWrite(const std::vector<unsigned char>& request)
{
    // Bytes up to index 5 are read below, so a shorter or empty request counts as no set point and
    // is never repeated.
    if (request.size() < 6 || (request[1] != 0x06 && request[1] != 0x10))
        return false;
    // Registers travel high byte first: 0x13 0x88 is 19 × 256 + 136 = 5000.
    const int start = request[2] * 256 + request[3];
    // Bytes 4 and 5 hold the value in a function 06 request but the register count in a function
    // 16 request, hence the fixed count of 1 for 06.
    const int count = request[1] == 0x06 ? 1 : request[4] * 256 + request[5];
    // Arming the run buffer again before any contact only drops the empty
    // buffer the first arm made.
    if (request[1] == 0x06 && start == kRegRunBuffer && request[4] * 256 + request[5] == kArm)
        return true;
    // Any overlap disqualifies the whole request: a function 16 write of two registers from 5300
    // covers 5301 and is refused, while 5300 alone passes.
    for (int reg : kActionRegs)
        if (reg >= start && reg < start + count)
            return false;
    return true;
}

// Null when the unit has no state or one of another type. The polls then skip storing values but
// still report the answer as loaded.
template <class State>
State* StateOf(ZrSubDeviceProtocol* protocol)
{
    return dynamic_cast<State*>(protocol->GetState());
}
}

// Base is a template parameter, so inherited members need this-> here and in the methods below;
// without it the compiler does not look them up in the base.
template <class Base>
ZrFamilyProtocol<Base>::ZrFamilyProtocol(ZrSubDevice* subDevice) : Base(subDevice)
{
    this->SetFailThreshold(kFailThreshold);
    this->SetAnswerTimeout(kTimeoutMs);
}

template <class Base>
bool ZrFamilyProtocol<Base>::SendCommand(int channel, unsigned long timeout)
{
    // Commands nest, as SetFlow calls SetPumpOpen, which calls Write, and each takes this lock
    // again. It therefore has to be re-entrant for the thread that holds it.
    ZrCSLock command(*this);
    // The base empties the request once sent: kept for a second try.
    std::vector<unsigned char> request;
    // With nothing queued the copy stays empty, and IsSetPointWrite then rules out a second try.
    if (this->m_pSend && this->m_nSendUsed > 0)
        request.assign(this->m_pSend, this->m_pSend + this->m_nSendUsed);
    DrainStale(channel);
    if (Base::SendCommand(channel, timeout))
        return true;
    // On a starved host a set point's answer can come just too late, and
    // sending the same value again is harmless; a refused write (an
    // exception answer) or an action is not repeated.
    ZrDevice* device = this->GetDevice();
    auto* proxy = dynamic_cast<CPipeProxyNoThread*>(this->GetPipeProxy(channel));
    // Without a matching proxy, a device or an open pipe this falls back to PIPE_OK, which ends in
    // a plain failure below: repeating makes sense only on a live line.
    const ZrPipeResult last = proxy && device && device->IsPipeOpen(channel) ? proxy->GetLastResult() : PIPE_OK;
    if ((last != PIPE_NO_ANSWER && last != PIPE_SHORT_ANSWER) || !IsSetPointWrite(request))
        return false;
    ZrSubDevice* unit = this->GetSubDevice();
    UNITLOG(WARNING) << "写寄存器无应答，重发一次：" << (unit ? unit->m_name : std::string()) << " 寄存器"
                     << (request[2] * 256 + request[3]);
    this->Append(request.data(), static_cast<int>(request.size()));
    // The last result is still "no answer" or "short answer" here, so this drain waits for the
    // late reply to the first try. Otherwise that reply could be taken for the answer to the
    // second.
    DrainStale(channel);
    // Calling the base directly rather than this override limits a set point to two tries. The
    // lock stays held through both tries and the drain between them, so other callers of this
    // protocol wait that long.
    return Base::SendCommand(channel, timeout);
}

template <class Base>
void ZrFamilyProtocol<Base>::DrainStale(int channel)
{
    ZrCSLock command(*this);
    auto* proxy = dynamic_cast<CPipeProxyNoThread*>(this->GetPipeProxy(channel));
    if (!proxy)
        return;
    // The answer to a command that gave up may still be on its way, and an
    // RTU read answer does not name its registers: give it the answer
    // time-out to arrive before the next request goes out.
    const ZrPipeResult last = proxy->GetLastResult();
    if (last == PIPE_NO_ANSWER || last == PIPE_SHORT_ANSWER) {
        // The steady clock keeps the wait bounded even if the system time is changed meanwhile.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(this->GetAnswerTimeout());
        // Ends on the late answer, a closed pipe or the deadline, whichever comes first. It sleeps
        // only when nothing was waiting; with the 1000 ms time-out that is about 200 naps of 5 ms
        // at most.
        while (proxy->IsOpen() && proxy->GetLastResult() != PIPE_LATE_ANSWER && std::chrono::steady_clock::now() < end) {
            if (!proxy->TryCheckReceived())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The condition does the reading, so the body is empty. It stops at the first attempt that
    // finds nothing.
    for (int i = 0; i < kMaxDrainReads && proxy->TryCheckReceived(); ++i) {
    }
}

template <class Base>
bool ZrFamilyProtocol<Base>::CheckIdentity(int channel)
{
    ZrCSLock command(*this);
    ZrSubDeviceState* state = this->GetState();
    // Losing the hardware-found mark invalidates the cached check, so a box that was swapped or
    // restarted is asked for its model again before its registers are trusted.
    if (state && state->GetHWFound() != HWFound_Yes)
        m_identityOk = false;
    if (m_identityOk)
        return true;
    ZrDevice* device = this->GetDevice();
    const ZrModelInfo* model = ZrFamilyModelOf(device);
    if (!device || !model)
        return false;
    // A missing answer leaves the hardware-found mark alone, unlike a wrong model number below,
    // which sets it to not found.
    if (!this->SendCommand1(kRegIdentity, kIdentityRegs, channel))
        return false;
    unsigned char* a = this->m_pAnswer;
    // Word skips the three leading frame bytes (slave, function, byte count), so word 0 is bytes 3
    // and 4: 0x01 0x02 there gives 258.
    const int number = Word(a, 0);
    if (number != model->modelNo) {
        UNITLOG(ERROR) << "型号不符：" << device->m_name << " 应为" << model->modelNo << "，实为" << number;
        if (state)
            state->SetHWFound(HWFound_No);
        return false;
    }
    // Passes on the whole answer frame, header bytes included, while the buffer still holds the
    // identity registers.
    device->SetValue(a);
    m_identityOk = true;
    ++m_connectionNo;
    return true;
}

template <class Base>
unsigned char* ZrFamilyProtocol<Base>::ReadBlock(int start, int count, int channel)
{
    ZrCSLock command(*this);
    // The order matters: both requests answer into the same buffer, so the identity check has to
    // come before the block read. A wrong model counts as a failed poll just like silence does.
    if (!CheckIdentity(channel) || !this->SendCommand1(start, count, channel)) {
        this->DoDissConn();
        return nullptr;
    }
    this->DoConn();
    return this->m_pAnswer;
}

// Takes the register value and the user's value separately: a flow of 1.5 goes out as 1500 but is
// audited as 1.5. A failed write is audited too, under the key with "失败" appended.
template <class Base>
bool ZrFamilyProtocol<Base>::Write(int reg, int value, const char* key, double shown)
{
    ZrCSLock command(*this);
    ZrSubDevice* unit = this->GetSubDevice();
    const bool ok = this->SendCommand3(reg, value, this->GetCmdChannel());
    if (ok) {
        this->m_trail.Set(unit, key, shown);
    } else {
        UNITLOG(ERROR) << "写寄存器失败：" << (unit ? unit->m_name : std::string()) << " " << key << " 寄存器"
                       << reg << "=" << value;
        this->m_trail.Set(unit, std::string(key) + "失败");
    }
    return ok;
}

// Sends nothing itself. Callers run it before their first write, so a value that does not fit is
// refused before anything is switched on.
template <class Base>
bool ZrFamilyProtocol<Base>::ToWord(int reg, const char* key, double value, int scale, int& word)
{
    return this->ToRegister(reg, key, value, scale, std::string(key) + "失败", word);
}

// The template bodies exist only in this source file, and the header declares these instantiations
// extern. A protocol on a new base needs a line in both places, or it will not link.
template class ZrFamilyProtocol<ZrSubDeviceProtocol>;
template class ZrFamilyProtocol<ZrSubDeviceProtocol_Pump>;
template class ZrFamilyProtocol<ZrSubDeviceProtocol_Temp>;
template class ZrFamilyProtocol<ZrSubDeviceProtocol_Dectector>;
template class ZrFamilyProtocol<ZrSubDeviceProtocol_Supp>;
template class ZrFamilyProtocol<ZrSubDeviceProtocol_Eluent>;

// Pump: FC04 6107 x5: flow, set flow, pressure, fault, running.
LOADSTATE ZrFamilyProtocol_Pump::CmdLoadState(int channel)
{
    ZrCSLock command(*this);
    unsigned char* a = ReadBlock(6107, 5, channel);
    if (!a)
        return LOADSTATE_FAILED;
    // Kept outside the state block because SetFlow depends on it even when the unit has no pump
    // state.
    m_on = Word(a, 4) == 1;
    if (auto* state = StateOf<ZrFamilyState_Pump>(this)) {
        // Flows come in thousandths and pressure in tenths: 1500 becomes 1.5, and 123 becomes
        // 12.3.
        state->m_flow = Word(a, 0) / 1000.0;
        state->m_setFlow = Word(a, 1) / 1000.0;
        state->m_pressure = Word(a, 2) / 10.0;
        state->m_fault = Word(a, 3);
        state->SetExceptionCode(state->m_fault);
        state->SetEnabled(m_on);
    }
    return LOADSTATE_LOADED;
}

bool ZrFamilyProtocol_Pump::SetPumpOpen(int on)
{
    ZrCSLock command(*this);
    const bool ok = Write(5501, on ? 1 : 0, "泵开关", on ? 1 : 0);
    // Updated at once rather than at the next poll, so a SetFlow that follows does not send the
    // switch again.
    if (ok)
        m_on = on != 0;
    return ok;
}

bool ZrFamilyProtocol_Pump::SetFlow(double flow)
{
    ZrCSLock command(*this);
    int word = 0;
    // Checked before the pump is switched on: a flow the register cannot hold must not start an
    // idle pump.
    if (!ToWord(5082, "流速", flow, 1000, word))
        return false;
    if (!m_on && !SetPumpOpen(1))
        return false;
    return Write(5082, word, "流速", flow);
}

bool ZrFamilyProtocol_Pump::CmdSendMethod(bool, ZrMethod* method)
{
    ZrCSLock command(*this);
    auto* m = dynamic_cast<ZrMethod_Pump*>(method);
    // A method of another type, or null, fails the cast and returns false with nothing sent.
    return m && SetFlow(m->pumpFlow);
}

// Temperature: FC04 6100 x7: bits, cabinet float, cell, column.
LOADSTATE ZrFamilyProtocol_Temp::CmdLoadState(int channel)
{
    ZrCSLock command(*this);
    unsigned char* a = ReadBlock(6100, 7, channel);
    if (!a)
        return LOADSTATE_FAILED;
    m_bits = Word(a, 0);
    if (auto* state = StateOf<ZrSubDeviceState_Temp>(this)) {
        // The cabinet value is a float over words 1 and 2, which are bytes 5 to 8 of the frame.
        // The next two values are plain words in hundredths, so 3550 is 35.5.
        state->m_value2 = ZrSubDeviceState::GetValue_float(a[5], a[6], a[7], a[8]);
        state->m_tempDetector = Word(a, 3) / 100.0;
        state->m_tempCol = Word(a, 4) / 100.0;
        state->m_value5 = m_bits;
        state->SetEnabled(m_bits != 0);
    }
    return LOADSTATE_LOADED;
}

bool ZrFamilyProtocol_Temp::WriteBits(int bits)
{
    ZrCSLock command(*this);
    // Only the two switch bits are written, whatever else the last poll found in the status word.
    const bool ok = Write(5500, bits & 3, "温控开关", bits & 3);
    if (ok)
        m_bits = bits & 3;
    return ok;
}

bool ZrFamilyProtocol_Temp::CmdSetCol(double temperature)
{
    ZrCSLock command(*this);
    int word = 0;
    if (!ToWord(5001, "柱温", temperature, 100, word))
        return false;
    // Bit 1 is the column and bit 0 the cell. With only the cell on (1), setting a column
    // temperature writes 3, so the cell stays on.
    if (!(m_bits & 2) && !WriteBits(m_bits | 2))
        return false;
    return Write(5001, word, "柱温", temperature);
}

bool ZrFamilyProtocol_Temp::CmdSetDetector(double temperature)
{
    ZrCSLock command(*this);
    int word = 0;
    if (!ToWord(5000, "池温", temperature, 100, word))
        return false;
    if (!(m_bits & 1) && !WriteBits(m_bits | 1))
        return false;
    return Write(5000, word, "池温", temperature);
}

bool ZrFamilyProtocol_Temp::CmdSetColOpen(int on)
{
    ZrCSLock command(*this);
    // Changes one bit of the cached pair: with both on (3), switching the column off writes 3 & ~2
    // = 1.
    return WriteBits(on ? (m_bits | 2) : (m_bits & ~2));
}

bool ZrFamilyProtocol_Temp::CmdSetDetectorOpen(int on)
{
    ZrCSLock command(*this);
    return WriteBits(on ? (m_bits | 1) : (m_bits & ~1));
}

bool ZrFamilyProtocol_Temp::CmdTurnOn(int)
{
    ZrCSLock command(*this);
    return WriteBits(3);
}

bool ZrFamilyProtocol_Temp::CmdTurnOff(int)
{
    ZrCSLock command(*this);
    return WriteBits(0);
}

bool ZrFamilyProtocol_Temp::CmdSendMethod(bool, ZrMethod* method)
{
    ZrCSLock command(*this);
    auto* m = dynamic_cast<ZrMethod_Temp*>(method);
    // The column goes first, and a failure there leaves the cell untouched.
    return m && CmdSetCol(m->tempCol) && CmdSetDetector(m->tempDec);
}

// Detector: FC04 6000 x12: signal float, status, total float, constant,
// error code.
LOADSTATE ZrFamilyProtocol_Detector::CmdLoadState(int channel)
{
    ZrCSLock command(*this);
    unsigned char* a = ReadBlock(6000, 12, channel);
    if (!a)
        return LOADSTATE_FAILED;
    if (auto* state = StateOf<ZrFamilyState_Detector>(this)) {
        state->m_cond = ZrSubDeviceState::GetValue_float(a[3], a[4], a[5], a[6]);
        state->m_status = Word(a, 2);
        // Word 6 starts at byte 3 + 2 × 6 = 15, so this float fills words 6 and 7.
        state->m_totalCond = ZrSubDeviceState::GetValue_float(a[15], a[16], a[17], a[18]);
        state->SetExceptionCode(Word(a, 11));
        state->SetEnabled(true);
    }
    // Comes last because it reads into the same answer buffer, which would overwrite the signal
    // block. The poll counts as loaded only when both reads succeed.
    return ReadRunBuffer() ? LOADSTATE_LOADED : LOADSTATE_FAILED;
}

bool ZrFamilyProtocol_Detector::ReadRunBuffer()
{
    ZrCSLock command(*this);
    unsigned char* a = ReadBlock(6300, 6, GetCmdChannel());
    if (!a)
        return false;
    auto* state = StateOf<ZrFamilyState_Detector>(this);
    // The line worked, there is just nowhere to store the result, so this is no failure.
    if (!state)
        return true;
    // Taken only after the answer is in, so the unit is not locked while waiting on the line. It
    // keeps the run fields and the start counter changing together.
    ZrCSLock lock(*GetSubDevice());
    // The high word comes first: words 1 and 5 give 65536 + 5 = 65541. Widening before the shift
    // keeps a high word of 0x8000 or more from overflowing an int.
    state->m_runCount = static_cast<long long>(Word(a, 0)) << 16 | Word(a, 1);
    state->m_runBits = Word(a, 2);
    state->m_runHz = Word(a, 3);
    state->m_runNo = Word(a, 5);
    const int input = Word(a, 4);
    // The mask handles the 16-bit counter wrapping: from 65535 to 1 is (1 - 65535) & 0xFFFF = 2
    // new starts. On a new connection the old count means nothing, so the difference is skipped.
    if (m_countedConnection == GetConnectionNo())
        state->m_pendingStarts += (input - state->m_inputCount) & 0xFFFF;
    // Must follow the comparison above; set earlier, it would make each new connection look
    // already counted.
    m_countedConnection = GetConnectionNo();
    state->m_inputCount = input;
    return true;
}

bool ZrFamilyProtocol_Detector::SetRunBuffer(int mode)
{
    ZrCSLock command(*this);
    static const char* const keys[] = {"采集停止", "采集开始", "采集准备"};
    // Guards the keys lookup below as well as the register.
    if (mode < 0 || mode > 2)
        return false;
    return Write(5301, mode, keys[mode], mode);
}

bool ZrFamilyProtocol_Detector::ReadPoints(long long first, int count, std::vector<double>& out)
{
    ZrCSLock command(*this);
    // The window is circular: point 25010 lies in slot 10.
    const long long slot = first % kWindowPoints;
    // A read cannot wrap, so the caller has to split one that crosses the end: 20 points from
    // 24990 are refused, while 10 from 24990 and 10 from 25000 pass.
    if (count <= 0 || count > kPointsPerRead || slot + count > kWindowPoints)
        return false;
    // Each point is a float over two registers, so slot 10 starts at register 10020. The last
    // slot, 24999, starts at 59998, still within a 16-bit address.
    unsigned char* a = ReadBlock(10000 + static_cast<int>(2 * slot), 2 * count, GetCmdChannel());
    if (!a)
        return false;
    for (int i = 0; i < count; ++i) {
        // Four bytes per point after the three header bytes: point 2 starts at byte 11. Points are
        // appended only once the answer is in, so a failed read leaves out as it was.
        const unsigned char* p = a + 3 + 4 * i;
        out.push_back(ZrSubDeviceState::GetValue_float(p[0], p[1], p[2], p[3]));
    }
    return true;
}

bool ZrFamilyProtocol_Detector::CmdGetCond()
{
    ZrCSLock command(*this);
    // Runs the full poll, so it refreshes the run buffer status and start counter along with the
    // signal.
    return CmdLoadState(GetCmdChannel()) == LOADSTATE_LOADED;
}

bool ZrFamilyProtocol_Detector::CmdZero()
{
    ZrCSLock command(*this);
    // Zero and reset share this register, told apart by the value. It is an action register, so
    // neither is repeated when no answer comes.
    return Write(5021, 2, "调零", 2);
}

bool ZrFamilyProtocol_Detector::CmdReset()
{
    ZrCSLock command(*this);
    return Write(5021, 0, "复位", 0);
}

bool ZrFamilyProtocol_Detector::CmdSendMethod(bool flag, ZrMethod* method)
{
    ZrCSLock command(*this);
    auto* m = dynamic_cast<ZrMethod_Detector*>(method);
    if (!m)
        return false;
    // A method without a positive data rate gets the default, so zero or a negative rate never
    // reaches the register.
    const int hz = m->GetHZ() > 0 ? m->GetHZ() : ZrMethod_Detector::kDefaultHZ;
    if (!Write(5300, hz, "采集频率", hz))
        return false;
    // The rate is written first, and a failure there leaves the buffer unarmed.
    return !flag || Write(5301, 2, "采集准备", 2);
}

// Suppressor: FC04 6200 x4: current, voltage, bits, fault.
LOADSTATE ZrFamilyProtocol_Supp::CmdLoadState(int channel)
{
    ZrCSLock command(*this);
    unsigned char* a = ReadBlock(6200, 4, channel);
    if (!a)
        return LOADSTATE_FAILED;
    m_bits = Word(a, 2);
    if (auto* state = StateOf<ZrFamilyState_Supp>(this)) {
        state->m_current = Word(a, 0);
        state->m_voltage = Word(a, 1) / 10.0;
        // Keeps the raw voltage word beside the scaled one: 235 is stored here as 235 and in
        // m_voltage as 23.5.
        state->m_value2 = Word(a, 1);
        state->m_fault = Word(a, 3);
        state->SetEnabled((m_bits & 1) != 0);
    }
    return LOADSTATE_LOADED;
}

bool ZrFamilyProtocol_Supp::SetSuppOpen(int on)
{
    ZrCSLock command(*this);
    // Builds the whole register from the generator's bit and the new switch: with both on (5),
    // switching the suppressor off writes 4.
    const int bits = (m_bits & 4) | (on ? 1 : 0);
    const bool ok = Write(5503, bits, "抑制器开关", on ? 1 : 0);
    if (ok)
        m_bits = bits;
    return ok;
}

bool ZrFamilyProtocol_Supp::SetSupp(int current)
{
    ZrCSLock command(*this);
    int word = 0;
    // A scale of 1 sends the current as it is; the call still provides the range check, made
    // before an idle suppressor is switched on.
    if (!ToWord(5116, "抑制器电流", current, 1, word))
        return false;
    if (!(m_bits & 1) && !SetSuppOpen(1))
        return false;
    return Write(5116, word, "抑制器电流", current);
}

bool ZrFamilyProtocol_Supp::CmdSendMethod(bool, ZrMethod* method)
{
    ZrCSLock command(*this);
    auto* m = dynamic_cast<ZrMethod_Supp*>(method);
    return m && SetSupp(m->suppElec);
}

LOADSTATE ZrFamilyProtocol_EluentExt::CmdLoadState(int channel)
{
    ZrCSLock command(*this);
    // The framework's poll does not pass through ReadBlock, so the identity check and the failure
    // count are done here.
    if (!CheckIdentity(channel)) {
        DoDissConn();
        return LOADSTATE_FAILED;
    }
    return ZrSubDeviceProtocol_Eluent::CmdLoadState(channel);
}

// Built-in generator: FC04 6200 x9: bit 2 of 6202 on, 6206 set, 6207
// actual, 6208 remaining (all × 10).
LOADSTATE ZrFamilyProtocol_EluentVQ5::CmdLoadState(int channel)
{
    ZrCSLock command(*this);
    unsigned char* a = ReadBlock(6200, 9, channel);
    if (!a)
        return LOADSTATE_FAILED;
    m_bits = Word(a, 2);
    if (ZrSubDeviceState_Eluent* state = GetState()) {
        state->m_setConc = Word(a, 6) / 10.0;
        state->m_actualConc = Word(a, 7) / 10.0;
        state->m_remain = Word(a, 8) / 10.0;
        state->SetEnabled((m_bits & 4) != 0);
    }
    // Runs after the state has been filled, so the values just read are already in place.
    DoEluentException();
    return LOADSTATE_LOADED;
}

bool ZrFamilyProtocol_EluentVQ5::SetOpen(int on)
{
    ZrCSLock command(*this);
    // The mirror of the suppressor's switch: bit 0 is kept and bit 2 set or cleared, so switching
    // on beside a running suppressor writes 1 | 4 = 5.
    const int bits = (m_bits & 1) | (on ? 4 : 0);
    const bool ok = Write(5503, bits, "淋洗液开关", on ? 1 : 0);
    if (ok)
        m_bits = bits;
    return ok;
}

bool ZrFamilyProtocol_EluentVQ5::SetConcent(double concentration)
{
    ZrCSLock command(*this);
    int word = 0;
    // Tenths: 12.5 is sent as 125. As with the pump, the range check precedes the switch, and the
    // switch precedes the value.
    if (!ToWord(5118, "淋洗液浓度", concentration, 10, word))
        return false;
    if (!(m_bits & 4) && !SetOpen(1))
        return false;
    return Write(5118, word, "淋洗液浓度", concentration);
}

ZrFamilyProtocol_Valve::ZrFamilyProtocol_Valve(ZrSubDevice* subDevice, int positionReg)
    : ZrFamilyProtocol(subDevice), m_positionReg(positionReg)
{
}

LOADSTATE ZrFamilyProtocol_Valve::CmdLoadState(int channel)
{
    ZrCSLock command(*this);
    unsigned char* a = ReadBlock(m_positionReg, 1, channel);
    if (!a)
        return LOADSTATE_FAILED;
    if (auto* state = StateOf<ZrFamilyState_Valve>(this)) {
        state->m_position = Word(a, 0);
        state->SetEnabled(true);
    }
    return LOADSTATE_LOADED;
}

bool ZrFamilyProtocol_Valve::SetPosition(int position)
{
    ZrCSLock command(*this);
    return Write(5502, position, "六通阀", position);
}

bool ZrFamilyProtocol_Valve::CmdSendMethod(bool, ZrMethod*)
{
    ZrCSLock command(*this);
    // The position register tells the models apart: with 6116 the valve is sent to position 1,
    // otherwise the call succeeds without sending.
    return m_positionReg != 6116 || SetPosition(1);
}

ZrSubDeviceProtocol_VQ7PlusPerPump::ZrSubDeviceProtocol_VQ7PlusPerPump(ZrSubDevice* subDevice, int mode)
    : ZrFamilyProtocol(subDevice), m_mode(mode)
{
}

// FC04 6110 x5: pump fault, pump running, per-pump running, flow, seconds
// remaining.
LOADSTATE ZrSubDeviceProtocol_VQ7PlusPerPump::CmdLoadState(int channel)
{
    ZrCSLock command(*this);
    unsigned char* a = ReadBlock(6110, 5, channel);
    if (!a)
        return LOADSTATE_FAILED;
    if (auto* state = StateOf<ZrFamilyState_Valve>(this)) {
        // Words 0 and 1 describe the pump rather than this unit and are not stored.
        state->m_running = Word(a, 2) == 1;
        state->m_flow = Word(a, 3) / 1000.0;
        state->m_remain = Word(a, 4);
        state->SetEnabled(state->m_running);
    }
    return LOADSTATE_LOADED;
}

bool ZrSubDeviceProtocol_VQ7PlusPerPump::SetOpen(int on)
{
    ZrCSLock command(*this);
    // The mode goes out before the switch, and a failed mode write leaves the switch alone, so the
    // pump is not started in a mode left by an earlier command.
    if (!Write(5507, m_mode, "蠕动泵模式", m_mode))
        return false;
    return Write(5506, on ? 1 : 0, "蠕动泵开关", on ? 1 : 0);
}

bool ZrSubDeviceProtocol_VQ7PlusPerPump::SetFlow(double flow)
{
    ZrCSLock command(*this);
    if (flow <= 0) {
        UNITLOG(ERROR) << "蠕动泵流速无效：" << flow;
        return false;
    }
    int word = 0;
    // A factor of 20 means steps of 0.05 mL/min: 1.0 is sent as 20.
    if (!ToWord(5086, "蠕动泵流速", flow, 20, word) || !Write(5086, word, "蠕动泵流速", flow))
        return false;
    // Remembered only once the instrument has accepted it, since RunSeconds computes later run
    // times from this flow.
    m_flow = flow;
    return true;
}

double ZrSubDeviceProtocol_VQ7PlusPerPump::RunSeconds(int vol) const
{
    return ZrPerPumpSeconds(vol, m_flow);
}

double ZrSubDeviceProtocol_VQ7PlusPerPump::MethodFlow()
{
    ZrDevice* device = GetDevice();
    if (!device)
        return m_flow;
    // The first unit with such a valve method decides: if its flow is not positive, the last known
    // flow is used and no further unit is looked at.
    for (ZrSubDevice* unit : device->GetSubDevices())
        if (auto* m = dynamic_cast<ZrMethod_Valve6VQ7Plus*>(unit->GetMethod()))
            return m->m_perPumpFlow > 0 ? m->m_perPumpFlow : m_flow;
    return m_flow;
}

bool ZrSubDeviceProtocol_VQ7PlusPerPump::Inject(int vol)
{
    ZrCSLock command(*this);
    // Set before the checks because RunSeconds reads it. It stays in place afterwards, so a later
    // Wash computes its time from this flow.
    m_flow = MethodFlow();
    if (vol <= 0) {
        UNITLOG(ERROR) << "蠕动泵进样体积无效：" << vol;
        return false;
    }
    // A flow or loading time its register cannot hold, or a volume it does
    // not load exactly (a flow between two steps, a loading time between
    // two seconds), fails the injection before anything moves.
    int flow = 0;
    int seconds = 0;
    if (!ToWord(5086, "蠕动泵流速", m_flow, 20, flow) || !ToWord(5087, "蠕动泵时间", RunSeconds(vol), 1, seconds)) {
        UNITLOG(ERROR) << "蠕动泵进样未发送：体积" << vol << "μL，流速" << m_flow << "mL/min";
        return false;
    }
    if (!ZrPerPumpLoadsExactly(vol, m_flow)) {
        UNITLOG(ERROR) << "蠕动泵进样未发送：流速" << m_flow << "mL/min 装不准体积" << vol << "μL";
        return false;
    }
    // The start comes last, and each write depends on the one before, so a failure on the way
    // leaves the pump unstarted. The preparing writes may be repeated when unanswered; the start
    // on 5506 is not, as a second one could load again.
    return Write(5502, 1, "六通阀", 1) && Write(5507, 1, "蠕动泵模式", 1) && Write(5086, flow, "蠕动泵流速", m_flow) &&
           Write(5087, seconds, "蠕动泵时间", seconds) && Write(5506, 1, "蠕动泵开关", 1);
}

bool ZrSubDeviceProtocol_VQ7PlusPerPump::Wash(int vol)
{
    ZrCSLock command(*this);
    int seconds = 0;
    // Uses the flow last set or injected with, 1.0 until then. The flow itself is not sent here,
    // only the time derived from it.
    if (!ToWord(5087, "蠕动泵时间", RunSeconds(vol), 1, seconds))
        return false;
    // Mode and time must be in place before the start, so a failure in either leaves the wash
    // unstarted.
    return Write(5507, 3, "蠕动泵模式", 3) && Write(5087, seconds, "蠕动泵时间", seconds) &&
           Write(5506, 1, "蠕动泵开关", 1);
}
