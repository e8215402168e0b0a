/*
 * Runs the simulator as a child process and talks to it in text lines. Start spawns it with stdout
 * on a pipe and stderr in a temporary file, and ParseReady turns the first stdout line into the
 * control path and the module list. Command needs that path: it connects on first use and keeps
 * the socket for later calls, and Frames and Registers are parsers over its answers. Stop undoes
 * all of it, and both Start and the destructor call it, so one object has at most one child.
 */
#include "tools/zrsim/client/ZrSimClient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}

ZrSimProcess::~ZrSimProcess()
{
    Stop();
}

std::string ZrSimProcess::ProgramPath()
{
    // An ORVEL_BIN_DIR that is unset, empty or without an executable zrsim falls through to the
    // path fixed at build time.
    if (const char* bin = std::getenv("ORVEL_BIN_DIR"); bin && *bin) {
        const std::string p = std::string(bin) + "/zrsim";
        if (access(p.c_str(), X_OK) == 0)
            return p;
    }
#ifdef ZRSIM_BUILT_PATH
    return ZRSIM_BUILT_PATH;
#else
    return "zrsim";
#endif
}

const ZrSimModule* ZrSimProcess::Module(const std::string& id) const
{
    for (const ZrSimModule& m : m_modules)
        if (m.id == id)
            return &m;
    return nullptr;
}

bool ZrSimProcess::ParseReady(const std::string& line)
{
    rapidjson::Document d;
    d.Parse(line.c_str());
    // The type checks run before m_control and m_modules are touched, so a line that fails them
    // leaves the earlier values in place.
    if (d.HasParseError() || !d.IsObject() || !d.HasMember("ready") || !d["ready"].IsTrue()
        || !d.HasMember("control") || !d["control"].IsString() || !d.HasMember("modules") || !d["modules"].IsArray())
        return false;
    m_control = d["control"].GetString();
    m_modules.clear();
    for (const auto& m : d["modules"].GetArray()) {
        ZrSimModule info;
        info.id = m["id"].GetString();
        info.model = m["model"].GetString();
        // pty, link, tcp and udp are optional in the ready line; a missing one keeps the default
        // of ZrSimModule, an empty string or 0.
        if (m.HasMember("pty"))
            info.pty = m["pty"].GetString();
        if (m.HasMember("link"))
            info.link = m["link"].GetString();
        if (m.HasMember("tcp"))
            info.tcp = m["tcp"].GetInt();
        if (m.HasMember("udp"))
            info.udp = m["udp"].GetInt();
        m_modules.push_back(info);
    }
    return true;
}

bool ZrSimProcess::Start(const std::string& scenarioPath, const std::vector<std::string>& args, int timeoutS)
{
    // Ends a child from an earlier Start first, otherwise its pid and stderr file name would be
    // overwritten and lost.
    Stop();
    m_error.clear();
    int out[2];
    // Close-on-exec keeps the child from inheriting the original pipe ends. The copies that dup2
    // makes on descriptors 1 and 2 do not carry the flag and survive the exec.
    if (pipe2(out, O_CLOEXEC) != 0) {
        m_error = "no pipe";
        return false;
    }
    char errName[] = "/tmp/zrsim-stderr-XXXXXX";
    const int errFd = mkstemp(errName);
    m_stderrPath = errName;
    std::vector<std::string> argv = {ProgramPath(), "--scenario", scenarioPath};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // cargv points into the strings of argv, so argv must not change from here until the spawn.
    // The closing null pointer is required by posix_spawn.
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent has to drop its write end, or read would never report end of file when the child
    // exits without a ready line.
    close(out[1]);
    if (errFd >= 0)
        close(errFd);
    if (rc != 0) {
        close(out[0]);
        m_error = std::string("cannot start ") + cargv[0] + ": " + std::strerror(rc);
        return false;
    }
    m_pid = pid;
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutS);
    bool eof = false;
    // Leaves the loop on a full line, on end of file or at the deadline. Each poll waits at most
    // 100 ms, so the deadline is checked even while the child prints nothing.
    while (line.find('\n') == std::string::npos && !eof && std::chrono::steady_clock::now() < end) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0)
                eof = true;
            else
                line.append(buf, static_cast<size_t>(n));
        }
    }
    close(out[0]);
    const auto nl = line.find('\n');
    if (nl == std::string::npos || !ParseReady(line.substr(0, nl))) {
        const std::string errPath = m_stderrPath;
        // Stop removes the file named by m_stderrPath. Clearing the member first keeps the file
        // until the child has ended and its message has been read below.
        m_stderrPath.clear();
        Stop();
        m_error = "no ready line from zrsim" + (line.empty() ? std::string() : ": " + line);
        const std::string err = ReadAll(errPath);
        // Text on stderr replaces the general message, without its trailing newlines: "bad
        // file\n\n" becomes "bad file". If it holds only newlines, find_last_not_of gives npos,
        // npos + 1 is 0 and the error is empty.
        if (!err.empty())
            m_error = err.substr(0, err.find_last_not_of('\n') + 1);
        std::error_code ec;
        std::filesystem::remove(errPath, ec);
        return false;
    }
    m_ready = line.substr(0, nl);
    return true;
}

void ZrSimProcess::Stop()
{
    if (m_controlFd >= 0) {
        close(m_controlFd);
        m_controlFd = -1;
    }
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // waitpid returns 0 while the child still runs, so the loop ends once it is reaped or the
        // call fails. After 10 s SIGKILL follows, and the blocking waitpid then collects the child
        // so that no zombie remains.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_pid = -1;
    }
    if (!m_stderrPath.empty()) {
        std::error_code ec;
        std::filesystem::remove(m_stderrPath, ec);
        m_stderrPath.clear();
    }
}

std::string ZrSimProcess::Command(const std::string& line, int timeoutS)
{
    if (m_controlFd < 0) {
        if (m_control.empty())
            return "";
        // The connection is made only when a command needs it and is reused until Stop or a failed
        // read closes it.
        m_controlFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un u{};
        u.sun_family = AF_UNIX;
        // u is zeroed and at most size - 1 bytes are copied, so sun_path stays null-terminated.
        std::strncpy(u.sun_path, m_control.c_str(), sizeof u.sun_path - 1);
        if (connect(m_controlFd, reinterpret_cast<sockaddr*>(&u), sizeof u) != 0) {
            close(m_controlFd);
            m_controlFd = -1;
            return "";
        }
    }
    const std::string msg = line + "\n";
    if (write(m_controlFd, msg.data(), msg.size()) != static_cast<ssize_t>(msg.size()))
        return "";
    std::string answer;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutS);
    // An answer may arrive in several reads, so chunks are collected until a newline appears. Only
    // the text before the first newline is returned.
    while (answer.find('\n') == std::string::npos) {
        if (std::chrono::steady_clock::now() > end)
            return "";
        pollfd p{m_controlFd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[65536];
        const ssize_t n = read(m_controlFd, buf, sizeof buf);
        if (n <= 0) {
            // End of file or a read error drops the socket, so the next Command connects afresh.
            close(m_controlFd);
            m_controlFd = -1;
            return "";
        }
        answer.append(buf, static_cast<size_t>(n));
    }
    return answer.substr(0, answer.find('\n'));
}

std::vector<ZrSimFrame> ZrSimProcess::Frames(const std::string& id, uint64_t since)
{
    const std::string a = Command("frames " + id + " since=" + std::to_string(since));
    std::vector<ZrSimFrame> out;
    if (a.rfind("ok ", 0) != 0)
        return out;
    std::istringstream in(a.substr(3));
    std::string w;
    in >> w; // the last sequence number
    while (in >> w) {
        // Each word is sequence:direction:hex. For "12:>:0104" c1 is 2 and c2 is 4, which gives
        // seq 12, dir '>' and hex "0104". Words with fewer than two colons are skipped.
        const auto c1 = w.find(':'), c2 = w.find(':', c1 + 1);
        if (c1 == std::string::npos || c2 == std::string::npos)
            continue;
        out.push_back({std::stoull(w.substr(0, c1)), w[c1 + 1], w.substr(c2 + 1)});
    }
    return out;
}

std::vector<uint16_t> ZrSimProcess::Registers(const std::string& id, int reg, int count)
{
    const std::string a = Command("get " + id + " " + std::to_string(reg) + " " + std::to_string(count));
    std::vector<uint16_t> out;
    if (a.rfind("ok", 0) != 0)
        return out;
    std::istringstream in(a.substr(2));
    // Extraction stops at the end of the text or at the first word that is not a number; the
    // values read until then are returned.
    for (unsigned v; in >> v;)
        out.push_back(static_cast<uint16_t>(v));
    return out;
}
