#pragma once
// One log file of one module and one severity.
#include "ZrTool/ZrTool/ZrLockBase.h"

#include <cstdio>
#include <string>

enum LogSeverity : int { INFO = 0, WARNING = 1, ERROR = 2, FATAL = 3 };

// "INFO", "WARNING", "ERROR", "FATAL"; "UNKNOWN" outside the range.
const char* LogSeverityName(int severity);

class LogFileObject {
public:
    // A file grows to this many bytes before the next line starts a new one.
    static constexpr unsigned kMaxFileLength = 16777216;
    // Files of one module and severity kept in the log folder, the one being
    // written included; creating a file removes the oldest beyond these, so
    // the files of one module and severity never hold much more than
    // kKeptFiles * kMaxFileLength bytes.
    static constexpr int kKeptFiles = 10;

    LogFileObject();
    virtual ~LogFileObject();
    LogFileObject(const LogFileObject&) = delete;
    LogFileObject& operator=(const LogFileObject&) = delete;

    // Appends one finished line; time (seconds since 1970) names a new file.
    virtual void Write(LogSeverity severity, __int64 time, const char* text, int length);
    virtual void Flush();
    virtual unsigned LogSize();
    void FlushUnlocked();
    // Takes effect when the next file is created.
    void SetModuleName(std::string name);
    // From now on files are named from this base alone; an empty base
    // switches the object off.
    void SetBaseFileName(std::string name);

protected:
    FILE* m_file = nullptr;
    CRITICAL_SECTION m_lock;
    bool m_baseNameSet = false;
    std::string m_baseFileName;
    std::string m_extension = ".log";
    std::string m_moduleName;
    std::string m_logDir;
    unsigned m_unflushed = 0;
    unsigned m_fileLength = 0;
    unsigned m_retryCounter = 31;

private:
    bool NeedNewFile() const { return m_fileLength >= kMaxFileLength; }
    bool CreateLogfile(const std::string& timeText);
    // Removes the oldest files named like the current one beyond kKeptFiles.
    void RemoveOldFiles();
    std::string GetApplicationNameAndPath();
};
