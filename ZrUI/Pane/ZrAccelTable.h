#pragma once
// The library's accelerator table 1011 (Ctrl+C -> ID_EDIT_COPY). A window
// that loaded it sees key presses of its children before they do, nearest
// window first, as the message loop's pre-translation does.
#include "ZrTool/platform/ZrWinTypes.h"

class QKeyEvent;
class QWidget;

class ZrAccelTarget {
public:
    virtual ~ZrAccelTarget() = default;
    // True when the key was translated into a command and handled.
    virtual bool TranslateAccelerator(QKeyEvent* key) = 0;
};

namespace ZrAccelTable {
constexpr int kCopyTable = 1011;
// Command id of the key in table 1011, 0 when it has none.
UINT CommandOf(const QKeyEvent* key);
// Sends the key's command to window as WM_COMMAND; false when it has none.
bool SendCommandOf(HWND window, const QKeyEvent* key);
// Makes sure the application routes key presses to ZrAccelTarget windows.
void Install();
}
