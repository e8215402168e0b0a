/*
 * Starts, finds and kills other programs through posix_spawnp, the /proc file system and signals.
 * Start hands the child to a detached thread and leaves m_procId and m_procName alone, so the
 * member IsRun and Terminate work on whatever the caller stored there. Both forms of IsRun
 * identify a process by the file its exe link names, not by its command line.
 */
#include "ZrTool/ZrTool/ZrProcess.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"

extern char** environ;

namespace {

// The file name of the program process pid runs; false when it is gone,
// a zombie, or not ours to look at.
bool ProgramName(unsigned long pid, std::string& name)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream stat(proc + "/stat");
    std::string text;
    if (!stat || !std::getline(stat, text))
        return false;
    // The state follows the parenthesised command, which may hold ") ".
    const auto close = text.rfind(')');
    // In "77 (a) b) S 1" the last ')' is the one before the state, so close + 2 lands on 'S'; the
    // size test keeps that index in range.
    if (close == std::string::npos || close + 2 >= text.size())
        return false;
    const char state = text[close + 2];
    if (state == 'Z' || state == 'X')
        return false;
    char buf[PATH_MAX];
    const ssize_t n = readlink((proc + "/exe").c_str(), buf, sizeof buf - 1);
    if (n <= 0)
        return false;
    // readlink writes no terminator, so the length comes from n. Linux appends " (deleted)" when
    // the file was removed while running: "/opt/tool (deleted)" still gives "tool".
    std::string path(buf, static_cast<std::size_t>(n));
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    const auto slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    return !name.empty();
}

// The upper bound matters because a larger value would turn negative as pid_t, and kill reads
// negative ids as process groups.
bool ValidPid(std::uint32_t pid)
{
    return pid > 0 && pid <= static_cast<std::uint32_t>(INT_MAX);
}

} // namespace

bool ZrProcess::Start(const std::string& commandLine)
{
    std::vector<std::string> args = ZrTool::SplitCommandLine(commandLine);
    if (args.empty()) {
        ZRLOG(ZrProcess, "ZrProcess", ERROR) << "Start: empty command line";
        return false;
    }
    // argv points into args, which must stay unchanged until posix_spawnp returns.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        ZRLOG(ZrProcess, "ZrProcess", ERROR) << "Start: cannot start " << commandLine << ": " << std::strerror(rc);
        return false;
    }
    // Nobody waits for the program: reap it when it ends.
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool ZrProcess::IsRun()
{
    std::string name;
    if (!ValidPid(m_procId) || !ProgramName(m_procId, name))
        return false;
    return m_procName.find(name) != std::string::npos;
}

bool ZrProcess::IsRun(const char* programName)
{
    if (programName == nullptr || *programName == '\0')
        return false;
    std::string wanted = programName;
    std::string bare = wanted;
    // "tool.exe" is also looked for as "tool"; a name of just ".exe" is left whole.
    if (bare.size() > 4 && bare.compare(bare.size() - 4, 4, ".exe") == 0)
        bare.resize(bare.size() - 4);
    DIR* dir = opendir("/proc");
    if (dir == nullptr) {
        ZRLOG(ZrProcess, "ZrProcess", ERROR) << "IsRun: cannot list /proc: " << std::strerror(errno);
        return true;
    }
    bool found = false;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        const unsigned long pid = std::strtoul(e->d_name, &end, 10);
        // Entries such as "self" parse to 0 and are no process.
        if (pid == 0 || *end != '\0')
            continue;
        std::string name;
        if (ProgramName(pid, name) && (name == wanted || name == bare)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool ZrProcess::Terminate()
{
    // Process id 0 would signal our own process group.
    if (!ValidPid(m_procId)) {
        ZRLOG(ZrProcess, "ZrProcess", ERROR) << "Terminate: no process id";
        return false;
    }
    if (kill(static_cast<pid_t>(m_procId), SIGKILL) != 0) {
        ZRLOG(ZrProcess, "ZrProcess", ERROR) << "Terminate " << m_procId << ": " << std::strerror(errno);
        return false;
    }
    // The signal has been sent, but the process may still exist for a moment.
    return true;
}
