#pragma once
// The demo set-up of the workstation on the simulator's demo scenario, made
// through the data system's own classes: the instrument built from the
// catalogue on the demo ports (VQ7 on COM11, ASK3 on COM12, the external
// eluent generator on COM13) with its analysis method, a calibration with
// the scenario's compounds at the standards' levels, and a project whose
// sequence runs the standards and then the samples with that method and
// calibration. Each part is found by its name first, so seeding twice
// makes nothing twice; without a logged-in user (who alone gets the
// project list) the project is made only with a new instrument.
#include <string>
#include <vector>

namespace demoseed {

inline constexpr const char* kInstrumentName = "Demo IC";
inline constexpr const char* kMethodName = "Anions";
inline constexpr const char* kCalibrationName = "Demo anions";
inline constexpr const char* kProjectName = "Demo";
inline constexpr const char* kSeqName = "Demo run";
// Minutes per injection: the last compound of the demo scenario leaves the
// column at 9.3 min.
inline constexpr int kRunMinutes = 12;

struct Compound {
    std::string name;
    double rt = 0;                 // minutes
    std::vector<double> levels;    // the amounts of the standards, in vial order
};

struct Vial {
    int number = 0;
    std::string sample;  // the scenario's sample name
    bool standard = false;
};

// What the seed needs of a simulator scenario file: its compounds and its
// filled vials (standards are the samples whose name starts with "std").
struct Scenario {
    std::vector<Compound> compounds;
    std::vector<Vial> vials;  // by vial number
};

bool ReadScenario(const std::string& path, Scenario& scenario, std::string& error);

struct Module {
    std::string model;  // catalogue model name
    int com = 0;        // serial port
};
// The demo scenario's modules on the ports scripts/run maps.
std::vector<Module> DemoModules();

struct Result {
    std::string instrumentGuid, methodGuid, calibrationGuid, projectGuid, seqGuid;
    int made = 0;  // parts made by this call (0 when all were there)
};

// Makes what is missing of the demo set-up in the connected database. The
// instrument, project and calibration managers are loaded as needed; what
// the seed makes stays in them. False with error when a part could not be
// made or stored.
bool Seed(const Scenario& scenario, const std::vector<Module>& modules, Result& result, std::string& error);

}  // namespace demoseed
