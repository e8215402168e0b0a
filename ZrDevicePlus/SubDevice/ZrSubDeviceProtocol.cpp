/*
 * Carries out a unit's register commands as request and answer exchanges. A command builds its
 * frame with m_format, appends it to the send buffer, sends it through SendCommand and then checks
 * the answer by its length. The results of exchanges are reported through DoConn and DoDissConn,
 * which keep the failure count and lead to Disconnect at the threshold. Commands nest while
 * holding the object's lock, so that lock must be re-entrant.
 */
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"

#include "ZrTool/moxa/ZrRegisterValue.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrPipe/CPipeProxyNoThread.h"
#include "ZrTool/ZrTool/VerifyTool.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWindow.h"

struct ZrSubDeviceProtocolLog;
#define PROTOLOG(severity) ZRLOG(ZrSubDeviceProtocolLog, "ZrSubDeviceProtocol", severity)

namespace {
constexpr int kExtraReads = 4;
// Slave, function, two bytes of register address, two of value or register count, and two of CRC.
constexpr int kWriteAnswerLength = 8;
}

ZrSubDeviceProtocol::ZrSubDeviceProtocol(ZrSubDevice* subDevice) : m_subDevice(subDevice)
{
    m_format.SetVerifyTool(new VerifyTool);
}

void ZrSubDeviceProtocol::InitFormat()
{
    m_format.SetVerifyTool(new VerifyTool);
}

ZrDevice* ZrSubDeviceProtocol::GetDevice()
{
    return m_subDevice ? m_subDevice->GetDevice() : nullptr;
}

// Null when the unit or its device is missing, like the other lookups here; callers must check for
// it.
CPipeProxy* ZrSubDeviceProtocol::GetPipeProxy(int channel)
{
    ZrDevice* device = GetDevice();
    return device ? device->GetPipeProxy(channel) : nullptr;
}

ZrSubDeviceState* ZrSubDeviceProtocol::GetState()
{
    return m_subDevice ? m_subDevice->GetState() : nullptr;
}

ZrDeviceException* ZrSubDeviceProtocol::GetException()
{
    ZrDevice* device = GetDevice();
    return device ? device->GetException() : nullptr;
}

bool ZrSubDeviceProtocol::SendCommand(int channel, unsigned long timeout, CPipeProtocolContext* context)
{
    ZrCSLock lock(*this);
    bool sent = false;
    ZrDevice* device = GetDevice();
    if (device && device->IsPipeOpen(channel)) {
        // The proxies wait for the answer in the form without a context.
        sent = context ? CProtocolCommand::SendCommand(channel, timeout, context)
                       : CProtocolCommand::SendCommand(channel, timeout);
        // A zero timeout leaves the found mark as it is, even when the request was sent.
        if (sent && timeout != 0 && GetState())
            GetState()->SetHWFound(HWFound_Yes);
    }
    // Runs after a failure or with a closed channel too, or the unsent request would still be in
    // the buffer when the next command appends its own.
    ClearSendBuffer();
    return sent;
}

// Leads to the three-argument form, which calls the base class by its qualified name. An
// unqualified two-argument call there would come back here without end.
bool ZrSubDeviceProtocol::SendCommand(int channel, unsigned long timeout)
{
    return SendCommand(channel, timeout, nullptr);
}

// The function code is not needed, since both write functions are answered with the same length.
bool ZrSubDeviceProtocol::TryCheckReceive(int, int channel)
{
    return TryCheckReceive2(kWriteAnswerLength, channel);
}

bool ZrSubDeviceProtocol::SendCommand1(int start, int count, int channel)
{
    ZrCSLock lock(*this);
    unsigned char frame[8];
    const int n = m_format.ReadWords_04(start, count, frame);
    Append(frame, n);
    if (!SendCommand(channel, m_answerTimeout)) {
        PROTOLOG(ERROR) << "SendCommand Fialed";
        return false;
    }
    // Three registers make 2 × 3 + 5 = 11 bytes: slave, function, byte count, six data bytes and
    // two of CRC.
    return TryCheckReceive2(GetReadReturnCount(count), channel);
}

bool ZrSubDeviceProtocol::SendCommand2(int start, int count, int channel)
{
    ZrCSLock lock(*this);
    if (!SendCommand1(start, count, channel))
        return false;
    // The lock is still held, so no other command can replace the answer before the state has
    // parsed it. Without a state the read still counts as good.
    if (ZrSubDeviceState* state = GetState())
        state->SetValue(m_pAnswer);
    return true;
}

bool ZrSubDeviceProtocol::SendCommand3(int reg, int value, int channel)
{
    ZrCSLock lock(*this);
    // A value the register cannot hold is refused, never cut to its low bits.
    std::vector<unsigned short> word;
    std::string error;
    // For example, 70000 is refused here; cut to 16 bits it would have been written as 4464. The
    // word may be taken only after success.
    if (!ZrToRegisters({{"值", double(value)}}, word, error)) {
        PROTOLOG(ERROR) << "写寄存器" << reg << "未发送：" << error;
        return false;
    }
    unsigned char frame[8];
    const int n = m_format.WriteWord_06(reg, word.front(), frame);
    Append(frame, n);
    if (!SendCommand(channel, m_answerTimeout))
        return false;
    return TryCheckReceive(6, channel);
}

bool ZrSubDeviceProtocol::ToRegister(int reg, const char* key, double value, int scale, const std::string& failText,
                                     int& word)
{
    std::vector<unsigned short> words;
    std::string error;
    // On failure word stays unchanged, so the caller must test the result before it uses the
    // value.
    if (!ZrToRegisters({{key, value, scale}}, words, error)) {
        PROTOLOG(ERROR) << "写寄存器未发送：" << (m_subDevice ? m_subDevice->m_name : std::string()) << " 寄存器" << reg
                        << " " << error;
        m_trail.Set(m_subDevice, failText);
        return false;
    }
    word = words.front();
    return true;
}

bool ZrSubDeviceProtocol::SendCommand16(int start, int count, unsigned short* values, int channel)
{
    ZrCSLock lock(*this);
    // Must come before the frame size is computed: a count of -5 would give 9 - 10 = -1, which
    // becomes a huge unsigned size.
    if (count <= 0 || values == nullptr)
        return false;
    // Nine fixed bytes (slave, function, start 2, count 2, byte count, CRC 2) and two per
    // register: 15 bytes for three registers.
    std::vector<unsigned char> frame(static_cast<std::size_t>(9 + 2 * count));
    const int n = m_format.WriteWords_16(start, count, values, frame.data());
    Append(frame.data(), n);
    if (!SendCommand(channel, m_answerTimeout))
        return false;
    return TryCheckReceive(16, channel);
}

bool ZrSubDeviceProtocol::TryCheckReceive2(int length, int channel)
{
    ZrCSLock lock(*this);
    for (int attempt = 0;; ++attempt) {
        // Tested before any further read, so a complete answer returns at once. The length must
        // match exactly; a longer answer fails as a shorter one does.
        if (m_nAnswerLen == length)
            return true;
        PROTOLOG(WARNING) << "接收失败，TryCheck" << "ReceLen:" << length << " AwnLen:" << m_nAnswerLen;
        // Further reads need a CPipeProxyNoThread; with another kind of proxy a wrong length fails
        // at once.
        auto* proxy = dynamic_cast<CPipeProxyNoThread*>(GetPipeProxy(channel));
        if (!proxy || !proxy->TryCheckReceived()) {
            PROTOLOG(ERROR) << "TryCheck失败";
            return false;
        }
        Sleep(0);
        // Attempts 0 to 3 each read once. After the fourth read the length is tested a last time
        // here, as the loop does not come round again.
        if (attempt + 1 >= kExtraReads) {
            if (m_nAnswerLen == length)
                return true;
            PROTOLOG(ERROR) << "TryCheck失败trycount > 3";
            return false;
        }
    }
}

void ZrSubDeviceProtocol::DoDissConn()
{
    // With a threshold of 3, two failures are only counted and the third disconnects; the default
    // of 1 disconnects at the first.
    if (++m_failCount < m_failThreshold)
        return;
    Disconnect();
}

void ZrSubDeviceProtocol::Disconnect()
{
    // The count and the unit's found mark are set before the early return below, so a unit that
    // fails after the loss was told is still marked as not found.
    m_failCount = 0;
    if (ZrSubDeviceState* state = GetState())
        state->SetHWFound(HWFound_No);
    ZrDevice* device = GetDevice();
    if (!device)
        return;
    // The other units of the device fail too once its channels are shut:
    // one loss of the box is one record and one close. A channel the peer
    // shut itself is a loss not told yet.
    ZrDeviceException* exception = GetException();
    if (!device->IsConnected() && (exception == nullptr || exception->IsDisconn()))
        return;
    // Marked before the channels are shut: a unit failing on a shut channel then finds the loss
    // already told and returns above.
    if (exception)
        exception->SetDisConn(true);
    device->CloseCommunication();
    // Found on the poll thread: the user interface learns it by message.
    if (HWND window = ZrDevice::GetNotifyWindow())
        PostMessage(window, WM_DEVICE_DISCONNECTED, reinterpret_cast<WPARAM>(device), 0);
}

void ZrSubDeviceProtocol::DoConn()
{
    // Only failures in a row add up to the threshold. Clearing the device's mark lets a later loss
    // be told again.
    m_failCount = 0;
    if (ZrDeviceException* exception = GetException())
        exception->SetDisConn(false);
}
