#pragma once
// The number of live threads of this process. A joined thread may still be
// listed for a moment while the kernel finishes its exit; it carries the
// exiting flag then and is not counted.
#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>

inline int ThreadCount()
{
    constexpr unsigned long kExiting = 0x4;  // PF_EXITING in the task's flags
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/stat");
            std::string stat;
            if (!std::getline(in, stat))
                continue;  // gone since the listing
            const auto close = stat.rfind(')');
            if (close == std::string::npos)
                continue;
            // After the name: state ppid pgrp session tty_nr tpgid flags
            std::istringstream fields(stat.substr(close + 1));
            std::string field;
            unsigned long flags = 0;
            for (int i = 0; i < 7 && fields >> field; ++i)
                if (i == 6)
                    flags = std::stoul(field);
            n += (flags & kExiting) == 0;
        }
        closedir(dir);
    }
    return n;
}
