#pragma once
// Reads back what a module wrote to its log files under <folder>/log.
#include <dirent.h>

#include <string>

#include "testing/kit/FileText.h"

// All text of the log files whose names contain fragment (for example
// ".ZrSerialPort.ERROR.log").
inline std::string LogTextOf(const std::string& appFolder, const std::string& fragment)
{
    std::string text;
    const std::string dir = appFolder + "/log";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.find(fragment) == std::string::npos)
                continue;
            text += ReadAll(dir + "/" + name);
        }
        closedir(d);
    }
    return text;
}

inline int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}
