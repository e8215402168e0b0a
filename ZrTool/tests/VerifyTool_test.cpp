/*
 * Tests the two frame checks on byte arrays in memory, without a serial line. CRC values are
 * compared with known frames and with a bit by bit reference, then Verify is tried on good and
 * damaged answers. Refusals that should be logged are measured as growth of the error log around
 * the call. The second check has a fixed trailer in place of a CRC, and is used through a base
 * pointer as well as copied and assigned by value.
 */
#include "ZrTool/ZrTool/VerifyTool.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "testing/kit/ByteText.h"
#include "ZrTool/tests/support/LogText.h"
#include "ZrTool/tests/support/TestAppFolder.h"

namespace {

const bool g_useAppFolder = UseTestAppFolder(); // files and logs of this program

std::string ErrorLog()
{
    return LogTextOf(TestAppFolder().Path(), ".ZrSerialPort.ERROR.log");
}

// CRC-16/Modbus bit by bit, as an independent reference (the standard
// value, low byte first on the line).
int ReferenceCrc(const Bytes& data)
{
    unsigned crc = 0xFFFF;
    for (unsigned char b : data) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return static_cast<int>(crc);
}

// The reference has the standard value, the tool the order on the line with the first byte on top:
// 0x0A84 becomes 0x840A. Expects a value of at most 16 bits.
int Swapped(int v) { return ((v & 0xFF) << 8) | (v >> 8); }

TEST(VerifyTool, CrcOfKnownFramesIsSentHighByteFirst)
{
    struct Case {
        const char* frame;
        int crc;
    };
    // With no bytes the start value 0xFFFF comes back unchanged.
    const Case cases[] = {
        {"01 03 00 00 00 01", 0x840A},
        {"01 06 00 01 00 03", 0x980B},
        {"01 04 17 70 00 0C", 0xF460},
        {"", 0xFFFF},
    };
    VerifyTool tool;
    for (const Case& c : cases) {
        Bytes frame = BytesOf(c.frame);
        EXPECT_EQ(tool.GetCrc(frame.data(), static_cast<int>(frame.size())), c.crc) << c.frame;
    }
    // The catalogue check value of CRC-16/MODBUS over "123456789" is 0x4B37.
    Bytes digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(tool.GetCrc(digits.data(), 9), 0x374B);
}

TEST(VerifyTool, CrcMatchesBitwiseReferenceOverManyFrames)
{
    VerifyTool tool;
    Bytes data;
    for (int length = 0; length < 300; ++length) {
        EXPECT_EQ(tool.GetCrc(data.data(), length), Swapped(ReferenceCrc(data))) << length;
        // Appended after the check, so data always holds exactly length bytes. As 37 is odd, the
        // low byte runs through all 256 values before one repeats.
        data.push_back(static_cast<unsigned char>(length * 37 + 11));
    }
}

TEST(VerifyTool, CrcRefusesNegativeAndOversizedLengthsWithLogLine)
{
    VerifyTool tool;
    // 7 bytes beyond the limit make 65542, the largest length tried below, so the buffer covers
    // even the refused positive lengths.
    Bytes data(VerifyTool::kMaxCrcLength + 7, 0x55);
    Bytes head = BytesOf("01 03 00 00 00 01");
    std::copy(head.begin(), head.end(), data.begin());
    Bytes longest(data.begin(), data.begin() + VerifyTool::kMaxCrcLength);
    // The limit itself is still accepted; refusal starts one byte later.
    EXPECT_EQ(tool.GetCrc(data.data(), VerifyTool::kMaxCrcLength), Swapped(ReferenceCrc(longest)));

    struct Case {
        int length;
        const char* line;
    };
    const Case cases[] = {
        {-1, "CRC of -1 bytes refused: the length must be 0 to 65535"},
        {-65530, "CRC of -65530 bytes refused"},
        {INT_MIN, "CRC of -2147483648 bytes refused"},
        {65536, "CRC of 65536 bytes refused"},
        {65536 + 6, "CRC of 65542 bytes refused"}, // once taken as 6 bytes
    };
    for (const Case& c : cases) {
        // A negative length once read up to 65,535 bytes past this buffer.
        Bytes small = BytesOf("01 03 00 00 00 01");
        unsigned char* bytes = c.length < 0 ? small.data() : data.data();
        const int before = CountOf(ErrorLog(), c.line);
        EXPECT_EQ(tool.GetCrc(bytes, c.length), -1) << c.length;
        EXPECT_EQ(CountOf(ErrorLog(), c.line), before + 1) << c.length;
    }
    // Null is allowed as long as the length is 0.
    EXPECT_EQ(tool.GetCrc(nullptr, 0), 0xFFFF);
}

TEST(VerifyTool, LrcIsExclusiveOrOfAllBytes)
{
    VerifyTool tool;
    Bytes bytes = BytesOf("3A 30 31");
    EXPECT_EQ(tool.GetLrc(bytes.data(), 3), 0x3A ^ 0x30 ^ 0x31);
    EXPECT_EQ(tool.GetLrc(bytes.data(), 0), 0);
    // A length of 0 or less yields 0, without the log line and -1 that GetCrc gives for negative
    // ones.
    EXPECT_EQ(tool.GetLrc(bytes.data(), -4), 0);
    Bytes high = BytesOf("FF 80 01");
    EXPECT_EQ(tool.GetLrc(high.data(), 3), 0x7E); // a byte, not a signed char
}

TEST(VerifyTool, VerifyAcceptsGoodCrcAndRejectsOthersWithLogLine)
{
    VerifyTool tool;
    Bytes request = BytesOf("01 06 00 01 00 03 98 0B");
    struct Case {
        const char* answer;
        int expected;
    };
    // Only the answer's own CRC decides: the fourth case answers a function 06 request with
    // function 03 and is still accepted.
    const Case cases[] = {
        {"01 06 00 01 00 03 98 0B", 1},
        {"01 06 00 01 00 03 0B 98", 0}, // CRC bytes swapped
        {"01 06 00 01 00 04 98 0B", 0}, // payload changed
        {"01 03 02 00 2A 39 9B", 1},
        {"0B", 0},                      // too short to hold a CRC
    };
    for (const Case& c : cases) {
        Bytes answer = BytesOf(c.answer);
        const int before = CountOf(ErrorLog(), "写数据校验错误");
        EXPECT_EQ(tool.Verify(request.data(), 8, answer.data(), static_cast<int>(answer.size())),
                  c.expected)
            << c.answer;
        // Each refusal adds exactly one line, an accepted answer none.
        EXPECT_EQ(CountOf(ErrorLog(), "写数据校验错误"), before + (c.expected ? 0 : 1)) << c.answer;
    }
}

TEST(VerifyTool, TrailerCheckComparesHeadAndTrailer)
{
    // Held through the base type, so the calls below depend on virtual dispatch.
    std::unique_ptr<VerifyTool> tool = std::make_unique<VerifyTool_Zr0D0A>();
    Bytes request = BytesOf("3A 30 31 30 33 00 00 00 00 00 00 00 00 00 3B 0D 0A");
    struct Case {
        const char* answer;
        int expected;
        bool logged;
    };
    // The head is the ':' and the slave's two digits. The bytes after it, here 32 33 against 30 33
    // in the request, may differ.
    const Case cases[] = {
        {"3A 30 31 32 33 0D 0A", 1, false},
        {"3A 30 31 32 33 0A 0D", 0, false}, // trailer reversed: no log line
        {"3A 31 31 32 33 0D 0A", 0, true},  // another slave (0x11)
        {"21 30 31 32 33 0D 0A", 0, true},  // no ':'
    };
    for (const Case& c : cases) {
        Bytes answer = BytesOf(c.answer);
        const int before = CountOf(ErrorLog(), "校验错误");
        EXPECT_EQ(tool->Verify(request.data(), 17, answer.data(), static_cast<int>(answer.size())),
                  c.expected)
            << c.answer;
        EXPECT_EQ(CountOf(ErrorLog(), "校验错误"), before + (c.logged ? 1 : 0)) << c.answer;
    }
    // Returns the trailer whatever the bytes are.
    EXPECT_EQ(tool->GetCrc(request.data(), 13), 0x0D0A);
}

TEST(VerifyTool, TrailerCheckWithOwnTrailerAndCopies)
{
    // The high byte comes first in the answer: 0x2A23 matches an ending of 2A 23.
    VerifyTool_Zr0D0A star(0x2A23);
    VerifyTool_Zr0D0A copy(star);
    Bytes request = BytesOf("3A 30 31");
    Bytes answer = BytesOf("3A 30 39 2A 23");
    EXPECT_EQ(copy.Verify(request.data(), 3, answer.data(), 5), 1);
    EXPECT_EQ(copy.GetCrc(request.data(), 3), 0x2A23);
    VerifyTool_Zr0D0A plain;
    EXPECT_EQ(plain.Verify(request.data(), 3, answer.data(), 5), 0);
    // Before the assignment the default trailer 0D 0A refuses this answer; afterwards it passes,
    // so assignment carries the trailer over just as the copy constructor does.
    plain = star;
    EXPECT_EQ(plain.Verify(request.data(), 3, answer.data(), 5), 1);
}

} // namespace
