// Reads the scenario file into the simulator: modules, chemistry, wiring
// and timeline. Every refusal names the file and the place in it.
#include "tools/zrsim/src/Sim.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <fstream>
#include <set>
#include <sstream>

namespace zrsim {

// Fills a Sim from one scenario document. Read drives the helpers, and each of them writes
// straight into the Sim as it goes, so a refusal leaves behind whatever was stored before it.
// Transports take a detour: ReadModule collects them in m_transports and m_links, and Read turns
// them into Sim entries once everything else has been accepted.
class ScenarioReader {
public:
    ScenarioReader(Sim& sim, std::string& error) : m_sim(sim), m_error(error) {}

    bool Read();

private:
    // Stores the message and returns false, so a caller can refuse with a single return. Callers
    // pass the false straight up without another Fail, so the message names the first problem met,
    // for example "modules[0].slave: expected 1 to 247" after the file name.
    bool Fail(const std::string& where, const std::string& what)
    {
        m_error = "zrsim: scenario " + m_sim.m_opt.scenario + ": " + where + ": " + what;
        return false;
    }
    bool ReadParams(const rapidjson::Value& v, const std::string& where, Params& out);
    bool ReadModule(const rapidjson::Value& m, size_t index);
    bool ReadChemistry(const rapidjson::Document& doc);
    bool ReadWiring(const rapidjson::Value& w);

    Sim& m_sim;
    std::string& m_error;
    std::vector<std::pair<size_t, std::map<int, std::pair<std::string, bool>>>> m_vials;
    // The position in the outer list is the module's index in the Sim, so exactly one entry is
    // added per accepted module, even when its list is empty.
    std::vector<std::vector<std::pair<std::string, int>>> m_transports; // per module: kind, port
    // One flat list over all modules, with one entry per transport in the same order as
    // m_transports. TCP and UDP add an empty text to keep the two in step.
    std::vector<std::string> m_links;
};

// Adds to what `out` already holds and overwrites equal names, so two objects can be read into the
// same Params one after the other. Entries before a refused one stay in `out`.
bool ScenarioReader::ReadParams(const rapidjson::Value& v, const std::string& where, Params& out)
{
    if (!v.IsObject())
        return Fail(where, "expected an object");
    for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
        if (!it->value.IsNumber())
            return Fail(where + "." + it->name.GetString(), "expected a number");
        out[it->name.GetString()] = it->value.GetDouble();
    }
    return true;
}

// Checks one module entry, builds the Module and appends it to the Sim. Samples and the
// early-signal setting must have been read before, because vials and the start delay are checked
// against them. Each member is tested with HasMember before it is indexed, since rapidjson's
// operator[] asserts on a missing one.
bool ScenarioReader::ReadModule(const rapidjson::Value& m, size_t index)
{
    const std::string where = "modules[" + std::to_string(index) + "]";
    if (!m.IsObject())
        return Fail(where, "expected an object");
    if (!m.HasMember("id") || !m["id"].IsString() || !*m["id"].GetString())
        return Fail(where + ".id", "expected a non-empty text");
    const std::string id = m["id"].GetString();
    // Wiring refers to modules by id, so an id has to point to a single module.
    if (m_sim.FindModule(id))
        return Fail(where + ".id", "module \"" + id + "\" given twice");
    if (!m.HasMember("model") || !m["model"].IsString())
        return Fail(where + ".model", "expected a text");
    const ModelInfo* model = FindModel(m["model"].GetString());
    if (!model)
        return Fail(where + ".model", std::string("unknown model \"") + m["model"].GetString() + "\"");
    ModuleSetup setup;
    static const std::set<std::string> kUnits = {"pump", "temp", "detector", "supp", "eluent", "autosampler"};
    static const std::set<std::string> kOther = {"id", "model", "transports", "vials", "loop_sample",
                                                 "version", "slave", "timing"};
    // A misspelt key is refused here instead of being silently ignored. Only the unit objects are
    // read in this loop; the keys in kOther merely pass, and those with values to check are
    // handled further down.
    for (auto it = m.MemberBegin(); it != m.MemberEnd(); ++it) {
        const std::string key = it->name.GetString();
        if (kUnits.count(key) || key == "timing") {
            // "timing" is a second name for the "autosampler" settings. A module that gives both
            // gets them merged, and for a number set in both the one later in the file wins.
            if (!ReadParams(it->value, where + "." + key, setup.units[key == "timing" ? "autosampler" : key]))
                return false;
        } else if (!kOther.count(key)) {
            return Fail(where + "." + key, "unknown key");
        }
    }
    if (m.HasMember("loop_sample")) {
        if (!m["loop_sample"].IsString())
            return Fail(where + ".loop_sample", "expected a text");
        setup.loopSample = m["loop_sample"].GetString();
    }
    if (m.HasMember("slave")) {
        if (!m["slave"].IsInt() || m["slave"].GetInt() < 1 || m["slave"].GetInt() > 247)
            return Fail(where + ".slave", "expected 1 to 247");
        setup.slave = m["slave"].GetInt();
    }
    if (m.HasMember("version")) {
        const auto& v = m["version"];
        if (!v.IsArray() || v.Size() != 2 || !v[0].IsUint() || !v[1].IsUint())
            return Fail(where + ".version", "expected two numbers");
        setup.version1 = static_cast<uint16_t>(v[0].GetUint());
        setup.version2 = static_cast<uint16_t>(v[1].GetUint());
    }
    std::vector<std::pair<std::string, int>> transports;
    if (m.HasMember("transports")) {
        const auto& ts = m["transports"];
        if (!ts.IsArray())
            return Fail(where + ".transports", "expected a list");
        for (rapidjson::SizeType i = 0; i < ts.Size(); ++i) {
            const std::string tw = where + ".transports[" + std::to_string(i) + "]";
            const auto& t = ts[i];
            // Exactly one member is required, because the member's name is the transport kind and
            // its value the link or port. {"tcp": 0, "udp": 0} has to be written as two list
            // entries.
            if (!t.IsObject() || t.MemberCount() != 1)
                return Fail(tw, "expected one of {\"pty\": link}, {\"tcp\": port}, {\"udp\": port}");
            const std::string kind = t.MemberBegin()->name.GetString();
            const auto& val = t.MemberBegin()->value;
            if (kind == "pty") {
                if (!val.IsString())
                    return Fail(tw + ".pty", "expected a link path (\"\" for none)");
                transports.push_back({"pty", 0});
                m_links.push_back(val.GetString());
            } else if (kind == "tcp" || kind == "udp") {
                if (!val.IsInt() || val.GetInt() < 0 || val.GetInt() > 65535)
                    return Fail(tw + "." + kind, "expected a port (0 for any)");
                transports.push_back({kind, val.GetInt()});
                m_links.push_back("");
            } else {
                return Fail(tw, "unknown transport \"" + kind + "\"");
            }
        }
    } else {
        // A module without the key gets one pty with no link. An explicit empty list is different:
        // it skips the loop above and leaves the module with no transport at all.
        transports.push_back({"pty", 0});
        m_links.push_back("");
    }
    m_transports.push_back(transports);
    std::map<int, std::pair<std::string, bool>> vials;
    if (m.HasMember("vials")) {
        if (!model->autosampler)
            return Fail(where + ".vials", "the model has no autosampler");
        const auto& vs = m["vials"];
        if (!vs.IsObject())
            return Fail(where + ".vials", "expected an object");
        for (auto it = vs.MemberBegin(); it != vs.MemberEnd(); ++it) {
            const std::string vw = where + ".vials." + it->name.GetString();
            char* end = nullptr;
            const long n = std::strtol(it->name.GetString(), &end, 10);
            // The whole key must be a number: "12" is vial 12, while "12a" stops at the "a", and
            // "0" or an empty key gives 0, so these are refused.
            if (*end || n < 1)
                return Fail(vw, "a vial is a number from 1");
            if (it->value.IsString()) {
                if (!m_sim.m_chem.samples.count(it->value.GetString()))
                    return Fail(vw, std::string("unknown sample \"") + it->value.GetString() + "\"");
                vials[static_cast<int>(n)] = {it->value.GetString(), false};
            } else if (it->value.IsObject() && it->value.HasMember("empty") && it->value["empty"].IsBool()) {
                vials[static_cast<int>(n)] = {"", it->value["empty"].GetBool()};
            } else {
                return Fail(vw, "expected a sample name or {\"empty\": true}");
            }
        }
    }
    auto* sim = &m_sim;
    // Taken before the push_back, so it is the index the new module is about to get. The contact
    // callback keeps this index and a plain pointer to the Sim, and the module also gets the
    // address of the Sim's chemistry. The Sim must therefore stay where it is, and its modules in
    // their order, while modules can still report contacts.
    const size_t self = m_sim.m_modules.size();
    m_sim.m_modules.push_back(std::make_unique<Module>(
        id, *model, setup, &m_sim.m_chem,
        [sim, self](const std::string& signal, int, const std::string& sample, double vol, double at) {
            sim->OnContact(self, signal, sample, vol, at);
        }));
    Module& mod = *m_sim.m_modules.back();
    // Entries exist only for a model with an autosampler, as checked above, so the loop body does
    // not run for other models.
    for (const auto& [vial, v] : vials)
        mod.Autosampler()->SetVial(vial, v.first, v.second);
    // Checked after construction because the delay is asked of the autosampler engine itself.
    // Exactly 5 s passes and 4.9 s is refused, unless the scenario allows early signals.
    if (mod.Autosampler() && mod.Autosampler()->SignalDelay() < 5 && !m_sim.m_earlySignal)
        return Fail(where + ".timing", "the start signal comes less than 5 s after the inject command "
                                       "(set \"early_signal\": true to allow it)");
    return true;
}

// Both parts are optional. It has to run before the modules are read, since a vial may only name a
// sample that is already in the Sim.
bool ScenarioReader::ReadChemistry(const rapidjson::Document& doc)
{
    if (doc.HasMember("compounds")) {
        const auto& cs = doc["compounds"];
        if (!cs.IsArray())
            return Fail("compounds", "expected a list");
        for (rapidjson::SizeType i = 0; i < cs.Size(); ++i) {
            const std::string w = "compounds[" + std::to_string(i) + "]";
            const auto& c = cs[i];
            if (!c.IsObject() || !c.HasMember("name") || !c["name"].IsString())
                return Fail(w, "expected an object with a name");
            Compound comp;
            comp.name = c["name"].GetString();
            for (auto it = c.MemberBegin(); it != c.MemberEnd(); ++it) {
                const std::string key = it->name.GetString();
                if (key == "name")
                    continue;
                if (!it->value.IsNumber())
                    return Fail(w + "." + key, "expected a number");
                const double v = it->value.GetDouble();
                if (key == "rt_min")
                    comp.rtMin = v;
                else if (key == "sigma_min")
                    comp.sigmaMin = v;
                else if (key == "tau_min")
                    comp.tauMin = v;
                else if (key == "response")
                    comp.response = v;
                else
                    return Fail(w + "." + key, "unknown key");
            }
            // Runs after all keys are read, so it also covers the defaults of keys left out. A
            // tau_min of 0 is accepted, a sigma_min of 0 is not.
            if (comp.sigmaMin <= 0 || comp.tauMin < 0 || comp.rtMin < 0)
                return Fail(w, "sigma_min must be positive, rt_min and tau_min not negative");
            m_sim.m_chem.compounds.push_back(comp);
        }
    }
    if (doc.HasMember("samples")) {
        const auto& ss = doc["samples"];
        if (!ss.IsObject())
            return Fail("samples", "expected an object");
        for (auto it = ss.MemberBegin(); it != ss.MemberEnd(); ++it) {
            const std::string w = std::string("samples.") + it->name.GetString();
            if (!it->value.IsObject())
                return Fail(w, "expected an object of concentrations");
            // Indexing creates the entry at once, so a sample given as {} exists without any
            // concentration and vials can still name it.
            auto& sample = m_sim.m_chem.samples[it->name.GetString()];
            for (auto c = it->value.MemberBegin(); c != it->value.MemberEnd(); ++c) {
                if (!c->value.IsNumber())
                    return Fail(w + "." + c->name.GetString(), "expected a number");
                sample[c->name.GetString()] = c->value.GetDouble();
            }
        }
    }
    return true;
}

// Resolves each "module.name" pair to module indexes, so all modules must have been read first.
// The source must be a start signal its model really has, and the target must be a module with a
// detector.
bool ScenarioReader::ReadWiring(const rapidjson::Value& ws)
{
    if (!ws.IsArray())
        return Fail("wiring", "expected a list");
    for (rapidjson::SizeType i = 0; i < ws.Size(); ++i) {
        const std::string w = "wiring[" + std::to_string(i) + "]";
        const auto& e = ws[i];
        if (!e.IsObject() || !e.HasMember("from") || !e["from"].IsString() || !e.HasMember("to")
            || !e["to"].IsString())
            return Fail(w, "expected {\"from\": \"module.signal\", \"to\": \"module.detector\"}");
        const std::string from = e["from"].GetString(), to = e["to"].GetString();
        // Both names are split at their first dot: "as1.signalA" gives module "as1" and signal
        // "signalA". Without a dot the module pointer stays null, and the entry is refused as an
        // unknown module before the text after the dot is used.
        const auto fd = from.find('.'), td = to.find('.');
        Sim::Wire wire{};
        Module* fm = fd == std::string::npos ? nullptr : m_sim.FindModule(from.substr(0, fd), &wire.from);
        Module* tm = td == std::string::npos ? nullptr : m_sim.FindModule(to.substr(0, td), &wire.to);
        if (!fm)
            return Fail(w + ".from", "unknown module in \"" + from + "\"");
        if (!tm)
            return Fail(w + ".to", "unknown module in \"" + to + "\"");
        wire.signal = from.substr(fd + 1);
        const bool asSignal = wire.signal == "signalA" || wire.signal == "signalB" || wire.signal == "signal";
        // The three signal names need an autosampler, while "valve" needs a model with a valve
        // register. Any other name fails both tests.
        if (!(asSignal && fm->Autosampler()) && !(wire.signal == "valve" && fm->Model().valveRegister))
            return Fail(w + ".from", "\"" + from + "\" is no start signal of its model");
        if (to.substr(td + 1) != "detector" || !tm->Detector())
            return Fail(w + ".to", "\"" + to + "\" is no detector");
        std::string kind = "start_buffer";
        if (e.HasMember("kind")) {
            if (!e["kind"].IsString())
                return Fail(w + ".kind", "expected a text");
            kind = e["kind"].GetString();
        }
        if (kind != "start_buffer" && kind != "start_input")
            return Fail(w + ".kind", "expected \"start_buffer\" or \"start_input\"");
        // "start_buffer", also the default when "kind" is left out, leaves this false.
        wire.countInput = kind == "start_input";
        m_sim.m_wiring.push_back(wire);
    }
    return true;
}

// The order of the steps matters: early_signal and the chemistry come before the modules, which
// check against them, and the wiring comes after, because it looks modules up by id.
bool ScenarioReader::Read()
{
    std::ifstream in(m_sim.m_opt.scenario);
    if (!in)
        return Fail("open", "cannot read the file");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    rapidjson::Document doc;
    doc.Parse(s.c_str());
    if (doc.HasParseError()) {
        const size_t off = doc.GetErrorOffset();
        int line = 1, col = 1;
        for (size_t i = 0; i < off && i < s.size(); ++i) {
            if (s[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        return Fail("line " + std::to_string(line) + " column " + std::to_string(col),
                    rapidjson::GetParseError_En(doc.GetParseError()));
    }
    if (!doc.IsObject())
        return Fail("top", "expected an object");
    static const std::set<std::string> kTop = {"seed", "modules", "wiring", "compounds",
                                               "samples", "timeline", "early_signal"};
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it)
        if (!kTop.count(it->name.GetString()))
            return Fail(it->name.GetString(), "unknown key");
    if (doc.HasMember("seed")) {
        if (!doc["seed"].IsUint64())
            return Fail("seed", "expected a whole number");
        m_sim.m_chem.seed = doc["seed"].GetUint64();
    }
    // Comes after the file's own seed so that a seed given in the options replaces it.
    if (m_sim.m_opt.seedGiven)
        m_sim.m_chem.seed = m_sim.m_opt.seed;
    if (doc.HasMember("early_signal")) {
        if (!doc["early_signal"].IsBool())
            return Fail("early_signal", "expected true or false");
        m_sim.m_earlySignal = doc["early_signal"].GetBool();
    }
    if (!ReadChemistry(doc))
        return false;
    if (!doc.HasMember("modules") || !doc["modules"].IsArray() || doc["modules"].Empty())
        return Fail("modules", "expected a list of at least one module");
    const auto& ms = doc["modules"];
    for (rapidjson::SizeType i = 0; i < ms.Size(); ++i)
        if (!ReadModule(ms[i], i))
            return false;
    if (doc.HasMember("wiring") && !ReadWiring(doc["wiring"]))
        return false;
    if (doc.HasMember("timeline")) {
        const auto& tl = doc["timeline"];
        if (!tl.IsArray())
            return Fail("timeline", "expected a list");
        for (rapidjson::SizeType i = 0; i < tl.Size(); ++i) {
            const std::string w = "timeline[" + std::to_string(i) + "]";
            const auto& e = tl[i];
            if (!e.IsObject() || !e.HasMember("at_s") || !e["at_s"].IsNumber() || !e.HasMember("do")
                || !e["do"].IsString())
                return Fail(w, "expected {\"at_s\": seconds, \"do\": \"command\"}");
            // Entries are kept in file order, and the command stays plain text: a mistake in it is
            // not noticed while loading.
            m_sim.m_timeline.push_back({e["at_s"].GetDouble(), e["do"].GetString()});
        }
    }
    // Transports are opened later; record what the scenario asks for.
    size_t k = 0;
    // k runs on across modules and is not reset, matching the flat m_links. If module 0 has two
    // transports and module 1 has one, module 1 takes link 2.
    for (size_t mi = 0; mi < m_transports.size(); ++mi) {
        for (const auto& [kind, port] : m_transports[mi]) {
            Sim::Transport t{};
            t.kind = kind == "pty" ? Sim::Kind::Pty : kind == "tcp" ? Sim::Kind::Tcp : Sim::Kind::Udp;
            t.module = mi;
            t.port = port;
            t.link = m_links[k++];
            m_sim.m_transports.push_back(t);
        }
    }
    return true;
}

// The reader only holds references to this Sim and to `error`, and it lives just for this call. On
// false, `error` holds the reason and the Sim may be partly filled; on true, `error` is left as it
// was.
bool Sim::Load(std::string& error)
{
    ScenarioReader reader(*this, error);
    return reader.Read();
}

} // namespace zrsim
