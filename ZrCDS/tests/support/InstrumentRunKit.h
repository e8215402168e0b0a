#pragma once
// Runs on the simulator: an instrument known to the manager, its first
// detector drawn in a chart stand-in, a sequence to fill with tasks, the
// run's audit entries, and "setinfo.ini" in a folder of the test's own.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "InstrumentOnSim.h"

#include <QTemporaryDir>

class IC_Seq;
class IC_Task;
class ZrMethod_Analyse;
class ZrSubDevice_Detector;

class InstrumentRun : public InstrumentOnSim {
protected:
    // The process clock runs this many times faster, as does the simulator.
    static constexpr double kSpeed = 60;
    // A VQ7 and an ASK3 autosampler whose injection starts the detector's
    // run buffer.
    static const char* const kWiring;

    void SetUp() override;
    void TearDown() override;

    // Connects the modules (by default kWiring's), makes method "M" and,
    // with withChart, the chart of the first detector.
    void BuildRun(const std::vector<std::pair<std::string, std::string>>& modules = {{"vq", "VQ7"}, {"as", "ASK3"}},
                  const std::string& extra = kWiring, bool withChart = true);
    IC_Task* AddTask(int vial, int loops);
    // Starts the sequence and answers the chart until the sequence ended.
    bool RunSeqToEnd();
    // Deletes the instrument as the program does at its end.
    void CloseInstrument();
    // Messages of the chart window so far. The chart answers the sent
    // trigger only while the test thread calls this.
    std::vector<std::pair<UINT, WPARAM>> ChartMessages();
    // The run's limits in "setinfo.ini" section "Run".
    void SetRunLimits(int readyMin, int injectStartMin);
    // Audit entries of a task, in order.
    static std::vector<std::string> TaskTrail(const std::string& taskGuid);
    // Every entry of trail holds the text of expected at the same place.
    static void ExpectTrail(const std::vector<std::string>& trail, const std::vector<std::string>& expected);

    QTemporaryDir appDir;
    ZrMethod_Analyse* method = nullptr;
    std::unique_ptr<IC_Seq> seq;
    std::unique_ptr<ZrQueueWindow> chart;
    ZrSubDevice_Detector* detector = nullptr;
    std::vector<std::pair<UINT, WPARAM>> chartMessages;
};
