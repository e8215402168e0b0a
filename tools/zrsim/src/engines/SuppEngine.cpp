/*
 * Answers the suppressor's reads straight from the last accepted writes, with no clock involved,
 * and shows current and voltage as 0 while bit 0 is clear.
 */
#include "tools/zrsim/src/engines/SuppEngine.h"

namespace zrsim {

SuppEngine::SuppEngine(const Params& p, bool eluentBit)
    : m_offset(Param(p, "voltage_offset", 1.5)), m_eluentBit(eluentBit)
{
}

bool SuppEngine::Read(int reg, uint16_t& v)
{
    switch (reg) {
    case 6200: v = On() ? static_cast<uint16_t>(m_current) : 0; return true;
    case 6201: v = On() ? Scaled(m_current * 0.1 + m_offset, 10) : 0; return true;
    case 6202: v = static_cast<uint16_t>(m_bits); return true;
    case 6203: v = 0; return true;
    default: return false;
    }
}

int SuppEngine::Write(int reg, uint16_t v)
{
    switch (reg) {
    case 5503:
        // Bits outside the mask refuse the whole value: 4 passes where the mask is 5, but gets
        // exception 3 where it is 1.
        if (v & ~(m_eluentBit ? 5 : 1))
            return 3;
        m_bits = v;
        return 0;
    case 5116:
        if (v > 500)
            return 3;
        m_current = v;
        return 0;
    default:
        return -1;
    }
}

} // namespace zrsim
