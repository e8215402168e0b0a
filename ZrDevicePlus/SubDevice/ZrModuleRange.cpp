#include "ZrDevicePlus/SubDevice/ZrModuleRange.h"

#include <cmath>
#include <sstream>

std::string ZrModuleRange::Text() const
{
    std::ostringstream text;
    text << minimum << "到" << maximum << unit;
    return text.str();
}

std::string ZrModuleRange::Refusal(const std::string& field, const std::string& value) const
{
    return field + " " + value + " 须在" + Text() + "之间";
}

double ZrModuleRange::Step() const
{
    return step > 0 ? step : std::pow(10.0, -decimals);
}

bool ZrModuleRange::Holds(double value) const
{
    // The steps of a typed or stored decimal come out a whole number to
    // far better than a millionth; a value between two steps is far off.
    const double steps = value / Step();
    return std::isfinite(steps) && std::fabs(steps - std::round(steps)) < 1e-6;
}

std::string ZrModuleRange::StepRefusal(const std::string& field, const std::string& value) const
{
    if (Step() == 1)
        return field + " " + value + " 须为整数";
    std::ostringstream text;
    text << field << " " << value << " 须为" << Step() << unit << "的整数倍";
    return text.str();
}

std::string ZrModuleRange::Check(const std::string& field, double number, const std::string& value) const
{
    if (!Contains(number))
        return Refusal(field, value);
    if (!Holds(number))
        return StepRefusal(field, value);
    return {};
}

std::string ZrModuleRange::Check(const std::string& field, double number) const
{
    std::ostringstream text;
    text.precision(15);
    text << number;
    return Check(field, number, text.str());
}

const ZrModuleRange* ZrStartCmdRange(const std::string& module, const std::string& param)
{
    using namespace ZrModuleRanges;
    static const struct {
        const char* module;
        const char* param;
        const ZrModuleRange* range;
    } kCommands[] = {
        {"pump", "flow", &kPumpFlow},       {"supp", "elec", &kSuppCurrent},      {"tempcol", "tempcol", &kTemperature},
        {"tempdec", "tempdec", &kTemperature}, {"eluent", "concent", &kEluentConc}, {"TopPump", "flow", &kPerPumpFlow},
        {"BottomPump", "flow", &kPerPumpFlow},
    };
    for (const auto& c : kCommands)
        if (module == c.module && param == c.param)
            return c.range;
    return nullptr;
}

namespace {
// µL the per-pump moves per second at flow mL/min.
double PerSecond(double flow)
{
    return flow * 1000.0 / 60.0;
}
}

double ZrPerPumpSeconds(double vol, double flow)
{
    const double perSecond = PerSecond(flow);
    // A whole number of seconds computed a hair above stays that number.
    return perSecond > 0 ? std::ceil(vol / perSecond - 1e-9) : 0;
}

bool ZrPerPumpLoadsExactly(double vol, double flow)
{
    if (!(flow > 0) || !ZrModuleRanges::kPerPumpFlow.Holds(flow))
        return false;
    const double seconds = vol / PerSecond(flow);
    return std::fabs(seconds - std::round(seconds)) < 1e-6;
}

ZrModuleRange ZrPerPumpLoadRange(double flow)
{
    const double longest = ZrModuleRanges::kPerPumpTime.maximum;
    double most = flow > 0 ? std::floor(longest * PerSecond(flow)) : 0;
    // The product can round up past what the run time rounds back, and the
    // longest run may end between two volumes loaded exactly.
    const bool stepped = ZrModuleRanges::kPerPumpFlow.Holds(flow);
    while (most > 0 && (ZrPerPumpSeconds(most, flow) > longest || (stepped && !ZrPerPumpLoadsExactly(most, flow))))
        --most;
    return {1, most, "μL", 0};
}
