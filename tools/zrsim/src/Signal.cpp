/*
 * Computes repeatable Gaussian noise and the exponentially modified Gaussian peak; NoiseZ mixes
 * seed, run and index one after the other through SplitMix64, so no generator state passes between
 * calls.
 */
#include "tools/zrsim/src/Signal.h"

#include <cmath>

namespace zrsim {

uint64_t SplitMix64(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

double NoiseZ(uint64_t seed, uint64_t run, uint64_t index)
{
    const uint64_t a = SplitMix64(SplitMix64(SplitMix64(seed) ^ run) ^ index);
    const uint64_t b = SplitMix64(a);
    // Uniforms in (0, 1]: never log(0).
    const double u1 = (static_cast<double>(a >> 11) + 1.0) / 9007199254740992.0;
    const double u2 = static_cast<double>(b >> 11) / 9007199254740992.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

namespace {
// exp(u^2) erfc(u) for u >= 0 without overflow.
double Erfcx(double u)
{
    if (u < 25)
        return std::exp(u * u) * std::erfc(u);
    // exp(u * u) overflows a double near u = 26.6, so from 25 up three terms of the asymptotic
    // series are used.
    const double inv = 1.0 / (u * u);
    return (1.0 / (u * std::sqrt(M_PI))) * (1 - 0.5 * inv + 0.75 * inv * inv);
}
}

double Emg(double x, double mu, double sigma, double tau)
{
    if (sigma <= 0)
        return 0;
    const double d = x - mu;
    if (tau <= sigma * 1e-6)
        return std::exp(-d * d / (2 * sigma * sigma)) / (sigma * std::sqrt(2 * M_PI));
    const double u = (sigma / tau - d / sigma) / M_SQRT2;
    if (u >= 0)
        return std::exp(-d * d / (2 * sigma * sigma)) * Erfcx(u) / (2 * tau);
    // A negative u means d > sigma^2 / tau, so the exponent stays below zero and this form cannot
    // overflow.
    return std::exp(sigma * sigma / (2 * tau * tau) - d / tau) * std::erfc(u) / (2 * tau);
}

} // namespace zrsim
