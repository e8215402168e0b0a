#pragma once
// A private application folder: a fresh temp folder that ORVEL_APP_DIR
// points to while the object lives; removed with everything in it.
#include "testing/kit/AppDirScope.h"
#include "testing/kit/ScratchDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

class TempAppFolder {
public:
    explicit TempAppFolder(const std::string& prefix = "orvel-app")
        : m_dir(prefix), m_scope(m_dir.Path())
    {
    }
    TempAppFolder(const TempAppFolder&) = delete;
    TempAppFolder& operator=(const TempAppFolder&) = delete;

    const std::string& Path() const { return m_dir.Path(); }

    void WriteFile(const std::string& name, const std::string& text) const
    {
        std::ofstream(Path() + "/" + name, std::ios::trunc) << text;
    }
    void RemoveFile(const std::string& name) const
    {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(Path()) / name, ec);
    }

    // Maps COM<port> to a device path in "comports.ini" (rewritten whole).
    void MapPort(int port, const std::string& path)
    {
        m_ports[port] = path;
        std::ofstream ini(Path() + "/comports.ini", std::ios::trunc);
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
                std::filesystem::create_symlink(bin / lib, std::filesystem::path(Path()) / lib, ec);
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
    ScratchDir m_dir;
    AppDirScope m_scope; // after m_dir: the variable is put back before the folder goes
    std::map<int, std::string> m_ports;
};
