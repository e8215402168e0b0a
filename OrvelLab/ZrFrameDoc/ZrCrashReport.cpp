/*
 * Writes a short text report when the process dies of a fatal signal, then lets the signal end the
 * process as usual. Install must run first: it makes the folder, copies the paths and the UTC
 * offset into fixed globals, and only then registers the handler. The handler works from those
 * globals and from stack buffers, builds the dated path by its own arithmetic and adds the
 * backtrace. The folder from DefaultFolder can be passed to Install, but Install takes it only as
 * an argument.
 */
#include "OrvelLab/ZrFrameDoc/ZrCrashReport.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OrvelLab/ZrFrameDoc/LabLog.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// What the handler needs, prepared before any crash: it only uses
// async-signal-safe calls.
char g_folder[1024];
char g_version[32];
// Taken in Install because localtime_r is not async-signal-safe; the handler just adds it to
// time().
long g_utcOffset = 0;  // seconds east of UTC at install
char g_altStack[64 * 1024];

const char* SignalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// Text helpers that need no allocation.
struct Out {
    char buf[256];
    size_t n = 0;
    void Str(const char* s)
    {
        // One byte stays free for the terminator the handler writes at buf[n]; longer text is cut
        // without notice.
        while (*s && n + 1 < sizeof buf)
            buf[n++] = *s++;
    }
    void Num(long v, int width)
    {
        char digits[24];
        int k = 0;
        bool neg = v < 0;
        // Negating as unsigned keeps the most negative long defined.
        unsigned long u = neg ? -static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        do {
            digits[k++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0 && k < 20);
        // Digits are held in reverse, so padding goes on at the end: 7 with width 2 is stored as
        // "70" and written as "07".
        while (k < width && k < 20)
            digits[k++] = '0';
        if (neg && n + 1 < sizeof buf)
            buf[n++] = '-';
        while (k > 0 && n + 1 < sizeof buf)
            buf[n++] = digits[--k];
    }
};

// Days since 1970-01-01 to a civil date.
void CivilFromDays(long z, long& y, long& m, long& d)
{
    // Shifts day 0 to 0000-03-01, so the leap day falls at the end of a counted year. Day 0 gives
    // era 4, yoe 369, doy 306 and mp 10, which is 1 January; the step for m <= 2 then turns 1969
    // into 1970.
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

// True when /proc names a tracer. Any failure to read it counts as not traced, so a report is
// still written.
bool Traced()
{
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0)
        return false;
    buf[n] = '\0';
    const char* p = strstr(buf, "TracerPid:");
    if (p == nullptr)
        return false;
    p += 10;
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p != '0';
}

void WriteAll(int fd, const char* s, size_t n)
{
    while (n > 0) {
        const ssize_t w = write(fd, s, n);
        if (w <= 0)
            return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

void OnFatalSignal(int sig)
{
    if (!Traced()) {
        const long local = static_cast<long>(time(nullptr)) + g_utcOffset;
        long days = local / 86400, secs = local % 86400;
        // Division truncates toward zero: local -1 gives day 0, second -1, corrected here to day
        // -1, second 86399.
        if (secs < 0) {
            secs += 86400;
            --days;
        }
        long y, m, d;
        CivilFromDays(days, y, m, d);
        Out path;
        path.Str(g_folder);
        path.Str("/Dump_v");
        path.Str(g_version);
        path.Str("-");
        path.Num(y, 4); path.Num(m, 2); path.Num(d, 2);
        path.Str("-");
        path.Num(secs / 3600, 2); path.Num(secs / 60 % 60, 2); path.Num(secs % 60, 2);
        path.Str(".dmp");
        path.buf[path.n] = '\0';
        const int fd = open(path.buf, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            Out head;
            head.Str("OrvelLab version ");
            head.Str(g_version);
            head.Str("\nsignal ");
            head.Num(sig, 1);
            head.Str(" (");
            head.Str(SignalName(sig));
            head.Str(")\nbacktrace:\n");
            WriteAll(fd, head.buf, head.n);
            void* frames[64];
            const int count = backtrace(frames, 64);
            backtrace_symbols_fd(frames, count, fd);
            close(fd);
        }
    }
    // The default action ends the process with the signal.
    signal(sig, SIG_DFL);
    // The signal is blocked while its handler runs, so this one stays pending and takes the
    // default action once the handler returns.
    raise(sig);
}

// Makes each missing folder of path with mode 0700.
bool MakePrivateFolder(const std::string& path)
{
    // Starts at 1 to skip the leading slash: "/a/b" makes "/a", then "/a/b".
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST also covers files and links, so the last part must prove to be a real directory owned
    // by this user before its mode is tightened.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    return chmod(path.c_str(), 0700) == 0;
}

}  // namespace

std::string ZrCrashReport::DefaultFolder()
{
    // A relative value is ignored and HOME is used instead.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/')
        return std::string(state) + "/OrvelLab/crash";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/state/OrvelLab/crash";
}

// Same pattern as the path built in OnFatalSignal; change both together.
std::string ZrCrashReport::FileName(const std::string& version, const std::tm& t)
{
    char name[96];
    std::snprintf(name, sizeof name, "Dump_v%s-%04d%02d%02d-%02d%02d%02d.dmp", version.c_str(), t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

bool ZrCrashReport::Install(const std::string& folder, const std::string& version)
{
    // The length checks come first, so nothing is created for a rejected name and both strcpy
    // calls below fit.
    if (folder.size() >= sizeof g_folder - 64 || version.size() >= sizeof g_version || !MakePrivateFolder(folder)) {
        LABLOG(ERROR) << "crash reports: the folder " << folder << " cannot be made private";
        return false;
    }
    std::strcpy(g_folder, folder.c_str());
    std::strcpy(g_version, version.c_str());
    const time_t now = time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    g_utcOffset = local.tm_gmtoff;
    // The first backtrace loads what it needs; later ones only walk.
    void* frames[4];
    backtrace(frames, 4);
    stack_t alt {};
    // A separate stack lets the handler run even when SIGSEGV comes from stack overflow; it serves
    // the thread calling Install.
    alt.ss_sp = g_altStack;
    alt.ss_size = sizeof g_altStack;
    sigaltstack(&alt, nullptr);
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (int sig : kSignals)
        sigaction(sig, &sa, nullptr);
    return true;
}
