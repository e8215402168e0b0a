/*
 * Answers Modbus RTU requests for one simulated module and bends the answers according to its
 * faults. Handle first lets faults suppress or replace the answer, then Execute reads or writes
 * registers through the engines, and the remaining wire faults shape the bytes into timed pieces.
 * m_engines is the order in which engines are asked, while the unique_ptr members own them. Unit
 * faults are handed to an engine by Activate and Deactivate. UpdateFaults starts and ends the
 * faults that depend on time, so it has to be called as the simulation time moves.
 */
#include "tools/zrsim/src/Module.h"

#include "tools/zrsim/src/Crc.h"
#include "tools/zrsim/src/EngineRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace zrsim {

namespace {
constexpr size_t kFrameLogSize = 10000;

// Wire faults act on the exchange of frames and are handled in the module itself.
const std::set<std::string> kWireKinds = {"noanswer", "badcrc", "garbage", "split",
                                          "delay", "exception", "disconnect", "hangup"};
// Unit faults are passed to the engine that UnitEngine names. A new kind needs an entry there too,
// or AddFault refuses it for lack of a unit.
const std::set<std::string> kUnitKinds = {"leak", "overpressure", "eg-mismatch", "as-error", "needle", "empty",
                                          "never-ready", "drop-signal", "overflow", "detector-error"};

// Accepts decimal text only if all of it is used up, so "12x" and an empty string are refused.
bool ToInt(const std::string& s, long& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return *end == '\0';
}

bool ToDouble(const std::string& s, double& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return *end == '\0';
}
}

// Builds the units the model has, in the order they will be asked for registers. The callbacks
// capture this, so the module must stay at one address for as long as its engines live.
Module::Module(std::string id, const ModelInfo& model, const ModuleSetup& setup, const Chemistry* chem,
               ContactFn contact)
    : m_id(std::move(id)), m_model(model), m_slave(setup.slave), m_loopSample(setup.loopSample),
      m_version1(setup.version1), m_version2(setup.version2)
{
    // A unit without an entry in the setup gets default parameters.
    auto unit = [&](const char* name) {
        const auto it = setup.units.find(name);
        return it == setup.units.end() ? Params{} : it->second;
    };
    if (model.valveRegister) {
        m_valve = std::make_unique<ValveEngine>(model.valveRegister, model.perPumps,
                                                [this, contact](double vol, double at) {
                                                    // The valve is built before the detector, so
                                                    // m_detector is tested when the callback runs, not
                                                    // here. The loop content reaches the module's own
                                                    // detector and is also reported through contact.
                                                    if (m_detector)
                                                        m_detector->Contact(m_loopSample, vol, true, at);
                                                    contact("valve", 0, m_loopSample, vol, at);
                                                });
        m_engines.push_back(m_valve.get());
    }
    if (model.pump) {
        m_pump = std::make_unique<PumpEngine>(unit("pump"), chem->seed);
        m_engines.push_back(m_pump.get());
    }
    if (model.temp) {
        m_temp = std::make_unique<TempEngine>(unit("temp"));
        m_engines.push_back(m_temp.get());
    }
    // Registers in this range that no engine claims read as 0 instead of being refused, so a
    // master can read across the gaps in one block.
    if (model.pump || model.temp)
        m_padding.push_back({6100, 6117});
    if (model.supp) {
        m_supp = std::make_unique<SuppEngine>(unit("supp"), model.eluentBuiltIn);
        m_engines.push_back(m_supp.get());
        m_padding.push_back({6200, 6208});
    }
    if (model.detector) {
        std::function<bool()> suppressed;
        // The suppressor and the pump must already exist here. Without them the functions stay
        // empty, which tells the detector engine that there is no such source.
        if (m_supp)
            suppressed = [this] { return m_supp->On(); };
        std::function<double()> flow;
        if (m_pump)
            flow = [this] { return m_pump->Flow(); };
        m_detector = std::make_unique<DetectorEngine>(unit("detector"), model.detectorKind, chem, suppressed, flow);
        m_engines.push_back(m_detector.get());
    }
    if (model.eluentBuiltIn || model.eluentExt) {
        // Only the built-in eluent unit gets this function, which follows the state of the
        // suppressor engine; for an external one it stays empty.
        std::function<bool()> on;
        if (model.eluentBuiltIn)
            on = [this] { return m_supp && m_supp->EluentOn(); };
        m_eluent = std::make_unique<EluentEngine>(unit("eluent"), model.eluentBuiltIn, on);
        m_engines.push_back(m_eluent.get());
    }
    if (model.autosampler) {
        m_as = std::make_unique<AutosamplerEngine>(
            unit("autosampler"), model.ask4States,
            [contact](int channel, const std::string& sample, double vol, double at) {
                contact(channel == 2 ? "signalB" : "signalA", channel, sample, vol, at);
            });
        m_engines.push_back(m_as.get());
    }
    // Extra engines come last, so a built-in engine keeps any register that both would claim. The
    // raw pointer taken before the move stays valid, since moving a unique_ptr does not move the
    // engine.
    for (const EngineMaker& make : ExtraEngineMakers())
        if (auto e = make(model, setup)) {
            m_engines.push_back(e.get());
            m_extra.push_back(std::move(e));
        }
}

void Module::Advance(double t)
{
    for (Engine* e : m_engines)
        e->Advance(t);
    m_now = t;
}

bool Module::ReadInput(int reg, uint16_t& v)
{
    // Overrides win over everything, the model number and version registers included.
    if (const auto it = m_overrides.find(reg); it != m_overrides.end()) {
        v = it->second;
        return true;
    }
    switch (reg) {
    case 4000: v = static_cast<uint16_t>(m_model.number); return true;
    case 4001: v = m_version1; return true;
    case 4002: v = m_version2; return true;
    }
    for (Engine* e : m_engines)
        if (e->Read(reg, v))
            return true;
    // Padding is asked after the engines, so it cannot hide a real register.
    for (const auto& [lo, hi] : m_padding)
        if (reg >= lo && reg <= hi) {
            v = 0;
            return true;
        }
    return false;
}

int Module::WriteHolding(int reg, uint16_t value)
{
    for (Engine* e : m_engines) {
        const int rc = e->Write(reg, value);
        if (rc != -1)
            return rc;
    }
    return -1;
}

// An exception answer is five bytes: slave, function with the high bit set (4 becomes 0x84), code
// and CRC.
std::vector<uint8_t> Module::Exception(const RtuRequest& req, int code) const
{
    std::vector<uint8_t> a = {req.slave, static_cast<uint8_t>(req.function | 0x80), static_cast<uint8_t>(code)};
    AppendCrc(a);
    return a;
}

std::vector<uint8_t> Module::Execute(const RtuRequest& req)
{
    switch (req.function) {
    case 3:
    case 4: {
        // At 125 registers the data takes 250 bytes, which still fits the one-byte length field.
        if (req.count < 1 || req.count > 125)
            return Exception(req, 3);
        std::vector<uint8_t> a = {req.slave, req.function, static_cast<uint8_t>(2 * req.count)};
        for (int i = 0; i < req.count; ++i) {
            uint16_t v = 0;
            // One unknown register refuses the whole read with exception 2, and the values
            // collected so far are dropped.
            if (!ReadInput(req.start + i, v))
                return Exception(req, 2);
            a.push_back(static_cast<uint8_t>(v >> 8));
            a.push_back(static_cast<uint8_t>(v & 0xFF));
        }
        AppendCrc(a);
        return a;
    }
    case 6: {
        const int rc = WriteHolding(req.start, req.values.at(0));
        // -1 means that no engine claimed the register and becomes exception 2; other codes come
        // from the engine and pass through.
        if (rc != 0)
            return Exception(req, rc == -1 ? 2 : rc);
        // A write is confirmed by echoing the first six request bytes: slave, function, register
        // and value.
        std::vector<uint8_t> a(req.raw.begin(), req.raw.begin() + 6);
        AppendCrc(a);
        return a;
    }
    case 16: {
        // raw[6] is the byte count of the request. It has to be twice the register count, and the
        // decoded values must match that count as well.
        if (req.count < 1 || req.count > 123 || req.raw[6] != 2 * req.count
            || static_cast<int>(req.values.size()) != req.count)
            return Exception(req, 3);
        int rc = -1;
        // The first engine that does not return -1 takes the whole block; a block is not divided
        // between engines.
        for (Engine* e : m_engines) {
            rc = e->WriteBlock(req.start, req.values);
            if (rc != -1)
                break;
        }
        if (rc != 0)
            return Exception(req, rc == -1 ? 2 : rc);
        // Here the six echoed bytes are slave, function, start register and register count,
        // without the data.
        std::vector<uint8_t> a(req.raw.begin(), req.raw.begin() + 6);
        AppendCrc(a);
        return a;
    }
    default:
        return Exception(req, 1);
    }
}

// Tells whether an active fault applies to this request. With fail-write=6100 only writes that
// cover register 6100 match, with reg=6100 reads do too, and other triggers match every request.
bool Module::Matches(const Fault& f, const RtuRequest& req) const
{
    if (!f.active)
        return false;
    if (f.trigger == "fail-write")
        return req.IsWrite() && req.Covers(f.reg);
    if (f.trigger == "reg")
        return req.Covers(f.reg);
    return true;
}

bool Module::ActiveKind(const char* kind) const
{
    return std::any_of(m_faults.begin(), m_faults.end(), [&](const Fault& f) { return f.active && f.kind == kind; });
}

std::vector<Module::Piece> Module::Handle(const RtuRequest& req, double t)
{
    // An empty result means silence. The engines are not touched, and no fault count is used up.
    if (req.slave != m_slave || Disconnected() || HungUp())
        return {};
    // Takes one request off a fault's count; a spent fault ends.
    auto use = [this](Fault& f) {
        // Only a count above zero is decremented, so a fault without a count goes on until it is
        // cleared or its time ends.
        if (f.count > 0 && --f.count == 0)
            Deactivate(f);
    };
    std::vector<uint8_t> answer;
    bool decided = false;
    // Holds addresses of elements of m_faults, so nothing may be added or erased before the second
    // loop is done.
    std::set<const Fault*> startedNow; // shape only the answers after this one
    for (Fault& f : m_faults) {
        // These two kinds are decided before Execute, so a request they catch never changes an
        // engine. The first match in the order of adding wins.
        if (!Matches(f, req) || (f.kind != "noanswer" && f.kind != "exception"))
            continue;
        use(f);
        if (f.kind == "noanswer")
            return {};
        answer = Exception(req, std::atoi(f.value.c_str()));
        decided = true;
        break;
    }
    if (!decided) {
        answer = Execute(req);
        // An on-write fault starts only after a write that succeeded; a set high bit in the
        // function byte marks a refusal.
        for (Fault& f : m_faults)
            if (!f.active && f.trigger == "on-write" && req.IsWrite() && req.Covers(f.reg)
                && !(answer[1] & 0x80)) {
                Activate(f, t);
                startedNow.insert(&f);
            }
    }
    std::vector<Piece> pieces;
    int delay = 0;
    bool split = false;
    int splitGap = 20;
    for (Fault& f : m_faults) {
        if (!Matches(f, req) || startedNow.count(&f))
            continue;
        if (f.kind == "badcrc") {
            // Flips bits in the last byte, the high half of the CRC, so the check fails while the
            // data stays intact.
            answer.back() ^= 0x5A;
            use(f);
        } else if (f.kind == "garbage") {
            // The bytes go in front of a finished frame, whose own CRC still holds.
            answer.insert(answer.begin(), {0xFF, 0x00, 0x55, 0xAA});
            use(f);
        } else if (f.kind == "delay") {
            delay = std::atoi(f.value.c_str());
            use(f);
        } else if (f.kind == "split") {
            split = true;
            if (!f.value.empty())
                splitGap = std::atoi(f.value.c_str());
            use(f);
        }
    }
    if (split && answer.size() >= 3) {
        // Integer thirds: for 7 bytes a is 2 and b is 4, giving pieces of 2, 2 and 3 bytes. The
        // delay applies to the first piece and the gap to the other two.
        const size_t a = answer.size() / 3, b = 2 * answer.size() / 3;
        pieces.push_back({{answer.begin(), answer.begin() + a}, delay});
        pieces.push_back({{answer.begin() + a, answer.begin() + b}, splitGap});
        pieces.push_back({{answer.begin() + b, answer.end()}, splitGap});
    } else {
        pieces.push_back({answer, delay});
    }
    // Follow-up frames are queued behind the answer and keep their own delays; wire faults do not
    // alter them.
    for (Engine* e : m_engines)
        for (auto& f : e->TakeFollowUps())
            pieces.push_back({std::move(f.bytes), f.delayMs});
    // Spent faults are erased only now, because removing them inside the loops would invalidate
    // the iteration and the addresses in startedNow.
    m_faults.erase(std::remove_if(m_faults.begin(), m_faults.end(),
                                  [](const Fault& f) { return f.count == 0; }),
                   m_faults.end());
    return pieces;
}

// Returns null when this module lacks the unit. AddFault checks for that before it stores a fault,
// and Activate and Deactivate rely on it when they use the pointer unchecked.
Engine* Module::UnitEngine(const std::string& kind)
{
    if (kind == "leak" || kind == "overpressure")
        return m_pump.get();
    if (kind == "eg-mismatch")
        return m_eluent.get();
    if (kind == "overflow" || kind == "detector-error")
        return m_detector.get();
    if (kind == "as-error" || kind == "needle" || kind == "empty" || kind == "never-ready" || kind == "drop-signal")
        return m_as.get();
    return nullptr;
}

bool Module::UnitKind(const std::string& kind) const
{
    return kUnitKinds.count(kind) > 0;
}

// The engine receives value and unit trigger joined by a bar: as-error=5 with next-inject arrives
// as "5|next-inject", and empty with vial=3 as "|vial=3".
void Module::Activate(Fault& f, double t)
{
    f.active = true;
    f.since = t;
    if (UnitKind(f.kind))
        UnitEngine(f.kind)->SetFault(f.kind, f.unitTrigger.empty() ? f.value : f.value + "|" + f.unitTrigger, true);
}

void Module::Deactivate(Fault& f)
{
    // A fault that was only armed never reached its engine, so there is nothing to switch off.
    if (f.active && UnitKind(f.kind))
        UnitEngine(f.kind)->SetFault(f.kind, f.unitTrigger.empty() ? f.value : f.value + "|" + f.unitTrigger, false);
    f.active = false;
    f.count = 0; // removed at the next sweep
}

// Parses a kind with an optional value, then triggers and limits. Returns an empty string on
// success, otherwise a message, and a refused fault is not stored.
std::string Module::AddFault(const std::vector<std::string>& args, double t)
{
    if (args.empty())
        return "fault kind missing";
    Fault f;
    const auto eq = args[0].find('=');
    f.kind = args[0].substr(0, eq);
    f.value = eq == std::string::npos ? std::string() : args[0].substr(eq + 1);
    f.trigger = "now";
    if (!kWireKinds.count(f.kind) && !kUnitKinds.count(f.kind))
        return "unknown fault kind " + f.kind;
    long n = 0;
    double d = 0;
    // The exception code is sent as a single byte, hence the limit of 255.
    if ((f.kind == "delay" || f.kind == "exception" || f.kind == "as-error" || f.kind == "detector-error")
        && (!ToInt(f.value, n) || n <= 0 || (f.kind == "exception" && n > 255)))
        return f.kind + " needs a positive number";
    if (f.kind == "eg-mismatch" && !ToDouble(f.value, d))
        return "eg-mismatch needs a per cent value";
    if (f.kind == "split" && !f.value.empty() && (!ToInt(f.value, n) || n < 0))
        return "split takes a gap in ms";
    if (UnitKind(f.kind) && !UnitEngine(f.kind))
        return "module " + m_id + " has no unit for " + f.kind;
    // Trigger arguments overwrite each other, so the last one counts: "at=5 reg=6100" becomes a
    // reg fault.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto e = a.find('=');
        const std::string key = a.substr(0, e);
        const std::string val = e == std::string::npos ? std::string() : a.substr(e + 1);
        if (key == "now" && val.empty()) {
            f.trigger = "now";
        } else if (key == "at" && ToDouble(val, d) && d >= 0) {
            f.trigger = "at";
            f.at = d;
        } else if ((key == "on-write" || key == "fail-write" || key == "reg") && ToInt(val, n) && n >= 0
                   && n <= 65535) {
            f.trigger = key;
            f.reg = static_cast<int>(n);
        } else if (key == "next-inject" && val.empty()
                   && (f.kind == "empty" || f.kind == "needle" || f.kind == "as-error")) {
            // A unit trigger leaves f.trigger alone. By default the fault is therefore activated
            // at once and the condition goes to the engine with it.
            f.unitTrigger = key;
        } else if (key == "vial" && f.kind == "empty" && ToInt(val, n) && n > 0) {
            f.unitTrigger = a;
        } else if (key == "count" && ToInt(val, n) && n > 0) {
            f.count = static_cast<int>(n);
        } else if (key == "for" && ToDouble(val, d) && d > 0) {
            f.forS = d;
        } else {
            return "bad fault argument " + a;
        }
    }
    // Unit faults are switched on in an engine rather than matched against requests, so these two
    // triggers have no meaning for them.
    if (UnitKind(f.kind) && (f.trigger == "fail-write" || f.trigger == "reg"))
        return f.trigger + " applies to wire faults";
    m_faults.push_back(f);
    // Activation works on the stored element, not on the local f, so that its state and start time
    // are kept.
    Fault& added = m_faults.back();
    // fail-write and reg are active from the start and Matches narrows them by request. on-write
    // waits for Handle, and an at time still ahead waits for UpdateFaults.
    if (added.trigger == "now" || added.trigger == "fail-write" || added.trigger == "reg"
        || (added.trigger == "at" && t >= added.at))
        Activate(added, t);
    return "";
}

// An empty kind clears every fault and the register overrides too. A known kind returns true even
// if no such fault was present; false means an unknown name.
bool Module::ClearFaults(const std::string& kind)
{
    if (!kind.empty() && !kWireKinds.count(kind) && !kUnitKinds.count(kind))
        return false;
    for (Fault& f : m_faults)
        if (kind.empty() || f.kind == kind)
            Deactivate(f);
    if (kind.empty())
        m_overrides.clear();
    m_faults.erase(std::remove_if(m_faults.begin(), m_faults.end(), [](const Fault& f) { return f.count == 0; }),
                   m_faults.end());
    return true;
}

void Module::UpdateFaults(double t)
{
    for (Fault& f : m_faults) {
        if (!f.active && f.trigger == "at" && t >= f.at && f.count != 0)
            Activate(f, t);
        else if (f.active && f.forS >= 0 && t >= f.since + f.forS)
            Deactivate(f);
    }
    m_faults.erase(std::remove_if(m_faults.begin(), m_faults.end(), [](const Fault& f) { return f.count == 0; }),
                   m_faults.end());
}

std::vector<std::string> Module::DescribeFaults() const
{
    std::vector<std::string> out;
    // Gives entries such as "delay=200:active" or "leak:armed".
    for (const Fault& f : m_faults)
        out.push_back(f.kind + (f.value.empty() ? "" : "=" + f.value) + (f.active ? ":active" : ":armed"));
    return out;
}

void Module::Log(uint64_t seq, double t, char dir, const std::vector<uint8_t>& bytes)
{
    m_frames.push_back({seq, t, dir, bytes});
    // Each call adds one frame, so dropping one is enough to keep the log at its limit; the oldest
    // goes first.
    if (m_frames.size() > kFrameLogSize)
        m_frames.pop_front();
}

} // namespace zrsim
