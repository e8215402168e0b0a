#pragma once
// The process-wide timer queue: periodic timers whose callbacks run one after
// another on the queue's own thread. Callbacks must be short (as a rule they
// set an event that wakes a worker thread).
#include "ZrTool/platform/ZrWinTypes.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

typedef void (*WAITORTIMERCALLBACK)(void* parameter, BOOLEAN timerOrWaitFired);

class ZrTimerQueue {
public:
    static ZrTimerQueue* GetInstance();
    ~ZrTimerQueue();
    ZrTimerQueue(const ZrTimerQueue&) = delete;
    ZrTimerQueue& operator=(const ZrTimerQueue&) = delete;

    // A timer that first fires after periodMs and then every periodMs
    // (periodMs 0: once, at once); its handle goes to *timer. Nonzero on
    // success.
    int CreateTimer(HANDLE* timer, WAITORTIMERCALLBACK callback, void* parameter, int periodMs);
    // Restarts the timer with the new period; 0 before any CreateTimer or
    // for an unknown timer.
    int ChangeTimer(HANDLE* timer, int periodMs);
    // Deletes the timer, waiting for a running callback of it to return
    // (unless called from a callback), and sets *timer to
    // INVALID_HANDLE_VALUE. A deleted timer never fires again.
    void DeleteTimer(HANDLE* timer);

private:
    ZrTimerQueue();
    struct Timer;
    void Run();
    bool StartThread(bool report);

    HANDLE m_hTimerQueue = INVALID_HANDLE_VALUE;
    std::mutex m_mutex;
    std::condition_variable m_wake;      // the queue's thread: timers changed
    std::condition_variable m_finished;  // a callback returned
    std::map<std::uintptr_t, std::shared_ptr<Timer>> m_timers;
    std::uintptr_t m_nextId = 0x1000;
    std::uintptr_t m_running = 0;  // timer whose callback runs now
    bool m_quit = false;
    std::thread m_thread;
};
