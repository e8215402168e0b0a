#pragma once
// Window handles without a GUI toolkit: a handle is an id in a process-wide
// table of live receivers, owned by the thread that created it. Posted
// messages queue up for the owner thread; sent messages run on the owner
// thread while the sender waits.
#include "ZrTool/platform/ZrWinTypes.h"

#include <chrono>
#include <mutex>
#include <thread>

// What a handle delivers to.
class ZrWindowReceiver {
public:
    virtual ~ZrWindowReceiver() = default;
    // Runs one message, always on the handle's owner thread.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    // Called (on any thread) after a message was queued for this handle:
    // the receiver makes its owner thread call ZrDispatchMessages(hwnd) soon.
    // Must not block; never called after ZrDestroyWindowHandle has returned.
    virtual void MessagesPending() = 0;
};

// A new handle for r, owned by the calling thread. When that thread ends,
// its handles are destroyed.
HWND ZrCreateWindowHandle(ZrWindowReceiver* r);
// Takes the handle out of the table: later posts answer FALSE, later sends
// and sends still waiting answer 0, queued posts are dropped.
void ZrDestroyWindowHandle(HWND h);
BOOL IsWindow(HWND h);
// Queues a message for the owner thread; FALSE for a dead handle.
BOOL PostMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the message on the owner thread and answers its result: a direct
// call on the owner thread; from another thread it blocks until handled,
// meanwhile running sends to the calling thread. 0 for a dead handle or
// when the owner thread has ended.
LRESULT SendMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
// SendMessage that waits at most ms: false, and the message dropped, when
// the owner thread has not taken it up by then (a message it is running is
// waited for). *result gets the answer, 0 when there is none.
bool ZrSendMessageTimeout(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, DWORD ms, LRESULT* result);
// Owner thread: runs the sends waiting for this thread and then the queued
// posts of h in order.
void ZrDispatchMessages(HWND h);
// Runs the sends waiting for the calling thread.
void ZrPumpSentMessages();
// Waits for the event like WaitForSingleObject and meanwhile runs sends to
// the calling thread, so that a thread waiting for a worker that sends to
// it cannot deadlock.
DWORD ZrWaitPumping(HANDLE event, DWORD ms);

// Takes the mutex, meanwhile running the sends to the calling thread: its
// holder may be waiting for a thread that is sending to this one.
template <class Mutex>
std::unique_lock<Mutex> ZrLockPumping(Mutex& mutex)
{
    std::unique_lock<Mutex> lock(mutex, std::try_to_lock);
    while (!lock.owns_lock()) {
        ZrPumpSentMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.try_lock();
    }
    return lock;
}
