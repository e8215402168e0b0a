#pragma once
// A private application folder for one test program: a temp folder that
// holds links to the run-time libraries of the build (libpcomm.so,
// libWedgeTap.so) and becomes $ORVEL_APP_DIR while it lives.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class TempAppFolder {
public:
    TempAppFolder()
    {
        char pattern[] = "/tmp/orvel-app-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made ? made : "";
        if (const char* old = std::getenv("ORVEL_APP_DIR")) {
            m_hadOld = true;
            m_old = old;
        }
        LinkRuntimeLibraries();
        setenv("ORVEL_APP_DIR", m_path.c_str(), 1);
    }
    ~TempAppFolder()
    {
        if (m_hadOld)
            setenv("ORVEL_APP_DIR", m_old.c_str(), 1);
        else
            unsetenv("ORVEL_APP_DIR");
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempAppFolder(const TempAppFolder&) = delete;
    TempAppFolder& operator=(const TempAppFolder&) = delete;

    const std::string& Path() const { return m_path; }

    void WriteFile(const std::string& name, const std::string& text) const
    {
        std::ofstream(m_path + "/" + name, std::ios::trunc) << text;
    }
    void RemoveFile(const std::string& name) const
    {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(m_path) / name, ec);
    }

    // Links the build's run-time libraries into the folder (again).
    void LinkRuntimeLibraries() const
    {
        const std::filesystem::path bin = BinFolder();
        for (const char* lib : {"libpcomm.so", "libWedgeTap.so"}) {
            std::error_code ec;
            if (std::filesystem::exists(bin / lib))
                std::filesystem::create_symlink(bin / lib, std::filesystem::path(m_path) / lib, ec);
        }
    }

    // The build's application folder: $ORVEL_BIN_DIR, else ../bin beside
    // the test program.
    static std::filesystem::path BinFolder()
    {
        if (const char* bin = std::getenv("ORVEL_BIN_DIR"); bin && *bin)
            return bin;
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return exe.parent_path().parent_path() / "bin";
    }

private:
    std::string m_path;
    std::string m_old;
    bool m_hadOld = false;
};

#include <gtest/gtest.h>

// The test program's own application folder. It is made when the tests
// start, after every static initializer (one of them points ORVEL_APP_DIR
// at the shared test home), and lives until the program ends.
inline TempAppFolder& TestAppFolder()
{
    static TempAppFolder folder;
    return folder;
}

// Makes the folder before the first test runs, so that every log line of
// the program goes below it.
class TestAppFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override { TestAppFolder(); }
};

inline bool UseTestAppFolder()
{
    static const bool registered =
        (::testing::AddGlobalTestEnvironment(new TestAppFolderEnvironment), true);
    return registered;
}
