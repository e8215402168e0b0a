#pragma once
// A unit engine of a simulated module: its registers and its physics.
#include <cstdint>
#include <string>
#include <vector>

namespace zrsim {

class Engine {
public:
    virtual ~Engine() = default;
    // An input register (FC04) at the time of the last Advance; false when
    // the register is not this engine's.
    virtual bool Read(int reg, uint16_t& value) = 0;
    // A holding register write: -1 when the register is not this engine's,
    // 0 when done, else the Modbus exception code of the refusal.
    virtual int Write(int reg, uint16_t value) = 0;
    // A block write (FC16); by default register by register.
    virtual int WriteBlock(int start, const std::vector<uint16_t>& values);
    // Moves the engine to simulation time t (seconds, never backwards).
    virtual void Advance(double t) { m_now = t; }
    // Switches a unit fault on or off; false when the kind is not this engine's.
    virtual bool SetFault(const std::string& kind, const std::string& value, bool on) { return false; }
    // Frames the unit sends by itself after its answer (the ASK3's
    // completion frames), each delayMs after the one before.
    struct FollowUp {
        std::vector<uint8_t> bytes;
        int delayMs = 0;
    };
    virtual std::vector<FollowUp> TakeFollowUps() { return {}; }

protected:
    double m_now = 0;
};

// First-order approach of x to target over dt with time constant tau.
double Approach(double x, double target, double dt, double tau);
// Register image of a read-back value, scaled and rounded, low 16 bits.
uint16_t Scaled(double value, double scale);
// The two registers of a float, lowest byte first in arrival order.
void FloatRegisters(float value, uint16_t& first, uint16_t& second);

} // namespace zrsim
