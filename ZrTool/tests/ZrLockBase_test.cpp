/*
 * Sends four threads through a deliberately non-atomic increment to show that lock scopes exclude
 * other threads, whether built from the ZrLockBase object, a section pointer or a section
 * reference.
 */
#include "ZrTool/ZrTool/ZrLockBase.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class Counter : public ZrLockBase {
public:
    void Add()
    {
        ZrCSLock lock(*this);
        ZrCSLock again(&m_cs); // sections are re-entrant
        // Read, yield, write back: without the lock another thread's increment could fall in
        // between and be lost, leaving less than 4 * 2000 = 8000.
        const int seen = m_value;
        std::this_thread::yield();
        m_value = seen + 1;
    }
    int Value()
    {
        ZrCSLock lock(m_cs);
        return m_value;
    }

private:
    int m_value = 0;
};

TEST(ZrCSLock, EveryFormGuardsTheSectionAndNests)
{
    Counter counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&counter] {
            for (int i = 0; i < 2000; ++i)
                counter.Add();
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter.Value(), 8000);

    // The section is free again once every scope ended.
    std::thread other([&counter] { EXPECT_TRUE(counter.m_cs.try_lock()); counter.m_cs.unlock(); });
    other.join();
    ZrCSLock none(static_cast<CRITICAL_SECTION*>(nullptr));
}

} // namespace
