#pragma once
// Test access to the users library: puts the process-wide objects back to
// their start state for the test's database, and the "test" user.
#include "ZrUser/ZrUser/ZrUserInfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ZrUserTestAccess {
public:
    // Blank current user, no login, empty user cache; role table reloaded
    // from the current database; settings at their start values; no
    // audit-trail view; archive mode off;
    // failed logins forgotten, the real clock back.
    static void Reset();
    // The user manager's monotonic clock (milliseconds) for the login wait.
    static void SetClock(std::function<std::int64_t()> clock);
};
