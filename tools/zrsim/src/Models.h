#pragma once
// The simulated models: what register 4000 reports and which units each has.
#include "tools/zrsim/src/engines/DetectorEngine.h"

#include <string>

namespace zrsim {

struct ModelInfo {
    const char* name;
    int number;      // register 4000
    bool pump, temp, detector, supp;
    bool eluentBuiltIn, eluentExt;
    bool autosampler, ask4States;
    int valveRegister; // 0 without a valve
    bool perPumps;
    DetectorKind detectorKind;
};

// Null for a name that is not a model.
const ModelInfo* FindModel(const std::string& name);

} // namespace zrsim
