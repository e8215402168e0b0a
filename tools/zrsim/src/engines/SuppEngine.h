#pragma once
// The suppressor: 5503 bit 0 (bit 2 belongs to a built-in eluent
// generator and is kept here for it), current 5116; reads 6200-6203.
#include "tools/zrsim/src/Engine.h"
#include "tools/zrsim/src/Params.h"

namespace zrsim {

class SuppEngine : public Engine {
public:
    explicit SuppEngine(const Params& p, bool eluentBit);
    bool Read(int reg, uint16_t& value) override;
    int Write(int reg, uint16_t value) override;

    bool On() const { return m_bits & 1; }
    bool EluentOn() const { return m_bits & 4; }

private:
    double m_offset;
    bool m_eluentBit;
    int m_bits = 0;
    int m_current = 0;
};

} // namespace zrsim
