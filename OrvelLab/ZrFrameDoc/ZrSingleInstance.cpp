/*
 * Takes a non-blocking flock on a file in the user's runtime folder and holds it through m_fd,
 * which stays -1 on failure. The kernel drops the lock when the process ends, even by a crash, so
 * a leftover file blocks nobody.
 */
#include "OrvelLab/ZrFrameDoc/ZrSingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OrvelLab/ZrFrameDoc/LabLog.h"

std::string ZrSingleInstance::RuntimeFolder()
{
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir != nullptr && *dir != '\0') {
        struct stat st {};
        if (stat(dir, &st) == 0 && S_ISDIR(st.st_mode))
            return dir;
    }
    // A folder of our own: made 0700, and used only when we own it.
    const std::string dir = "/tmp/orvel-runtime-" + std::to_string(getuid());
    // The result is ignored because the folder may exist already; lstat then decides, and turns
    // down a symbolic link.
    mkdir(dir.c_str(), 0700);
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return std::string();
    chmod(dir.c_str(), 0700);
    return dir;
}

ZrSingleInstance::ZrSingleInstance(const std::string& name)
{
    const std::string dir = RuntimeFolder();
    if (dir.empty()) {
        LABLOG(ERROR) << "no runtime folder for the lock of " << name;
        return;
    }
    m_path = dir + "/" + name + ".lock";
    // O_CLOEXEC keeps programs started later from inheriting the descriptor, and with it the lock.
    m_fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        LABLOG(ERROR) << "lock file " << m_path << ": " << std::strerror(errno);
        return;
    }
    if (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        close(m_fd);
        m_fd = -1;
        return;
    }
    // The holder's process id, for whoever looks.
    const std::string pid = std::to_string(getpid()) + "\n";
    // Emptied after the lock is won, so a refused copy leaves the holder's id alone.
    if (ftruncate(m_fd, 0) == 0 && write(m_fd, pid.data(), pid.size()) < 0)
        LABLOG(WARNING) << "lock file " << m_path << " keeps no process id";
}

ZrSingleInstance::~ZrSingleInstance()
{
    if (m_fd >= 0)
        close(m_fd);
}
