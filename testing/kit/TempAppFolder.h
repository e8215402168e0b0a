#pragma once
// A private application folder: a fresh temp folder that ORVEL_APP_DIR
// points to while the object lives; removed with everything in it.
#include "testing/kit/AppDirScope.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

class TempAppFolder {
public:
    explicit TempAppFolder(const std::string& prefix = "orvel-app")
    {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        m_scope = std::make_unique<AppDirScope>(m_path);
    }
    ~TempAppFolder()
    {
        m_scope.reset();
        std::error_code ec;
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

    // Maps COM<port> to a device path in "comports.ini" (rewritten whole).
    void MapPort(int port, const std::string& path)
    {
        m_ports[port] = path;
        std::ofstream ini(m_path + "/comports.ini", std::ios::trunc);
        ini << "[COM]\n";
        for (const auto& [p, dev] : m_ports)
            ini << "COM" << p << "=" << dev << "\n";
    }

    // Links the build's run-time libraries (the serial-port library, the
    // barcode hook) into the folder (again).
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
    // the program.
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
    std::unique_ptr<AppDirScope> m_scope;
    std::map<int, std::string> m_ports;
};
