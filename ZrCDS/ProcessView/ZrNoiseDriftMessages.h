#pragma once
// Window messages of the noise-and-drift page and the main frame.
#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrTool/platform/ZrWindow.h"

// Sent by the page (wParam 0, lParam 0): start a two-point pick of the
// noise or drift range on the active processing chart.
inline constexpr UINT WM_PICK_NOISE_RANGE = 7641;
inline constexpr UINT WM_PICK_DRIFT_RANGE = 7643;
// Posted back with the picked range: wParam the first, lParam the second
// point index.
inline constexpr UINT WM_NOISE_RANGE_PICKED = 7642;
inline constexpr UINT WM_DRIFT_RANGE_PICKED = 7644;
