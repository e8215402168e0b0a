/*
 * Holds the valve position and, with per-pumps, one timed pump run. Writes set up and start the
 * run, and Advance ends it once the clock reaches the end time fixed at the start. A run in mode 1
 * moves the valve to 1 at its start and to 2 at its end, then reports the volume through the
 * contact.
 */
#include "tools/zrsim/src/engines/ValveEngine.h"

#include <cmath>

namespace zrsim {

ValveEngine::ValveEngine(int positionRegister, bool perPumps, ContactFn contact)
    : m_posReg(positionRegister), m_perPumps(perPumps), m_contact(std::move(contact))
{
}

bool ValveEngine::Read(int reg, uint16_t& v)
{
    if (reg == m_posReg) {
        v = static_cast<uint16_t>(m_position);
        return true;
    }
    if (!m_perPumps)
        return false;
    switch (reg) {
    case 6112: v = m_running ? 1 : 0; return true;
    case 6113: v = m_running ? Scaled(m_flowCode * 0.05, 1000) : 0; return true;
    case 6114: v = m_running ? static_cast<uint16_t>(std::ceil(m_runEnd - m_now)) : 0; return true;
    default: return false;
    }
}

int ValveEngine::Write(int reg, uint16_t v)
{
    if (reg == 5502) {
        if (v != 1 && v != 2)
            return 3;
        m_position = v;
        return 0;
    }
    if (!m_perPumps)
        return -1;
    switch (reg) {
    case 5086: m_flowCode = v; return 0;
    case 5087: m_seconds = v; return 0;
    case 5507:
        if (v < 1 || v > 3)
            return 3;
        m_mode = v;
        return 0;
    case 5506:
        if (v > 1)
            return 3;
        if (v == 1 && (m_mode == 0 || m_flowCode == 0))
            return 4;
        // Writing 0 stops the run early: the valve stays where it is and no contact is given.
        m_running = v == 1;
        m_runEnd = m_now + m_seconds;
        if (m_running && m_mode == 1)
            m_position = 1;
        return 0;
    default:
        return -1;
    }
}

void ValveEngine::Advance(double t)
{
    if (m_running && t >= m_runEnd) {
        m_now = m_runEnd;
        m_running = false;
        if (m_mode == 1) {
            m_position = 2;
            // Flow in mL/min times seconds gives µL: code 20 for 3 s is 1.0 * 3 * 1000 / 60 = 50.
            // The time passed is the run's end, even when t lies later.
            if (m_contact)
                m_contact(m_flowCode * 0.05 * m_seconds * 1000.0 / 60.0, m_runEnd);
        }
    }
    m_now = t;
}

} // namespace zrsim
