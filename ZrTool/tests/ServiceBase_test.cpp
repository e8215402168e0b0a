// The service skeleton: its status machine as reported over a real notify
// socket, the control dispatch and the unit file it installs.
#include "ZrTool/service/ServiceBase.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/tests/support/LogText.h"
#include "testing/kit/FileText.h"
#include "testing/kit/ScratchDir.h"
#include "testing/kit/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A datagram socket standing in for systemd's notify socket; sets
// NOTIFY_SOCKET while it lives.
class NotifySocket {
public:
    // Must be constructed before the service under test, whose m_statusHandle is already decided
    // when its constructor returns. The variable is set only after bind, so the path it names is
    // ready to receive.
    NotifySocket()
    {
        m_path = m_dir.File("notify");
        m_fd = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // snprintf cuts a path that does not fit sun_path (108 bytes on Linux), so the scratch
        // folder's path has to stay short.
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", m_path.c_str());
        bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        setenv("NOTIFY_SOCKET", m_path.c_str(), 1);
    }
    ~NotifySocket()
    {
        unsetenv("NOTIFY_SOCKET");
        close(m_fd);
    }
    // Every datagram that has arrived, in order.
    std::vector<std::string> Take()
    {
        std::vector<std::string> got;
        char buf[4096];
        ssize_t n;
        // MSG_DONTWAIT makes recv fail at once when the queue is empty, which ends the loop.
        // Nothing waits for late reports, so call this after the reporting call has returned.
        // Datagrams keep their borders: one entry is one report, and what was taken does not show
        // up again.
        while ((n = recv(m_fd, buf, sizeof buf, MSG_DONTWAIT)) > 0)
            got.emplace_back(buf, static_cast<std::size_t>(n));
        return got;
    }
    const std::string& Dir() const { return m_dir.Path(); }

private:
    // Declared first, so the folder exists before the constructor body asks it for the socket's
    // path.
    ScratchDir m_dir{"zrservice-test"};
    std::string m_path;
    int m_fd = -1;
};

// Counts passes of the worker loop.
class CountingService : public ServiceBase {
public:
    // The worker thread calls LoopFun and touches passes, so it has to end while this derived part
    // still exists; the base destructor would be too late.
    ~CountingService() override { Stop(); }
    // Atomic because the worker increments it while the test reads it.
    std::atomic<int> passes{0};

protected:
    void LoopFun() override
    {
        ++passes;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

} // namespace

TEST(ServiceBase, StartsWithTheDocumentedStatus)
{
    ServiceBase s;
    EXPECT_EQ(s.m_status.dwServiceType, SERVICE_WIN32_OWN_PROCESS);
    // 0 is none of the SERVICE_ states: nothing has been reported yet.
    EXPECT_EQ(s.m_status.dwCurrentState, 0u);
    EXPECT_EQ(s.m_status.dwControlsAccepted, 1u);
    EXPECT_EQ(s.m_status.dwCheckPoint, 0u);
    EXPECT_EQ(s.m_status.dwWaitHint, 0u);
    EXPECT_EQ(s.m_serviceName, "ServiceBase");
    EXPECT_EQ(s.m_displayName, "ServiceBase");
    EXPECT_EQ(s.m_service, nullptr);
}

TEST(ServiceBase, ControlsMoveTheStateAndAreReported)
{
    NotifySocket sock;
    struct Case {
        DWORD control;
        DWORD state;
        DWORD checkPoint;
        std::vector<std::string> sent;
    };
    // The default wait hint of 5000 milliseconds, given to systemd in microseconds.
    const std::string ext = "\nEXTEND_TIMEOUT_USEC=5000000";
    // The cases run in order on one service, each starting from the state the last one left. Pause
    // and continue report twice, the pending state and then the final one. The check point is 0 in
    // a settled state and counts up with each report of a pending one, so asking again after the
    // stop gives 2.
    const Case cases[] = {
        {SERVICE_CONTROL_PAUSE, SERVICE_PAUSED, 0, {"STATUS=Pausing" + ext, "STATUS=Paused"}},
        {SERVICE_CONTROL_INTERROGATE, SERVICE_PAUSED, 0, {"STATUS=Paused"}},
        {SERVICE_CONTROL_CONTINUE, SERVICE_RUNNING, 0, {"STATUS=Continuing" + ext, "READY=1\nSTATUS=Running"}},
        {0x80, SERVICE_RUNNING, 0, {}},  // user-defined controls do nothing
        {SERVICE_CONTROL_STOP, SERVICE_STOP_PENDING, 1, {"STOPPING=1\nSTATUS=Stopping" + ext}},
        {SERVICE_CONTROL_INTERROGATE, SERVICE_STOP_PENDING, 2, {"STOPPING=1\nSTATUS=Stopping" + ext}},
    };
    ServiceBase s;
    ASSERT_NE(s.m_statusHandle, nullptr);
    for (const auto& c : cases) {
        s.Handle(c.control);
        EXPECT_EQ(s.m_status.dwCurrentState, c.state) << "control " << c.control;
        EXPECT_EQ(s.m_status.dwCheckPoint, c.checkPoint) << "control " << c.control;
        // Take() empties the socket, so each case sees just its own datagrams.
        EXPECT_EQ(sock.Take(), c.sent) << "control " << c.control;
    }
    s.Fini();
    EXPECT_EQ(s.m_status.dwCurrentState, SERVICE_STOPPED);
    EXPECT_EQ(s.m_status.dwCheckPoint, 0u);
    EXPECT_EQ(sock.Take(), std::vector<std::string>{"STATUS=Stopped"});
}

TEST(ServiceBase, ShutdownActsExactlyAsStop)
{
    NotifySocket sock;
    ServiceBase stop, shutdown;
    stop.Handle(SERVICE_CONTROL_STOP);
    EXPECT_NE(LogTextOf(ZrTool::GetApplicationPath(), ".INFO.log").find(" ServiceBase:89] 停止服务\n"),
              std::string::npos);
    // Taken before the second service is handled, so the two sets of datagrams stay apart.
    const auto stopSent = sock.Take();
    shutdown.Handle(SERVICE_CONTROL_SHUTDOWN);
    EXPECT_EQ(sock.Take(), stopSent);
    // Compares all fields at once, including those that no datagram shows.
    EXPECT_EQ(std::memcmp(&stop.m_status, &shutdown.m_status, sizeof(SERVICE_STATUS)), 0);
}

TEST(ServiceBase, StartPendingHidesAcceptedControlsAndCountsCheckPoints)
{
    NotifySocket sock;
    ServiceBase s;
    // 3000 milliseconds become 3000000 microseconds in the datagram.
    EXPECT_EQ(s.ReportStatus(SERVICE_START_PENDING, 3000), 0);
    EXPECT_EQ(s.m_status.dwControlsAccepted, 1u);
    EXPECT_EQ(s.m_status.dwCheckPoint, 1u);
    EXPECT_EQ(s.m_status.dwWaitHint, 3000u);
    // State 0 keeps SERVICE_START_PENDING, so the check point rises to 2, and a hint of 0 is
    // replaced by 5000.
    EXPECT_EQ(s.ReportStatus(0, 0), 0);  // no new state, default wait hint
    EXPECT_EQ(s.m_status.dwCheckPoint, 2u);
    EXPECT_EQ(s.m_status.dwWaitHint, 5000u);
    EXPECT_EQ(s.ReportStatus(SERVICE_RUNNING, 0), 0);
    EXPECT_EQ(s.m_status.dwCheckPoint, 0u);
    EXPECT_EQ(sock.Take(), (std::vector<std::string>{"STATUS=Starting\nEXTEND_TIMEOUT_USEC=3000000",
                                                     "STATUS=Starting\nEXTEND_TIMEOUT_USEC=5000000",
                                                     "READY=1\nSTATUS=Running"}));
}

TEST(ServiceBase, WithoutAServiceManagerReportsFailButStatesMove)
{
    // Has to come before the constructor, which then finds no notify socket and leaves the handle
    // null.
    unsetenv("NOTIFY_SOCKET");
    ServiceBase s;
    EXPECT_EQ(s.m_statusHandle, nullptr);
    EXPECT_EQ(s.ReportStatus(SERVICE_RUNNING, 0), -1);
    // The state moves although the report cannot be delivered: a failed report does not hold back
    // the control.
    s.Handle(SERVICE_CONTROL_STOP);
    EXPECT_EQ(s.m_status.dwCurrentState, SERVICE_STOP_PENDING);

    // A notify socket nobody listens on fails too.
    setenv("NOTIFY_SOCKET", "/tmp/zr_nobody_listens_here", 1);
    ServiceBase t;
    EXPECT_EQ(t.ReportStatus(SERVICE_RUNNING, 0), -1);
    // The environment belongs to the whole process; left set, the path would reach services made
    // by later tests.
    unsetenv("NOTIFY_SOCKET");
}

TEST(ServiceBase, PauseAndContinueFollowTheWorkerThread)
{
    NotifySocket sock;
    CountingService s;
    s.ReStart();
    // The worker must have run once before the pause, or the later comparison would say nothing
    // about resuming.
    ASSERT_TRUE(WaitFor([&] { return s.passes.load() > 0; }));
    s.Handle(SERVICE_CONTROL_PAUSE);
    EXPECT_EQ(s.m_status.dwCurrentState, SERVICE_PAUSED);
    const int paused = s.passes.load();
    s.Handle(SERVICE_CONTROL_CONTINUE);
    EXPECT_EQ(s.m_status.dwCurrentState, SERVICE_RUNNING);
    // Two further passes are required, since a single one could have been under way when the count
    // was read.
    EXPECT_TRUE(WaitFor([&] { return s.passes.load() > paused + 1; }));
    s.Handle(SERVICE_CONTROL_STOP);
    // The stop control only brings the state to pending. Stop() ends the worker, and Fini() then
    // reports the stopped state, so this order matters.
    s.Stop();
    s.Fini();
    EXPECT_EQ(s.m_status.dwCurrentState, SERVICE_STOPPED);
}

TEST(ServiceBase, InsertWritesASystemdUnitWithoutThePassword)
{
    NotifySocket sock;  // only for its scratch folder
    ServiceBase s;
    s.m_serviceName = "zr-test";
    s.m_displayName = "Orvel test service";
    // Neither of the two folder levels exists yet; insert has to create both.
    s.m_unitFolder = sock.Dir() + "/units/deeper";
    // A value other than 0, to show that insert writes the tag.
    DWORD tag = 99;
    // Names are separated by a NUL and an empty name ends the list: the written \0 closes
    // "network" and the literal's own terminator is the empty name. A leading '+' marks a load
    // order group, which leaves no trace in the unit.
    const char deps[] = "mariadb\0+Group\0network\0";
    ASSERT_EQ(s.insert(SERVICE_AUTO_START, 1, nullptr, nullptr, &tag, deps, "orvel", "secret-pw", 0xF01FF), 0);
    EXPECT_EQ(tag, 0u);
    const std::string file = s.m_unitFolder + "/zr-test.service";
    ASSERT_NE(s.m_service, nullptr);
    EXPECT_EQ(s.m_service->m_path, file);

    char exe[PATH_MAX];
    // readlink does not terminate its result, hence the length n when the string is built.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::string unit = ReadAll(file);
    EXPECT_NE(unit.find("Description=Orvel test service\n"), std::string::npos) << unit;
    // A null command line stands for the running program itself, quoted and followed by the
    // argument.
    EXPECT_NE(unit.find("ExecStart=\"" + std::string(exe, n) + "\" arg\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("Requires=mariadb.service\nAfter=mariadb.service\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("After=network.service\n"), std::string::npos) << unit;
    EXPECT_EQ(unit.find("Group"), std::string::npos) << unit;
    EXPECT_NE(unit.find("Type=notify\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("User=orvel\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("WantedBy="), std::string::npos) << unit;
    EXPECT_EQ(unit.find("secret-pw"), std::string::npos) << unit;

    // A given command line is kept, its specifiers made literal; started on
    // demand it has no install section.
    ASSERT_EQ(s.insert(SERVICE_DEMAND_START, 1, "/opt/orvel/run %i $HOME", nullptr, nullptr, nullptr, nullptr,
                       nullptr, 0),
              0);
    // The same service name leads to the same file, so this text has replaced the first one.
    const std::string second = ReadAll(file);
    EXPECT_NE(second.find("ExecStart=/opt/orvel/run %%i $$HOME arg\n"), std::string::npos) << second;
    EXPECT_EQ(second.find("[Install]"), std::string::npos) << second;
    EXPECT_EQ(second.find("User="), std::string::npos) << second;
}

TEST(ServiceBase, InsertRefusesWhatWouldBreakTheUnit)
{
    NotifySocket sock;
    struct Case {
        std::string name;
        const char* path;
        const char* deps;
        std::string folder;
    };
    // A name with a slash would leave the unit folder, and a line break in the command would add a
    // directive of its own to the unit. In the last case the names are fine but the folder cannot
    // be created under /proc.
    const Case cases[] = {
        {"../escape", nullptr, nullptr, sock.Dir()},
        {"", nullptr, nullptr, sock.Dir()},
        {"ok", "/bin/prog\nExecStartPre=/bin/evil", nullptr, sock.Dir()},
        {"ok", nullptr, "bad/dep\0", sock.Dir()},
        {"ok", nullptr, nullptr, "/proc/zr_cannot_make"},
    };
    for (const auto& c : cases) {
        // A fresh service per case, so a null m_service afterwards belongs to this refusal.
        ServiceBase s;
        s.m_serviceName = c.name;
        s.m_unitFolder = c.folder;
        EXPECT_EQ(s.insert(SERVICE_AUTO_START, 1, c.path, nullptr, nullptr, c.deps, nullptr, nullptr, 0), -1)
            << c.name << " " << (c.path ? c.path : "") << " " << c.folder;
        EXPECT_EQ(s.m_service, nullptr);
    }
}
