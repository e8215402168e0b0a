#pragma once
#include <QString>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ZrTool/ZrTool/CWorkerThread.h"
#include "ZrTool/ZrTool/ZrLockBase.h"

// One rename request: after an injection the outside workstation's open
// data file gets the sample's name.
struct ChangeNameInfo {
    int channel = 1;         // 2: "HWReport_B.txt", otherwise "HWReport_A.txt"
    int runTime = 0;         // minutes
    std::string name;        // the new name, without folder and time part
    std::int64_t time = 0;   // the request time, seconds since 1970
};

// Performs the queued renames one by one.
class HWThread : public CWorkerThread {
public:
    ~HWThread() override;

protected:
    void LoopFun() override;
};

// Renames the data files of the outside workstation program ("HW.exe") to
// the names of the samples injected. Requests queue up and the rename
// thread works them off in order.
class HWTool : public ZrLockBase {
public:
    static HWTool& GetInstance();
    ~HWTool() override;
    HWTool(const HWTool&) = delete;
    HWTool& operator=(const HWTool&) = delete;

    // Queues a request; always true.
    bool ChangeName(int channel, int runTime, std::string name, std::int64_t time);
    void AddChangeName(const ChangeNameInfo& info);
    // The oldest request; false when none is queued.
    bool GetChangeName(ChangeNameInfo& info);
    void EraseChangeName();
    bool BeCanStop();
    // Performs one rename; true only when the data file got its new name.
    bool ChangeName(const ChangeNameInfo& info);

    void StartThread();
    void Stop();

    // The path of "HW.exe": the setting, or "C:\HW\program\HW.exe".
    QString GetHWPath();
    // Switches renaming on (with the program's path) or off.
    void SetHWPath(bool on, const QString& path);
    bool BeSetHWPath();

    // The report file read for a channel: "HWReport_A.txt" or
    // "HWReport_B.txt" in place of the file name "HW.exe" (any case); a
    // program path with another file name stays as it is.
    static std::string GetReportPath(const std::string& programPath, int channel);
    // The sample name without folder parts; empty when nothing usable is left.
    static std::string CleanName(const std::string& name);
    // Reads the time stamp of a data-file name; false when it is malformed.
    static bool ParseFileTime(const std::string& dataPath, std::int64_t& time);

    // Pause between two reads of the report file.
    unsigned m_nRetryWaitMs = 5000;

private:
    HWTool() = default;
    // "setinfo.ini" in the program's folder.
    static std::string SettingsFile();
    // Reads at most 500 bytes of the report as UTF-8; false when it cannot be opened.
    static bool ReadReport(const std::string& path, std::string& text);
    // The data file the report names; false when it names none.
    static bool FindDataFile(const std::string& report, std::string& dataPath);
    bool RenameDataFile(const std::string& dataPath, const std::string& name);

    QString m_strPath;
    std::mutex m_pathLock;   // guards m_strPath between the threads
    HWThread m_thread;
    std::vector<ChangeNameInfo> m_queue;
};
