/*
 * Drives a serial port object and the moxa wrapper inside it against a pseudo-terminal, with the
 * test playing the device on the other end. An ini file maps COM7 to the slave side of that
 * terminal, so Init goes through the normal port lookup, and the results are read back from the
 * slave's line settings, the bytes the peer received and the log files. The app folder and its
 * logs are shared by the tests, which is why log checks compare counts before and after, and why a
 * test that takes something out of the folder has to put it back. Exchanges that block run against
 * a peer armed beforehand or on a second thread.
 */
#include "ZrTool/moxa/ZrSerialPort.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>

#include <future>
#include <memory>
#include <thread>

#include "testing/kit/ByteText.h"
#include "ZrTool/ZrTool/ZrLogDebug.h"
#include "ZrTool/tests/support/LogText.h"
#include "ZrTool/tests/support/SerialLinePeer.h"
#include "ZrTool/tests/support/TestAppFolder.h"

namespace {

// Initialised at namespace scope so that the call is made ahead of the tests, not inside one of
// them.
const bool g_useAppFolder = UseTestAppFolder(); // files and logs of this program

// Must agree with the COM7 key written to comports.ini and with the 7 at the end of the
// open-failure message.
constexpr int kPort = 7;

// Fetches the log text anew on each call, so a result kept in a variable does not show later
// lines. DEBUG lines are found in the INFO log, not in one of their own.
std::string SerialLog(const char* severity)
{
    return LogTextOf(TestAppFolder().Path(), std::string(".ZrSerialPort.") + severity + ".log");
}

// Debug logging on for the life of the object.
struct DebugLogging {
    DebugLogging() { ZrLogSetDebug(true); }
    // Runs on an early return from a failed ASSERT too, so debug logging does not leak into the
    // next test. It switches logging off instead of restoring an earlier state, so these objects
    // must not be nested.
    ~DebugLogging() { ZrLogSetDebug(false); }
};

class ZrSerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_peer.Ok());
        // Rewritten for each test, because each fixture has its own peer and one test points COM7
        // at a device that does not exist. It has to be in place before Init looks the port up.
        TestAppFolder().WriteFile("comports.ini", "[COM]\nCOM7=" + m_peer.SlavePath() + "\n");
        m_port.port = kPort;
    }

    // The line settings of the slave side as the library left them.
    termios SlaveSettings() const
    {
        termios tio{};
        // Terminal settings belong to the device and not to a descriptor, so what the library set
        // through its own descriptor is visible through the peer's.
        tcgetattr(m_peer.Slave(), &tio);
        return tio;
    }

    // Declared before m_port and so destroyed after it: the terminal still exists while the port
    // is torn down.
    SerialLinePeer m_peer;
    ZrSerialPort m_port;
};

TEST_F(ZrSerialPortTest, DefaultsAndOpenConfiguresTheLine)
{
    EXPECT_EQ(m_port.timeOut, 2000u);
    EXPECT_EQ(m_port.baudRate, 115200);
    EXPECT_EQ(m_port.dataBits, 8);
    EXPECT_EQ(m_port.stopBits, 1);
    EXPECT_EQ(m_port.parity, 'N');
    EXPECT_EQ(m_port.slaveAddress, 1);
    EXPECT_FALSE(m_port.isOpen);

    // Earlier tests may have logged the same message, so only the increase by one proves that this
    // Init wrote it.
    const int before = CountOf(SerialLog("INFO"), "连接端口成功");
    ASSERT_TRUE(m_port.Init());
    EXPECT_TRUE(m_port.isOpen);
    EXPECT_EQ(CountOf(SerialLog("INFO"), "连接端口成功"), before + 1);
    const termios tio = SlaveSettings();
    EXPECT_EQ(cfgetospeed(&tio), B115200);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u); // raw bytes
}

TEST_F(ZrSerialPortTest, LineModes)
{
    // A pseudo-terminal always keeps 8 data bits and clears the parity
    // enable; the stop bits and the kind of parity show.
    struct Case {
        unsigned char dataBits, stopBits;
        char parity;
        // The bits expected out of CSTOPB, PARODD and CMSPAR. Mark parity is PARODD with CMSPAR,
        // space parity is CMSPAR alone.
        tcflag_t flags;
    };
    const Case cases[] = {
        {8, 1, 'N', 0},
        {7, 2, 'E', CSTOPB},
        {7, 1, 'O', PARODD},
        {6, 1, 'M', PARODD | CMSPAR},
        {5, 2, 'S', CSTOPB | CMSPAR},
        {9, 3, 'x', 0}, // anything else: 8 bits, 1 stop bit, no parity
    };
    for (const Case& c : cases) {
        // A new port for each pass. It goes out of scope at the end of the pass, and the next Init
        // succeeds only if that let the device go, since a held port refuses a second opener.
        ZrSerialPort port;
        port.port = kPort;
        port.dataBits = c.dataBits;
        port.stopBits = c.stopBits;
        port.parity = c.parity;
        ASSERT_TRUE(port.Init()) << c.parity;
        const termios tio = SlaveSettings();
        // Data bits and PARENB are masked out because the pseudo-terminal overrides them. For 7,
        // 2, 'E' only CSTOPB is left, so this check cannot tell even parity from none.
        EXPECT_EQ(tio.c_cflag & (CSTOPB | PARODD | CMSPAR), c.flags) << c.parity;
    }
}

TEST_F(ZrSerialPortTest, RatesIncludingOnesOutsideTheTermiosTable)
{
    // dlopen gives one shared instance per library file, so sio_getbaud called through this handle
    // sees the ports opened by the class under test.
    void* lib = dlopen((TestAppFolder().Path() + "/libpcomm.so").c_str(), RTLD_NOW);
    ASSERT_NE(lib, nullptr);
    auto getBaud = reinterpret_cast<long (*)(int)>(dlsym(lib, "sio_getbaud"));
    ASSERT_NE(getBaud, nullptr);
    for (int rate : {50, 1800, 7200, 9600, 19200, 57600, 115200, 230400, 921600}) {
        ZrSerialPort port;
        port.port = kPort;
        port.baudRate = rate;
        ASSERT_TRUE(port.Init()) << rate;
        // The library is asked instead of the terminal because 7200 has no B constant in the Linux
        // termios table that cfgetospeed could be compared with.
        EXPECT_EQ(getBaud(kPort), rate);
    }
    dlclose(lib);
}

TEST(Zrmoxa, RateCodesAndModeBits)
{
    // Listed rates map to consecutive codes from 0 to 19. A rate outside the list, here 14400 and
    // 0, gives 0x4B00, which lies far outside that range.
    const std::pair<int, int> rates[] = {{50, 0},     {75, 1},     {110, 2},     {134, 3},
                                         {150, 4},    {300, 5},    {600, 6},     {1200, 7},
                                         {1800, 8},   {2400, 9},   {4800, 10},   {7200, 11},
                                         {9600, 12},  {19200, 13}, {38400, 14},  {57600, 15},
                                         {115200, 16}, {230400, 17}, {460800, 18}, {921600, 19},
                                         {14400, 0x4B00}, {0, 0x4B00}};
    for (const auto& r : rates)
        EXPECT_EQ(Zrmoxa::GetBaudCode(r.first), r.second) << r.first;
    // The mode is an OR of three fields: data bits minus 5 in the low two bits, 0x04 for two stop
    // bits, and the parity bits. So 7, 2, 'S' is 0x02 | 0x04 | 0x38 = 0x3E.
    EXPECT_EQ(Zrmoxa::GetMode(8, 1, 'N'), 0x03);
    EXPECT_EQ(Zrmoxa::GetMode(5, 2, 'E'), 0x00 | 0x04 | 0x18);
    EXPECT_EQ(Zrmoxa::GetMode(6, 1, 'M'), 0x01 | 0x28);
    EXPECT_EQ(Zrmoxa::GetMode(7, 1, 'O'), 0x02 | 0x08);
    EXPECT_EQ(Zrmoxa::GetMode(7, 2, 'S'), 0x02 | 0x04 | 0x38);
    // Values out of range fall back to 8 data bits, one stop bit and no parity. The parity letter
    // is case-sensitive: 'e' counts as unknown, not as even.
    EXPECT_EQ(Zrmoxa::GetMode(0, 0, 'e'), 0x03);
    EXPECT_EQ(Zrmoxa::GetInstance(), Zrmoxa::GetInstance());
}

TEST_F(ZrSerialPortTest, LibraryCallsOneByOne)
{
    ASSERT_TRUE(m_port.Init());
    Zrmoxa& moxa = m_port.moxa;

    EXPECT_TRUE(moxa.PutCh('A'));
    EXPECT_EQ(HexOf(m_peer.Read(1)), "41");
    int ch = -1;
    EXPECT_FALSE(moxa.GetCh(ch)); // nothing waiting
    m_peer.Write({'B'});
    // GetCh does not wait, so the byte must have reached the slave's queue first. The loop allows
    // about 10 s, 1000 rounds of 10 ms.
    for (int i = 0; i < 1000 && m_peer.PendingAtSlave() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(moxa.GetCh(ch));
    EXPECT_EQ(ch, 'B');

    char text[] = "xyz";
    EXPECT_TRUE(moxa.Write(text, 3));
    EXPECT_EQ(HexOf(m_peer.Read(3)), "78 79 7A");
    // Without zero time-outs the next Read could wait for three bytes that nobody sends.
    EXPECT_TRUE(moxa.SetReadTimeOut(0, 0));
    EXPECT_EQ(moxa.Read(text, 3), 0); // no time-out: what is there, now

    unsigned long total = 0, interval = 0;
    EXPECT_TRUE(moxa.SetReadTimeOut(1234, 7));
    EXPECT_TRUE(moxa.GetReadTimeOut(&total, &interval));
    EXPECT_EQ(total, 1234ul);
    EXPECT_EQ(interval, 7ul);
    EXPECT_TRUE(moxa.SetWriteTimeOut(99));
    EXPECT_TRUE(moxa.GetWriteTimeOut(&total));
    EXPECT_EQ(total, 99ul);

    EXPECT_TRUE(moxa.FlowCtl(0x03));
    EXPECT_NE(SlaveSettings().c_cflag & CRTSCTS, 0u);
    // The new mode replaces the old one: hardware flow control from the call before must be gone,
    // and software flow control on in both directions.
    EXPECT_TRUE(moxa.FlowCtl(0x0C));
    EXPECT_EQ(SlaveSettings().c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(SlaveSettings().c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_TRUE(moxa.Flush(0));
    EXPECT_FALSE(moxa.Flush(3)); // no such queue

    EXPECT_TRUE(m_port.Close());
    EXPECT_FALSE(moxa.PutCh('A')); // closed
    // A closed port reads as a negative value, which keeps it apart from 0, the answer of an open
    // line with nothing waiting.
    EXPECT_LT(moxa.Read(text, 3), 0);
}

TEST_F(ZrSerialPortTest, UnknownRateIsRefusedAndThePortStaysOpen)
{
    // This rate has no code in the GetBaudCode table, so opening succeeds and only the line setup
    // fails. isOpen therefore says that the device is held, not that Init succeeded.
    m_port.baudRate = 14400;
    const int before = CountOf(SerialLog("WARNING"), "设置端口失败");
    EXPECT_FALSE(m_port.Init());
    EXPECT_TRUE(m_port.isOpen);
    const std::string log = SerialLog("WARNING");
    EXPECT_EQ(CountOf(log, "设置端口失败"), before + 1);
    EXPECT_NE(log.find("boad:14400databit:"), std::string::npos);

    // The port is still held: a second opener is refused.
    ZrSerialPort second;
    second.port = kPort;
    EXPECT_FALSE(second.Init());
    EXPECT_FALSE(second.isOpen);
    EXPECT_NE(SerialLog("WARNING").find("打开端口失败:7"), std::string::npos);
    // Nor can another program take it.
    const int other = open(m_peer.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    // Opening the device still works because the lock is advisory; only the flock below is
    // refused. flock locks belong to the open file, so this second open conflicts even within the
    // same process.
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
}

TEST_F(ZrSerialPortTest, MissingDeviceOrLibraryFailsCleanly)
{
    TestAppFolder().WriteFile("comports.ini", "[COM]\nCOM7=/dev/orvel-no-such-tty\n");
    EXPECT_FALSE(m_port.Init());
    EXPECT_FALSE(m_port.isOpen);
    m_port.moxa.Free(); // nothing may hold the library while it is missing

    TestAppFolder().RemoveFile("libpcomm.so");
    ZrSerialPort port;
    port.port = kPort;
    EXPECT_FALSE(port.Init());
    EXPECT_FALSE(port.isOpen);
    char buffer[4];
    int ch = 0;
    unsigned long total = 0, interval = 0;
    // With no library loaded, each wrapper call has to report failure by its return value: false,
    // or -1 where a byte count is expected.
    EXPECT_FALSE(port.moxa.IsLoaded());
    EXPECT_FALSE(port.moxa.Open());
    EXPECT_FALSE(port.moxa.Close());
    EXPECT_FALSE(port.moxa.IoCtl(9600, 8, 1, 'N'));
    EXPECT_FALSE(port.moxa.FlowCtl(0));
    EXPECT_FALSE(port.moxa.Flush(2));
    EXPECT_FALSE(port.moxa.GetCh(ch));
    EXPECT_EQ(port.moxa.Read(buffer, 4), -1);
    EXPECT_FALSE(port.moxa.PutCh('a'));
    EXPECT_FALSE(port.moxa.Write(buffer, 4));
    EXPECT_FALSE(port.moxa.SetReadTimeOut(1, 1));
    EXPECT_FALSE(port.moxa.GetReadTimeOut(&total, &interval));
    EXPECT_FALSE(port.moxa.SetWriteTimeOut(1));
    EXPECT_FALSE(port.moxa.GetWriteTimeOut(&total));
    unsigned char request[2] = {1, 2}, answer[2];
    EXPECT_EQ(port.Write_Read(request, 2, answer, 2, true), -1);
    EXPECT_EQ(port.Read(answer, 2, true, true), -1);
    // SetUp rewrites comports.ini but not the library, so later tests depend on this line. The
    // checks since the removal are EXPECTs, which do not return early when they fail.
    TestAppFolder().LinkRuntimeLibraries();
}

TEST_F(ZrSerialPortTest, ExchangeWritesRequestAndReadsAnswer)
{
    ASSERT_TRUE(m_port.Init());
    Bytes request = BytesOf("01 06 00 01 00 03 98 0B");
    // Armed before the request goes out, because Write_Read keeps this thread busy until the
    // answer has come.
    m_peer.Serve(8, [this](const Bytes&) { m_peer.Write(BytesOf("01 06 00 01 00 03 98 0B")); });
    unsigned char answer[8] = {};
    EXPECT_EQ(m_port.Write_Read(request.data(), 8, answer, 8, true), 8);
    EXPECT_EQ(HexOf(m_peer.Request()), "01 06 00 01 00 03 98 0B");
    EXPECT_EQ(HexOf(BytesOf(answer, 8)), "01 06 00 01 00 03 98 0B");
    // The bytes are logged only with debug logging on, as DEBUG lines.
    EXPECT_EQ(SerialLog("INFO").find("010600010003980b"), std::string::npos);
    const int debugLines = CountOf(SerialLog("INFO"), "] DEBUG ");
    {
        DebugLogging debug;
        m_peer.Serve(8, [this](const Bytes&) { m_peer.Write(BytesOf("01 06 00 01 00 03 98 0B")); });
        EXPECT_EQ(m_port.Write_Read(request.data(), 8, answer, 8, true), 8);
        m_peer.Request();
    }
    const std::string log = SerialLog("INFO");
    EXPECT_NE(log.find("] DEBUG Write: 010600010003980b"), std::string::npos);
    EXPECT_NE(log.find("] DEBUG Read: 010600010003980b len:8"), std::string::npos);
    // One exchange adds exactly two DEBUG lines, one for the write and one for the read.
    EXPECT_EQ(CountOf(log, "] DEBUG "), debugLines + 2) << log;
}

TEST_F(ZrSerialPortTest, AnswerInTwoPiecesOrLateWithinTheTimeOutIsJoined)
{
    m_port.timeOut = 5000;
    ASSERT_TRUE(m_port.Init());
    Bytes request = BytesOf("01 03 00 00 00 01 84 0A");
    const Bytes expected = BytesOf("01 03 02 00 2A 39 9B");
    struct Case {
        const char* what;
        int pauseBefore, pauseBetween; // ms
    };
    // The first case sends 3 bytes, pauses 300 ms and sends the other 4; the second sends nothing
    // for 400 ms and then everything. Both pauses are well inside the 5000 ms time-out.
    const Case cases[] = {{"two pieces", 0, 300}, {"late", 400, 0}};
    for (const Case& c : cases) {
        m_peer.Serve(8, [&](const Bytes&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseBefore));
            m_peer.Write(Bytes(expected.begin(), expected.begin() + 3));
            std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseBetween));
            m_peer.Write(Bytes(expected.begin() + 3, expected.end()));
        });
        unsigned char answer[7] = {};
        EXPECT_EQ(m_port.Write_Read(request.data(), 8, answer, 7, true), 7) << c.what;
        EXPECT_EQ(BytesOf(answer, 7), expected) << c.what;
        m_peer.Request();
    }
}

TEST_F(ZrSerialPortTest, ShortOrMissingAnswers)
{
    m_port.timeOut = 500;
    ASSERT_TRUE(m_port.Init());
    Bytes request = BytesOf("01 03 00 00 00 01 84 0A");
    unsigned char answer[7] = {};

    DebugLogging debug;
    // Short: the retries give up and the count so far comes back.
    m_peer.Serve(8, [this](const Bytes&) { m_peer.Write(BytesOf("01 83 02 C0 F1")); });
    // Five of the seven bytes asked for arrive, and the result is 5, not an error. Callers have to
    // compare the count with what they asked for.
    EXPECT_EQ(m_port.Write_Read(request.data(), 8, answer, 7, true), 5);
    m_peer.Request();
    EXPECT_NE(SerialLog("INFO").find("继续Read 当前次数：3"), std::string::npos);

    // Silent: nothing after the retries.
    m_peer.Serve(8, nullptr);
    EXPECT_EQ(m_port.Write_Read(request.data(), 8, answer, 7, true), 0);
    // The result 0 concerns the answer only; the request itself still went out whole.
    EXPECT_EQ(m_peer.Request().size(), 8u);

    // A locked read that gets nothing answers 0 at once.
    const int before = CountOf(SerialLog("INFO"), "Read Size0 ! ");
    EXPECT_EQ(m_port.Read(answer, 7, true, true), 0);
    EXPECT_EQ(CountOf(SerialLog("INFO"), "Read Size0 ! "), before + 1);
}

TEST_F(ZrSerialPortTest, ZeroTimeOutAnswersWithWhatIsThere)
{
    m_port.SetTimeOut(0);
    ASSERT_TRUE(m_port.Init());
    unsigned char answer[4] = {};

    // A silent line: the locked read answers 0 instead of waiting forever.
    auto silent = std::async(std::launch::async, [&] { return m_port.Read(answer, 4, true, false); });
    ASSERT_EQ(silent.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(silent.get(), 0);

    // Bytes already waiting come back.
    m_peer.Write(BytesOf("01 02 03 04"));
    // With a zero time-out a read may run before the bytes reach the slave and answer 0, so it is
    // repeated for up to about 5 s, 100 rounds of 50 ms.
    auto ready = std::async(std::launch::async, [&] {
        int n = 0;
        for (int i = 0; i < 100 && n == 0; ++i) {
            n = m_port.Read(answer, 4, true, false);
            if (n == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return n;
    });
    ASSERT_EQ(ready.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(ready.get(), 4);
    EXPECT_EQ(Bytes(answer, answer + 4), BytesOf("01 02 03 04"));
}

TEST_F(ZrSerialPortTest, CloseEndsAReadThatWaitsAndThePortOpensAgain)
{
    m_port.timeOut = 600000; // far longer than the test may run
    ASSERT_TRUE(m_port.Init());
    unsigned char answer[4] = {};
    auto reader = std::async(std::launch::async, [&] { return m_port.Read(answer, 4, true, false); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // let it wait on the line
    // Close has to get through while the other thread sits in a locked read. If it waited for that
    // read to finish, it would be held up for the 10-minute time-out.
    EXPECT_TRUE(m_port.Close());
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // A read cut off by Close gives -1, where a silent line gives 0.
    EXPECT_EQ(reader.get(), -1);

    // The device was let go: the port opens again and works.
    m_port.timeOut = 5000;
    ASSERT_TRUE(m_port.Init());
    m_peer.Serve(2, [this](const Bytes&) { m_peer.Write(BytesOf("0A 0B")); });
    unsigned char request[2] = {1, 2};
    EXPECT_EQ(m_port.Write_Read(request, 2, answer, 2, false), 2);
    EXPECT_EQ(m_peer.Request(), BytesOf("01 02"));
}

TEST_F(ZrSerialPortTest, ClosedPortFailsAtTheWrite)
{
    ASSERT_TRUE(m_port.Init());
    EXPECT_TRUE(m_port.Close());
    EXPECT_TRUE(m_port.isOpen); // kept: requests now fail at the write
    unsigned char request[2] = {1, 2}, answer[2];
    EXPECT_EQ(m_port.Write_Read(request, 2, answer, 2, true), -1);
    EXPECT_NE(SerialLog("INFO").find("Write Error !"), std::string::npos);
    // A second Close has nothing left to close and reports false, although isOpen is still set.
    EXPECT_FALSE(m_port.Close());
}

TEST_F(ZrSerialPortTest, LockedReadKeepsThePortThroughItsRetries)
{
    // Long enough that the reader is still waiting for its second half during the 600 ms check
    // below.
    m_port.timeOut = 5000;
    ASSERT_TRUE(m_port.Init());
    const Bytes first = BytesOf("01 04 02 12 34 B5 33");
    unsigned char gotFirst[7] = {};
    DebugLogging debug;  // the reader's retry shows in the log
    const int retriesBefore = CountOf(SerialLog("INFO"), "继续Read 当前次数：3");
    auto reader = std::async(std::launch::async, [&] { return m_port.Read(gotFirst, 7, true, true); });

    // Half an answer arrives; once the reader logs its first retry, it has
    // taken that half and waits for the rest.
    m_peer.Write(Bytes(first.begin(), first.begin() + 3));
    for (int i = 0; i < 1000 && CountOf(SerialLog("INFO"), "继续Read 当前次数：3") == retriesBefore; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Tells a logged retry from a loop that merely ran out after about 10 s; without the retry,
    // the reader might not hold the port yet.
    ASSERT_GT(CountOf(SerialLog("INFO"), "继续Read 当前次数：3"), retriesBefore);

    // Another thread's exchange must wait for the reader to finish.
    Bytes request = BytesOf("01 06 00 01 00 03 98 0B");
    unsigned char gotSecond[8] = {};
    auto writer = std::async(std::launch::async,
                             [&] { return m_port.Write_Read(request.data(), 8, gotSecond, 8, true); });
    // Four of the reader's seven bytes are still owed, so it keeps the port and no byte of the
    // request may appear within 600 ms.
    EXPECT_TRUE(m_peer.Read(8, 600).empty()) << "request written while the reader held the port";
    m_peer.Write(Bytes(first.begin() + 3, first.end()));
    // The rest of the first answer lets the reader finish and release the port, and only then does
    // the waiting request reach the line.
    EXPECT_EQ(HexOf(m_peer.Read(8)), HexOf(request));
    // Sent only after the request was seen, so these bytes cannot end up in the first reader's
    // buffer.
    m_peer.Write(request);

    EXPECT_EQ(reader.get(), 7);
    EXPECT_EQ(BytesOf(gotFirst, 7), first);
    EXPECT_EQ(writer.get(), 8);
    EXPECT_EQ(BytesOf(gotSecond, 8), request);
}

} // namespace
