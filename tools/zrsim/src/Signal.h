#pragma once
// The detector signal's pieces: counter-based noise and the exponentially
// modified Gaussian peak. Pure functions of their arguments, so a point's
// value never depends on when it is computed.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zrsim {

uint64_t SplitMix64(uint64_t x);
// A standard normal value for (seed, run, index).
double NoiseZ(uint64_t seed, uint64_t run, uint64_t index);
// Unit-area EMG at x (minutes); tau 0 gives the Gaussian.
double Emg(double x, double mu, double sigma, double tau);

struct Compound {
    std::string name;
    double rtMin = 0, sigmaMin = 0.05, tauMin = 0, response = 1;
};

// What samples hold and how compounds answer; shared by every detector.
struct Chemistry {
    uint64_t seed = 0;
    std::vector<Compound> compounds;
    std::map<std::string, std::map<std::string, double>> samples; // sample -> compound -> conc.
    double refVolumeUl = 25;
};

} // namespace zrsim
