#pragma once
// Every message box of the library goes through ZrMessageBox, so tests can
// answer it with ZrSetMessageBoxHook instead of a window.
#include <QString>
#include <functional>

#include "ZrTool/platform/ZrWinTypes.h"

class QWidget;

// Buttons and icons (combined with |), and the answers.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONMASK = 0x000000F0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Answers the box instead of showing it: (text, caption, type) -> IDOK...
using ZrMessageBoxHook = std::function<int(const QString& text, const QString& caption, UINT type)>;

// Shows a modal box on the GUI thread and answers the button pressed.
// An empty caption shows the application's name.
int ZrMessageBox(QWidget* parent, const QString& text, const QString& caption = QString(),
                 UINT type = MB_OK);
// Short form with no parent.
int ZrMessageBox(const QString& text, UINT type = MB_OK);

// Installs a hook (empty: show real boxes again); answers the previous one.
ZrMessageBoxHook ZrSetMessageBoxHook(ZrMessageBoxHook hook);
