/*
 * Keeps one process-wide clock that can run faster or slower than real time. SetScale moves the
 * anchors to the present, GetTickCount computes the time from them, and Sleep and ToRealMs divide
 * by the scale to get real durations. One mutex guards the anchors and the scale.
 */
#include "ZrTool/platform/ZrTick.h"

#include <cmath>
#include <mutex>

#include "ZrTool/ZrTool/ZrLog.h"

struct ZrTickLog;
#define TICKLOG(severity) ZRLOG(ZrTickLog, "ZrTool", severity)

namespace {
using Clock = std::chrono::steady_clock;

// The process clock is anchored at the last scale change: process time
// there plus scale times the real time since.
struct ProcessClock {
    std::mutex lock;
    double scale = 1.0;
    Clock::time_point realAnchor = Clock::now();
    double processAnchorMs = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());

    // Call with the lock held. At scale 60, 500 real ms after the anchor add 30000 ms.
    double NowMs(Clock::time_point now) const
    {
        return processAnchorMs + scale * std::chrono::duration<double, std::milli>(now - realAnchor).count();
    }
};

ProcessClock& TheClock()
{
    static ProcessClock clock;
    return clock;
}
}

bool ZrTick::SetScale(double scale)
{
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(scale > 0) || !std::isfinite(scale)) {
        TICKLOG(ERROR) << "进程时钟倍率无效：" << scale;
        return false;
    }
    ProcessClock& clock = TheClock();
    std::lock_guard<std::mutex> guard(clock.lock);
    const Clock::time_point now = Clock::now();
    // Uses the old anchor and scale, so it must run before both are replaced; the new rate then
    // continues from the same reading.
    clock.processAnchorMs = clock.NowMs(now);
    clock.realAnchor = now;
    clock.scale = scale;
    return true;
}

double ZrTick::GetScale()
{
    ProcessClock& clock = TheClock();
    std::lock_guard<std::mutex> guard(clock.lock);
    return clock.scale;
}

DWORD ZrTick::GetTickCount()
{
    ProcessClock& clock = TheClock();
    std::lock_guard<std::mutex> guard(clock.lock);
    // Goes through 64 bits because converting a double beyond the DWORD range directly is
    // undefined, while cutting the integer wraps.
    return static_cast<DWORD>(static_cast<unsigned long long>(clock.NowMs(Clock::now())));
}

DWORD ZrTick::ToRealMs(DWORD ms)
{
    if (ms == 0)
        return 0;
    // Rounded up so that a timer does not fire early: 100 ms at scale 60 are 1.67 real ms and give
    // 2.
    const double real = std::ceil(ms / GetScale());
    return real < 1 ? 1 : static_cast<DWORD>(real);
}

void ZrTick::Sleep(DWORD ms)
{
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    // Sleeps until the process clock has moved on by ms, so that a scale
    // change while asleep is followed.
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms)
            return;
        const double left = (ms - elapsed) / GetScale();
        // Rounding up and adding a microsecond keeps the wake-up from falling just short of the
        // target.
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(std::ceil(left * 1000.0)) + 1));
    }
}
