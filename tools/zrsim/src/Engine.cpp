/*
 * Default block write and the number conversions for engines.
 */
#include "tools/zrsim/src/Engine.h"

#include <cmath>
#include <cstring>

namespace zrsim {

int Engine::WriteBlock(int start, const std::vector<uint16_t>& values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        const int rc = Write(start + static_cast<int>(i), values[i]);
        // -1 on the first register lets the caller try another engine. Later it becomes exception
        // 2, and the registers before it stay written.
        if (rc == -1 && i == 0)
            return -1;
        if (rc != 0)
            return rc == -1 ? 2 : rc;
    }
    return 0;
}

double Approach(double x, double target, double dt, double tau)
{
    if (tau <= 0 || dt <= 0)
        return dt > 0 || tau <= 0 ? target : x;
    return target + (x - target) * std::exp(-dt / tau);
}

uint16_t Scaled(double value, double scale)
{
    // Negatives wrap to two's complement: -1.5 at scale 10 is -15, stored as 0xFFF1.
    const long long v = std::llround(value * scale);
    return static_cast<uint16_t>(v & 0xFFFF);
}

void FloatRegisters(float value, uint16_t& first, uint16_t& second)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    // 1.0f is 0x3F800000, giving 0x0000 and 0x803F.
    const uint8_t b0 = bits & 0xFF, b1 = (bits >> 8) & 0xFF, b2 = (bits >> 16) & 0xFF, b3 = bits >> 24;
    first = static_cast<uint16_t>(b0 << 8 | b1);
    second = static_cast<uint16_t>(b2 << 8 | b3);
}

} // namespace zrsim
