#pragma once
// The detector: live signal (6000-6011), zero/reset (5021), data rate
// (5300) and the run buffer (5301, 6300-6305, point window 10000-59999).
// A point's value is a pure function of (seed, run, index) and the run's
// injections, so it never depends on when the host reads it.
#include "tools/zrsim/src/Engine.h"
#include "tools/zrsim/src/Params.h"
#include "tools/zrsim/src/Signal.h"

#include <functional>
#include <string>
#include <vector>

namespace zrsim {

enum class DetectorKind { Conductivity, Uv, Amperometric };

class DetectorEngine : public Engine {
public:
    static constexpr int kWindowPoints = 25000;

    // eluentSuppressed: whether the module's suppressor runs (none: always);
    // flow: the module's pump flow (none: retention times never move).
    DetectorEngine(const Params& p, DetectorKind kind, const Chemistry* chem,
                   std::function<bool()> eluentSuppressed, std::function<double()> flow = {});
    bool Read(int reg, uint16_t& value) override;
    int Write(int reg, uint16_t value) override;
    bool SetFault(const std::string& kind, const std::string& value, bool on) override;

    // A start contact (autosampler valve, external input, per-pump valve):
    // starts an armed run buffer, or marks an injection in a running one.
    // countInput: the contact also counts on the external start input (6304).
    // at: the simulation time of the contact.
    void Contact(const std::string& sample, double volumeUl, bool countInput, double at);

    // Value of point i of the current run (for tests through "point").
    double Point(long long i) const;
    long long PointCount() const;

private:
    struct Injection {
        double atMin;  // within the run
        std::string sample;
        double volumeUl;
        double rtFactor; // nominal / actual flow at the contact, with "rt_follows_flow"
    };
    double Baseline() const;
    double LiveValue() const;
    void StartRun(bool byContact, double at);

    DetectorKind m_kind;
    const Chemistry* m_chem;
    std::function<bool()> m_suppressed;
    std::function<double()> m_flow;
    bool m_rtFollowsFlow;
    double m_nominalFlow;
    double m_background, m_eluentTerm, m_noise, m_driftPerMin, m_zeroTime;
    // Optional shapes within a run (minutes): a one-point spike, a
    // negative Gaussian dip, a step in the background.
    double m_spikeAt, m_spikeHeight, m_dipAt, m_dipDepth, m_dipSigma, m_stepAt, m_stepHeight;
    double m_cellConst = 1.0;
    int m_hz = 5;
    double m_zero = 0;
    double m_busyUntil = -1;
    int m_error = 0;
    // run buffer
    bool m_armed = false, m_active = false, m_byContact = false, m_forceOverflow = false;
    int m_runHz = 5;
    int m_run = 0;
    double m_runStart = 0;
    long long m_frozenCount = 0;
    uint16_t m_inputCount = 0;
    std::vector<Injection> m_injections;
    // UV and amperometric extras
    int m_wavelength = 254, m_lamp = 0, m_potential = 0;
};

} // namespace zrsim
