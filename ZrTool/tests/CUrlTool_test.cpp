// FTP downloads against a real FTP server on 127.0.0.1 (pyftpdlib),
// including resumed and broken transfers.
#include "ZrTool/ZrTool/CUrlTool.h"
#include "testing/kit/FileText.h"
#include "testing/kit/ScratchDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Hands this process's environment on to the server when it is spawned.
extern char** environ;

namespace {

// The server receives both on its command line and Download sends the same pair, so a normal login
// matches.
const char* const kUser = "orvel";
const char* const kPassword = "pw-for-test";

// A non-empty environment variable wins; otherwise the script is looked up in the support folder
// beside this source file, using the path the compiler was given.
std::string ServerScript()
{
    const char* source = std::getenv("ORVEL_SOURCE_DIR");
    if (source != nullptr && *source != '\0')
        return std::string(source) + "/ZrTool/tests/support/ftp_server.py";
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/support/ftp_server.py";
}

// The FTP server with its root folder; one per test.
class FtpDownload : public ::testing::Test {
protected:
    // The remote files are written before the server starts, so they are there for the first
    // request. A fatal failure here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        mkdir((m_dir.Path() + "/root").c_str(), 0755);
        mkdir((m_dir.Path() + "/local").c_str(), 0755);
        // 300 kB of varied bytes, line ends included, so that a text-mode
        // transfer or a re-sent start would show.
        for (int i = 0; i < 300000; ++i)
            m_content += static_cast<char>((i * 31 + i / 977) % 256);
        // The factor 31 alone would repeat every 256 bytes; adding i / 977 shifts the pattern by
        // one every 977 bytes, so data placed at a wrong offset shows up.
        WriteAll(Remote("data.bin"), m_content);
        WriteAll(Remote("cut_data.bin"), m_content);
        StartServer();
        // A fatal assertion inside StartServer only leaves that function, so the port, still 0, is
        // what reports the failure here.
        ASSERT_GT(m_port, 0) << "the FTP server did not start (python3-pyftpdlib)";
        ASSERT_TRUE(m_tool.Init());
    }

    void TearDown() override
    {
        // The guard matters: kill with pid 0 would signal the whole process group of the test.
        // Waiting afterwards reaps the child before the scratch folder goes away.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // Spawns the Python server with its standard output on a pipe and its errors in a log file,
    // then reads the port from the first line it prints.
    void StartServer()
    {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        // These strings need names because argv keeps pointers into them until the spawn call
        // returns.
        const std::string script = ServerScript();
        const std::string root = m_dir.Path() + "/root";
        const std::string log = m_dir.Path() + "/server.log";
        posix_spawn_file_actions_t actions;
        // The child carries out these actions in the order they are added, before the server
        // program starts.
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>(python.c_str()), const_cast<char*>(script.c_str()),
                        const_cast<char*>(root.c_str()), const_cast<char*>(kUser),
                        const_cast<char*>(kPassword), nullptr};
        const int rc = posix_spawnp(&m_pid, python.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its write end, or a server that dies without printing would never
        // give end of file and the loop would sit out the full timeout.
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            // After a failed spawn the pid is unspecified; 0 tells TearDown that there is no child
            // to stop.
            m_pid = 0;
            return;
        }
        // The first line is the port; wait generously on a loaded machine.
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        // The port line may arrive in pieces, so reading goes on until a newline. Each poll waits
        // up to 60 seconds, and a timeout or error ends the loop.
        while (line.find('\n') == std::string::npos && poll(&p, 1, 60000) > 0) {
            char buf[64];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0)
                break;
            line.append(buf, static_cast<std::size_t>(n));
        }
        close(out[0]);
        // Conversion stops at the newline; an empty line gives 0, which SetUp treats as no server.
        m_port = std::atoi(line.c_str());
    }

    std::string Remote(const std::string& name) const { return m_dir.Path() + "/root/" + name; }
    std::string Local(const std::string& name) const { return m_dir.Path() + "/local/" + name; }
    std::string Url(const std::string& name) const
    {
        return "ftp://127.0.0.1:" + std::to_string(m_port) + "/" + name;
    }
    int Download(const std::string& name, const std::string& local, const char* password = kPassword)
    {
        return m_tool.FileDownload(kUser, password, Url(name), local, 30, 0);
    }

    // Declared first and so destroyed last, after the tool that may have worked on files in it.
    ScratchDir m_dir{"zrcurl-test"};
    std::string m_content;
    pid_t m_pid = 0;
    int m_port = 0;
    CUrlTool m_tool;
};

} // namespace

TEST_F(FtpDownload, MissingLocalFileIsCreatedAndFilledWhole)
{
    EXPECT_EQ(Download("data.bin", Local("new.bin")), 0);
    // Compared through EXPECT_TRUE so that a mismatch does not print 300 kB of binary data.
    EXPECT_TRUE(ReadAll(Local("new.bin")) == m_content);
    // A second download of a complete file fetches nothing more.
    Download("data.bin", Local("new.bin"));
    // If the data were sent again and appended, the size would be 600000 instead of 300000.
    EXPECT_EQ(ReadAll(Local("new.bin")).size(), m_content.size());
}

TEST_F(FtpDownload, ResumesAtTheSizeOfThePartialFile)
{
    // The local start differs from the server's: only a resumed transfer
    // keeps it and appends the rest.
    const std::size_t have = 123457;
    const std::string mine(have, 'L');
    WriteAll(Local("part.bin"), mine);
    EXPECT_EQ(Download("data.bin", Local("part.bin")), 0);
    const std::string got = ReadAll(Local("part.bin"));
    ASSERT_EQ(got.size(), m_content.size());
    // The first 123457 bytes stay 'L' and the server supplies the remaining 176543. A restart from
    // zero would replace the 'L' bytes.
    EXPECT_TRUE(got == mine + m_content.substr(have));
}

TEST_F(FtpDownload, BrokenTransferKeepsItsBytesAndTheNextCallCompletesIt)
{
    // This test relies on the server breaking off the first transfer of this name and letting the
    // second one through.
    EXPECT_EQ(Download("cut_data.bin", Local("cut.bin")), -1);
    const std::string partial = ReadAll(Local("cut.bin"));
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), m_content.size());
    EXPECT_TRUE(m_content.compare(0, partial.size(), partial) == 0) << "the kept bytes are the file's start";

    // Same URL and same local file: the result is only equal if the rest joins the kept bytes
    // without a gap or an overlap.
    EXPECT_EQ(Download("cut_data.bin", Local("cut.bin")), 0);
    EXPECT_TRUE(ReadAll(Local("cut.bin")) == m_content);
}

TEST_F(FtpDownload, TransfersNotEndingWith226Fail)
{
    struct Case {
        const char* what;
        std::string url;
        const char* password;
    };
    const Case cases[] = {
        {"wrong password", Url("data.bin"), "wrong"},
        {"missing remote file", Url("nothing.bin"), kPassword},
        {"no server on the port", "ftp://127.0.0.1:1/data.bin", kPassword},
        // Another scheme may transfer but never answers 226.
        {"file URL", "file://" + Remote("data.bin"), kPassword},
    };
    for (const auto& c : cases) {
        // The loop variable is a reference into the array, so the pointer difference is the case
        // index and the files are named fail_0 to fail_3.
        const std::string local = Local(std::string("fail_") + std::to_string(&c - cases) + ".bin");
        EXPECT_EQ(m_tool.FileDownload(kUser, c.password, c.url, local, 30, 0), -1) << c.what;
    }
    EXPECT_EQ(ReadAll(Local("fail_0.bin")), "");
    // The file URL delivered every byte and still returned -1: the result depends on the server's
    // final reply, not on the data received.
    EXPECT_TRUE(ReadAll(Local("fail_3.bin")) == m_content);
}

TEST_F(FtpDownload, UnopenableLocalFileIsNotReportedAsSuccess)
{
    // The parent folders do not exist, so the local file cannot be created.
    const int result = Download("data.bin", Local("no/such/folder/x.bin"));
    EXPECT_NE(result, 0);
    EXPECT_NE(result, -1);  // nothing was tried on the server
}

TEST(CUrlTool, DownloadBeforeInitFails)
{
    CUrlTool tool;
    EXPECT_EQ(tool.FileDownload("u", "p", "ftp://127.0.0.1:1/x", "/tmp/zr_never_written.bin", 5, 0), -1);
    struct stat st{};
    // A missing file shows that the call gave up before it opened its local target.
    EXPECT_NE(stat("/tmp/zr_never_written.bin", &st), 0);
}

TEST(CUrlTool, HeaderCallbackReadsContentLength)
{
    struct Case {
        std::string line;
        long expected;
    };
    const Case cases[] = {
        {"Content-Length: 1234\r\n", 1234},
        {"Content-Length: 0\n", 0},
        {"Content-Type: text/plain\r\n", -5},
        {"213 300000\r\n", -5},
    };
    for (const auto& c : cases) {
        // -5 marks a length that was not touched; 0 would not do, as it is a valid result in the
        // second case.
        long length = -5;
        // Not terminated, as libcurl hands it over.
        std::string buffer = c.line + "999999";
        // The trailing digits lie beyond the size passed in, so reading past it could turn 1234
        // into something else. The callback returns the full count for every line, because libcurl
        // takes any other count as an error and aborts the transfer.
        EXPECT_EQ(CUrlTool::GetContentLength(buffer.data(), 1, c.line.size(), &length), c.line.size());
        EXPECT_EQ(length, c.expected) << c.line;
    }
}
