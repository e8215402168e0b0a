#pragma once
// Puts text or a vector picture on the clipboard; the clipboard counts as
// open for the object's lifetime.
#include <QPicture>
#include <QString>

#include "ZrTool/platform/ZrWinTypes.h"

class ZrClipBoardTool {
public:
    explicit ZrClipBoardTool(HWND owner = nullptr);
    ~ZrClipBoardTool();
    ZrClipBoardTool(const ZrClipBoardTool&) = delete;
    ZrClipBoardTool& operator=(const ZrClipBoardTool&) = delete;

    // Empties the clipboard and puts the text on it as Unicode text.
    bool SetClipBoardData_String(const QString& text);
    // Empties the clipboard and puts the picture on it (as the picture's own
    // format "application/x-qpicture" and as an image); answers true.
    bool SetClipBoardData_EMF(const QPicture& picture);

private:
    HWND m_owner;
};
