#pragma once
// Log messages. A message is built on the calling thread and, at the end of
// the statement, written to the log files of its tag: the file of its own
// severity and of every lower one.
//
//   ZRLOG(ZrDB, "ZrDB", ERROR) << "ErrNo" << code;
//
// Files lie in the folder "log" beside the program ($ORVEL_APP_DIR/log when
// that variable is set) and are named
// <YYYYMMDDhhmmss>.<program>.<module>.<SEVERITY>.log.
#include "ZrTool/ZrTool/LogFileObject.h"
#include "ZrTool/ZrTool/LogStream.h"
#include "ZrTool/platform/ZrThread.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include <sys/time.h>

// Tags of the foundation library's own logs.
struct NullType;
struct LogOrvel;

// Bytes of a message record, prefix and text; two are kept for the line feed.
constexpr int kLogMessageSize = 30000;

struct LogMessageRecord {
    LogMessageRecord() : m_stream(m_text, kLogMessageSize) {}

    char m_text[kLogMessageSize];
    LogStream m_stream;
    signed char m_severity = 0;
    int m_line = 0;
    std::function<void()> m_send;
    __int64 m_time = 0;
    std::tm m_tm{};
    int m_length = 0;
    const char* m_baseName = "";
};

namespace zrlog_detail {
// Drops a partly written UTF-8 character at the end of a cut message.
int TrimPartialUtf8(const char* text, int length);
// Writes the prefix of a message into its stream.
void WritePrefix(LogMessageRecord& r, int micro);
}  // namespace zrlog_detail

template <class T>
class ZrLogMessage {
public:
    ZrLogMessage(const char* file, int line) { Init(file, line, INFO, &ZrLogMessage::SendToLog); }
    ZrLogMessage(const char* file, int line, LogSeverity severity)
    {
        Init(file, line, severity, &ZrLogMessage::SendToLog);
    }
    ZrLogMessage(const char* module, const char* file, int line, LogSeverity severity)
    {
        Init(file, line, severity, &ZrLogMessage::SendToLog);
        for (int s = ClampSeverity(severity); s >= 0; --s)
            Files()[s].SetModuleName(module ? module : "");
    }
    ~ZrLogMessage()
    {
        Flush();
    }
    ZrLogMessage(const ZrLogMessage&) = delete;
    ZrLogMessage& operator=(const ZrLogMessage&) = delete;

    std::ostream& stream() { return m_data->m_stream; }

    void Init(const char* file, int line, LogSeverity severity, void (ZrLogMessage::*send)())
    {
        m_allocated = std::make_unique<LogMessageRecord>();
        m_data = m_allocated.get();
        m_data->m_stream.fill('0');
        m_data->m_severity = static_cast<signed char>(ClampSeverity(severity));
        m_data->m_line = line;
        m_data->m_send = [this, send] { (this->*send)(); };
        m_data->m_length = 0;
        m_data->m_baseName = const_basename(file ? file : "");
        __int64 us = CycleClock_Now();
        m_data->m_time = us / 1000000;
        int micro = static_cast<int>(us % 1000000);
        std::time_t t = static_cast<std::time_t>(m_data->m_time);
        localtime_r(&t, &m_data->m_tm);
        zrlog_detail::WritePrefix(*m_data, micro);
    }

    void Flush()
    {
        if (!m_data || !m_data->m_send)
            return;
        LogStream& s = m_data->m_stream;
        int length = s.pcount();
        if (s.truncated())
            length = zrlog_detail::TrimPartialUtf8(m_data->m_text, length);
        if (length == 0 || m_data->m_text[length - 1] != '\n')
            m_data->m_text[length++] = '\n';
        m_data->m_length = length;
        auto send = std::move(m_data->m_send);
        m_data->m_send = nullptr;
        send();
    }

    void SendToLog()
    {
        for (int s = m_data->m_severity; s >= 0; --s)
            Files()[s].Write(static_cast<LogSeverity>(s), m_data->m_time, m_data->m_text,
                             m_data->m_length);
    }

    // Microseconds since 1970-01-01 UTC.
    static __int64 CycleClock_Now()
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }
    static int gettimeofday(timeval* tv, void*)
    {
        __int64 us = CycleClock_Now();
        tv->tv_sec = static_cast<time_t>(us / 1000000);
        tv->tv_usec = static_cast<suseconds_t>(us % 1000000);
        return 0;
    }
    // The part after the last '/', else after the last '\', else the path.
    static const char* const_basename(const char* path)
    {
        const char* slash = nullptr;
        const char* backslash = nullptr;
        for (const char* p = path; *p; ++p) {
            if (*p == '/')
                slash = p;
            else if (*p == '\\')
                backslash = p;
        }
        if (slash)
            return slash + 1;
        if (backslash)
            return backslash + 1;
        return path;
    }

    // The four file objects of tag T, indexed by severity. They are never
    // destroyed, so that objects torn down at exit may still log; every line
    // is flushed when written.
    static LogFileObject* Files()
    {
        static LogFileObject* files = new LogFileObject[4];
        return files;
    }

private:
    static int ClampSeverity(int severity)
    {
        return severity < INFO ? INFO : (severity > FATAL ? FATAL : severity);
    }

    std::unique_ptr<LogMessageRecord> m_allocated;
    LogMessageRecord* m_data = nullptr;
};

#define ZRLOG(Tag, Module, Severity) \
    ZrLogMessage<Tag>((Module), __FILE__, __LINE__, (Severity)).stream()
#define ZRLOG_NOMODULE(Tag, Severity) ZrLogMessage<Tag>(__FILE__, __LINE__, (Severity)).stream()

// Level of a WriteLog call (callers pass 3); not used.
using ERR_LEVEL = int;

// Writes text as one INFO line of the module "LogOrvel"; level is not used.
void WriteLog(const char* text, ERR_LEVEL level);
