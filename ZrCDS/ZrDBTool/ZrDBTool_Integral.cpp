// Integration-method tables: the library of named methods (tb_integralinfo,
// tb_integralop) and each chromatogram's own method (tb_chromintegralNew,
// tb_chromintegralop). Every parameter is stored and read back, the
// rising-trend count and each operation's value and GUID included.
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralOp.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrTool/ZrTool/ZrLog.h"

namespace {

const char* const kModule = "ZrDBTool";
// Both aliases point at static members of ZrDBTool, so the free helpers below can call them
// without an object.
const auto Fixed = &ZrDBTool::Fixed;
const auto ReadDouble = &ZrDBTool::ReadDouble;

// Thirteen columns shared by tb_integralop and tb_chromintegralop. OpRow builds its values in this
// same order and StoredChromIntegralIs hands the list to SameRows, so a column added or moved here
// has to be added or moved at the same place in OpRow.
const char* const kOpColumns =
    "IntegralGuid, Guid, Name, OpType, StartOpX, StartOpY, StartOpIndex, EndOpX, EndOpY, "
    "EndOpIndex, Value, ChromGuid, SortIndex";

// One row shape serves both kinds of operation: InsertIntegral passes an empty chromGuid,
// ChromOpRows the chromatogram's. The sort index is the operation's place in the list at the time
// of writing, counted by the caller from 0; the operation's own SortIndex field is not consulted.
ZrDBParams OpRow(const std::string& integralGuid, const std::string& chromGuid, ZrIntegralOp* op,
                 int sortIndex)
{
    const ZrFPoint& a = op->GetPointA();
    const ZrFPoint& b = op->GetPointB();
    return {integralGuid, op->m_guid,        op->m_name,   static_cast<int>(op->GetType()),
            Fixed(a.x, 6), Fixed(a.y, 6),    a.index,      Fixed(b.x, 6),
            Fixed(b.y, 6), b.index,          Fixed(op->GetValue(), 6), chromGuid,
            sortIndex};
}

// Nine values in the order Name, Width, Slope, Drift, TDBL, MinHeight, MinArea, RisingTrend,
// baselinechromguid. The method's GUID is left out so that callers can put it in front, after the
// chromatogram's GUID where the table has one. The inserts, the updates and the comparison in
// StoredChromIntegralIs depend on this order.
ZrDBParams InfoValues(IntegralInfo* info)
{
    return {info->m_name,         Fixed(info->Width, 6),     Fixed(info->Slope, 6),
            Fixed(info->Drift, 6), Fixed(info->TDBL, 6),     Fixed(info->MinHeight, 6),
            Fixed(info->MinArea, 6), info->RisingTrend,      info->baselinechromguid};
}

// Overwrites info in place from one method row, its id and GUID included. The operation list is
// not touched here; ReadIntegralOps fills it from a second query.
void ReadIntegralInfo(const ZrQueryResult& r, IntegralInfo* info)
{
    info->m_id = r.GetValue_Int("ID");
    info->m_name = r.GetValue("Name");
    info->m_guid = r.GetValue("Guid");
    info->Width = ReadDouble(r, "Width");
    info->Slope = ReadDouble(r, "Slope");
    info->Drift = ReadDouble(r, "Drift");
    info->TDBL = ReadDouble(r, "TDBL");
    info->MinHeight = ReadDouble(r, "MinHeight");
    info->MinArea = ReadDouble(r, "MinArea");
    info->RisingTrend = r.GetValue_Int("RisingTrend");
    info->ChromGuid = r.GetValue("ChromGuid");
    info->baselinechromguid = r.GetValue("baselinechromguid");
}

// Appends to whatever list info already has, so a caller that refills an info in use must clear it
// first, as GetChromIntegral does. Rows have to arrive sorted, because the list order is what
// turns into SortIndex at the next save.
void ReadIntegralOps(const std::vector<ZrQueryResult>& rows, IntegralInfo* info)
{
    for (const ZrQueryResult& r : rows) {
        auto* op = new ZrIntegralOp(ReadDouble(r, "Value"),
                                    static_cast<ChromOpType>(r.GetValue_Int("OpType")));
        op->SetPointA(ZrFPoint(r.GetValue_Int("StartOpIndex"), ReadDouble(r, "StartOpX"),
                               ReadDouble(r, "StartOpY"), ZrFPoint::None));
        op->SetPointB(ZrFPoint(r.GetValue_Int("EndOpIndex"), ReadDouble(r, "EndOpX"),
                               ReadDouble(r, "EndOpY"), ZrFPoint::None));
        op->m_id = r.GetValue_Int("ID");
        op->m_name = r.GetValue("Name");
        op->m_guid = r.GetValue("Guid");
        op->SortIndex = r.GetValue_Int("SortIndex");
        info->GetOps().push_back(op);
    }
}

// The library method's row and operations (new ids given on success).
bool InsertIntegral(ZrDBTransaction& t, IntegralInfo* info, int& id)
{
    // The GUID plus the nine InfoValues make ten values for the ten question marks. ID is passed
    // as 0, and the row's id is taken from what Insert returns.
    ZrDBParams row = {info->m_guid};
    const ZrDBParams values = InfoValues(info);
    row.insert(row.end(), values.begin(), values.end());
    id = t.Insert("insert into tb_integralinfo(ID, Guid, Name, Width, Slope, Drift, TDBL, "
                  "MinHeight, MinArea, RisingTrend, baselinechromguid) "
                  "values(0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  row, "插入tb_integralinfo成功", "插入tb_integralinfo失败");
    // A negative id means the insert failed. Returning false here ends the transaction's work
    // before operations are written for a method without a row.
    if (id < 0)
        return false;
    std::vector<ZrDBParams> ops;
    // Numbering restarts at 0 on each save, so three operations get 0, 1 and 2 whatever their
    // SortIndex was when they were read.
    int sort = 0;
    for (ZrIntegralOp* op : info->GetOps())
        ops.push_back(OpRow(info->m_guid, "", op, sort++));
    return t.BatchInsert("tb_integralop", kOpColumns, ops);
}

// The chromatogram method's row: its GUID, then its values.
ZrDBParams ChromMethodRow(IntegralInfo* info)
{
    ZrDBParams row = {info->m_guid};
    const ZrDBParams values = InfoValues(info);
    row.insert(row.end(), values.begin(), values.end());
    return row;
}

// The chromatogram method's operations in list order.
std::vector<ZrDBParams> ChromOpRows(const std::string& chromGuid, IntegralInfo* info)
{
    std::vector<ZrDBParams> ops;
    int sort = 0;
    for (ZrIntegralOp* op : info->GetOps())
        ops.push_back(OpRow(info->m_guid, chromGuid, op, sort++));
    return ops;
}

// The chromatogram method's operations, replaced in list order.
bool ReplaceChromOps(ZrDBTransaction& t, const std::string& chromGuid, IntegralInfo* info)
{
    // The delete goes by ChromGuid alone, not by method GUID, so operations stored under a former
    // method of this chromatogram go as well. It has to run in the caller's transaction: otherwise
    // a failed insert would leave the method with no operations.
    if (!t.Do("delete from tb_chromintegralop where ChromGuid = ?", {chromGuid},
              "清空tb_chromintegralop 成功", "清空tb_chromintegralop 失败"))
        return false;
    return t.BatchInsert("tb_chromintegralop", kOpColumns, ChromOpRows(chromGuid, info));
}

}  // namespace

// Appends newly allocated methods to out, highest ID first, with one further query per method for
// its operations. When one of those queries fails the result is false, and the methods finished
// before it are still in out for the caller to deal with.
bool ZrDBTool::GetIntegrals(std::vector<IntegralInfo*>& out)
{
    std::vector<ZrQueryResult> rows;
    if (!Query("select * from tb_integralinfo order by ID desc", {}, rows))
        return false;
    for (const ZrQueryResult& r : rows) {
        auto* info = new IntegralInfo;
        ReadIntegralInfo(r, info);
        std::vector<ZrQueryResult> ops;
        const std::string sql =
            "select * from tb_integralop where IntegralGuid = ? order by SortIndex, ID";
        if (!Query(sql, {info->m_guid}, ops)) {
            ZRLOG(ZrDBTool, kModule, WARNING) << "获取积分表失败" << sql;
            // This info has not reached out yet and has no operations, so it is deleted here.
            delete info;
            return false;
        }
        ReadIntegralOps(ops, info);
        out.push_back(info);
    }
    return true;
}

// The new id is held in a local and given to info after the transaction has succeeded, so a failed
// save leaves m_id as it was.
bool ZrDBTool::AddIntegral(IntegralInfo* info)
{
    int id = -1;
    if (!Transaction([&](ZrDBTransaction& t) { return InsertIntegral(t, info, id); },
                     "保存积分方法成功", "保存积分方法失败"))
        return false;
    info->m_id = id;
    return true;
}

// Replaces rather than edits: the operations and the head row are deleted by GUID and written anew
// in one transaction. The GUID stays, but the row id is a new one, which is why m_id is set again
// at the end.
bool ZrDBTool::UpdateIntegral(IntegralInfo* info)
{
    int id = -1;
    if (!Transaction(
            [&](ZrDBTransaction& t) {
                return t.Do("delete from tb_integralop where IntegralGuid = ?", {info->m_guid},
                            "删除tb_integralop成功", "删除tb_integralop失败")
                    && t.Do("delete from tb_integralinfo where Guid = ?", {info->m_guid},
                            "删除tb_integralinfo成功", "删除tb_integralinfo失败")
                    && InsertIntegral(t, info, id);
            },
            "更新积分方法成功", "更新积分方法失败"))
        return false;
    info->m_id = id;
    return true;
}

// The operations carry the method's GUID as IntegralGuid, the head row as Guid. Methods held by
// chromatograms live in other tables and are not affected.
bool ZrDBTool::DelIntegral(const std::string& guid)
{
    return Transaction(
        [&](ZrDBTransaction& t) {
            return t.Do("delete from tb_integralop where IntegralGuid = ?", {guid},
                        "删除tb_integralop成功", "删除tb_integralop失败")
                && t.Do("delete from tb_integralinfo where Guid = ?", {guid},
                        "删除tb_integralinfo成功", "删除tb_integralinfo失败");
        },
        "删除积分方法成功", "删除积分方法失败");
}

bool ZrDBTool::UpdateIntegralName(const std::string& guid, const std::string& name)
{
    return WriteRow("update tb_integralinfo set Name = ? where Guid = ?", {name, guid},
                    "更新integralName成功", "更新integralName失败");
}

// A chromatogram without a stored method is no error: the result is true and its info stays as it
// was. False means that a query failed.
bool ZrDBTool::GetChromIntegral(IC_Chromatogram* chrom)
{
    std::vector<ZrQueryResult> rows;
    const std::string sql = "select * from tb_chromintegralNew where ChromGuid = ?";
    if (!Query(sql, {chrom->m_guid}, rows)) {
        ZRLOG(ZrDBTool, kModule, WARNING) << "获取积分参数失败" << sql;
        return false;
    }
    IntegralInfo* info = chrom->GetIntegral();
    if (rows.empty() || info == nullptr)
        return true;
    // Both queries finish before info is changed, so a failure leaves the method in memory whole.
    // Filtering by the stored method's GUID keeps out operations that belong to another method of
    // the same chromatogram.
    std::vector<ZrQueryResult> ops;
    const std::string opSql = "select * from tb_chromintegralop where ChromGuid = ? and "
                              "IntegralGuid = ? order by SortIndex, ID";
    if (!Query(opSql, {chrom->m_guid, rows.front().GetValue("Guid")}, ops)) {
        ZRLOG(ZrDBTool, kModule, WARNING) << "获取积分表失败" << opSql;
        return false;
    }
    ReadIntegralInfo(rows.front(), info);
    // ReadIntegralOps appends, so without this clearing a second load would double the list.
    info->ClearIntegralOps();
    ReadIntegralOps(ops, info);
    return true;
}

// Marks the chromatogram as integrated and, for a method that has no row id yet, stores the method
// with its operations, in a single transaction.
bool ZrDBTool::AddChromIntegral(const std::string& chromGuid, IntegralInfo* info)
{
    int id = -1;
    const bool ok = Transaction(
        [&](ZrDBTransaction& t) {
            std::string code;
            bool intact = true;
            // The lambda sets m_integrated before the check code is taken, so the code belongs to
            // the row as it will be. The same update writes flag and code, which keeps the two in
            // step.
            if (!RowCheckCode(t, chromGuid, [](IC_Chromatogram& r) { r.m_integrated = true; }, code,
                              intact)
                || !t.Do("update tb_chromatogram set BIntegral = 1, CheckCode = ? where Guid = ?",
                         {code, chromGuid}, "更新谱图是否积分标志成功", "更新谱图是否积分标志失败"))
                return false;
            // A positive id is taken as a method that already has its row. The flag and check code
            // are then the whole of the work, and changes to the method go through
            // UpdateChromIntegral.
            if (info->m_id > 0)
                return true;
            ZrDBParams row = {chromGuid, info->m_guid};
            const ZrDBParams values = InfoValues(info);
            row.insert(row.end(), values.begin(), values.end());
            id = t.Insert("insert into tb_chromintegralNew(ID, ChromGuid, Guid, Name, Width, Slope, "
                          "Drift, TDBL, MinHeight, MinArea, RisingTrend, baselinechromguid) "
                          "values(0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          row, "插入tb_integralinfo成功", "插入tb_integralinfo失败");
            return id >= 0 && ReplaceChromOps(t, chromGuid, info);
        },
        "保存谱图积分方法成功", "保存谱图积分方法失败");
    // id is still -1 when the method was not inserted, so an id that info already had is kept.
    if (ok && id >= 0)
        info->m_id = id;
    return ok;
}

// Expects the chromatogram's method row to exist. The parameters are the method GUID, the nine
// values and last the chromatogram's GUID for the where clause: eleven in the order of the
// question marks.
bool ZrDBTool::UpdateChromIntegral(const std::string& chromGuid, IntegralInfo* info)
{
    ZrDBParams params = {info->m_guid};
    const ZrDBParams values = InfoValues(info);
    params.insert(params.end(), values.begin(), values.end());
    params.push_back(chromGuid);
    return Transaction(
        [&](ZrDBTransaction& t) {
            std::vector<ZrQueryResult> rows;
            // Looking the row up first turns a missing method into a logged failure before the
            // operations are replaced, so no operations are stored without a method row.
            if (!t.Query("select ID from tb_chromintegralNew where ChromGuid = ?", {chromGuid}, rows))
                return false;
            if (rows.empty()) {
                ZRLOG(ZrDBTool, kModule, WARNING)
                    << "更新tb_chromintegralNew 失败: no method of " << chromGuid;
                return false;
            }
            return t.Do("update tb_chromintegralNew set Guid = ?, Name = ?, Width = ?, Slope = ?, "
                        "Drift = ?, TDBL = ?, MinHeight = ?, MinArea = ?, RisingTrend = ?, "
                        "baselinechromguid = ? where ChromGuid = ?",
                        params, "更新tb_chromintegralNew 成功", "更新tb_chromintegralNew 失败")
                && ReplaceChromOps(t, chromGuid, info);
        },
        "保存谱图积分方法成功", "保存谱图积分方法失败");
}

// Inserts or updates, whichever the chromatogram needs, as a part of the caller's transaction. The
// row id comes back in id; info's own m_id is not set here, so that is left to the caller.
bool ZrDBTool::WriteChromIntegral(ZrDBTransaction& t, const std::string& chromGuid, IntegralInfo* info, int& id)
{
    std::vector<ZrQueryResult> rows;
    if (!t.Query("select ID from tb_chromintegralNew where ChromGuid = ?", {chromGuid}, rows))
        return false;
    ZrDBParams values = ChromMethodRow(info);
    if (rows.empty()) {
        // The insert names ChromGuid before the ten method values, while the update below needs it
        // after them for its where clause. Hence the front here and push_back there.
        values.insert(values.begin(), chromGuid);
        id = t.Insert("insert into tb_chromintegralNew(ID, ChromGuid, Guid, Name, Width, Slope, "
                      "Drift, TDBL, MinHeight, MinArea, RisingTrend, baselinechromguid) "
                      "values(0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      values, "插入tb_integralinfo成功", "插入tb_integralinfo失败");
        if (id < 0)
            return false;
    } else {
        id = rows.front().GetValue_Int("ID");
        values.push_back(chromGuid);
        if (!t.Do("update tb_chromintegralNew set Guid = ?, Name = ?, Width = ?, Slope = ?, Drift = ?, "
                  "TDBL = ?, MinHeight = ?, MinArea = ?, RisingTrend = ?, baselinechromguid = ? "
                  "where ChromGuid = ?",
                  values, "更新tb_chromintegralNew 成功", "更新tb_chromintegralNew 失败"))
            return false;
    }
    return ReplaceChromOps(t, chromGuid, info);
}

// The return value says whether the queries worked; the answer lies in stored and same. With no
// stored row, stored and same are both false and the result is still true.
bool ZrDBTool::StoredChromIntegralIs(ZrDBTransaction& t, const std::string& chromGuid, IntegralInfo* info,
                                     bool& stored, bool& same)
{
    std::vector<ZrQueryResult> rows;
    if (!t.Query("select * from tb_chromintegralNew where ChromGuid = ?", {chromGuid}, rows))
        return false;
    stored = !rows.empty();
    same = false;
    if (!stored)
        return true;
    std::vector<ZrQueryResult> ops;
    if (!t.Query("select * from tb_chromintegralop where ChromGuid = ? and IntegralGuid = ? order by SortIndex, ID",
                 {chromGuid, rows.front().GetValue("Guid")}, ops))
        return false;
    // The expected rows come from the same builders that the writes use, so info is compared in
    // the form in which it would be stored. The method row, GUID included, is compared first, and
    // the operations when it matches.
    same = SameRows({rows.front()},
                    "Guid, Name, Width, Slope, Drift, TDBL, MinHeight, MinArea, RisingTrend, baselinechromguid",
                    {ChromMethodRow(info)})
        && SameRows(ops, kOpColumns, ChromOpRows(chromGuid, info));
    return true;
}

// Changes one column of the stored method. An IntegralInfo already in memory keeps its old
// baselinechromguid until it is read again.
bool ZrDBTool::UpdateBaseLine(const std::string& chromGuid, const std::string& baselineGuid)
{
    return WriteRow("update tb_chromintegralNew set baselinechromguid = ? where ChromGuid = ?",
                    {baselineGuid, chromGuid}, "update tb_chromintegralNew成功",
                    "update tb_chromintegralNew失败");
}
