/*
 * Replaces a file in steps whose order matters: resolve the link, write a temporary file, flush
 * and close it, rename it over the target, then flush the folder. A failure up to the rename goes
 * through one lambda that cleans up, logs and reports.
 */
#include "ZrTool/ZrTool/ZrAtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ZrTool/ZrTool/ZrLog.h"

struct ZrAtomicFile;

namespace {
// The folder to flush after the rename: "/a/b" gives "/a", "/b" gives "/" and "b" gives ".".
std::string Folder(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        // write may take fewer bytes than asked, so the loop goes on with the rest; an interrupted
        // call is repeated.
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}
} // namespace

bool ZrWriteFileAtomic(const std::string& path, std::string_view data, std::string* error)
{
    static std::atomic<unsigned> counter{0};
    std::string target = path;
    char resolved[PATH_MAX];
    // Fails for a file that does not exist yet; the path is then used as given.
    if (::realpath(path.c_str(), resolved) != nullptr)
        target = resolved;
    // Beside the target because rename cannot cross file systems. The process id and the counter
    // keep concurrent writers on separate names.
    const std::string tmp =
        target + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    auto fail = [&](const char* what, int fd) {
        // Saved first, since close, unlink and the logging may change errno; it is put back for
        // the caller at the end.
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        ::unlink(tmp.c_str());
        const std::string reason = std::string(what) + " " + target + ": " + std::strerror(code);
        ZRLOG_NOMODULE(ZrAtomicFile, ERROR) << reason;
        if (error)
            *error = reason;
        errno = code;
        return false;
    };
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail("cannot create a temporary file for", -1);
    // The new file keeps the old one's permissions.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0)
        (void)::fchmod(fd, old.st_mode & 07777);
    if (!WriteAll(fd, data))
        return fail("cannot write", fd);
    // Before the rename, or a crash could leave the new name on data that had not reached the
    // disk.
    if (::fsync(fd) != 0)
        return fail("cannot flush", fd);
    // On failure -1 is passed on, so the descriptor is not closed a second time.
    if (::close(fd) != 0)
        return fail("cannot write", -1);
    if (::rename(tmp.c_str(), target.c_str()) != 0)
        return fail("cannot replace", -1);
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(Folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The file is already replaced by now, so a failure here does not change the result.
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}
