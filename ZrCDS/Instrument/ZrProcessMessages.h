#pragma once
// Window messages that tell the workstation frame to refresh its active
// processing frame or its chromatogram list (posted to
// ZrProjectMgr::GetMainWnd, plain numbers as the workstation expects them).
#include "ZrTool/platform/ZrWinTypes.h"
#include "ZrTool/platform/ZrWindow.h"

// wParam 0; lParam 1 when the chart's series must be rebuilt, else 0.
inline constexpr UINT WM_INTEGRAL_DONE = 7634;
// wParam 0, lParam 0: after a quantitation.
inline constexpr UINT WM_CALIBRATE_DONE = 7635;
// wParam 0, lParam 0: the integration-parameter page reloads.
inline constexpr UINT WM_INTEGRAL_PANE_FLUSH = 7646;
// wParam 0, lParam 0: a chromatogram was finished; the chromatogram list
// takes it.
inline constexpr UINT WM_CHROM_FINISHED = 7648;
// wParam the ZrSST*, lParam 0: show the suitability test's chromatogram.
inline constexpr UINT WM_SST_SHOW_CHROM = 8634;
