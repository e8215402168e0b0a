/*
 * Turns a COM port number into a device path by scanning an ini file line by line, with a computed
 * path as the fallback. The file is opened anew for each valid port number, so an edit takes
 * effect at the next lookup. AppFolder picks the folder, while Trim and EqualNoCase make the match
 * tolerant of outer spaces and letter case.
 */
#include "ZrProtocol/ZrPortPath.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace {

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x))
                   == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string AppFolder()
{
    if (const char* env = std::getenv("ORVEL_APP_DIR"); env && *env)
        return env;
    // Asks the loader which module holds ZrPortPath's address, so the folder is that of the
    // library even when another program has loaded it.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ZrPortPath), &info) && info.dli_fname) {
        std::string path = info.dli_fname;
        const auto slash = path.rfind('/');
        return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    }
    return ".";
}

} // namespace

std::string ZrPortPath(int port)
{
    if (port < kMinPort || port > kMaxPort)
        return {};
    std::ifstream file(AppFolder() + "/comports.ini");
    const std::string key = "COM" + std::to_string(port);
    bool inSection = false;
    std::string line;
    while (file && std::getline(file, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            inSection = close != std::string::npos && EqualNoCase(Trim(line.substr(1, close - 1)), "COM");
            continue;
        }
        const auto eq = line.find('=');
        if (inSection && eq != std::string::npos && EqualNoCase(Trim(line.substr(0, eq)), key)) {
            // The first non-empty value wins: "com3 = /dev/ttyUSB0" gives /dev/ttyUSB0 for port 3,
            // while "COM3=" is passed over and the search goes on.
            const std::string value = Trim(line.substr(eq + 1));
            if (!value.empty())
                return value;
        }
    }
    return "/dev/ttyS" + std::to_string(port - 1);
}
