#pragma once
// Eluent generator. External: 8700 on, 8701 flow, 8702 concentration, 7500
// mode, 7501-7521 gradient block, 8703 injection input (starts the
// gradient); reads 8500-8507. Built-in (VQ5): 5118 concentration, on by
// bit 2 of 5503 (held by the suppressor), reads 6206-6208; writes of the
// external block are accepted and ignored.
#include "tools/zrsim/src/Engine.h"
#include "tools/zrsim/src/Params.h"

#include <functional>
#include <vector>

namespace zrsim {

class EluentEngine : public Engine {
public:
    EluentEngine(const Params& p, bool builtIn, std::function<bool()> builtInOn);
    bool Read(int reg, uint16_t& value) override;
    int Write(int reg, uint16_t value) override;
    int WriteBlock(int start, const std::vector<uint16_t>& values) override;
    void Advance(double t) override;
    bool SetFault(const std::string& kind, const std::string& value, bool on) override;

    bool On() const;
    double Actual() const { return m_actual; }

private:
    double Target() const;

    double m_tau, m_usePerMmol;
    bool m_builtIn;
    std::function<bool()> m_builtInOn;
    bool m_on = false;
    double m_flow = 1.0, m_set = 0, m_actual = 0, m_remaining;
    int m_mode = 0;
    std::vector<uint16_t> m_block = std::vector<uint16_t>(21, 0);
    bool m_gradient = false;
    double m_gradStart = 0;
    double m_mismatchPct = 0;
};

} // namespace zrsim
