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
    return perSecond > 0 ? std::ceil(vol / perSecond) : 0;
}

ZrModuleRange ZrPerPumpLoadRange(double flow)
{
    const double longest = ZrModuleRanges::kPerPumpTime.maximum;
    double most = flow > 0 ? std::floor(longest * PerSecond(flow)) : 0;
    // The product can round up past what the run time rounds back.
    while (most > 0 && ZrPerPumpSeconds(most, flow) > longest)
        --most;
    return {1, most, "μL", 0};
}
