/*
 * Numbers the window messages by which the controller reports progress, as offsets from WM_USER.
 * Sender and window must share these values; the offsets have gaps, as 1228, 1231 and 1232 are not
 * defined here.
 */
#pragma once
// Messages of the ASK3 controller to its notification window.
#include "ZrTool/platform/ZrWinTypes.h"

constexpr UINT WM_AS_INIT_OVER = WM_USER + 1221;   // 2245
constexpr UINT WM_AS_WASH_OVER = WM_USER + 1222;   // 2246
constexpr UINT WM_AS_START_STATE = WM_USER + 1223; // 2247
constexpr UINT WM_K3OneStateOver = WM_USER + 1224; // 2248, sent
constexpr UINT WM_AS_POLL_STATE = WM_USER + 1225;  // 2249
constexpr UINT WM_AS_ONE_OVER = WM_USER + 1226;    // 2250
constexpr UINT WM_AS_OFFLINE = WM_USER + 1227;     // 2251
constexpr UINT WM_AS_RUN_STATE = WM_USER + 1229;   // 2253
constexpr UINT WM_AS_LOOP_STATE = WM_USER + 1230;  // 2254
constexpr UINT WM_AS_DEBUG_OVER = WM_USER + 1233;  // 2257
constexpr UINT WM_AS_TIMER = WM_USER + 1234;       // 2258
