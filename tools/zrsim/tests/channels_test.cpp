// The simulator through the system's own channels: serial (pty), TCP and
// UDP channels with the no-thread proxy and the Modbus request builder,
// the path the device models take.
#include "ZrPipe/CPipeProtocol.h"
#include "ZrPipe/CPipeProxyNoThread.h"
#include "ZrPipe/CProtocolCommand.h"
#include "ZrPipe/CSerialPipe.h"
#include "ZrPipe/CTCPPipe.h"
#include "ZrPipe/CUDPPipe.h"
#include "testing/kit/ByteText.h"
#include "testing/kit/ModbusCrc.h"
#include "testing/kit/TempAppFolder.h"
#include "testing/sim/SimFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Whole RTU answers only: length from the function, CRC checked.
class RtuAnswers : public CPipeProtocol {
public:
    // Moves frame past any bytes before the first 0x01, the slave address, and sets frameLen once
    // the answer is complete. Returning false means that more bytes are needed, which is how an
    // answer in pieces gets put together.
    bool FindFrame(unsigned char*, int, unsigned char*& frame, int receivedLen, int& frameLen) override
    {
        int skip = 0;
        while (skip < receivedLen && frame[skip] != 0x01)
            ++skip;
        frame += skip;
        receivedLen -= skip;
        // The third byte must be there before the length can be worked out, because a read answer
        // keeps its byte count in it.
        if (receivedLen < 3)
            return false;
        const unsigned char fn = frame[1];
        // An exception takes 5 bytes and a write echo 8. A read adds its data to 5 bytes of
        // address, function, count and CRC: three registers give 5 + 6 = 11.
        const int need = (fn & 0x80) ? 5 : (fn == 3 || fn == 4) ? 5 + frame[2] : 8;
        if (receivedLen < need)
            return false;
        frameLen = need;
        return true;
    }
    // Masking the top bit lets an exception match its request, 0x86 for function 0x06. The CRC
    // travels low byte first.
    bool IsItAnswer(unsigned char* request, int, unsigned char* frame, int frameLen) override
    {
        const unsigned crc = Crc16(frame, static_cast<size_t>(frameLen - 2));
        return (frame[1] & 0x7F) == request[1] && frame[frameLen - 2] == (crc & 0xFF)
               && frame[frameLen - 1] == (crc >> 8);
    }
};

class Command : public CProtocolCommand {
public:
    explicit Command(CPipeProxy* proxy) : m_proxy(proxy) {}
    bool Read04(int start, int count)
    {
        // Eight bytes hold the whole request: address, function, two 16-bit fields and the CRC.
        unsigned char f[8];
        return Send(f, GetFormat().ReadWords_04(start, count, f));
    }
    bool Write06(int reg, int value)
    {
        unsigned char f[8];
        return Send(f, GetFormat().WriteWord_06(reg, value, f));
    }
    // Copies the answer out, so the result does not depend on the command's buffer later; with no
    // answer it is empty.
    Bytes Answer()
    {
        int n = 0;
        unsigned char* a = GetAnswerBuffer(n);
        return a ? Bytes(a, a + n) : Bytes{};
    }

protected:
    CPipeProxy* GetPipeProxy(int) override { return m_proxy; }

private:
    bool Send(unsigned char* f, int n)
    {
        ClearSendBuffer();
        Append(f, n);
        return SendCommand(0, 5000);
    }
    CPipeProxy* m_proxy;
};

enum class Channel { Serial, Tcp, Udp };

// Each test body runs once per channel against the same kind of module, so the expected bytes may
// not depend on the transport.
class ZrSimChannels : public SimFixture, public ::testing::WithParamInterface<Channel> {
protected:
    void SetUp() override
    {
        // One module is served on all three transports at once, and the parameter then picks the
        // one the proxy uses.
        StartSim(R"({"modules": [{"id": "vq", "model": "VQ7",
                     "transports": [{"pty": ""}, {"tcp": 0}, {"udp": 0}]}]})");
        CPipe* pipe = nullptr;
        switch (GetParam()) {
        case Channel::Serial: {
            MapPort("vq", 11);
            auto* p = new CSerialPipe;
            CSerialPipeConfig c = SerialConfig("vq");
            p->SetConfig(&c);
            pipe = p;
            break;
        }
        case Channel::Tcp: {
            auto* p = new CTCPPipe;
            CTCPPipeConfig c = TcpConfig("vq");
            p->SetConfig(&c);
            pipe = p;
            break;
        }
        case Channel::Udp: {
            auto* p = new CUDPPipe;
            CUDPPipeConfig c = UdpConfig("vq");
            p->SetConfig(&c);
            pipe = p;
            break;
        }
        }
        m_proxy.SetPipe(pipe);
        m_proxy.SetPipeProtocol(new RtuAnswers);
        m_proxy.GetPipeProtocol()->SetPipeProxy(&m_proxy);
        m_proxy.SetPipeIndex(0);
        m_proxy.Open();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can take an open
        // channel for granted.
        ASSERT_TRUE(m_proxy.IsOpen());
    }
    void TearDown() override
    {
        // The channel is closed while the simulator still runs, before the base class tears down.
        m_proxy.Close();
        SimFixture::TearDown();
    }

    TempAppFolder m_app;
    CPipeProxyNoThread m_proxy;
};

TEST_P(ZrSimChannels, ReadsAndWrites)
{
    Command cmd(&m_proxy);
    ASSERT_TRUE(cmd.Read04(4000, 3));
    EXPECT_EQ(HexOf(cmd.Answer()), HexOf(WithCrc(BytesOf("01 04 06 00 0E 00 01 00 00"))));
    ASSERT_TRUE(cmd.Write06(5501, 1));
    ASSERT_TRUE(cmd.Write06(5082, 1000));
    // The write echo names register 5082 (13 DA) and value 1000 (03 E8), then the CRC.
    EXPECT_EQ(HexOf(cmd.Answer()), "01 06 13 DA 03 E8 AC 0B");
    SimOk("advance 30");
    // After 30 s the first register has reached the 1000 written to 5082. Five registers make 3 +
    // 10 + 2 = 15 bytes, with the first value in bytes 3 and 4, high byte first.
    ASSERT_TRUE(cmd.Read04(6107, 5));
    const Bytes a = cmd.Answer();
    ASSERT_EQ(a.size(), 15u);
    EXPECT_EQ(a[3] << 8 | a[4], 1000);
    // A refused write comes back as an exception frame at once.
    ASSERT_TRUE(cmd.Write06(5300, 0));
    // 86 is function 06 with the top bit set, and 03 is the code for a refused value.
    EXPECT_EQ(HexOf(cmd.Answer()), HexOf(WithCrc(BytesOf("01 86 03"))));
    // The simulator saw exactly these frames.
    const auto frames = Frames("vq");
    // Five requests and their five answers; commands on the control socket add none. Index 2 is
    // therefore the second request, the write of 1 to 5501 (15 7D).
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_EQ(frames[2].hex, "0106157D0001DC1E");
}

TEST_P(ZrSimChannels, AnswerInPiecesAndGarbageStillGiveTheFrame)
{
    Command cmd(&m_proxy);
    for (const char* fault : {"split=30 count=1", "garbage count=1"}) {
        SimOk(std::string("fault vq ") + fault);
        if (GetParam() == Channel::Udp && std::string(fault).rfind("split", 0) == 0) {
            // The unused split has to be removed here, or it would still be pending when the
            // garbage case runs.
            SimOk("clear vq"); // a datagram is one piece
            continue;
        }
        ASSERT_TRUE(cmd.Read04(4000, 3)) << fault;
        EXPECT_EQ(HexOf(cmd.Answer()), HexOf(WithCrc(BytesOf("01 04 06 00 0E 00 01 00 00")))) << fault;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ZrSimChannels, ::testing::Values(Channel::Serial, Channel::Tcp, Channel::Udp),
                         [](const auto& info) {
                             return info.param == Channel::Serial ? "Serial"
                                    : info.param == Channel::Tcp  ? "Tcp"
                                                                  : "Udp";
                         });

} // namespace
