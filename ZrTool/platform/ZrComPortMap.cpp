#include "ZrTool/platform/ZrComPortMap.h"

#include <charconv>
#include <climits>

#include "ZrTool/ZrTool/ZrIniFile.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

std::string MapFile()
{
    return ZrTool::GetApplicationPath() + "/comports.ini";
}

// The decimal number that is all of text from `from` on; -1 when there is
// none or it does not fit an int.
int WholeNumber(const std::string& text, std::size_t from)
{
    if (from >= text.size())
        return -1;
    const char* first = text.data() + from;
    const char* last = text.data() + text.size();
    if (*first < '0' || *first > '9')
        return -1;
    int n = 0;
    const auto [end, ec] = std::from_chars(first, last, n);
    return ec == std::errc() && end == last ? n : -1;
}

// "COM<n>" gives n; anything else 0.
int KeyPort(const std::string& key)
{
    if (key.size() < 4 || (key[0] != 'C' && key[0] != 'c') || (key[1] != 'O' && key[1] != 'o') ||
        (key[2] != 'M' && key[2] != 'm'))
        return 0;
    const int port = WholeNumber(key, 3);
    return port < 0 ? 0 : port;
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
    if (devicePath.compare(0, prefix.size(), prefix) != 0)
        return -1;
    const int device = WholeNumber(devicePath, prefix.size());
    // ttyS<n> is port n + 1, which must fit an int too.
    if (device < 0 || device == INT_MAX)
        return -1;
    const int port = device + 1;
    // A port mapped elsewhere no longer stands for its default device.
    for (const auto& e : entries)
        if (KeyPort(e.first) == port && !e.second.empty())
            return -1;
    return port;
}
