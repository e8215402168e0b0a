// The crash handler: a fatal signal leaves a short report (version, signal,
// backtrace) in a folder only the user may open, and no memory image, so
// no password of the process reaches the file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "OrvelLab/ZrFrameDoc/ZrCrashReport.h"
#include <filesystem>

namespace {

// Checks the crash handler from outside. Each test installs it in a death-test child, lets a
// signal kill that child, and then has the surviving parent inspect the folder left on disk. The
// disk is the only link between the two processes, so both derive the same path from
// ORVEL_APP_DIR. Files lists what was left and LocalName rebuilds the expected file name.
std::vector<std::string> Files(const std::string& dir)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

std::string LocalName(std::time_t t)
{
    std::tm local {};
    localtime_r(&t, &local);
    return ZrCrashReport::FileName("2.0", local);
}

TEST(CrashReport, AFatalSignalLeavesAShortReportWithoutSecretsInAPrivateFolder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The same folder in this process and in the re-started ones that crash.
    const char* home = std::getenv("ORVEL_APP_DIR");
    ASSERT_NE(home, nullptr);
    const std::string base = std::string(home) + "/crash-report-test";
    // Under the threadsafe style the child runs the test again from its top, so this also executes
    // there, before the crash. Leftovers of an earlier run would break the count of one file.
    std::filesystem::remove_all(base);
    const std::string folder = base + "/state/OrvelLab/crash";
    // A password the process holds, as the database settings put it in memory.
    const std::string secret = "Db-Secret-" + std::to_string(std::time(nullptr)) + "-x7";
    const std::time_t before = std::time(nullptr);
    // KilledBySignal accepts only a death by the signal itself, so a handler that ended with a
    // normal exit would fail here.
    EXPECT_EXIT(
        {
            std::string held = secret;
            ZrCrashReport::Install(folder, "2.0");
            volatile char* p = held.data();
            (void)p;
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::time_t after = std::time(nullptr);

    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::vector<std::string> files = Files(folder);
    ASSERT_EQ(files.size(), 1u);
    bool named = false;
    // The crash happened somewhere between before and after, so each second is tried: a span from
    // 12:00:00 to 12:00:02 gives three candidate names.
    for (std::time_t t = before; t <= after; ++t)
        named = named || files[0] == LocalName(t);
    EXPECT_TRUE(named) << files[0];
    const std::string path = folder + "/" + files[0];
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_LT(st.st_size, 64 * 1024) << "a report, not a memory image";

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string report = text.str();
    EXPECT_NE(report.find("OrvelLab version 2.0"), std::string::npos) << report;
    EXPECT_NE(report.find("signal 11 (SIGSEGV)"), std::string::npos) << report;
    EXPECT_NE(report.find("backtrace:\n"), std::string::npos) << report;
    EXPECT_NE(report.find("ZrFrameDoc_CrashReport_test"), std::string::npos) << "frames of the program";
    EXPECT_EQ(report.find(secret), std::string::npos);
    std::filesystem::remove_all(base);
}

TEST(CrashReport, AReportFolderOpenToOthersIsMadePrivateFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* home = std::getenv("ORVEL_APP_DIR");
    ASSERT_NE(home, nullptr);
    const std::string base = std::string(home) + "/crash-open-test";
    std::filesystem::remove_all(base);
    ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
    const std::string open = base + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    // mkdir's mode is cut by the umask, for example 0777 to 0755 under 022; chmod is not, so the
    // folder really starts open to others.
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    EXPECT_EXIT(
        {
            ZrCrashReport::Install(open, "2.0");
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    struct stat st {};
    ASSERT_EQ(stat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Tightening the folder must not cost the report: exactly one file is still written.
    ASSERT_EQ(Files(open).size(), 1u);
    std::filesystem::remove_all(base);
}

}  // namespace
