#pragma once
// The ranges of the values a user can send to a module: one table that the
// method pages, the gradient table, the instrument control panel, the
// start-command list, the sequence table's loading volume and injection
// time, and a run before it sends a method all check, so a value outside
// its module's range, or between two steps of its register, is refused
// where it is typed, before anything is sent or stored.
#include <string>

struct ZrModuleRange {
    double minimum;
    double maximum;
    const char* unit;  // UTF-8; empty for a count
    int decimals;      // shown, and the register's step (10^-decimals); 0: an integer
    double step = 0;   // the register's step where it is no power of ten

    bool Contains(double value) const { return value >= minimum && value <= maximum; }
    // The step of the register that takes the value.
    double Step() const;
    // A whole number of steps: what the register holds exactly.
    bool Holds(double value) const;
    // The range as the boxes show it: "0到10mL/min".
    std::string Text() const;
    // The box of a refused value: "流速 70 须在0到10mL/min之间".
    std::string Refusal(const std::string& field, const std::string& value) const;
    // The box of a value between two steps: "柱温 79.996 须为0.01℃的整数倍",
    // "电流 150.7 须为整数".
    std::string StepRefusal(const std::string& field, const std::string& value) const;
    // Empty for a value in the range on a step; else the box that refuses
    // it, its text shown as value.
    std::string Check(const std::string& field, double number, const std::string& value) const;
    // The same for a stored value, shown as the number.
    std::string Check(const std::string& field, double number) const;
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
// Per-pump (VQ7Plus) flow, in steps of 0.05 mL/min, and its run time: one
// 16-bit register of seconds.
inline constexpr ZrModuleRange kPerPumpFlow{0.05, 5.0, "mL/min", 2, 0.05};
inline constexpr ZrModuleRange kPerPumpTime{0, 65535, "s", 0};
// A task's injection time: the run's length. A gradient must end within it.
inline constexpr ZrModuleRange kInjectTime{1, 120, "min", 0};
}

// The range of a start command's value by its module and parameter keys
// ("pump" and "flow" ...); null for a command without one.
const ZrModuleRange* ZrStartCmdRange(const std::string& module, const std::string& param);

// Whole seconds the per-pump runs to move vol µL at flow mL/min (rounded
// up); 0 without a flow.
double ZrPerPumpSeconds(double vol, double flow);
// True when the per-pump loads exactly vol µL at flow mL/min: the flow is
// on its register's step and the volume takes a whole number of seconds.
bool ZrPerPumpLoadsExactly(double vol, double flow);
// The volumes (µL) the per-pump loads in one run at flow mL/min: from 1 to
// the most it loads exactly in the longest run time.
ZrModuleRange ZrPerPumpLoadRange(double flow);
