#pragma once
// A MariaDB server of one's own, for a test or a benchmark that stops,
// kills or loads a server (the shared test server must not be disturbed).
// Header only, so that benchmarks can use it without OrvelTesting.
//
//   TestServer server;                 // made and started in a temp folder
//   ASSERT_TRUE(server.Ok()) << server.Error();
//   setenv("ORVEL_APP_DIR", server.AppDir().c_str(), 1);  // its db.ini
//   server.Kill();  server.Start();
//
// It runs scripts/db (init --port auto --fast --admin, start, stop, load);
// the database is "ZrDBPool", the user's facts lie in AppDir()/db.ini.
// Destruction stops the server and removes the folder.
#include "testing/kit/FileText.h"
#include "testing/kit/Folders.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

class TestServer {
public:
    TestServer()
    {
        namespace fs = std::filesystem;
        std::string tmpl = (fs::temp_directory_path() / "orvel-srv-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) {
            m_error = "cannot make a folder for the server";
            return;
        }
        m_dir = buf.data();
        m_ok = Script({"init", ServerDir(), "--port", "auto", "--fast", "--admin", "--app-dir", AppDir()}) &&
               Start();
    }
    ~TestServer()
    {
        if (m_dir.empty())
            return;
        Stop();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool Ok() const { return m_ok; }
    const std::string& Error() const { return m_error; }
    std::string ServerDir() const { return m_dir + "/server"; }
    std::string AppDir() const { return m_dir + "/app"; }

    bool Start() { return Script({"start", ServerDir()}); }
    bool Stop() { return Script({"stop", ServerDir()}); }
    // Applies sql/schema.sql, sql/procedures.sql and sql/catalogue.sql to "ZrDBPool".
    bool Load() { return Script({"load", ServerDir()}); }

    // Runs scripts/db with these arguments; true when it exits with 0.
    // Its output is appended to Output().
    bool Run(const std::vector<std::string>& args) { return Script(args); }
    std::string Output() const { return ReadAll(m_dir + "/script.out"); }

    // Kills the server outright (SIGKILL) and waits until it is gone.
    bool Kill()
    {
        std::ifstream in(ServerDir() + "/mariadbd.pid");
        int pid = 0;
        if (!(in >> pid) || pid <= 0) {
            m_error = "no server pid";
            return false;
        }
        ::kill(pid, SIGKILL);
        for (int i = 0; i < 1200; ++i) {
            if (!Alive(pid))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_error = "the server outlived SIGKILL";
        return false;
    }

    static std::string SourceDir() { return testkit::SourceDir(); }

    // The state letter of a process or thread ("/proc/<pid>/stat" or
    // "/proc/<pid>/task/<tid>/stat"): 'R', 'S', 'T', 'Z'...; '\0' when gone.
    static char State(const std::string& statPath)
    {
        std::ifstream stat(statPath);
        std::string text;
        if (!std::getline(stat, text))
            return '\0';
        // The state follows the parenthesised command, which may hold ") ".
        size_t close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '\0';
    }

private:
    // Gone, or a zombie nobody has reaped yet.
    static bool Alive(int pid)
    {
        const char state = State("/proc/" + std::to_string(pid) + "/stat");
        return state != '\0' && state != 'Z';
    }

    bool Script(const std::vector<std::string>& args)
    {
        std::string script = SourceDir() + "/scripts/db";
        std::string out = m_dir + "/script.out";
        // Everything the child needs is made before fork: other threads may
        // hold the allocator's lock.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(script.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return true;
        m_error = "scripts/db " + args[0] + " failed: " + Output();
        return false;
    }

    bool m_ok = false;
    std::string m_error;
    std::string m_dir;
};
