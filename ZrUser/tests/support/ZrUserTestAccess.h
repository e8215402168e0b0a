#pragma once
// Test access to the users library: puts the process-wide objects back to
// their start state for the test's database, and the "test" user.
#include "ZrUser/ZrUser/ZrUserInfo.h"

#include <string>
#include <vector>

class ZrUserTestAccess {
public:
    // Blank current user, no login, empty user cache; role table reloaded
    // from the current database; settings at their start values; no
    // audit-trail view; archive mode off. Like a restart, it keeps what the
    // database holds (failed logins among it).
    static void Reset();
};
