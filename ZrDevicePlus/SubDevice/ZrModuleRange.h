#pragma once
// The ranges of the values a user can send to a module: one table that the
// method pages, the gradient table, the instrument control panel, the
// start-command list and the sequence table's loading volume all check, so
// a value outside its module's range is refused where it is typed, before
// anything is sent or stored.
#include <string>

struct ZrModuleRange {
    double minimum;
    double maximum;
    const char* unit;  // UTF-8; empty for a count
    int decimals;      // shown; 0: an integer

    bool Contains(double value) const { return value >= minimum && value <= maximum; }
    // The range as the boxes show it: "0到10mL/min".
    std::string Text() const;
    // The box of a refused value: "流速 70 须在0到10mL/min之间".
    std::string Refusal(const std::string& field, const std::string& value) const;
};

namespace ZrModuleRanges {
// Pump flow.
inline constexpr ZrModuleRange kPumpFlow{0.0, 10.0, "mL/min", 3};
// Column oven and cell thermostat.
inline constexpr ZrModuleRange kTemperature{0.0, 80.0, "℃", 2};
// Suppressor current.
inline constexpr ZrModuleRange kSuppCurrent{0, 200, "mA", 0};
// Eluent generator: concentration (isocratic and gradient rows) and the
// gradient's times.
inline constexpr ZrModuleRange kEluentConc{0.0, 120.0, "mM", 1};
inline constexpr ZrModuleRange kGradTime{0.0, 200.0, "min", 1};
// Detector.
inline constexpr ZrModuleRange kDetectorRate{1, 100, "Hz", 0};
inline constexpr ZrModuleRange kAutoZeroTime{0, 1000, "min", 0};
// Autosampler method.
inline constexpr ZrModuleRange kLoopVolume{1, 5000, "μL", 0};
inline constexpr ZrModuleRange kWashCount{0, 9, "", 0};
inline constexpr ZrModuleRange kWashVolume{0, 10, "mL", 0};
inline constexpr ZrModuleRange kWashSpeed{1, 9, "", 0};
// Per-pump (VQ7Plus) flow, and its run time: one 16-bit register of
// seconds.
inline constexpr ZrModuleRange kPerPumpFlow{0.05, 5.0, "mL/min", 2};
inline constexpr ZrModuleRange kPerPumpTime{0, 65535, "s", 0};
}

// Whole seconds the per-pump runs to load vol µL at flow mL/min (rounded
// up); 0 without a flow.
double ZrPerPumpSeconds(double vol, double flow);
// The volumes (µL) the per-pump loads in one run at flow mL/min: from 1 to
// what it pumps in the longest run time.
ZrModuleRange ZrPerPumpLoadRange(double flow);
