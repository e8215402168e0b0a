/*
 * Turns a timestamp into the bounds of its local calendar week and tests other times against them,
 * the end being excluded.
 */
#include "ZrTool/ZrTool/ZrWeek.h"

#include <ctime>

namespace {

// Midnight at the start of the local day of tm plus dayOffset days.
std::int64_t DayStart(std::tm tm, int dayOffset)
{
    tm.tm_mday += dayOffset;
    tm.tm_hour = 0;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    // Lets mktime work out daylight saving for the target day, which may differ from today's.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

}  // namespace

void ZrWeek::GetRange(std::int64_t now, std::int64_t& monday, std::int64_t& nextMonday)
{
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_wday counts from Sunday as 0, so Sunday gives 6 and Monday 0.
    const int sinceMonday = (local.tm_wday + 6) % 7;
    monday = DayStart(local, -sinceMonday);
    nextMonday = DayStart(local, 7 - sinceMonday);
}

bool ZrWeek::Holds(std::int64_t now, std::int64_t time)
{
    std::int64_t monday = 0, nextMonday = 0;
    GetRange(now, monday, nextMonday);
    return monday <= time && time < nextMonday;
}
