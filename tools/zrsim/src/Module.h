#pragma once
// One simulated module: its register bank (the unit engines of its model),
// its scripted faults and its frame log.
#include "tools/zrsim/src/Models.h"
#include "tools/zrsim/src/Params.h"
#include "tools/zrsim/src/RtuRequest.h"
#include "tools/zrsim/src/engines/AutosamplerEngine.h"
#include "tools/zrsim/src/engines/DetectorEngine.h"
#include "tools/zrsim/src/engines/EluentEngine.h"
#include "tools/zrsim/src/engines/PumpEngine.h"
#include "tools/zrsim/src/engines/SuppEngine.h"
#include "tools/zrsim/src/engines/TempEngine.h"
#include "tools/zrsim/src/engines/ValveEngine.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zrsim {

struct FrameEntry {
    uint64_t seq;
    double t;
    char dir; // '>' request received, '<' answer sent
    std::vector<uint8_t> bytes;
};

struct Fault {
    std::string kind, value;
    std::string trigger; // "now", "at", "on-write", "fail-write", "reg"
    double at = 0;
    int reg = -1;
    std::string unitTrigger; // "next-inject" or "vial=N" (autosampler)
    int count = -1;          // requests still affected; -1 unlimited
    double forS = -1;        // seconds once active; -1 until cleared
    bool active = false;
    double since = 0;
};

// Settings of a module that are not plain numbers.
struct ModuleSetup {
    std::map<std::string, Params> units; // "pump", "temp", "detector", "supp", "eluent", "autosampler"
    std::string loopSample;
    uint16_t version1 = 1, version2 = 0;
    int slave = 1;
};

class Module {
public:
    // A piece of an answer and how long after the previous piece it goes.
    struct Piece {
        std::vector<uint8_t> bytes;
        int delayMs = 0;
    };
    using ContactFn = std::function<void(const std::string& signal, int channel, const std::string& sample,
                                         double volumeUl, double at)>;

    Module(std::string id, const ModelInfo& model, const ModuleSetup& setup, const Chemistry* chem,
           ContactFn contact);

    const std::string& Id() const { return m_id; }
    const ModelInfo& Model() const { return m_model; }
    int Slave() const { return m_slave; }

    void Advance(double t);
    // The answer to a request; no pieces when there is none.
    std::vector<Piece> Handle(const RtuRequest& req, double t);

    // Register access for the control socket (no frames, no faults).
    bool ReadInput(int reg, uint16_t& value);
    int WriteHolding(int reg, uint16_t value);
    void Override(int reg, uint16_t value) { m_overrides[reg] = value; }

    // Faults. AddFault answers "" or why it refuses (then nothing changed).
    std::string AddFault(const std::vector<std::string>& args, double t);
    // Ends faults of the kind ("" every fault and every override); false
    // when the kind is not a fault kind.
    bool ClearFaults(const std::string& kind);
    void UpdateFaults(double t);
    std::vector<std::string> DescribeFaults() const;
    bool Disconnected() const { return ActiveKind("disconnect"); }
    bool HungUp() const { return ActiveKind("hangup"); }

    void Log(uint64_t seq, double t, char dir, const std::vector<uint8_t>& bytes);
    const std::deque<FrameEntry>& Frames() const { return m_frames; }

    DetectorEngine* Detector() { return m_detector.get(); }
    AutosamplerEngine* Autosampler() { return m_as.get(); }
    const std::string& LoopSample() const { return m_loopSample; }

private:
    std::vector<uint8_t> Execute(const RtuRequest& req);
    std::vector<uint8_t> Exception(const RtuRequest& req, int code) const;
    bool Matches(const Fault& f, const RtuRequest& req) const;
    bool ActiveKind(const char* kind) const;
    void Activate(Fault& f, double t);
    void Deactivate(Fault& f);
    bool UnitKind(const std::string& kind) const;
    Engine* UnitEngine(const std::string& kind);

    std::string m_id;
    const ModelInfo& m_model;
    int m_slave;
    std::string m_loopSample;
    uint16_t m_version1, m_version2;
    std::unique_ptr<PumpEngine> m_pump;
    std::unique_ptr<TempEngine> m_temp;
    std::unique_ptr<SuppEngine> m_supp;
    std::unique_ptr<DetectorEngine> m_detector;
    std::unique_ptr<EluentEngine> m_eluent;
    std::unique_ptr<ValveEngine> m_valve;
    std::unique_ptr<AutosamplerEngine> m_as;
    std::vector<std::unique_ptr<Engine>> m_extra; // from the engine registry
    std::vector<Engine*> m_engines;
    // Registers of a block that no engine fills read as 0.
    std::vector<std::pair<int, int>> m_padding;
    std::map<int, uint16_t> m_overrides;
    std::vector<Fault> m_faults;
    std::deque<FrameEntry> m_frames;
    double m_now = 0;
};

} // namespace zrsim
