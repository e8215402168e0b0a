/*
 * Drives a proxy through whole exchanges with a scripted peer and checks the result code, the
 * answer and what reached the line. The parameterised tests run once over a serial line and once
 * over TCP: the fixture connects peer and proxy, a test that needs a handler installs it before
 * opening the proxy, and a TestCommand sends a request with a time-out. Frames that no command
 * waits for turn up in the proxy's Unsolicited list. A gate and a stop flag let a test decide when
 * a handler answers or ends.
 */
#include "ZrPipe/CPipeProxyNoThread.h"
#include "ZrPipe/CSerialPipe.h"
#include "ZrPipe/CTCPPipe.h"

#include "support/PipePeers.h"
#include "support/ProxyFixture.h"

#include <gtest/gtest.h>

#include "testing/kit/FileText.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

// A proxy over a serial line (pseudo-terminal) or a TCP connection, with a
// Modbus protocol unless a test takes it away.
class ProxyOverChannel : public ::testing::TestWithParam<ChannelKind> {
protected:
    void SetUp() override
    {
        m_peer = ConnectChannel(GetParam(), m_app, m_proxy);
        m_proxy.SetPipeProtocol(new ModbusTestProtocol);
        m_proxy.GetPipeProtocol()->SetPipeProxy(&m_proxy);
        m_proxy.SetPipeIndex(0);
    }

    void OpenProxy()
    {
        m_proxy.Open();
        ASSERT_TRUE(m_proxy.IsOpen());
    }

    void TearDown() override
    {
        // The flag and the gate come before Close, so that a handler still writing or waiting can
        // finish even when a test ended early.
        m_stop = true;
        m_release.Open();
        m_proxy.Close();
    }

    TempAppFolder m_app;
    std::unique_ptr<PipePeer> m_peer;
    RecordingProxy m_proxy;
    // Handlers wait on this gate to hold back an answer until the test opens it.
    Gate m_release;
    std::atomic<bool> m_stop{false};
};

TEST_P(ProxyOverChannel, TheProtocolCompletesTheFrameAndFindsTheAnswer)
{
    m_peer->SetHandler([](PipePeer& p, const Bytes& request) { p.Write(ReadAnswer(request)); });
    OpenProxy();
    TestCommand cmd(&m_proxy);
    cmd.SetRequest(Read04(6000, 12));
    ASSERT_TRUE(cmd.Send(5000));
    EXPECT_EQ(m_proxy.GetLastResult(), PIPE_OK);
    // The command supplies the first six bytes, with 6000 as 17 70 and 12 as 00 0C; the protocol
    // adds the two check bytes.
    EXPECT_EQ(HexOf(m_peer->Requests().at(0)), "01 04 17 70 00 0C F4 60");
    const Bytes answer = cmd.Answer();
    // 12 registers make 3 bytes of head, 24 of data and 2 of CRC.
    ASSERT_EQ(answer.size(), 29u);
    EXPECT_EQ(HexOf(answer), HexOf(ReadAnswer(BytesOf("01 04 17 70 00 0C F4 60"))));
    // The exchange uses up the request, which is why the tests set it again before each further
    // Send.
    EXPECT_EQ(cmd.GetSendBufferLen(), 0);
}

TEST_P(ProxyOverChannel, OneCommandAtATimeUnderConcurrentCallers)
{
    m_peer->SetHandler([](PipePeer& p, const Bytes& request) {
        // A slow instrument: overlapping callers would interleave here.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        p.Write(ReadAnswer(request));
    });
    OpenProxy();
    constexpr int kThreads = 4;
    constexpr int kCommands = 15;
    std::atomic<int> good{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&, t] {
            TestCommand cmd(&m_proxy);
            for (int i = 0; i < kCommands; ++i) {
                // Every command gets its own start address, such as 3005 for t = 2 and i = 5, so
                // an answer given to the wrong caller is noticed.
                const int start = 1000 * (t + 1) + i;
                cmd.SetRequest(Read04(start, 2));
                if (!cmd.Send(10000))
                    continue;
                const Bytes answer = cmd.Answer();
                // Two registers give 3 + 4 + 2 = 9 bytes, and the peer answers each register with
                // its own address. A failed or mixed-up exchange simply goes uncounted and leaves
                // the total below 60.
                if (answer.size() == 9 && (answer[3] << 8 | answer[4]) == start
                    && (answer[5] << 8 | answer[6]) == start + 1)
                    ++good;
            }
        });
    }
    for (auto& c : callers)
        c.join();
    EXPECT_EQ(good.load(), kThreads * kCommands);
    EXPECT_EQ(m_peer->Requests().size(), static_cast<size_t>(kThreads * kCommands));
    EXPECT_FALSE(m_peer->Overlapped());
}

TEST_P(ProxyOverChannel, RequestsAboveTheBufferAreRefusedUnsent)
{
    // These bytes are no Modbus requests, so whatever the peer holds counts as a frame.
    m_peer->SetFramer([](const Bytes& held) { return held.size(); });
    // The base protocol appends nothing, which keeps the sizes at the limit exact.
    m_proxy.SetPipeProtocol(new CPipeProtocol);
    OpenProxy();
    TestCommand cmd(&m_proxy);
    // 16384 bytes are the most that one request may hold; one byte more is refused, and the
    // refused request is emptied as well.
    cmd.SetRequest(Bytes(16384, 0x5A));
    EXPECT_TRUE(cmd.Send(0));
    cmd.SetRequest(Bytes(16385, 0x5A));
    EXPECT_FALSE(cmd.Send(0));
    EXPECT_EQ(m_proxy.GetLastResult(), PIPE_TOO_LONG);
    EXPECT_EQ(cmd.GetSendBufferLen(), 0);
    // The marker brings the expected total to 16384 + 1 = 16385. Any byte of the refused request
    // would arrive before it and raise the count. The wait gives up after 400 rounds of 50 ms, or
    // 20 seconds.
    cmd.SetRequest(Bytes(1, 0x33));
    EXPECT_TRUE(cmd.Send(0));
    // Everything sent has arrived once the marker byte is there.
    for (int i = 0; i < 400 && m_peer->BytesReceived() < 16385; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(m_peer->BytesReceived(), 16385u);
}

// A request another caller emptied is no exchange: it fails unsent.
TEST_P(ProxyOverChannel, AnEmptyRequestFailsUnsent)
{
    m_peer->SetHandler([](PipePeer& p, const Bytes& request) { p.Write(ReadAnswer(request)); });
    OpenProxy();
    TestCommand cmd(&m_proxy);
    cmd.SetRequest(Bytes{});
    // Zero only sends and 300 waits for an answer; an empty request must fail in both modes.
    for (unsigned long timeout : {0ul, 300ul}) {
        EXPECT_FALSE(cmd.Send(timeout)) << timeout;
        EXPECT_EQ(m_proxy.GetLastResult(), PIPE_SEND_FAILED) << timeout;
    }
    // The channel still serves the next request.
    cmd.SetRequest(Read04(6000, 1));
    EXPECT_TRUE(cmd.Send(5000));
    ASSERT_EQ(m_peer->Requests().size(), 1u);
    // 17 characters are six hex bytes with five spaces, so the comparison leaves out the CRC.
    EXPECT_EQ(HexOf(m_peer->Requests().at(0)).substr(0, 17), "01 04 17 70 00 01");
}

TEST_P(ProxyOverChannel, SilenceIsNoAnswer)
{
    // No handler is installed, so the peer stays quiet. A time-out alone must not close the
    // channel.
    OpenProxy();
    TestCommand cmd(&m_proxy);
    cmd.SetRequest(Read04(6000, 12));
    EXPECT_FALSE(cmd.Send(300));
    EXPECT_EQ(m_proxy.GetLastResult(), PIPE_NO_ANSWER);
    EXPECT_TRUE(cmd.Answer().empty());
    EXPECT_TRUE(m_proxy.IsOpen());
}

TEST_P(ProxyOverChannel, AnAnswerAfterTheTimeOutIsReportedLate)
{
    m_peer->SetHandler([this](PipePeer& p, const Bytes& request) {
        m_release.WaitOpen();
        p.Write(ReadAnswer(request));
    });
    OpenProxy();
    TestCommand cmd(&m_proxy);
    cmd.SetRequest(Read04(6000, 2));
    EXPECT_FALSE(cmd.Send(300));
    EXPECT_EQ(m_proxy.GetLastResult(), PIPE_NO_ANSWER);
    m_release.Open();
    // The answer is released only after the caller has given up; the next polls must pick it up
    // and mark it late.
    EXPECT_TRUE(m_proxy.PollUntil([&] { return m_proxy.GetLastResult() == PIPE_LATE_ANSWER; }));
    const auto frames = m_proxy.Unsolicited();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 9u);
    // The late frame goes to the unsolicited list and not into the command, whose caller has
    // already been told of the failure.
    EXPECT_TRUE(cmd.Answer().empty());
}

TEST_P(ProxyOverChannel, APartOfAnAnswerIsAShortAnswer)
{
    m_peer->SetHandler([](PipePeer& p, const Bytes& request) {
        const Bytes answer = ReadAnswer(request);
        // The peer sends 5 of the 29 bytes and nothing more.
        p.Write(Bytes(answer.begin(), answer.begin() + 5));
    });
    OpenProxy();
    TestCommand cmd(&m_proxy);
    cmd.SetRequest(Read04(6000, 12));
    // Long enough for the peer's part to arrive on a busy machine.
    EXPECT_FALSE(cmd.Send(3000));
    EXPECT_EQ(m_proxy.GetLastResult(), PIPE_SHORT_ANSWER);
}

TEST_P(ProxyOverChannel, AClosedChannelEndsTheWait)
{
    m_peer->SetHandler([](PipePeer& p, const Bytes&) { p.Hangup(); });
    OpenProxy();
    TestCommand cmd(&m_proxy);
    cmd.SetRequest(Read04(6000, 12));
    // A generous time-out: the close, not the clock, ends the wait.
    EXPECT_FALSE(cmd.Send(60000));
    // A channel lost during the wait gives PIPE_CLOSED, while a send that starts on a closed
    // channel gives PIPE_NOT_OPEN.
    EXPECT_EQ(m_proxy.GetLastResult(), PIPE_CLOSED);
    EXPECT_FALSE(m_proxy.IsOpen());
    cmd.SetRequest(Read04(6000, 12));
    EXPECT_FALSE(cmd.Send(1000));
    EXPECT_EQ(m_proxy.GetLastResult(), PIPE_NOT_OPEN);
}

TEST_P(ProxyOverChannel, ATimeOutOfZeroOnlySends)
{
    m_peer->SetHandler([](PipePeer& p, const Bytes& request) { p.Write(ReadAnswer(request)); });
    OpenProxy();
    TestCommand cmd(&m_proxy);
    const Bytes previous = {9, 9};
    // An old answer is planted so that any change by a send without waiting would show.
    cmd.FillAnswerBuffer(const_cast<unsigned char*>(previous.data()), 2);
    cmd.SetRequest(Read04(6000, 1));
    EXPECT_TRUE(cmd.Send(0));
    EXPECT_EQ(cmd.Answer(), previous);  // not cleared, not filled
    EXPECT_TRUE(m_proxy.PollUntil([&] { return !m_proxy.Unsolicited().empty(); }));
    // The reply still arrives, 3 + 2 + 2 bytes for one register, and is handed on by a later poll.
    EXPECT_EQ(m_proxy.Unsolicited()[0].size(), 7u);
}

// Lines holding text in the proxy's ERROR log files this process writes.
size_t ErrorLogLines(const std::string& text)
{
    namespace fs = std::filesystem;
    size_t count = 0;
    std::error_code ec;
    // The process's open descriptors lead to the log files, so their folder need not be known.
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        const std::string path = fs::read_symlink(fd.path(), ec).string();
        if (ec || path.find(".CPipeProxyNoThread.ERROR.log") == std::string::npos)
            continue;
        std::stringstream in(ReadAll(path));
        // Adds one for each line that contains the text, however often it occurs there.
        for (std::string line; std::getline(in, line);)
            count += line.find(text) != std::string::npos;
    }
    return count;
}

TEST_P(ProxyOverChannel, AnOfflineChannelIsLoggedOnceNotOnEveryPoll)
{
    const char kLine[] = "SendCommand channel not open";
    m_peer->SetHandler([](PipePeer& p, const Bytes& request) { p.Write(ReadAnswer(request)); });
    TestCommand cmd(&m_proxy);
    // The log may already hold such lines from the run over the other channel, so only the
    // increase is compared.
    const size_t before = ErrorLogLines(kLine);
    for (int poll = 0; poll < 5; ++poll) {
        cmd.SetRequest(Read04(6000, 1));
        EXPECT_FALSE(cmd.Send(100));
        EXPECT_EQ(m_proxy.GetLastResult(), PIPE_NOT_OPEN);
    }
    EXPECT_EQ(ErrorLogLines(kLine), before + 1);

    // Online again, then offline again: one more line.
    OpenProxy();
    cmd.SetRequest(Read04(6000, 1));
    // The successful exchange ends the first offline spell, so the next failure is news again.
    EXPECT_TRUE(cmd.Send(0));
    m_proxy.Close();
    for (int poll = 0; poll < 5; ++poll) {
        cmd.SetRequest(Read04(6000, 1));
        EXPECT_FALSE(cmd.Send(100));
    }
    EXPECT_EQ(ErrorLogLines(kLine), before + 2);
}

TEST_P(ProxyOverChannel, TryCheckReceivedDoesNotWaitForARunningExchange)
{
    m_peer->SetHandler([this](PipePeer& p, const Bytes& request) {
        m_release.WaitOpen();
        p.Write(ReadAnswer(request));
    });
    OpenProxy();
    bool answered = false;
    std::thread caller([&] {
        TestCommand cmd(&m_proxy);
        cmd.SetRequest(Read04(6000, 2));
        answered = cmd.Send(30000);
    });
    // Once the peer has the request, the exchange is surely running and the gate keeps it so; an
    // earlier check could find the proxy idle.
    ASSERT_TRUE(m_peer->WaitRequests(1));
    EXPECT_FALSE(m_proxy.TryCheckReceived());
    m_release.Open();
    // Joining first makes the plain bool written by the other thread readable here.
    caller.join();
    EXPECT_TRUE(answered);
}

TEST_P(ProxyOverChannel, AChatteringPeerCannotHoldTheCallerPastTheTimeOut)
{
    m_peer->SetHandler([this](PipePeer& p, const Bytes&) {
        // Bytes that never form an answer, until told to stop.
        for (int i = 0; i < 20000 && !m_stop; ++i) {
            p.Write({0xFF, 0xFE});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    OpenProxy();
    TestCommand cmd(&m_proxy);
    cmd.SetRequest(Read04(6000, 12));
    EXPECT_FALSE(cmd.Send(500));
    m_stop = true;
    // Only success is ruled out; the exact failure code is left open.
    EXPECT_NE(m_proxy.GetLastResult(), PIPE_OK);
}

TEST_P(ProxyOverChannel, WithoutAProtocolNothingIsAnAnswer)
{
    m_peer->SetHandler([](PipePeer& p, const Bytes&) { p.Write({0x01, 0x02, 0x03}); });
    m_proxy.SetPipeProtocol(nullptr);
    OpenProxy();
    TestCommand cmd(&m_proxy);
    // The CRC is added by hand because no protocol is there to do it.
    cmd.SetRequest(WithCrc(Read04(6000, 1)));  // nothing completes it
    EXPECT_FALSE(cmd.Send(300));
    EXPECT_TRUE(cmd.Answer().empty());
    // A poll hands on one byte as a frame nobody waits for.
    EXPECT_TRUE(m_proxy.PollUntil([&] { return !m_proxy.Unsolicited().empty(); }));
    EXPECT_EQ(m_proxy.Unsolicited().at(0), Bytes{0x01});
}

TEST_P(ProxyOverChannel, TheBaseProtocolTakesWhatTheFirstPollFinds)
{
    m_peer->SetHandler([this](PipePeer& p, const Bytes& request) {
        const Bytes answer = ReadAnswer(request);
        p.Write(Bytes(answer.begin(), answer.begin() + 5));
        m_release.WaitOpen();
        // The remaining 24 bytes wait for the gate, so they cannot become part of the first
        // answer.
        p.Write(Bytes(answer.begin() + 5, answer.end()));
    });
    m_proxy.SetPipeProtocol(new CPipeProtocol);
    OpenProxy();
    TestCommand cmd(&m_proxy);
    // The base protocol completes nothing: send a whole frame.
    cmd.SetRequest(WithCrc(Read04(6000, 12)));
    ASSERT_TRUE(cmd.Send(5000));
    const size_t first = cmd.Answer().size();
    EXPECT_GE(first, 1u);
    // The five bytes may arrive in pieces, so the first poll may find any part of them.
    EXPECT_LE(first, 5u);
    m_release.Open();
    size_t rest = 0;
    EXPECT_TRUE(m_proxy.PollUntil([&] {
        // The list holds all frames so far, so the sum starts afresh on every poll instead of
        // counting them twice.
        rest = 0;
        for (const auto& f : m_proxy.Unsolicited())
            rest += f.size();
        return first + rest >= 29;
    }));
    // However the answer was cut up, none of its 29 bytes may be lost or doubled.
    EXPECT_EQ(first + rest, 29u);
}

// Frames end with a carriage return; bytes before one wait for the rest.
class LineProtocol : public CPipeProtocol {
public:
    bool FindFrame(unsigned char*, int, unsigned char*& frame, int receivedLen, int& frameLen) override
    {
        for (int i = 0; i < receivedLen; ++i) {
            if (frame[i] == '\r') {
                // The carriage return belongs to the frame: "AB\r" has length 3. Without one,
                // false tells the proxy to keep the bytes and wait for more.
                frameLen = i + 1;
                return true;
            }
        }
        return false;
    }
};

// A serial channel that counts how often the proxy asks it for bytes.
class CountingSerialPipe : public CSerialPipe {
public:
    int GetReceiveQueueLength() override
    {
        // Counts the call and passes it on, so the channel behaves like a plain serial one.
        ++m_polls;
        return CSerialPipe::GetReceiveQueueLength();
    }
    std::atomic<long> m_polls{0};
};

TEST(ProxyWithAFullBuffer, WaitsOutTheTimeOutWithoutPollingWithoutEnd)
{
    TempAppFolder app;
    PtyPeer peer;
    app.MapPort(5, peer.SlavePath());
    RecordingProxy proxy;
    // The raw pointer is kept after SetPipe so that the test can read the poll count at the end.
    auto* pipe = new CountingSerialPipe;
    CSerialPipeConfig config(5, 115200);
    pipe->SetConfig(&config);
    proxy.SetPipe(pipe);
    proxy.SetPipeProtocol(new LineProtocol);
    // More than the receive buffer holds, and no line end: nothing in it can
    // become a frame, and nothing more can be read.
    peer.SetHandler([](PipePeer& p, const Bytes&) { p.Write(Bytes(17000, 'A')); });
    proxy.Open();
    ASSERT_TRUE(proxy.IsOpen());
    TestCommand cmd(&proxy);
    cmd.SetRequest(WithCrc(Read04(6000, 1)));
    EXPECT_FALSE(cmd.Send(3000));
    // Bytes did arrive but formed no frame, so the result is a short answer and not silence.
    EXPECT_EQ(proxy.GetLastResult(), PIPE_SHORT_ANSWER);
    // The wait sleeps: polls come with arriving bytes and a few per second
    // of waiting, not many thousands.
    EXPECT_LT(pipe->m_polls.load(), 20000);
    proxy.Close();
}

TEST(ProxyWithoutChannel, RefusesToSend)
{
    // No channel is ever set here, so the proxy must cope without a pipe in Send, IsOpen and
    // GetConfig.
    RecordingProxy proxy;
    TestCommand cmd(&proxy);
    cmd.SetRequest({1, 2, 3});
    EXPECT_FALSE(cmd.Send(100));
    EXPECT_EQ(proxy.GetLastResult(), PIPE_NOT_OPEN);
    EXPECT_FALSE(proxy.IsOpen());
    EXPECT_EQ(proxy.GetConfig(), nullptr);
}

// The names printed for the runs come from the lambda, so a failure shows which channel it
// happened on.
INSTANTIATE_TEST_SUITE_P(Channels, ProxyOverChannel, ::testing::Values(ChannelKind::Serial, ChannelKind::Tcp),
                         [](const auto& info) { return info.param == ChannelKind::Serial ? "Serial" : "Tcp"; });

} // namespace
