/*
 * Keeps the shared column settings of the result tables and turns one peak's figures into the
 * texts they show. ZrResultColumnInfo is a single instance filled from an ini file; the column
 * index links keys, visibility flags and decimals. ZrPeakResult is filled by SetResult,
 * calibration first and peak second, and GetValueText then picks a member by column key and
 * formats it with that column's decimals. Decimals are loaded on construction, while the
 * visibility flags stay false until ReadHeaders and ReadSummaryHeaders are called.
 */
#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateData_Chrom.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

const char* const kSection = "ProcessView";
// One character per column in the order of kKeys, '1' meaning shown. A column added to kKeys needs
// a place in both flag strings and in the decimals list, and a larger kColumns.
const char* const kHeadersDefault = "11100111111000010000000";
const char* const kSummaryDefault = "01011111111000010000000";
// The -1 entries stand at name, peaktype and responsebase, which GetValueText returns as text
// without a number format.
const char* const kDecimalsDefault = "-1,6,6,6,6,6,-1,6,6,-1,6,6,6,6,6,6,6,6,6,6,6,6,6";

// The position in this table is the column index, so reordering it changes what the flags and
// decimals saved in existing ini files refer to.
const wchar_t* const kKeys[ZrResultColumnInfo::kColumns] = {
    L"name",      L"retentiontime", L"centent",        L"massicmix",     L"dilute",
    L"cententul", L"peaktype",      L"area",           L"height",        L"responsebase",
    L"halfwidth", L"starttime",     L"endtime",        L"startvalue",    L"endvalue",
    L"topvalue",  L"responsefactor", L"correctfactor", L"istdvol",       L"As",
    L"Tf",        L"degreeofseq",   L"coleffic"};

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring call uses up the argument list it is given, so it gets a copy and args stays
    // fresh for the writing call.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A failed format returns a negative count and ends as an empty text.
    std::string text(n > 0 ? n : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

// UTF-8 to wide text (units such as "μg/L" are not ASCII).
std::wstring Widen(const std::string& text)
{
    // UTF-8 text has at least as many bytes as its wide form has characters, so the byte count
    // plus a terminator is room enough.
    std::wstring out(text.size() + 1, L'\0');
    ZrTool::StringToWide(text.c_str(), out.data(), out.size());
    out.resize(out.find(L'\0'));
    return out;
}

std::string Narrow(const std::wstring& text)
{
    return ZrTool::WideToUTF8(text.c_str());
}

void ReadFlags(const std::string& value, std::array<bool, ZrResultColumnInfo::kColumns>& flags)
{
    // A short value leaves the remaining flags as they were, and characters past the last column
    // are ignored.
    for (size_t i = 0; i < value.size() && i < flags.size(); ++i)
        flags[i] = value[i] == '1';
}

} // namespace

ZrResultColumnInfo::ZrResultColumnInfo()
    : m_file(ZrTool::GetApplicationPath() + "/processSetInfo.ini")
{
    ReadDecimals();
}

ZrResultColumnInfo* ZrResultColumnInfo::GetInstance()
{
    // Built on the first call and kept until the program ends; callers must not delete it.
    static ZrResultColumnInfo instance;
    return &instance;
}

// The visibility flags still hold the former file's values until ReadHeaders and
// ReadSummaryHeaders run again.
void ZrResultColumnInfo::SetFile(const std::string& file)
{
    m_file = file;
    ReadDecimals();
}

void ZrResultColumnInfo::ReadHeaders()
{
    ReadFlags(ZrTool::GetIniString(kSection, "Headers", kHeadersDefault, m_file), m_result);
}

void ZrResultColumnInfo::ReadSummaryHeaders()
{
    ReadFlags(ZrTool::GetIniString(kSection, "SummaryHeaders", kSummaryDefault, m_file),
              m_summary);
}

void ZrResultColumnInfo::ReadDecimals()
{
    std::vector<std::string> parts;
    ZrTool::split(ZrTool::GetIniString(kSection, "Decimals", kDecimalsDefault, m_file), ',',
                  parts);
    // Entries missing from the list keep their earlier number, and atoi turns text that is not a
    // number into 0.
    for (size_t i = 0; i < parts.size() && i < m_decimals.size(); ++i)
        m_decimals[i] = std::atoi(parts[i].c_str());
}

// Writes to the file alone; m_result follows at the next ReadHeaders. The other two save methods
// treat their arrays the same way.
void ZrResultColumnInfo::SaveHeaders(const std::string& value)
{
    ZrTool::SetIniString(kSection, "Headers", value, m_file);
}

void ZrResultColumnInfo::SaveSummaryHeaders(const std::string& value)
{
    ZrTool::SetIniString(kSection, "SummaryHeaders", value, m_file);
}

void ZrResultColumnInfo::SaveDecimals(const std::string& value)
{
    ZrTool::SetIniString(kSection, "Decimals", value, m_file);
}

std::wstring ZrResultColumnInfo::GetColumnKey(int index)
{
    return index >= 0 && index < kColumns ? kKeys[index] : L"";
}

std::string ZrResultColumnInfo::GetNarrowDecimalFormat(int index)
{
    int n = 6;
    // The clamp turns -1 into "%.0lf" and 9 into "%.6lf"; an index outside the table gets six
    // decimals.
    if (index >= 0 && index < kColumns)
        n = std::clamp(m_decimals[index], 0, 6);
    return Format("%%.%dlf", n);
}

std::wstring ZrResultColumnInfo::GetDecimalFormat(int index)
{
    return Widen(GetNarrowDecimalFormat(index));
}

std::wstring ZrResultColumnInfo::GetDecimalFormatByKey(const std::wstring& key,
                                                       const std::wstring& fallback)
{
    for (int i = 0; i < kColumns; ++i)
        if (key == kKeys[i])
            return GetDecimalFormat(i);
    return fallback;
}

std::string ZrResultColumnInfo::FormatValue(double value, int index)
{
    // The built format has exactly one conversion, for a double, which matches the single
    // argument.
    return Format(GetNarrowDecimalFormat(index).c_str(), value);
}

std::wstring ZrResultColumnInfo::FormatCententul(double value)
{
    // 5 is the position of "cententul" in kKeys and has to follow it if the table changes.
    return Widen(FormatValue(value, 5));
}

void ZrPeakResult::SetResult(ZrPeak* peak, IC_CalibrateData_Chrom_Peak* cal, double dilution,
                             double makeUpVolume, double sampleAmount)
{
    // Without cal, the calibration members keep what an earlier call left in them.
    if (cal != nullptr) {
        m_unit = Widen(cal->YUnit);
        const double dilute = dilution == 0.0 ? 1.0 : dilution;
        // The marker is passed on unscaled so that IsQuantified can still recognise it below and
        // in GetValueText.
        m_concentration = IsQuantified(cal->Y) ? cal->Y * dilute : kNotQuantified;
        m_name = cal->m_name;
        m_responseFactor = cal->ResponseFactor;
        m_correctFactor = cal->CorrectFactor;
        m_responseBase = cal->ResponseBase;
        m_targetType = cal->TargetType;
        const double volume = makeUpVolume == 0.0 ? 1.0 : makeUpVolume;
        const double amount = sampleAmount == 0.0 ? 1.0 : sampleAmount;
        m_dilution = dilute;
        // With Y 0.4, dilution 5, volume 50 and amount 10, the concentration is 2 and this gives 2
        // * 50 / 10 = 10.
        m_massContent =
            IsQuantified(m_concentration) ? m_concentration * volume / amount : kNotQuantified;
    }
    // Runs last so that a ForceName on the peak replaces the calibration's name.
    SetPeak(peak);
}

void ZrPeakResult::SetPeak(ZrPeak* peak)
{
    if (peak == nullptr)
        return;
    ZrFPoint s, a, e;
    // A point the peak lacks shows as 0 in its time and value columns.
    const bool hasStart = peak->GetFPoint(ZrFPoint::Start, s);
    const bool hasApex = peak->GetFPoint(ZrFPoint::Apex, a);
    const bool hasEnd = peak->GetEndPoint(e);
    m_retentionTime = hasApex ? a.x : 0.0;
    m_startTime = hasStart ? s.x : 0.0;
    m_startValue = hasStart ? s.y : 0.0;
    m_endTime = hasEnd ? e.x : 0.0;
    m_endValue = hasEnd ? e.y : 0.0;
    m_content = peak->GetAreaPercent();
    m_height = peak->Height;
    m_area = peak->Area;
    m_halfWidth = peak->WidthHalfHeight;
    m_istdVol = peak->ISTDVol;
    m_plates = peak->TheoreticalPlateNumber;
    m_separation = peak->GetResolution();
    m_as = peak->As;
    m_tf = peak->Tf;
    const int ratio = peak->GetYRadio();
    // The apex value is divided by the ratio, so 300 at ratio 2 becomes 150; 0 is left out because
    // it cannot divide. Height and area are taken over undivided.
    m_topValue = !hasApex ? 0.0 : (ratio != 1 && ratio != 0 ? a.y / ratio : a.y);
    m_guid = peak->m_guid;
    if (!peak->ForceName.empty())
        m_name = peak->ForceName;
}

std::wstring ZrPeakResult::GetValueText(const std::wstring& key)
{
    // Tested before the two state flags, so a row that failed to load or found nothing still shows
    // its name.
    if (key == L"name")
        return GetName();
    if (m_loadFailed)
        return L"加载失败";
    if (m_notDetected)
        return L"ND";
    const std::string fmt = Narrow(
        ZrResultColumnInfo::GetInstance()->GetDecimalFormatByKey(key, L"%.6lf"));
    auto num = [&](double v) { return Widen(Format(fmt.c_str(), v)); };
    if (key == L"retentiontime")
        return num(m_retentionTime);
    // The content is held as a fraction: 0.25 is shown as 25.
    if (key == L"centent")
        return num(m_content * 100);
    // The columns that come from the concentration show "NG" with it.
    const bool quantified = IsQuantified(m_concentration);
    if (key == L"massicmix")
        return quantified ? num(m_massContent) : L"NG";
    if (key == L"dilute")
        return num(m_dilution);
    if (key == L"cententul") {
        if (!quantified)
            return L"NG";
        return m_showUnit ? num(m_concentration) + L" " + m_unit : num(m_concentration);
    }
    if (key == L"responsefactor")
        return quantified ? num(m_responseFactor) : L"NG";
    // This key is not in kKeys, so it gets the six-decimal fallback format whatever the settings
    // say.
    if (key == L"responsevalue")
        return num(m_responseBase == 0 ? m_area : m_height);
    if (key == L"responsebase")
        return m_responseBase == 0 ? L"峰面积" : L"峰高";
    // Fixed at two decimals, independent of the column's setting.
    if (key == L"istdvol")
        return Widen(Format("%.2lf", m_istdVol));
    if (key == L"peaktype")
        return ResultTargetTypeName(m_targetType);
    const std::pair<const wchar_t*, double> fields[] = {
        {L"area", m_area},           {L"height", m_height},
        {L"halfwidth", m_halfWidth}, {L"starttime", m_startTime},
        {L"startvalue", m_startValue}, {L"endtime", m_endTime},
        {L"endvalue", m_endValue},   {L"topvalue", m_topValue},
        {L"correctfactor", m_correctFactor},
        {L"As", m_as},               {L"Tf", m_tf},
        {L"degreeofseq", m_separation}, {L"coleffic", m_plates}};
    // The remaining columns are plain numbers; a key found nowhere gives an empty text.
    for (const auto& [name, value] : fields)
        if (key == name)
            return num(value);
    return L"";
}
