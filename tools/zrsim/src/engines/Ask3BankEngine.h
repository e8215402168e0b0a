#pragma once
// The ASK3's direct command bank: motion (1000-1006), needle, syringe pump
// (1100-1108), valve (1200), start signals (1300/1301), jogs and calibration
// (1500-1519). Each write is answered at once; when the motion has ended
// the instrument sends an 8-byte completion frame naming the register
// (slave, 06, register, 00 01, 00 00). 1506-1508 are both the right tray's
// jogs and the X/Y move parameters and the flash command: a write counts as
// both.
#include "tools/zrsim/src/Engine.h"
#include "tools/zrsim/src/Params.h"

#include <map>
#include <vector>

namespace zrsim {

class Ask3BankEngine : public Engine {
public:
    Ask3BankEngine(const Params& p, int slave);
    bool Read(int reg, uint16_t& value) override;
    int Write(int reg, uint16_t value) override;
    std::vector<FollowUp> TakeFollowUps() override;

    // Where things are, for reading back through 1520-1531.
    enum Position { Origin = 0, Vial = 1, Wash = 2, Waste = 3 };

private:
    int StepMs(int reg) const;

    int m_slave;
    double m_stepMs, m_moveMs;
    std::vector<FollowUp> m_pending;
    int m_position = Origin, m_vial = 0;
    bool m_needleDown = false;
    int m_syringePort = 1, m_fast = 0, m_syringeUl = 0;
    int m_valve = 1, m_signalA = 0, m_signalB = 0;
    int m_pumpInit = 0;
    std::map<int, int> m_jog;      // register -> steps moved in total
    int m_xParam = 0, m_yParam = 0, m_flashes = 0, m_zCal = 0, m_factory = 0;
};

} // namespace zrsim
