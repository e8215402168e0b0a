/*
 * Turns a disconnect into a time-stamped fault record and decides which records pass a date
 * filter. SetDisConn stores the mark and goes through AddException, which hands a new record to
 * the device; GetException later builds its text from the same mark. The filter compares local
 * calendar dates, not elapsed seconds.
 */
#include "ZrDevicePlus/ZrDeviceException.h"

#include <ctime>

#include "ZrDevicePlus/ZrDevice.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/ZrTool/ZrWeek.h"

namespace {
std::tm LocalTm(std::int64_t t)
{
    std::time_t time = static_cast<std::time_t>(t);
    std::tm tm{};
    // The _r form fills the caller's own buffer, so threads formatting at once share no static
    // result.
    localtime_r(&time, &tm);
    return tm;
}

std::string Format(std::int64_t t, const char* format)
{
    std::tm tm = LocalTm(t);
    char text[64];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}
}

ZrExceptionInfo::ZrExceptionInfo() : m_createTime(static_cast<std::int64_t>(std::time(nullptr)))
{
}

std::string ZrExceptionInfo::GetCreateTimestr() const
{
    return Format(m_createTime, "%Y-%m-%d %H:%M:%S");
}

std::wstring ZrExceptionInfo::GetCreateTimestrW() const
{
    const std::string text = GetCreateTimestr();
    // Widening byte by byte works only because the format yields plain ASCII digits and
    // punctuation.
    return std::wstring(text.begin(), text.end());
}

bool ZrDeviceException::GetException(std::wstring& text)
{
    if (!m_disconnected)
        return false;
    text = (m_device ? m_device->GetName() : std::wstring()) + L"掉线";
    return true;
}

void ZrDeviceException::SetDisConn(bool on)
{
    m_disconnected = on;
    // Setting the mark again adds another record; clearing it adds none.
    if (on && m_device)
        AddException(m_device->m_name, "掉线");
}

void ZrDeviceException::AddException(const std::string& subModuleName, const std::string& content)
{
    if (!m_device)
        return;
    auto* info = new ZrExceptionInfo;
    info->m_subModuleName = subModuleName;
    info->m_content = content;
    m_device->AddException(info);
}

void ZrDeviceException_AS::ResetException()
{
    m_code = 0;
    m_detail = 0;
}

bool ZrExecptionQuery::bMatchDate(ZrExceptionInfo* record) const
{
    return bMatchDate(record, static_cast<std::int64_t>(std::time(nullptr)));
}

bool ZrExecptionQuery::bMatchDate(ZrExceptionInfo* record, std::int64_t nowTime) const
{
    if (!m_active || record == nullptr)
        return true;
    if (m_mode == 3) {
        const std::string day = Format(record->m_createTime, "%Y-%m-%d");
        // Year-month-day text sorts in date order, and dropping the time makes both end days
        // inclusive: with m_to on 2024-03-05, a record of 23:59 that day passes.
        return Format(m_from, "%Y-%m-%d") <= day && day <= Format(m_to, "%Y-%m-%d");
    }
    // Tested before the month check below, because a week can span two months.
    if (m_mode == 1)
        return ZrWeek::Holds(nowTime, record->m_createTime);
    const std::tm now = LocalTm(nowTime);
    const std::tm rec = LocalTm(record->m_createTime);
    if (rec.tm_year != now.tm_year || rec.tm_mon != now.tm_mon)
        return false;
    if (m_mode == 0)
        return rec.tm_mday == now.tm_mday;
    // Same year and month is enough for mode 2, and for any mode value not handled above.
    return true;
}
