/*
 * Simulates an autosampler as a chain of timed jobs on the simulated clock. Write and WriteBlock
 * start a job by setting m_job and m_jobEnd, Advance runs Step for each job whose end has passed,
 * and Read reports the resulting state. One injection goes through Move, Needle, Draw and
 * WashAfter, and repeats that for the requested count. The end of Draw raises the start signal
 * through the callback. Jobs are timed from m_now, so Advance has to bring the clock up to date
 * before a command is written.
 */
#include "tools/zrsim/src/engines/AutosamplerEngine.h"

#include <cmath>
#include <cstdlib>

namespace zrsim {

AutosamplerEngine::AutosamplerEngine(const Params& p, bool ask4States, SignalFn signal)
    : m_ask4(ask4States), m_signal(std::move(signal)), m_moveS(Param(p, "move_s", 5)),
      m_needleS(Param(p, "needle_s", 1)), m_drawS(Param(p, "draw_s", 6)),
      m_drawUlPerS(Param(p, "draw_ul_per_s", 10)), m_washS(Param(p, "wash_s", 8)),
      m_initS(Param(p, "init_s", 10)), m_washCmdS(Param(p, "wash_cmd_s", 15)),
      m_vialCount(static_cast<int>(Param(p, "vial_count", 120))),
      m_version(static_cast<uint16_t>(Param(p, "version", 100)))
{
}

// Leaves out the part of the draw that depends on volume. With the defaults this gives 5 + 1 + 6 =
// 12 s, while a 20 µL injection signals after 14 s.
double AutosamplerEngine::SignalDelay() const
{
    return m_moveS + m_needleS + m_drawS;
}

void AutosamplerEngine::SetVial(int vial, const std::string& sample, bool empty)
{
    m_vials[vial] = {sample, empty};
}

bool AutosamplerEngine::VialEmpty(int vial)
{
    // The fault flags win over what SetVial stored. A vial with no entry counts as filled.
    if (m_emptyAll || m_emptyNext || m_emptyVials.count(vial))
        return true;
    const auto it = m_vials.find(vial);
    return it != m_vials.end() && it->second.second;
}

int AutosamplerEngine::RunState() const
{
    switch (m_job) {
    case Job::Init: return 2;
    // m_ask4 selects between two sets of state codes. Without it, the whole injection including
    // its wash reads 4.
    case Job::Wash: return m_ask4 ? 1 : 3;
    case Job::WashAfter: return 4;
    case Job::Move: case Job::Needle: case Job::Draw: return m_ask4 ? 5 : 4;
    default: return 0;
    }
}

bool AutosamplerEngine::Read(int reg, uint16_t& v)
{
    switch (reg) {
    case 1600: v = 0; return true;
    case 1601:
        if (m_neverReady) {
            v = 0x0101;
        } else {
            // The high byte reports motion and the low byte the syringe, so 0 means ready. The
            // never-ready fault sets both bytes but leaves the job itself running normally.
            const bool motion = m_job == Job::Move || m_job == Job::Needle || m_job == Job::Init;
            const bool syringe = m_job == Job::Draw || m_job == Job::Wash || m_job == Job::WashAfter;
            v = static_cast<uint16_t>((motion ? 0x100 : 0) | (syringe ? 1 : 0));
        }
        return true;
    case 1602: v = static_cast<uint16_t>(m_error); return true;
    case 1603: v = static_cast<uint16_t>(m_remaining); return true;
    case 1604: v = static_cast<uint16_t>(m_current); return true;
    case 1605: v = m_signals; return true;
    case 1606: v = m_lastChannel; return true;
    case 1607: v = static_cast<uint16_t>(RunState()); return true;
    case 1608: v = static_cast<uint16_t>(m_vialUnder); return true;
    case 1700: v = m_version; return true;
    default: return false;
    }
}

void AutosamplerEngine::Begin(Job job, double duration)
{
    m_job = job;
    m_jobEnd = m_now + duration;
}

// Gives up the remaining repeats too. m_current is left alone, so during a series it still tells
// which injection failed.
void AutosamplerEngine::Fail(int code)
{
    m_error = code;
    m_job = Job::Idle;
    m_remaining = 0;
}

int AutosamplerEngine::Write(int reg, uint16_t v)
{
    // Returns 0 when accepted, -1 for a register this engine does not handle, and otherwise a
    // Modbus exception code: 2 address, 3 value, 6 busy.
    if (reg == 1609) {
        if (v != 1)
            return 3;
        if (m_job != Job::Idle)
            return 6;
        m_error = 0;
        m_current = 0;
        Begin(Job::Init, m_initS);
        return 0;
    }
    if (reg == 1603) {
        if (v != 0)
            return 3;
        if (m_job != Job::Idle)
            return 6;
        m_error = 0;
        m_current = 0;
        Begin(Job::Wash, m_washCmdS);
        return 0;
    }
    if (reg == 1630) {
        if (v == 1) {
            // An abort works during any job and keeps m_error; clearing the error takes a separate
            // write of 2.
            m_job = Job::Idle;
            m_remaining = 0;
        } else if (v == 2) {
            m_error = 0;
        } else {
            return 3;
        }
        return 0;
    }
    if (reg >= 1610 && reg <= 1628) {
        m_ask8Block[reg - 1610] = v;
        return 0;
    }
    if (reg >= 1600 && reg <= 1607)
        return 2; // the inject block goes as one FC16 request
    return -1;
}

int AutosamplerEngine::WriteBlock(int start, const std::vector<uint16_t>& values)
{
    if (start != 1600)
        return Engine::WriteBlock(start, values);
    if (values.size() != 8)
        return 2;
    // All refusals come before the first assignment, so a rejected block cannot disturb the
    // parameters of a running injection.
    if (m_job != Job::Idle)
        return 6;
    const int vial = values[0], count = values[3];
    if (vial < 1 || vial > m_vialCount || count < 1 || values[6] > 2)
        return 3;
    m_inject = values;
    m_error = 0;
    // The injected error is used once. The command itself is still answered with 0, and the host
    // finds the code in 1602.
    if (m_errorNext) {
        Fail(m_errorNext);
        m_errorNext = 0;
        return 0;
    }
    m_remaining = count;
    m_current = 1;
    m_vialUnder = 0;
    Begin(Job::Move, m_moveS);
    return 0;
}

void AutosamplerEngine::Step()
{
    switch (m_job) {
    case Job::Init:
    case Job::Wash:
        m_job = Job::Idle;
        return;
    case Job::Move: {
        const int vial = m_inject[0];
        // Set before the check, so that 1608 names the vial even when it turns out to be empty.
        m_vialUnder = vial;
        if (VialEmpty(vial)) {
            m_emptyNext = false;
            Fail(18105);
            return;
        }
        m_job = Job::Needle;
        // Each step extends the previous end time instead of starting from the time of the read,
        // so delays do not add up over a series.
        m_jobEnd += m_needleS;
        return;
    }
    case Job::Needle:
        if (m_needle || m_needleNext) {
            m_needleNext = false;
            Fail(18106);
            return;
        }
        m_job = Job::Draw;
        // The volume adds to the fixed draw time: 20 µL at 10 µL/s gives 6 + 2 = 8 s.
        m_jobEnd += m_drawS + m_inject[1] / m_drawUlPerS;
        return;
    case Job::Draw: {
        const int channel = m_inject[6];
        // With the drop-signal fault the injection carries on, but neither the counter nor the
        // callback sees it.
        if (!m_dropSignal) {
            ++m_signals;
            m_lastChannel = static_cast<uint16_t>(channel);
            if (m_signal) {
                const auto it = m_vials.find(m_inject[0]);
                m_signal(channel, it == m_vials.end() ? std::string() : it->second.first, m_inject[1], m_now);
            }
        }
        m_job = Job::WashAfter;
        // Zero washes leave m_jobEnd unchanged, and the loop in Advance then finishes this step in
        // the same call.
        m_jobEnd += m_inject[4] * m_washS;
        return;
    }
    case Job::WashAfter:
        --m_remaining;
        if (m_remaining > 0) {
            ++m_current;
            m_job = Job::Move;
            m_jobEnd += m_moveS;
        } else {
            m_job = Job::Idle;
        }
        return;
    case Job::Idle:
        return;
    }
}

void AutosamplerEngine::Advance(double t)
{
    // Steps end on the simulated clock, never at the moment of the read.
    while (m_job != Job::Idle && m_jobEnd <= t) {
        // The clock is set to the end of the step first, so the signal carries its exact time. One
        // jump from 0 to 100 s still reports a 20 µL injection at 14 s.
        m_now = m_jobEnd;
        Step();
    }
    m_now = t;
}

bool AutosamplerEngine::SetFault(const std::string& kind, const std::string& value, bool on)
{
    // Splits "18106|next-inject" into code and trigger. Without a bar the whole value is the
    // argument. A vial number that does not parse becomes 0, which means no particular vial.
    const auto bar = value.find('|');
    const std::string arg = value.substr(0, bar);
    const std::string trigger = bar == std::string::npos ? std::string() : value.substr(bar + 1);
    const bool next = trigger == "next-inject";
    const int vial = trigger.rfind("vial=", 0) == 0 ? std::atoi(trigger.c_str() + 5) : 0;
    if (kind == "never-ready") {
        m_neverReady = on;
    } else if (kind == "drop-signal") {
        m_dropSignal = on;
    } else if (kind == "empty") {
        if (vial)
            on ? (void)(m_emptyVials[vial] = true) : (void)m_emptyVials.erase(vial);
        else if (next)
            m_emptyNext = on;
        else
            m_emptyAll = on;
        // Switching the fault off without naming a vial also drops the marks on single vials.
        if (!on && !vial)
            m_emptyVials.clear();
    } else if (kind == "needle") {
        (next ? m_needleNext : m_needle) = on;
    } else if (kind == "as-error") {
        const int code = std::atoi(arg.c_str());
        if (next) {
            m_errorNext = on ? code : 0;
        } else if (on) {
            m_error = code;
            m_job = Job::Idle;
            m_remaining = 0;
        } else {
            m_error = 0;
        }
    } else {
        return false;
    }
    return true;
}

} // namespace zrsim
