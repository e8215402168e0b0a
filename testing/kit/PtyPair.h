#pragma once
// A raw pseudo-terminal pair: the code under test opens the slave side by
// path, the test (or a peer thread) reads and writes the master side.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

class PtyPair {
public:
    PtyPair()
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
    ~PtyPair()
    {
        if (m_master >= 0)
            close(m_master);
        if (m_slave >= 0)
            close(m_slave);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return m_master >= 0 && !m_path.empty(); }
    const std::string& SlavePath() const { return m_path; }
    int Master() const { return m_master; }
    int Slave() const { return m_slave; }
    // Hands the master side over to the caller, who closes it.
    int ReleaseMaster()
    {
        const int fd = m_master;
        m_master = -1;
        return fd;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};
