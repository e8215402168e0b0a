#pragma once
// The six-port valve (5502; position at 6105 on the VQ7Plus, 6116 on the
// VQ5Valve) and, on the VQ7Plus, the peristaltic per-pumps (5086, 5087,
// 5506, 5507; reads 6112-6114). A loading run of the top pump ends by
// switching the valve to inject: a start contact.
#include "tools/zrsim/src/Engine.h"
#include "tools/zrsim/src/Params.h"

#include <functional>

namespace zrsim {

class ValveEngine : public Engine {
public:
    // Called at the valve switch that ends a loading run, with the volume (µL).
    using ContactFn = std::function<void(double volumeUl, double at)>;

    ValveEngine(int positionRegister, bool perPumps, ContactFn contact);
    bool Read(int reg, uint16_t& value) override;
    int Write(int reg, uint16_t value) override;
    void Advance(double t) override;

private:
    int m_posReg;
    bool m_perPumps;
    ContactFn m_contact;
    int m_position = 1;
    int m_flowCode = 0, m_seconds = 0, m_mode = 0;
    bool m_running = false;
    double m_runEnd = 0;
};

} // namespace zrsim
