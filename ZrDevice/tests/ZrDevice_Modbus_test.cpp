/*
 * Checks the shared Modbus base class through a small subclass: the conversion of register bytes,
 * the expected answer lengths, and what happens without a working connection. Pseudo-terminal
 * pairs stand in for serial ports, so a test can see whether bytes were sent and can offer a port
 * that opens but never answers.
 */
#include "ZrDevice/ModBusDevice/ZrDevice_Modbus.h"

#include <gtest/gtest.h>

#include <poll.h>

#include "testing/kit/PtyPair.h"
#include "testing/kit/TempAppFolder.h"

namespace {

// Exposes the protected register access.
class Device : public ZrDevice_Modbus {
public:
    using ZrDevice_Modbus::GetFloat;
    using ZrDevice_Modbus::GetInt;
    using ZrDevice_Modbus::GetInt_04;
    using ZrDevice_Modbus::GetInts_04;
    using ZrDevice_Modbus::GetStr_03;
    using ZrDevice_Modbus::SetBit;
    using ZrDevice_Modbus::SetFloat;
    using ZrDevice_Modbus::SetInt;
    using ZrDevice_Modbus::SetInts;
    // Supplies the connection check with a read of register 1700 by function 04; the value is
    // dropped, since an answer is all that matters.
    bool CheckConn() override
    {
        int v = 0;
        return GetInt_04(1700, v, true);
    }
};

bool Readable(int fd)
{
    // Waits up to 100 ms, so bytes that arrive a little late are still noticed.
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 100) > 0;
}

TEST(ZrDevice_Modbus, ConvertsRegisterBytes)
{
    EXPECT_EQ(ZrDevice_Modbus::GetValue(0x12, 0x34), 4660);
    EXPECT_EQ(ZrDevice_Modbus::GetValue(0xFF, 0xFF), 65535);
    struct Case { int a, b, c, d; float value; };
    // The lowest byte comes first: 00 00 80 3F is 0x3F800000, which is 1.0, and 00 00 20 40 is
    // 0x40200000, 2.5. An argument above 255 counts with its low byte, so 0x100 acts as 0.
    const Case cases[] = {{0x00, 0x00, 0x80, 0x3F, 1.0f}, {0x00, 0x00, 0x20, 0x40, 2.5f},
                          {0x100, 0x00, 0x80, 0x3F, 1.0f}, {0x00, 0x00, 0x80, 0xBF, -1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ZrDevice_Modbus::GetValue_Float(c.a, c.b, c.c, c.d), c.value) << c.a << c.d;
}

TEST(ZrDevice_Modbus, AnswerLengthsOfReads)
{
    Device d;
    // Five fixed bytes (address, function, byte count and a two-byte checksum) plus two for each
    // register: 5 + 2 = 7 and 5 + 24 = 29.
    EXPECT_EQ(d.GetReadReturnCount(1), 7);
    EXPECT_EQ(d.GetReadReturnCount(12), 29);
}

TEST(ZrDevice_Modbus, NothingIsSentBeforeAConnection)
{
    TempAppFolder app;
    app.LinkRuntimeLibraries();
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    app.MapPort(4, pty.SlavePath());
    Device d;
    // The starting values are checked again at the end, to show that a failed read leaves its
    // output untouched.
    int i = 7;
    float f = 7;
    std::string s = "x";
    unsigned short values[2] = {1, 2};
    unsigned char frame[32] = {};
    EXPECT_FALSE(d.SetInt(1000, 1));
    EXPECT_FALSE(d.SetInts(1600, 2, values));
    EXPECT_FALSE(d.SetBit(1, 1));
    EXPECT_FALSE(d.SetFloat(1, 1.0f));
    EXPECT_FALSE(d.GetInt(1, i));
    EXPECT_FALSE(d.GetInt_04(1, i, true));
    EXPECT_FALSE(d.GetInts_04(1, 2, frame));
    EXPECT_FALSE(d.GetFloat(1, f));
    EXPECT_FALSE(d.GetStr_03(1, s));
    EXPECT_EQ(i, 7);
    EXPECT_EQ(f, 7);
    EXPECT_EQ(s, "x");
    EXPECT_FALSE(Readable(pty.Master()));
}

TEST(ZrDevice_Modbus, ConnectionResults)
{
    TempAppFolder app;
    app.LinkRuntimeLibraries();
    PtyPair silent;
    ASSERT_TRUE(silent.Ok());
    app.MapPort(5, silent.SlavePath());
    app.MapPort(6, app.Path() + "/no-such-device");
    Device d;
    d.SetTimeOut(200);
    // A port that cannot be opened.
    EXPECT_EQ(d.ConnComm(6, 1, 115200, 8, 1, 'N'), -1);
    EXPECT_FALSE(d.IsConnected());
    // A port that opens but whose instrument stays silent is closed again.
    EXPECT_EQ(d.ConnComm(5, 1, 115200, 8, 1, 'N'), 0);
    EXPECT_FALSE(d.IsConnected());
    EXPECT_FALSE(d.GetModbus().isOpen);
    // Closing a port that is already closed still counts as success.
    EXPECT_TRUE(d.CloseComm());
}

} // namespace
