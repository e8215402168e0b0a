#pragma once
// Millisecond tick count and sleeping.
#include "ZrTool/platform/ZrWinTypes.h"

#include <chrono>
#include <thread>

// Milliseconds of a monotonic clock, cut to 32 bits: it wraps after about
// 49.7 days, so callers compare ticks by unsigned difference
// (GetTickCount() - start >= timeout), never by order.
inline DWORD GetTickCount()
{
    using namespace std::chrono;
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Sleep(0) gives up the rest of the time slice.
inline void Sleep(DWORD ms)
{
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
