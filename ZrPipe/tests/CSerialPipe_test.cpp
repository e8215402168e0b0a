/*
 * Checks CSerialPipe on pseudo-terminals that stand in for serial devices, with port numbers
 * mapped to device paths through TempAppFolder. The fixture maps its port and configures the pipe,
 * and each of its tests opens the pipe, because the mapping and the configuration have to be in
 * place by then. Other tests cover ports that cannot be opened and the filling of a port list, for
 * which a small in-memory combo box replaces a real window.
 */
#include "ZrPipe/CComboBox.h"
#include "ZrPipe/CSerialPipe.h"

#include "support/PipePeers.h"

#include <gtest/gtest.h>

namespace {

// Treats all bytes held so far as one request, since these tests send fragments such as a single
// 0x55 that form no complete frame.
size_t Everything(const Bytes& held)
{
    return held.size();
}

class SerialLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_peer.SetFramer(Everything);
        m_app.MapPort(kPort, m_peer.SlavePath());
        CSerialPipeConfig config(kPort, 9600);
        // The configuration is gone when SetUp() returns, while the pipe is opened later.
        // SetConfig() therefore has to take what it needs during the call.
        m_pipe.SetConfig(&config);
    }
    void TearDown() override { m_pipe.Close(); }

    static constexpr int kPort = 6;
    TempAppFolder m_app;
    PtyPeer m_peer;
    CSerialPipe m_pipe;
};

TEST_F(SerialLine, SendsAndReceivesOverThePortOfItsNumber)
{
    m_pipe.Open();
    ASSERT_TRUE(m_pipe.IsOpen());
    m_peer.SetHandler([](PipePeer& peer, const Bytes& request) { peer.Write(WithCrc(request)); });

    Bytes request = BytesOf("01 04 17 70");
    int sent = -1;
    m_pipe.Send(request.data(), static_cast<int>(request.size()), sent);
    EXPECT_EQ(sent, 4);
    ASSERT_TRUE(m_peer.WaitRequests(1));
    EXPECT_EQ(HexOf(m_peer.Requests()[0]), "01 04 17 70");

    // The answer: the request and its CRC, 6 bytes.
    unsigned char buf[16] = {};
    int got = 0;
    m_pipe.Receive(buf, 6, got);
    EXPECT_EQ(got, 6);
    EXPECT_EQ(HexOf(buf, 6), HexOf(WithCrc(request)));
    EXPECT_EQ(m_pipe.GetReceiveQueueLength(), 0);
}

TEST_F(SerialLine, ReceiveEndsWithWhatCameWhenTheLineFallsSilent)
{
    m_pipe.Open();
    ASSERT_TRUE(m_pipe.IsOpen());
    m_peer.SetHandler([](PipePeer& peer, const Bytes&) { peer.Write(BytesOf("AA BB")); });
    unsigned char ping = 0x55;
    int sent = 0;
    m_pipe.Send(&ping, 1, sent);
    unsigned char buf[32] = {};
    int got = -1;
    // Asks for 32 bytes although only 2 come, so Receive() must return on silence and not wait for
    // a full buffer. Starting got at -1 shows that the count is really written, also when it is 0.
    m_pipe.Receive(buf, 32, got);
    EXPECT_EQ(got, 2);
    got = -1;
    m_pipe.Receive(buf, 4, got);  // nothing more comes
    EXPECT_EQ(got, 0);
}

TEST_F(SerialLine, LineSettingsReachTheDevice)
{
    struct Case { int baud; int stopBits; DWORD speed; BYTE stops; };
    // Each row is the configured baud rate and stop-bit code, then what the device state must
    // report. Codes 0 and 2 come back unchanged, 1 comes back as 2, and the out-of-range 3 falls
    // back to 0. The rates 56000 and 250000 have no termios speed constant of their own.
    const Case cases[] = {{9600, 0, 9600, 0}, {56000, 2, 56000, 2}, {250000, 1, 250000, 2}, {19200, 3, 19200, 0}};
    for (const auto& c : cases) {
        CSerialPipeConfig config(kPort, c.baud, 0, 8, c.stopBits);
        // In the first round the pipe has not been opened yet, so Close() must also work on a
        // closed pipe.
        m_pipe.Close();
        m_pipe.SetConfig(&config);
        m_pipe.Open();
        ASSERT_TRUE(m_pipe.IsOpen());
        DCB dcb;
        ASSERT_TRUE(m_pipe.GetCommState(dcb));
        EXPECT_EQ(dcb.BaudRate, c.speed) << c.baud;
        EXPECT_EQ(dcb.StopBits, c.stops) << c.baud;
    }
    DCB dcb;
    dcb.BaudRate = 38400;
    EXPECT_TRUE(m_pipe.SetCommState(dcb));
    DCB back;
    ASSERT_TRUE(m_pipe.GetCommState(back));
    EXPECT_EQ(back.BaudRate, 38400u);
    m_pipe.Close();
    EXPECT_FALSE(m_pipe.GetCommState(back));
    EXPECT_FALSE(m_pipe.SetCommState(dcb));
}

TEST_F(SerialLine, AHungUpLineClosesTheChannel)
{
    m_pipe.Open();
    ASSERT_TRUE(m_pipe.IsOpen());
    m_peer.SetHandler([](PipePeer& peer, const Bytes&) { peer.Hangup(); });
    unsigned char ping = 0x55;
    int sent = 0;
    m_pipe.Send(&ping, 1, sent);
    // The far end is gone: waiting notices it instead of sleeping on.
    for (int i = 0; i < 100 && m_pipe.IsOpen(); ++i)
        m_pipe.WaitForReceive(5000);
    // Nothing in this test calls Close() before this point, so the pipe has closed itself.
    EXPECT_FALSE(m_pipe.IsOpen());
}

TEST(SerialOpen, PortsThatDoNotExistStayClosed)
{
    TempAppFolder app;
    app.MapPort(8, app.Path() + "/missing");
    // No mapping is made for -1 and 0, while 8 is mapped to a path that does not exist.
    const int ports[] = {-1, 0, 8};
    for (int port : ports) {
        CSerialPipe pipe;
        CSerialPipeConfig config(port);
        pipe.SetConfig(&config);
        pipe.Open();
        EXPECT_FALSE(pipe.IsOpen()) << port;
        EXPECT_EQ(pipe.GetReceiveQueueLength(), 0) << port;
        int sent = -1;
        unsigned char byte = 1;
        pipe.Send(&byte, 1, sent);
        // Sending on a closed pipe must still set the count, from -1 to 0.
        EXPECT_EQ(sent, 0) << port;
        pipe.Close();
    }
}

// A combo box without a window system: items and their data.
class ListBox : public CComboBox {
public:
    bool IsWindow() const override { return true; }
    int AddString(const std::wstring& text) override
    {
        m_items.push_back({text, nullptr});
        // The index of the new item, which is what SetItemDataPtr() expects: the first item gives
        // 0.
        return static_cast<int>(m_items.size()) - 1;
    }
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    void* GetItemDataPtr(int i) const override { return m_items[static_cast<size_t>(i)].second; }
    void SetItemDataPtr(int i, void* data) override { m_items[static_cast<size_t>(i)].second = data; }
    void SetCurSel(int i) override { m_selected = i; }

    std::vector<std::pair<std::wstring, void*>> m_items;
    int m_selected = -1;
};

TEST(SerialPortList, FillComboListsMappedPortsAndSelectsTheConfiguredOne)
{
    TempAppFolder app;
    PtyPeer a, b;
    app.MapPort(41, a.SlavePath());
    app.MapPort(42, b.SlavePath());
    app.MapPort(43, app.Path() + "/missing");
    ListBox box;
    CSerialPipeConfig config(42);
    ASSERT_TRUE(CSerialPipe::FillCombo(box, config));
    int at41 = -1, at42 = -1;
    // Searches by address and not by position, because the machine may list ports of its own
    // besides the mapped ones. Port 43 must be left out, as its device is missing.
    for (int i = 0; i < box.GetCount(); ++i) {
        const auto* address = static_cast<CPipeAddress*>(box.GetItemDataPtr(i));
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(address->m_name, box.m_items[static_cast<size_t>(i)].first);
        if (address->m_address == "41")
            at41 = i;
        if (address->m_address == "42")
            at42 = i;
        EXPECT_NE(address->m_address, "43");
    }
    ASSERT_GE(at41, 0);
    ASSERT_GE(at42, 0);
    EXPECT_EQ(box.m_items[static_cast<size_t>(at42)].first, L"COM42");
    EXPECT_EQ(box.m_selected, at42);

    CSerialPipe::ClearCombo(box);
    // ListBox does not delete item data itself, so a filled box goes through ClearCombo() before
    // it is destroyed, and no item may keep its pointer.
    for (int i = 0; i < box.GetCount(); ++i)
        EXPECT_EQ(box.GetItemDataPtr(i), nullptr);

    ListBox none;
    CSerialPipeConfig unset;
    // An empty address matches no port, so the list is still filled but nothing gets selected.
    unset.GetAddress().m_address.clear();
    ASSERT_TRUE(CSerialPipe::FillCombo(none, unset));
    EXPECT_EQ(none.m_selected, -1);
    CSerialPipe::ClearCombo(none);
}

} // namespace
