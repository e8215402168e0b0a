#pragma once
// Cell thermostat and column oven: switches (5500 bits 0 and 1), set points
// 5000/5001; each approaches its set point, or the ambient when off.
#include "tools/zrsim/src/Engine.h"
#include "tools/zrsim/src/Params.h"

namespace zrsim {

class TempEngine : public Engine {
public:
    explicit TempEngine(const Params& p);
    bool Read(int reg, uint16_t& value) override;
    int Write(int reg, uint16_t value) override;
    void Advance(double t) override;

private:
    double m_tau, m_ambient;
    int m_bits = 0;
    double m_setCell, m_setCol, m_cell, m_col;
};

} // namespace zrsim
