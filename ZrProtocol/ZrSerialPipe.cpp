/*
 * Sends request frames over the serial line and collects the answers. The numbered SendCommand_
 * methods build a frame with m_format and hand it to SendAndWaitAnswer, which sends it, gathers
 * bytes up to the expected length and checks slave, function and CRC. m_cs is held for the whole
 * exchange, so two threads on one port cannot mix their frames. SendCommand and CheckReceived take
 * no lock themselves, so their callers must hold it.
 */
#include "ZrProtocol/ZrSerialPipe.h"

#include "ZrProtocol/VerifyTool.h"

#include <chrono>
#include <thread>

namespace {

// Steady clock, so a change of the system time cannot stretch or cut a wait.
long long PipeNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A Modbus exception answer: slave, function | 0x80, code, CRC.
bool IsException(const unsigned char* request, const std::vector<unsigned char>& answer)
{
    // For a request that begins 01 04, the exception begins 01 84.
    if (answer.size() != 5 || answer[0] != request[0] || answer[1] != (request[1] | 0x80))
        return false;
    VerifyTool check;
    return check.Verify(request, 0, answer.data(), 5) == 1;
}

} // namespace

ZrSerialPipe::ZrSerialPipe()
{
    m_format.SetVerifyTool(new VerifyTool);
}

ZrSerialPipe::~ZrSerialPipe()
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    Close();
}

void ZrSerialPipe::InitFormat()
{
    m_format.SetVerifyTool(new VerifyTool);
}

bool ZrSerialPipe::SendCommand(unsigned char* data, int len)
{
    if (!IsOpen())
        return false;
    int sent = 0;
    Send(data, len, sent);
    return sent == len;
}

bool ZrSerialPipe::CheckReceived(std::vector<unsigned char>& out)
{
    out.clear();
    const int n = GetReceiveQueueLength();
    // More than the buffer holds is not read at all and stays in the queue.
    if (n <= 0 || n > kBufferSize)
        return false;
    int got = 0;
    Receive(m_receive, n, got);
    if (got != n)
        return false;
    out.assign(m_receive, m_receive + n);
    return true;
}

bool ZrSerialPipe::IsAnswerOf(const unsigned char* request, int requestLen, const std::vector<unsigned char>& answer)
{
    // Four bytes is the least that can hold slave, function and CRC.
    if (requestLen < 2 || answer.size() < 4)
        return false;
    if (answer[0] != request[0] || answer[1] != request[1])
        return false;
    VerifyTool* check = m_format.GetVerifyTool();
    VerifyTool fallback;
    return (check ? check : &fallback)->Verify(request, requestLen, answer.data(), static_cast<int>(answer.size())) == 1;
}

bool ZrSerialPipe::SendAndWaitAnswer(unsigned char* data, int len, std::vector<unsigned char>& answer, int expected)
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    if (!IsOpen() || !data || len <= 0)
        return false;
    if (!SendCommand(data, len))
        return false;
    const long long start = PipeNowMs();
    answer.clear();
    // answer was just cleared, so its size is already 0 and TryCheckReveive returns true at once:
    // an expected length of 0 means send without waiting.
    if (expected == 0)
        return TryCheckReveive(answer, expected);

    std::vector<unsigned char> chunk;
    for (;;) {
        // Bytes may arrive in pieces, so chunks are appended until the length fits: 8 then 21 make
        // the 29 of a twelve-register read.
        if (CheckReceived(chunk))
            answer.insert(answer.end(), chunk.begin(), chunk.end());
        const int have = static_cast<int>(answer.size());
        if (have == expected)
            return IsAnswerOf(data, len, answer);
        // An exception answer is shorter than a normal one, so without this test the loop would
        // wait out the full time.
        if (have > expected || (len >= 2 && IsException(data, answer)))
            return false;
        const long long left = m_nWaitTime - (PipeNowMs() - start);
        if (left <= 0)
            return false;
        // Sleep until bytes arrive or the wait time is over.
        if (WaitReadable(static_cast<int>(left)) < 0)
            return false;
    }
}

bool ZrSerialPipe::SendOnly(unsigned char* data, int len)
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    return SendCommand(data, len);
}

bool ZrSerialPipe::ReveiveOnly(std::vector<unsigned char>& out)
{
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    return CheckReceived(out);
}

bool ZrSerialPipe::TryCheckReveive(std::vector<unsigned char>& answer, int expected)
{
    if (static_cast<int>(answer.size()) == expected)
        return true;
    std::vector<unsigned char> chunk;
    // Polls at most five times, pausing 1 ms between polls; only the length is checked, not the
    // content.
    for (int round = 1; round <= 5; ++round) {
        if (CheckReceived(chunk))
            answer.insert(answer.end(), chunk.begin(), chunk.end());
        if (round == 5 && static_cast<int>(answer.size()) != expected)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (static_cast<int>(answer.size()) == expected)
            return true;
    }
    return false;
}

bool ZrSerialPipe::SendCommand_04(int start, int count, std::vector<unsigned char>& answer)
{
    // A read answer carries at most 125 registers.
    if (!IsOpen() || count < 1 || count > 125)
        return false;
    unsigned char frame[8];
    const int len = m_format.ReadWords_04(start, count, frame);
    return SendAndWaitAnswer(frame, len, answer, GetReadReturnCount(count));
}

bool ZrSerialPipe::SendCommand_06(int address, int value)
{
    if (!IsOpen())
        return false;
    unsigned char frame[8];
    const int len = m_format.WriteWord_06(address, value, frame);
    std::vector<unsigned char> echo;
    // A normal answer to function 06 repeats the request, so it has 8 bytes too.
    return SendAndWaitAnswer(frame, len, echo, 8);
}

bool ZrSerialPipe::SendCommand_16(int start, int count, unsigned short* words)
{
    if (!IsOpen() || count < 1 || count > 123 || !words)
        return false;
    // Seven header bytes, two per word and two of CRC: 123 words make 255 bytes.
    std::vector<unsigned char> frame(static_cast<size_t>(9 + 2 * count));
    const int len = m_format.WriteWords_16(start, count, words, frame.data());
    std::vector<unsigned char> echo;
    return SendAndWaitAnswer(frame.data(), len, echo, 8);
}
