// System-suitability tables: tests, their chromatograms with the
// calibration each is evaluated with, and their per-compound results.
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

#include "ZrCDS/Calibration/ZrSST.h"
#include "ZrTool/ZrTool/ZrLog.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Moves suitability tests between ZrSST objects and the tables tb_SST, tb_SSTchroms and
// tb_SSTresult, whose rows are tied together by the test's guid. AddSST stores a test and replaces
// its child rows in one transaction, and DelSST removes all three parts the same way. The two
// update methods change result rows in place, found by test guid plus compound name. GetSSTs
// rebuilds each test from its own row and then fills it through GetSSTChroms and GetSSTResults,
// which need m_guid to be set first.
const auto SstReadDouble = &ZrDBTool::ReadDouble;

std::string SstSix(double value)
{
    return ZrDBTool::Fixed(value, 6);
}

// The order of these eight values must match the column lists in AddSST and UpdateSSTResult,
// because the placeholders are bound by position.
ZrDBParams Statistics(const ZrSSTResult* r)
{
    return {SstSix(r->AvgRetainTime), SstSix(r->RSDRetainTime), SstSix(r->AvgArea), SstSix(r->RSDArea),
            SstSix(r->AvgHeight),     SstSix(r->RSDHeight),     SstSix(r->AvgConcent), SstSix(r->RSDConcent)};
}

}  // namespace

bool ZrDBTool::AddSST(ZrSST* sst)
{
    std::vector<ZrDBParams> chromRows;
    for (const auto& [chromGuid, calGuid] : sst->GetChromCalibrate())
        chromRows.push_back({sst->m_guid, chromGuid, calGuid});
    std::vector<ZrSSTResult*> results;
    sst->GetSSTResults(results);
    std::vector<ZrDBParams> resultRows;
    for (const ZrSSTResult* r : results) {
        // Twelve values per row: three identifying fields, the eight statistics and the flag, in
        // the order of the column list given to BatchInsert below.
        ZrDBParams row = {sst->m_guid, r->CompoundName, r->GetGuids()};
        const ZrDBParams stats = Statistics(r);
        row.insert(row.end(), stats.begin(), stats.end());
        // Any nonzero flag is stored as 1, the one value GetSSTResults reads back as set.
        row.push_back(r->IsCalc != 0 ? 1 : 0);
        resultRows.push_back(std::move(row));
    }
    // Kept outside the lambda so that m_id changes only after the whole transaction has succeeded;
    // a failed save leaves the object still marked as new.
    int newId = -1;
    // The test's row, chromatograms and results are stored together or not.
    const bool ok = Transaction(
        [&](ZrDBTransaction& t) {
            // A negative m_id marks a test without a row yet. For a test that has one, the stored
            // name and creation time stay as they are and only the child rows are replaced.
            if (sst->m_id < 0) {
                newId = t.Insert("insert into tb_SST(ID, Guid, Name, CreateTime) values(0, ?, ?, ?)",
                                 {sst->m_guid, sst->m_name,
                                  QString::fromStdWString(sst->CreateTime).toStdString()},
                                 "插入tb_SST成功", "插入tb_SST失败");
                if (newId < 0)
                    return false;
            }
            // Deleting before inserting makes a repeated save replace the child rows instead of
            // adding to them. The && chain stops at the first failing step and hands false to
            // Transaction.
            return t.Do("delete from tb_SSTchroms where SSTGuid = ?", {sst->m_guid},
                        "删除tb_SSTchroms成功", "删除tb_SSTchroms失败")
                && t.BatchInsert("tb_SSTchroms", "SSTGuid, ChromGuid, CalibrateGuid", chromRows)
                && t.Do("delete from tb_SSTresult where SSTGuid = ?", {sst->m_guid},
                        "删除tb_SSTresult成功", "删除tb_SSTresult失败")
                && t.BatchInsert("tb_SSTresult",
                                 "SSTGuid, CompoundName, ChromGuids, AvgRetainTime, RSDRetainTime, "
                                 "AvgArea, RSDArea, AvgHeight, RSDHeight, AvgConcent, RSDConcent, "
                                 "IsCalc",
                                 resultRows);
        },
        "保存SST成功", "保存SST失败");
    if (ok && newId >= 0)
        sst->m_id = newId;
    return ok;
}

bool ZrDBTool::UpdateSSTCompoundCalc(const std::string& sstGuid, const std::string& compoundName,
                                     bool calc)
{
    return WriteRow("update tb_SSTresult set IsCalc = ? where SSTGuid = ? and CompoundName = ?",
                    {calc ? 1 : 0, sstGuid, compoundName}, "更新tb_SSTresult计算标志成功",
                    "更新tb_SSTresult 计算标志失败");
}

bool ZrDBTool::UpdateSSTResult(const std::string& sstGuid, ZrSSTResult* result)
{
    // Binding order follows the statement: the guids, eight statistics, then the two keys of the
    // where clause, eleven values in all. IsCalc is set to 1 by the SQL itself, whatever the
    // object holds.
    ZrDBParams params = {result->GetGuids()};
    const ZrDBParams stats = Statistics(result);
    params.insert(params.end(), stats.begin(), stats.end());
    params.push_back(sstGuid);
    params.push_back(result->CompoundName);
    return WriteRow("update tb_SSTresult set IsCalc = 1, ChromGuids = ?, AvgRetainTime = ?, "
                    "RSDRetainTime = ?, AvgArea = ?, RSDArea = ?, AvgHeight = ?, RSDHeight = ?, "
                    "AvgConcent = ?, RSDConcent = ? where SSTGuid = ? and CompoundName = ?",
                    params, "更新tb_SSTresult 成功", "更新tb_SSTresult 失败");
}

bool ZrDBTool::DelSST(ZrSST* sst)
{
    return Transaction(
        [&](ZrDBTransaction& t) {
            // Looks the test up first, so that deleting an unknown guid is reported as a failure
            // rather than passing as a delete of zero rows.
            std::vector<ZrQueryResult> rows;
            if (!t.Query("select ID from tb_SST where Guid = ?", {sst->m_guid}, rows))
                return false;
            if (rows.empty()) {
                ZRLOG(ZrDBTool, "ZrDBTool", WARNING) << "删除tb_sst失败: no test " << sst->m_guid;
                return false;
            }
            // Child rows go before the tb_SST row they refer to.
            return t.Do("delete from tb_SSTresult where SSTGuid = ?", {sst->m_guid},
                        "删除tb_SSTresult成功", "删除tb_SSTresult失败")
                && t.Do("delete from tb_SSTchroms where SSTGuid = ?", {sst->m_guid},
                        "删除tb_SSTchroms成功", "删除tb_SSTchroms失败")
                && t.Do("delete from tb_SST where Guid = ?", {sst->m_guid}, "删除tb_sst成功",
                        "删除tb_sst失败");
        },
        "删除SST成功", "删除SST失败");
}

bool ZrDBTool::GetSSTs(std::vector<ZrSST*>& ssts)
{
    std::vector<ZrQueryResult> rows;
    if (!Query("select * from tb_SST order by ID", {}, rows))
        return false;
    for (const ZrQueryResult& r : rows) {
        // The caller receives raw pointers appended to whatever ssts already holds; nothing here
        // frees them.
        auto* sst = new ZrSST;
        sst->m_id = r.GetValue_Int("ID");
        sst->m_name = r.GetValue("Name");
        sst->m_guid = r.GetValue("Guid");
        sst->CreateTime = QString::fromStdString(r.GetValue("CreateTime")).toStdWString();
        GetSSTChroms(sst);
        GetSSTResults(sst);
        ssts.push_back(sst);
    }
    return true;
}

bool ZrDBTool::GetSSTChroms(ZrSST* sst)
{
    std::vector<ZrQueryResult> rows;
    if (!Query("select * from tb_SSTchroms where SSTGuid = ?", {sst->m_guid}, rows))
        return false;
    // Keyed by chromatogram, so if two rows name the same ChromGuid the later one read decides the
    // calibration.
    for (const ZrQueryResult& r : rows)
        sst->GetChromCalibrate()[r.GetValue("ChromGuid")] = r.GetValue("CalibrateGuid");
    return true;
}

bool ZrDBTool::GetSSTResults(ZrSST* sst)
{
    std::vector<ZrQueryResult> rows;
    if (!Query("select * from tb_SSTresult where SSTGuid = ? order by ID", {sst->m_guid}, rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        auto* r = new ZrSSTResult;
        r->CompoundName = row.GetValue("CompoundName");
        const std::string guids = row.GetValue("ChromGuids");
        // SetGuids is called only when there is text to hand over.
        if (!guids.empty())
            r->SetGuids(guids);
        r->AvgRetainTime = SstReadDouble(row, "AvgRetainTime");
        r->RSDRetainTime = SstReadDouble(row, "RSDRetainTime");
        r->AvgArea = SstReadDouble(row, "AvgArea");
        r->RSDArea = SstReadDouble(row, "RSDArea");
        r->AvgHeight = SstReadDouble(row, "AvgHeight");
        r->RSDHeight = SstReadDouble(row, "RSDHeight");
        r->AvgConcent = SstReadDouble(row, "AvgConcent");
        r->RSDConcent = SstReadDouble(row, "RSDConcent");
        // Anything but a stored 1 loads as 0.
        r->IsCalc = row.GetValue_Int("IsCalc") == 1 ? 1 : 0;
        sst->AddResult(r);
    }
    return true;
}
