/*
 * Computes the check values put on outgoing frames and tests those of received answers. The base
 * class compares the last two bytes of an answer with its own GetCrc over the rest; the derived
 * class replaces both steps for frames with a fixed trailer. The CRC tables are computed at
 * compile time, and a few known entries are asserted there.
 */
#include "ZrTool/ZrTool/VerifyTool.h"

#include <array>

#include "ZrTool/ZrTool/ZrLog.h"

class ZrSerialPort;

namespace {

// The two byte tables of the Modbus RTU CRC, built from the reflected
// polynomial 0xA001: the first holds the low byte of each table entry, the
// second its high byte.
struct CrcTables {
    std::array<unsigned char, 256> hi{};
    std::array<unsigned char, 256> lo{};
};

constexpr CrcTables MakeCrcTables()
{
    CrcTables t;
    for (unsigned i = 0; i < 256; ++i) {
        // Works out one table entry by shifting the index through eight bits, low bit first.
        unsigned crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        t.hi[i] = static_cast<unsigned char>(crc & 0xFF);
        t.lo[i] = static_cast<unsigned char>(crc >> 8);
    }
    return t;
}

constexpr CrcTables kCrc = MakeCrcTables();
static_assert(kCrc.hi[1] == 0xC1 && kCrc.hi[2] == 0x81 && kCrc.hi[3] == 0x40);
static_assert(kCrc.lo[1] == 0xC0 && kCrc.lo[2] == 0xC1 && kCrc.lo[3] == 0x01);

// First byte high: 0D 0A gives 0x0D0A. The caller makes sure there are at least two bytes.
int TrailerOf(const unsigned char* answer, int answerLength)
{
    return answer[answerLength - 2] << 8 | answer[answerLength - 1];
}

} // namespace

int VerifyTool::GetCrc(unsigned char* data, int length)
{
    if (length < 0 || length > kMaxCrcLength || (length > 0 && data == nullptr)) {
        ZRLOG(ZrSerialPort, "ZrSerialPort", ERROR)
            << "CRC of " << length << " bytes refused: the length must be 0 to " << kMaxCrcLength;
        return -1;
    }
    unsigned char hi = 0xFF;
    unsigned char lo = 0xFF;
    for (int n = 0; n < length; ++n) {
        // hi holds the low half of the reflected CRC, the half each byte is mixed into. For the
        // single byte 0xFE the index is 1, so hi becomes 0xFF ^ 0xC1 = 0x3E and lo 0xC0, and the
        // result is 0x3EC0.
        const unsigned i = data[n] ^ hi;
        hi = lo ^ kCrc.hi[i];
        lo = kCrc.lo[i];
    }
    return hi << 8 | lo;
}

int VerifyTool::GetLrc(unsigned char* data, int length)
{
    if (length <= 0)
        return 0;
    unsigned char lrc = 0;
    for (int n = 0; n < length; ++n)
        lrc ^= data[n];
    return lrc;
}

int VerifyTool::Verify(unsigned char* request, int requestLength,
                       unsigned char* answer, int answerLength)
{
    // The request plays no part here. A refused length makes GetCrc return -1, which cannot equal
    // a trailer of 0 to 0xFFFF.
    if (answer != nullptr && answerLength >= 2
        && GetCrc(answer, answerLength - 2) == TrailerOf(answer, answerLength))
        return 1;
    ZRLOG(ZrSerialPort, "ZrSerialPort", ERROR) << "写数据校验错误";
    return 0;
}

int VerifyTool_Zr0D0A::GetCrc(unsigned char* data, int length)
{
    // The data is ignored, so appending this value to a frame the usual way writes the trailer
    // itself.
    return m_trailer;
}

int VerifyTool_Zr0D0A::Verify(unsigned char* request, int requestLength,
                              unsigned char* answer, int answerLength)
{
    if (request == nullptr || answer == nullptr || answerLength < 2 || requestLength < 2) {
        ZRLOG(ZrSerialPort, "ZrSerialPort", ERROR) << "校验错误";
        return 0;
    }
    if (answer[0] != request[0] || answer[1] != request[1]) {
        ZRLOG(ZrSerialPort, "ZrSerialPort", ERROR) << "校验错误";
        return 0;
    }
    // The mask cuts m_trailer to the 16 bits a trailer can hold. A mismatch here returns 0 without
    // a log line.
    return TrailerOf(answer, answerLength) == (m_trailer & 0xFFFF) ? 1 : 0;
}
