/*
 * Supplies column descriptions, visibility flags and peak results through free functions that keep
 * no state of their own. The flags live in the ZrResultColumnInfo singleton; index i has to mean
 * the same column in kEntries, in Flags and in GetColumnKey. A chromatogram leads to its
 * calibration by GUID, and a peak belongs to a compound when its calibration entry carries that
 * compound's name. InitData has to run before the peaks are read.
 */
#include "ZrCDS/ProcessView/ZrSummaryColumns.h"

#include <cwchar>
#include <mutex>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"
#include "ZrCDS/ProcessView/ZrProcessSummaryWnd.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportRecordItem.h"

namespace summarycols {

namespace {

// Fixed part of a column description; Catalogue joins it by index with the key from
// ZrResultColumnInfo and the caption from GetMapColName.
struct Entry {
    const wchar_t* kind;
    const wchar_t* suffix;   // null: none; "" : from the units
};

// Kinds and fixed suffixes of the catalogue, in catalogue order.
const Entry kEntries[kColumns] = {
    {L"Text", nullptr},   {L"Number", L"[min]"}, {L"Number", L"[%]"},   {L"Number", L"[mg/kg]"},
    {L"Number", nullptr}, {L"Number", L""},      {L"Combo", nullptr},   {L"Number", L""},
    {L"Number", L""},     {L"Combo", nullptr},   {L"Number", L"[min]"}, {L"Number", L"[min]"},
    {L"Number", L"[min]"}, {L"Number", L""},     {L"Number", L""},      {L"Number", L""},
    {L"Number", nullptr}, {L"Number", nullptr},  {L"Number", nullptr},  {L"Number", nullptr},
    {L"Number", nullptr}, {L"Number", nullptr},  {L"Number", nullptr}};

IC_CalibrateData* CalibrationOf(IC_Chromatogram* chrom)
{
    if (chrom == nullptr || chrom->GetCalibrateGuid().empty())
        return nullptr;
    return IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(chrom->GetCalibrateGuid());
}

// Matches by exact name and returns the first hit, or null. cal must not be null, since its lock
// is taken first.
ZrCompoundInfo* CompoundOf(IC_CalibrateData* cal, const std::string& name)
{
    std::lock_guard lock(cal->GetLock());
    for (ZrCompoundInfo* c : cal->GetCompunds())
        if (c != nullptr && c->m_name == name)
            return c;
    return nullptr;
}

}  // namespace

Flags ReadFlags()
{
    ZrResultColumnInfo* settings = ZrResultColumnInfo::GetInstance();
    settings->ReadSummaryHeaders();
    Flags flags{};
    for (int i = 0; i < kColumns; ++i)
        flags[i] = settings->m_summary[i];
    return flags;
}

std::string FlagsText(const Flags& flags)
{
    std::string text;
    for (bool shown : flags)
        text += shown ? '1' : '0';
    return text;
}

// Saves the text and replaces the flags in memory. Neither is derived from the other here, so the
// caller has to pass a matching pair.
void SaveHeaders(const std::string& headers, const Flags& flags)
{
    ZrResultColumnInfo* settings = ZrResultColumnInfo::GetInstance();
    settings->SaveSummaryHeaders(headers);
    for (int i = 0; i < kColumns; ++i)
        settings->m_summary[i] = flags[i];
}

std::vector<CRecordItemInfo> Catalogue(IC_Chromatogram* chrom, const std::string& compound,
                                       const Flags& visible, bool twoLine)
{
    const std::map<std::wstring, std::wstring>& names = ZrProcessSummaryWnd::GetMapColName();
    const std::wstring signal = chrom != nullptr ? chrom->GetYUnitStr() : std::wstring();
    std::wstring concentration;
    bool hasConcentrationUnit = false;
    if (IC_CalibrateData* cal = CalibrationOf(chrom))
        if (ZrCompoundInfo* c = CompoundOf(cal, compound)) {
            concentration = L"[" + c->GetQuantitativeInfo().Unit + L"]";
            hasConcentrationUnit = true;
        }
    const QString separator = twoLine ? QStringLiteral("\n") : QString();
    std::vector<CRecordItemInfo> out;
    for (int i = 0; i < kColumns; ++i) {
        const std::wstring key = ZrResultColumnInfo::GetColumnKey(i);
        auto it = names.find(key);
        QString caption = QString::fromStdWString(it != names.end() ? it->second : key);
        const Entry& e = kEntries[i];
        QString suffix;
        bool withSuffix = e.suffix != nullptr;
        // Three sources, tried in order: a fixed suffix from kEntries, the compound's own unit for
        // cententul, and for an empty suffix the text UnitText gives for the signal unit. With the
        // unit mg/L and twoLine set, cententul becomes its caption, a line break and [mg/L];
        // without a known compound it stays the bare caption.
        if (e.suffix != nullptr && *e.suffix != L'\0')
            suffix = QString::fromWCharArray(e.suffix);
        else if (key == L"cententul") {
            suffix = QString::fromStdWString(concentration);
            withSuffix = hasConcentrationUnit;
        } else if (e.suffix != nullptr)
            suffix = calibui::UnitText(key, signal);
        if (withSuffix)
            caption += separator + suffix;
        out.emplace_back(0, 0, QString::fromStdWString(key), caption, QString::fromWCharArray(e.kind),
                         80, false, visible[i], -1, false, true, false, 0);
    }
    return out;
}

std::string SummaryPeakName(IC_Chromatogram* chrom)
{
    IC_CalibrateData* cal = CalibrationOf(chrom);
    if (cal == nullptr)
        return std::string();
    chrom->InitData();
    std::vector<ZrPeak*> peaks;
    chrom->GetAllPeaks(peaks);
    for (ZrPeak* peak : peaks)
        if (IC_CalibrateData_Chrom_Peak* p = cal->GetCalibrateChromPeak(chrom->m_guid, peak))
            return p->m_name;
    return std::string();
}

std::unique_ptr<ZrPeakResult> PeakResult(IC_Chromatogram* chrom, const std::string& compound)
{
    IC_CalibrateData* cal = CalibrationOf(chrom);
    // Checked before InitData, so a chromatogram whose calibration lacks the compound is answered
    // without loading its details.
    if (cal == nullptr || CompoundOf(cal, compound) == nullptr)
        return nullptr;
    // A failed load still yields an object, so callers can tell it from a missing peak: ValueTexts
    // writes ND for null but asks the object for its own text.
    if (!chrom->InitData()) {
        auto failed = std::make_unique<ZrPeakResult>();
        failed->m_name = compound;
        failed->m_loadFailed = true;
        return failed;
    }
    std::vector<ZrPeak*> peaks;
    chrom->GetAllPeaks(peaks);
    for (ZrPeak* peak : peaks) {
        IC_CalibrateData_Chrom_Peak* p = cal->GetCalibrateChromPeak(chrom->m_guid, peak);
        if (p == nullptr || p->m_name != compound)
            continue;
        double amount = 0.0, dilution = 0.0, makeUp = 0.0;
        // Mind the order: amount comes first here but last in SetResult below.
        chrom->GetMassicDilute(amount, dilution, makeUp);
        auto result = std::make_unique<ZrPeakResult>();
        result->SetResult(peak, p, dilution, makeUp, amount);
        return result;
    }
    return nullptr;
}

CXTPReportRecordItem* NumberCell(const QString& text, int column)
{
    const std::wstring wide = text.toStdWString();
    wchar_t* end = nullptr;
    const double value = std::wcstod(wide.c_str(), &end);
    // wcstod leaves end at the start when it read no number, which sends ND to a text cell. A
    // leading number is enough: 12.5 followed by a unit becomes the number 12.5.
    if (end == wide.c_str())
        return new CXTPReportRecordItemText(text);
    return new CXTPReportRecordItemNumber(
        value, QString::fromStdWString(ZrResultColumnInfo::GetInstance()->GetDecimalFormat(column)));
}

QString SampleTypeText(int type)
{
    switch (type) {
    case 0: return QStringLiteral("未知样品");
    case 1: return QStringLiteral("标准样品");
    case 2: return QStringLiteral("基线");
    case 3: return QStringLiteral("空白");
    default: return QString();
    }
}

void AddLeadColumns(CEditReport* grid)
{
    for (const QString& caption : {QStringLiteral("谱图名称"), QStringLiteral("类型")}) {
        // The column count grows with each AddColumn, so the two get indices 0 and 1 only on an
        // empty grid; call this before adding other columns.
        auto* col = new CXTPReportColumn(grid->GetColumns()->GetCount(), caption, 80, true, -1, true, true);
        grid->AddColumn(col);
        col->SetEditable(false);
        col->SetAllowDrag(false);
    }
}

}  // namespace summarycols
