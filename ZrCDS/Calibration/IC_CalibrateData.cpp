/*
 * Holds a calibration's compounds and the entries of evaluated chromatograms, fits a curve per
 * compound and turns peak responses into concentrations. Calc identifies peaks, has CalcCompound
 * fit each curve and stores the result. CalcUnstd refills the entries in m_unknown and goes
 * through CalcCompoundPeak and CalcConcent to a concentration per peak. Methods holding m_lock
 * call others that take it again, so it must be a recursive mutex. BChanged and BCalculate decide
 * whether Calc runs, and curve-based results are refused until BCalculate is set. Compounds and
 * m_unknown entries are owned here.
 */
#include "ZrCDS/Calibration/IC_CalibrateData.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ZrCDS/Calibration/CalibrateLog.h"
#include "ZrCDS/Calibration/ZrCalibrateAg.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/ZrMathUtil.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrUI/Dialog/ZrMessageBox.h"

namespace {

// Least internal-standard amount taken from a peak.
constexpr double kMinIstdAmount = 0.0000001;

// Here x is the response and y the concentration, the reverse of how a curve is drawn. The two
// points need different responses, as the difference is the divisor.
double LineAt(const ZrCaliPoint& a, const ZrCaliPoint& b, double response)
{
    return a.y + (b.y - a.y) * (response - a.x) / (b.x - a.x);
}

// Characters kept in a file-name part; every other becomes '_'.
std::string SafeFilePart(const std::string& text)
{
    std::string out;
    for (unsigned char ch : text) {
        // Bytes from 0x80 up are kept so that UTF-8 names survive whole. The unsigned char keeps
        // the argument of std::isalnum in its valid range.
        const bool ok = ch >= 0x80 || std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' ||
                        ch == ' ' || ch == '(' || ch == ')';
        out += ok ? static_cast<char>(ch) : '_';
    }
    // No ".." or leading dot may survive as a path step.
    for (size_t pos; (pos = out.find("..")) != std::string::npos;)
        out.replace(pos, 2, "__");
    return out;
}

}  // namespace

ZrOrderedLocks LockCalibrations(const std::vector<IC_CalibrateData*>& cals)
{
    ZrOrderedLocks locks;
    LockInAddressOrder(cals, [](IC_CalibrateData* c) -> auto& { return c->GetLock(); }, locks);
    return locks;
}

void ZeroIfNotFinite(double& value)
{
    if (!std::isfinite(value))
        value = 0.0;
}

// Expects the points in ascending order of response. With (10, 1), (20, 2) and (40, 3), a response
// of 30 gives 2 + 1 * 10 / 20 = 2.5. Beyond the last point the last segment is extended, so 50
// gives 3.5. Below the first point the line runs through the origin, so 5 gives 0.5. An empty list
// gives -1.
double PointToPointConcent(const std::vector<ZrCaliPoint>& p, double y)
{
    if (p.empty())
        return -1.0;
    const size_t n = p.size();
    if (y > p[n - 1].x)
        return n >= 2 ? LineAt(p[n - 2], p[n - 1], y) : p[n - 1].y / p[n - 1].x * y;
    if (y < p[0].x)
        return p[0].y / p[0].x * y;
    // Starts at the last segment and goes down, so the first point below y is the left end of its
    // segment.
    for (size_t i = n - 1; i-- > 0;)
        if (y > p[i].x)
            return LineAt(p[i], p[i + 1], y);
    // Reached when y equals the first response, which gives that point's own concentration.
    return p[0].y / p[0].x * y;
}

IC_CalibrateData::IC_CalibrateData()
{
    m_name = "校准方法";
    CreateTime = QString::fromStdString(ZrTool::GetCurTimeStr()).toStdWString();
}

IC_CalibrateData::~IC_CalibrateData()
{
    ClearCompounds();
    for (IC_CalibrateData_Chrom* c : m_unknown)
        delete c;
}

// Takes ownership: ClearCompounds deletes the compound later.
void IC_CalibrateData::AddCompound(ZrCompoundInfo* compound)
{
    std::lock_guard guard(m_lock);
    m_compounds.push_back(compound);
}

// Copies the list, not the compounds. The pointers stay valid only until ClearCompounds,
// ReplaceCompounds or the destructor deletes the compounds.
std::vector<ZrCompoundInfo*> IC_CalibrateData::CopyCompounds()
{
    std::lock_guard guard(m_lock);
    return m_compounds;
}

// The old compounds are deleted before the new ones are copied, so the argument must not contain
// compounds of this calibration. The caller keeps ownership of what it passes.
void IC_CalibrateData::ReplaceCompounds(const std::vector<ZrCompoundInfo*>& compounds)
{
    std::lock_guard guard(m_lock);
    ClearCompounds();
    for (ZrCompoundInfo* c : compounds) {
        auto* copy = new ZrCompoundInfo;
        copy->CopyFrom(c);
        m_compounds.push_back(copy);
    }
}

// Frees nothing; from now on Save and CalcUnstd return false.
void IC_CalibrateData::MarkDeleted()
{
    std::lock_guard guard(m_lock);
    m_deleted = true;
}

void IC_CalibrateData::ClearCompounds()
{
    std::lock_guard guard(m_lock);
    for (ZrCompoundInfo* c : m_compounds)
        delete c;
    m_compounds.clear();
}

// Appends to out without clearing it; the compounds stay owned by the calibration.
void IC_CalibrateData::GetTargetCompounds(std::vector<ZrCompoundInfo*>& out)
{
    std::lock_guard guard(m_lock);
    for (ZrCompoundInfo* c : m_compounds)
        if (c->TargetType != TARGET_ISTD)
            out.push_back(c);
}

void IC_CalibrateData::GetISTDCompounds(std::vector<ZrCompoundInfo*>& out)
{
    std::lock_guard guard(m_lock);
    for (ZrCompoundInfo* c : m_compounds)
        if (c->TargetType == TARGET_ISTD)
            out.push_back(c);
}

// If several internal standards share a group, the first in the list is used. Null means the group
// has none, which callers have to handle.
ZrCompoundInfo* IC_CalibrateData::GetISTDCompound(int group)
{
    std::lock_guard guard(m_lock);
    for (ZrCompoundInfo* c : m_compounds)
        if (c->TargetType == TARGET_ISTD && c->ISTDGroupID == group)
            return c;
    return nullptr;
}

ZrCompoundInfo* IC_CalibrateData::GetCompoundByName(const std::string& name)
{
    std::lock_guard guard(m_lock);
    for (ZrCompoundInfo* c : m_compounds)
        if (c->m_name == name)
            return c;
    return nullptr;
}

ZrCompoundInfo* IC_CalibrateData::GetCompoundQuality(double t)
{
    std::lock_guard guard(m_lock);
    return NearestCompound(m_compounds, t);
}

IC_CalibrateData_Chrom* IC_CalibrateData::GetCalibrateChromUnStd(const std::string& chromGuid)
{
    std::lock_guard guard(m_lock);
    for (IC_CalibrateData_Chrom* c : m_unknown)
        if (c->m_guid == chromGuid)
            return c;
    return nullptr;
}

// Looks among the evaluated chromatograms in m_unknown. A forced name goes before the retention
// time, so a peak named by hand is found under that name wherever it elutes.
IC_CalibrateData_Chrom_Peak* IC_CalibrateData::GetCalibrateChromPeak(const std::string& chromGuid,
                                                                     ZrPeak* peak)
{
    std::lock_guard guard(m_lock);
    IC_CalibrateData_Chrom* entry = GetCalibrateChromUnStd(chromGuid);
    if (entry == nullptr || peak == nullptr)
        return nullptr;
    if (!peak->ForceName.empty())
        return entry->GetPeakByName(peak->ForceName);
    return entry->GetPeakByRetainTime(peak->RetainTime);
}

IC_CalibrateData_Chrom_Peak* IC_CalibrateData::GetCalibrateChromPeakByName(
    const std::string& chromGuid, const std::string& name)
{
    std::lock_guard guard(m_lock);
    IC_CalibrateData_Chrom* entry = GetCalibrateChromUnStd(chromGuid);
    return entry != nullptr ? entry->GetPeakByName(name) : nullptr;
}

// Looks in the compounds' own entries, not in m_unknown. The first compound in list order whose
// entry has a peak at that time wins.
IC_CalibrateData_Chrom_Peak* IC_CalibrateData::GetCalibrateChromPeak_Compound(
    const std::string& chromGuid, double t)
{
    std::lock_guard guard(m_lock);
    for (ZrCompoundInfo* c : m_compounds)
        if (IC_CalibrateData_Chrom* entry = c->GetChrom(chromGuid))
            if (IC_CalibrateData_Chrom_Peak* p = entry->GetPeakByRetainTime(t))
                return p;
    return nullptr;
}

IC_CalibrateData_Chrom_Peak* IC_CalibrateData::GetCalibrateChromPeak_CompoundByName(
    const std::string& chromGuid, const std::string& name)
{
    std::lock_guard guard(m_lock);
    for (ZrCompoundInfo* c : m_compounds)
        if (IC_CalibrateData_Chrom* entry = c->GetChrom(chromGuid))
            if (IC_CalibrateData_Chrom_Peak* p = entry->GetPeakByName(name))
                return p;
    return nullptr;
}

// A chromatogram used by several compounds appears once for each of them.
void IC_CalibrateData::GetCalibrateChroms(std::vector<IC_CalibrateData_Chrom*>& out)
{
    std::lock_guard guard(m_lock);
    for (ZrCompoundInfo* c : m_compounds)
        out.insert(out.end(), c->GetChroms().begin(), c->GetChroms().end());
}

IC_Chromatogram* IC_CalibrateData::GetSelChrom()
{
    if (ChromGuid.empty())
        return nullptr;
    return IC_ChromatogramMgr::GetInstance()->GetChrom(ChromGuid, true);
}

QuantitativeInfo* IC_CalibrateData::GetQuantitativeInfo(ZrCompoundInfo* compound)
{
    return compound != nullptr ? &compound->GetQuantitativeInfo() : nullptr;
}

int IC_CalibrateData::GetWeightMed(ZrCompoundInfo* compound)
{
    return compound != nullptr ? compound->GetQuantitativeInfo().WeightMethod : WEIGHT_NONE;
}

// The GUID and the retention time keep compounds with equal cleaned names apart: "A/B" and "A:B"
// both become "A_B". A time of 3.25 is written as 3.250000.
std::string IC_CalibrateData::GetTempJpgPath(ZrCompoundInfo* compound)
{
    if (compound == nullptr)
        return std::string();
    char time[64];
    std::snprintf(time, sizeof time, "%.6lf", compound->RetainTime);
    std::string folder = ZrTool::GetApplicationPath();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "Temp/" + m_guid + SafeFilePart(compound->m_name) + time + ".emf";
}

void IC_CalibrateData::Init()
{
    std::lock_guard guard(m_lock);
    for (ZrCompoundInfo* c : m_compounds)
        c->InitChroms();
}

bool IC_CalibrateData::UpdateChromCalibrateGuid(std::vector<IC_CalibrateData_Chrom*>& entries)
{
    bool stored = true;
    for (IC_CalibrateData_Chrom* e : entries)
        if (IC_Chromatogram* chrom = IC_ChromatogramMgr::GetInstance()->GetChrom(e->m_guid, false))
            stored = chrom->SetCalibrateGuid(m_guid) && stored;
    return stored;
}

// Higher TargetType values come first; the stable sort keeps the list order among equal ones.
void IC_CalibrateData::SortCompoundsByTargetType(std::vector<ZrCompoundInfo*>& compounds)
{
    std::stable_sort(compounds.begin(), compounds.end(),
                     [](ZrCompoundInfo* a, ZrCompoundInfo* b) { return a->TargetType > b->TargetType; });
}

// Returns false also when there is nothing to do, that is, when already calculated and unchanged;
// m_lastError then keeps its old text. Otherwise it stops at the first compound whose curve fails,
// and nothing is stored.
bool IC_CalibrateData::Calc()
{
    std::lock_guard guard(m_lock);
    if (!BChanged && BCalculate)
        return false;
    m_lastError.clear();
    // Sorts a copy, so the order of m_compounds itself does not change.
    std::vector<ZrCompoundInfo*> order = m_compounds;
    SortCompoundsByTargetType(order);
    for (ZrCompoundInfo* c : order) {
        c->IdentifyPeaks();
        if (!CalcCompound(c))
            return false;
    }
    // Calculated means calculated and stored: a failed store leaves the
    // calibration uncalculated and changed.
    const bool wasCalculated = BCalculate;
    // Set before Save, which hands this object to the database tool, and put back if storing
    // fails.
    BCalculate = true;
    if (!Save()) {
        BCalculate = wasCalculated;
        // Save only restores the earlier value, which may be false if Calc ran just because
        // BCalculate was not set.
        BChanged = true;
        m_lastError = "校准方法保存失败";
        CALIBLOG(WARNING) << m_name << ": " << m_lastError;
        return false;
    }
    return true;
}

void IC_CalibrateData::SetName(const std::wstring& name)
{
    IC_Object::SetName(name);
    // The name is written by an update of its own, without going through Save.
    ZrDBTool::GetInstance().UpdateCalibrateName(m_guid, m_name);
}

bool IC_CalibrateData::Save()
{
    std::lock_guard guard(m_lock);
    // Stored again, it would come back in the next program's list.
    if (m_deleted) {
        CALIBLOG(WARNING) << "calibration " << m_name << " (" << m_guid << ") was deleted: not stored";
        return false;
    }
    const bool changed = BChanged;
    // Cleared ahead of the write and put back if it fails, so the change still counts as pending.
    BChanged = false;
    if (!Save_Sql()) {
        BChanged = changed;
        return false;
    }
    return true;
}

bool IC_CalibrateData::Save_Sql()
{
    return ZrDBTool::GetInstance().SaveCalibrate(this);
}

bool IC_CalibrateData::UpdateChromUnKnow_Sql(std::vector<IC_CalibrateData_Chrom*>& entries)
{
    return ZrDBTool::GetInstance().UpdateChromUnKnow(this, entries);
}

// Brings the entry of one chromatogram in line with the database. The read happens before m_lock
// is taken. False means the read failed, and the entry in memory is then left as it was.
bool IC_CalibrateData::ReLoadChromUnKnow_Sql(const std::string& chromGuid)
{
    std::vector<IC_CalibrateData_Chrom*> stored;
    if (!ZrDBTool::GetInstance().GetUnknowChrom(this, chromGuid, stored))
        return false;
    {
        std::lock_guard guard(m_lock);
        IC_CalibrateData_Chrom* entry = GetCalibrateChromUnStd(chromGuid);
        if (entry == nullptr) {
            if (!stored.empty()) {
                m_unknown.push_back(stored.front());
                // Removed from stored because m_unknown now owns it; the loop at the end would
                // otherwise delete it.
                stored.erase(stored.begin());
            }
        } else if (stored.empty()) {
            // Nothing stored means no results, but the object remains for those who hold a pointer
            // to it.
            entry->ClearPeaks();
        } else {
            // The entry itself stays: readers may hold it.
            entry->CopyFrom(stored.front());
        }
    }
    for (IC_CalibrateData_Chrom* e : stored)
        delete e;
    return true;
}

bool IC_CalibrateData::ReCalc()
{
    std::lock_guard guard(m_lock);
    // Without this Calc would return at once for a calibration that is already calculated.
    BChanged = true;
    ReFillCompound();
    return Calc();
}

// Builds each compound's entries anew from the current chromatograms, keeping their levels. If a
// chromatogram is missing or not visible, the user is told and the work ends: this compound keeps
// its old entries, while those before it already have new ones.
void IC_CalibrateData::ReFillCompound()
{
    std::lock_guard guard(m_lock);
    for (ZrCompoundInfo* c : m_compounds) {
        std::vector<IC_CalibrateData_Chrom*> fresh;
        for (IC_CalibrateData_Chrom* entry : c->GetChroms()) {
            IC_Chromatogram* chrom = IC_ChromatogramMgr::GetInstance()->GetChrom(entry->m_guid, true);
            if (chrom == nullptr || !chrom->IsVisible()) {
                const std::string text = "所选谱图 " + entry->m_name + " 已被删除，请重新选择";
                CALIBLOG(WARNING) << text;
                ZrMessageBox(QString::fromStdString(text), MB_OK);
                for (IC_CalibrateData_Chrom* f : fresh)
                    delete f;
                return;
            }
            // An entry that cannot be created is left out of the new list.
            if (IC_CalibrateData_Chrom* e = c->CreateCalibrateChrom(chrom, entry->CalibrateLevel, &m_compounds))
                fresh.push_back(e);
        }
        // The entries in fresh are deleted right after this, so SetChroms must not keep these
        // pointers.
        c->SetChroms(fresh);
        for (IC_CalibrateData_Chrom* f : fresh)
            delete f;
    }
}

// Type 1 fits against an external standard, type 2 against the internal standard of the compound's
// group. Other types have no curve and fail, which also ends a running Calc.
bool IC_CalibrateData::CalcCompound(ZrCompoundInfo* compound)
{
    std::lock_guard guard(m_lock);
    const int type = compound->GetQuantitativeInfo().QuantifyType;
    bool ok = false;
    if (type == 1) {
        ZrCalibrateAg_ESTD calc;
        ok = calc.Calc(compound);
        m_lastError = calc.GetError();
    } else if (type == 2) {
        ZrCalibrateAg_ISTD calc;
        ok = calc.CalcISTD(compound, GetISTDCompound(compound->ISTDGroupID));
        m_lastError = calc.GetError();
    } else {
        m_lastError = compound->m_name + ": quantitation method " + std::to_string(type) +
                      " has no curve";
        CALIBLOG(WARNING) << m_lastError;
    }
    return ok;
}

// Gives the points with concentration as x and response as y, the reverse of what the fitting and
// PointToPointConcent use: response 200 at concentration 5 becomes (5, 200). Pass out in empty.
// Types other than 1 and 2 add no points.
bool IC_CalibrateData::GetStdPoints(ZrCompoundInfo* compound, std::vector<ZrCaliPoint>& out)
{
    std::lock_guard guard(m_lock);
    const int type = compound->GetQuantitativeInfo().QuantifyType;
    if (type == 1) {
        ZrCalibrateAg_STD::BuildPoints(compound, out);
    } else if (type == 2) {
        ZrCalibrateAg_ISTD calc;
        calc.SetCompounds(compound, GetISTDCompound(compound->ISTDGroupID));
        calc.GetPoints(out);
    }
    for (ZrCaliPoint& p : out)
        std::swap(p.x, p.y);
    return true;
}

IC_CalibrateData_Chrom_Peak* IC_CalibrateData::GetCalibratePeak_Qualitative(
    ZrCompoundInfo* compound, IC_CalibrateData_Chrom* entry)
{
    return FindCompoundPeak(compound, entry);
}

double IC_CalibrateData::CalcConcentPointToPoint(ZrCompoundInfo* compound, double response)
{
    std::vector<ZrCaliPoint> points;
    ZrCalibrateAg_STD::BuildPoints(compound, points);
    return PointToPointConcent(points, response);
}

// Both the ratio and the result are relative to the internal standard; the caller multiplies by
// its amount.
double IC_CalibrateData::CalcConcentPointToPointISTD(ZrCompoundInfo* compound, double ratio)
{
    ZrCalibrateAg_ISTD calc;
    calc.SetCompounds(compound, GetISTDCompound(compound->ISTDGroupID));
    std::vector<ZrCaliPoint> points;
    calc.GetPoints(points);
    return PointToPointConcent(points, ratio);
}

// Solves y = b + k*x + k2*x^2 + k3*x^3 for x, up to the degree set by CurveFitType, or
// interpolates for type 3. With k = 2 and b = 1 a response of 7 gives 3. For internal standards y
// becomes a response ratio, yIstd must not be 0, and the result is still to be multiplied by the
// standard's amount. Failure gives kNotQuantified, which callers must test before calculating
// further.
double IC_CalibrateData::CalcConcent(ZrCompoundInfo* c, double y, double yIstd)
{
    const QuantitativeInfo& s = c->GetQuantitativeInfo();
    if (s.QuantifyType == 2)
        y = y / yIstd;
    auto notQuantified = [&](const char* reason) {
        CALIBLOG(WARNING) << c->m_name << ": response " << y << " not quantified, " << reason;
        return kNotQuantified;
    };
    double x = 0.0;
    switch (s.CurveFitType) {
    case 0:
        if (c->k == 0.0)
            return notQuantified("the curve has no slope (not calculated)");
        x = (y - c->b) / c->k;
        break;
    case 1:
    case 2: {
        // Constant term first. Subtracting y from it turns the search for the response into a
        // search for zeros.
        std::vector<double> coefficients{c->b - y, c->k, c->k2};
        if (s.CurveFitType == 2)
            coefficients.push_back(c->k3);
        // The constant term is left out of the test: without a slope the polynomial does not
        // depend on x.
        if (std::all_of(coefficients.begin() + 1, coefficients.end(),
                        [](double v) { return v == 0.0; }))
            return notQuantified("the curve has no slope (not calculated)");
        std::vector<double> roots;
        if (!ZrMathUtil::CalcPloy(coefficients, roots) || roots.empty())
            return notQuantified("outside the range of the curve");
        std::sort(roots.begin(), roots.end());
        // The leading coefficient's sign picks the branch that rises.
        x = coefficients.back() > 0 ? roots.back() : roots.front();
        break;
    }
    case 3:
        if (s.QuantifyType == 1)
            x = CalcConcentPointToPoint(c, y);
        else if (s.QuantifyType == 2)
            x = CalcConcentPointToPointISTD(c, y);
        else
            return notQuantified("point to point needs an external or internal standard");
        if (x == kNotQuantified)
            return notQuantified("the curve has no point");
        break;
    default:
        return notQuantified("unknown curve type");
    }
    // Catches, for instance, a first point with response 0, where the line through the origin
    // divides by 0.
    if (!std::isfinite(x))
        return notQuantified("the curve gives no finite value");
    // Below the curve's zero there is none of the compound, on every curve.
    return x > 0 ? x : 0.0;
}

// Writes the concentration, its unit and the response factor into the compound's record in entry.
// Known standards take the concentration of their level; others go through the curve. The caller
// holds m_lock, and the peak must be assigned beforehand, since a missing record ends the method
// without a result.
void IC_CalibrateData::CalcCompoundPeak(ZrCompoundInfo* compound, IC_CalibrateData_Chrom* entry)
{
    IC_CalibrateData_Chrom_Peak* record = FindCompoundPeak(compound, entry, &m_compounds);
    if (record == nullptr)
        return;
    const QuantitativeInfo& s = compound->GetQuantitativeInfo();
    const double v = compound->EraseBlank(record->X);
    record->YUnit = QString::fromStdWString(s.Unit).toStdString();
    // A standard with CalcStd set is calculated from the curve like an unknown sample.
    const bool knownStd = entry->SampleType == SAMPLE_STD && !entry->CalcStd;
    auto notQuantified = [&](const std::string& reason) {
        CALIBLOG(WARNING) << compound->m_name << " in " << entry->m_name << " not quantified: "
                          << reason;
        record->Y = kNotQuantified;
        record->ResponseFactor = 0.0;
    };
    // Known standards pass, as their concentration comes from the level and not from the curve.
    if ((s.QuantifyType == 1 || s.QuantifyType == 2) && !knownStd && !BCalculate)
        return notQuantified("the calibration " + m_name + " was never calculated");
    double c = 0.0;
    if (knownStd && (s.QuantifyType == 1 || s.QuantifyType == 2)) {
        // A standard that is not one of the compound's levels has no known
        // concentration: not quantified, never shown as 0.
        c = compound->GetStdConcent(entry);
        if (c == kNotQuantified)
            return notQuantified("the standard " + entry->m_name + " is not one of its levels");
    } else if (s.QuantifyType == 1) {
        c = CalcConcent(compound, v, 0.0);
    } else if (s.QuantifyType == 2) {
        ZrCompoundInfo* istd = GetISTDCompound(compound->ISTDGroupID);
        if (istd == nullptr)
            return;
        IC_CalibrateData_Chrom_Peak* istdRecord = FindCompoundPeak(istd, entry, &m_compounds);
        if (istdRecord == nullptr)
            return;
        double amount = 0.0;
        IC_Chromatogram* chrom = IC_ChromatogramMgr::GetInstance()->GetChrom(entry->m_guid, true);
        if (chrom != nullptr)
            if (ZrPeak* peak = chrom->GetPeak(istdRecord->RetainTime))
                amount = peak->ISTDVol;
        // Without the chromatogram or its peak the record's own amount.
        if (chrom == nullptr)
            amount = istdRecord->ISTDVol;
        // An amount this small counts as not given, and the internal standard's first
        // concentration takes its place.
        if (amount < kMinIstdAmount)
            amount = istd->Concents.empty() ? 0.0 : istd->Concents[0];
        const double w = istd->EraseBlank(istdRecord->X);
        // Written as a negation so that NaN is refused along with zero and negative responses.
        if (!(w > 0))
            return notQuantified("no response of the internal standard " + istd->m_name);
        c = CalcConcent(compound, v, w);
        // The marker must not be scaled, or the test below would miss it. A response of 50 against
        // 100 is a ratio of 0.5; on a curve with slope 1 through zero, an amount of 10 gives 5.
        if (c != kNotQuantified)
            c *= amount;
    } else {
        return;
    }
    if (c == kNotQuantified)
        return notQuantified("no concentration on the curve");
    if (!std::isfinite(c))
        return notQuantified("no finite concentration");
    record->Y = c;
    // Concentration per unit of blank-corrected response: 5 at a response of 50 gives 0.1. The
    // test also keeps the divisor from being 0.
    if (v > 0 && c > 0)
        record->ResponseFactor = c / v;
}

void IC_CalibrateData::CalcUnStdChrom(ZrCompoundInfo* compound,
                                      const std::vector<IC_CalibrateData_Chrom*>& entries)
{
    for (IC_CalibrateData_Chrom* e : entries) {
        // Has to come first, as CalcCompoundPeak looks up the record assigned here.
        AssignCompoundPeak(compound, e, &m_compounds);
        CalcCompoundPeak(compound, e);
    }
}

// Evaluates chromatograms with the current curves, creating an entry for each one not yet in
// m_unknown. With store false the results stay in memory. With store true, false means that
// linking the chromatograms or writing the entries failed, though the results in memory are
// already updated.
bool IC_CalibrateData::CalcUnstd(const std::vector<IC_Chromatogram*>& chroms, bool store)
{
    std::lock_guard guard(m_lock);
    if (m_deleted)
        return false;
    // The peaks stay as they are while they are read (calibration, then peaks).
    ZrOrderedLocks peaks;
    LockInAddressOrder(chroms, [](IC_Chromatogram* c) -> auto& { return c->GetPeakLock(); }, peaks);
    std::vector<IC_CalibrateData_Chrom*> entries;
    for (IC_Chromatogram* chrom : chroms) {
        if (chrom == nullptr)
            continue;
        IC_CalibrateData_Chrom* entry = GetCalibrateChromUnStd(chrom->m_guid);
        if (entry == nullptr) {
            entry = new IC_CalibrateData_Chrom;
            entry->TakeChromatogram(chrom);
            // Level 0 marks an unknown sample, -1 any other type evaluated here.
            entry->CalibrateLevel = chrom->GetSampleType() == SAMPLE_UNKNOWN ? 0 : -1;
            m_unknown.push_back(entry);
        }
        // Runs for existing entries too, so that peaks changed since the last evaluation are taken
        // in.
        entry->Refill(chrom, m_compounds);
        entries.push_back(entry);
    }
    // The list keeps its order: readers see it as the editor left it.
    std::vector<ZrCompoundInfo*> order = m_compounds;
    SortCompoundsByTargetType(order);
    for (ZrCompoundInfo* c : order)
        CalcUnStdChrom(c, entries);
    if (!store)
        return true;
    // Kept in a variable so that the entries are still written when linking a chromatogram has
    // failed.
    const bool named = UpdateChromCalibrateGuid(entries);
    return UpdateChromUnKnow_Sql(entries) && named;
}
