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

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

class ServerFreeze {
public:
    explicit ServerFreeze(TestServer& server)
    {
        std::ifstream in(server.ServerDir() + "/mariadbd.pid");
        if (in >> m_pid && m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0)
            m_frozen = true;
        m_stopped = m_frozen && WaitStopped();
    }
    ~ServerFreeze() { Thaw(); }
    ServerFreeze(const ServerFreeze&) = delete;
    ServerFreeze& operator=(const ServerFreeze&) = delete;

    // Every thread of the server has stopped: nothing sent from now on is
    // answered before the thaw.
    bool Ok() const { return m_stopped; }
    void Thaw()
    {
        if (m_frozen)
            ::kill(m_pid, SIGCONT);
        m_frozen = m_stopped = false;
    }

private:
    // The signal only starts the stop: a server thread woken meanwhile (by
    // a statement arriving) may still answer until the thread that takes
    // the signal has stopped them all, which on a busy machine takes a while.
    bool WaitStopped() const
    {
        namespace fs = std::filesystem;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const fs::path tasks = "/proc/" + std::to_string(m_pid) + "/task";
        for (;;) {
            bool all = true;
            std::error_code ec;
            for (fs::directory_iterator it(tasks, ec), last; !ec && it != last; it.increment(ec)) {
                const char state = TestServer::State((it->path() / "stat").string());
                if (state != 'T' && state != '\0' && state != 'Z' && state != 'X')
                    all = false;
            }
            if (ec)
                return false;
            if (all)
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    int m_pid = 0;
    bool m_frozen = false;
    bool m_stopped = false;
};
