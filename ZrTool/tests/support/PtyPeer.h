#pragma once
// The far end of a serial line for tests: a pseudo-terminal pair whose
// slave side the code under test opens by path, while the test reads and
// writes the master side.
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "ZrTool/tests/support/ByteText.h"

class PtyPeer {
public:
    PtyPeer()
    {
        char name[128] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0) {
            m_path = name;
            termios tio{};
            tcgetattr(m_slave, &tio);
            cfmakeraw(&tio);
            tcsetattr(m_slave, TCSANOW, &tio);
        }
    }
    ~PtyPeer()
    {
        Join();
        if (m_master >= 0)
            close(m_master);
        if (m_slave >= 0)
            close(m_slave);
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool Ok() const { return m_master >= 0 && !m_path.empty(); }
    const std::string& SlavePath() const { return m_path; }
    int Master() const { return m_master; }
    int Slave() const { return m_slave; }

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
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0)
                break;
            unsigned char buffer[512];
            const ssize_t got = read(m_master, buffer, std::min(sizeof buffer, n - out.size()));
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
            const ssize_t n = write(m_master, bytes.data() + sent, bytes.size() - sent);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

    // Bytes waiting in the slave side's input, not yet read by the port.
    int PendingAtSlave() const
    {
        int n = 0;
        ioctl(m_slave, FIONREAD, &n);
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

    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    std::thread m_thread;
    Bytes m_request;
};
