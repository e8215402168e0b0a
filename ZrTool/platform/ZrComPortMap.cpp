#include "ZrTool/platform/ZrComPortMap.h"

#include <cstdlib>

#include "ZrTool/ZrTool/ZrIniFile.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

std::string MapFile()
{
    return ZrTool::GetApplicationPath() + "/comports.ini";
}

// "COM<n>" gives n; anything else 0.
int KeyPort(const std::string& key)
{
    if (key.size() < 4 || (key[0] != 'C' && key[0] != 'c') || (key[1] != 'O' && key[1] != 'o') ||
        (key[2] != 'M' && key[2] != 'm'))
        return 0;
    for (std::size_t i = 3; i < key.size(); ++i)
        if (key[i] < '0' || key[i] > '9')
            return 0;
    return std::atoi(key.c_str() + 3);
}

} // namespace

std::string ZrComPortPath(int port)
{
    if (port < 1)
        return "";
    // Read whole: device names under /dev/serial/by-id can be longer than
    // the 99 bytes GetIniString gives back.
    ZrIniFile ini;
    std::string mapped;
    if (ini.Load(MapFile()) && ini.Get("COM", "COM" + std::to_string(port), mapped) && !mapped.empty())
        return mapped;
    return "/dev/ttyS" + std::to_string(port - 1);
}

int ZrComPortNumber(const std::string& devicePath)
{
    if (devicePath.empty())
        return -1;
    ZrIniFile ini;
    ini.Load(MapFile());
    const auto entries = ini.GetSection("COM");
    for (const auto& e : entries) {
        const int port = KeyPort(e.first);
        if (port > 0 && e.second == devicePath)
            return port;
    }
    const std::string prefix = "/dev/ttyS";
    if (devicePath.compare(0, prefix.size(), prefix) != 0 || devicePath.size() == prefix.size())
        return -1;
    for (std::size_t i = prefix.size(); i < devicePath.size(); ++i)
        if (devicePath[i] < '0' || devicePath[i] > '9')
            return -1;
    const int port = std::atoi(devicePath.c_str() + prefix.size()) + 1;
    // A port mapped elsewhere no longer stands for its default device.
    for (const auto& e : entries)
        if (KeyPort(e.first) == port && !e.second.empty())
            return -1;
    return port;
}
