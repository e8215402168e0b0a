/*
 * Holds one calibration compound and decides which peak record of a chromatogram belongs to it.
 * FindCompoundPeak tries a forced name first and then the retention-time window.
 * AssignCompoundPeak builds on it to write the response and the known level concentration into the
 * record, and the blank and standard lookups read those records back. The compound owns its
 * standard entries, so copying works on deep copies and removal deletes the objects.
 * Identification has to run before GetStdConcent, because that only returns what was written to
 * the record.
 */
#include "ZrCDS/Calibration/ZrCompoundInfo.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ZrCDS/Calibration/CalibrateLog.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

// A negative level count gives an empty list; otherwise each level starts at concentration 0.
ZrCompoundInfo::ZrCompoundInfo()
{
    // The settings are constructed after Concents: size it here.
    Concents.assign(static_cast<size_t>(std::max(0, m_quantify.CarlibrateCount)), 0.0);
}

ZrCompoundInfo::~ZrCompoundInfo()
{
    DeleteChroms();
}

// The compound owns its entries, so pointers handed out by GetChrom, GetChroms or GetChromsByLevel
// are dead after this call.
void ZrCompoundInfo::DeleteChroms()
{
    for (IC_CalibrateData_Chrom* c : m_chroms)
        delete c;
    // The list is filled again by SetChroms and SyncFrom, so no deleted pointer may stay in it.
    m_chroms.clear();
}

void ZrCompoundInfo::CopyFrom(ZrObj* source)
{
    IC_Object::CopyFrom(source);
    // A source of another type yields null here and has then given only its base-class fields.
    auto* other = dynamic_cast<ZrCompoundInfo*>(source);
    if (other == nullptr || other == this)
        return;
    TargetType = other->TargetType;
    Area = other->Area;
    Height = other->Height;
    RetainTime = other->RetainTime;
    ISTDGroupID = other->ISTDGroupID;
    k = other->k;
    b = other->b;
    r = other->r;
    k2 = other->k2;
    k3 = other->k3;
    Concents = other->Concents;
    m_quantify.SetValue(other->m_quantify);
    // Deep copies keep the two compounds from deleting the same entries in their destructors.
    SetChroms(other->m_chroms);
}

ZrPeak* ZrCompoundInfo::FindChromPeak(IC_Chromatogram* chrom,
                                      const std::vector<ZrCompoundInfo*>* compounds)
{
    if (chrom == nullptr)
        return nullptr;
    const QuantitativeInfo settings = m_quantify;
    const double expected = RetainTime;
    // The predicate accepts a time only inside this compound's own window. With a list given, the
    // time must also not lie nearer to another compound whose window holds it.
    return chrom->GetPeakForCompound(m_name, expected, [&, settings, expected](double t) {
        return IsRetentionTimeInWindow(settings, t, expected)
            && (compounds == nullptr || IsNearestOf(*compounds, t));
    });
}

bool ZrCompoundInfo::IsNearestOf(const std::vector<ZrCompoundInfo*>& compounds, double t) const
{
    // The compound under edit may be a copy of the listed one: same name.
    const ZrCompoundInfo* nearest = NearestCompound(compounds, t);
    // Null means that no listed window holds t, so nobody competes for the peak and the answer is
    // true.
    return nearest == nullptr || nearest == this || nearest->m_name == m_name;
}

// The caller owns the returned entry until it is put into a compound, for example with AddChrom.
IC_CalibrateData_Chrom* ZrCompoundInfo::CreateCalibrateChrom(IC_Chromatogram* chrom, int level,
                                                             const std::vector<ZrCompoundInfo*>* compounds)
{
    if (chrom == nullptr)
        return nullptr;
    ZrPeak* peak = FindChromPeak(chrom, compounds);
    if (peak == nullptr) {
        const std::string text =
            "所选谱图 " + chrom->m_name + " 未找到该化合物" + m_name;
        CALIBLOG(WARNING) << text;
        ZrMessageBox(QString::fromStdString(text), MB_OK);
        // The message above is shown for a blank as well; only the result differs. A blank goes on
        // with a null peak, so it still holds its place at the level.
        if (chrom->GetSampleType() != SAMPLE_BLANK)
            return nullptr;
    }
    auto* entry = new IC_CalibrateData_Chrom;
    entry->TakeChromatogram(chrom);
    entry->CalibrateLevel = level;
    entry->AddPeak(peak);
    return entry;
}

// Rebuilds the entries from the chromatograms instead of copying them, so peaks are searched again
// with this compound's name and expected time. Entries whose chromatogram is gone, or which is not
// a blank and lacks the peak, are dropped.
void ZrCompoundInfo::SyncFrom(ZrCompoundInfo* other)
{
    if (other == nullptr || other == this)
        return;
    // The settings must come first: CreateCalibrateChrom takes its identification window from
    // them.
    m_quantify.SetValue(other->m_quantify);
    DeleteChroms();
    for (IC_CalibrateData_Chrom* entry : other->m_chroms) {
        IC_Chromatogram* chrom = IC_ChromatogramMgr::GetInstance()->GetChrom(entry->m_guid, true);
        if (chrom == nullptr)
            continue;
        if (IC_CalibrateData_Chrom* fresh = CreateCalibrateChrom(chrom, entry->CalibrateLevel))
            m_chroms.push_back(fresh);
    }
    Concents = other->Concents;
}

void ZrCompoundInfo::SetLevelCount(int n)
{
    if (n < 0)
        n = 0;
    // Must run before the count is overwritten, since the old count ends the loop. Going from 5
    // levels to 3 deletes the entries of levels 4 and 5; growing deletes nothing and adds
    // concentrations of 0.
    for (int level = n + 1; level <= m_quantify.CarlibrateCount; ++level)
        DelLevelChroms(level);
    m_quantify.CarlibrateCount = n;
    Concents.resize(static_cast<size_t>(n), 0.0);
}

// Appends to out without clearing it; the entries stay owned by the compound.
void ZrCompoundInfo::GetChromsByLevel(int level, std::vector<IC_CalibrateData_Chrom*>& out)
{
    for (IC_CalibrateData_Chrom* c : m_chroms)
        if (c->CalibrateLevel == level)
            out.push_back(c);
}

void ZrCompoundInfo::DelLevelChroms(int level)
{
    // The predicate deletes the entry itself, which works because erase_if calls it exactly once
    // per element and then drops the pointer unread.
    std::erase_if(m_chroms, [level](IC_CalibrateData_Chrom* c) {
        if (c->CalibrateLevel != level)
            return false;
        delete c;
        return true;
    });
}

// Removes and destroys each entry with this GUID, at whatever level it stands.
void ZrCompoundInfo::DelChrom(const std::string& chromGuid)
{
    std::erase_if(m_chroms, [&chromGuid](IC_CalibrateData_Chrom* c) {
        if (c->m_guid != chromGuid)
            return false;
        delete c;
        return true;
    });
}

void ZrCompoundInfo::SetChroms(const std::vector<IC_CalibrateData_Chrom*>& chroms)
{
    // The given entries may be our own: copy before destroying.
    std::vector<IC_CalibrateData_Chrom*> copies;
    for (IC_CalibrateData_Chrom* c : chroms) {
        auto* copy = new IC_CalibrateData_Chrom;
        copy->CopyFrom(c);
        copies.push_back(copy);
    }
    DeleteChroms();
    m_chroms = std::move(copies);
}

IC_CalibrateData_Chrom* ZrCompoundInfo::GetChrom(const std::string& chromGuid)
{
    for (IC_CalibrateData_Chrom* c : m_chroms)
        if (c->m_guid == chromGuid)
            return c;
    return nullptr;
}

void ZrCompoundInfo::InitChroms()
{
    for (IC_CalibrateData_Chrom* c : m_chroms)
        if (IC_Chromatogram* chrom = IC_ChromatogramMgr::GetInstance()->GetChrom(c->m_guid, true))
            chrom->InitData();
}

std::string ZrCompoundInfo::GetTargetTypeName() const
{
    switch (TargetType) {
    case TARGET_TARGET:
        return "目标";
    case TARGET_ISTD:
        return "内标";
    case TARGET_REFERENCE:
        return "参考";
    default:
        return "";
    }
}

// Keeps six significant digits and switches to exponent form for large or tiny values: 0.5 stays
// "0.5", 1234567 becomes "1.23457e+06".
std::wstring FormatCoefficient(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return QString::fromUtf8(text).toStdWString();
}

std::wstring ZrCompoundInfo::GetEquation() const
{
    std::wstring text;
    // Types 0 and 3 share the one-term form; types 1 and 2 add the square and cubic terms. An
    // unknown type gives an empty text before the constant is looked at.
    switch (m_quantify.CurveFitType) {
    case 0:
    case 3:
        text = L"y = " + FormatCoefficient(k) + L" * x";
        break;
    case 1:
        text = L"y = " + FormatCoefficient(k2) + L" * x^2 + " + FormatCoefficient(k) + L" * x";
        break;
    case 2:
        text = L"y = " + FormatCoefficient(k3) + L" * x^3 + " + FormatCoefficient(k2) +
               L" * x^2 + " + FormatCoefficient(k) + L" * x";
        break;
    default:
        return std::wstring();
    }
    // The sign is written as the operator and the size follows without it, so k = 2 and b = -0.5
    // give "y = 2 * x - 0.5". A constant of exactly 0 is left out.
    if (b > 0)
        text += L" + " + FormatCoefficient(std::fabs(b));
    else if (b < 0)
        text += L" - " + FormatCoefficient(std::fabs(b));
    return text;
}

std::wstring ZrCompoundInfo::GetEquationAndR() const
{
    char line[64];
    std::snprintf(line, sizeof line, "  \r\nr = %.6lf", r);
    return GetEquation() + QString::fromUtf8(line).toStdWString();
}

// Takes back an earlier identification but leaves ForceName alone, so forced assignments survive
// into the next run.
void ZrCompoundInfo::ResetPeaks()
{
    for (IC_CalibrateData_Chrom* c : m_chroms)
        for (IC_CalibrateData_Chrom_Peak* p : c->GetPeaks()) {
            p->Y = 0.0;
            p->m_name.clear();
            p->bCalc = false;
        }
}

void ZrCompoundInfo::IdentifyPeaks()
{
    // AssignCompoundPeak touches only the record it finds, so without this reset a record matched
    // earlier would keep its old name and concentration.
    ResetPeaks();
    for (IC_CalibrateData_Chrom* c : m_chroms)
        AssignCompoundPeak(this, c);
}

// Averages the compound's response over the entries of level 1. Entries without a matching record
// do not count as zero: areas 2 and 4 plus one entry without a record give 3, not 2.
double ZrCompoundInfo::GetBlankResponse()
{
    double sum = 0.0;
    int count = 0;
    for (IC_CalibrateData_Chrom* c : m_chroms) {
        if (c->CalibrateLevel != 1)
            continue;
        IC_CalibrateData_Chrom_Peak* p = FindCompoundPeak(this, c);
        if (p == nullptr)
            continue;
        // The choice between area and height comes from the record, where AssignCompoundPeak
        // stored the setting.
        sum += p->ResponseBase == 0 ? p->Area : p->Height;
        ++count;
    }
    return count > 0 ? sum / count : 0.0;
}

double ZrCompoundInfo::EraseBlank(double value)
{
    if (!m_quantify.BEraseEmpty)
        return value;
    // With a blank of 3, a response of 10 becomes 7 and a response of 2 becomes 0, so the result
    // is not negative. The blank is averaged anew on each call.
    const double v = value - GetBlankResponse();
    return v > 0 ? v : 0.0;
}

double ZrCompoundInfo::GetStdConcent(IC_CalibrateData_Chrom* entry)
{
    if (entry == nullptr)
        return kNotQuantified;
    // The passed entry serves only for its GUID; the concentration is read from this compound's
    // own entry of that chromatogram.
    IC_CalibrateData_Chrom* own = GetChrom(entry->m_guid);
    if (own == nullptr)
        return kNotQuantified;
    IC_CalibrateData_Chrom_Peak* p = FindCompoundPeak(this, own);
    return p != nullptr ? p->Y : kNotQuantified;
}

// Both limits are inclusive. For an expected time of 5, a WindowValue of 10 percent spans about
// 4.5 to 5.5, while a BandValue of 0.2 spans about 4.8 to 5.2 whatever the expected time.
bool IsRetentionTimeInWindow(const QuantitativeInfo& settings, double t, double expected)
{
    double low, high;
    if (settings.QualitativeType == 0) {
        low = (1.0 - settings.WindowValue / 100.0) * expected;
        high = (1.0 + settings.WindowValue / 100.0) * expected;
    } else {
        low = expected - settings.BandValue;
        high = expected + settings.BandValue;
    }
    return t >= low && t <= high;
}

IC_CalibrateData_Chrom_Peak* FindPeakByForceName(ZrCompoundInfo* compound,
                                                 IC_CalibrateData_Chrom* entry)
{
    // An unforced record has an empty ForceName, so an unnamed compound would otherwise match the
    // first of them.
    if (compound->m_name.empty())
        return nullptr;
    for (IC_CalibrateData_Chrom_Peak* p : entry->GetPeaks())
        if (p->ForceName == compound->m_name)
            return p;
    return nullptr;
}

ZrCompoundInfo* NearestCompound(const std::vector<ZrCompoundInfo*>& compounds, double t)
{
    ZrCompoundInfo* best = nullptr;
    double bestDistance = 1000.0;
    for (ZrCompoundInfo* c : compounds) {
        // Each compound is tested with its own window. With expected times 5.0 and 5.4 and bands
        // of 0.5, a peak at 5.3 lies in both and goes to the second, at distance 0.1 against 0.3.
        if (!IsRetentionTimeInWindow(c->GetQuantitativeInfo(), t, c->RetainTime))
            continue;
        const double distance = std::fabs(c->RetainTime - t);
        if (distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

IC_CalibrateData_Chrom_Peak* FindPeakByRetainTime(ZrCompoundInfo* compound,
                                                  IC_CalibrateData_Chrom* entry,
                                                  const std::vector<ZrCompoundInfo*>* compounds)
{
    const QuantitativeInfo& settings = compound->GetQuantitativeInfo();
    const double expected = compound->RetainTime;
    IC_CalibrateData_Chrom_Peak* best = nullptr;
    double bestDistance = 1000.0;
    for (IC_CalibrateData_Chrom_Peak* p : entry->GetPeaks()) {
        // A record forced to any name is out of reach for the time search, even when it lies
        // closest.
        if (!p->ForceName.empty() || !IsRetentionTimeInWindow(settings, p->RetainTime, expected))
            continue;
        // Compares pointers, not names, so the list must hold this very object; a copy with the
        // same name finds nothing here.
        if (compounds != nullptr && NearestCompound(*compounds, p->RetainTime) != compound)
            continue;
        const double distance = std::fabs(expected - p->RetainTime);
        if (distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
    }
    return best;
}

IC_CalibrateData_Chrom_Peak* FindCompoundPeak(ZrCompoundInfo* compound,
                                              IC_CalibrateData_Chrom* entry,
                                              const std::vector<ZrCompoundInfo*>* compounds)
{
    if (compound == nullptr || entry == nullptr)
        return nullptr;
    // A forced name wins over time, even when the record lies outside the window.
    if (IC_CalibrateData_Chrom_Peak* p = FindPeakByForceName(compound, entry))
        return p;
    return FindPeakByRetainTime(compound, entry, compounds);
}

// Returns false and leaves the entry untouched when no record fits. A null compound or entry ends
// the same way, because FindCompoundPeak answers null for it.
bool AssignCompoundPeak(ZrCompoundInfo* compound, IC_CalibrateData_Chrom* entry,
                        const std::vector<ZrCompoundInfo*>* compounds)
{
    IC_CalibrateData_Chrom_Peak* p = FindCompoundPeak(compound, entry, compounds);
    if (p == nullptr)
        return false;
    const QuantitativeInfo& settings = compound->GetQuantitativeInfo();
    p->m_name = compound->m_name;
    p->bCalc = true;
    p->ResponseBase = settings.ResponseBase;
    p->X = settings.ResponseBase != 0 ? p->Height : p->Area;
    p->TargetType = compound->TargetType;
    const int level = entry->CalibrateLevel;
    // Levels count from 1, so level 2 reads Concents[1]. For a level outside the list Y keeps its
    // previous value, which is 0 right after ResetPeaks.
    if (level >= 1 && static_cast<size_t>(level) <= compound->Concents.size())
        p->Y = compound->Concents[static_cast<size_t>(level - 1)];
    return true;
}
