/*
 * Simulates a detector with a live signal and a run buffer whose points are computed when read,
 * not stored. The point count follows from the clock, and each value is the sum of baseline,
 * drift, noise, optional shapes and the peaks of the run's injections. A run begins with a write
 * to 5301, or with a contact once the buffer is armed. Contact also adds the injections that Point
 * turns into peaks.
 */
#include "tools/zrsim/src/engines/DetectorEngine.h"

#include <cmath>

namespace zrsim {

// The chemistry is kept as a plain pointer and used for every value, so it must outlive the
// engine. Drift is given per hour and held per minute. The default of -1 for a position switches
// that shape off.
DetectorEngine::DetectorEngine(const Params& p, DetectorKind kind, const Chemistry* chem,
                               std::function<bool()> eluentSuppressed, std::function<double()> flow)
    : m_kind(kind), m_chem(chem), m_suppressed(std::move(eluentSuppressed)), m_flow(std::move(flow)),
      m_rtFollowsFlow(Param(p, "rt_follows_flow", 0) != 0), m_nominalFlow(Param(p, "nominal_flow", 1.0)),
      m_background(Param(p, "background", kind == DetectorKind::Conductivity ? 1.8 : 0.5)),
      m_eluentTerm(Param(p, "eluent_term", 25)), m_noise(Param(p, "noise_sd", 0.0004)),
      m_driftPerMin(Param(p, "drift_per_h", 0.01) / 60.0), m_zeroTime(Param(p, "zero_time_s", 1)),
      m_spikeAt(Param(p, "spike_at_min", -1)), m_spikeHeight(Param(p, "spike_height", 0)),
      m_dipAt(Param(p, "dip_at_min", -1)), m_dipDepth(Param(p, "dip_depth", 0)),
      m_dipSigma(Param(p, "dip_sigma_min", 0.05)), m_stepAt(Param(p, "step_at_min", -1)),
      m_stepHeight(Param(p, "step_height", 0))
{
}

double DetectorEngine::Baseline() const
{
    // Without a callback the eluent counts as suppressed and the extra term stays out.
    return m_background + (m_suppressed && !m_suppressed() ? m_eluentTerm : 0);
}

double DetectorEngine::LiveValue() const
{
    const double tMin = m_now / 60.0;
    // Reads within one sampling interval share the same noise, at 5 Hz for 0.2 s. The live signal
    // uses noise stream 0, while the first run uses 1.
    const auto i = static_cast<uint64_t>(m_now * m_hz);
    return Baseline() + m_driftPerMin * tMin + m_noise * NoiseZ(m_chem->seed, 0, i) - m_zero;
}

long long DetectorEngine::PointCount() const
{
    if (!m_active)
        return m_frozenCount;
    // The small addition keeps a product that lands just under a whole number from losing a point.
    // After 3 s at 5 Hz there are 15 points, 0 to 14.
    const double n = std::floor((m_now - m_runStart) * m_runHz + 1e-9);
    return n > 0 ? static_cast<long long>(n) : 0;
}

double DetectorEngine::Point(long long i) const
{
    const double t = i / (60.0 * m_runHz);
    double y = Baseline() + m_driftPerMin * t + m_noise * NoiseZ(m_chem->seed, m_run, i) - m_zero;
    // Rounding to an index makes the spike hit exactly one point: 2 min at 5 Hz is point 600.
    if (m_spikeAt >= 0 && i == std::llround(m_spikeAt * 60.0 * m_runHz))
        y += m_spikeHeight;
    if (m_dipAt >= 0 && m_dipSigma > 0)
        y -= m_dipDepth * std::exp(-(t - m_dipAt) * (t - m_dipAt) / (2 * m_dipSigma * m_dipSigma));
    if (m_stepAt >= 0 && t >= m_stepAt)
        y += m_stepHeight;
    for (const Injection& inj : m_injections) {
        const auto s = m_chem->samples.find(inj.sample);
        if (s == m_chem->samples.end())
            continue;
        for (const Compound& c : m_chem->compounds) {
            const auto conc = s->second.find(c.name);
            if (conc == s->second.end())
                continue;
            // The area grows with the injected volume. Response 2, concentration 5 and 20 µL
            // against a reference of 10 µL give 20.
            const double area = c.response * conc->second * inj.volumeUl / m_chem->refVolumeUl;
            // The flow factor moves only the retention time; the peak widths stay as they are.
            y += area * Emg(t - inj.atMin, c.rtMin * inj.rtFactor, c.sigmaMin, c.tauMin);
        }
    }
    return y;
}

bool DetectorEngine::Read(int reg, uint16_t& v)
{
    uint16_t a = 0, b = 0;
    if (reg >= 10000 && reg <= 59999) {
        const long long slot = (reg - 10000) / 2;
        const long long n = PointCount();
        long long i = slot;
        // The window is a ring, and a slot shows the newest point that falls on it. With 60000
        // points, slot 100 holds point 50100, while slot 20000 still holds 45000 because 70000
        // does not exist yet.
        if (n > slot)
            i = slot + (n - 1 - slot) / kWindowPoints * kWindowPoints;
        FloatRegisters(i < n ? static_cast<float>(Point(i)) : 0.0f, a, b);
        v = (reg - 10000) % 2 ? b : a;
        return true;
    }
    switch (reg) {
    case 6000: case 6001:
        FloatRegisters(static_cast<float>(LiveValue()), a, b);
        v = reg == 6000 ? a : b;
        return true;
    case 6002:
        v = static_cast<uint16_t>((m_now < m_busyUntil ? 1 : 0) | (m_active ? 2 : 0)
                                  | (PointCount() > kWindowPoints || m_forceOverflow ? 4 : 0));
        return true;
    case 6006: case 6007:
        // Adding m_zero back gives the signal as it was before zeroing.
        FloatRegisters(static_cast<float>(LiveValue() + m_zero), a, b);
        v = reg == 6006 ? a : b;
        return true;
    case 6008: v = Scaled(m_cellConst, 1000); return true;
    case 6011: v = static_cast<uint16_t>(m_error); return true;
    case 6300: v = static_cast<uint16_t>(PointCount() >> 16); return true;
    case 6301: v = static_cast<uint16_t>(PointCount() & 0xFFFF); return true;
    case 6302:
        v = static_cast<uint16_t>((m_active ? 1 : 0) | (m_byContact ? 2 : 0)
                                  | (PointCount() > kWindowPoints || m_forceOverflow ? 4 : 0) | (m_armed ? 8 : 0));
        return true;
    // Once there has been a run, this is the rate its points were taken at, even if 5300 was
    // written since.
    case 6303: v = static_cast<uint16_t>(m_active || m_run ? m_runHz : m_hz); return true;
    case 6304: v = m_inputCount; return true;
    case 6305: v = static_cast<uint16_t>(m_run); return true;
    }
    if (m_kind == DetectorKind::Uv && (reg == 6310 || reg == 6311)) {
        v = static_cast<uint16_t>(reg == 6310 ? m_wavelength : m_lamp);
        return true;
    }
    if (m_kind == DetectorKind::Amperometric && reg == 6320) {
        v = static_cast<uint16_t>(m_potential);
        return true;
    }
    // Catches the registers of this range that have no case above, so it must stay behind the
    // switch.
    if (reg >= 6003 && reg <= 6010)
        return v = 0, true;
    return false;
}

void DetectorEngine::StartRun(bool byContact, double at)
{
    m_active = true;
    m_armed = false;
    m_byContact = byContact;
    m_run = (m_run + 1) & 0xFFFF;
    m_runStart = at;
    // The rate is copied so that a later write to 5300 cannot shift the points of the run in
    // progress.
    m_runHz = m_hz;
    m_injections.clear();
}

int DetectorEngine::Write(int reg, uint16_t v)
{
    switch (reg) {
    case 5018: m_cellConst = v / 1000.0; return 0;
    case 5021:
        if (v == 2) {
            // Noise is left out of the zero, so the live signal then scatters around 0 and later
            // drift shows up again. The zero applies at once; only the busy bit lasts for
            // m_zeroTime.
            m_zero = Baseline() + m_driftPerMin * m_now / 60.0;
            m_busyUntil = m_now + m_zeroTime;
        } else if (v == 0) {
            m_zero = 0;
        } else {
            return 3;
        }
        return 0;
    case 5300:
        if (v < 1 || v > 100)
            return 3;
        m_hz = v;
        return 0;
    case 5301:
        switch (v) {
        case 0:
            // The count must be taken while the run is still active, because PointCount returns
            // the frozen value afterwards.
            if (m_active)
                m_frozenCount = PointCount();
            m_active = false;
            m_armed = false;
            return 0;
        case 1:
            if (!m_active)
                StartRun(false, m_now);
            return 0;
        case 2:
            // Arming discards the previous run's points and injections, so the count reads 0 until
            // a contact starts the next run.
            m_active = false;
            m_frozenCount = 0;
            m_armed = true;
            m_byContact = false;
            m_injections.clear();
            return 0;
        default:
            return 3;
        }
    }
    if (m_kind == DetectorKind::Uv && (reg == 5310 || reg == 5311)) {
        if (reg == 5311 && v > 1)
            return 3;
        (reg == 5310 ? m_wavelength : m_lamp) = v;
        return 0;
    }
    if (m_kind == DetectorKind::Amperometric && reg == 5320) {
        m_potential = static_cast<int16_t>(v);
        return 0;
    }
    return -1;
}

void DetectorEngine::Contact(const std::string& sample, double volumeUl, bool countInput, double at)
{
    if (countInput)
        ++m_inputCount;
    // StartRun clears the injections, so it has to come before this contact's own injection is
    // added. That injection then sits at minute 0 of the run.
    if (m_armed)
        StartRun(true, at);
    if (m_active) {
        // Retention times scale with the flow at the contact, so a point
        // never changes once it exists.
        const double flow = m_flow ? m_flow() : 0;
        // Half the nominal flow gives a factor of 2, which moves a peak from 4 to 8 min. A stopped
        // pump keeps 1 and avoids a division by zero.
        const double factor = m_rtFollowsFlow && flow > 0 ? m_nominalFlow / flow : 1.0;
        m_injections.push_back({(at - m_runStart) / 60.0, sample, volumeUl, factor});
    }
}

bool DetectorEngine::SetFault(const std::string& kind, const std::string& value, bool on)
{
    if (kind == "overflow") {
        m_forceOverflow = on;
        return true;
    }
    if (kind == "detector-error") {
        m_error = on ? std::atoi(value.c_str()) : 0;
        return true;
    }
    return false;
}

} // namespace zrsim
