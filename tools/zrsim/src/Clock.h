#pragma once
// Simulation time: k x real time since start (speed factor), or a manual
// clock that moves only when told.
#include <chrono>

namespace zrsim {

class Clock {
public:
    void SetManual(bool manual) { m_manual = manual; }
    bool Manual() const { return m_manual; }
    double Now() const
    {
        if (m_manual)
            return m_base;
        return m_base + m_speed * std::chrono::duration<double>(std::chrono::steady_clock::now() - m_baseReal).count();
    }
    void SetSpeed(double k)
    {
        m_base = Now();
        m_baseReal = std::chrono::steady_clock::now();
        m_speed = k;
    }
    double Speed() const { return m_speed; }
    void Advance(double seconds) { m_base += seconds; }

private:
    bool m_manual = false;
    double m_speed = 1;
    double m_base = 0;
    std::chrono::steady_clock::time_point m_baseReal = std::chrono::steady_clock::now();
};

} // namespace zrsim
