/*
 * Checks the settings side of the channels: address parsing and byte orders, comparison and
 * copying of configs, and the names and descriptions that pipes derive from them. These tests work
 * on objects in memory, apart from the last one, which opens a serial pipe on a pseudo-terminal to
 * show that an open channel keeps its settings.
 */
#include "ZrPipe/CPipe.h"
#include "ZrPipe/CPipeAddress.h"
#include "ZrPipe/CSerialPipe.h"
#include "ZrPipe/CSerialPipeConfig.h"
#include "ZrPipe/CTCPPipe.h"
#include "ZrPipe/CTCPPipeConfig.h"
#include "ZrPipe/CUDPPipe.h"
#include "ZrPipe/IPAddress.h"

#include "support/PipePeers.h"

#include <gtest/gtest.h>

#include <netinet/in.h>

namespace {

TEST(IPAddress, ScanAndFormat)
{
    struct Case { const char* text; bool scan; bool scanNoPort; const char* formatted; };
    // Each row gives a text, whether the strict and the port-less scan accept it, and the final
    // text. The third row pins the narrowing of large numbers: 300 - 256 = 44 and 70000 - 65536 =
    // 4464.
    const Case cases[] = {
        {"10.1.2.3:502", true, true, "10.1.2.3:502"},
        {"10.1.2.3", false, true, "10.1.2.3:80"},
        {"300.1.2.3:70000", true, true, "44.1.2.3:4464"},
        {"10.1", false, false, "0.0.0.0:80"},
        {"", false, false, "0.0.0.0:80"},
    };
    for (const auto& c : cases) {
        IPAddress a;
        EXPECT_EQ(a.ScanA(c.text), c.scan) << c.text;
        IPAddress b;
        EXPECT_EQ(b.ScanNoPortA(c.text), c.scanNoPort) << c.text;
        IPAddress shown;
        shown.ScanA(c.text) || shown.ScanNoPortA(c.text);
        EXPECT_EQ(shown.FormatA(), c.formatted) << c.text;
    }
    IPAddress a;
    ASSERT_TRUE(a.ScanA("10.1.2.3:502"));
    EXPECT_EQ(a.Format(), L"10.1.2.3:502");
    EXPECT_EQ(a.FormatNoPortA(), "10.1.2.3");
    EXPECT_EQ(a.FormatNoPort(), L"10.1.2.3");
    // The conversion yields a reference to the stored number, with octet 1 in the top byte.
    EXPECT_EQ(static_cast<std::uint32_t&>(a), (10u << 24) | (1u << 16) | (2u << 8) | 3u);
}

TEST(IPAddress, OctetsPortsAndByteOrders)
{
    IPAddress a;
    EXPECT_TRUE(a.IsBlank());
    EXPECT_EQ(a.GetPort(), 80);
    a.Set(10, 1, 2, 3, 502);
    EXPECT_EQ(a[0], 10);
    EXPECT_EQ(a[3], 3);
    // Indexes outside 0 to 3 fall back to octet 4.
    EXPECT_EQ(a[7], 3);
    EXPECT_EQ(a[-1], 3);
    // The non-const operator returns a reference, so this writes octet 2 in place.
    a[1] = 9;
    EXPECT_EQ(a.FormatA(), "10.9.2.3:502");

    unsigned char memoryOrder[4], network[4];
    a.Get(memoryOrder);
    a.GetNetworkOrder(network);
    EXPECT_EQ(HexOf(memoryOrder, 4), "03 02 09 0A");
    EXPECT_EQ(HexOf(network, 4), "0A 09 02 03");

    sockaddr_in sa{};
    a.Get(&sa);
    EXPECT_EQ(sa.sin_family, AF_INET);
    EXPECT_EQ(ntohs(sa.sin_port), 502);
    IPAddress b;
    b.Set(&sa);
    EXPECT_EQ(a, b);
    // The addresses still match here; the port alone must make the two unequal.
    b.SetPort2(503);
    EXPECT_NE(a, b);

    IPAddress fromNumber(0x7F000001UL);
    EXPECT_EQ(fromNumber.FormatA(), "127.0.0.1:80");
    // Init clears the address and sets only the port.
    fromNumber.Init(9);
    EXPECT_TRUE(fromNumber.IsBlank());
    EXPECT_EQ(fromNumber.GetPort(), 9);
}

TEST(CPipe, HexDumpAndAddresses)
{
    CPipe pipe;
    unsigned char bytes[] = {0x01, 0x03, 0x00, 0x0A};
    EXPECT_EQ(pipe.GetBuffStr(bytes, 4), "0103000a");
    EXPECT_EQ(pipe.GetBuffStr(bytes, 0), "");

    CPipeAddress empty;
    // An address that was not set matches no text, not even an empty one.
    EXPECT_FALSE(empty.IsEqualAddress(""));
    EXPECT_FALSE(empty.IsEqualAddress(nullptr));
    CPipeAddress three("3", L"COM3");
    EXPECT_TRUE(three.IsEqualAddress("3"));
    // The address text is the same, so the differing name decides.
    EXPECT_FALSE(three.IsEqual(CPipeAddress("3", L"COM03")));
    three.Init();
    EXPECT_TRUE(three.IsEqual(empty));
}

TEST(CSerialPipeConfig, AddressNamesAndComparison)
{
    CSerialPipeConfig byDefault;
    EXPECT_EQ(byDefault.GetAddress().m_address, "-1");
    EXPECT_EQ(byDefault.GetAddress().m_name, L"COM-1");
    EXPECT_EQ(byDefault.m_nBaudRate, 115200);

    CSerialPipeConfig three(3, 9600, 2, 7, 2);
    EXPECT_EQ(three.GetComm(), 3);
    EXPECT_EQ(three.GetAddress().m_name, L"COM3");
    CSerialPipeConfig copy;
    copy.CopyFrom(three);
    EXPECT_TRUE(copy.IsEqual(three));
    // One changed serial setting is enough to break equality.
    copy.m_nParity = 0;
    EXPECT_FALSE(copy.IsEqual(three));

    CTCPPipeConfig tcp;
    // The address text now agrees, yet configs of different kinds must differ, whichever side is
    // asked.
    tcp.SetAddress(&three.GetAddress());
    EXPECT_FALSE(tcp.IsEqual(three));
    EXPECT_FALSE(three.IsEqual(tcp));

    CSerialPipe pipe;
    pipe.GetSerialConfig()->SetComm(3);
    EXPECT_EQ(pipe.GetPipeName(), L"COM3");
    EXPECT_EQ(pipe.GetDescription(), L"COM3");
}

TEST(CTCPPipeConfig, AddressTextSetsThePeer)
{
    CTCPPipeConfig config;
    EXPECT_EQ(config.GetPort(), 80);
    const std::string defaultIp = config.GetIP();
    CPipeAddress noPort("10.1.2.3", L"x");
    // Without a port the scan fails: the address text is stored, but the peer keeps its default.
    config.SetAddress(&noPort);
    EXPECT_EQ(config.GetAddress().m_address, "10.1.2.3");
    EXPECT_EQ(config.GetIP(), defaultIp);
    CPipeAddress withPort("10.1.2.3:502", L"x");
    config.SetAddress(&withPort);
    EXPECT_EQ(config.GetIP(), "10.1.2.3");
    EXPECT_EQ(config.GetPort(), 502);

    CUDPPipeConfig udp;
    udp.CopyFrom(config);
    // The UDP config derives from the TCP one, so the cast in IsEqual succeeds and equal peers
    // compare equal.
    EXPECT_TRUE(config.IsEqual(udp));

    CTCPPipe tcp;
    tcp.SetConfig(&config);
    EXPECT_EQ(tcp.GetDescription(), L"TCP_IP 10.1.2.3:502");
    CUDPPipe udpPipe;
    udpPipe.SetConfig(&config);
    EXPECT_EQ(udpPipe.GetDescription(), L"UDP 10.1.2.3:502");
}

TEST(CPipe, SettingsChangeOnlyWhileClosed)
{
    TempAppFolder app;
    PtyPeer peer;
    // Both port numbers get the same path, so either config names a device that exists.
    app.MapPort(3, peer.SlavePath());
    app.MapPort(4, peer.SlavePath());
    CSerialPipe pipe;
    CSerialPipeConfig three(3, 9600);
    pipe.SetConfig(&three);
    pipe.Open();
    ASSERT_TRUE(pipe.IsOpen());

    CSerialPipeConfig four(4, 19200);
    // The pipe is open, so the new settings are ignored and port 3 stays; the same call after
    // Close takes effect.
    pipe.SetConfig(&four);
    EXPECT_EQ(pipe.GetSerialConfig()->GetComm(), 3);
    pipe.Close();
    pipe.SetConfig(&four);
    EXPECT_EQ(pipe.GetSerialConfig()->GetComm(), 4);
    EXPECT_EQ(pipe.GetSerialConfig()->m_nBaudRate, 19200);
}

} // namespace
