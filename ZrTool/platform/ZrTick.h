#pragma once
// Millisecond tick count and sleeping, on two clocks:
// - the real clock (GetTickCount, Sleep): channel time-outs, poll and
//   acquisition periods, worker pacing;
// - the process clock (ZrTick): run timers, start delays, the waits of the
//   run-state machine and the devices' fixed pauses. It runs at real speed
//   unless a test program or the simulator demo scales it, so that a
//   10-minute injection takes seconds.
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

class ZrTick {
public:
    // The process clock runs scale times as fast as the real one from now
    // on (scale > 0; 1 is real speed). Its ticks never jump or go back
    // when the scale changes. For test programs and the simulator demo
    // only; a scale that is not positive and finite is refused (false).
    static bool SetScale(double scale);
    static double GetScale();
    // Milliseconds of the process clock, 32-bit wrapping like GetTickCount.
    static DWORD GetTickCount();
    // Sleeps ms of process-clock time (Sleep(0) yields).
    static void Sleep(DWORD ms);
    // Real milliseconds that ms of process-clock time take, at least 1 for
    // ms > 0: for timers that must fire after a process-clock delay.
    static DWORD ToRealMs(DWORD ms);
};
