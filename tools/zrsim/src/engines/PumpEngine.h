#pragma once
// The pump: on/off (5501), flow set point (5082); flow follows the set
// point, pressure follows the flow; leak and over-pressure stop it (6110).
#include "tools/zrsim/src/Engine.h"
#include "tools/zrsim/src/Params.h"

#include <cstdint>

namespace zrsim {

class PumpEngine : public Engine {
public:
    PumpEngine(const Params& p, uint64_t seed);
    bool Read(int reg, uint16_t& value) override;
    int Write(int reg, uint16_t value) override;
    void Advance(double t) override;
    bool SetFault(const std::string& kind, const std::string& value, bool on) override;

    bool Running() const { return m_on; }
    double Flow() const { return m_flow; }
    double SetFlow() const { return m_set; }

private:
    double m_tau, m_resistance, m_maxFlow;
    uint64_t m_seed;
    bool m_on = false;
    double m_set = 0, m_flow = 0;
    int m_fault = 0; // 1 leak, 2 over-pressure
};

} // namespace zrsim
