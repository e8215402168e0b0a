// Calibration tables: calibrations, their compounds with settings, the
// standard entries with their records, and the unknown-sample results.
//
// Compounds are keyed by their own GUID (CompoundGuid), not by retention
// time, so two compounds at one time keep their settings and entries apart.
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateData_Chrom.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

const char* const kCalibrateModule = "ZrDBTool";
// Fixed and ReadDouble are static members, so plain function pointers let the free functions below
// use them without a ZrDBTool object.
const auto CalibFixed = &ZrDBTool::Fixed;
const auto CalibReadDouble = &ZrDBTool::ReadDouble;

// The order here must match the value list in AddEntry, which binds eleven values to eleven
// placeholders by position. A column added here needs a value and a question mark there.
const char* const kChromColumns =
    "CalibrateGuid, CompoundGuid, ChromGuid, RetainTime, SampleName, SampleType, CalibrateLevel, "
    "HalfPeakWidth, Slope, Drift, TDBL";
// AddEntry builds its record rows in exactly this order, 21 values each. ChromRetainTime is the
// time handed in for the whole entry, while RetainTime is the record's own.
const char* const kCalibPeakColumns =
    "CalibrateGuid, CompoundGuid, ChromGuid, ChromRetainTime, RetainTime, Name, Type, Level, Area, "
    "Height, X, Y, XUnit, YUnit, ResponseFactor, CorrectFactor, bCalc, ResponseBase, TargetType, "
    "ISTDVol, ForceName";

// The tables of one kind of entry.
struct EntryTables {
    // One row for each entry, holding the sample and its peak detection settings.
    const char* chroms;
    // The records of those entries, tied to them by the calibration, compound and chromatogram
    // GUIDs rather than by a numeric ID.
    const char* peaks;
};
// Standards belong to a compound, and SaveCalibrate deletes and rewrites them with it.
constexpr EntryTables kStandard{"tb_calibratechrom", "tb_calibratechrompeak"};
// Unknown results are replaced for single chromatograms by UpdateChromUnKnow. SaveCalibrate leaves
// these two tables alone, and only DelCalibrate clears them for a whole calibration.
constexpr EntryTables kUnknown{"tb_calibratechromUnknow", "tb_calibratechrompeakUnknow"};

// Level concentrations in their shortest exact form: 0.005 and 0.125 come
// back as written.
std::string ConcentText(const std::vector<double>& values)
{
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        // The shortest form of a double needs at most 24 characters, as in
        // -2.2250738585072014e-308, so 32 are enough and the error code of to_chars is not needed.
        char buf[32];
        // A value that is not finite becomes 0 instead of being dropped, so later levels keep
        // their positions: 0.005, NaN, 2 is stored as "0.005,0,2".
        const double v = std::isfinite(values[i]) ? values[i] : 0.0;
        const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
        if (i)
            out += ',';
        // to_chars writes no terminating zero, so the end pointer must bound the copy. It also
        // ignores the locale and uses a point for decimals, which leaves the comma free as
        // separator.
        out.append(buf, end);
    }
    return out;
}

// A curve coefficient or a result in full precision; a value that is not
// finite is stored as 0, as in the level concentrations.
ZrDBParam Exact(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// The inverse of ConcentText: "0.005,0,2" gives three levels in the same order. Empty text gives
// an empty list without going through split, and a part that is not a number reads as 0 but still
// takes its place.
std::vector<double> ReadConcents(const std::string& text)
{
    std::vector<std::string> parts;
    if (!text.empty())
        ZrTool::split(text, ',', parts);
    std::vector<double> out;
    for (const std::string& p : parts)
        out.push_back(std::strtod(p.c_str(), nullptr));
    return out;
}

// The text passes through QString and comes out as UTF-8, which Wide turns back, so units and
// times with non-ASCII characters survive a save and a load.
std::string Narrow(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

std::wstring Wide(const std::string& text)
{
    return QString::fromStdString(text).toStdWString();
}

// Writes one entry row and then its records in a single batch, all under the same three GUIDs. The
// entry's m_guid is stored as ChromGuid. A false return is passed up so that the caller's
// transaction fails as a whole.
bool AddEntry(ZrDBTransaction& t, const std::string& calGuid, const std::string& compoundGuid,
              IC_CalibrateData_Chrom* e, const EntryTables& tables, double retainTime)
{
    if (!t.Do(std::string("insert into ") + tables.chroms + "(" + kChromColumns
                  + ") values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {calGuid, compoundGuid, e->m_guid, CalibFixed(retainTime, 6), e->m_name, e->SampleType,
               e->CalibrateLevel, CalibFixed(e->HalfPeakWidth, 6), CalibFixed(e->Slope, 6),
               CalibFixed(e->Drift, 6), CalibFixed(e->TDBL, 6)},
              "插入谱图计算参数成功", "插入谱图计算参数失败"))
        return false;
    std::vector<ZrDBParams> rows;
    // Measured and computed results go through Exact to keep full precision, while times, the
    // correction factor and ISTDVol are written with Fixed. The time of the entry is repeated in
    // each record, ahead of the record's own.
    for (IC_CalibrateData_Chrom_Peak* p : e->GetPeaks())
        rows.push_back({calGuid, compoundGuid, e->m_guid, CalibFixed(retainTime, 6),
                        CalibFixed(p->RetainTime, 6), p->m_name, p->Type, p->Level, Exact(p->Area),
                        Exact(p->Height), Exact(p->X), Exact(p->Y), p->XUnit, p->YUnit,
                        Exact(p->ResponseFactor), CalibFixed(p->CorrectFactor, 6), p->bCalc ? 1 : 0,
                        p->ResponseBase, p->TargetType, CalibFixed(p->ISTDVol, 6), p->ForceName});
    return t.BatchInsert(tables.peaks, kCalibPeakColumns, rows);
}

// Removes an entry and its records for one chromatogram within one calibration, whatever compound
// they are stored under. The second delete runs only if the first succeeded.
bool DeleteEntry(ZrDBTransaction& t, const std::string& calGuid, const std::string& chromGuid,
                 const EntryTables& tables)
{
    return t.Do(std::string("delete from ") + tables.chroms
                    + " where ChromGuid = ? and CalibrateGuid = ?",
                {chromGuid, calGuid}, "删除计算谱图成功", "删除计算谱图失败")
        && t.Do(std::string("delete from ") + tables.peaks
                    + " where ChromGuid = ? and CalibrateGuid = ?",
                {chromGuid, calGuid}, "删除计算谱图峰成功", "删除计算谱图峰失败");
}

// Writes a compound in three layers: its own row, its settings row, and its standard entries with
// their records. All carry the same calibration and compound GUID, which is how the load methods
// find them again, so m_guid must be filled and unique before this runs.
bool AddCompound(ZrDBTransaction& t, const std::string& calGuid, ZrCompoundInfo* c)
{
    if (!t.Do("insert into tb_calibrateCompoundInfo(CalibrateGuid, CompoundGuid, Name, RetainTime, "
              "Area, Height, Concents, ISTDGroupID, k, b, r, TargetType, k2, k3) "
              "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {calGuid, c->m_guid, c->m_name, CalibFixed(c->RetainTime, 6), Exact(c->Area),
               Exact(c->Height), ConcentText(c->Concents), c->ISTDGroupID, Exact(c->k),
               Exact(c->b), Exact(c->r), c->TargetType, Exact(c->k2), Exact(c->k3)},
              "插入计算化合物表信息成功", "插入计算化合物表信息失败"))
        return false;
    // The settings live in a table of their own with one row per compound. GetCompoundQuantify
    // reads that row back by the same pair of GUIDs.
    const QuantitativeInfo& q = c->GetQuantitativeInfo();
    if (!t.Do("insert into tb_calibrateCompoundInfoQuantify(CalibrateGuid, CompoundGuid, "
              "RetainTime, QualitativeType, WindowValue, BandValue, QuantifyType, ResponseBase, "
              "CarlibrateCount, CurveFitType, Origin, WeightMethod, Unit, BEraseEmpty) "
              "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {calGuid, c->m_guid, CalibFixed(c->RetainTime, 6), q.QualitativeType,
               CalibFixed(q.WindowValue, 2), CalibFixed(q.BandValue, 2), q.QuantifyType, q.ResponseBase,
               q.CarlibrateCount, q.CurveFitType, q.Origin, q.WeightMethod, Narrow(q.Unit),
               q.BEraseEmpty ? 1 : 0},
              "插入计算化合物子表参数信息成功", "插入计算化合物子表参数信息失败"))
        return false;
    // The compound's retention time is handed down to each standard entry. The first entry that
    // fails ends the loop and with it the whole save.
    for (IC_CalibrateData_Chrom* e : c->GetChroms())
        if (!AddEntry(t, calGuid, c->m_guid, e, kStandard, c->RetainTime))
            return false;
    return true;
}

// Overwrites the settings field by field from one row. The flag is true only for 1, the value
// AddCompound writes for it.
void ReadQuantitativeInfo(const ZrQueryResult& r, QuantitativeInfo& q)
{
    q.QualitativeType = r.GetValue_Int("QualitativeType");
    q.WindowValue = CalibReadDouble(r, "WindowValue");
    q.BandValue = CalibReadDouble(r, "BandValue");
    q.QuantifyType = r.GetValue_Int("QuantifyType");
    q.ResponseBase = r.GetValue_Int("ResponseBase");
    q.CarlibrateCount = r.GetValue_Int("CarlibrateCount");
    q.CurveFitType = r.GetValue_Int("CurveFitType");
    q.Origin = r.GetValue_Int("Origin");
    q.WeightMethod = r.GetValue_Int("WeightMethod");
    q.BEraseEmpty = r.GetValue_Int("BEraseEmpty") == 1;
    q.Unit = Wide(r.GetValue("Unit"));
}

// Fills only what the entry table describes. ReadCalibrateChroms sets m_guid itself, because it
// needs the GUID earlier to look for an existing entry.
void ReadCalibrateChrom(const ZrQueryResult& r, IC_CalibrateData_Chrom* e)
{
    e->m_name = r.GetValue("SampleName");
    e->SampleType = r.GetValue_Int("SampleType");
    // The level is read as a floating-point number and cut to a whole one, so 2.0 gives 2 and 2.7
    // would also give 2.
    e->CalibrateLevel = static_cast<int>(CalibReadDouble(r, "CalibrateLevel"));
    e->HalfPeakWidth = CalibReadDouble(r, "HalfPeakWidth");
    e->Slope = CalibReadDouble(r, "Slope");
    e->Drift = CalibReadDouble(r, "Drift");
    e->TDBL = CalibReadDouble(r, "TDBL");
}

void ReadCalibrateChromPeak(const ZrQueryResult& r, IC_CalibrateData_Chrom_Peak* p)
{
    // The queries select c.* as well, which has a RetainTime of its own. The alias RetainTimePeak
    // makes sure the record's time is taken and not the entry's.
    p->RetainTime = CalibReadDouble(r, "RetainTimePeak");
    p->m_name = r.GetValue("Name");
    p->ForceName = r.GetValue("ForceName");
    p->Type = r.GetValue_Int("Type");
    p->Level = r.GetValue_Int("Level");
    p->Area = CalibReadDouble(r, "Area");
    p->Height = CalibReadDouble(r, "Height");
    p->X = CalibReadDouble(r, "X");
    p->Y = CalibReadDouble(r, "Y");
    p->XUnit = r.GetValue("XUnit");
    p->YUnit = r.GetValue("YUnit");
    p->ResponseFactor = CalibReadDouble(r, "ResponseFactor");
    p->CorrectFactor = CalibReadDouble(r, "CorrectFactor");
    p->bCalc = r.GetValue_Int("bCalc") == 1;
    p->ResponseBase = r.GetValue_Int("ResponseBase");
    p->TargetType = r.GetValue_Int("TargetType");
    p->ISTDVol = CalibReadDouble(r, "ISTDVol");
}

// Joined entry and record rows: each entry once, with its records in row
// order; an entry row without records (PeakID empty) gets none.
void ReadCalibrateChroms(const std::vector<ZrQueryResult>& rows,
                         std::vector<IC_CalibrateData_Chrom*>& list)
{
    // Rows for A with record 1, A with record 2 and B with no record give two entries, A with two
    // records and B with none. The entry's own fields come from the first row that names it.
    for (const ZrQueryResult& r : rows) {
        const std::string guid = r.GetValue("ChromGuid");
        IC_CalibrateData_Chrom* entry = nullptr;
        // The search covers whatever the caller's list already holds. An entry loaded earlier
        // under the same GUID gets the records appended, not replaced, so a fresh load should
        // start from an empty list.
        for (IC_CalibrateData_Chrom* e : list)
            if (e->m_guid == guid)
                entry = e;
        if (entry == nullptr) {
            // Entries are allocated here and handed over through the list as raw pointers; nothing
            // in this function frees them.
            entry = new IC_CalibrateData_Chrom;
            entry->m_guid = guid;
            ReadCalibrateChrom(r, entry);
            list.push_back(entry);
        }
        // The left join yields a null PeakID for an entry without records. The test comes after
        // the entry was added, so such an entry still appears in the list.
        if (r.GetValue("PeakID").empty())
            continue;
        auto* p = new IC_CalibrateData_Chrom_Peak;
        ReadCalibrateChromPeak(r, p);
        entry->GetPeaks().push_back(p);
    }
}

}  // namespace

// Saves a calibration as one unit: missing or repeated compound keys are replaced, the main row is
// inserted or updated, and the child rows are deleted and written anew. Either all of it is stored
// or the call returns false.
bool ZrDBTool::SaveCalibrate(IC_CalibrateData* cal)
{
    // Held until the method returns, so the compounds cannot be changed under this lock between
    // the key check and the last insert. UpdateChromUnKnow and GetUnknowChroms take the same lock.
    std::lock_guard guard(cal->GetLock());
    // Every compound needs a key of its own within the calibration.
    std::set<std::string> keys;
    // The first compound with a GUID keeps it, and later ones with the same GUID get a new one:
    // empty, A, A becomes new, A, new. The new keys are set on the objects themselves and stay
    // there even if the save then fails.
    for (ZrCompoundInfo* c : cal->GetCompunds())
        if (c->m_guid.empty() || !keys.insert(c->m_guid).second) {
            c->m_guid = ZrTool::FormatGuid(ZrTool::NewGuid());
            keys.insert(c->m_guid);
        }
    int newId = -1;
    const bool ok = Transaction(
        [&](ZrDBTransaction& t) {
            // A negative m_id marks a calibration that has no row yet. CreateTime is written only
            // by this insert; the update branch leaves it as it was.
            if (cal->m_id < 0) {
                newId = t.Insert("insert into tb_calibrate(ID, Guid, Name, BCalculate, CreateTime, "
                                 "BChanged, ChromGuid) values(0, ?, ?, ?, ?, ?, ?)",
                                 {cal->m_guid, cal->m_name, cal->BCalculate ? 1 : 0,
                                  Narrow(cal->CreateTime), cal->BChanged ? 1 : 0, cal->ChromGuid},
                                 "插入计算方法成功", "插入计算方法失败");
                if (newId < 0)
                    return false;
            } else if (!t.Do("update tb_calibrate set Name = ?, BCalculate = ?, BChanged = ?, "
                             "ChromGuid = ? where ID = ?",
                             {cal->m_name, cal->BCalculate ? 1 : 0, cal->BChanged ? 1 : 0,
                              cal->ChromGuid, cal->m_id},
                             "更新计算方法成功", "更新计算方法失败")) {
                return false;
            }
            // The children are rewritten whole; the unknown results stay.
            for (const char* table : {"tb_calibrateCompoundInfoQuantify", "tb_calibrateCompoundInfo",
                                      kStandard.chroms, kStandard.peaks})
                if (!t.Do(std::string("delete from ") + table + " where CalibrateGuid = ?",
                          {cal->m_guid}, "删除计算方法子表成功", "删除计算方法子表失败"))
                    return false;
            // Runs after the old children are gone, or their rows would stand beside the new ones.
            // Children refer to the calibration by m_guid, so a new calibration can be written
            // before its numeric ID is set on the object.
            for (ZrCompoundInfo* c : cal->GetCompunds())
                if (!AddCompound(t, cal->m_guid, c))
                    return false;
            return true;
        },
        "保存校准方法成功", "保存校准方法失败");
    // The ID is taken over only once the transaction has succeeded. After a failed first save m_id
    // stays negative, so the next attempt inserts again instead of updating a row that was never
    // stored.
    if (ok && newId >= 0)
        cal->m_id = newId;
    return ok;
}

// Replaces the stored results of the given chromatograms in one transaction, so a failure on one
// of them leaves the old results of all in place. A deleted calibration counts as success, with
// nothing written.
bool ZrDBTool::UpdateChromUnKnow(IC_CalibrateData* cal, std::vector<IC_CalibrateData_Chrom*>& chroms)
{
    std::lock_guard guard(cal->GetLock());
    // A deleted calibration has no rows for results to join.
    if (cal->IsDeleted())
        return true;
    // Each chromatogram's results of this calibration are replaced; its
    // results of other calibrations stay.
    return Transaction(
        [&](ZrDBTransaction& t) {
            // Delete comes before insert so that a recalculated chromatogram does not end up with
            // two sets of rows. Unknown entries belong to the calibration as a whole, so they get
            // no compound key and a retention time of 0.
            for (IC_CalibrateData_Chrom* e : chroms)
                if (!DeleteEntry(t, cal->m_guid, e->m_guid, kUnknown)
                    || !AddEntry(t, cal->m_guid, "", e, kUnknown, 0.0))
                    return false;
            return true;
        },
        "保存未知样计算结果成功", "保存未知样计算结果失败");
}

// Changes the row only. A calibration object in memory keeps its m_name, and its next
// SaveCalibrate writes that name over this one.
bool ZrDBTool::UpdateCalibrateName(const std::string& guid, const std::string& name)
{
    // A new calibration is named before its first save inserts the row.
    return WriteRow("update tb_calibrate set Name = ? where Guid = ?", {name, guid},
                    "更新tb_calibrate Name成功", "更新tb_calibrate Name失败", true);
}

// Returns false for a GUID that has no calibration, as well as for a failed statement.
bool ZrDBTool::DelCalibrate(const std::string& guid)
{
    // The row and every child row go together, or nothing does.
    bool found = false;
    const bool ok = Transaction(
        [&](ZrDBTransaction& t) {
            std::vector<ZrQueryResult> rows;
            if (!t.Query("select ID from tb_calibrate where Guid = ?", {guid}, rows))
                return false;
            found = !rows.empty();
            // Returning false here ends the transaction as failed, so a delete that matched no
            // calibration is not reported as a success.
            if (!found)
                return false;
            // Unlike SaveCalibrate, this also clears the two tables of unknown results, since no
            // calibration remains for them to belong to. The main row goes last.
            for (const char* table :
                 {"tb_calibrateCompoundInfoQuantify", "tb_calibrateCompoundInfo", kStandard.chroms,
                  kStandard.peaks, kUnknown.chroms, kUnknown.peaks})
                if (!t.Do(std::string("delete from ") + table + " where CalibrateGuid = ?", {guid},
                          "删除校准方法子表成功", "删除校准方法子表失败"))
                    return false;
            return t.Do("delete from tb_calibrate where Guid = ?", {guid}, "删除校准方法成功",
                        "删除校准方法失败");
        },
        "删除校准方法成功", "删除校准方法失败");
    // When the row was found and a later delete failed, found is true and this message is left
    // out.
    if (!ok && !found)
        ZRLOG(ZrDBTool, kCalibrateModule, WARNING) << "删除校准方法失败: no calibration " << guid;
    return ok;
}

// Appends to the list without clearing it, newest ID first. The results of the two child loads are
// not checked, so true means that the calibration rows themselves were read.
bool ZrDBTool::GetCalibrates(std::vector<IC_CalibrateData*>& out)
{
    std::vector<ZrQueryResult> rows;
    if (!Query("select * from tb_calibrate order by ID desc", {}, rows))
        return false;
    for (const ZrQueryResult& r : rows) {
        auto* cal = new IC_CalibrateData;
        cal->m_id = r.GetValue_Int("ID");
        cal->m_name = r.GetValue("Name");
        cal->m_guid = r.GetValue("Guid");
        cal->BCalculate = r.GetValue_Int("BCalculate") != 0;
        cal->ChromGuid = r.GetValue("ChromGuid");
        cal->CreateTime = Wide(r.GetValue("CreateTime"));
        out.push_back(cal);
        // Both child loads search by cal->m_guid, so they must come after the fields above are
        // set.
        GetUnknowChroms(cal);
        GetCalibrateCompounds(cal);
    }
    return true;
}

// Loads the compounds with one query and then runs two more for each, so ten compounds take 21
// queries. Compounds with equal retention times are ordered by ID, which keeps their order steady
// between loads.
bool ZrDBTool::GetCalibrateCompounds(IC_CalibrateData* cal)
{
    std::vector<ZrQueryResult> rows;
    if (!Query("select * from tb_calibrateCompoundInfo where CalibrateGuid = ? "
               "order by RetainTime, ID",
               {cal->m_guid}, rows))
        return false;
    for (const ZrQueryResult& r : rows) {
        auto* c = new ZrCompoundInfo;
        c->m_guid = r.GetValue("CompoundGuid");
        c->m_name = r.GetValue("Name");
        c->RetainTime = CalibReadDouble(r, "RetainTime");
        c->Area = CalibReadDouble(r, "Area");
        c->Height = CalibReadDouble(r, "Height");
        c->TargetType = r.GetValue_Int("TargetType");
        c->ISTDGroupID = r.GetValue_Int("ISTDGroupID");
        c->k = CalibReadDouble(r, "k");
        c->b = CalibReadDouble(r, "b");
        c->r = CalibReadDouble(r, "r");
        c->k2 = CalibReadDouble(r, "k2");
        c->k3 = CalibReadDouble(r, "k3");
        c->Concents = ReadConcents(r.GetValue("Concents"));
        // The compound is handed to the calibration first and completed afterwards through the
        // same pointer. Its m_guid must already be set, because both loads below look it up by
        // that key.
        cal->AddCompound(c);
        GetCompoundChroms(cal->m_guid, c);
        GetCompoundQuantify(cal->m_guid, c);
    }
    return true;
}

// Uses the first matching row. With no row the settings keep the values they had before the call,
// and the result is still true; false means only that the query failed.
bool ZrDBTool::GetCompoundQuantify(const std::string& calGuid, ZrCompoundInfo* compound)
{
    std::vector<ZrQueryResult> rows;
    if (!Query("select * from tb_calibrateCompoundInfoQuantify where CalibrateGuid = ? and "
               "CompoundGuid = ?",
               {calGuid, compound->m_guid}, rows))
        return false;
    if (!rows.empty())
        ReadQuantitativeInfo(rows.front(), compound->GetQuantitativeInfo());
    return true;
}

// The join compares all three GUIDs because one chromatogram can be a standard for several
// compounds. Without CompoundGuid in it, each compound would also pick up the records of the
// others. Entries come back by level, then by sample name.
bool ZrDBTool::GetCompoundChroms(const std::string& calGuid, ZrCompoundInfo* compound)
{
    std::vector<ZrQueryResult> rows;
    if (!Query("select c.*, p.ID as PeakID, p.RetainTime as RetainTimePeak, p.Name, p.Type, "
               "p.Level, p.Area, p.Height, p.X, p.Y, p.XUnit, p.YUnit, p.ResponseFactor, "
               "p.CorrectFactor, p.bCalc, p.ResponseBase, p.TargetType, p.ISTDVol, p.ForceName "
               "from tb_calibratechrom c left join tb_calibratechrompeak p on "
               "p.ChromGuid = c.ChromGuid and p.CalibrateGuid = c.CalibrateGuid and "
               "p.CompoundGuid = c.CompoundGuid where c.CalibrateGuid = ? and c.CompoundGuid = ? "
               "order by c.CalibrateLevel, c.SampleName, c.ID, p.ID",
               {calGuid, compound->m_guid}, rows))
        return false;
    // A list of its own keeps the grouping within this compound, and the finished entries are then
    // passed on in query order.
    std::vector<IC_CalibrateData_Chrom*> list;
    ReadCalibrateChroms(rows, list);
    for (IC_CalibrateData_Chrom* e : list)
        compound->AddChrom(e);
    return true;
}

namespace {

// The unknown entries of a calibration with their records.
const std::string kUnknownSql =
    "select c.*, p.ID as PeakID, p.RetainTime as RetainTimePeak, p.Name, p.Type, "
    "p.Level, p.Area, p.Height, p.X, p.Y, p.XUnit, p.YUnit, p.ResponseFactor, "
    "p.CorrectFactor, p.bCalc, p.ResponseBase, p.TargetType, p.ISTDVol, p.ForceName "
    "from tb_calibratechromUnknow c left join tb_calibratechrompeakUnknow p on "
    "p.ChromGuid = c.ChromGuid and p.CalibrateGuid = c.CalibrateGuid "
    "where c.CalibrateGuid = ?";
// Kept apart from the select so that GetUnknowChrom can add its chromatogram condition between the
// where clause and the ordering.
const char* const kUnknownOrder = " order by c.CalibrateLevel, c.ID, p.ID";

}  // namespace

// Reads the unknown results of the whole calibration into the calibration's own list. Existing
// entries are not cleared, so a second call on the same object would add the records again.
bool ZrDBTool::GetUnknowChroms(IC_CalibrateData* cal)
{
    std::vector<ZrQueryResult> rows;
    if (!Query(kUnknownSql + kUnknownOrder, {cal->m_guid}, rows))
        return false;
    // Taken only after the query, so other users of the calibration do not wait on the database.
    // It guards the list while entries are added.
    std::lock_guard guard(cal->GetLock());
    ReadCalibrateChroms(rows, cal->GetCaribrateChromsUnknow());
    return true;
}

// Reads the results of a single chromatogram into the caller's list and leaves the calibration's
// own list untouched; cal supplies only its GUID. If nothing is stored, the result is true and out
// stays as it was.
bool ZrDBTool::GetUnknowChrom(IC_CalibrateData* cal, const std::string& chromGuid,
                              std::vector<IC_CalibrateData_Chrom*>& out)
{
    std::vector<ZrQueryResult> rows;
    if (!Query(kUnknownSql + " and c.ChromGuid = ?" + kUnknownOrder, {cal->m_guid, chromGuid}, rows))
        return false;
    ReadCalibrateChroms(rows, out);
    return true;
}
