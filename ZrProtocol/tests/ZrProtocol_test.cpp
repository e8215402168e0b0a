/*
 * Drives the protocol library through its C calls and checks the bytes that reach a simulated
 * Modbus instrument and the values that land in the caller's records. The instrument is a
 * ModbusPeer on a pseudo-terminal, and MapPort has to tie a port number to it before OpenZrPipe.
 * The ProtocolLink tests share a fixture that opens one port, while the ProtocolPorts tests open
 * and close their own to check the handling of port numbers. A test loads registers or a fault
 * mode into the peer, makes the call, then compares the results or the peer's log.
 */
#include "ZrProtocol/ZrProtocolApi.h"

#include "support/ModbusPeer.h"

#include <gtest/gtest.h>

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <atomic>
#include <chrono>
#include <thread>

// The body is compiled as C, so this declaration needs C linkage to match it at link time. The
// result is a mask with one bit for each of six steps.
extern "C" int CClient_Session(int port, tagZrDeviceVersion* version, tagZrTempDatas* temps);

// The records are packed: 8 bytes of dValue6000 and 4 of nValue6002 put the double dValue6006 at
// 12, not at an 8-byte boundary. Clients built with another layout would read wrong fields, so a
// moved offset stops the build.
static_assert(offsetof(tagZrDetectorDatas, dValue6006) == 12);
static_assert(offsetof(tagZrVQ7CPlusTempDatas, bFlag6110) == 67);
static_assert(offsetof(tagZrVQ5CSuppEluentDatas, bFlag6202Bit0) == 36);

namespace {

constexpr int kPort = 7;

// Gives each test a new peer with an empty register map and an open port. Registers that a test
// doesn't set answer as 0.
class ProtocolLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app.MapPort(kPort, m_peer.SlavePath());
        ASSERT_TRUE(OpenZrPipe(kPort, 9600, 8, 0, 0));
    }
    // An open port outlives the fixture, and opening it again keeps the first settings, so a port
    // left open would tie the next test to a terminal that is gone.
    void TearDown() override { CloseZrProrocol(kPort); }

    // The single request the peer got since the last ClearLog.
    Bytes OnlyRequest()
    {
        const auto requests = m_peer.Requests();
        // ASSERT cannot be used in a function that returns a value. With no request logged, the
        // empty result makes the caller's comparison fail instead of reading front() of an empty
        // vector.
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? Bytes{} : requests.front();
    }

    // Fills two registers from a float's four bytes in wire order, lowest byte first: 1.0 is
    // 0x3F800000, given as 00 00 80 3F, so reg gets 0x0000 and reg + 1 gets 0x803F.
    void SetFloat(int reg, const char* fourBytes)
    {
        const Bytes b = BytesOf(fourBytes);
        m_peer.SetRegister(reg, static_cast<std::uint16_t>(b[0] << 8 | b[1]));
        m_peer.SetRegister(reg + 1, static_cast<std::uint16_t>(b[2] << 8 | b[3]));
    }

    TempAppFolder m_app;
    ModbusPeer m_peer;
};

// The frames fix the first register and the count: 17 70 00 0C asks for 12 registers from 6000, up
// to 6011, and 17 D4 00 11 for 17 from 6100, up to 6116.
TEST_F(ProtocolLink, ReadRequestsAreFunction04ToSlave1)
{
    struct Case { const char* name; std::function<bool()> read; const char* frame; };
    tagZrDeviceVersion version{};
    tagZrDetectorDatas detector{};
    tagZrTempDatas temps{};
    tagZrVQ5ValveTempDatas valve{};
    tagZrVQ7CPlusTempDatas plus{};
    tagZrSuppDatas supp{};
    tagZrVQ5CSuppEluentDatas eluent{};
    double constant = 0;
    const Case cases[] = {
        {"ReadVersion", [&] { return ReadVersion(kPort, &version); }, "01 04 0F A0 00 03"},
        {"ReadDetectorConst", [&] { return ReadDetectorConst(kPort, &constant); }, "01 04 17 78 00 01"},
        {"ReadDetectorData", [&] { return ReadDetectorData(kPort, &detector); }, "01 04 17 70 00 0C F4 60"},
        {"ReadTempDatas", [&] { return ReadTempDatas(kPort, &temps); }, "01 04 17 D4 00 0C"},
        {"ReadTempDatas_VQ5_Valve", [&] { return ReadTempDatas_VQ5_Valve(kPort, &valve); }, "01 04 17 D4 00 11"},
        {"ReadTempDatas_VQ7CPlus", [&] { return ReadTempDatas_VQ7CPlus(kPort, &plus); }, "01 04 17 D4 00 12"},
        {"ReadSuppDatas", [&] { return ReadSuppDatas(kPort, &supp); }, "01 04 18 38 00 04"},
        {"ReadSuppEluentDatas_VQ5C", [&] { return ReadSuppEluentDatas_VQ5C(kPort, &eluent); }, "01 04 18 38 00 09"},
    };
    for (const auto& c : cases) {
        m_peer.ClearLog();
        EXPECT_TRUE(c.read()) << c.name;
        Bytes expected = BytesOf(c.frame);
        // Six bytes are a frame without its CRC, which is added here. ReadDetectorData's frame
        // carries its CRC F4 60 as a literal, so that case doesn't depend on WithCrc.
        if (expected.size() == 6)
            expected = WithCrc(expected);
        EXPECT_EQ(HexOf(OnlyRequest()), HexOf(expected)) << c.name;
    }
}

// One register map feeds all the reads, and the divisor depends on the register: 3550 in 6103 is
// 35.5 (by 100), 1500 in 6107 is 1.5 (by 1000), 455 in 6109 is 45.5 (by 10).
TEST_F(ProtocolLink, ReadsScaleTheRegisterMap)
{
    m_peer.SetRegister(4000, 3);
    m_peer.SetRegister(4001, 12);
    // The highest register value has to come back as 65535; a signed 16-bit read would give -1.
    m_peer.SetRegister(4002, 0xFFFF);
    SetFloat(6000, "0000 803F");          // 1.0
    m_peer.SetRegister(6002, 42);
    SetFloat(6006, "0000 20C1");          // -10.0
    m_peer.SetRegister(6008, 2500);
    m_peer.SetRegister(6011, 7);
    m_peer.SetRegister(6100, 0x0003);
    SetFloat(6101, "0000 803F");          // 1.0
    m_peer.SetRegister(6103, 3550);
    m_peer.SetRegister(6104, 125);
    m_peer.SetRegister(6105, 9);
    m_peer.SetRegister(6107, 1500);
    m_peer.SetRegister(6108, 20);
    m_peer.SetRegister(6109, 455);
    // 5 has to make bFlag6110 true, so that flag is no test for equality with 1, whereas 2 in
    // register 6112 must leave bFlag6112 false.
    m_peer.SetRegister(6110, 5);
    m_peer.SetRegister(6111, 1);
    m_peer.SetRegister(6112, 2);
    m_peer.SetRegister(6113, 250);
    m_peer.SetRegister(6114, 77);
    m_peer.SetRegister(6116, 4);
    m_peer.SetRegister(6200, 100);
    m_peer.SetRegister(6201, 200);
    // Bit 2 is set and bit 0 is clear, so bFlag6202Bit2 must be true while bFlag6202Bit0 stays
    // false in both records.
    m_peer.SetRegister(6202, 0x0004);
    m_peer.SetRegister(6203, 300);
    m_peer.SetRegister(6206, 125);
    m_peer.SetRegister(6207, 3);
    m_peer.SetRegister(6208, 1000);

    tagZrDeviceVersion version{};
    ASSERT_TRUE(ReadVersion(kPort, &version));
    EXPECT_EQ(version.Version1, 3);
    EXPECT_EQ(version.Version2, 12);
    EXPECT_EQ(version.Version3, 65535);

    double constant = 0;
    ASSERT_TRUE(ReadDetectorConst(kPort, &constant));
    EXPECT_DOUBLE_EQ(constant, 2.5);

    tagZrDetectorDatas detector{};
    ASSERT_TRUE(ReadDetectorData(kPort, &detector));
    EXPECT_DOUBLE_EQ(detector.dValue6000, 1.0);
    EXPECT_EQ(detector.nValue6002, 42);
    EXPECT_DOUBLE_EQ(detector.dValue6006, -10.0);
    EXPECT_EQ(detector.nValue6011, 7);

    tagZrTempDatas temps{};
    ASSERT_TRUE(ReadTempDatas(kPort, &temps));
    EXPECT_DOUBLE_EQ(temps.dValue6101, 1.0);
    EXPECT_DOUBLE_EQ(temps.dValue6103, 35.5);
    EXPECT_DOUBLE_EQ(temps.dValue6104, 1.25);
    EXPECT_DOUBLE_EQ(temps.dValue6107, 1.5);
    EXPECT_DOUBLE_EQ(temps.dValue6108, 0.02);
    EXPECT_DOUBLE_EQ(temps.dValue6109, 45.5);
    EXPECT_TRUE(temps.bFlag6100Bit0);
    EXPECT_TRUE(temps.bFlag6100Bit1);
    EXPECT_TRUE(temps.bFlag6111);

    tagZrVQ5ValveTempDatas valve{};
    ASSERT_TRUE(ReadTempDatas_VQ5_Valve(kPort, &valve));
    EXPECT_DOUBLE_EQ(valve.dValue6103, 35.5);
    EXPECT_EQ(valve.nValue6116, 4);
    EXPECT_TRUE(valve.bFlag6111);

    tagZrVQ7CPlusTempDatas plus{};
    ASSERT_TRUE(ReadTempDatas_VQ7CPlus(kPort, &plus));
    EXPECT_DOUBLE_EQ(plus.dValue6109, 45.5);
    EXPECT_DOUBLE_EQ(plus.dValue6113, 0.25);
    EXPECT_EQ(plus.nValue6114, 77);
    EXPECT_EQ(plus.nValue6105, 9);
    EXPECT_TRUE(plus.bFlag6110);
    EXPECT_FALSE(plus.bFlag6112);  // 2 is not 1

    tagZrSuppDatas supp{};
    ASSERT_TRUE(ReadSuppDatas(kPort, &supp));
    EXPECT_EQ(supp.nValue6200, 100);
    EXPECT_EQ(supp.nValue6201, 200);
    EXPECT_EQ(supp.nValue6203, 300);
    EXPECT_FALSE(supp.bFlag6202Bit0);

    tagZrVQ5CSuppEluentDatas eluent{};
    ASSERT_TRUE(ReadSuppEluentDatas_VQ5C(kPort, &eluent));
    EXPECT_EQ(eluent.nValue6203, 300);
    EXPECT_DOUBLE_EQ(eluent.dValue6206, 12.5);
    EXPECT_DOUBLE_EQ(eluent.dValue6207, 0.3);
    EXPECT_DOUBLE_EQ(eluent.dValue6208, 100.0);
    EXPECT_FALSE(eluent.bFlag6202Bit0);
    EXPECT_TRUE(eluent.bFlag6202Bit2);
}

TEST_F(ProtocolLink, FlagBitsAreReadSeparately)
{
    struct Case { std::uint16_t reg6100; bool bit0; bool bit1; };
    // 0xFFFC sets all bits but the lowest two, so a test for a nonzero register instead of a
    // single bit would fail on it.
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {0xFFFC, false, false}};
    for (const auto& c : cases) {
        m_peer.SetRegister(6100, c.reg6100);
        tagZrTempDatas temps{};
        ASSERT_TRUE(ReadTempDatas(kPort, &temps));
        EXPECT_EQ(temps.bFlag6100Bit0, c.bit0) << c.reg6100;
        EXPECT_EQ(temps.bFlag6100Bit1, c.bit1) << c.reg6100;
    }
}

// The frame holds slave, function, register and value, the last two high byte first, then the CRC.
// WriteDetectorTemp 35.3 becomes 3530, so its frame starts 01 06 13 88 0D CA.
TEST_F(ProtocolLink, WritesSendFunction06WithTheScaledValue)
{
    // Calls with two flags pack them into bits. WriteTempOpen puts its second flag in bit 0 and
    // its first in bit 1, so true, false gives 2; WriteSuppEluentOpen uses bits 0 and 2, so true,
    // true gives 1 + 4 = 5.
    struct Case { const char* name; std::function<bool()> write; int reg; int value; };
    const Case cases[] = {
        // The nearest step of the register, never the step below: the
        // binary form of 35.3 × 100 is 3529.99...
        {"WriteDetectorTemp 35.007", [] { return WriteDetectorTemp(kPort, 35.007); }, 5000, 3501},
        {"WriteDetectorTemp 35.3", [] { return WriteDetectorTemp(kPort, 35.3); }, 5000, 3530},
        {"WriteColTemo 32.3", [] { return WriteColTemo(kPort, 32.3); }, 5001, 3230},
        {"WriteColTemo 40.5", [] { return WriteColTemo(kPort, 40.5); }, 5001, 4050},
        {"WriteColTemo 0", [] { return WriteColTemo(kPort, 0.0); }, 5001, 0},
        {"WriteDetectorConst 2.5", [] { return WriteDetectorConst(kPort, 2.5); }, 5018, 2500},
        {"WriteDetectorZero", [] { return WriteDetectorZero(kPort); }, 5021, 2},
        {"WriteDetectorReset", [] { return WriteDetectorReset(kPort); }, 5021, 0},
        {"WritePumpFlow 1.5", [] { return WritePumpFlow(kPort, 1.5); }, 5082, 1500},
        {"WritePumpFlow 2.01", [] { return WritePumpFlow(kPort, 2.01); }, 5082, 2010},
        {"WritePumpFlow 1.001", [] { return WritePumpFlow(kPort, 1.001); }, 5082, 1001},
        {"WritePerPumpFlow_VQ7CPlus 1.0", [] { return WritePerPumpFlow_VQ7CPlus(kPort, 1.0); }, 5086, 20},
        {"WritePerPumpFlow_VQ7CPlus 1.15", [] { return WritePerPumpFlow_VQ7CPlus(kPort, 1.15); }, 5086, 23},
        {"WritePerPumpFlowTime_VQ7CPlus 30", [] { return WritePerPumpFlowTime_VQ7CPlus(kPort, 30); }, 5087, 30},
        {"WriteMultiPositionValve 3", [] { return WriteMultiPositionValve(kPort, 3); }, 5090, 3},
        {"WriteMultiPositionValveReset", [] { return WriteMultiPositionValveReset(kPort); }, 5091, 1},
        {"WriteSupp 50", [] { return WriteSupp(kPort, 50); }, 5116, 50},
        {"WriteSupp 65535", [] { return WriteSupp(kPort, 65535); }, 5116, 65535},
        {"WriteEluentConcent 12.5", [] { return WriteEluentConcent(kPort, 12.5); }, 5118, 125},
        {"WriteTempOpen false true", [] { return WriteTempOpen(kPort, false, true); }, 5500, 1},
        {"WriteTempOpen true false", [] { return WriteTempOpen(kPort, true, false); }, 5500, 2},
        {"WriteTempOpen true true", [] { return WriteTempOpen(kPort, true, true); }, 5500, 3},
        {"WritePumpOpen true", [] { return WritePumpOpen(kPort, true); }, 5501, 1},
        {"WritePumpOpen false", [] { return WritePumpOpen(kPort, false); }, 5501, 0},
        {"WriteValveMode 2", [] { return WriteValveMode(kPort, 2); }, 5502, 2},
        {"WriteValveMode 65535", [] { return WriteValveMode(kPort, 65535); }, 5502, 65535},
        {"WriteSuppEluentOpen true true", [] { return WriteSuppEluentOpen(kPort, true, true); }, 5503, 5},
        {"WriteSuppEluentOpen false true", [] { return WriteSuppEluentOpen(kPort, false, true); }, 5503, 4},
        {"WritePerPumpOpen_VQ7CPlus true", [] { return WritePerPumpOpen_VQ7CPlus(kPort, true); }, 5506, 1},
        {"WritePerPumpMode_VQ7CPlus 1", [] { return WritePerPumpMode_VQ7CPlus(kPort, 1); }, 5507, 1},
    };
    for (const auto& c : cases) {
        m_peer.ClearLog();
        EXPECT_TRUE(c.write()) << c.name;
        const Bytes expected = WithCrc({0x01, 0x06, static_cast<unsigned char>(c.reg >> 8),
                                        static_cast<unsigned char>(c.reg & 0xFF),
                                        static_cast<unsigned char>(c.value >> 8),
                                        static_cast<unsigned char>(c.value & 0xFF)});
        EXPECT_EQ(HexOf(OnlyRequest()), HexOf(expected)) << c.name;
    }
}

// A register holds 0 to 65535 after scaling. 655.36 by 100 is 65536, the first value too high; cut
// to 16 bits it would be sent as 0, which is a valid setting.
TEST_F(ProtocolLink, ValuesThatDoNotFitARegisterAreRefusedUnsent)
{
    struct Case { const char* name; std::function<bool()> write; };
    // NaN compares false with both limits, so a check written as below the minimum or above the
    // maximum would let it pass.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"WriteValveMode 70000", [] { return WriteValveMode(kPort, 70000); }},
        {"WriteSupp 65536", [] { return WriteSupp(kPort, 65536); }},
        {"WriteMultiPositionValve -40000", [] { return WriteMultiPositionValve(kPort, -40000); }},
        {"WriteMultiPositionValve -1", [] { return WriteMultiPositionValve(kPort, -1); }},
        {"WriteColTemo -5", [] { return WriteColTemo(kPort, -5.0); }},
        {"WriteColTemo 655.36", [] { return WriteColTemo(kPort, 655.36); }},
        {"WritePumpFlow -1", [] { return WritePumpFlow(kPort, -1.0); }},
        {"WritePerPumpFlowTime_VQ7CPlus 72000", [] { return WritePerPumpFlowTime_VQ7CPlus(kPort, 72000); }},
        {"WriteDetectorTemp 1000", [] { return WriteDetectorTemp(kPort, 1000.0); }},
        {"WritePumpFlow NaN", [nan] { return WritePumpFlow(kPort, nan); }},
        {"WriteEluentConcent inf", [] { return WriteEluentConcent(kPort, std::numeric_limits<double>::infinity()); }},
    };
    for (const auto& c : cases) {
        m_peer.ClearLog();
        EXPECT_FALSE(c.write()) << c.name;
        // A failed exchange returns false as well, so it is the empty log that shows the value was
        // refused before sending.
        EXPECT_TRUE(m_peer.Requests().empty()) << c.name;
    }
}

// A split answer must still succeed: 12 registers answer in 29 bytes (3 + 24 + 2), sent as 14 and
// then 15, so the receiver has to go on collecting until the expected length is there.
TEST_F(ProtocolLink, OnlyAWholeValidAnswerIsAccepted)
{
    struct Case { const char* name; ModbusPeer::Mode mode; bool ok; };
    const Case cases[] = {
        {"normal", ModbusPeer::Mode::Normal, true},
        {"answer in two pieces", ModbusPeer::Mode::Split, true},
        {"wrong CRC", ModbusPeer::Mode::BadCrc, false},
        {"wrong slave", ModbusPeer::Mode::WrongSlave, false},
        {"wrong function", ModbusPeer::Mode::WrongFunction, false},
        {"exception answer", ModbusPeer::Mode::Exception, false},
        {"one byte too many", ModbusPeer::Mode::ExtraByte, false},
        {"no answer", ModbusPeer::Mode::Silent, false},
    };
    m_peer.SetRegister(6103, 2000);
    for (const auto& c : cases) {
        m_peer.SetMode(c.mode);
        tagZrTempDatas temps{};
        // Still being -1 after a failure shows that a refused answer leaves the caller's record
        // alone. A good answer gives 2000 / 100 = 20.
        temps.dValue6103 = -1;
        EXPECT_EQ(ReadTempDatas(kPort, &temps), c.ok) << c.name;
        EXPECT_DOUBLE_EQ(temps.dValue6103, c.ok ? 20.0 : -1.0) << c.name;
        EXPECT_EQ(WriteSupp(kPort, 5), c.ok) << c.name;
    }
}

// Two threads share one port, and their answers differ in length: 11 bytes for three registers, 13
// for four. If exchanges overlapped, a thread would get the other's bytes and fail its check.
TEST_F(ProtocolLink, ConcurrentCallersGetTheirOwnAnswers)
{
    m_peer.SetRegister(4000, 11);
    m_peer.SetRegister(6200, 22);
    constexpr int kRounds = 25;
    int versionOk = 0, suppOk = 0;
    std::thread a([&] {
        for (int i = 0; i < kRounds; ++i) {
            tagZrDeviceVersion v{};
            versionOk += ReadVersion(kPort, &v) && v.Version1 == 11;
        }
    });
    std::thread b([&] {
        for (int i = 0; i < kRounds; ++i) {
            tagZrSuppDatas s{};
            suppOk += ReadSuppDatas(kPort, &s) && s.nValue6200 == 22;
        }
    });
    a.join();
    b.join();
    EXPECT_EQ(versionOk, kRounds);
    EXPECT_EQ(suppOk, kRounds);
}

// The reader keeps calling while the main thread opens and closes the port 20 times, so a close
// can fall in the middle of an exchange. A read that finds the port closed returns false and the
// loop goes on.
TEST(ProtocolPorts, ClosingAPortWhileAnotherThreadUsesItIsSafe)
{
    TempAppFolder app;
    ModbusPeer peer;
    app.MapPort(11, peer.SlavePath());
    peer.SetRegister(4000, 8);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop) {
            tagZrDeviceVersion v{};
            if (ReadVersion(11, &v) && v.Version1 == 8)
                ++reads;
        }
    });
    // A reopen may find the line still held by the object an exchange in
    // flight keeps alive; only that some succeed matters here.
    int opened = 0;
    for (int i = 0; i < 20; ++i) {
        opened += OpenZrPipe(11, 9600, 8, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        CloseZrProrocol(11);
    }
    // The reader must end before peer and app go out of scope, and a std::thread destroyed
    // unjoined ends the program.
    stop = true;
    reader.join();
    EXPECT_GT(opened, 0);
    EXPECT_FALSE(IsZrProrocolOpen(11));
}

TEST(ProtocolPorts, OpenQueryAndCloseByPortNumber)
{
    TempAppFolder app;
    ModbusPeer peer;
    app.MapPort(3, peer.SlavePath());
    peer.SetRegister(4000, 5);
    peer.SetRegister(6103, 3000);

    // Before any open, a read has to fail and leave the record as it was, which the marker 9
    // shows.
    tagZrTempDatas never{};
    never.dValue6103 = 9;
    EXPECT_FALSE(ReadTempDatas(3, &never));
    EXPECT_DOUBLE_EQ(never.dValue6103, 9.0);
    EXPECT_FALSE(IsZrProrocolOpen(3));
    CloseZrProrocol(3);  // not in the map: nothing happens
    EXPECT_FALSE(IsZrProrocolOpen(3));

    tagZrDeviceVersion version{};
    tagZrTempDatas temps{};
    // 63 is all six bits: 1 + 2 + 4 + 8 + 16 + 32. The last one needs a read to fail after the
    // close, and Version1 still being 5 shows that this read left the record alone.
    EXPECT_EQ(CClient_Session(3, &version, &temps), 63);
    EXPECT_EQ(version.Version1, 5);
    EXPECT_DOUBLE_EQ(temps.dValue6103, 30.0);
    EXPECT_EQ(peer.Writes(), (std::vector<std::pair<int, int>>{{5000, 3550}}));
}

// Opening an open port reports success without changing the line, so a caller who wants new
// settings has to close it first.
TEST(ProtocolPorts, SecondOpenKeepsTheFirstSettings)
{
    TempAppFolder app;
    ModbusPeer peer;
    app.MapPort(4, peer.SlavePath());
    struct termios2 tio{};
    ASSERT_TRUE(OpenZrPipe(4, 19200, 8, 0, 0));
    ASSERT_TRUE(OpenZrPipe(4, 9600, 7, 2, 2));
    // The settings belong to the terminal and not to one descriptor, so the peer's slave
    // descriptor shows what the library set.
    ASSERT_EQ(ioctl(peer.SlaveFd(), TCGETS2, &tio), 0);
    EXPECT_EQ(tio.c_ospeed, 19200u);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & PARENB, 0u);
    CloseZrProrocol(4);
}

TEST(ProtocolPorts, LineSettingsFollowTheArguments)
{
    // A pseudo-terminal keeps the speed and the stop bits; it forces eight
    // data bits and no parity, so those are not observable here.
    struct Case { int baud, stopBits; unsigned speed; bool twoStops; };
    // 9000 is no speed the library takes, and it falls back to 115200. Stop-bit arguments 1 and 2
    // both set CSTOPB, while 0 and 3 leave it clear.
    const Case cases[] = {
        {9000, 0, 115200, false},
        {14400, 1, 14400, true},
        {256000, 2, 256000, true},
        {9600, 3, 9600, false},
        {56000, 0, 56000, false},
        {128000, 0, 128000, false},
    };
    TempAppFolder app;
    ModbusPeer peer;
    app.MapPort(5, peer.SlavePath());
    for (const auto& c : cases) {
        ASSERT_TRUE(OpenZrPipe(5, c.baud, 8, c.stopBits, 0)) << c.baud;
        struct termios2 tio{};
        ASSERT_EQ(ioctl(peer.SlaveFd(), TCGETS2, &tio), 0);
        EXPECT_EQ(tio.c_ospeed, c.speed) << c.baud;
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStops) << c.baud;
        CloseZrProrocol(5);
    }
}

// The number is mapped to a path that doesn't exist, so the open itself fails. The port must not
// count as open afterwards, and a write returns false.
TEST(ProtocolPorts, AMissingDeviceFailsToOpen)
{
    TempAppFolder app;
    app.MapPort(9, app.Path() + "/no-such-tty");
    EXPECT_FALSE(OpenZrPipe(9, 9600, 8, 0, 0));
    EXPECT_FALSE(IsZrProrocolOpen(9));
    EXPECT_FALSE(WriteDetectorZero(9));
}

TEST(ProtocolPorts, PortNumbersOutsideOneTo255AreRefused)
{
    // Every number below is mapped to a working line, so only the range
    // check stops it.
    TempAppFolder app;
    ModbusPeer peer;
    peer.SetRegister(4000, 6);
    // 0 and 256 are the nearest numbers outside the range on either side.
    const int refused[] = {0, -1, 256, 1000, std::numeric_limits<int>::min(),
                           std::numeric_limits<int>::max()};
    for (int port : refused)
        app.MapPort(port, peer.SlavePath());
    for (int port : refused) {
        EXPECT_FALSE(OpenZrPipe(port, 9600, 8, 0, 0)) << port;
        EXPECT_FALSE(IsZrProrocolOpen(port)) << port;
        tagZrDeviceVersion v{};
        EXPECT_FALSE(ReadVersion(port, &v)) << port;
        CloseZrProrocol(port);
    }
    EXPECT_TRUE(peer.Requests().empty());

    // The ends of the range open.
    for (int port : {1, 255}) {
        app.MapPort(port, peer.SlavePath());
        ASSERT_TRUE(OpenZrPipe(port, 9600, 8, 0, 0)) << port;
        tagZrDeviceVersion v{};
        EXPECT_TRUE(ReadVersion(port, &v)) << port;
        EXPECT_EQ(v.Version1, 6) << port;
        CloseZrProrocol(port);
    }
}

} // namespace
