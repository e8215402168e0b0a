#pragma once
// Included by a window test whose dialogs are wider than the offscreen
// platform's 800 x 600 screen: the program's offscreen screen is 1280 x 1024
// instead, as a desktop's, so that such a dialog maximized grows as it does
// there rather than shrinking to the small screen. A platform chosen in
// QT_QPA_PLATFORM other than the bare "offscreen" is kept.
#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/kit/Folders.h"

namespace desktopscreen {

// Set before the application object exists: static initializers run first.
inline const bool kChosen = [] {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && std::strcmp(platform, "offscreen") != 0)
        return false;
    const std::string config = testkit::SourceDir() + "/ZrUI/tests/support/DesktopScreen.json";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    return true;
}();

}  // namespace desktopscreen
