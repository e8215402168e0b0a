#pragma once
// Thread ids as the system prints and compares them.
#include "ZrTool/platform/ZrWinTypes.h"

// The kernel id of the calling thread (as shown by ps and in log lines).
DWORD GetCurrentThreadId();
