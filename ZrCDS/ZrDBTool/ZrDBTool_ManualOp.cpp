// Manual integration operations: the operations in force, the log of every
// step and the shapes each operation replaced and built.
#include "ZrCDS/ZrDBTool/ZrDBTool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ZrCDS/ZrChromatogram/IC_ChromOp.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrTool.h"

namespace {

const char* const kOpModule = "ZrDBTool";

// Reals are stored with six decimals.
double Six(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", value);
    return std::strtod(buf, nullptr);
}

// Text that holds no number gives 0.0, as strtod does, which AddPointIfStored then takes as part
// of an absent point.
double ReadReal(const ZrQueryResult& row, const char* name)
{
    return std::strtod(row.GetValue(name).c_str(), nullptr);
}

// The limit counts wide characters before conversion, so the UTF-8 result may have more bytes than
// maxChars. Shorter text passes whole.
std::string Utf8(const std::wstring& text, size_t maxChars)
{
    return ZrTool::WideToUTF8(text.substr(0, maxChars).c_str());
}

std::wstring Wide(const std::string& text)
{
    // One wide character per byte plus one for the terminator. The buffer starts as all NUL, and
    // the text is then cut at the first NUL: for "ab" three characters are reserved and two are
    // kept.
    std::wstring out(text.size() + 1, L'\0');
    ZrTool::StringToWide(text.c_str(), out.data(), out.size());
    out.resize(out.find(L'\0'));
    return out;
}

// Used for both tb_ChromOp and tb_ChromOp_Log, so the two tables need the same thirteen columns.
// ManualOpRow must give its values in this order.
const char* const kManualOpColumns =
    "(ChromGuid, Guid, OpName, OpType, StartOpX, StartOpY, StartOpIndex, EndOpX, EndOpY, "
    "EndOpIndex, bValid, OpTime, DoFlag) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

ZrDBParams ManualOpRow(const std::string& chromGuid, IC_ChromOp* op, int doFlag)
{
    const ZrFPoint& a = op->GetPointA();
    const ZrFPoint& b = op->GetPointB();
    return {chromGuid,
            op->m_guid,
            op->m_name,
            static_cast<int>(op->GetType()),
            Six(a.x),
            Six(a.y),
            a.index,
            Six(b.x),
            Six(b.y),
            b.index,
            op->IsValid() ? 1 : 0,
            Utf8(op->GetOpTime(), 49),
            doFlag};
}

// A point the peak lacks is stored as zeros (and end type 0).
ZrFPoint PointOr0(ZrPeak* peak, ZrFPoint::Type type)
{
    ZrFPoint p;
    if (!peak->GetFPoint(type, p))
        return ZrFPoint(0, 0.0, 0.0, ZrFPoint::None);
    return p;
}

// Sixteen values in the order of the column list in AddOp. The apex x is stored twice, as
// RetainTime and as TopX. The end type is stored with the end point because GetEndPoint may give
// an End or a Valley, and GetOps needs to know which to rebuild.
ZrDBParams ShapePeakRow(const std::string& shapeGuid, ZrPeak* peak)
{
    const ZrFPoint s = PointOr0(peak, ZrFPoint::Start);
    const ZrFPoint t = PointOr0(peak, ZrFPoint::Apex);
    ZrFPoint e;
    if (!peak->GetEndPoint(e))
        e = ZrFPoint(0, 0.0, 0.0, ZrFPoint::None);
    return {shapeGuid,
            Six(t.x),
            peak->bNew ? 1 : 0,
            peak->bDel ? 1 : 0,
            peak->HorzType,
            peak->RidingType,
            Six(s.x),
            Six(s.y),
            s.index,
            Six(t.x),
            Six(t.y),
            t.index,
            Six(e.x),
            Six(e.y),
            e.index,
            static_cast<int>(e.type)};
}

// The reading side of PointOr0: index, x and y all zero stand for a point the peak did not have,
// and nothing is added. One value other than zero is enough to restore the point.
void AddPointIfStored(ZrPeak* peak, const ZrQueryResult& row, const char* index, const char* x,
                      const char* y, ZrFPoint::Type type)
{
    const ZrFPoint p(row.GetValue_Int(index), ReadReal(row, x), ReadReal(row, y), type);
    if (p.index != 0 || p.x != 0.0 || p.y != 0.0)
        peak->AddFPoint(p);
}

} // namespace

// Stores one step in three stages: the operation's row in tb_ChromOp, its shapes, then the log. A
// doFlag of 0 takes the operation out of force by deleting its row, any other value inserts it.
// The log gets a row in both cases. The result depends on the first and the last stage.
bool ZrDBTool::AddOp(const std::string& chromGuid, IC_ChromOp* op, int doFlag)
{
    if (op == nullptr)
        return false;
    const bool first =
        doFlag == 0
            ? Write("delete from tb_ChromOp where Guid = ?", {op->m_guid}, "插入操作命令成功",
                    "插入操作命令失败")
            : Write(std::string("insert into tb_ChromOp ") + kManualOpColumns,
                    ManualOpRow(chromGuid, op, doFlag), "插入操作命令成功", "插入操作命令失败");
    if (!first)
        return false;

    // The shapes of every step, replaced (0) then built (1). A failure
    // here is logged and leaves the step stored.
    std::vector<std::pair<ZrPeakShape*, int>> shapes;
    // Replaced shapes get the mark 0 and built ones 1, the value GetOps tests to choose between
    // m_old and m_new.
    for (ZrPeakShape* shape : op->m_old)
        shapes.emplace_back(shape, 0);
    for (ZrPeakShape* shape : op->m_new)
        shapes.emplace_back(shape, 1);
    if (!shapes.empty()) {
        Transaction(
            [&](ZrDBTransaction& t) {
                // Peak rows of all the shapes are gathered first and go in as one batch, tied to
                // their shape by its GUID.
                std::vector<ZrDBParams> peakRows;
                for (const auto& [shape, oldOrNew] : shapes) {
                    t.Do("insert into tb_chromopshape (ChromOpGuid, ShapeGuid, ShapeType, "
                         "HorzType, OldOrNew) values (?, ?, ?, ?, ?)",
                         {op->m_guid, shape->m_guid, shape->GetType(), shape->m_horzType,
                          oldOrNew},
                         "插入tb_chromopshape成功", "插入tb_chromopshape失败");
                    std::vector<ZrPeak*> peaks;
                    shape->GetPeaks(peaks);
                    for (ZrPeak* peak : peaks)
                        peakRows.push_back(ShapePeakRow(shape->m_guid, peak));
                }
                return t.BatchInsert("tb_chromopshapepeak",
                                     "ShapeGuid, RetainTime, bNew, bDel, HorzType, RidingType, "
                                     "StartX, StartY, StartIndex, TopX, TopY, TopIndex, EndX, "
                                     "EndY, EndIndex, EndPType",
                                     peakRows);
            },
            "插入tb_chromopshapepeak成功", "插入tb_chromopshapepeak失败");
    }

    return Write(std::string("insert into tb_ChromOp_Log ") + kManualOpColumns,
                 ManualOpRow(chromGuid, op, doFlag), "插入操作命令日志成功", "插入操作命令日志失败");
}

// Rebuilds an operation without its shapes; GetOps adds those. The type stored as a number selects
// the object CreateChromOp makes. When it makes none, op is null and the result is false.
bool ZrDBTool::ReadChromOp(const ZrQueryResult& row, IC_ChromOp*& op)
{
    const ZrFPoint a(row.GetValue_Int("StartOpIndex"), ReadReal(row, "StartOpX"),
                     ReadReal(row, "StartOpY"), ZrFPoint::None);
    const ZrFPoint b(row.GetValue_Int("EndOpIndex"), ReadReal(row, "EndOpX"),
                     ReadReal(row, "EndOpY"), ZrFPoint::None);
    op = IC_ChromOpMgr::CreateChromOp(static_cast<ChromOpType>(row.GetValue_Int("OpType")), a, b);
    if (op == nullptr)
        return false;
    op->m_guid = row.GetValue("Guid");
    op->SetValid(row.GetValue_Int("bValid") == 1);
    op->SetOpTime(Wide(row.GetValue("OpTime")));
    return true;
}

// Turns the flat join back into operations, shapes and peaks: each row carries one peak with its
// shape and operation repeated, and the GUIDs tell which objects exist already. The operations are
// appended to out.
bool ZrDBTool::GetOps(const std::string& chromGuid, std::vector<IC_ChromOp*>& out)
{
    // Steps store their shapes again each time; equal rows collapse. The
    // operations come in the order they were stored (ID), the peaks of a
    // shape in apex order; each peak keeps its own horizontal kind. An
    // operation without shapes, or a shape without peaks, is still loaded.
    const std::string sql =
        "select distinct op.ID, op.Guid, op.OpType, op.StartOpX, op.StartOpY, op.StartOpIndex, "
        "op.EndOpX, op.EndOpY, op.EndOpIndex, op.bValid, op.OpTime, s.ShapeGuid, s.ShapeType, "
        "s.HorzType as shapeHorzType, s.OldOrNew, p.ShapeGuid as peakShapeGuid, p.RetainTime, "
        "p.bNew, p.bDel, "
        "p.HorzType as peakHorzType, p.RidingType, p.StartX, p.StartY, p.StartIndex, p.TopX, "
        "p.TopY, p.TopIndex, p.EndX, p.EndY, p.EndIndex, p.EndPType "
        "from tb_ChromOp op left join tb_chromopshape s on op.Guid = s.ChromOpGuid "
        "left join tb_chromopshapepeak p on s.ShapeGuid = p.ShapeGuid "
        "where op.ChromGuid = ? and op.DoFlag > 0 order by op.ID, s.OldOrNew, p.TopIndex";
    // An operation done, undone and done again has stored its shapes three times. One shape with
    // three peaks then has 3 shape rows and 9 peak rows, which join to 27 rows; distinct brings
    // equal ones back to 3. Without it each peak would be added nine times.
    std::vector<ZrQueryResult> rows;
    if (!Query(sql, {chromGuid}, rows))
        return false;
    for (const ZrQueryResult& row : rows) {
        const std::string guid = row.GetValue("Guid");
        auto it = std::find_if(out.begin(), out.end(),
                               [&](IC_ChromOp* op) { return op->m_guid == guid; });
        IC_ChromOp* op = it != out.end() ? *it : nullptr;
        if (op == nullptr) {
            // An operation that cannot be rebuilt is skipped together with its row, and the rest
            // of the list still loads.
            if (!ReadChromOp(row, op))
                continue;
            out.push_back(op);
        }
        const std::string shapeGuid = row.GetValue("ShapeGuid");
        // An empty shape GUID comes from the left join and marks an operation without shapes. It
        // has been put in out above, so nothing more is to be done.
        if (shapeGuid.empty())
            continue;
        if (row.GetValue("peakShapeGuid").empty()) {
            ZRLOG(ZrDBTool, kOpModule, WARNING) << "shape " << shapeGuid << " of operation "
                                                << op->m_guid << " has no stored peaks";
            continue;
        }
        // A reference, so that push_back below changes the operation's own list. The shape is
        // searched in this one list, which lets old and new shapes stay apart.
        std::vector<ZrPeakShape*>& list = row.GetValue_Int("OldOrNew") == 1 ? op->m_new
                                                                            : op->m_old;
        auto found = std::find_if(list.begin(), list.end(),
                                  [&](ZrPeakShape* s) { return s->m_guid == shapeGuid; });
        ZrPeakShape* shape = found != list.end() ? *found : nullptr;
        if (shape == nullptr) {
            // A shape is created at its first peak row; later rows with the same GUID find it and
            // add their peak.
            shape = ZrPeakShape::CreatePeakShape(row.GetValue_Int("ShapeType"));
            if (shape == nullptr) {
                ZRLOG(ZrDBTool, kOpModule, WARNING)
                    << "unknown shape type " << row.GetValue("ShapeType") << " of " << shapeGuid;
                continue;
            }
            shape->m_guid = shapeGuid;
            shape->m_horzType = row.GetValue_Int("shapeHorzType");
            list.push_back(shape);
        }
        auto* peak = new ZrPeak(chromGuid);
        peak->HorzType = row.GetValue_Int("peakHorzType");
        peak->RidingType = row.GetValue_Int("RidingType");
        peak->bNew = row.GetValue_Int("bNew") == 1;
        peak->bDel = row.GetValue_Int("bDel") == 1;
        peak->RetainTime = ReadReal(row, "RetainTime");
        AddPointIfStored(peak, row, "StartIndex", "StartX", "StartY", ZrFPoint::Start);
        AddPointIfStored(peak, row, "TopIndex", "TopX", "TopY", ZrFPoint::Apex);
        const int endType = row.GetValue_Int("EndPType");
        // Other end types, such as the 0 written for a missing end, add no end point.
        if (endType == ZrFPoint::End || endType == ZrFPoint::Valley)
            peak->AddFPoint(ZrFPoint(row.GetValue_Int("EndIndex"), ReadReal(row, "EndX"),
                                     ReadReal(row, "EndY"),
                                     static_cast<ZrFPoint::Type>(endType)));
        shape->AddPeak(peak);
    }
    return true;
}

// Clears the operations in force and then the log. The log is left alone when the first delete
// fails.
bool ZrDBTool::ClearOps(const std::string& chromGuid)
{
    if (!Write("delete from tb_ChromOp where ChromGuid = ?", {chromGuid}, "delete tb_ChromOp成功",
               "delete tb_ChromOp失败"))
        return false;
    return Write("delete from tb_ChromOp_Log where ChromGuid = ?", {chromGuid},
                 "delete tb_ChromOp_log成功", "delete tb_ChromOp_log失败");
}

// Hands IC_ChromOpMgr three functions, through which it reaches the database without calling
// ZrDBTool by name. The lambdas capture nothing and ask ChromStore() at each call, so they hold on
// to no particular ZrDBTool object.
void ZrDBTool::InstallOpStore()
{
    IC_ChromOpStore store;
    store.add = [](const std::string& chromGuid, IC_ChromOp* op, int doFlag) {
        return ChromStore().AddOp(chromGuid, op, doFlag);
    };
    store.get = [](const std::string& chromGuid, std::vector<IC_ChromOp*>& out) {
        return ChromStore().GetOps(chromGuid, out);
    };
    store.clear = [](const std::string& chromGuid) { return ChromStore().ClearOps(chromGuid); };
    IC_ChromOpMgr::SetStore(std::move(store));
}
