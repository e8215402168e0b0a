#pragma once
// What a whole sample run on the simulator needs besides the system: the
// detector points the simulator sent, run by run, read from its frame log.
#include <cstdint>
#include <vector>

#include "tools/zrsim/client/ZrSimClient.h"

namespace runkit {

// The detector's run-buffer points of each armed run (a write of 2 to
// register 5301 arms the next run) as the simulator answered the reads of
// the point window; runs that were never read are left out.
std::vector<std::vector<double>> SimRunPoints(const std::vector<ZrSimFrame>& frames);

} // namespace runkit
