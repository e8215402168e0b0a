/*
 * Simulates an eluent generator whose concentration approaches a target with a time lag. The
 * target is 0 when off, otherwise the set value or the current point of a gradient table. The same
 * state serves two register sets, chosen by m_builtIn: the built-in one takes its on state from a
 * callback and has no gradient. Advance moves the concentration and uses up the supply, and Read
 * reports both.
 */
#include "tools/zrsim/src/engines/EluentEngine.h"

#include <algorithm>
#include <cstdio>

namespace zrsim {

EluentEngine::EluentEngine(const Params& p, bool builtIn, std::function<bool()> builtInOn)
    : m_tau(Param(p, "tau_s", 5)), m_usePerMmol(Param(p, "use_pct_per_mmol", 0.02)), m_builtIn(builtIn),
      m_builtInOn(std::move(builtInOn)), m_remaining(Param(p, "remaining_pct", 100))
{
}

bool EluentEngine::On() const
{
    return m_builtIn ? (m_builtInOn && m_builtInOn()) : m_on;
}

double EluentEngine::Target() const
{
    if (!On())
        return 0;
    if (!m_gradient)
        return m_set;
    // Linear between the rows of the gradient block; the last row holds.
    const int rows = std::min<int>(m_block[0], 10);
    const double el = (m_now - m_gradStart) / 60.0;
    // Starting from the first row's concentration holds that value until the first row's time.
    double prevT = 0, prevC = rows > 0 ? m_block[2] / 10.0 : m_set;
    for (int k = 0; k < rows; ++k) {
        // Word 0 is the row count, followed by pairs of time and concentration in tenths.
        const double t = m_block[1 + 2 * k] / 10.0, c = m_block[2 + 2 * k] / 10.0;
        // Between 5 min at 10 and 10 min at 30, an elapsed 7.5 min gives 20. The comparison with
        // prevT avoids dividing by zero when the first row is at time 0.
        if (el <= t)
            return t > prevT ? prevC + (c - prevC) * (el - prevT) / (t - prevT) : c;
        prevT = t;
        prevC = c;
    }
    return prevC;
}

bool EluentEngine::Read(int reg, uint16_t& v)
{
    // The mismatch fault changes only the reported value; m_actual and the supply use stay
    // unaffected.
    const double actual = m_actual * (1 + m_mismatchPct / 100.0);
    if (m_builtIn) {
        switch (reg) {
        case 6206: v = Scaled(m_set, 10); return true;
        case 6207: v = Scaled(actual, 10); return true;
        case 6208: v = Scaled(m_remaining, 10); return true;
        default: return false;
        }
    }
    switch (reg) {
    case 8500: v = m_on ? 1 : 0; return true;
    case 8501: v = Scaled(m_flow, 10); return true;
    case 8502: v = Scaled(m_set, 10); return true;
    case 8503: v = Scaled(actual, 10); return true;
    case 8504: v = m_gradient ? Scaled((m_now - m_gradStart) / 60.0, 10) : 0; return true;
    case 8505: v = Scaled(m_remaining, 10); return true;
    case 8506: v = m_gradient ? 1 : 0; return true;
    case 8507: v = 0; return true;
    default: return false;
    }
}

int EluentEngine::Write(int reg, uint16_t v)
{
    if (m_builtIn) {
        if (reg == 5118) {
            m_set = v / 10.0;
            return 0;
        }
        if (reg == 7500 || reg == 8703 || (reg >= 7501 && reg <= 7521)) {
            std::fprintf(stderr, "zrsim: built-in eluent generator ignores register %d = %u\n", reg, v);
            return 0;
        }
        return -1;
    }
    switch (reg) {
    case 8700:
        if (v > 1)
            return 3;
        // Switching off also ends the gradient, so switching on again returns to the set value
        // until 8703 is written.
        m_on = v == 1;
        if (!m_on)
            m_gradient = false;
        return 0;
    case 8701: m_flow = static_cast<int16_t>(v) / 10.0; return 0;
    case 8702: m_set = static_cast<int16_t>(v) / 10.0; return 0;
    case 7500:
        if (v > 1)
            return 3;
        m_mode = v;
        if (m_mode == 0)
            m_gradient = false;
        return 0;
    case 8703:
        // Any value triggers the start, but only in mode 1. Another write during a gradient
        // restarts it from time zero.
        if (m_mode == 1) {
            m_gradient = true;
            m_gradStart = m_now;
        }
        return 0;
    default:
        if (reg >= 7501 && reg <= 7521) {
            m_block[reg - 7501] = v;
            return 0;
        }
        return -1;
    }
}

int EluentEngine::WriteBlock(int start, const std::vector<uint16_t>& values)
{
    if (start < 7501 || start + static_cast<int>(values.size()) - 1 > 7521)
        return Engine::WriteBlock(start, values);
    // The built-in generator accepts the block and drops it.
    if (!m_builtIn) {
        // The 21 words have room for the count and ten rows.
        if (start == 7501 && !values.empty() && values[0] > 10)
            return 3;
        std::copy(values.begin(), values.end(), m_block.begin() + (start - 7501));
    }
    return 0;
}

void EluentEngine::Advance(double t)
{
    const double dt = t - m_now;
    // The clock moves before Target is called, so the gradient is evaluated at the end of the
    // interval.
    m_now = t;
    m_actual = Approach(m_actual, Target(), dt, m_tau);
    if (On() && dt > 0)
        m_remaining = std::max(0.0, m_remaining - m_flow * m_actual * (dt / 60.0) * m_usePerMmol / 100.0);
}

bool EluentEngine::SetFault(const std::string& kind, const std::string& value, bool on)
{
    if (kind != "eg-mismatch")
        return false;
    m_mismatchPct = on ? std::atof(value.c_str()) : 0;
    return true;
}

} // namespace zrsim
