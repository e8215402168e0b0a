/*
 * Answers a bank of command registers for modules whose model is named ASK3 and keeps the state
 * those commands leave behind. The registrar builds an engine for such a module, from the
 * autosampler parameters if there are any. Write checks a command, changes the state and stores a
 * delayed completion frame. TakeFollowUps hands the stored frames over, and Read exposes part of
 * the state in registers 1520 to 1531.
 */
#include "tools/zrsim/src/engines/Ask3BankEngine.h"

#include "tools/zrsim/src/EngineRegistry.h"
#include "tools/zrsim/src/Models.h"
#include "tools/zrsim/src/Module.h"

#include <string>

namespace zrsim {

namespace {
// Every ASK3 module serves the command bank beside its instrument-run protocol.
const EngineRegistrar kRegistrar([](const ModelInfo& model, const ModuleSetup& setup) -> std::unique_ptr<Engine> {
    if (std::string(model.name) != "ASK3")
        return nullptr;
    const auto it = setup.units.find("autosampler");
    return std::make_unique<Ask3BankEngine>(it == setup.units.end() ? Params{} : it->second, setup.slave);
});

// 1516 and 1517 are gaps in the bank; Write turns them away with -1 like a register outside it.
bool IsCommand(int reg)
{
    return (reg >= 1000 && reg <= 1006) || (reg >= 1100 && reg <= 1108) || reg == 1200 || reg == 1300
           || reg == 1301 || (reg >= 1500 && reg <= 1515) || reg == 1518 || reg == 1519;
}
}

Ask3BankEngine::Ask3BankEngine(const Params& p, int slave)
    : m_slave(slave), m_stepMs(Param(p, "step_ms", 300)), m_moveMs(Param(p, "move_ms", 600))
{
}

int Ask3BankEngine::StepMs(int reg) const
{
    return static_cast<int>(reg >= 1000 && reg <= 1004 ? m_moveMs : m_stepMs);
}

// Returns 0 when accepted, -1 for a register that is no command and 3 for a vial outside 1 to 120.
// That refusal comes before any state changes, and no completion frame is stored.
int Ask3BankEngine::Write(int reg, uint16_t value)
{
    if (!IsCommand(reg))
        return -1;
    const int v = value;
    switch (reg) {
    case 1000: m_position = Origin; break;
    case 1001:
        if (v < 1 || v > 120)
            return 3;
        m_position = Vial;
        m_vial = v;
        break;
    case 1002: case 1004: m_position = Wash; break;
    case 1003: m_position = Waste; break;
    case 1005: m_needleDown = false; break;
    case 1006: m_needleDown = true; break;
    case 1100: m_pumpInit = v; m_syringeUl = 0; break;
    case 1101: m_syringePort = v; break;
    case 1102: m_fast = v; break;
    case 1103: case 1105: case 1107: m_syringeUl += v; break;
    // Never below empty: taking 150 from 100 leaves 0.
    case 1104: case 1106: case 1108: m_syringeUl = v > m_syringeUl ? 0 : m_syringeUl - v; break;
    case 1200: m_valve = v; break;
    case 1300: m_signalA = v; break;
    case 1301: m_signalB = v; break;
    case 1518: m_zCal++; break;
    case 1519: m_factory++; m_jog.clear(); break;
    // Registers 1500 to 1515 each add up their own total until 1519 clears them.
    default: m_jog[reg] += v; break;
    }
    // The same registers carry the move parameters and the flash command.
    if (reg == 1506)
        m_xParam = v;
    else if (reg == 1507)
        m_yParam = v;
    else if (reg == 1508 && v == 0)
        m_flashes++;
    // Bytes 2 and 3 carry the register, high byte first: 1200 is 0x04B0, so 04 B0. The value after
    // it is 1 whatever was written.
    const uint8_t done[8] = {static_cast<uint8_t>(m_slave), 0x06, static_cast<uint8_t>(reg >> 8),
                             static_cast<uint8_t>(reg & 0xFF), 0x00, 0x01, 0x00, 0x00};
    m_pending.push_back({std::vector<uint8_t>(done, done + 8), StepMs(reg)});
    return 0;
}

std::vector<Engine::FollowUp> Ask3BankEngine::TakeFollowUps()
{
    std::vector<FollowUp> out;
    // The swap empties m_pending, so each frame is handed out once.
    out.swap(m_pending);
    return out;
}

bool Ask3BankEngine::Read(int reg, uint16_t& value)
{
    switch (reg) {
    case 1520: value = static_cast<uint16_t>(m_position); return true;
    case 1521: value = static_cast<uint16_t>(m_vial); return true;
    case 1522: value = m_needleDown ? 1 : 0; return true;
    case 1523: value = static_cast<uint16_t>(m_syringePort); return true;
    case 1524: value = static_cast<uint16_t>(m_syringeUl); return true;
    case 1525: value = static_cast<uint16_t>(m_valve); return true;
    case 1526: value = static_cast<uint16_t>(m_signalA); return true;
    case 1527: value = static_cast<uint16_t>(m_signalB); return true;
    case 1528: value = static_cast<uint16_t>(m_xParam); return true;
    case 1529: value = static_cast<uint16_t>(m_yParam); return true;
    case 1530: value = static_cast<uint16_t>(m_flashes); return true;
    case 1531: value = static_cast<uint16_t>(m_factory); return true;
    default: return false;
    }
}

} // namespace zrsim
