/*
 * Runs a Modbus master against a scripted peer at the other end of a serial line and compares
 * requests and answers byte for byte. An exchange has a fixed order: Answer() schedules what the
 * peer will send back, a request method blocks until it has a result, and m_peer.Request() then
 * hands over the bytes the peer took. The installed frame check decides whether frames close with
 * a CRC or, for the ':' text frames, with 0D 0A. Refusals are recognised by the result code and,
 * in some tests, by how many lines the shared error log gained. The last test builds frames in
 * memory and needs no line.
 */
#include "ZrTool/moxa/Modbus_Tool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <set>
#include <vector>

#include "testing/kit/ByteText.h"
#include "ZrTool/tests/support/LogText.h"
#include "ZrTool/tests/support/SerialLinePeer.h"
#include "ZrTool/tests/support/TestAppFolder.h"

namespace {

const bool g_useAppFolder = UseTestAppFolder(); // files and logs of this program

// Reads the log again at each call. The log keeps growing while the program runs, so tests compare
// a count taken before a call with one taken after it, not with a fixed number.
std::string ErrorLog()
{
    return LogTextOf(TestAppFolder().Path(), ".ZrSerialPort.ERROR.log");
}

// CRC-16/Modbus bit by bit, low byte first: an independent check of frames.
Bytes WithCrc(Bytes frame)
{
    // Example: 01 06 00 01 00 03 gives 0x0B98, which is appended as 98 0B.
    unsigned crc = 0xFFFF;
    for (unsigned char b : frame) {
        // The reflected form of the CRC: bytes enter at the low end and bits leave to the right,
        // so 0xA001 is the polynomial 0x8005 with its bits reversed.
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    frame.push_back(static_cast<unsigned char>(crc & 0xFF));
    frame.push_back(static_cast<unsigned char>(crc >> 8));
    return frame;
}

class ModbusTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running. The ini file is written anew for each
    // test because it holds the path of this test's own peer, and it must exist before Init()
    // looks up port 3 as COM3.
    void SetUp() override
    {
        ASSERT_TRUE(m_peer.Ok());
        TestAppFolder().WriteFile("comports.ini", "[COM]\nCOM3=" + m_peer.SlavePath() + "\n");
        m_master.port = 3;
        // The master takes ownership, so the fixture never deletes the tool. Tests that need
        // another check simply set it over this one.
        m_master.SetVerifyTool(new VerifyTool);
    }

    // Kept out of SetUp so that a test can act on the closed master first. ASSERT_TRUE leaves only
    // this helper: after a failed Init() the test is marked failed but its body goes on.
    void Open(DWORD timeOut = 2000)
    {
        m_master.timeOut = timeOut;
        ASSERT_TRUE(m_master.Init());
    }

    // The peer takes a request of n bytes and answers with answer (nothing
    // when empty).
    void Answer(size_t n, Bytes answer)
    {
        // The answer is captured by copy because the handler runs when a request arrives, after
        // Answer() has returned.
        m_peer.Serve(n, [this, answer](const Bytes&) {
            if (!answer.empty())
                m_peer.Write(answer);
        });
    }

    // Declared before the master and therefore destroyed after it: the peer's end of the line
    // outlives the master that uses it.
    SerialLinePeer m_peer;
    Modbus_Tool m_master;
};

TEST_F(ModbusTest, RtuRequestFrames)
{
    Open();
    // States are packed eight to a byte, the first in the lowest bit: 1,0,1,1,0,0,1,1 is
    // 1+4+8+64+128 = 0xCD, and the remaining 1,0 give 0x01.
    unsigned char states[10] = {1, 0, 1, 1, 0, 0, 1, 1, 1, 0};
    unsigned short words[2] = {0x000A, 0x0102};
    unsigned char answer[16];
    struct Case {
        int slave;
        std::function<int()> send;
        const char* request;
        size_t answerLength; // what the master waits for
    };
    // Addresses, counts and words travel high byte first: 6000 is 0x1770, sent as 17 70. The
    // caller names the answer's length: 0x25 = 37 bits need 5 data bytes, and with slave,
    // function, byte count and CRC that makes 10. The 12-word read asks for 16 although its data
    // would need 29, so the caller's number counts, not one derived from the word count.
    const std::vector<Case> cases = {
        {0x11, [&] { return m_master.ReadBits_01(0x13, 0x25, 10, answer, true); },
         "11 01 00 13 00 25 0E 84", 10},
        {0x11, [&] { return m_master.ReadWords_03(0x6B, 3, 11, answer, true); },
         "11 03 00 6B 00 03 76 87", 11},
        {1, [&] { return m_master.ReadWords_04(6000, 12, 16, answer, true); },
         "01 04 17 70 00 0C F4 60", 16},
        {1, [&] { return m_master.WriteBit_05(0x13, true, true); }, "01 05 00 13 FF 00 7D FF", 8},
        {1, [&] { return m_master.WriteBit_05(0x13, false, true); }, "01 05 00 13 00 00 3C 0F", 8},
        {1, [&] { return m_master.WriteWord_06(1, 3, true); }, "01 06 00 01 00 03 98 0B", 8},
        {0x11, [&] { return m_master.WriteBits_15(0x13, 10, states, true); },
         "11 0F 00 13 00 0A 02 CD 01 BF 0B", 8},
        {0x11, [&] { return m_master.WriteWords_16(1, 2, words, true); },
         "11 10 00 01 00 02 04 00 0A 01 02 C6 F0", 8},
        {0x1234, [&] { return m_master.WriteWord_06(0x0102, 0x1FFFF, true); }, // low bytes only
         "34 06 01 02 FF FF", 8},
    };
    for (const Case& c : cases) {
        m_master.slaveAddress = c.slave;
        Bytes expected = BytesOf(c.request);
        // Just the case with truncated values is written without its CRC, and its six bytes mark
        // it for completion. The others spell the CRC out, which keeps them independent of
        // WithCrc.
        if (expected.size() == 6)
            expected = WithCrc(expected);
        // The peer answers with a well-formed frame of the expected length.
        Bytes reply(c.answerLength - 2, 0);
        // Copies slave, function and the next four bytes. For a write that is the normal
        // acknowledgement. In a read answer the address bytes land where byte count and data
        // belong, and the expected result is 1 all the same.
        std::copy(expected.begin(), expected.begin() + std::min<size_t>(6, reply.size()), reply.begin());
        Answer(expected.size(), WithCrc(reply));
        EXPECT_EQ(c.send(), 1) << c.request;
        EXPECT_EQ(HexOf(m_peer.Request()), HexOf(expected));
    }
}

TEST_F(ModbusTest, AsciiRequestFrames)
{
    Open();
    // Replaces the CRC check of the fixture, so frames in this test end in 0D 0A.
    m_master.SetVerifyTool(new VerifyTool_Zr0D0A(0x0D0A));
    struct Case {
        std::function<int(unsigned char*)> send;
        const char* request;
    };
    // Data bytes become lower-case hex digits: 0x12 0xAB is sent as "12ab", 31 32 61 62.
    unsigned char data[2] = {0x12, 0xAB};
    const std::vector<Case> cases = {
        // ':' "010300100002" 0x00, then the exclusive-or of the 13 bytes before.
        {[&](unsigned char* a) { return m_master.ReadAscii_03(0x0010, 2, 9, a, true); },
         "3A 30 31 30 33 30 30 31 30 30 30 30 32 00 3B 0D 0A"},
        {[&](unsigned char* a) { return m_master.WriteAscii_06(0x0010, data, true); },
         "3A 30 31 30 36 30 30 31 30 31 32 61 62 00 3C 0D 0A"},
        // Counts above 15 are sent as the instruments read them: bits 12..19
        // and the low four bits (0x123 gives 00 03).
        {[&](unsigned char* a) { return m_master.ReadAscii_03(0x0010, 0x123, 9, a, true); },
         "3A 30 31 30 33 30 30 31 30 30 30 30 33 00 3A 0D 0A"},
    };
    for (const Case& c : cases) {
        const Bytes expected = BytesOf(c.request);
        Bytes reply = BytesOf("3A 30 31 30 33 30 34 0D 0A");
        // Byte 0 is ':', 1 and 2 are the slave's digits, 3 and 4 the function's, so a '6' at index
        // 4 marks the write.
        if (expected.size() == 17 && expected[4] == '6')
            reply = expected; // a write is answered by its echo
        // Reads and writes are equally long: ':' and 12 digits, then 00 and the exclusive-or, then
        // the two trailer bytes.
        Answer(17, reply);
        unsigned char answer[17] = {};
        EXPECT_EQ(c.send(answer), 1) << c.request;
        EXPECT_EQ(HexOf(m_peer.Request()), HexOf(expected));
    }
}

TEST_F(ModbusTest, AnswersAcceptedAndRefused)
{
    Open(500);
    struct Case {
        const char* what;
        Bytes reply;
        int result;
        bool checkLogged; // the frame check ran and refused
    };
    // An answer of the full 8 bytes reaches the frame check, and a bad one is logged. The
    // five-byte and the silent answer already fail for their length, so the log gains nothing. The
    // swapped case pins the order on the line: low CRC byte first.
    const std::vector<Case> cases = {
        {"echo", BytesOf("01 06 00 01 00 03 98 0B"), 1, false},
        {"bad CRC", BytesOf("01 06 00 01 00 03 98 0C"), 0, true},
        {"CRC bytes swapped", BytesOf("01 06 00 01 00 03 0B 98"), 0, true},
        {"exception answer (short)", BytesOf("01 86 02 C3 A1"), 0, false},
        {"silent", Bytes{}, 0, false},
    };
    for (const Case& c : cases) {
        const int before = CountOf(ErrorLog(), "写数据校验错误");
        Answer(8, c.reply);
        EXPECT_EQ(m_master.WriteWord_06(1, 3, true), c.result) << c.what;
        EXPECT_EQ(HexOf(m_peer.Request()), "01 06 00 01 00 03 98 0B") << c.what;
        EXPECT_EQ(CountOf(ErrorLog(), "写数据校验错误"), before + (c.checkLogged ? 1 : 0)) << c.what;
    }
}

TEST_F(ModbusTest, ReadAnswerFillsTheCallersBuffer)
{
    Open();
    // Two words make 4 data bytes; with 3 bytes before them and 2 of CRC the answer has 9. The
    // caller's buffer receives the whole frame, CRC included, and must have room for it.
    const Bytes reply = WithCrc(BytesOf("01 04 04 12 34 AB CD"));
    Answer(8, reply);
    unsigned char answer[9] = {};
    ASSERT_EQ(m_master.ReadWords_04(0x10, 2, 9, answer, true), 1);
    EXPECT_EQ(BytesOf(answer, 9), reply);
    m_peer.Request();

    // One byte more than the answer holds: short, refused.
    Answer(8, reply);
    m_master.timeOut = 500;
    unsigned char longer[10] = {};
    EXPECT_EQ(m_master.ReadWords_04(0x10, 2, 10, longer, true), 0);
}

TEST_F(ModbusTest, LateAnswerIsRefusedAndTheNextExchangeWorksAfterAFlush)
{
    Open(500);
    Answer(8, Bytes{});
    EXPECT_EQ(m_master.WriteWord_06(1, 3, true), 0);
    m_peer.Request();
    // This is a complete frame with a good CRC, so the frame check alone could not tell it from
    // the answer to a later request.
    m_peer.Write(BytesOf("01 06 00 01 00 03 98 0B")); // after the master gave up

    // Waits up to about 10 seconds until all 8 late bytes are readable at the master's end.
    // Flushing sooner could miss some of them, and they would then run into the next answer.
    for (int i = 0; i < 1000 && m_peer.PendingAtSlave() < 8; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m_master.Flush(0);
    Answer(8, BytesOf("01 06 00 02 00 04 29 C9"));
    EXPECT_EQ(m_master.WriteWord_06(2, 4, true), 1);
    EXPECT_EQ(HexOf(m_peer.Request()), "01 06 00 02 00 04 29 C9");
}

TEST_F(ModbusTest, AsciiAnswerFromAnotherSlaveIsRefused)
{
    Open(500);
    m_master.SetVerifyTool(new VerifyTool_Zr0D0A(0x0D0A));
    m_master.slaveAddress = 0x11;
    unsigned char data[2] = {0, 1};
    struct Case {
        const char* reply;
        int result;
    };
    // The slave is compared as text: 0x11 is the digits 31 31 after the ':', while 0x21 would be
    // 32 31.
    const Case cases[] = {
        {"3A 31 31 30 36 30 30 31 30 30 30 30 31 00 3D 0D 0A", 1},
        {"3A 32 31 30 36 30 30 31 30 30 30 30 31 00 3E 0D 0A", 0}, // slave 0x21
        {"3A 31 31 30 36 30 30 31 30 30 30 30 31 00 3D 0A 0D", 0}, // trailer reversed
    };
    for (const Case& c : cases) {
        Answer(17, BytesOf(c.reply));
        EXPECT_EQ(m_master.WriteAscii_06(0x0010, data, true), c.result) << c.reply;
        m_peer.Request();
    }
}

TEST_F(ModbusTest, NothingIsSentBeforeTheSetUp)
{
    unsigned char answer[8];
    unsigned short words[1] = {1};
    unsigned char states[1] = {1};
    unsigned char data[2] = {0, 0};
    // Not open: -2 from every request.
    EXPECT_EQ(m_master.ReadBits_01(0, 1, 6, answer, true), -2);
    EXPECT_EQ(m_master.ReadWords_03(0, 1, 7, answer, true), -2);
    EXPECT_EQ(m_master.ReadWords_04(0, 1, 7, answer, true), -2);
    EXPECT_EQ(m_master.ReadAscii_03(0, 1, 7, answer, true), -2);
    EXPECT_EQ(m_master.WriteBit_05(0, true, true), -2);
    EXPECT_EQ(m_master.WriteWord_06(0, 1, true), -2);
    EXPECT_EQ(m_master.WriteAscii_06(0, data, true), -2);
    EXPECT_EQ(m_master.WriteBits_15(0, 1, states, true), -2);
    EXPECT_EQ(m_master.WriteWords_16(0, 1, words, true), -2);

    // Open but without a frame check: refused, nothing sent.
    Open(500);
    // Dropping the check gives result 0, distinct from the -2 of a closed port.
    m_master.SetVerifyTool(nullptr);
    EXPECT_EQ(m_master.WriteWord_06(0, 1, true), 0);
    EXPECT_EQ(m_master.ReadWords_03(0, 1, 7, answer, true), 0);
    // Asks for a single byte with a limit of 300; an empty result shows that neither request
    // reached the line.
    EXPECT_TRUE(m_peer.Read(1, 300).empty());
}

TEST_F(ModbusTest, RequestsThatDoNotFitAFrameAreRefused)
{
    Open(500);
    // One element more than the limit, so the pointer covers even the count that is refused.
    std::vector<unsigned short> words(Modbus_Tool::kMaxWords + 1, 0x0102);
    std::vector<unsigned char> states(Modbus_Tool::kMaxBits + 1, 1);
    const int before = CountOf(ErrorLog(), "cannot send");
    EXPECT_EQ(m_master.WriteWords_16(0, Modbus_Tool::kMaxWords + 1, words.data(), true), 0);
    EXPECT_EQ(m_master.WriteBits_15(0, Modbus_Tool::kMaxBits + 1, states.data(), true), 0);
    EXPECT_EQ(m_master.WriteWords_16(0, -1, words.data(), true), 0);
    EXPECT_EQ(m_master.WriteWords_16(0, 2, nullptr, true), 0);
    EXPECT_EQ(CountOf(ErrorLog(), "cannot send"), before + 4);
    EXPECT_TRUE(m_peer.Read(1, 300).empty());

    // The largest frames go out whole.
    Answer(9 + 2 * Modbus_Tool::kMaxWords, WithCrc(BytesOf("01 10 00 00 00 7D")));
    // 125 words are 250 data bytes. Slave, function, address, count, byte count and CRC add 9,
    // which gives 259.
    EXPECT_EQ(m_master.WriteWords_16(0, Modbus_Tool::kMaxWords, words.data(), true), 1);
    Bytes sent = m_peer.Request();
    ASSERT_EQ(sent.size(), 259u);
    EXPECT_EQ(sent[6], 250);
    EXPECT_EQ(sent, WithCrc(Bytes(sent.begin(), sent.end() - 2)));

    // 0x07D8 is 2008 states, or 251 full data bytes.
    Answer(9 + 251, WithCrc(BytesOf("01 0F 00 00 07 D8")));
    EXPECT_EQ(m_master.WriteBits_15(0, Modbus_Tool::kMaxBits, states.data(), true), 1);
    sent = m_peer.Request();
    ASSERT_EQ(sent.size(), 260u);
    EXPECT_EQ(sent[6], 251);
    EXPECT_EQ(sent[7], 0xFF);
    // Data starts at index 7, so 257 is the last of the 251 bytes and the CRC follows at 258. All
    // states are 1, hence FF at both ends.
    EXPECT_EQ(sent[257], 0xFF);

    // No coils: a frame with a byte count of 0.
    Answer(9, WithCrc(BytesOf("01 0F 00 05 00 00")));
    // Null is accepted here because the count is 0; with a count of 2 it was refused above.
    EXPECT_EQ(m_master.WriteBits_15(5, 0, nullptr, true), 1);
    EXPECT_EQ(HexOf(m_peer.Request()), HexOf(WithCrc(BytesOf("01 0F 00 05 00 00 00"))));
}

TEST_F(ModbusTest, FrameCheckIsOwnedByTheMaster)
{
    static int destroyed = 0;
    // Deletion happens through a VerifyTool pointer, so the count also depends on the virtual
    // destructor.
    struct Counting : VerifyTool {
        ~Counting() override { ++destroyed; }
    };
    destroyed = 0;
    {
        // A master of its own rather than the fixture's, so that its end can be observed. The
        // second SetVerifyTool deletes the first tool at once, the closing brace the second.
        Modbus_Tool master;
        master.SetVerifyTool(new Counting);
        master.SetVerifyTool(new Counting);
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST_F(ModbusTest, ThreadsSharingTheMasterNeverInterleaveFrames)
{
    Open(5000);
    constexpr int kThreads = 4, kEach = 10;
    std::atomic<bool> framesWhole{true};
    std::set<int> seen;
    // The peer cuts the stream into blocks of 8 bytes. If two threads' requests mixed, a block's
    // CRC would no longer fit.
    std::thread peer([&] {
        for (int i = 0; i < kThreads * kEach; ++i) {
            const Bytes request = m_peer.Read(8);
            if (request.size() != 8 || WithCrc(Bytes(request.begin(), request.begin() + 6)) != request)
                framesWhole = false;
            else
                seen.insert(request[4] << 8 | request[5]);
            m_peer.Write(request);
        }
    });
    std::vector<std::future<int>> results;
    for (int t = 0; t < kThreads; ++t)
        results.push_back(std::async(std::launch::async, [this, t] {
            int ok = 0;
            // Each thread writes its own range (0 to 9, 100 to 109 and so on), so 40 different
            // values in the set mean no request was lost or replaced by another.
            for (int i = 0; i < kEach; ++i)
                ok += m_master.WriteWord_06(0x20, t * 100 + i, false);
            return ok;
        }));
    // EXPECT rather than ASSERT: leaving the test before peer.join() would destroy a running
    // std::thread and end the program.
    for (auto& r : results)
        EXPECT_EQ(r.get(), kEach);
    peer.join();
    EXPECT_TRUE(framesWhole);
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kEach));
}

// Each step writes into the caller's buffer and returns the new frame length, which is the offset
// for the next step. No port is opened.
TEST(Modbus_Tool, BuildSteps)
{
    Modbus_Tool master;
    master.SetVerifyTool(new VerifyTool);
    master.slaveAddress = 0x101; // only the low byte counts
    unsigned char frame[32] = {};
    EXPECT_EQ(master.BuildMsgBasis(0x03, 0x1234, 0xABCD, frame), 6);
    EXPECT_EQ(HexOf(BytesOf(frame, 6)), "01 03 12 34 AB CD");
    EXPECT_EQ(master.BuildMsgCRC(frame, 6), 8);
    EXPECT_EQ(BytesOf(frame, 8), WithCrc(BytesOf("01 03 12 34 AB CD")));

    unsigned char data[2] = {0xFE, 0x01};
    EXPECT_EQ(master.BuildMsgBasis_Ascii(0x06, 0x00A0, data, frame), 13);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(frame), 13), ":010600a0fe01");
    // Adds 00 and the exclusive-or but no trailer, which is why this is 15 and the frames on the
    // line are 17.
    EXPECT_EQ(master.BuildMsgLRC(frame, 13), 15);
    unsigned char lrc = 0;
    for (int i = 0; i < 13; ++i)
        lrc ^= frame[i];
    EXPECT_EQ(frame[13], 0x00);
    EXPECT_EQ(frame[14], lrc);

    // The two spare bytes are needed because the result is written behind the input: 01 ^ 03 gives
    // 00 02.
    unsigned char two[4] = {0x01, 0x03};
    EXPECT_EQ(master.BuildMsgLRC(two, 2), 4);
    EXPECT_EQ(HexOf(BytesOf(two, 4)), "01 03 00 02");
}

} // namespace
