#pragma once
// A TestServer frozen (SIGSTOP): it keeps its connections and accepts new
// ones but answers nothing until thawed (SIGCONT). The destructor thaws, so
// no stopped server is left behind whatever the test did.
//
//   ServerFreeze frozen(server);
//   ASSERT_TRUE(frozen.Ok());
//   ... statements time out ...
//   frozen.Thaw();
#include "testing/TestServer.h"

#include <csignal>
#include <fstream>

class ServerFreeze {
public:
    explicit ServerFreeze(TestServer& server)
    {
        std::ifstream in(server.ServerDir() + "/mariadbd.pid");
        if (in >> m_pid && m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0)
            m_frozen = true;
    }
    ~ServerFreeze() { Thaw(); }
    ServerFreeze(const ServerFreeze&) = delete;
    ServerFreeze& operator=(const ServerFreeze&) = delete;

    bool Ok() const { return m_frozen; }
    void Thaw()
    {
        if (m_frozen)
            ::kill(m_pid, SIGCONT);
        m_frozen = false;
    }

private:
    int m_pid = 0;
    bool m_frozen = false;
};
