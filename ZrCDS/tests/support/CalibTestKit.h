#pragma once
// Small builders for calibration tests: entries with records, compounds
// with settings, chromatograms with peaks, and a message-box catcher.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

class IC_Chromatogram;
class IC_Seq;

namespace calibkit {

struct Rec {
    double rt;
    double area;
    double height = 0.0;
    std::string force;
    double istdVol = 0.0;
};

IC_CalibrateData_Chrom* Entry(const std::string& guid, int level, int sampleType,
                              const std::vector<Rec>& records);

ZrCompoundInfo* Compound(const std::string& name, double rt, int levels,
                         const std::vector<double>& concents);

// A chromatogram kept by the manager, with one peak per record (apex at rt).
IC_Chromatogram* Chrom(const std::string& name, int sampleType, const std::vector<Rec>& peaks);

// A new current project (stored) with one sequence "序列1" that holds the
// chromatograms, finished, as the choosers list them.
IC_Seq* CurrentSeq(const std::vector<IC_Chromatogram*>& chroms);

// Collects message-box texts while alive.
class Messages {
public:
    Messages();
    ~Messages();
    std::vector<std::string> texts;

private:
    ZrMessageBoxHook m_previous;
};

}  // namespace calibkit
