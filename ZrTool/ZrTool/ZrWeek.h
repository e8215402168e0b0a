#pragma once
// The calendar week of a local time, as the date filters show "本周": from
// Monday 00:00 to the next Monday 00:00, across month and year ends; a
// Sunday belongs to the week that it ends.
#include <cstdint>

class ZrWeek {
public:
    // Monday 00:00 of the week holding now, and the next Monday 00:00.
    static void GetRange(std::int64_t now, std::int64_t& monday, std::int64_t& nextMonday);
    // Whether time lies in the week holding now.
    static bool Holds(std::int64_t now, std::int64_t time);
};
