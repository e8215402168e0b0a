/*
 * Runs the TCP and UDP pipes against peers on the loopback address, from opening through an
 * exchange to closing. A test starts a peer or a bare socket, points the pipe at its port and
 * opens it, then waits for data before each receive. The failure cases cover a peer that hangs up,
 * a refused connection, one that is never accepted, and several threads closing at once. The last
 * test checks the count of socket users that all pipes share.
 */
#include "ZrPipe/CTCPPipe.h"
#include "ZrPipe/CUDPPipe.h"

#include "support/PipePeers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

size_t Everything(const Bytes& held)
{
    return held.size();
}

// Aims the pipe at a port on this machine. The port is in host byte order, which is why callers
// with a sockaddr pass it through ntohs(). Address and port are filled in before SetConfig() hands
// them over.
void PointAt(CSocketPipe& pipe, CTCPPipeConfig& config, int port)
{
    config.m_ip.ScanNoPortA("127.0.0.1");
    config.m_ip.SetPort2(static_cast<unsigned short>(port));
    pipe.SetConfig(&config);
}

TEST(TcpChannel, ExchangesBytesWithItsPeer)
{
    TcpPeer peer;
    peer.SetFramer(Everything);
    peer.SetHandler([](PipePeer& p, const Bytes& request) { p.Write(WithCrc(request)); });
    CTCPPipe pipe;
    CTCPPipeConfig config;
    PointAt(pipe, config, peer.Port());
    EXPECT_EQ(pipe.GetPipeName(), L"127.0.0.1:" + std::to_wstring(peer.Port()));
    pipe.Open();
    ASSERT_TRUE(pipe.IsOpen());

    Bytes request = BytesOf("01 06 13 88");
    int sent = 0;
    pipe.Send(request.data(), 4, sent);
    EXPECT_EQ(sent, 4);
    ASSERT_TRUE(pipe.WaitForReceive(10000));
    EXPECT_LT(pipe.GetReceiveQueueLength(), 0);  // bytes wait, count unknown
    unsigned char buf[64];
    int got = 0;
    Bytes answer;
    // TCP keeps no message boundaries, so the 6 bytes, 4 of request and 2 of CRC, may come in
    // pieces and are collected. The check on got ends the test if the peer closes early.
    while (answer.size() < 6 && pipe.WaitForReceive(10000)) {
        pipe.Receive(buf, sizeof buf, got);
        ASSERT_GT(got, 0);
        answer.insert(answer.end(), buf, buf + got);
    }
    EXPECT_EQ(HexOf(answer), HexOf(WithCrc(request)));
    pipe.Close();
    EXPECT_FALSE(pipe.IsOpen());
    EXPECT_EQ(pipe.GetReceiveQueueLength(), 0);
}

TEST(TcpChannel, APeerThatClosesIsNoticed)
{
    TcpPeer peer;
    peer.SetFramer(Everything);
    peer.SetHandler([](PipePeer& p, const Bytes&) { p.Hangup(); });
    CTCPPipe pipe;
    CTCPPipeConfig config;
    PointAt(pipe, config, peer.Port());
    pipe.Open();
    ASSERT_TRUE(pipe.IsOpen());
    unsigned char ping = 1;
    int sent = 0;
    pipe.Send(&ping, 1, sent);
    // A closed connection counts as readable, so the wait succeeds although no data came. The
    // Receive() that follows then gets 0 bytes, and that is what closes the pipe.
    ASSERT_TRUE(pipe.WaitForReceive(10000));
    unsigned char buf[16];
    int got = -1;
    pipe.Receive(buf, sizeof buf, got);
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(pipe.IsOpen());
}

// The poll thread closes a lost channel while the owner closes it too and
// others ask whether it is open: the socket is closed once, and every
// asker sees it closed afterwards.
TEST(TcpChannel, TwoThreadsClosingWhileAThirdAsksLeaveItClosed)
{
    for (int round = 0; round < 30; ++round) {
        TcpPeer peer;
        peer.SetFramer(Everything);
        CTCPPipe pipe;
        CTCPPipeConfig config;
        PointAt(pipe, config, peer.Port());
        pipe.Open();
        ASSERT_TRUE(pipe.IsOpen()) << round;
        // Both threads spin on this flag so that they reach Close() as close together as possible.
        // Repeating it for 30 rounds varies the timing.
        std::atomic<bool> go{false};
        auto close = [&] {
            while (!go) {
            }
            pipe.Close();
        };
        std::thread first(close);
        std::thread second(close);
        go = true;
        while (pipe.IsOpen()) {
        }
        first.join();
        second.join();
        EXPECT_FALSE(pipe.IsOpen()) << round;
    }
}

TEST(TcpChannel, APeerThatIsNotThereFailsTheOpen)
{
    // A port nobody listens on: refused at once.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The port was left at 0, so bind() picked a free one, and getsockname() reads back which.
    // Closing the socket then leaves that port without a listener.
    socklen_t len = sizeof addr;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(probe);

    CTCPPipe pipe;
    CTCPPipeConfig config;
    PointAt(pipe, config, ntohs(addr.sin_port));
    pipe.Open();
    EXPECT_FALSE(pipe.IsOpen());
}

TEST(TcpChannel, APeerThatNeverAcceptsFailsTheOpenAfterTheTimeOut)
{
    // A listener whose queue is full drops new connection attempts, so a
    // connect would hang for the system's own time-out (minutes).
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::vector<int> fillers;
    // With a backlog of 0, a few connections are enough to fill the queue. The sockets are
    // non-blocking so that connect() returns at once even when its attempt is dropped, and they
    // stay open until the end to keep the queue full.
    for (int i = 0; i < 4; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(c);
    }

    CTCPPipe pipe;
    // Has to be set before Open(), as the connect inside it is what the limit applies to.
    pipe.SetIoTimeout(1000);
    CTCPPipeConfig config;
    PointAt(pipe, config, ntohs(addr.sin_port));
    const auto start = std::chrono::steady_clock::now();
    pipe.Open();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(pipe.IsOpen());
    // Bounded by the channel's time-out, not the system's (generous margin).
    EXPECT_LT(waited, std::chrono::seconds(60));
    for (int c : fillers)
        ::close(c);
    ::close(listener);
}

TEST(UdpChannel, ExchangesDatagramsWithItsPeer)
{
    UdpPeer peer;
    peer.SetFramer(Everything);
    peer.SetHandler([](PipePeer& p, const Bytes& request) { p.Write(WithCrc(request)); });
    CUDPPipe pipe;
    CUDPPipeConfig config;
    PointAt(pipe, config, peer.Port());
    pipe.Open();
    ASSERT_TRUE(pipe.IsOpen());
    Bytes request = BytesOf("01 04 00 01");
    int sent = 0;
    pipe.Send(request.data(), 4, sent);
    EXPECT_EQ(sent, 4);
    ASSERT_TRUE(pipe.WaitForReceive(10000));
    unsigned char buf[64];
    int got = 0;
    // A datagram arrives whole, so one Receive() is enough here, without the collecting loop that
    // TCP needs.
    pipe.Receive(buf, sizeof buf, got);
    // A negative count would turn into a huge size_t, so it is cut to 0 first.
    EXPECT_EQ(HexOf(buf, static_cast<size_t>(got > 0 ? got : 0)), HexOf(WithCrc(request)));
    pipe.Close();
}

TEST(SocketChannels, EachChannelCountsAsOneUseOfTheSocketLayer)
{
    // The count is shared by the whole process, so the test compares with its starting value and
    // not with 0. Neither pipe is opened: constructing one raises the count and destroying it
    // lowers it again.
    const int before = CSocketPipe::GetSocketUseCount();
    {
        CTCPPipe a;
        CUDPPipe b;
        EXPECT_EQ(CSocketPipe::GetSocketUseCount(), before + 2);
        EXPECT_EQ(a.GetTimeoutMultiplier(), 4);
    }
    EXPECT_EQ(CSocketPipe::GetSocketUseCount(), before);
}

} // namespace
