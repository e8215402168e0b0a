// Kept apart from the peak model: both name an enum TargetType.
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"

#include <limits>

#include "ZrDevicePlus/IC_Tool.h"

namespace calibui {

CXTPReportRecordItemDouble* ConcItem(double value, const QString& format)
{
    // Returned as a bare pointer; the concentration grid passes it on to a record with AddItem.
    auto* cell = new CXTPReportRecordItemDouble(value, format);
    cell->SetLimit(0.0, std::numeric_limits<double>::infinity());
    return cell;
}

QString UnitText(const std::wstring& key, const std::wstring& unit)
{
    return Q(IC_Tool::GetUnit(key, unit));
}

std::vector<QString> TargetTypeTexts()
{
    std::vector<QString> out;
    for (const auto& entry : IC_Tool::GetTargetTypes())
        out.push_back(Q(entry.second));
    return out;
}

std::vector<QString> VocabularyTexts(Vocabulary which)
{
    // The loop below dereferences this pointer, so a new Vocabulary value needs its own case in
    // the switch.
    const std::map<int, std::wstring>* map = nullptr;
    switch (which) {
    case Vocabulary::QuantifyMethod: map = &IC_Tool::GetMapQmt(); break;
    case Vocabulary::CurveFit: map = &IC_Tool::GetMapCFT(); break;
    case Vocabulary::Origin: map = &IC_Tool::GetMapOP(); break;
    case Vocabulary::Weighting: map = &IC_Tool::GetMapCWM(); break;
    }
    std::vector<QString> out;
    // Only the texts are kept, so a position in the result is a rank and not the key: keys 1, 3
    // and 7 would give positions 0, 1 and 2.
    for (const auto& entry : *map)
        out.push_back(Q(entry.second));
    return out;
}

}  // namespace calibui
