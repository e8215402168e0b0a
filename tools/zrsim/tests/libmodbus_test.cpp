// A third opinion on the simulator's frames: libmodbus as the master, over
// a pty and, through a relay, over TCP.
#include "support/SimLink.h"
#include "testing/kit/PtyPair.h"
#include "testing/sim/SimFixture.h"

#include <modbus.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace {

// The module "vq" offers both a pty and a TCP port, so both tests can send it the same requests.
const char* kScenario = R"({
  "modules": [
    {"id": "vq", "model": "VQ5", "transports": [{"pty": ""}, {"tcp": 0}]},
    {"id": "eg", "model": "EluentExt", "transports": [{"pty": ""}]}
  ]
})";

// Copies bytes both ways between a pty master and a TCP connection, so a
// serial master reaches the simulator's TCP port.
class Relay {
public:
    // The thread starts in the body, when the link and the stop flag it uses are already built.
    Relay(int ptyMaster, int port) : m_pty(ptyMaster), m_tcp(LinkKind::Tcp, "", port)
    {
        m_thread = std::thread([this] { Run(); });
    }
    // The join has to come before the members go: the thread still uses the link, and destroying a
    // joinable std::thread ends the program.
    ~Relay()
    {
        m_stop = true;
        m_thread.join();
    }
    bool Ok() const { return m_tcp.Ok(); }

private:
    void Run()
    {
        while (!m_stop) {
            pollfd p[2] = {{m_pty, POLLIN, 0}, {m_tcp.Fd(), POLLIN, 0}};
            // The 50 ms timeout lets the loop look at m_stop even when no bytes arrive, which
            // bounds the wait in the destructor.
            if (poll(p, 2, 50) <= 0)
                continue;
            unsigned char buf[512];
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & POLLIN))
                    continue;
                const ssize_t n = read(p[i].fd, buf, sizeof buf);
                // The other index is the opposite end: bytes read from 0 go to 1 and the reverse.
                if (n > 0)
                    (void)!write(p[1 - i].fd, buf, static_cast<size_t>(n));
            }
        }
    }
    int m_pty;
    SimLink m_tcp;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class ZrSimLibmodbus : public SimFixture {
protected:
    // The caller must close and free the context. The checks are EXPECT because gtest's ASSERT
    // cannot be used in a function that returns a value.
    modbus_t* Master(const std::string& path)
    {
        modbus_t* ctx = modbus_new_rtu(path.c_str(), 115200, 'N', 8, 1);
        EXPECT_NE(ctx, nullptr);
        modbus_set_slave(ctx, 1);
        modbus_set_response_timeout(ctx, 10, 0);
        EXPECT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
        return ctx;
    }
    // Runs unchanged over both transports. A failed ASSERT leaves just this function, so the
    // caller still closes its context.
    void Requests(modbus_t* ctx)
    {
        uint16_t r[8] = {};
        ASSERT_EQ(modbus_read_input_registers(ctx, 4000, 3, r), 3) << modbus_strerror(errno);
        EXPECT_EQ(r[0], 9);
        EXPECT_EQ(r[1], 1);
        EXPECT_EQ(modbus_write_register(ctx, 5501, 1), 1);
        EXPECT_EQ(modbus_write_register(ctx, 5082, 1200), 1);
        // Function 03 reads the same table as 04.
        ASSERT_EQ(modbus_read_registers(ctx, 6107, 2, r), 2);
        // The second register, 6108, shows the set point at once, without advancing the clock.
        EXPECT_EQ(r[1], 1200);
        // Suppressor and built-in eluent generator share 5503.
        EXPECT_EQ(modbus_write_register(ctx, 5503, 5), 1);
        EXPECT_EQ(modbus_write_register(ctx, 5118, 123), 1);
        ASSERT_EQ(modbus_read_input_registers(ctx, 6200, 9, r), 9);
        EXPECT_EQ(r[2], 5);
        // libmodbus returns -1 for an exception and puts its code in errno: an unknown address
        // gives EMBXILADD, a refused value EMBXILVAL.
        EXPECT_EQ(modbus_read_input_registers(ctx, 16, 1, r), -1);
        EXPECT_EQ(errno, EMBXILADD);
        EXPECT_EQ(modbus_write_register(ctx, 5300, 0), -1);
        EXPECT_EQ(errno, EMBXILVAL);
    }
};

TEST_F(ZrSimLibmodbus, AgreesOverAPty)
{
    StartSim(kScenario);
    modbus_t* ctx = Master(SimModule("vq").pty);
    Requests(ctx);
    modbus_close(ctx);
    modbus_free(ctx);

    // The gradient block of the external eluent generator, in one FC16.
    ctx = Master(SimModule("eg").pty);
    // The five values given are followed by sixteen zeros, so the write covers 7501 to 7521 in one
    // request.
    const uint16_t block[21] = {2, 0, 100, 100, 300};
    EXPECT_EQ(modbus_write_registers(ctx, 7501, 21, block), 21);
    const uint16_t tooMany[1] = {11};
    EXPECT_EQ(modbus_write_registers(ctx, 7501, 1, tooMany), -1);
    EXPECT_EQ(errno, EMBXILVAL);
    modbus_close(ctx);
    modbus_free(ctx);
}

TEST_F(ZrSimLibmodbus, AgreesOverTcp)
{
    StartSim(kScenario);
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    // Declared after the pty pair, so it is destroyed first and its thread has ended before the
    // pair goes away. The bytes pass unaltered, which means that RTU frames with their CRC travel
    // over TCP.
    Relay relay(pty.Master(), SimModule("vq").tcp);
    ASSERT_TRUE(relay.Ok());
    modbus_t* ctx = Master(pty.SlavePath());
    Requests(ctx);
    modbus_close(ctx);
    modbus_free(ctx);
}

} // namespace
