// Round trips per second of a Modbus 04 read through CPipeProxyNoThread over
// a pseudo-terminal and over TCP loopback, against a bare write/read loop on
// the same kind of pair (the reference).
#include "ZrPipe/CPipeProtocol.h"
#include "ZrPipe/CPipeProxyNoThread.h"
#include "ZrPipe/CProtocolCommand.h"
#include "ZrPipe/CSerialPipe.h"
#include "ZrPipe/CTCPPipe.h"
#include "testing/kit/ModbusCrc.h"
#include "testing/kit/PtyPair.h"
#include "testing/kit/TempAppFolder.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both loops ask for this many registers, so a full answer is 5 + 2 * 12 = 29 bytes. The answer
// holds its byte count (here 24) in a single byte, which limits this value to 127.
constexpr int kRegisters = 12;

// Echoes the request's first two bytes, then gives twice the register count taken from byte 5,
// then 0x12 and the register's index for each register. For 12 registers that makes 3 + 24 bytes
// before the CRC. The caller must pass at least 6 readable bytes.
std::vector<unsigned char> Answer(const unsigned char* request)
{
    std::vector<unsigned char> a = {request[0], request[1], static_cast<unsigned char>(2 * request[5])};
    for (int i = 0; i < request[5]; ++i) {
        a.push_back(0x12);
        a.push_back(static_cast<unsigned char>(i));
    }
    return WithCrc(a);
}

// The instrument: answers every 8-byte 04 request on fd until stopped.
class Instrument {
public:
    // The wake pipe has to exist before the thread starts, because Run polls its read end from the
    // first pass. The descriptor fd stays the caller's: it is not closed here and must stay open
    // until this object is gone.
    explicit Instrument(int fd) : m_fd(fd)
    {
        if (pipe(m_wake) != 0)
            std::abort();
        m_thread = std::thread([this] { Run(); });
    }
    // Run waits in poll without a timeout, so the byte written here is what gets it out of an idle
    // wait. The join comes before the closes, otherwise the thread could still be polling
    // descriptors that are already closed.
    ~Instrument()
    {
        (void)!write(m_wake[1], "x", 1);
        m_thread.join();
        close(m_wake[0]);
        close(m_wake[1]);
    }

private:
    void Run()
    {
        std::vector<unsigned char> held;
        for (;;) {
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0)
                continue;
            // Tested before the data, so a stop wins even when another request is waiting.
            if (fds[1].revents)
                return;
            unsigned char buf[512];
            const ssize_t n = read(m_fd, buf, sizeof buf);
            if (n <= 0)
                return;
            held.insert(held.end(), buf, buf + n);
            // Reads on a stream need not match requests: one may bring half a request or several.
            // With 12 bytes held, one request is answered and 4 bytes wait for the next read.
            while (held.size() >= 8) {
                const auto a = Answer(held.data());
                held.erase(held.begin(), held.begin() + 8);
                size_t done = 0;
                // write may take only part of the answer, so the rest is sent from where it
                // stopped.
                while (done < a.size()) {
                    const ssize_t w = write(m_fd, a.data() + done, a.size() - done);
                    if (w <= 0)
                        return;
                    done += static_cast<size_t>(w);
                }
            }
        }
    }

    int m_fd;
    int m_wake[2];
    std::thread m_thread;
};

class ModbusProtocol : public CPipeProtocol {
public:
    bool FindFrame(unsigned char*, int, unsigned char*& frame, int receivedLen, int& frameLen) override
    {
        // The first test keeps frame[2], the byte count, from being read before it has arrived. A
        // count of 24 makes the frame complete at 29 bytes: three leading bytes, the data and two
        // CRC bytes.
        if (receivedLen < 3 || receivedLen < 5 + frame[2])
            return false;
        frameLen = 5 + frame[2];
        return true;
    }
};

class Read04 : public CProtocolCommand {
public:
    explicit Read04(CPipeProxy* proxy) : m_proxy(proxy) {}
    bool Run()
    {
        unsigned char frame[8];
        const int len = m_format.ReadWords_04(6000, kRegisters, frame);
        // One Read04 serves all the iterations, so the last request is cleared before the new one
        // is appended.
        ClearSendBuffer();
        Append(frame, len);
        return SendCommand(0, 5000) && GetAnswerBufferLen() == 5 + 2 * kRegisters;
    }

protected:
    CPipeProxy* GetPipeProxy(int) override { return m_proxy; }

private:
    CPipeProxy* m_proxy;
};

struct TcpPair {
    // The port is left at 0, so the system picks a free one and getsockname tells which. The
    // socket already listens when the constructor returns, so a client can connect first and
    // Accept can follow on the same thread.
    TcpPair()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener, 1);
        socklen_t len = sizeof addr;
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    int Accept()
    {
        server = accept(listener, nullptr, nullptr);
        // Without TCP_NODELAY, small answers could be held back to be merged, and the delay would
        // be counted as part of the round trip.
        int one = 1;
        setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return server;
    }
    ~TcpPair()
    {
        if (server >= 0)
            close(server);
        close(listener);
    }
    int listener = -1, server = -1, port = 0;
};

// The reference: write the request and read the whole answer, no proxy.
void BareLoop(benchmark::State& state, int fd)
{
    // 0x1770 is 6000, the start address Read04 uses too. The last two bytes are filled in below
    // with the CRC, low byte first.
    unsigned char request[8] = {0x01, 0x04, 0x17, 0x70, 0x00, kRegisters};
    const unsigned crc = Crc16(request, 6);
    request[6] = static_cast<unsigned char>(crc & 0xFF);
    request[7] = static_cast<unsigned char>(crc >> 8);
    const size_t expected = 5 + 2 * kRegisters;
    unsigned char buf[256];
    for (auto _ : state) {
        if (write(fd, request, 8) != 8) {
            state.SkipWithError("write failed");
            break;
        }
        size_t got = 0;
        // The answer may come in pieces, so reading goes on until 29 bytes are in. A timeout of 5
        // s, a closed peer or an error leaves got short, which the check after the loop reports.
        while (got < expected) {
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, 5000) <= 0)
                break;
            const ssize_t n = read(fd, buf + got, sizeof buf - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        if (got != expected) {
            state.SkipWithError("short answer");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void ProxyLoop(benchmark::State& state, CPipeProxyNoThread& proxy)
{
    Read04 cmd(&proxy);
    for (auto _ : state) {
        if (!cmd.Run()) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BareRead04_Pty(benchmark::State& state)
{
    PtyPair pty;
    if (!pty.Ok()) {
        state.SkipWithError("openpty failed");
        return;
    }
    // Declared after pty, so its thread is joined before the pair is destroyed.
    Instrument instrument(pty.Master());
    BareLoop(state, pty.Slave());
}

void BM_ProxyRead04_Pty(benchmark::State& state)
{
    TempAppFolder app("zrpipe-bench");
    PtyPair pty;
    if (!pty.Ok()) {
        state.SkipWithError("openpty failed");
        return;
    }
    // The number 5 links this mapping to the serial configuration below, and the two must stay
    // equal.
    app.MapPort(5, pty.SlavePath());
    Instrument instrument(pty.Master());
    CPipeProxyNoThread proxy(0);
    auto* pipe = new CSerialPipe;
    CSerialPipeConfig config(5, 115200);
    pipe->SetConfig(&config);
    proxy.SetPipe(pipe);
    proxy.SetPipeProtocol(new ModbusProtocol);
    proxy.Open();
    if (!proxy.IsOpen()) {
        state.SkipWithError("open failed");
        return;
    }
    ProxyLoop(state, proxy);
    proxy.Close();
}

void BM_BareRead04_Tcp(benchmark::State& state)
{
    TcpPair pair;
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(pair.port));
    connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    {
        Instrument instrument(pair.Accept());
        BareLoop(state, client);
        // The instrument's read then returns 0 and its thread ends; the closing brace joins it
        // before the client socket is closed.
        shutdown(client, SHUT_RDWR);
    }
    close(client);
}

void BM_ProxyRead04_Tcp(benchmark::State& state)
{
    TempAppFolder app("zrpipe-bench");
    TcpPair pair;
    CPipeProxyNoThread proxy(0);
    auto* pipe = new CTCPPipe;
    CTCPPipeConfig config;
    config.m_ip.ScanNoPortA("127.0.0.1");
    config.m_ip.SetPort2(static_cast<unsigned short>(pair.port));
    pipe->SetConfig(&config);
    proxy.SetPipe(pipe);
    proxy.SetPipeProtocol(new ModbusProtocol);
    proxy.Open();
    if (!proxy.IsOpen()) {
        state.SkipWithError("open failed");
        return;
    }
    {
        // The proxy's connection is already waiting in the listen queue, so accept picks it up
        // here. The instrument must be running before the first exchange and outlasts the proxy's
        // Close.
        Instrument instrument(pair.Accept());
        ProxyLoop(state, proxy);
        proxy.Close();
    }
}

} // namespace

// Real time is used for all four because the answer is made on another thread while this one
// sleeps; this thread's CPU time would leave most of the round trip out.
BENCHMARK(BM_BareRead04_Pty)->UseRealTime();
BENCHMARK(BM_ProxyRead04_Pty)->UseRealTime();
BENCHMARK(BM_BareRead04_Tcp)->UseRealTime();
BENCHMARK(BM_ProxyRead04_Tcp)->UseRealTime();

BENCHMARK_MAIN();
