/*
 * Computes and checks the trailing check bytes of serial frames. The CRC tables are filled at
 * compile time, GetCrc walks them one byte at a time, and Verify compares its result with the last
 * two bytes of an answer.
 */
#include "ZrProtocol/VerifyTool.h"

#include <array>

namespace {

// The two byte tables of the Modbus CRC, built from the reflected polynomial.
struct CrcTables {
    std::array<unsigned char, 256> high{};
    std::array<unsigned char, 256> low{};
    constexpr CrcTables()
    {
        for (int i = 0; i < 256; ++i) {
            unsigned crc = static_cast<unsigned>(i);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
            high[i] = static_cast<unsigned char>(crc & 0xFF);
            low[i] = static_cast<unsigned char>(crc >> 8);
        }
    }
};
constexpr CrcTables kTables;

} // namespace

int VerifyTool::GetCrc(const unsigned char* data, int length)
{
    if (length < 0 || length > kMaxCrcLength || (length > 0 && !data))
        return -1;
    // Both halves start at 0xFF, so an empty run yields 0xFFFF. hi holds the register's low byte,
    // which goes out first on the line.
    unsigned hi = 0xFF;
    unsigned lo = 0xFF;
    for (int i = 0; i < length; ++i) {
        const unsigned index = data[i] ^ hi;
        hi = lo ^ kTables.high[index];
        lo = kTables.low[index];
    }
    return static_cast<int>(hi << 8 | lo);
}

int VerifyTool::GetLrc(const unsigned char* data, int length)
{
    int lrc = 0;
    for (int i = 0; i < length; ++i)
        lrc ^= data[i];
    return lrc;
}

int VerifyTool::Verify(const unsigned char*, int, const unsigned char* answer, int answerLength)
{
    if (!answer || answerLength < 2)
        return 0;
    // The -1 of a refused length can never equal the 0 to 65535 built from two bytes.
    const int crc = GetCrc(answer, answerLength - 2);
    return crc == (answer[answerLength - 2] << 8 | answer[answerLength - 1]) ? 1 : 0;
}
