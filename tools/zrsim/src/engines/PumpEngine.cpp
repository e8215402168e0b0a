/*
 * Simulates a pump whose flow approaches its set value with a time lag, and falls back to zero the
 * same way when switched off. Write changes the switch and the set flow, Advance moves the actual
 * flow, and Read derives the pressure from it.
 */
#include "tools/zrsim/src/engines/PumpEngine.h"

#include "tools/zrsim/src/Signal.h"

#include <cmath>

namespace zrsim {

PumpEngine::PumpEngine(const Params& p, uint64_t seed)
    : m_tau(Param(p, "tau_s", 2)), m_resistance(Param(p, "resistance_mpa_per_ml_min", 9.5)),
      m_maxFlow(Param(p, "max_flow", 10)), m_seed(seed)
{
}

bool PumpEngine::Read(int reg, uint16_t& v)
{
    switch (reg) {
    case 6107: v = Scaled(m_flow, 1000); return true;
    case 6108: v = Scaled(m_set, 1000); return true;
    case 6109: {
        // 0.5 % noise, fixed per tenth of a simulated second.
        const double z = NoiseZ(m_seed, 0x50554D50, static_cast<uint64_t>(m_now * 10));
        // With the default resistance, 1 mL/min gives about 9.5 MPa.
        const double p = m_flow * m_resistance * (1 + 0.005 * z);
        v = Scaled(p > 0 ? p : 0, 10);
        return true;
    }
    case 6110: v = static_cast<uint16_t>(m_fault); return true;
    case 6111: v = m_on ? 1 : 0; return true;
    default: return false;
    }
}

int PumpEngine::Write(int reg, uint16_t v)
{
    switch (reg) {
    case 5501:
        if (v > 1)
            return 3;
        if (v == 1 && m_fault)
            return 4; // a stopped pump with a fault does not start
        m_on = v == 1;
        return 0;
    case 5082:
        if (v / 1000.0 > m_maxFlow)
            return 3;
        m_set = v / 1000.0;
        return 0;
    default:
        return -1;
    }
}

void PumpEngine::Advance(double t)
{
    // The elapsed time needs the old m_now, so the clock is updated afterwards.
    m_flow = Approach(m_flow, m_on ? m_set : 0, t - m_now, m_tau);
    m_now = t;
}

bool PumpEngine::SetFault(const std::string& kind, const std::string&, bool on)
{
    const int code = kind == "leak" ? 1 : kind == "overpressure" ? 2 : 0;
    if (!code)
        return false;
    if (on) {
        m_fault = code;
        // A fault stops the pump. Clearing it works only for the code that is set, and the pump
        // then stays off until 5501 is written again.
        m_on = false;
    } else if (m_fault == code) {
        m_fault = 0;
    }
    return true;
}

} // namespace zrsim
