#pragma once
// The autosampler's instrument-run protocol: 1609 init, 1603 = 0 wash,
// FC16 1600-1607 inject, 1630 abort/clear; reads 1601-1608 and 1700. An
// injection runs move, needle down, draw, valve switch (the start signal),
// wash, in simulation seconds.
#include "tools/zrsim/src/Engine.h"
#include "tools/zrsim/src/Params.h"

#include <functional>
#include <map>
#include <string>

namespace zrsim {

class AutosamplerEngine : public Engine {
public:
    // channel 1 A, 2 B, 0 AB; the sample in the vial; the volume in µL.
    using SignalFn = std::function<void(int channel, const std::string& sample, double volumeUl, double at)>;

    AutosamplerEngine(const Params& p, bool ask4States, SignalFn signal);
    bool Read(int reg, uint16_t& value) override;
    int Write(int reg, uint16_t value) override;
    int WriteBlock(int start, const std::vector<uint16_t>& values) override;
    void Advance(double t) override;
    // kinds: empty, needle, as-error, never-ready, drop-signal. The value
    // may carry the trigger "next-inject" or "vial=N" after a '|'.
    bool SetFault(const std::string& kind, const std::string& value, bool on) override;

    // "" for an empty vial or a vial the scenario does not name.
    void SetVial(int vial, const std::string& sample, bool empty);
    // The shortest time from the inject command to the start signal.
    double SignalDelay() const;

private:
    enum class Job { Idle, Init, Wash, Move, Needle, Draw, WashAfter };
    void Begin(Job job, double duration);
    void Fail(int code);
    void Step();
    bool VialEmpty(int vial);
    int RunState() const;

    bool m_ask4;
    SignalFn m_signal;
    double m_moveS, m_needleS, m_drawS, m_drawUlPerS, m_washS, m_initS, m_washCmdS;
    int m_vialCount;
    uint16_t m_version;
    Job m_job = Job::Idle;
    double m_jobEnd = 0;
    int m_error = 0;
    std::vector<uint16_t> m_inject = std::vector<uint16_t>(8, 0);
    int m_remaining = 0, m_current = 0, m_vialUnder = 0;
    uint16_t m_signals = 0, m_lastChannel = 0;
    std::vector<uint16_t> m_ask8Block = std::vector<uint16_t>(19, 0);
    std::map<int, std::pair<std::string, bool>> m_vials;
    // faults
    bool m_neverReady = false, m_dropSignal = false;
    bool m_emptyAll = false, m_emptyNext = false, m_needle = false, m_needleNext = false;
    std::map<int, bool> m_emptyVials;
    int m_errorNext = 0;
};

} // namespace zrsim
