#pragma once
// Skeleton of a program run as a service: a worker thread that keeps a
// service status, answers the control requests and can install itself.
// The status goes to systemd's notify socket when the program runs under
// systemd ($NOTIFY_SOCKET set); otherwise reports fail without effect.
#include <memory>
#include <string>

#include "ZrTool/ZrTool/CWorkerThread.h"
#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrTool/service/ZrServiceNotifier.h"

// Service states.
constexpr DWORD SERVICE_STOPPED = 1;
constexpr DWORD SERVICE_START_PENDING = 2;
constexpr DWORD SERVICE_STOP_PENDING = 3;
constexpr DWORD SERVICE_RUNNING = 4;
constexpr DWORD SERVICE_CONTINUE_PENDING = 5;
constexpr DWORD SERVICE_PAUSE_PENDING = 6;
constexpr DWORD SERVICE_PAUSED = 7;
// Control requests.
constexpr DWORD SERVICE_CONTROL_STOP = 1;
constexpr DWORD SERVICE_CONTROL_PAUSE = 2;
constexpr DWORD SERVICE_CONTROL_CONTINUE = 3;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;
constexpr DWORD SERVICE_CONTROL_SHUTDOWN = 5;
// Service type, accepted controls, start types.
constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x10;
constexpr DWORD SERVICE_ACCEPT_STOP = 1;
constexpr DWORD SERVICE_AUTO_START = 2;
constexpr DWORD SERVICE_DEMAND_START = 3;
constexpr DWORD SERVICE_DISABLED = 4;

struct SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
};

// Where status reports go.
using SERVICE_STATUS_HANDLE = ZrServiceNotifier*;
// An installed service: the unit file written by insert.
struct ZrServiceUnit {
    std::string m_path;
};
using SC_HANDLE = ZrServiceUnit*;

class ServiceBase : public CWorkerThread {
public:
    ServiceBase();
    // Closes m_service; the worker thread then ends as the base's does.
    ~ServiceBase() override;

    // Control dispatch: 1 and 5 stop, 2 pause, 3 continue, 4 interrogate;
    // other codes are ignored.
    virtual void Handle(DWORD control);
    virtual void StopService(DWORD control);
    virtual void PauseService(DWORD control);
    virtual void ContinueService(DWORD control);
    virtual void Interrogate(DWORD control);

    // A state other than 0 becomes the current one; then reports with the
    // wait hint (5000 ms when 0). 0 when reported, -1 otherwise.
    int ReportStatus(DWORD state, DWORD waitHint);
    // Reports the service stopped.
    void Fini();
    // Writes the systemd unit "<m_serviceName>.service" into m_unitFolder,
    // starting path (or, when null, this program) with the argument "arg".
    // The password is never written. 0 on success, -1 on failure.
    int insert(DWORD startType, DWORD errorControl, const char* path, const char* loadOrderGroup, DWORD* tagId,
               const char* dependencies, const char* account, const char* password, DWORD desiredAccess);

    SERVICE_STATUS_HANDLE m_statusHandle = nullptr;
    SERVICE_STATUS m_status;
    SC_HANDLE m_service = nullptr;
    std::string m_serviceName = "ServiceBase";
    std::string m_displayName = "ServiceBase";
    // Folder of the unit file: /etc/systemd/system for root, otherwise the
    // user's systemd folder (~/.config/systemd/user).
    std::string m_unitFolder;

private:
    // Reports the current state by the status rule.
    int ReportCurrent(DWORD waitHint);
    bool Send();

    std::unique_ptr<ZrServiceNotifier> m_notifier;
};
