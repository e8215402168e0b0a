/*
 * Moves two temperatures toward their targets whenever the clock advances; writes change just the
 * switches and set points, so a read shows their effect after the next Advance.
 */
#include "tools/zrsim/src/engines/TempEngine.h"

namespace zrsim {

// m_ambient is declared ahead of the four temperatures, so it already has its value when they copy
// it.
TempEngine::TempEngine(const Params& p)
    : m_tau(Param(p, "tau_s", 60)), m_ambient(Param(p, "ambient_c", 25)),
      m_setCell(m_ambient), m_setCol(m_ambient), m_cell(m_ambient), m_col(m_ambient)
{
}

bool TempEngine::Read(int reg, uint16_t& v)
{
    uint16_t a = 0, b = 0;
    switch (reg) {
    case 6100: v = static_cast<uint16_t>(m_bits); return true;
    case 6101: FloatRegisters(static_cast<float>(m_ambient), a, b); v = a; return true;
    case 6102: FloatRegisters(static_cast<float>(m_ambient), a, b); v = b; return true;
    case 6103: v = Scaled(m_cell, 100); return true;
    case 6104: v = Scaled(m_col, 100); return true;
    default: return false;
    }
}

int TempEngine::Write(int reg, uint16_t v)
{
    switch (reg) {
    case 5500:
        if (v > 3)
            return 3;
        m_bits = v;
        return 0;
    // Set points arrive in hundredths: 3550 becomes 35.5.
    case 5000: m_setCell = v / 100.0; return 0;
    case 5001: m_setCol = v / 100.0; return 0;
    default: return -1;
    }
}

void TempEngine::Advance(double t)
{
    // m_now still holds the previous step's time here; moving it before this line would make dt 0.
    const double dt = t - m_now;
    m_cell = Approach(m_cell, (m_bits & 1) ? m_setCell : m_ambient, dt, m_tau);
    m_col = Approach(m_col, (m_bits & 2) ? m_setCol : m_ambient, dt, m_tau);
    m_now = t;
}

} // namespace zrsim
