/*
 * Renames the data file named in a workstation's report after a sample, once the time in the
 * file's name shows that it is recent enough for the request. Callers queue requests; the worker
 * thread takes the front one, reads the report until it fits or the tries run out, and then drops
 * the request whatever the outcome. m_cs guards the queue and m_pathLock the cached program path,
 * and neither is held during the file work. Requests wait until StartThread or SetHWPath has
 * started the worker.
 */
#include "ZrUI/HW/HWTool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ctime>
#include <fstream>
#include <sys/stat.h>

#include "ZrTool/ZrTool/ZrIniFile.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrProgramFolder.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrTick.h"

namespace {

const char kLabel[] = "打开的谱图文件：";
const char kDefaultPath[] = "C:\\HW\\program\\HW.exe";
// Reads of the report that find an older data file before a request is dropped.
constexpr int kMaxMismatches = 60;
// Failed reads (no report, no data-file name) before a request is dropped.
constexpr int kMaxFailures = 2;

std::size_t LastSeparator(const std::string& path)
{
    // Report paths use backslashes and paths of this system slashes, so both count.
    return path.find_last_of("\\/");
}

bool EqualNoCase(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

std::string FormatTime(std::int64_t t)
{
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    // The reentrant form, since this runs on the worker while other threads may convert times too.
    localtime_r(&tt, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Checks each position against the length, so callers may ask beyond the end and get false. On
// failure value holds a partial number.
bool Digits(const std::string& s, std::size_t from, std::size_t count, int& value)
{
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// Renames without replacing a file of the new name.
int RenameNoReplace(const std::string& from, const std::string& to)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    struct stat st {};
    // lstat also finds a symbolic link whose target is gone, which rename would replace.
    if (lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

HWThread::~HWThread()
{
    Stop();
}

void HWThread::LoopFun()
{
    HWTool& tool = HWTool::GetInstance();
    ChangeNameInfo info;
    if (tool.GetChangeName(info)) {
        tool.ChangeName(info);
        // Erased only after the work, so BeCanStop stays false while a rename is running. This
        // removes whatever is in front, so nothing else may erase in between; new requests go to
        // the back.
        tool.EraseChangeName();
    }
    Sleep(500);
}

HWTool& HWTool::GetInstance()
{
    static HWTool instance;
    return instance;
}

HWTool::~HWTool()
{
    // The worker uses the queue, the locks and the path, so it must stop before they are
    // destroyed.
    m_thread.Stop();
}

// Only queues the request: true means accepted, not renamed. The run time is in minutes and time
// in seconds since the epoch, as the other overload compares them with the file's time.
bool HWTool::ChangeName(int channel, int runTime, std::string name, std::int64_t time)
{
    ZRLOG(HWTool, "HWTool", INFO) << "开始改名字" << name;
    ChangeNameInfo info;
    info.channel = channel;
    info.runTime = runTime;
    info.name = std::move(name);
    info.time = time;
    ZrCSLock lock(m_cs);
    m_queue.push_back(std::move(info));
    return true;
}

void HWTool::AddChangeName(const ChangeNameInfo& info)
{
    ZrCSLock lock(m_cs);
    m_queue.push_back(info);
}

bool HWTool::GetChangeName(ChangeNameInfo& info)
{
    ZrCSLock lock(m_cs);
    if (m_queue.empty())
        return false;
    info = m_queue.front();
    ZRLOG(HWTool, "HWTool", INFO) << "Get Change Name: " << info.name;
    return true;
}

void HWTool::EraseChangeName()
{
    ZrCSLock lock(m_cs);
    ZRLOG(HWTool, "HWTool", INFO) << "Erase Change Name: ";
    if (!m_queue.empty())
        m_queue.erase(m_queue.begin());
}

bool HWTool::BeCanStop()
{
    ZrCSLock lock(m_cs);
    return m_queue.empty();
}

void HWTool::StartThread()
{
    m_thread.ReStart();
}

void HWTool::Stop()
{
    m_thread.Stop();
}

std::string HWTool::SettingsFile()
{
    return ZrProgramFolder() + "/setinfo.ini";
}

QString HWTool::GetHWPath()
{
    std::lock_guard<std::mutex> guard(m_pathLock);
    // Read on first use and then kept, so a later edit of the settings file is not seen; SetHWPath
    // replaces the kept value.
    if (m_strPath.isEmpty()) {
        // Read whole: a program path may be longer than the INI helper returns.
        ZrIniFile ini;
        std::string path;
        if (!ini.Load(SettingsFile()) || !ini.Get("HWPath", "Path", path))
            path = kDefaultPath;
        m_strPath = QString::fromStdString(path);
    }
    return m_strPath;
}

void HWTool::SetHWPath(bool on, const QString& path)
{
    if (on)
        m_thread.ReStart();
    else
        m_thread.Stop();
    if (on) {
        {
            std::lock_guard<std::mutex> guard(m_pathLock);
            m_strPath = path;
        }
        ZrTool::SetIniString("HWPath", "Path", path.toStdString(), SettingsFile());
        ZrTool::SetIniString("HWPath", "bSet", "1", SettingsFile());
    } else {
        // Turning it off leaves the stored path alone, in memory and in the file.
        ZrTool::SetIniString("HWPath", "bSet", "0", SettingsFile());
    }
}

bool HWTool::BeSetHWPath()
{
    return ZrTool::GetIniInt("HWPath", "bSet", "0", SettingsFile()) == 1;
}

// Swaps the program's file name for the channel's report: C:\HW\program\HW.exe with channel 2
// gives C:\HW\program\HWReport_B.txt, and any other channel the A report. A path that does not end
// in HW.exe is taken as the report itself.
std::string HWTool::GetReportPath(const std::string& programPath, int channel)
{
    const std::size_t sep = LastSeparator(programPath);
    const std::size_t start = sep == std::string::npos ? 0 : sep + 1;
    if (!EqualNoCase(programPath.substr(start), "HW.exe"))
        return programPath;
    return programPath.substr(0, start) + (channel == 2 ? "HWReport_B.txt" : "HWReport_A.txt");
}

// Keeps the last path part, so the renamed file stays in its folder: "batch/S1" becomes "S1". A
// name ending in a separator comes out empty, which RenameDataFile refuses.
std::string HWTool::CleanName(const std::string& name)
{
    std::string clean = name;
    const std::size_t sep = LastSeparator(clean);
    if (sep != std::string::npos)
        clean = clean.substr(sep + 1);
    std::string out;
    for (char c : clean) {
        if (c != '\0')
            out += c;
    }
    if (out == "." || out == "..")
        return std::string();
    return out;
}

// Reads the local time behind the last '(' of the file name: "S1(20240305 14_30_05).hw" gives
// 14:30:05 on 5 March 2024. The characters between the date and the time parts are skipped
// unchecked. A parenthesis in a folder name does not count.
bool HWTool::ParseFileTime(const std::string& dataPath, std::int64_t& time)
{
    const std::size_t p = dataPath.rfind('(');
    const std::size_t sep = LastSeparator(dataPath);
    if (p == std::string::npos || (sep != std::string::npos && p < sep))
        return false;
    int year, month, day, hour, minute, second;
    if (!Digits(dataPath, p + 1, 4, year) || !Digits(dataPath, p + 5, 2, month) ||
        !Digits(dataPath, p + 7, 2, day) || !Digits(dataPath, p + 10, 2, hour) ||
        !Digits(dataPath, p + 13, 2, minute) || !Digits(dataPath, p + 16, 2, second))
        return false;
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59 || second > 59)
        return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Lets mktime find out whether summer time applied; a fixed value could shift the result by an
    // hour.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1))
        return false;
    time = t;
    return true;
}

bool HWTool::ReadReport(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    char buffer[500];
    // Only the first 500 bytes are looked at, so the label and the whole path must lie within
    // them. A shorter file is no error: gcount tells how much came.
    in.read(buffer, sizeof buffer);
    const std::streamsize got = in.gcount();
    std::string raw(buffer, static_cast<std::size_t>(got));
    const std::size_t zero = raw.find('\0');
    if (zero != std::string::npos)
        raw.resize(zero);
    // Converted before any search, since in GBK the second byte of a character can equal a
    // backslash.
    text = ZrTool::GBKToString(raw);
    return true;
}

bool HWTool::FindDataFile(const std::string& report, std::string& dataPath)
{
    const std::size_t m = report.find(kLabel);
    if (m == std::string::npos)
        return false;
    const std::size_t from = m + std::strlen(kLabel);
    std::size_t o = report.find(".hw", from);
    if (o == std::string::npos)
        o = report.find(".HW", from);
    if (o == std::string::npos)
        return false;
    ZRLOG(HWTool, "HWTool", INFO) << "bIndex: " << m << "; eIndex: " << o;
    // Takes the text from behind the label up to and including the three characters of the
    // extension.
    dataPath = report.substr(from, o + 3 - from);
    ZRLOG(HWTool, "HWTool", INFO) << "subStr：" << dataPath;
    return !dataPath.empty();
}

bool HWTool::ChangeName(const ChangeNameInfo& info)
{
    try {
        const std::string reportPath = GetReportPath(GetHWPath().toStdString(), info.channel);
        ZRLOG(HWTool, "HWTool", INFO) << "改名文件信息：" << reportPath;
        int failures = 0;
        int mismatches = 0;
        for (;;) {
            std::string report;
            if (!ReadReport(reportPath, report)) {
                // Both kinds of failure share one counter, which a good read does not reset.
                // Tested before counting, an unreadable report ends the request at the third
                // failure; a report without a file name, counted first, ends it at the second.
                if (failures >= kMaxFailures) {
                    ZRLOG(HWTool, "HWTool", ERROR) << "Open .HW Error";
                    return false;
                }
                ++failures;
                ZRLOG(HWTool, "HWTool", ERROR) << "Open .HW Error， Try again, Maybe open file fialed.";
                Sleep(m_nRetryWaitMs);
                continue;
            }
            std::string dataPath;
            if (!FindDataFile(report, dataPath)) {
                ZRLOG(HWTool, "HWTool", ERROR) << "未找到.hw命名" << report;
                if (++failures >= kMaxFailures) {
                    ZRLOG(HWTool, "HWTool", ERROR) << "未找到.hw命名";
                    return false;
                }
                Sleep(m_nRetryWaitMs);
                continue;
            }
            std::int64_t fileTime = 0;
            if (!ParseFileTime(dataPath, fileTime)) {
                ZRLOG(HWTool, "HWTool", ERROR) << "改名异常";
                return false;
            }
            ZRLOG(HWTool, "HWTool", INFO) << "oldtime：" << FormatTime(fileTime);
            ZRLOG(HWTool, "HWTool", INFO) << "curtime：" << FormatTime(info.time);
            ZRLOG(HWTool, "HWTool", INFO) << "runtime: " << info.runTime;
            // The file fits if the request came no later than its start plus the run time plus 10
            // seconds: started at 10:00:00 with 30 minutes, it fits requests up to 10:30:10. For a
            // later request the report still shows an older run and is read again after a wait.
            // Widening before the multiplication avoids int overflow.
            if (fileTime + static_cast<std::int64_t>(info.runTime) * 60 + 10 >= info.time)
                return RenameDataFile(dataPath, info.name);
            Sleep(m_nRetryWaitMs);
            ++mismatches;
            ZRLOG(HWTool, "HWTool", INFO) << "diff error No: " << mismatches;
            if (mismatches >= kMaxMismatches) {
                ZRLOG(HWTool, "HWTool", WARNING) << "data file not renamed, the workstation still shows an older file: " << dataPath;
                return false;
            }
        }
    } catch (const std::exception& e) {
        // Caught here so that the worker goes on to erase the request instead of ending on it.
        ZRLOG(HWTool, "HWTool", ERROR) << "改名异常" << e.what();
        return false;
    }
}

bool HWTool::RenameDataFile(const std::string& reported, const std::string& name)
{
    // The workstation writes Windows paths; its data files lie beside it
    // unless the report names a path of this system.
    std::string dataPath = reported;
    for (char& c : dataPath) {
        if (c == '\\')
            c = '/';
    }
    // A drive path such as C:\HW\data\S1(...).hw keeps only its file name, which is looked for in
    // the program's folder: with the program at /opt/hw/HW.exe that gives /opt/hw/S1(...).hw.
    if (dataPath.empty() || dataPath[0] != '/') {
        std::string program = GetHWPath().toStdString();
        for (char& c : program) {
            if (c == '\\')
                c = '/';
        }
        const std::size_t sep = program.rfind('/');
        const std::string folder = sep == std::string::npos ? std::string(".") : program.substr(0, sep);
        const std::size_t nameStart = dataPath.rfind('/');
        dataPath = folder + "/" + (nameStart == std::string::npos ? dataPath : dataPath.substr(nameStart + 1));
    }
    const std::string clean = CleanName(name);
    if (clean.empty()) {
        ZRLOG(HWTool, "HWTool", WARNING) << "changed name failed：" << "no usable sample name: " << name;
        return false;
    }
    const std::size_t sep = dataPath.rfind('/');
    const std::size_t paren = dataPath.rfind('(');
    const std::string folder = dataPath.substr(0, sep);
    // Keeps everything from the last '(' on, so the time and extension survive: S1(...).hw becomes
    // S2(...).hw. ParseFileTime must have accepted the path before, or substr would throw for want
    // of a parenthesis.
    const std::string newPath = folder + "/" + clean + dataPath.substr(paren);
    ZRLOG(HWTool, "HWTool", INFO) << "oldname：" << dataPath;
    ZRLOG(HWTool, "HWTool", INFO) << "newname: " << newPath;
    // Already named so counts as done; RenameNoReplace would report the file as its own obstacle
    // with EEXIST.
    if (newPath == dataPath) {
        ZRLOG(HWTool, "HWTool", INFO) << "changed name successed";
        return true;
    }
    const int error = RenameNoReplace(dataPath, newPath);
    if (error != 0) {
        ZRLOG(HWTool, "HWTool", WARNING) << "changed name failed：" << "oldname：" << dataPath
                                         << "newname: " << newPath << " (" << std::strerror(error) << ")";
        return false;
    }
    ZRLOG(HWTool, "HWTool", INFO) << "changed name successed";
    return true;
}
