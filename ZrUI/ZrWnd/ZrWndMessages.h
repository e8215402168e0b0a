#pragma once
// Window message numbers and command ids the controls exchange.
#include "ZrTool/platform/ZrWinTypes.h"

namespace ZrWndMsg {
constexpr UINT kCommand = 0x0111;      // WM_COMMAND
constexpr UINT kSizeParent = 0x0361;   // WM_SIZEPARENT
constexpr UINT kNotify = 0x004E;       // WM_NOTIFY
}

#ifndef WM_COMMAND
#define WM_COMMAND 0x0111
#endif
#ifndef WM_NOTIFY
#define WM_NOTIFY 0x004E
#endif
#ifndef WM_SIZEPARENT
#define WM_SIZEPARENT 0x0361
#endif
#ifndef ID_EDIT_COPY
#define ID_EDIT_COPY 57634
#endif

// Posted/sent by the progress dialog and the PDF preview.
constexpr UINT WM_UPDATE_TIP_TEXT = 2025;
constexpr UINT WM_PDF_PAGES_SIZE = 2026;

constexpr WORD ZrLoWord(WPARAM w) { return static_cast<WORD>(w & 0xFFFF); }
constexpr WORD ZrHiWord(WPARAM w) { return static_cast<WORD>((w >> 16) & 0xFFFF); }
