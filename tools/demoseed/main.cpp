// demo-seed SCENARIO: makes what is missing of the workstation's demo set-up
// (see ZrDemoSeed.h) in the database of "db.ini" in the application folder
// ($ORVEL_APP_DIR, else the program's folder). Exit status 0 when the set-up
// is complete, 1 on a failure (the reason on stderr), 2 on a usage error.
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "tools/demoseed/ZrDemoSeed.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo-seed SCENARIO\n");
        return 2;
    }
    // The data system's classes may ask for widgets; none is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string error;
    demoseed::Scenario scenario;
    demoseed::Result result;
    if (!demoseed::ReadScenario(argv[1], scenario, error) ||
        !demoseed::Seed(scenario, demoseed::DemoModules(), result, error)) {
        std::fprintf(stderr, "demo-seed: %s\n", error.c_str());
        return 1;
    }
    if (result.made > 0)
        std::printf("demo-seed: instrument \"%s\", project \"%s\" with sequence \"%s\", calibration \"%s\"\n",
                    demoseed::kInstrumentName, demoseed::kProjectName, demoseed::kSeqName,
                    demoseed::kCalibrationName);
    std::fflush(stdout);
    // The managers' threads and pools are left to the process's end.
    std::_Exit(0);
}
