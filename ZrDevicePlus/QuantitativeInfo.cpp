/*
 * Turns the numeric quantitation settings into display captions: every numbered setting goes
 * through one shared lookup with its own IC_Tool table, while the unit is already text and is just
 * converted.
 */
#include "ZrDevicePlus/QuantitativeInfo.h"

#include "ZrDevicePlus/IC_Tool.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <map>

namespace {

// Looks up without inserting, so an unknown number leaves the shared
// table as it was.
std::string Caption(const std::map<int, std::wstring>& table, int key)
{
    auto it = table.find(key);
    // The end test must come before the dereference; a number the table lacks gives an empty
    // string instead of an error.
    return it == table.end() ? std::string() : ZrTool::WideToString(it->second.c_str());
}

}  // namespace

std::string QuantitativeInfo::GetMethodStr() const
{
    return Caption(IC_Tool::GetMapQmt(), QuantifyType);
}

std::string QuantitativeInfo::GetResponseStr() const
{
    return Caption(IC_Tool::GetMapRB(), ResponseBase);
}

std::string QuantitativeInfo::GetFitStr() const
{
    return Caption(IC_Tool::GetMapCFT(), CurveFitType);
}

std::string QuantitativeInfo::GetOriginStr() const
{
    return Caption(IC_Tool::GetMapOP(), Origin);
}

std::string QuantitativeInfo::GetWeightStr() const
{
    return Caption(IC_Tool::GetMapCWM(), WeightMethod);
}

std::string QuantitativeInfo::GetUnit() const
{
    return ZrTool::WideToString(Unit.c_str());
}
