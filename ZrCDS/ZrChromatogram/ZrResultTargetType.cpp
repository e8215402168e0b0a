// Kept apart: the quantitation vocabulary's TargetType and the peak's
// share a name and cannot meet in one translation unit.
#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"
#include "ZrDevicePlus/IC_Tool.h"

std::wstring ResultTargetTypeName(int type)
{
    auto& names = IC_Tool::GetTargetTypes();
    auto it = names.find(static_cast<TargetType>(type));
    return it == names.end() ? std::wstring() : it->second;
}
