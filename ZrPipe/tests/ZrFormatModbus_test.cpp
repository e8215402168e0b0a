/*
 * Checks the Modbus frame builders against expected bytes, and the send and answer storage of a
 * protocol command. Each builder writes into a buffer of the caller and returns the frame length,
 * so a test compares exactly that many bytes. The command tests follow one object through filling,
 * growing, clearing and freeing, so the order of their steps matters.
 */
#include "ZrPipe/CProtocolCommand.h"
#include "ZrPipe/ZrFormatModbus.h"
#include "ZrTool/ZrTool/VerifyTool.h"

#include "support/PipePeers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds a frame with the builder and compares it byte for byte.
struct FrameCase {
    const char* name;
    // Writes the frame into the given buffer and returns its length, check bytes included.
    std::function<int(ZrFormatModbus&, unsigned char*)> build;
    const char* frame;  // without CRC when crc is false
    bool withCrc;
};

TEST(ZrFormatModbus, FramesByteForByte)
{
    unsigned short words[] = {0x1234, 0xABCD};
    // One byte per coil, packed with the first coil in the lowest bit: 1, 0, 1 gives 1 + 4 = 05,
    // and ten coils need a second byte, 00. Nine coils that are all on give FF 01.
    unsigned char coils[] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    unsigned char allOn[] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Addresses, counts and words go out high byte first: 5000 is 13 88 and 3500 is 0D AC. For
    // WriteBit_05 any of the non-zero values used here, such as 7, becomes FF 00.
    const FrameCase cases[] = {
        {"ReadWords_04(6000,12)", [](auto& f, auto* o) { return f.ReadWords_04(6000, 12, o); },
         "01 04 17 70 00 0C F4 60", false},
        {"ReadWords_03(0,1)", [](auto& f, auto* o) { return f.ReadWords_03(0, 1, o); }, "01 03 00 00 00 01 84 0A", false},
        {"WriteWord_06(1,3)", [](auto& f, auto* o) { return f.WriteWord_06(1, 3, o); }, "01 06 00 01 00 03 98 0B", false},
        {"WriteWord_06(5000,3500)", [](auto& f, auto* o) { return f.WriteWord_06(5000, 3500, o); }, "01 06 13 88 0D AC", true},
        {"ReadBits_01(19,37)", [](auto& f, auto* o) { return f.ReadBits_01(19, 37, o); }, "01 01 00 13 00 25", true},
        {"WriteBit_05 on", [](auto& f, auto* o) { return f.WriteBit_05(172, 7, o); }, "01 05 00 AC FF 00", true},
        {"WriteBit_05 off", [](auto& f, auto* o) { return f.WriteBit_05(172, 0, o); }, "01 05 00 AC 00 00", true},
        {"WriteWords_16 two words", [&](auto& f, auto* o) { return f.WriteWords_16(0x0010, 2, words, o); },
         "01 10 00 10 00 02 04 12 34 AB CD", true},
        {"WriteBits_15 ten coils", [&](auto& f, auto* o) { return f.WriteBits_15(0x13, 10, coils, o); },
         "01 0F 00 13 00 0A 02 05 00", true},
        {"WriteBits_15 nine on", [&](auto& f, auto* o) { return f.WriteBits_15(0, 9, allOn, o); },
         "01 0F 00 00 00 09 02 FF 01", true},
        {"WriteBits_15 none", [&](auto& f, auto* o) { return f.WriteBits_15(0x13, 0, coils, o); },
         "01 0F 00 13 00 00 00", true},
    };
    ZrFormatModbus format;
    format.SetVerifyTool(new VerifyTool);
    for (const auto& c : cases) {
        unsigned char out[64] = {};
        const int len = c.build(format, out);
        Bytes expected = BytesOf(c.frame);
        // Some rows spell out their CRC, which checks it against fixed bytes; the others get it
        // from the test helper.
        if (c.withCrc)
            expected = WithCrc(expected);
        EXPECT_EQ(HexOf(out, static_cast<size_t>(len)), HexOf(expected)) << c.name;
    }
}

class LrcFormat : public ZrFormatModbus {
public:
    using ZrFormatModbus::BuildMsgLRC;
};

TEST(ZrFormatModbus, LrcCheckIsWrittenAsTwoBytesHighFirst)
{
    LrcFormat format;
    format.SetVerifyTool(new VerifyTool);
    unsigned char buf[8] = {0x01, 0x03};
    EXPECT_EQ(format.BuildMsgLRC(buf, 2), 4);
    // The check of 01 and 03 is 0x01 XOR 0x03 = 0x02, written as 00 02, so the length grows from 2
    // to 4.
    EXPECT_EQ(HexOf(buf, 4), "01 03 00 02");
}

TEST(ZrFormatModbus, ProcessInstanceWithoutCheckStillWritesTheCrc)
{
    unsigned char out[8] = {};
    EXPECT_EQ(ZrFormatModbus::GetInstance().ReadWords_04(6000, 12, out), 8);
    EXPECT_EQ(HexOf(out, 8), "01 04 17 70 00 0C F4 60");
}

class Command : public CProtocolCommand {
public:
    using CProtocolCommand::Append;
    int SendCapacity() const { return m_nSendCapacity; }
};

TEST(CProtocolCommand, StorageGrowsAsDocumented)
{
    Command cmd;
    unsigned char bytes[64] = {1, 2, 3, 4, 5, 6, 7, 8};
    cmd.Append(bytes, 8);
    EXPECT_EQ(cmd.GetSendBufferLen(), 8);
    // The first 8 bytes reserve 40, which is 32 to spare. The next 32 bytes fill that exactly, so
    // the storage does not grow until 50 are needed, and then it becomes 66.
    EXPECT_EQ(cmd.SendCapacity(), 40);
    cmd.Append(bytes, 32);
    EXPECT_EQ(cmd.SendCapacity(), 40);
    cmd.Append(bytes, 10);  // needs 50
    EXPECT_EQ(cmd.SendCapacity(), 66);
    int n = 0;
    const unsigned char* sent = cmd.GetSendBuffer(n);
    ASSERT_EQ(n, 50);
    EXPECT_EQ(HexOf(sent, 3), "01 02 03");
    // Offset 40 is where the third append began. Together with the bytes at the start, this shows
    // that growing kept the old content and added after it.
    EXPECT_EQ(HexOf(sent + 40, 3), "01 02 03");
    cmd.ClearSendBuffer();
    EXPECT_EQ(cmd.GetSendBufferLen(), 0);
    // Clearing resets the length only; the storage stays for the next request.
    EXPECT_EQ(cmd.SendCapacity(), 66);
}

TEST(CProtocolCommand, AnswerStorage)
{
    Command cmd;
    int n = -1;
    EXPECT_EQ(cmd.GetAnswerBuffer(n), nullptr);
    // No answer storage exists before this call. It creates 32 zeroed bytes with a length of 0, so
    // an empty answer differs from a missing one, for which the pointer is null.
    cmd.ClearAnswerBuffer();
    unsigned char* answer = cmd.GetAnswerBuffer(n);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(cmd.GetAnswerCapacity(), 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(answer[i], 0) << i;

    Bytes frame = BytesOf("01 04 02 00 2A");
    cmd.FillAnswerBuffer(frame.data(), static_cast<int>(frame.size()));
    answer = cmd.GetAnswerBuffer(n);
    EXPECT_EQ(HexOf(answer, static_cast<size_t>(n)), "01 04 02 00 2A");
    cmd.FreeAnswerBuffer();
    EXPECT_EQ(cmd.GetAnswerBuffer(n), nullptr);
    EXPECT_EQ(n, 0);
}

} // namespace
