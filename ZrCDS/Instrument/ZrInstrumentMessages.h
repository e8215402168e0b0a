#pragma once
// Window messages of the instruments and their runs (plain numbers in the
// WM_USER range, as the workstation expects them).
#include "ZrTool/platform/ZrWinTypes.h"

inline constexpr UINT WM_SEQ_DELETE = 2524;
inline constexpr UINT WM_SEQ_RENAME = 2525;
inline constexpr UINT WM_SEQ_QUEUE_ADD = 2526;
inline constexpr UINT WM_PROJECT_DELETE = 2624;
constexpr UINT WM_INSTRUMENT_DELETE = 2724;
constexpr UINT WM_METHOD_DELETE = 2725;
constexpr UINT WM_METHOD_RENAME = 3124;
constexpr UINT WM_TASK_START = 7075;
constexpr UINT WM_SEQ_STOP = 7076;
constexpr UINT WM_MANUAL_INJECT = 7084;
constexpr UINT WM_TASK_EXCEPTION = 8026;
inline constexpr UINT WM_SEQ_FINISH = 8027;
constexpr UINT WM_DETECTOR_POINTS = 8028;
constexpr UINT WM_AUTOSTART_STATE = 8029;
constexpr UINT WM_TASK_RECORD_STATE = 8030;
constexpr UINT WM_DETECTOR_TRIGGER = 8031;
// Sent by the sequence thread before it starts a task (WPARAM the task):
// the window ends an editor left open on the task's row and answers
// kTaskEditHeld while the row's text is refused and its editor open.
constexpr UINT WM_TASK_END_EDIT = 8032;
constexpr LRESULT kTaskEditHeld = 2;
