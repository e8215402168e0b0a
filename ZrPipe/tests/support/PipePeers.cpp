/*
 * Builds register answers whose values count up from the requested start, and holds a waiting
 * thread until a flag is set. The flag is never cleared, so later waits return at once.
 */
#include "PipePeers.h"

#include <chrono>

Bytes ReadAnswer(const Bytes& request)
{
    const int start = request[2] << 8 | request[3];
    const int count = request[4] << 8 | request[5];
    Bytes answer = {request[0], request[1], static_cast<unsigned char>(2 * count)};
    for (int i = 0; i < count; ++i) {
        // Values wrap at 16 bits: start 0xFFFF with count 2 gives 0xFFFF, then 0x0000.
        const int v = (start + i) & 0xFFFF;
        answer.push_back(static_cast<unsigned char>(v >> 8));
        answer.push_back(static_cast<unsigned char>(v & 0xFF));
    }
    return WithCrc(answer);
}

void Gate::Open()
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_open = true;
    }
    m_cv.notify_all();
}

bool Gate::WaitOpen(int seconds)
{
    std::unique_lock<std::mutex> g(m_lock);
    // The predicate covers an Open that came before the wait, as well as spurious wakeups.
    return m_cv.wait_for(g, std::chrono::seconds(seconds), [&] { return m_open; });
}
