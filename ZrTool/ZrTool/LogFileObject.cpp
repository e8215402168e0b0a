/*
 * Appends finished log lines to a file in the log folder and starts another when the current one
 * is full or the folder has moved. Write does the work in order: close a file that is done, open a
 * new one if none is open, then append and flush. CreateLogfile builds the path from m_logDir, the
 * time text and m_baseFileName, and RemoveOldFiles then thins out the files sharing that name. The
 * public methods that touch the state take m_lock themselves, except FlushUnlocked; the private
 * helpers run inside Write's lock.
 */
#include "ZrTool/ZrTool/LogFileObject.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder "log" of the application folder as it now stands.
std::string LogFolder()
{
    // Read anew on each call, which is how Write notices that the folder has changed while a file
    // is open.
    const char* appDir = std::getenv("ORVEL_APP_DIR");
    if (appDir && *appDir)
        return std::string(appDir) + "/log";
    // The path of the executable is looked up once, on the first call that finds the variable
    // unset or empty.
    static const std::string beside = [] {
        char buf[PATH_MAX + 1];
        const ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
        // readlink adds no terminating zero, so the string is built from the returned count. A
        // failure gives an empty path and in the end "./log".
        const std::string path = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
        const auto slash = path.rfind('/');
        return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/log";
    }();
    return beside;
}

// That folder, made when missing.
std::string MadeLogFolder()
{
    std::string dir = LogFolder();
    struct stat st;
    // The result of mkdir is not checked; a folder that could not be made shows up later as a
    // failed fopen.
    if (::stat(dir.c_str(), &st) != 0)
        ::mkdir(dir.c_str(), 0777);
    return dir;
}

}  // namespace

const char* LogSeverityName(int severity)
{
    static const char* const kNames[] = {"INFO", "WARNING", "ERROR", "FATAL"};
    return severity >= 0 && severity < 4 ? kNames[severity] : "UNKNOWN";
}

LogFileObject::LogFileObject() = default;

LogFileObject::~LogFileObject()
{
    // The file is closed under the lock, like every other use of m_file here.
    ZrCSLock lock(m_lock);
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

void LogFileObject::SetModuleName(std::string name)
{
    ZrCSLock lock(m_lock);
    m_moduleName = std::move(name);
}

void LogFileObject::SetBaseFileName(std::string name)
{
    ZrCSLock lock(m_lock);
    // The flag is kept apart from the text because Write also fills m_baseFileName itself when no
    // base was set. A file already open stays in use until the next one is created.
    m_baseNameSet = true;
    m_baseFileName = std::move(name);
}

void LogFileObject::Flush()
{
    ZrCSLock lock(m_lock);
    FlushUnlocked();
}

// Takes no lock: the caller must hold m_lock, as Flush and Write do.
void LogFileObject::FlushUnlocked()
{
    if (m_file)
        std::fflush(m_file);
    m_unflushed = 0;
}

unsigned LogFileObject::LogSize()
{
    ZrCSLock lock(m_lock);
    return m_fileLength;
}

void LogFileObject::Write(LogSeverity severity, __int64 time, const char* text, int length)
{
    ZrCSLock lock(m_lock);
    if (m_baseNameSet && m_baseFileName.empty())
        return;

    // A line after the application folder changed starts a file in the log
    // folder of the new one.
    const bool moved = m_file && LogFolder() != m_logDir;
    // The length is tested before the line is added, so a file may pass kMaxFileLength by its last
    // line.
    if (NeedNewFile() || moved) {
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
        m_unflushed = 0;
        m_fileLength = 0;
        // One below the 32 tested further down, so the new file is tried for this very line and
        // not after a run of dropped ones.
        m_retryCounter = 31;
        if (moved)
            m_logDir = MadeLogFolder();
    }

    if (!m_file) {
        // Spaces out attempts after a failure. The counter starts at 31, so the first line tries
        // at once; a failure leaves it at 0, the next 31 lines are dropped and the 32nd tries
        // again.
        if (++m_retryCounter != 32)
            return;
        m_retryCounter = 0;

        std::time_t t = static_cast<std::time_t>(time);
        std::tm tm{};
        localtime_r(&t, &tm);
        char timeText[32];
        // Local time with fixed widths, so that names sort by time: 5 March 2024, 07:08:09 becomes
        // 20240305070809. RemoveOldFiles relies on these 14 digits.
        std::snprintf(timeText, sizeof timeText, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);

        if (m_baseNameSet) {
            if (!CreateLogfile(timeText)) {
                std::perror("Could not create log file");
                std::fprintf(stderr, "COULD NOT CREATE LOGFILE '%s'!\n", timeText);
                return;
            }
        } else {
            // Must run before CreateLogfile, as it also fills an empty m_logDir.
            std::string name = GetApplicationNameAndPath();
            if (!m_moduleName.empty()) {
                std::string module = m_moduleName;
                // The first '<' and the first '>' are replaced, so a module "List<int>" gives
                // "List_int_" in the file name.
                auto lt = module.find('<');
                if (lt != std::string::npos)
                    module[lt] = '_';
                auto gt = module.find('>');
                if (gt != std::string::npos)
                    module[gt] = '_';
                m_baseFileName = name + "." + module + "." + LogSeverityName(severity);
            } else {
                m_baseFileName = name + "." + LogSeverityName(severity);
            }
            if (!CreateLogfile(timeText)) {
                std::perror("Could not create logging file");
                std::fprintf(stderr, "COULD NOT CREATE A LOGGINGFILE %s!", timeText);
                return;
            }
        }
    }

    // Tested after the file handling, so an empty line can still create a file.
    if (length <= 0)
        return;
    std::fwrite(text, 1, static_cast<std::size_t>(length), m_file);
    // Counts what this object wrote since opening; a file that already existed when opened for
    // appending still starts at 0.
    m_fileLength += static_cast<unsigned>(length);
    m_unflushed += static_cast<unsigned>(length);
    // Flushing after each line hands it to the system at once, so it is not lost in the stdio
    // buffer if the process dies.
    FlushUnlocked();
}

bool LogFileObject::CreateLogfile(const std::string& timeText)
{
    std::string path = m_logDir + "/" + timeText + "." + m_baseFileName + m_extension;
    m_file = std::fopen(path.c_str(), "a");
    if (!m_file)
        return false;
    // Done after fopen, so the new file is in the folder and counts among the kept ones.
    RemoveOldFiles();
    return true;
}

void LogFileObject::RemoveOldFiles()
{
    // Names are the 14-digit time text, a point, then the base name and the
    // extension, so by name the oldest come first.
    constexpr std::size_t kTimeLength = 14;
    const std::string tail = "." + m_baseFileName + m_extension;
    DIR* dir = ::opendir(m_logDir.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The size test comes first: it keeps position 14 inside the name for compare and rules
        // out longer names with the same ending.
        if (name.size() != kTimeLength + tail.size()
            || name.compare(kTimeLength, std::string::npos, tail) != 0)
            continue;
        if (std::all_of(name.begin(), name.begin() + kTimeLength,
                        [](char c) { return c >= '0' && c <= '9'; }))
            names.push_back(name);
    }
    ::closedir(dir);
    if (names.size() <= static_cast<std::size_t>(kKeptFiles))
        return;
    std::sort(names.begin(), names.end());
    // Leaves the names to delete: with 12 files the list shrinks to the 2 oldest, and the newest
    // 10 stay.
    names.resize(names.size() - kKeptFiles);
    for (const std::string& name : names)
        ::unlink((m_logDir + "/" + name).c_str());
}

// Returns the bare file name of the executable, without its folder, and sets m_logDir on first
// use.
std::string LogFileObject::GetApplicationNameAndPath()
{
    char buf[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    std::string path = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    if (m_logDir.empty())
        m_logDir = MadeLogFolder();
    return name;
}
