// Starting, finding and ending programs with real processes.
#include "ZrTool/ZrTool/ZrProcess.h"
#include "testing/kit/ScratchDir.h"
#include "testing/kit/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// A copy of sleep under a name no other process has.
struct Sleeper {
    Sleeper()
    {
        name = "zrsleep" + std::to_string(getpid());
        path = dir.File(name);
        std::system(("cp /bin/sleep '" + path + "'").c_str());
    }
    ~Sleeper()
    {
        for (pid_t p : pids) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
    }
    pid_t Spawn()
    {
        char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("600"), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
            return 0;
        pids.push_back(pid);
        return pid;
    }
    // Reaps a child the test ended itself.
    void Reap(pid_t pid)
    {
        waitpid(pid, nullptr, 0);
        pids.erase(std::remove(pids.begin(), pids.end(), pid), pids.end());
    }
    // The process running path that is not one of ours (started by Start).
    pid_t FindForeign() const
    {
        DIR* d = opendir("/proc");
        pid_t found = 0;
        while (dirent* e = readdir(d)) {
            const pid_t pid = std::atoi(e->d_name);
            if (pid <= 0 || std::find(pids.begin(), pids.end(), pid) != pids.end())
                continue;
            char buf[PATH_MAX];
            const ssize_t n = readlink(("/proc/" + std::string(e->d_name) + "/exe").c_str(), buf, sizeof buf - 1);
            if (n > 0 && std::string(buf, n) == path) {
                found = pid;
                break;
            }
        }
        closedir(d);
        return found;
    }

    ScratchDir dir{"zrprocess-test"};
    std::string name, path;
    std::vector<pid_t> pids;
};

} // namespace

TEST(ZrProcess, WatchesAProcessByIdAndName)
{
    Sleeper s;
    const pid_t pid = s.Spawn();
    ASSERT_GT(pid, 0);

    ZrProcess p;
    p.m_procId = static_cast<std::uint32_t>(pid);
    struct Case {
        std::string procName;
        bool running;
    };
    const Case cases[] = {
        {s.path, true},            // a full path holds the name
        {s.name, true},
        {"other/" + s.name + ".bin", true},
        {"sleep", false},          // the name must occur whole in the stored one
        {"", false},
    };
    for (const auto& c : cases) {
        p.m_procName = c.procName;
        EXPECT_EQ(p.IsRun(), c.running) << c.procName;
    }

    p.m_procName = s.path;
    ASSERT_TRUE(p.Terminate());
    // Ended but not yet reaped: a zombie runs nothing.
    EXPECT_TRUE(WaitFor([&] { return !p.IsRun(); }));
    s.Reap(pid);
    EXPECT_FALSE(p.IsRun());
    EXPECT_FALSE(p.Terminate());
}

TEST(ZrProcess, WithoutAProcessIdNothingRunsAndNothingIsEnded)
{
    ZrProcess p;
    EXPECT_EQ(p.m_procId, 0u);
    EXPECT_TRUE(p.m_procName.empty());
    p.m_procName = "anything";
    EXPECT_FALSE(p.IsRun());
    // Id 0 must not signal our own process group; we are still here after it.
    EXPECT_FALSE(p.Terminate());
    p.m_procId = 0xFFFFFFFFu;
    EXPECT_FALSE(p.IsRun());
    EXPECT_FALSE(p.Terminate());
}

TEST(ZrProcess, FindsAProgramByExactName)
{
    Sleeper s;
    EXPECT_FALSE(ZrProcess::IsRun(s.name.c_str()));
    ASSERT_GT(s.Spawn(), 0);
    ASSERT_GT(s.Spawn(), 0);  // two copies: the first found answers
    EXPECT_TRUE(ZrProcess::IsRun(s.name.c_str()));
    EXPECT_TRUE(ZrProcess::IsRun((s.name + ".exe").c_str()));
    EXPECT_FALSE(ZrProcess::IsRun(s.name.substr(1).c_str()));
    EXPECT_FALSE(ZrProcess::IsRun(("X" + s.name).c_str()));
    EXPECT_FALSE(ZrProcess::IsRun(""));
    EXPECT_FALSE(ZrProcess::IsRun(nullptr));
}

TEST(ZrProcess, StartsACommandLineWithoutWaiting)
{
    Sleeper s;
    ZrProcess p;
    ASSERT_TRUE(p.Start("\"" + s.path + "\" 600"));
    ASSERT_TRUE(WaitFor([&] { return s.FindForeign() != 0; }));
    EXPECT_TRUE(ZrProcess::IsRun(s.name.c_str()));

    p.m_procId = static_cast<std::uint32_t>(s.FindForeign());
    p.m_procName = s.path;
    EXPECT_TRUE(p.IsRun());
    ASSERT_TRUE(p.Terminate());
    // Start reaps what it started: the process disappears entirely.
    EXPECT_TRUE(WaitFor([&] { return s.FindForeign() == 0 && !ZrProcess::IsRun(s.name.c_str()); }));

    EXPECT_FALSE(p.Start("/zr/no/such/program arg"));
    EXPECT_FALSE(p.Start("   "));
}
