/*
 * Drives CPipeProxyThread from the caller's side, against a scripted peer at the far end of a
 * serial or TCP channel. The fixture joins the two and installs a protocol but does not call
 * Open(), so a test can still change the handler or the protocol first. Commands then go out
 * through the proxy, and their answers are read back from the command object. The peer keeps the
 * requests it got, which lets a test compare both ends.
 */
#include "ZrPipe/CPipeProxyThread.h"
#include "ZrPipe/CSerialPipe.h"
#include "ZrPipe/CTCPPipe.h"

#include "support/PipePeers.h"
#include "support/ProxyFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

class ThreadProxyOverChannel : public ::testing::TestWithParam<ChannelKind> {
protected:
    void SetUp() override
    {
        m_proxy = std::make_unique<CPipeProxyThread>(0);
        m_peer = ConnectChannel(GetParam(), m_app, *m_proxy);
        m_proxy->SetPipeProtocol(new ModbusTestProtocol);
        // The protocol is reached through the proxy here, so this has to follow SetPipeProtocol().
        m_proxy->GetPipeProtocol()->SetPipeProxy(m_proxy.get());
    }

    void TearDown() override
    {
        m_proxy->Close();
        m_proxy.reset();
    }

    TempAppFolder m_app;
    std::unique_ptr<PipePeer> m_peer;
    std::unique_ptr<CPipeProxyThread> m_proxy;
};

TEST_P(ThreadProxyOverChannel, TheThreadCarriesCommandsAndAnswers)
{
    m_peer->SetHandler([](PipePeer& p, const Bytes& request) { p.Write(ReadAnswer(request)); });
    m_proxy->Open();
    ASSERT_TRUE(m_proxy->IsOpen());
    TestCommand cmd(m_proxy.get());
    for (int start : {6000, 6100, 6200}) {
        cmd.SetRequest(Read04(start, 12));
        ASSERT_TRUE(cmd.SendCommand(0, 5000, nullptr)) << start;
        const Bytes answer = cmd.Answer();
        // Twelve registers are 24 data bytes; with address, function, byte count and CRC that
        // makes 3 + 24 + 2 = 29. The first register repeats the start address, which ties the
        // answer to this request.
        ASSERT_EQ(answer.size(), 29u) << start;
        EXPECT_EQ(answer[3] << 8 | answer[4], start);
    }
    // Read04() leaves the CRC out, so the closing F4 60 was added on the way to the peer. 0x1770
    // is 6000 and 0x000C is 12.
    EXPECT_EQ(HexOf(m_peer->Requests().at(0)), "01 04 17 70 00 0C F4 60");
    m_proxy->Close();
    EXPECT_FALSE(m_proxy->IsOpen());
    m_proxy->Open();
    EXPECT_TRUE(m_proxy->IsOpen());
}

TEST_P(ThreadProxyOverChannel, ConcurrentCallersTakeTurns)
{
    m_peer->SetHandler([](PipePeer& p, const Bytes& request) { p.Write(ReadAnswer(request)); });
    m_proxy->Open();
    ASSERT_TRUE(m_proxy->IsOpen());
    std::atomic<int> good{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t) {
        callers.emplace_back([&, t] {
            TestCommand cmd(m_proxy.get());
            for (int i = 0; i < 10; ++i) {
                // No two threads share a start address: they use 100 to 109, 200 to 209 and 300 to
                // 309. An answer handed to the wrong caller therefore fails the comparison below.
                const int start = 100 * (t + 1) + i;
                cmd.SetRequest(Read04(start, 1));
                if (cmd.SendCommand(0, 10000, nullptr)) {
                    const Bytes a = cmd.Answer();
                    // One register gives 3 + 2 + 2 = 7 bytes. The size is tested first, so a short
                    // answer is not indexed.
                    good += a.size() == 7 && (a[3] << 8 | a[4]) == start;
                }
            }
        });
    }
    for (auto& c : callers)
        c.join();
    EXPECT_EQ(good.load(), 30);
    EXPECT_FALSE(m_peer->Overlapped());
}

TEST_P(ThreadProxyOverChannel, WithoutAProtocolACommandIsOnlyWritten)
{
    m_proxy->SetPipeProtocol(nullptr);
    m_proxy->Open();
    ASSERT_TRUE(m_proxy->IsOpen());
    TestCommand cmd(m_proxy.get());
    // With no protocol to append it, the CRC has to be in the request already.
    cmd.SetRequest(WithCrc(Read04(6000, 1)));
    EXPECT_TRUE(cmd.SendCommand(0, 5000, nullptr));
    EXPECT_TRUE(m_peer->WaitRequests(1));
    EXPECT_TRUE(cmd.Answer().empty());
}

TEST_P(ThreadProxyOverChannel, ALostChannelFailsTheWaitingCaller)
{
    m_peer->SetHandler([](PipePeer& p, const Bytes&) { p.Hangup(); });
    m_proxy->Open();
    ASSERT_TRUE(m_proxy->IsOpen());
    TestCommand cmd(m_proxy.get());
    cmd.SetRequest(Read04(6000, 12));
    EXPECT_FALSE(cmd.SendCommand(0, 60000, nullptr));
    // The proxy may close a little later than the caller is failed, so this allows 200 waits of 50
    // ms, about 10 seconds.
    for (int i = 0; i < 200 && m_proxy->IsOpen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(m_proxy->IsOpen());
    cmd.SetRequest(Read04(6000, 12));
    EXPECT_FALSE(cmd.SendCommand(0, 1000, nullptr));
    EXPECT_EQ(m_proxy->GetLastResult(), PIPE_NOT_OPEN);
}

INSTANTIATE_TEST_SUITE_P(Channels, ThreadProxyOverChannel, ::testing::Values(ChannelKind::Serial, ChannelKind::Tcp),
                         [](const auto& info) { return info.param == ChannelKind::Serial ? "Serial" : "Tcp"; });

// A pseudo-terminal stops taking bytes once its far end stops reading, so a
// write can be held in the middle of a frame.
class ThreadProxyOverSerial : public ThreadProxyOverChannel {};

TEST_P(ThreadProxyOverSerial, AFrameHeldInTheWriteIsNotOverwrittenByTheNextRequest)
{
    Gate release;
    std::mutex lock;
    Bytes stream;
    m_peer->SetFramer([](const Bytes& held) { return held.size(); });
    m_peer->SetHandler([&](PipePeer&, const Bytes& bytes) {
        // Blocking here keeps the peer from reading on, which is what lets the line fill up.
        release.WaitOpen();
        std::lock_guard<std::mutex> guard(lock);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    });
    m_proxy->SetPipeProtocol(nullptr);
    m_proxy->Open();
    ASSERT_TRUE(m_proxy->IsOpen());

    // Frames of one byte value each, until the line is full and a caller
    // gives up waiting for its frame to be written.
    constexpr size_t kFrame = 8000;
    TestCommand cmd(m_proxy.get());
    unsigned char fill = 0x20;
    // Values 0x20 to 0x7F allow up to 96 frames, each known by its one byte value. After the
    // break, fill is the value of the first frame that was refused.
    for (; fill < 0x80; ++fill) {
        cmd.SetRequest(Bytes(kFrame, fill));
        if (!cmd.SendCommand(0, 0, nullptr))
            break;
    }
    ASSERT_LT(fill, 0x80) << "the line never filled up";
    // One above the refused value keeps the last request distinct from the held frame: after 0x25
    // this is 0x26.
    const unsigned char next = static_cast<unsigned char>(fill + 1);
    cmd.SetRequest(Bytes(kFrame, next));
    EXPECT_FALSE(cmd.SendCommand(0, 0, nullptr));
    release.Open();

    auto received = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return stream;
    };
    // Waits up to 400 x 50 ms, 20 seconds, for the last 8000 bytes to be the final request. The
    // size is checked first because back() and end() - kFrame need that many bytes.
    for (int i = 0; i < 400; ++i) {
        const Bytes got = received();
        if (got.size() >= kFrame && got.back() == next
            && std::count(got.end() - kFrame, got.end(), next) == static_cast<long>(kFrame))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Every frame that went out went out whole, in order, ending with the
    // last request.
    const Bytes got = received();
    ASSERT_FALSE(got.empty());
    ASSERT_EQ(got.size() % kFrame, 0u) << got.size();
    int previous = -1;
    for (size_t at = 0; at < got.size(); at += kFrame) {
        const unsigned char value = got[at];
        EXPECT_EQ(std::count(got.begin() + static_cast<long>(at), got.begin() + static_cast<long>(at + kFrame), value),
                  static_cast<long>(kFrame))
            << "frame at " << at;
        // Strictly rising values rule out repeated or reordered frames, yet allow a gap where a
        // refused frame was dropped before any of it went out.
        EXPECT_GT(int(value), previous) << "frame at " << at;
        previous = value;
    }
    EXPECT_EQ(got.back(), next);
}

INSTANTIATE_TEST_SUITE_P(Channels, ThreadProxyOverSerial, ::testing::Values(ChannelKind::Serial),
                         [](const auto&) { return "Serial"; });

TEST(ThreadProxy, AChannelThatDoesNotOpenLeavesTheProxyClosed)
{
    TempAppFolder app;
    app.MapPort(9, app.Path() + "/missing");
    CPipeProxyThread proxy(0);
    auto* pipe = new CSerialPipe;
    CSerialPipeConfig config(9);
    pipe->SetConfig(&config);
    proxy.SetPipe(pipe);
    proxy.Open();
    EXPECT_FALSE(proxy.IsOpen());
    TestCommand cmd(&proxy);
    cmd.SetRequest({1, 4, 0, 0, 0, 1});
    EXPECT_FALSE(cmd.SendCommand(0, 1000, nullptr));
    // The refused call must leave the send buffer empty, so that the request cannot go out with a
    // later command.
    EXPECT_EQ(cmd.GetSendBufferLen(), 0);
}

} // namespace
