#pragma once
// Small text helpers shared by the calibration dialogs and grids.
#include <QString>
#include <string>
#include <vector>

#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"
#include "ZrUI/Report/CEditRecord.h"

namespace calibui {

inline QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
inline QString Q(const std::wstring& wide) { return QString::fromStdWString(wide); }
inline std::string S(const QString& text) { return text.toStdString(); }

// printf-style formatting of one number ("%.4lf", "%d", ...).
inline QString Fmt(const QString& format, double value)
{
    return QString::asprintf(format.toUtf8().constData(), value);
}
inline QString FmtInt(const QString& format, int value)
{
    return QString::asprintf(format.toUtf8().constData(), value);
}

// The number format the result-column settings give a column.
inline QString ColumnFormat(int column)
{
    return Q(ZrResultColumnInfo::GetInstance()->GetDecimalFormat(column));
}

// A cell of a level's concentration: any number from 0 up.
CXTPReportRecordItemDouble* ConcItem(double value, const QString& format);

// The unit caption of a result column: "[(μS/cm)*min]" for "area", "[μS/cm]"
// for "height".
QString UnitText(const std::wstring& key, const std::wstring& unit);
// The texts of the vocabularies, in key order.
std::vector<QString> TargetTypeTexts();
enum class Vocabulary { QuantifyMethod, CurveFit, Origin, Weighting };
std::vector<QString> VocabularyTexts(Vocabulary which);

}  // namespace calibui
