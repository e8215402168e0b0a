/*
 * Packs colours into one integer with red in the lowest byte, and takes them apart again.
 */
#pragma once
// Pointer-sized scalar types of the control interfaces.
#include <cstdint>

#include "ZrTool/platform/ZrWinTypes.h"

using DWORD_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using COLORREF = DWORD;

// RGB(1, 2, 3) gives 0x030201; each part keeps its low 8 bits, so 256 becomes 0.
constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }
