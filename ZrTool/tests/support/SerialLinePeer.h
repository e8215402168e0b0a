#pragma once
// The far end of a serial line for tests: a pseudo-terminal pair whose
// slave side the code under test opens by path, while the test reads and
// writes the master side itself (testing/kit/PipePeer.h has peers that
// answer on a thread of their own).
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "testing/kit/ByteText.h"
#include "testing/kit/PtyPair.h"

class SerialLinePeer {
public:
    SerialLinePeer() = default;
    ~SerialLinePeer() { Join(); }
    SerialLinePeer(const SerialLinePeer&) = delete;
    SerialLinePeer& operator=(const SerialLinePeer&) = delete;

    bool Ok() const { return m_pty.Ok(); }
    const std::string& SlavePath() const { return m_pty.SlavePath(); }
    int Master() const { return m_pty.Master(); }
    int Slave() const { return m_pty.Slave(); }

    // Up to n bytes that reach the master within ms milliseconds.
    Bytes Read(size_t n, int ms = 10000) const
    {
        Bytes out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (out.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                break;
            pollfd p{m_pty.Master(), POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0)
                break;
            unsigned char buffer[512];
            const ssize_t got = read(m_pty.Master(), buffer, std::min(sizeof buffer, n - out.size()));
            if (got <= 0)
                break;
            out.insert(out.end(), buffer, buffer + got);
        }
        return out;
    }

    void Write(const Bytes& bytes) const
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = write(m_pty.Master(), bytes.data() + sent, bytes.size() - sent);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

    // Bytes waiting in the slave side's input, not yet read by the port.
    int PendingAtSlave() const
    {
        int n = 0;
        ioctl(m_pty.Slave(), FIONREAD, &n);
        return n;
    }

    // On a thread of its own: read a request of n bytes, then act on it
    // (act usually writes an answer).
    void Serve(size_t n, std::function<void(const Bytes&)> act)
    {
        Join();
        m_thread = std::thread([this, n, act] {
            m_request = Read(n);
            if (act)
                act(m_request);
        });
    }

    // Waits for the served request and gives it.
    Bytes Request()
    {
        Join();
        return m_request;
    }

private:
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    PtyPair m_pty;
    std::thread m_thread;
    Bytes m_request;
};
