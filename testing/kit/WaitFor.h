#pragma once
// Waits (generously: 30 s by default) until pred holds; false on time-out.
#include <chrono>
#include <thread>

template <class Pred>
bool WaitFor(Pred pred, int seconds = 30)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
