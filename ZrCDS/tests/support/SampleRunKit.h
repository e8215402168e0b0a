#pragma once
// What a whole sample run on the simulator needs besides the system: the
// instrument as the workstation finds it, and the detector points the
// simulator sent, run by run, read from its frame log.
#include <cstdint>
#include <string>
#include <vector>

#include "ZrTool/platform/ZrWinTypes.h"
#include "tools/zrsim/client/ZrSimClient.h"

class ZrInstrument;

namespace runkit {

// The detector's run-buffer points of each armed run (a write of 2 to
// register 5301 arms the next run) as the simulator answered the reads of
// the point window; runs that were never read are left out.
std::vector<std::vector<double>> SimRunPoints(const std::vector<ZrSimFrame>& frames);

// Instrument "IC-1" with one device per simulator module (over TCP) and
// the analysis method "阴离子", stored as the instrument dialog stores it,
// then loaded back by the instrument manager (which gets mainWnd) and
// connected, as the workstation does at its start. Null, with error, when
// a step fails.
ZrInstrument* StoreAndLoadInstrument(const ZrSimProcess& sim, const std::vector<std::string>& moduleIds,
                                     HWND mainWnd, std::string& methodGuid, std::string& error);

} // namespace runkit
