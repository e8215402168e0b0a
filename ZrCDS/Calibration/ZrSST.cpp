/*
 * Computes replicate statistics per compound for a suitability test and keeps the list of all
 * tests. A test maps each chromatogram GUID to its calibration GUID; Collect locks those
 * calibrations and gathers their entries for the chromatograms. Init groups the records by
 * compound name into results, while Do and CalcSSTResult recompute existing results from the GUIDs
 * each one lists. The figures go to the database while the locks are still held. The manager loads
 * the stored tests when first used and owns them from then on.
 */
#include "ZrCDS/Calibration/ZrSST.h"

#include <QString>
#include <algorithm>

#include "ZrCDS/Calibration/CalibrateLog.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

// The sort is stable, so chromatograms with equal creation times keep the order they came in.
void SortOldestFirst(std::vector<IC_Chromatogram*>& chroms)
{
    std::stable_sort(chroms.begin(), chroms.end(), [](IC_Chromatogram* a, IC_Chromatogram* b) {
        return a->GetCreateTime() < b->GetCreateTime();
    });
}

}  // namespace

// Joins the GUIDs with commas for SetGuids to split again: A and B give "A,B", an empty list gives
// an empty text. A GUID must therefore not contain a comma.
std::string ZrSSTResult::GetGuids() const
{
    std::string text;
    for (size_t i = 0; i < ChromGuids.size(); ++i)
        text += (i > 0 ? "," : "") + ChromGuids[i];
    return text;
}

void ZrSSTResult::SetGuids(const std::string& text)
{
    ChromGuids.clear();
    ZrTool::split(text, ',', ChromGuids);
}

// Removes the first match and ignores an unknown GUID. The averages stay as they were until Do or
// CalcSSTResult reads the shortened list.
void ZrSSTResult::DelChrom(const std::string& guid)
{
    auto it = std::find(ChromGuids.begin(), ChromGuids.end(), guid);
    if (it != ChromGuids.end())
        ChromGuids.erase(it);
}

void ZrSSTResult::GetChroms(std::vector<IC_Chromatogram*>& out) const
{
    for (const std::string& guid : ChromGuids)
        if (IC_Chromatogram* c = IC_ChromatogramMgr::GetInstance()->GetChrom(guid, true))
            out.push_back(c);
    // Sorts the whole of out, including anything the caller had already put there.
    SortOldestFirst(out);
}

ZrSST::ZrSST()
{
    CreateTime = QString::fromStdString(ZrTool::GetCurTimeStr()).toStdWString();
}

// The test owns its results, also those handed over through AddResult, so these must come from new
// and belong to one test only.
ZrSST::~ZrSST()
{
    for (ZrSSTResult* r : m_results)
        delete r;
}

ZrSSTColor ZrSST::GetStatusColor(int status)
{
    switch (status) {
    case 0:
        return {181, 230, 29};
    case 1:
        return {255, 201, 14};
    default:
        return {237, 28, 36};
    }
}

void ZrSST::GetSSTChrom(const std::vector<IC_Chromatogram*>& in, std::vector<IC_Chromatogram*>& out)
{
    for (IC_Chromatogram* c : in) {
        IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(c->GetCalibrateGuid());
        // The order matters: a missing calibration is ruled out before its flag and entries are
        // read. The last check requires an unknown-sample entry, since that is what the statistics
        // are drawn from.
        if (cal != nullptr && cal->BCalculate && cal->GetCalibrateChromUnStd(c->m_guid) != nullptr)
            out.push_back(c);
    }
}

void ZrSST::AddChrom(const std::string& chromGuid, const std::string& calibrateGuid)
{
    // Adding a chromatogram again replaces its calibration. Results do not change until Init runs.
    m_chroms[chromGuid] = calibrateGuid;
}

void ZrSST::DelChrom(const std::string& chromGuid)
{
    m_chroms.erase(chromGuid);
}

void ZrSST::GetChroms(std::vector<IC_Chromatogram*>& out)
{
    for (const auto& [chromGuid, calGuid] : m_chroms)
        if (IC_Chromatogram* c = IC_ChromatogramMgr::GetInstance()->GetChrom(chromGuid, true))
            out.push_back(c);
    SortOldestFirst(out);
}

// Replaces out with the results in order of mean retention time. The stored order is untouched and
// the pointers remain owned by the test.
void ZrSST::GetSSTResults(std::vector<ZrSSTResult*>& out)
{
    out = m_results;
    std::stable_sort(out.begin(), out.end(), [](ZrSSTResult* a, ZrSSTResult* b) {
        return a->AvgRetainTime < b->AvgRetainTime;
    });
}

// The index refers to the order by mean retention time, so it can point to another result after a
// recalculation.
ZrSSTResult* ZrSST::GetResult(int i)
{
    std::vector<ZrSSTResult*> sorted;
    GetSSTResults(sorted);
    if (i < 0 || static_cast<size_t>(i) >= sorted.size())
        return nullptr;
    return sorted[static_cast<size_t>(i)];
}

int ZrSST::GetStatus()
{
    size_t naming = 0;
    for (const auto& [chromGuid, calGuid] : m_chroms) {
        IC_Chromatogram* c = IC_ChromatogramMgr::GetInstance()->GetChrom(chromGuid, false);
        if (c != nullptr && c->GetSSTGuid() == m_guid)
            ++naming;
    }
    // Tested first because an empty test would otherwise compare 0 with 0 and come out as fully
    // named.
    if (naming == 0)
        return 2;
    // A chromatogram that cannot be found still counts in the size, so with one of three missing
    // the answer is at best 1.
    return naming == m_chroms.size() ? 0 : 1;
}

// Returns the first chromatogram in GUID order that still names this test, not the oldest one.
IC_Chromatogram* ZrSST::GetCanUseChrom()
{
    for (const auto& [chromGuid, calGuid] : m_chroms) {
        IC_Chromatogram* c = IC_ChromatogramMgr::GetInstance()->GetChrom(chromGuid, false);
        if (c != nullptr && c->GetSSTGuid() == m_guid)
            return c;
    }
    return nullptr;
}

IC_CalibrateData* ZrSST::GetChromCalibrateData(const std::string& chromGuid)
{
    auto it = m_chroms.find(chromGuid);
    return it == m_chroms.end() ? nullptr : IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(it->second);
}

IC_CalibrateData_Chrom* ZrSST::GetChromEntry(const std::string& chromGuid)
{
    IC_CalibrateData* cal = GetChromCalibrateData(chromGuid);
    return cal ? cal->GetCalibrateChromUnStd(chromGuid) : nullptr;
}

IC_CalibrateData_Chrom_Peak* ZrSST::GetChromRecord(const std::string& chromGuid, const std::string& compound)
{
    IC_CalibrateData_Chrom* entry = GetChromEntry(chromGuid);
    return entry ? entry->GetPeakByName(compound) : nullptr;
}

ZrOrderedLocks ZrSST::LockCalibrations()
{
    std::vector<IC_CalibrateData*> cals;
    // Chromatograms sharing a calibration add the same pointer repeatedly, and a missing
    // calibration adds null; the list is passed on like that.
    for (const auto& [chromGuid, calGuid] : m_chroms)
        cals.push_back(GetChromCalibrateData(chromGuid));
    // The leading colons are needed: inside the class the plain name means this member, which
    // hides the free function.
    return ::LockCalibrations(cals);
}

ZrOrderedLocks ZrSST::Collect(std::vector<IC_CalibrateData_Chrom*>& entries)
{
    // The locks are taken before any entry is looked up and pass to the caller with the return.
    // The caller must keep them in a variable for as long as it uses the entries.
    ZrOrderedLocks locks = LockCalibrations();
    for (const auto& [chromGuid, calGuid] : m_chroms)
        if (IC_CalibrateData_Chrom* e = GetChromEntry(chromGuid))
            entries.push_back(e);
    return locks;
}

void ZrSST::SetValues(ZrSSTResult* r, const Samples& s)
{
    r->AvgRetainTime = ZrTool::CalcAvg(s.time);
    r->RSDRetainTime = ZrTool::CalcSd(s.time);
    r->AvgArea = ZrTool::CalcAvg(s.area);
    r->RSDArea = ZrTool::CalcSd(s.area);
    r->AvgHeight = ZrTool::CalcAvg(s.height);
    r->RSDHeight = ZrTool::CalcSd(s.height);
    // Over the quantified runs only; with none of them there is no figure.
    const bool none = s.concent.empty() && !s.time.empty();
    // A compound with three records of which two are quantified gets its mean over those two. With
    // records but no quantified one, both fields become kNotQuantified instead of a figure that
    // looks measured.
    r->AvgConcent = none ? kNotQuantified : ZrTool::CalcAvg(s.concent);
    r->RSDConcent = none ? kNotQuantified : ZrTool::CalcSd(s.concent);
}

void ZrSST::Init()
{
    std::vector<IC_CalibrateData_Chrom*> entries;
    const ZrOrderedLocks locks = Collect(entries);
    // The result objects are kept, so pointers held elsewhere stay valid and IsCalc is preserved.
    // Only the GUID lists are emptied, or each run would append the same chromatograms again.
    for (ZrSSTResult* r : m_results)
        r->ChromGuids.clear();
    std::map<std::string, Samples> samples;
    for (IC_CalibrateData_Chrom* e : entries)
        for (IC_CalibrateData_Chrom_Peak* p : e->GetPeaks()) {
            auto it = std::find_if(m_results.begin(), m_results.end(),
                                   [p](ZrSSTResult* r) { return r->CompoundName == p->m_name; });
            ZrSSTResult* r = nullptr;
            // A name seen for the first time creates its result, which the test then owns.
            if (it == m_results.end()) {
                r = new ZrSSTResult;
                r->CompoundName = p->m_name;
                m_results.push_back(r);
            } else {
                r = *it;
            }
            r->AddChrom(e->m_guid);
            Samples& s = samples[p->m_name];
            s.time.push_back(p->RetainTime);
            s.area.push_back(p->Area);
            s.height.push_back(p->Height);
            if (IsQuantified(p->Y))
                s.concent.push_back(p->Y);
        }
    for (ZrSSTResult* r : m_results) {
        // A result whose compound has no record this time keeps its former figures, though its
        // GUID list is now empty.
        auto it = samples.find(r->CompoundName);
        if (it != samples.end())
            SetValues(r, it->second);
    }
    ZrDBTool::GetInstance().AddSST(this);
}

// Works from the result's own GUID list, so a chromatogram taken out with DelChrom no longer
// counts. The entries must come from Collect, with its locks still held.
void ZrSST::Recalc(ZrSSTResult* r, const std::vector<IC_CalibrateData_Chrom*>& entries)
{
    Samples s;
    for (const std::string& guid : r->ChromGuids) {
        auto e = std::find_if(entries.begin(), entries.end(),
                              [&guid](IC_CalibrateData_Chrom* x) { return x->m_guid == guid; });
        // A listed chromatogram without an entry, or without a record of the compound, adds no
        // value, so the averages run over fewer runs.
        if (e == entries.end())
            continue;
        if (IC_CalibrateData_Chrom_Peak* p = (*e)->GetPeakByName(r->CompoundName)) {
            s.time.push_back(p->RetainTime);
            s.area.push_back(p->Area);
            s.height.push_back(p->Height);
            if (IsQuantified(p->Y))
                s.concent.push_back(p->Y);
        }
    }
    SetValues(r, s);
}

// Recomputes each result whatever its IsCalc says, and keeps the GUID lists that Init would
// rebuild.
void ZrSST::Do()
{
    std::vector<IC_CalibrateData_Chrom*> entries;
    const ZrOrderedLocks locks = Collect(entries);
    for (ZrSSTResult* r : m_results)
        Recalc(r, entries);
    ZrDBTool::GetInstance().AddSST(this);
}

// The result must belong to this test, because it is stored under the test's GUID.
void ZrSST::CalcSSTResult(ZrSSTResult* result)
{
    std::vector<IC_CalibrateData_Chrom*> entries;
    const ZrOrderedLocks locks = Collect(entries);
    Recalc(result, entries);
    // Set before the store so that the flag is written together with the new figures.
    result->IsCalc = 1;
    ZrDBTool::GetInstance().UpdateSSTResult(m_guid, result);
}

bool ZrSST::UpdateCompoundCalc(const std::string& compoundName, bool calc)
{
    return ZrDBTool::GetInstance().UpdateSSTCompoundCalc(m_guid, compoundName, calc);
}

// The object itself stays alive; ZrSSTManager::DelSST destroys it afterwards.
bool ZrSST::Del()
{
    // A test never stored has no rows.
    if (m_id >= 0 && !ZrDBTool::GetInstance().DelSST(this))
        return false;
    // The test is gone: a chromatogram whose row keeps its GUID names no
    // test any more, so the refusal is only logged.
    for (const auto& [chromGuid, calGuid] : m_chroms)
        if (IC_Chromatogram* c = IC_ChromatogramMgr::GetInstance()->GetChrom(chromGuid, false))
            if (!c->SetSSTGuid(""))
                CALIBLOG(WARNING) << "chromatogram " << c->m_name << " still names the deleted SST " << m_name;
    return true;
}

ZrSSTManager* ZrSSTManager::GetInstance()
{
    // Built on the first call, which loads the stored tests, so the database must be ready by
    // then. C++ makes this initialization happen once even with several threads.
    static ZrSSTManager instance;
    return &instance;
}

ZrSSTManager::ZrSSTManager()
{
    ZrDBTool::GetInstance().GetSSTs(m_ssts);
}

ZrSSTManager::~ZrSSTManager()
{
    for (ZrSST* s : m_ssts)
        delete s;
}

// The manager takes ownership, so a test must be added only once or it would be deleted twice.
void ZrSSTManager::AddSST(ZrSST* sst)
{
    std::lock_guard guard(m_lock);
    m_ssts.push_back(sst);
}

bool ZrSSTManager::DelSST(ZrSST* sst)
{
    // Runs before the lock is taken, so the database and chromatogram work does not hold up other
    // users of the list.
    if (sst == nullptr || !sst->Del())
        return false;
    std::lock_guard guard(m_lock);
    auto it = std::find(m_ssts.begin(), m_ssts.end(), sst);
    // Only a listed test is destroyed, and its pointer is dead afterwards. One that was never
    // added is left to its caller, although the answer is still true.
    if (it != m_ssts.end()) {
        m_ssts.erase(it);
        delete sst;
    }
    return true;
}

// The returned test stays owned by the manager and must not be used after DelSST.
ZrSST* ZrSSTManager::GetSST(const std::string& guid)
{
    std::lock_guard guard(m_lock);
    for (ZrSST* s : m_ssts)
        if (s->m_guid == guid)
            return s;
    return nullptr;
}

// Compares names exactly, including case. A test already in the list matches its own name too.
bool ZrSSTManager::IsSSTNameExist(const std::string& name)
{
    std::lock_guard guard(m_lock);
    return std::any_of(m_ssts.begin(), m_ssts.end(), [&name](ZrSST* s) { return s->m_name == name; });
}
