/*
 * Backs the message template with its non-template parts: a process-wide debug flag, the line
 * prefix and the repair of a cut text. The template writes the prefix when a message is set up and
 * trims the text only if its stream was truncated.
 */
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrLogDebug.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool>& DebugSwitch()
{
    // The environment is read once, on the first call, so later changes to the variable have no
    // effect. ZrLogSetDebug passes through here first, so its value replaces the one from the
    // environment.
    static std::atomic<bool> on{[] {
        const char* env = std::getenv("ORVEL_LOG_DEBUG");
        return env != nullptr && *env != '\0' && std::strcmp(env, "0") != 0;
    }()};
    return on;
}

}  // namespace

bool ZrLogDebugEnabled()
{
    return DebugSwitch().load(std::memory_order_relaxed);
}

void ZrLogSetDebug(bool on)
{
    DebugSwitch().store(on, std::memory_order_relaxed);
}

namespace zrlog_detail {

int TrimPartialUtf8(const char* text, int length)
{
    // Walk back over continuation bytes to the lead byte of the last
    // character and drop that character when it is incomplete.
    int i = length;
    int continuation = 0;
    // At most three steps back, as a UTF-8 character has no more continuation bytes. For a text
    // ending in E2 82, one step finds lead E2, which needs two, so both bytes go.
    while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80 && continuation < 3) {
        --i;
        ++continuation;
    }
    if (i == 0)
        return length;
    unsigned char lead = static_cast<unsigned char>(text[i - 1]);
    int need = 0;
    if ((lead & 0xE0) == 0xC0)
        need = 1;
    else if ((lead & 0xF0) == 0xE0)
        need = 2;
    else if ((lead & 0xF8) == 0xF0)
        need = 3;
    else
        return length;  // ASCII or stray byte: nothing to drop
    return continuation < need ? i - 1 : length;
}

void WritePrefix(LogMessageRecord& r, int micro)
{
    char head[96];
    int n = std::snprintf(head, sizeof head, "%s %04d-%02d-%02d %02d:%02d:%02d.%06d %5u ",
                          LogSeverityName(r.m_severity), r.m_tm.tm_year + 1900, r.m_tm.tm_mon + 1,
                          r.m_tm.tm_mday, r.m_tm.tm_hour, r.m_tm.tm_min, r.m_tm.tm_sec, micro,
                          static_cast<unsigned>(GetCurrentThreadId()));
    r.m_stream.write(head, n);
    r.m_stream << r.m_baseName << ':' << r.m_line << "] ";
}

}  // namespace zrlog_detail

void WriteLog(const char* text, ERR_LEVEL level)
{
    (void)level;
    // The temporary message is written when this statement ends; null text gives a line with only
    // its prefix.
    ZrLogMessage<LogOrvel>("LogOrvel", "ZrTool\\zrlog", 8, INFO).stream() << (text ? text : "");
}
