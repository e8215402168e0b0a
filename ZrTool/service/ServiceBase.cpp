/*
 * Keeps a service's status, reports it to systemd and writes the unit file that installs the
 * program. Control requests enter through Handle, whose handlers set a state with ReportStatus;
 * ReportCurrent then updates hint and checkpoint, and Send turns the status into notify lines.
 * Without a notifier Send fails and reports answer -1, while m_status still changes. Installing
 * with insert is independent of that path: it checks the settings, builds the unit text and writes
 * it, and that text asks for the notify protocol Send speaks.
 */
#include "ZrTool/service/ServiceBase.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ZrTool/ZrTool/ZrAtomicFile.h"
#include "ZrTool/ZrTool/ZrLog.h"

namespace {

// Milliseconds, used where ReportStatus is given 0.
const DWORD kWaitHint = 5000;

const char* StateText(DWORD state)
{
    switch (state) {
    case SERVICE_STOPPED: return "Stopped";
    case SERVICE_START_PENDING: return "Starting";
    case SERVICE_STOP_PENDING: return "Stopping";
    case SERVICE_RUNNING: return "Running";
    case SERVICE_CONTINUE_PENDING: return "Continuing";
    case SERVICE_PAUSE_PENDING: return "Pausing";
    case SERVICE_PAUSED: return "Paused";
    default: return "Unknown";
    }
}

// The states in transition; for these Send asks systemd for more time.
bool IsPending(DWORD state)
{
    return state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING || state == SERVICE_CONTINUE_PENDING ||
           state == SERVICE_PAUSE_PENDING;
}

// Unit names: letters, digits and ":-_.\@".
bool ValidUnitName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // isalnum needs a non-negative value, hence the cast. A slash is not in the set, so a name
    // cannot point into another folder.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr(":-_.\\@", c) != nullptr))
            return false;
    return true;
}

bool HasLineBreak(const char* text)
{
    return text != nullptr && (std::strchr(text, '\n') != nullptr || std::strchr(text, '\r') != nullptr);
}

// Keeps systemd from expanding specifiers and variables in a command line.
std::string EscapeCommand(const std::string& text)
{
    // For example, 50%$A becomes 50%%$$A.
    std::string out;
    for (char c : text) {
        if (c == '%')
            out += "%%";
        else if (c == '$')
            out += "$$";
        else
            out += c;
    }
    return out;
}

// A program path as one quoted word of a command line.
std::string QuotePath(const std::string& path)
{
    // The quotes keep spaces inside one word, so /opt/My App/50% becomes "/opt/My App/50%%".
    // Quotes and backslashes of the path itself get a backslash in front.
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return EscapeCommand(out + "\"");
}

bool MakeFolders(const std::string& folder)
{
    // Makes each parent in turn: for /etc/systemd first /etc, then /etc/systemd. Starting at 1
    // skips the leading slash, and a folder already there counts as made. On failure errno is left
    // for the caller's log line.
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string DefaultUnitFolder()
{
    if (geteuid() == 0)
        return "/etc/systemd/system";
    // A relative XDG_CONFIG_HOME is ignored and HOME is used instead.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
        return std::string(xdg) + "/systemd/user";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/systemd/user";
}

} // namespace

ServiceBase::ServiceBase()
    : m_status{SERVICE_WIN32_OWN_PROCESS, 0, SERVICE_ACCEPT_STOP, 0, 0, 0, 0},
      m_notifier(ZrServiceNotifier::FromEnvironment())
{
    // Null when NOTIFY_SOCKET is not set or empty. A plain pointer; m_notifier keeps the
    // ownership.
    m_statusHandle = m_notifier.get();
}

ServiceBase::~ServiceBase()
{
    // Frees the record of the unit; the file it names stays on disk.
    delete m_service;
    m_service = nullptr;
    Stop();
}

void ServiceBase::Handle(DWORD control)
{
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        StopService(control);
        break;
    case SERVICE_CONTROL_PAUSE:
        PauseService(control);
        break;
    case SERVICE_CONTROL_CONTINUE:
        ContinueService(control);
        break;
    case SERVICE_CONTROL_INTERROGATE:
        Interrogate(control);
        break;
    default:
        break;
    }
}

void ServiceBase::StopService(DWORD)
{
    // Announces the stop; SERVICE_STOPPED is reported by Fini.
    ReportStatus(SERVICE_STOP_PENDING, kWaitHint);
    ZrLogMessage<NullType>("service\\ServiceBase", 89, INFO).stream() << "停止服务";
}

void ServiceBase::PauseService(DWORD)
{
    ReportStatus(SERVICE_PAUSE_PENDING, kWaitHint);
    // The pending report goes out before this call and the final one after it has returned.
    Pause();
    ReportStatus(SERVICE_PAUSED, 0);
}

void ServiceBase::ContinueService(DWORD)
{
    ReportStatus(SERVICE_CONTINUE_PENDING, kWaitHint);
    Continue();
    ReportStatus(SERVICE_RUNNING, 0);
}

void ServiceBase::Interrogate(DWORD)
{
    // Repeats the current state; while that is pending, the checkpoint moves on as well.
    ReportCurrent(kWaitHint);
}

int ServiceBase::ReportStatus(DWORD state, DWORD waitHint)
{
    if (state != 0)
        m_status.dwCurrentState = state;
    return ReportCurrent(waitHint != 0 ? waitHint : kWaitHint);
}

void ServiceBase::Fini()
{
    ReportStatus(SERVICE_STOPPED, 0);
}

int ServiceBase::ReportCurrent(DWORD waitHint)
{
    bool sent;
    const DWORD state = m_status.dwCurrentState;
    if (state == SERVICE_START_PENDING) {
        // While starting, m_status accepts no controls for the duration of the send; the earlier
        // value is put back afterwards. The checkpoint counts reports, sent or not: two in a row
        // are made with 0 and 1, and a state that is not pending resets it to 0.
        const DWORD accepted = m_status.dwControlsAccepted;
        m_status.dwControlsAccepted = 0;
        m_status.dwWaitHint = waitHint;
        sent = Send();
        m_status.dwControlsAccepted = accepted;
        ++m_status.dwCheckPoint;
    } else if (IsPending(state)) {
        m_status.dwWaitHint = waitHint;
        sent = Send();
        ++m_status.dwCheckPoint;
    } else {
        m_status.dwCheckPoint = 0;
        sent = Send();
    }
    return sent ? 0 : -1;
}

bool ServiceBase::Send()
{
    if (m_statusHandle == nullptr)
        return false;
    const DWORD state = m_status.dwCurrentState;
    std::string lines;
    if (state == SERVICE_RUNNING)
        lines += "READY=1\n";
    else if (state == SERVICE_STOP_PENDING)
        lines += "STOPPING=1\n";
    lines += std::string("STATUS=") + StateText(state);
    // Milliseconds to microseconds: a hint of 5000 gives 5000000. The product is taken in 64 bits,
    // as a DWORD would overflow from 4294968 ms on.
    if (IsPending(state))
        lines += "\nEXTEND_TIMEOUT_USEC=" + std::to_string(static_cast<unsigned long long>(m_status.dwWaitHint) * 1000);
    return m_statusHandle->Notify(lines);
}

int ServiceBase::insert(DWORD startType, DWORD errorControl, const char* path, const char* loadOrderGroup,
                        DWORD* tagId, const char* dependencies, const char* account, const char* password,
                        DWORD desiredAccess)
{
    if (!ValidUnitName(m_serviceName)) {
        ZRLOG_NOMODULE(NullType, ERROR) << "insert: bad service name \"" << m_serviceName << "\"";
        return -1;
    }
    // A unit file is read line by line, so a break inside a value would start another setting.
    if (HasLineBreak(path) || HasLineBreak(account) || HasLineBreak(m_displayName.c_str())) {
        ZRLOG_NOMODULE(NullType, ERROR) << "insert: line break in a setting of " << m_serviceName;
        return -1;
    }

    std::string command;
    // A given path is taken as a command line, where spaces separate words. This program's own
    // path is quoted as one word instead.
    if (path != nullptr) {
        command = EscapeCommand(path);
    } else {
        char exe[PATH_MAX];
        // readlink adds no ending zero, so the string is built from the returned length.
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) {
            ZRLOG_NOMODULE(NullType, ERROR) << "insert: no program path: " << std::strerror(errno);
            return -1;
        }
        command = QuotePath(std::string(exe, static_cast<std::size_t>(n)));
    }
    command += " arg";

    // Dependencies come as a list of names, each ended by a zero, the list
    // by a second zero; "+" marks a load-order group.
    std::vector<std::string> after;
    // For "A\0B\0\0" d stands on A, then on B, then on the second zero, which ends the loop.
    for (const char* d = dependencies; d != nullptr && *d != '\0'; d += std::strlen(d) + 1) {
        std::string name = d;
        if (name[0] == '+')
            continue;
        if (!ValidUnitName(name)) {
            ZRLOG_NOMODULE(NullType, ERROR) << "insert: bad dependency \"" << name << "\"";
            return -1;
        }
        after.push_back(name + ".service");
    }

    const bool system = geteuid() == 0;
    std::string unit = "[Unit]\nDescription=" + m_displayName + "\n";
    for (const auto& a : after)
        unit += "Requires=" + a + "\nAfter=" + a + "\n";
    // With Type=notify systemd counts the unit as started once READY=1 arrives, which Send adds in
    // state SERVICE_RUNNING. NotifyAccess=main accepts it from the main process.
    unit += "\n[Service]\nType=notify\nNotifyAccess=main\nExecStart=" + command + "\n";
    // An empty account or LocalSystem gets no User line; .\svc loses its prefix and becomes
    // User=svc.
    if (account != nullptr && *account != '\0' && std::strcmp(account, "LocalSystem") != 0) {
        std::string user = account;
        if (user.rfind(".\\", 0) == 0)
            user.erase(0, 2);
        unit += "User=" + user + "\n";
    }
    // Other start types get no [Install] section. The target depends on whether the system's or a
    // user's manager runs the unit.
    if (startType == SERVICE_AUTO_START)
        unit += std::string("\n[Install]\nWantedBy=") + (system ? "multi-user.target" : "default.target") + "\n";

    const std::string folder = m_unitFolder.empty() ? DefaultUnitFolder() : m_unitFolder;
    if (!MakeFolders(folder)) {
        ZRLOG_NOMODULE(NullType, ERROR) << "insert: cannot make " << folder << ": " << std::strerror(errno);
        return -1;
    }
    const std::string file = folder + "/" + m_serviceName + ".service";
    if (!ZrWriteFileAtomic(file, unit)) {
        ZRLOG_NOMODULE(NullType, ERROR) << "insert: cannot write " << file;
        return -1;
    }
    if (tagId != nullptr)
        *tagId = 0;
    // Reached after the file is written: a failed insert leaves the earlier m_service in place, a
    // later successful one replaces it.
    delete m_service;
    m_service = new ZrServiceUnit{file};
    return 0;
}
