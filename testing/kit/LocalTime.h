#pragma once
// Local dates and times for tests, as the system's clock functions see them.
#include <cstdint>
#include <ctime>
#include <string>

// Seconds since the epoch of a local date and time (daylight saving as the
// time zone has it on that day).
inline std::int64_t LocalTimeOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// A moment as local time text ("2024-01-05 18:00:00" unless another
// strftime format is given).
inline std::string LocalTimeText(std::time_t t, const char* format = "%Y-%m-%d %H:%M:%S")
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}
