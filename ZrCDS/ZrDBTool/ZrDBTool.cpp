/*
 * Stores and reads chromatograms in MySQL: the main row with its check code, packed series, peaks
 * with riders and feature points, shapes, noise and display ranges. Single-field edits go through
 * UpdateRow and the end of a run through UpdateStopInfo; both lock the row by RowCheckCode, apply
 * the change to a copy of it and write a new code. A field whose row could not take it yet is
 * marked in m_owed for a later store. GetChromData loads the detector series and, through
 * LoadPeaks, the peaks before whatever refers to them.
 */
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/ZrDBTool/ZrSeriesBytes.h"

#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrDBTool/ZrDBToolImport.h"
#include "ZrCDS/ZrDBTool/ZrDBTransaction.h"
#include "ZrCDS/ZrDBTool/ZrMedCopy.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrDBTool/db/ZrDBStatement.h"
#include "ZrTool/ZrTool/ZrHoldPoint.h"
#include "ZrTool/ZrTool/ZrLog.h"
#include "ZrTool/ZrTool/ZrMD5.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include <strings.h>

namespace {

// Module name given with each log line of this class.
const char* const kModule = "ZrDBTool";
constexpr int kDetector = 18;

const auto Fixed = &ZrDBTool::Fixed;
const auto ReadDouble = &ZrDBTool::ReadDouble;

double Rounded(double value, int decimals)
{
    // Goes through the decimal text on purpose: the result is the double that reading the stored
    // text gives back, so memory and database compare equal. For example 1.23456 at two decimals
    // becomes the double nearest to 1.23.
    return std::strtod(Fixed(value, decimals).c_str(), nullptr);
}

// The stored retention time of a peak: its apex time, 0 without an apex.
double PeakTime(ZrPeak* peak)
{
    ZrFPoint apex;
    // The peak tables refer to a peak by this time. Rounding it to six decimals here keeps it
    // equal to the text that Fixed(..., 6) writes into those key columns.
    return Rounded(peak->GetFPoint(ZrFPoint::Apex, apex) ? apex.x : 0.0, 6);
}

using ZrSeriesBytes::ValueWidth;

// Counts values, not bytes: with eight-byte values one piece is 512 KiB.
constexpr size_t kPieceValues = 65536;

// The stored bytes of a series as pieces for its statement's value at
// index, each packed into buffer as it is sent, so the series needs no copy
// of its whole size. The node must not change until the statement ran.
ZrDBPieces SeriesPieces(const CValueNode& node, unsigned index, std::vector<char>& buffer)
{
    const int width = ValueWidth(node.valueType);
    buffer.resize(kPieceValues * width);
    // The lambda refers to the node and the buffer, so both must outlive the statement. Its
    // position advances with each piece and is not reset, so every run of a statement needs a new
    // SeriesPieces call; a repeated transaction makes one because the call stands inside its
    // steps.
    return {index, [&node, &buffer, width, next = size_t(0)](std::string_view& piece) mutable {
                // A value type of width 0 sends no piece at all, as does an empty series.
                if (width == 0 || next >= node.values.size())
                    return false;
                // A series of 150000 values goes out as 65536, 65536 and 18928 values. The buffer
                // is packed anew for each piece, so a piece is valid only until the next one is
                // asked for.
                const size_t n = std::min(kPieceValues, node.values.size() - next);
                ZrSeriesBytes::Pack(node, next, n, buffer.data());
                next += n;
                piece = std::string_view(buffer.data(), n * width);
                return true;
            }};
}

// Decodes a stored series into the node; false (logged, the node left
// without values) when the blob's length is not what the row's size and
// value type describe: cut short, grown, or of another type.
bool Unpack(std::string_view blob, CValueNode& node, const std::string& chromGuid)
{
    const int width = ValueWidth(node.valueType);
    // A negative size gives 0 here and is refused by its own test below, so that an empty blob
    // cannot pass for it. With eight-byte values, number = 1000 asks for exactly 8000 bytes.
    const size_t expected = node.number > 0 ? static_cast<size_t>(node.number) * width : 0;
    if (node.number < 0 || blob.size() != expected) {
        ZRLOG(ZrDBTool, kModule, WARNING)
            << (blob.size() < expected ? "谱图数据长度不足: " : "谱图数据长度与描述不符: ")
            << chromGuid << " " << node.name << " type = " << node.valueType
            << " size = " << node.number << " bytes = " << blob.size();
        return false;
    }
    if (expected == 0)
        return true;
    // Appends to the node's values, so the node should come in empty; the lengths were proved
    // equal above, which keeps the read inside the blob.
    ZrSeriesBytes::Append(blob.data(), node.valueType, static_cast<size_t>(node.number), node.values);
    return true;
}

std::string PackDoubles(const std::vector<double>& values, size_t count)
{
    // Copies the doubles in the machine's own byte order; GetSlopeCurves reads them back the same
    // way. The count must not exceed the size of the vector.
    std::string out(count * 8, '\0');
    // An empty vector may have no storage at all.
    if (count > 0)
        std::memcpy(out.data(), values.data(), count * 8);
    return out;
}

// A number column read by the text protocol, as ZrQueryResult::GetValue_Int.
int IntOf(std::string_view text)
{
    // The copy supplies the terminating zero that atoi needs and a view does not promise. An empty
    // text, as a missing column reads, gives 0.
    return std::atoi(std::string(text).c_str());
}

// PeakRowParams lists its values in exactly this order. The list holds 18 names, a number repeated
// in AddPeak's markers, and SaveChromIntegral also compares stored peaks by it, so a new column
// has to be added in each of these places.
const char* const kPeakColumns =
    "ChromGuid, PeakNo, RetainTime, Height, Width, WidthHalfHeight, Area, TheoreticalPlateNumber, "
    "TheoreticalPlateHeight, EffectivePlateNumber, Invalid, bNew, bDel, HorzType, RidingType, "
    "TargetType, ISTDVol, ForceName";

void PeakRowParams(const std::string& chromGuid, int peakNo, ZrPeak* p, ZrDBParams& out)
{
    // Times and the internal standard amount are bound as fixed text; the measured values go as
    // doubles and keep their full precision. The row is appended to out, which lets a caller start
    // from an empty or a partly filled list.
    const ZrDBParams row = {chromGuid,
                            peakNo,
                            Fixed(PeakTime(p), 6),
                            p->Height,
                            p->Width,
                            p->WidthHalfHeight,
                            p->Area,
                            p->TheoreticalPlateNumber,
                            p->TheoreticalPlateHeight,
                            p->EffectivePlateNumber,
                            p->Invalid,
                            p->bNew,
                            p->bDel,
                            p->HorzType,
                            p->RidingType,
                            static_cast<int>(p->get_targettype()),
                            Fixed(p->ISTDVol, 2),
                            p->ForceName};
    out.insert(out.end(), row.begin(), row.end());
}

void PointRowParams(const std::string& chromGuid, int peakNo, double time, const ZrFPoint& fp,
                    ZrDBParams& out)
{
    // Times are keys (an apex's time is its peak's retention time) and keep
    // six decimals; the signal is stored exactly, as the peak's values are
    // computed again from it.
    const ZrDBParams row = {chromGuid, peakNo, Fixed(time, 6), static_cast<int>(fp.type),
                            fp.index, Fixed(fp.x, 6), fp.y};
    out.insert(out.end(), row.begin(), row.end());
}

// Seven columns in the order of PointRowParams; the single inserts spell that count out in
// ZrDBMarkers(1, 7).
const char* const kPointColumns = "ChromGuid, PeakNo, RetainTime, Type, XIndex, X, Y";

// Nine columns in the order of RiderRowParams. ParentRetainTime ties the rider to its peak,
// because riders have no peak number of their own.
const char* const kRiderColumns =
    "ChromGuid, RetainTime, bNew, bDel, HorzType, RidingType, ParentRetainTime, TargetType, "
    "ISTDVol";

// A rider's row; its feature points go with PeakNo -1 under its own time.
void RiderRowParams(const std::string& chromGuid, double parentTime, ZrPeak* rider, ZrDBParams& out)
{
    const ZrDBParams row = {chromGuid,
                            Fixed(PeakTime(rider), 6),
                            rider->bNew,
                            rider->bDel,
                            rider->HorzType,
                            rider->RidingType,
                            Fixed(parentTime, 6),
                            static_cast<int>(rider->get_targettype()),
                            Fixed(rider->ISTDVol, 2)};
    out.insert(out.end(), row.begin(), row.end());
}

// The derivative curves' row; a curve shorter than the slope is padded
// with zeros, never read past.
ZrDBParams SlopeRow(const std::string& chromGuid, const std::vector<double>& slope,
                    const std::vector<double>& curve)
{
    // For a slope of 5 values, a curve of 3 is followed by two zeros and a curve of 8 loses its
    // last three. Both blobs thus hold as many values as the Size column says, which
    // GetSlopeCurves relies on.
    std::vector<double> curveCopy(curve.begin(), curve.begin() + std::min(curve.size(), slope.size()));
    curveCopy.resize(slope.size(), 0.0);
    return {chromGuid, ZrDBParam::Blob(PackDoubles(slope, slope.size())),
            ZrDBParam::Blob(PackDoubles(curveCopy, curveCopy.size())), static_cast<int>(slope.size())};
}

bool WriteSlopeCurves(ZrDBTransaction& t, const std::string& chromGuid, const ZrDBParams& row)
{
    // The old row is deleted first so that one row per chromatogram remains. Both statements
    // belong to the caller's transaction, so a failing insert does not lose the old curves once
    // that is rolled back.
    return t.Do("delete from tb_chromdatasslopecurve where ChromGuid = ?", {chromGuid}, "删除谱图slope数据成功",
                "删除谱图slope数据失败")
        && t.Do("insert into tb_chromdatasslopecurve(ChromGuid, datasslope, datascurve, Size) values(?, ?, ?, ?)",
                row, "新增谱图slope数据成功", "新增谱图slope数据失败");
}

// Shape rows and their links to peaks, built before a transaction starts so that its steps can run
// again on the same data.
struct ShapeRows {
    std::vector<ZrDBParams> shapes;
    std::vector<ZrDBParams> links;
};

ShapeRows ShapeRowsOf(const std::string& chromGuid, const std::vector<ZrPeakShape*>& shapes)
{
    ShapeRows rows;
    for (ZrPeakShape* s : shapes) {
        rows.shapes.push_back({chromGuid, s->m_guid, s->GetType(), s->m_horzType});
        std::vector<ZrPeak*> peaks;
        s->GetPeaks(peaks);
        // A link names its peak by retention time, not by number; GetPeakShapes finds the peak
        // again by that time.
        for (ZrPeak* p : peaks)
            rows.links.push_back({s->m_guid, Fixed(PeakTime(p), 6), p->RidingType});
    }
    return rows;
}

bool WritePeakShapes(ZrDBTransaction& t, const std::string& chromGuid, const ShapeRows& rows, bool clear)
{
    // The links go first: they carry no chromatogram GUID and are found by joining with
    // tb_peakShape, so once the shapes were deleted nothing would lead to them. Without clear, the
    // new rows are added to what is stored.
    if (clear
        && !(t.Do("delete p from tb_peakShape_peaks p join tb_peakShape s on s.ShapeGuid = "
                  "p.ShapeGuid where s.ChromGuid = ?",
                  {chromGuid}, "清空peakShape_Peaks数据成功", "清空peakShape_Peaks数据失败")
             && t.Do("delete from tb_peakShape where ChromGuid = ?", {chromGuid}, "清空peakShape数据成功",
                     "清空peakShape数据失败")))
        return false;
    return t.BatchInsert("tb_peakShape", "ChromGuid, ShapeGuid, ShapeType, HorzType", rows.shapes)
        && t.BatchInsert("tb_peakShape_peaks", "ShapeGuid, RetainTime, PeakRidingType", rows.links);
}

// The rows of the three peak tables, built from the peaks before the transaction. The points list
// mixes those of peaks and of riders, told apart by their peak number.
struct PeakRows {
    std::vector<ZrDBParams> peaks;
    std::vector<ZrDBParams> points;
    std::vector<ZrDBParams> riders;
};

PeakRows PeakRowsOf(const std::string& chromGuid, const std::vector<ZrPeak*>& peaks)
{
    PeakRows rows;
    // The peak number is the position in the list, starting at 0 on each full save, so numbers are
    // unique within the chromatogram even when two peaks share a retention time.
    rows.peaks.resize(peaks.size());
    for (size_t i = 0; i < peaks.size(); ++i) {
        PeakRowParams(chromGuid, static_cast<int>(i), peaks[i], rows.peaks[i]);
        const double time = PeakTime(peaks[i]);
        for (const ZrFPoint& fp : peaks[i]->GetFPoints()) {
            rows.points.emplace_back();
            PointRowParams(chromGuid, static_cast<int>(i), time, fp, rows.points.back());
        }
        for (ZrPeak* rider : peaks[i]->GetAllRidings()) {
            rows.riders.emplace_back();
            RiderRowParams(chromGuid, time, rider, rows.riders.back());
            const double riderTime = PeakTime(rider);
            for (const ZrFPoint& fp : rider->GetFPoints()) {
                rows.points.emplace_back();
                // Riders of one chromatogram share the number -1, so only the time distinguishes
                // their points. ErasePeakRiding and GetPeakRidings select by the same pair of
                // number and time.
                PointRowParams(chromGuid, -1, riderTime, fp, rows.points.back());
            }
        }
    }
    return rows;
}

bool WritePeaks(ZrDBTransaction& t, const std::string& chromGuid, const PeakRows& rows)
{
    // The three tables are emptied before anything is inserted, since the new rows reuse the
    // numbers 0, 1, 2 and so on. The && chain stops at the first failure, and the caller's
    // transaction then restores the old rows.
    return t.Do("delete from tb_peakFPoint where ChromGuid = ?", {chromGuid}, "清空峰特征点数据成功",
                "清空峰特征点数据失败")
        && t.Do("delete from tb_peaks where ChromGuid = ?", {chromGuid}, "清空峰数据成功", "清空峰数据失败")
        && t.Do("delete from tb_peakridings where ChromGuid = ?", {chromGuid}, "清空骑峰数据成功",
                "清空骑峰数据失败")
        && t.BatchInsert("tb_peaks", kPeakColumns, rows.peaks)
        && t.BatchInsert("tb_peakridings", kRiderColumns, rows.riders)
        && t.BatchInsert("tb_peakFPoint", kPointColumns, rows.points);
}

// A number's text, as its double, when the whole text is one.
bool Number(std::string_view text, double& value)
{
    // The text is copied to get a terminating zero for strtod. The end test refuses trailing
    // characters, so "12a" is no number, and an empty text is refused explicitly.
    const std::string copy(text);
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    return !copy.empty() && end == copy.c_str() + copy.size();
}

}  // namespace

// Compares stored rows with the rows that would be written, in order and column by column. The
// caller must have read them in the order of the written ones, since rows are not matched up. Two
// empty lists count as the same.
bool ZrDBTool::SameRows(const std::vector<ZrQueryResult>& stored, const std::string& columns,
                        const std::vector<ZrDBParams>& written)
{
    std::vector<std::string> names;
    // The condition is <= so that the name after the last comma is taken too. For "ChromGuid,
    // PeakNo" the first pass cuts at 9 and goes on at 10; the second skips the blank, finds no
    // comma, takes "PeakNo" up to the end and leaves with at one past the size.
    for (size_t at = 0; at <= columns.size();) {
        const size_t comma = std::min(columns.find(',', at), columns.size());
        const size_t first = columns.find_first_not_of(' ', at);
        names.push_back(columns.substr(first, comma - first));
        at = comma + 1;
    }
    if (stored.size() != written.size())
        return false;
    for (size_t r = 0; r < stored.size(); ++r) {
        if (written[r].size() != names.size())
            return false;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string value = stored[r].GetValue(names[i]);
            const std::string_view mine = written[r][i].GetText();
            double a = 0;
            double b = 0;
            // Unequal texts still match when both are whole numbers of equal value, as "0.5" and
            // "0.500000" are. That is needed because a column's number format may differ from the
            // text bound here.
            if (value != mine && !(Number(value, a) && Number(mine, b) && a == b))
                return false;
        }
    }
    return true;
}

ZrDBTool& ZrDBTool::GetInstance()
{
    // Built at the first call; the language makes this initialisation happen once even when
    // several threads arrive together.
    static ZrDBTool instance;
    return instance;
}

std::string ZrDBTool::Fixed(double value, int decimals)
{
    char buf[64];
    // The fixed number of decimals is what makes keys comparable: 2.5 at six decimals is always
    // "2.500000". The buffer bounds the text to 63 characters.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

double ZrDBTool::ReadDouble(const ZrQueryResult& row, const char* name)
{
    return std::strtod(row.GetValue(name).c_str(), nullptr);
}

ZrDBPool_MySql& ZrDBTool::GetDBObj()
{
    return ZrDBPool_MySql::GetInstance();
}

bool ZrDBTool::Write(const std::string& sql, const ZrDBParams& params, const char* okText,
                     const char* failedText)
{
    // True means that the statement ran, not that it touched a row: an update that matches nothing
    // succeeds here. WriteRow is for callers to whom a missing row is a failure.
    const bool ok = GetDBObj().Do(sql, params);
    if (ok)
        ZRLOG(ZrDBTool, kModule, INFO) << okText << sql;
    else
        ZRLOG(ZrDBTool, kModule, WARNING) << failedText << sql;
    return ok;
}

bool ZrDBTool::WriteRow(const std::string& sql, const ZrDBParams& params, const char* okText,
                        const char* failedText, bool notYetStored)
{
    // One connection is held for the whole method, because mysql_info and row_count() speak of the
    // last statement on their own connection. On another connection of the pool they would
    // describe someone else's statement.
    ZrDBHeldConnect held(GetDBObj());
    if (!held.Ok() || !GetDBObj().Do(sql, params, held.Get())) {
        ZRLOG(ZrDBTool, kModule, WARNING) << failedText << sql;
        return false;
    }
    // An update's "Rows matched" counts a row written with its own values.
    // Other statements ask the server: the client's affected-row count is
    // already reset once the pool has drained the results.
    long long matched = 0;
    const char* info = mysql_info(&held.Get());
    // For an update, MySQL reports text such as "Rows matched: 1  Changed: 0  Warnings: 0", so
    // writing the value already stored counts as success. Statements without that text leave info
    // null or fail the scan, and the count is then queried.
    if (!info || std::sscanf(info, "Rows matched: %lld", &matched) != 1) {
        std::vector<ZrQueryResult> rows;
        if (!GetDBObj().Query("select row_count() as n", {}, rows, held.Get()) || rows.empty()) {
            ZRLOG(ZrDBTool, kModule, WARNING) << failedText << sql << " (row count unknown)";
            return false;
        }
        matched = rows[0].GetValue_Int("n");
    }
    // notYetStored changes only how the missing row is logged, as information in place of a
    // warning. The result is false in both cases.
    if (matched <= 0 && notYetStored) {
        ZRLOG(ZrDBTool, kModule, INFO) << sql << " (no row yet)";
        return false;
    }
    if (matched <= 0) {
        ZRLOG(ZrDBTool, kModule, WARNING) << failedText << sql << " (no such row)";
        return false;
    }
    ZRLOG(ZrDBTool, kModule, INFO) << okText << sql;
    return true;
}

int ZrDBTool::Insert(const std::string& sql, const ZrDBParams& params, const char* okText,
                     const char* failedText, bool kept)
{
    // A negative id is the failure signal, so callers test the sign and not for zero.
    const int id = kept ? GetDBObj().InsertKept(sql, params) : GetDBObj().Insert(sql, params);
    if (id < 0)
        ZRLOG(ZrDBTool, kModule, WARNING) << failedText << sql;
    else
        ZRLOG(ZrDBTool, kModule, INFO) << okText << sql;
    return id;
}

bool ZrDBTool::Exists(const std::string& sql, const ZrDBParams& params, bool& exist)
{
    return GetDBObj().IsExist(sql, params, exist);
}

bool ZrDBTool::Query(const std::string& sql, const ZrDBParams& params,
                     std::vector<ZrQueryResult>& rows)
{
    return GetDBObj().Query(sql, params, rows);
}

bool ZrDBTool::BinaryQuery(const std::string& sql, const ZrDBParams& params,
                           const ZrDBRowVisitor& visit, bool kept)
{
    // The two ways differ in who runs the statement: the pool visits the rows itself for kept,
    // otherwise the statement runs on a connection held here. In both, the visitor may have seen
    // some rows before a false result, so callers must discard what they collected.
    if (kept) {
        // The pool has logged the reason.
        if (GetDBObj().Visit(sql, params, visit))
            return true;
        ZRLOG(ZrDBTool, kModule, WARNING) << sql;
        return false;
    }
    ZrDBHeldConnect held(GetDBObj());
    if (!held.Ok())
        return false;
    std::string error;
    if (!ZrDBStatement::Query(held.Get(), sql, params, visit, error)) {
        ZRLOG(ZrDBTool, kModule, WARNING) << sql << " (" << error << ")";
        return false;
    }
    return true;
}

bool ZrDBTool::BatchInsert(const std::string& table, const std::string& columns,
                           const std::vector<ZrDBParams>& rows)
{
    // No rows is success without opening a transaction.
    if (rows.empty())
        return true;
    return Transaction([&](ZrDBTransaction& t) { return t.BatchInsert(table, columns, rows); },
                       "批处理插入成功", "批处理插入失败");
}

bool ZrDBTool::Transaction(const std::function<bool(ZrDBTransaction&)>& steps, const char* okText,
                           const char* failedText)
{
    // Another workstation's transaction on the same tables may deadlock
    // with this one; the server then rolls this one back, and it runs again.
    constexpr int kAttempts = 5;
    // steps can run up to five times, each time in a new transaction, so it must reset whatever it
    // sets outside itself. A false result from steps is repeated only when the transaction calls
    // itself retryable; for other failures the first attempt is the last.
    for (int attempt = 1;; ++attempt) {
        ZrDBTransaction t(GetDBObj());
        if (!t.Ok()) {
            ZRLOG(ZrDBTool, kModule, WARNING) << failedText << " (no transaction)";
            return false;
        }
        if (steps(t) && t.Commit()) {
            ZRLOG(ZrDBTool, kModule, INFO) << okText;
            return true;
        }
        // Rolled back before Retryable is asked, so neither a further attempt nor the caller meets
        // locks or half-written rows of this one.
        t.Rollback();
        if (!t.Retryable() || attempt == kAttempts) {
            ZRLOG(ZrDBTool, kModule, WARNING) << failedText << " (rolled back)";
            return false;
        }
        ZRLOG(ZrDBTool, kModule, WARNING) << failedText << " (lock conflict, attempt " << attempt << ", run again)";
    }
}

std::string ZrDBTool::TimeText(std::time_t time)
{
    std::tm t{};
    // Local time, as StrToTime expects when it reads the text back. The _r form writes to the
    // caller's structure and not to a shared one, so threads can convert at the same time.
    localtime_r(&time, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &t);
    return buf;
}

namespace {

// The fields of "YYYY-MM-DD hh:mm:ss" in the ranges strptime takes; false
// for any other text.
bool TimeFields(std::string_view text, std::tm& t)
{
    // The fixed length and separators are checked first, so the digit positions read below are
    // certain to lie inside the text.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':'
        || text[16] != ':')
        return false;
    // Takes digits only, so signs and blanks are refused: "2024" becomes 2, 20, 202, 2024 by steps
    // of ten.
    const auto number = [&text](size_t at, size_t digits, int& out) {
        out = 0;
        for (size_t i = at; i < at + digits; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int year = 0, month = 0;
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, t.tm_mday)
        || !number(11, 2, t.tm_hour) || !number(14, 2, t.tm_min) || !number(17, 2, t.tm_sec))
        return false;
    // The day is checked against 31 and not against its month, so "2023-02-31 00:00:00" passes;
    // LocalTimeOf then leaves its meaning to mktime.
    if (month < 1 || month > 12 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23
        || t.tm_min > 59 || t.tm_sec > 61)
        return false;
    // std::tm counts years from 1900 and months from 0, so 2024-03 is stored as 124 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long DaysFromCivil(long y, unsigned m, unsigned d)
{
    // The year is made to start in March, so that the leap day falls at its end and January and
    // February belong to the year before. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306
    // and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    // A 400-year era has 146097 days. The shift by 399 makes the division round down for negative
    // years, which keeps yoe within 0 to 399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// mktime of the fields (daylight saving found by the library). The UTC
// offset of the last time converted is tried first, and kept while the
// local time of the guess has the same fields: a list of rows then needs
// one localtime per time instead of a mktime.
std::time_t LocalTimeOf(const std::tm& fields)
{
    // Kept per thread, so the guess needs no lock and one thread's offset cannot change under
    // another.
    thread_local long offset = 0;
    thread_local bool known = false;
    if (known) {
        // Reads the fields as if they were UTC and takes the offset away. With an offset of 28800
        // seconds, 1970-01-02 00:00:00 gives 86400 - 28800 = 57600.
        const std::time_t guess =
            static_cast<std::time_t>(DaysFromCivil(fields.tm_year + 1900L,
                                                   static_cast<unsigned>(fields.tm_mon + 1),
                                                   static_cast<unsigned>(fields.tm_mday)))
                * 86400
            + fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec - offset;
        std::tm back{};
        // The guess stands only if converting it back gives the same fields and the same offset.
        // Across a daylight saving change the offset differs, and for a date such as 31 February
        // the fields differ (it comes back as a day in March); both fall through to mktime.
        if (localtime_r(&guess, &back) && back.tm_year == fields.tm_year
            && back.tm_mon == fields.tm_mon && back.tm_mday == fields.tm_mday
            && back.tm_hour == fields.tm_hour && back.tm_min == fields.tm_min
            && back.tm_sec == fields.tm_sec && back.tm_gmtoff == offset)
            return guess;
    }
    std::tm t = fields;
    // A negative tm_isdst tells mktime to work out daylight saving itself.
    t.tm_isdst = -1;
    const std::time_t time = std::mktime(&t);
    // A failed conversion leaves the remembered offset alone; it is returned as -1 and does not
    // spoil the next guess.
    if (time != static_cast<std::time_t>(-1)) {
        offset = t.tm_gmtoff;
        known = true;
    }
    return time;
}

}  // namespace

std::time_t ZrDBTool::StrToTime(std::string_view text)
{
    std::tm t{};
    // The exact 19-character form is the fast way. Other texts go to strptime, which is looser and
    // takes, for example, a one-digit month.
    if (TimeFields(text, t))
        return LocalTimeOf(t);
    const std::string whole(text);
    const char* end = strptime(whole.c_str(), "%Y-%m-%d %H:%M:%S", &t);
    // Text left over after the seconds also counts as an error. What cannot be read, an empty
    // column included, becomes 2020-01-01 00:00:00 local time and a warning, so the caller always
    // gets a date.
    if (!end || *end != '\0') {
        ZRLOG(ZrDBTool, kModule, WARNING) << "时间格式错误: \"" << text << "\"";
        t = std::tm{};
        t.tm_year = 2020 - 1900;
        t.tm_mday = 1;
    }
    t.tm_isdst = -1;
    return std::mktime(&t);
}

void ZrDBTool::InstallLoaders()
{
    // The store is looked up inside the lambdas, at each load and not at installation, so
    // switching bArchive later also redirects chromatograms that were listed before.
    IC_Chromatogram::SetDetailLoaders(
        [](IC_Chromatogram& c) { return ChromStore().GetChromData(&c); },
        [](IC_Chromatogram& c) { return ChromStore().GetChromDataOther(&c); });
}

ZrDBTool& ZrDBTool::ChromStore()
{
    // The archive flag is global, so it decides the store for every caller of ChromStore, whatever
    // chromatogram it asks for.
    if (IC_ChromatogramMgr::bArchive)
        return ZrDBToolImport::GetInstance();
    return GetInstance();
}

// The whole text, however long the names: every field is covered.
std::string ZrDBTool::GetCheckCodeText(IC_Chromatogram* c)
{
    // The same format runs twice, first to measure and then to write, so the two passes cannot
    // disagree as long as the object does not change between them. The order, separators and
    // decimals are part of the check code: altering any of them makes stored codes stop matching.
    const auto format = [c](char* buf, size_t size) {
        return std::snprintf(
            buf, size,
            "'%s', '%s', '%s', '%s', '%s', '%s', %d, '%s', '%s', %d, %d, %d, %d, %d, %d, "
            "'%s', '%s', %d, '%s', '%s', %d, %.2lf, %.2lf, %.2lf, '%s', '%s', '%s',%d, %d, "
            "%.4lf,'%s'",
            c->m_guid.c_str(), c->m_taskGuid.c_str(), c->m_seqGuid.c_str(),
            c->m_projectGuid.c_str(), c->m_name.c_str(), c->m_sampleName.c_str(),
            static_cast<int>(c->m_sampleType), TimeText(c->m_createTime).c_str(),
            TimeText(c->m_endTime).c_str(), c->GetState(), c->m_loopCount, c->m_injectVol,
            c->m_injectTime, c->m_vialNum, c->m_curIndex, c->m_fileName.c_str(),
            c->m_calibrateGuid.c_str(), c->m_yUnit, c->m_yUnitStr.c_str(),
            TimeText(c->m_lastModifyTime).c_str(), c->m_integrated ? 1 : 0, c->m_sampleVol,
            c->m_dilFactor, c->m_istdVol, c->m_printTemplateGuid.c_str(), c->m_sstGuid.c_str(),
            c->m_showHeaders.c_str(), c->m_hz, c->m_del, c->m_mateVol, c->m_sampleID.c_str());
    };
    const int length = format(nullptr, 0);
    if (length <= 0)
        return {};
    // One byte more than the length, for the zero that snprintf writes; the resize below removes
    // it so that it does not enter the digest.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    format(text.data(), text.size());
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string ZrDBTool::GetCheckCode(IC_Chromatogram* chrom)
{
    return ZrTool::GetStringMD5(GetCheckCodeText(chrom));
}

namespace {

// Names 34 columns, and ChromRow returns its 34 values in this order with the check code last. A
// column added here needs its marker and its value at the same place.
const char* const kInsertChromSql =
    "insert into tb_chromatogram(Guid, TaskGuid, SeqGuid, ProjectGuid, Name, SampleName, "
    "SampleType, CreateTime, EndTime, MethodGuid, MethodName, State, LoopCount, InjectVol, "
    "InjectTime, VialNum, CurIndex, FileName, CalibrateGuid, YUnit, YUnitStr, LastModifyTime, "
    "BIntegral, SampleVol, DilFactor, ISTDVol, PrintTemplateGuid, SSTGuid, showheaders, HZ, "
    "bDel, MateVol, SampleID, CheckCode) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

const char* const kInsertNoiseSql =
    "insert into tb_noisedrift(ChromGuid, NoiseStartIndex, NoiseEndIndex, NoiseP2P, NoiseAstm, "
    "NoiseSigma6, NoiseName, DriftStartIndex, DriftEndIndex, Drift) "
    "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

ZrDBParams NoiseDriftRow(const std::string& chromGuid, const ZrNoiseDriftData& d)
{
    return {chromGuid, d.NoiseStartIndex, d.NoiseEndIndex, d.NoiseP2P, d.NoiseAstm,
            d.NoiseSigma6, d.NoiseName, d.DriftStartIndex, d.DriftEndIndex, d.Drift};
}

}  // namespace

// Both rows are built under the peak lock, so the values and their check
// code come from one state of the fields the user's integration sets under
// it (modification time, integrated flag). Lock order: the manager's store
// lock (the store-retry thread builds them holding it), then the peak lock,
// then the row locks of a transaction. They are built before the
// transaction: a thread holding the peak lock writes the row.
ZrDBParams ZrDBTool::ChromRow(IC_Chromatogram* c)
{
    // Held until the return value is complete, so the modification time, the flag and the code all
    // come from one state.
    ZrCSLock peaks(c->GetPeakLock());
    // The reals are kept as written, so the code covers the stored values;
    // the calibration GUID and the integrated flag are written as the
    // object holds them for the same reason.
    {
        // The owed lock guards these amounts, since UpdateRow and UpdateStopInfo assign them under
        // it. It is taken after the peak lock, the order UpdateRow uses as well. The rounding
        // changes the object itself: a sample volume of 1.23456 is 1.23 afterwards.
        std::lock_guard owed(c->m_owedLock);
        c->m_sampleVol = Rounded(c->m_sampleVol, 2);
        c->m_dilFactor = Rounded(c->m_dilFactor, 2);
        c->m_istdVol = Rounded(c->m_istdVol, 2);
        c->m_mateVol = Rounded(c->m_mateVol, 4);
    }
    return {c->m_guid, c->m_taskGuid, c->m_seqGuid, c->m_projectGuid, c->m_name,
            c->m_sampleName, static_cast<int>(c->m_sampleType), TimeText(c->m_createTime),
            TimeText(c->m_endTime), c->m_med ? c->m_med->m_guid : std::string(),
            c->m_med ? c->m_med->m_name : std::string(), c->GetState(), c->m_loopCount,
            c->m_injectVol, c->m_injectTime, c->m_vialNum, c->m_curIndex, c->m_fileName,
            c->m_calibrateGuid, c->m_yUnit, c->m_yUnitStr, TimeText(c->m_lastModifyTime),
            c->m_integrated, Fixed(c->m_sampleVol, 2), Fixed(c->m_dilFactor, 2),
            Fixed(c->m_istdVol, 2), c->m_printTemplateGuid, c->m_sstGuid, c->m_showHeaders,
            c->m_hz, c->m_del, Fixed(c->m_mateVol, 4), c->m_sampleID, GetCheckCode(c)};
}

bool ZrDBTool::WriteChromStart(ZrDBTransaction& t, IC_Chromatogram* c, const ZrDBParams& row,
                               bool withMed, bool withNoise)
{
    // The chromatogram row comes first, then the method copy and the noise row. The flags let the
    // end-of-run store leave out parts it finds already stored, and a chromatogram without a
    // method simply has no copy written.
    if (!t.Do(kInsertChromSql, row, "插入谱图信息成功", "插入谱图信息失败"))
        return false;
    if (ZrMethod_Analyse* med = c->GetAnalyseMed(); med && withMed)
        if (!WriteMedCopy(t, kChromMedTables, c->m_guid, med))
            return false;
    return !withNoise
        || t.Do(kInsertNoiseSql, NoiseDriftRow(c->m_guid, c->m_noiseDrift), "AddNoiseDrift成功",
                "AddNoiseDrift失败");
}

// The row with its method copy and noise row, or none of them: a row
// missing here is written by the end-of-run store.
bool ZrDBTool::AddChrom(IC_Chromatogram* c)
{
    const ZrDBParams row = ChromRow(c);
    // The row is built before the transaction, so a repeated attempt inserts the same values and
    // no peak lock is waited for while row locks are held.
    return Transaction([&](ZrDBTransaction& t) { return WriteChromStart(t, c, row); }, "",
                       "插入谱图信息失败");
}

bool ZrDBTool::RowCheckCode(ZrDBTransaction& t, const std::string& guid,
                            const std::function<void(IC_Chromatogram&)>& change, std::string& code,
                            bool& intact, bool* missing)
{
    std::vector<ZrQueryResult> rows;
    // "for update" keeps the row locked until the caller's transaction ends, so the code computed
    // here cannot be outdated by another writer before it is stored.
    if (!t.Query("select * from tb_chromatogram where Guid = ? for update", {guid}, rows))
        return false;
    if (rows.empty()) {
        ZRLOG(ZrDBTool, kModule, WARNING) << "谱图 " << guid << " 的记录不存在";
        // Set only when the query ran and found nothing, which lets UpdateRow tell a row that is
        // not there from a failed read. The caller has to start it as false.
        if (missing != nullptr)
            *missing = true;
        return false;
    }
    // The row is turned into a temporary chromatogram so that its code is computed by the same
    // function as that of a live object; the unique_ptr frees it on leaving.
    std::vector<IC_Chromatogram*> list;
    FillChroms({rows.front()}, list);
    const std::unique_ptr<IC_Chromatogram> row(list.front());
    const std::string stored = rows.front().GetValue("CheckCode");
    // Compared before change is applied, since afterwards the fields would no longer be those the
    // stored code was made from.
    intact = GetCheckCode(row.get()) == stored;
    change(*row);
    // A row changed outside the program keeps the code that shows it.
    code = intact ? GetCheckCode(row.get()) : stored;
    return true;
}

void ZrDBTool::OwedColumns(const IC_Chromatogram& v, unsigned fields, std::string& assignments, ZrDBParams& values)
{
    using Bind = void (*)(const IC_Chromatogram&, ZrDBParams&);
    // Couples a bit of m_owed with its assignment text and with the function that binds its
    // values. The number of question marks must equal the number of values bound: the amounts have
    // three of each.
    struct Column {
        unsigned field;
        const char* assignment;
        Bind bind;
    };
    // The amounts at the precision their own update writes.
    static const Column columns[] = {
        {IC_Chromatogram::Owed_Name, "Name = ?", [](const IC_Chromatogram& c, ZrDBParams& p) { p.emplace_back(c.m_name); }},
        {IC_Chromatogram::Owed_SampleName, "SampleName = ?",
         [](const IC_Chromatogram& c, ZrDBParams& p) { p.emplace_back(c.m_sampleName); }},
        {IC_Chromatogram::Owed_SampleType, "SampleType = ?",
         [](const IC_Chromatogram& c, ZrDBParams& p) { p.emplace_back(static_cast<int>(c.m_sampleType)); }},
        {IC_Chromatogram::Owed_SampleID, "SampleID = ?",
         [](const IC_Chromatogram& c, ZrDBParams& p) { p.emplace_back(c.m_sampleID); }},
        {IC_Chromatogram::Owed_Amounts, "SampleVol = ?, MateVol = ?, DilFactor = ?",
         [](const IC_Chromatogram& c, ZrDBParams& p) {
             p.emplace_back(Fixed(c.m_sampleVol, 6));
             p.emplace_back(Fixed(c.m_mateVol, 6));
             p.emplace_back(Fixed(c.m_dilFactor, 6));
         }},
        {IC_Chromatogram::Owed_PrintTemplate, "PrintTemplateGuid = ?",
         [](const IC_Chromatogram& c, ZrDBParams& p) { p.emplace_back(c.m_printTemplateGuid); }},
        {IC_Chromatogram::Owed_SST, "sstGuid = ?",
         [](const IC_Chromatogram& c, ZrDBParams& p) { p.emplace_back(c.m_sstGuid); }},
        {IC_Chromatogram::Owed_Calibrate, "CalibrateGuid = ?",
         [](const IC_Chromatogram& c, ZrDBParams& p) { p.emplace_back(c.m_calibrateGuid); }},
        {IC_Chromatogram::Owed_Headers, "showheaders = ?",
         [](const IC_Chromatogram& c, ZrDBParams& p) { p.emplace_back(c.m_showHeaders); }},
    };
    // Walks the table in order, so texts and values stay in step. With the name and the sample ID
    // owed, this appends "Name = ?, SampleID = ?" and two values. The comma test also covers
    // columns the caller has put in before.
    for (const Column& column : columns) {
        if (!(fields & column.field))
            continue;
        if (!assignments.empty())
            assignments += ", ";
        assignments += column.assignment;
        column.bind(v, values);
    }
}

bool ZrDBTool::WriteOwnAndOwed(ZrDBTransaction& t, IC_Chromatogram* c, const OwnColumns& own, bool all,
                               OwedWrite& owed, bool& intact, const char* ok, const char* failed)
{
    std::string assignments;
    ZrDBParams values;
    // Reset at each call because a repeated transaction comes through here again, and a smaller
    // set of fields may be owed by then.
    owed.fields = 0;
    owed.values = std::make_unique<IC_Chromatogram>();
    const auto change = [&](IC_Chromatogram& row) {
        // The store's own columns must come first: UpdateStopInfo's function assigns to the text
        // and the list and does not append, so owed columns placed earlier would be lost.
        if (own)
            own(row, assignments, values);
        // Read with the row locked: a change of the field committed before
        // cleared it (UpdateRow), one after waits for this write.
        {
            std::lock_guard lock(c->m_owedLock);
            // The fields and their values are copied together under the owed lock. OwedWritten
            // later compares against this copy to see whether the object has moved on since. With
            // all set, the row gets each owed kind, whether or not its bit is set.
            owed.fields = all ? IC_Chromatogram::Owed_All : c->m_owed;
            IC_Chromatogram::CopyRowFields(*c, *owed.values, owed.fields);
        }
        // The owed values also go into the row copy, so that the code RowCheckCode computes next
        // covers them.
        IC_Chromatogram::CopyRowFields(*owed.values, row, owed.fields);
        OwedColumns(*owed.values, owed.fields, assignments, values);
    };
    std::string code;
    if (!RowCheckCode(t, c->m_guid, change, code, intact))
        return false;
    // Nothing of its own and nothing owed means no statement and a success. The row lock stays
    // with the transaction.
    if (assignments.empty())
        return true;
    // The code and the GUID fill the last two markers, after those of the assignments.
    values.emplace_back(code);
    values.emplace_back(c->m_guid);
    ZrHoldPoint::Pass("chromatogram row read", c);
    return t.Do("update tb_chromatogram set " + assignments + ", CheckCode = ? where Guid = ?", values, ok, failed);
}

void ZrDBTool::OwedWritten(IC_Chromatogram* c, const OwedWrite& owed)
{
    // To be called only after the commit: clearing the marks earlier would lose the fields if the
    // transaction were rolled back.
    if (owed.fields == 0 || !owed.values)
        return;
    std::lock_guard lock(c->m_owedLock);
    // Clears the mark of a field only if the object still holds the value that was written. A name
    // changed again while the transaction ran stays owed and goes with the next store.
    c->m_owed &= ~IC_Chromatogram::SameRowFields(*c, *owed.values, owed.fields);
}

bool ZrDBTool::StoreOwed(IC_Chromatogram* c)
{
    // The usual case, nothing owed, costs no database access.
    if (c->GetOwed() == 0)
        return true;
    c->CheckStoredCode();
    OwedWrite owed;
    bool intact = true;
    const bool done = Transaction(
        [&](ZrDBTransaction& t) {
            // An empty function stands for the own columns, so only the owed fields and the new
            // code are written.
            return WriteOwnAndOwed(t, c, {}, false, owed, intact, "补存谱图记录成功", "补存谱图记录失败");
        },
        "", "补存谱图记录失败");
    // Acts on the comparison made with the row locked, even if the transaction failed afterwards.
    if (!intact && !c->IsFalsified())
        c->MarkFalsified();
    if (done)
        OwedWritten(c, owed);
    return done;
}

bool ZrDBTool::UpdateRow(IC_Chromatogram* c, unsigned owes, const std::string& assignments,
                         const ZrDBParams& values, const std::function<void(IC_Chromatogram&)>& change,
                         const char* ok, const char* failed)
{
    const std::string guid = c->m_guid;
    // This change replaces one of the field still owed: a store meanwhile
    // writes neither, and the row takes this one or the object owes it.
    bool wasOwed = false;
    {
        // The mark is taken off before the transaction, so that a store running meanwhile does not
        // write the older value over this one. wasOwed remembers it for the case where this change
        // fails and the old value is still due.
        std::lock_guard owed(c->m_owedLock);
        wasOwed = (c->m_owed & owes) != 0;
        c->m_owed &= ~owes;
    }
    // The assignments come from the callers' constant texts; values are bound and never joined
    // into the statement. The code and the GUID are bound last, matching the two final markers.
    const std::string sql = "update tb_chromatogram set " + assignments + ", CheckCode = ? where Guid = ?";
    bool intact = true;
    bool missing = false;
    const bool done = Transaction(
        [&](ZrDBTransaction& t) {
            std::string code;
            if (!RowCheckCode(t, guid, change, code, intact, &missing))
                return false;
            // Copied inside the steps, since a second attempt computes a new code and must not add
            // to the parameters of the first.
            ZrDBParams params = values;
            params.emplace_back(code);
            params.emplace_back(guid);
            return t.Do(sql, params, ok, failed);
        },
        "", failed);
    if (!intact && !c->IsFalsified())
        c->MarkFalsified();
    // A row still to be written (a run not finished, a chromatogram kept
    // for a later store) gets the change with its store: the object owes it.
    const bool taken = done || missing || !c->IsFinished() || c->m_kept;
    {
        // The peak lock comes before the owed lock, as in ChromRow; the opposite order in one
        // place could make two threads wait for each other.
        ZrCSLock peaks(c->GetPeakLock());
        std::lock_guard owed(c->m_owedLock);
        if (taken)
            change(*c);
        // Three outcomes: a written change is not owed; one that was taken without being written
        // is owed; a refused one leaves the object as it was and puts back the mark that stood
        // before. For a finished, unkept chromatogram whose update fails, the object keeps its old
        // value. With owes = 0 no mark is ever set.
        if (taken ? !done : wasOwed)
            c->m_owed |= owes;
    }
    // Its file is what a crash leaves of it: it holds the change too.
    if (c->m_kept)
        IC_ChromatogramMgr::GetInstance()->RewriteKept(c);
    return done;
}

bool ZrDBTool::DelChrom(IC_Chromatogram* c)
{
    // Called before UpdateRow, which alters fields of the object that its code is computed from.
    // The other single-field updates keep the same order.
    c->CheckStoredCode();
    // The row is only flagged as deleted; its series and peaks stay, and GetChroms leaves it out
    // by bDel = 0. There is no owed bit for this flag, hence the 0.
    return UpdateRow(c, 0, "bDel = 1", {}, [](IC_Chromatogram& r) { r.m_del = 1; },
                     "删除谱图信息成功", "删除谱图信息失败");
}

bool ZrDBTool::UpdateChromName(IC_Chromatogram* c, const std::string& name)
{
    c->CheckStoredCode();
    // The lambda runs on the copy of the row, for the code, and on the object itself. Capturing
    // name by reference is enough because UpdateRow calls it only before returning.
    return UpdateRow(c, IC_Chromatogram::Owed_Name, "Name = ?", {name},
                     [&name](IC_Chromatogram& r) { r.m_name = name; },
                     "更新谱图名字成功", "更新谱图名字失败");
}

bool ZrDBTool::UpdateChromSampleName(IC_Chromatogram* c, const std::string& sampleName)
{
    c->CheckStoredCode();
    return UpdateRow(c, IC_Chromatogram::Owed_SampleName, "SampleName = ?", {sampleName},
                     [&sampleName](IC_Chromatogram& r) { r.m_sampleName = sampleName; },
                     "更新谱图样品名字成功", "更新谱图样品名字失败");
}

bool ZrDBTool::UpdateChromSampleType(IC_Chromatogram* c, int sampleType)
{
    c->CheckStoredCode();
    return UpdateRow(c, IC_Chromatogram::Owed_SampleType, "SampleType = ?", {sampleType},
                     [sampleType](IC_Chromatogram& r) {
                         r.m_sampleType = static_cast<SampleType>(sampleType);
                     },
                     "更新谱图样品类型成功", "更新谱图样品类型失败");
}

bool ZrDBTool::UpdateChromSampleID(IC_Chromatogram* c, const std::string& sampleID)
{
    c->CheckStoredCode();
    return UpdateRow(c, IC_Chromatogram::Owed_SampleID, "SampleID = ?", {sampleID},
                     [&sampleID](IC_Chromatogram& r) { r.m_sampleID = sampleID; },
                     "更新谱图样品ID成功", "更新谱图样品ID失败");
}

bool ZrDBTool::UpdateChromMassicMix(IC_Chromatogram* c, double sampleVol, double mateVol,
                                    double dilFactor)
{
    c->CheckStoredCode();
    // Rounded first, so that the object, the row copy and the bound text hold the same number. Six
    // decimals are kept here, while the check code text shows the volume and the factor with two
    // and the material amount with four.
    const double vol = Rounded(sampleVol, 6);
    const double mate = Rounded(mateVol, 6);
    const double dil = Rounded(dilFactor, 6);
    return UpdateRow(c, IC_Chromatogram::Owed_Amounts, "SampleVol = ?, MateVol = ?, DilFactor = ?",
                     {Fixed(vol, 6), Fixed(mate, 6), Fixed(dil, 6)},
                     [=](IC_Chromatogram& r) {
                         r.m_sampleVol = vol;
                         r.m_mateVol = mate;
                         r.m_dilFactor = dil;
                     },
                     "更新谱图质量信息成功", "更新谱图质量信息失败");
}

// The time as the caller set it (under the peak lock, which it holds).
bool ZrDBTool::UpdateLastModifyTime(IC_Chromatogram* c)
{
    c->CheckStoredCode();
    // Read once, so the text, the code and the object agree even if the transaction is repeated.
    const std::time_t time = c->m_lastModifyTime;
    return UpdateRow(c, 0, "LastModifyTime = ?", {TimeText(time)},
                     [time](IC_Chromatogram& r) { r.m_lastModifyTime = time; },
                     "更新谱图最后修改时间成功", "更新谱图最后修改时间失败");
}

bool ZrDBTool::GetLastModifyTime(const std::string& chromGuid, std::time_t& time)
{
    std::vector<ZrQueryResult> rows;
    // time is left untouched when the query fails or no such row exists.
    if (!Query("select LastModifyTime from tb_chromatogram where Guid = ?", {chromGuid}, rows) || rows.empty()) {
        ZRLOG(ZrDBTool, kModule, WARNING) << "谱图 " << chromGuid << " 的最后修改时间未能读出";
        return false;
    }
    time = StrToTime(rows.front().GetValue("LastModifyTime"));
    return true;
}

bool ZrDBTool::SetPrintTemplateGuid(IC_Chromatogram* c, const std::string& guid)
{
    c->CheckStoredCode();
    return UpdateRow(c, IC_Chromatogram::Owed_PrintTemplate, "PrintTemplateGuid = ?", {guid},
                     [&guid](IC_Chromatogram& r) { r.m_printTemplateGuid = guid; },
                     "更新PrintTemplateGuid成功", "更新PrintTemplateGuid失败");
}

bool ZrDBTool::SetSSTGuid(IC_Chromatogram* c, const std::string& guid)
{
    c->CheckStoredCode();
    // The three GUID setters and the header setter differ only in column, owed bit and member; the
    // locking, the code and the owing are UpdateRow's work.
    return UpdateRow(c, IC_Chromatogram::Owed_SST, "sstGuid = ?", {guid},
                     [&guid](IC_Chromatogram& r) { r.m_sstGuid = guid; },
                     "更新SSTguid成功", "更新SSTguid失败");
}

bool ZrDBTool::SetCalibrateGuid(IC_Chromatogram* c, const std::string& guid)
{
    c->CheckStoredCode();
    return UpdateRow(c, IC_Chromatogram::Owed_Calibrate, "CalibrateGuid = ?", {guid},
                     [&guid](IC_Chromatogram& r) { r.m_calibrateGuid = guid; }, "更新校准guid成功",
                     "更新校准guid失败");
}

bool ZrDBTool::UpdateShowHeader(IC_Chromatogram* c, const std::string& headers)
{
    c->CheckStoredCode();
    return UpdateRow(c, IC_Chromatogram::Owed_Headers, "showheaders = ?", {headers},
                     [&headers](IC_Chromatogram& r) { r.m_showHeaders = headers; }, "设置显示列成功",
                     "设置显示列失败");
}

bool ZrDBTool::AddChromIntegral(IC_Chromatogram* c)
{
    c->CheckStoredCode();
    // Sets the flag alone, without an integral row. GetChromStored reports such a chromatogram as
    // integrated but not as having a whole integral.
    return UpdateRow(c, 0, "BIntegral = 1", {}, [](IC_Chromatogram& r) { r.m_integrated = true; },
                     "更新谱图积分标志成功", "更新谱图积分标志失败");
}

bool ZrDBTool::GetChromStored(IC_Chromatogram* c, ChromStored& out)
{
    const std::string guid = c->m_guid;
    // Each series as its row would describe it, with the digest of its
    // bytes as the store keeps them.
    struct Series {
        int type;
        int kind;
        std::string name;
        size_t size;
        std::string text;
        std::string unit;
        size_t bytes;
        std::string digest;
    };
    std::vector<Series> own;
    {
        // The digest is computed over the packed bytes piece by piece, so it equals md5(datas) in
        // the server without a packed copy of the whole series. The chromatogram stays locked
        // during this, since a growing series would make size and digest disagree.
        const std::vector<CValueNode*> nodes = c->GetNodes();
        ZrCSLock lock(*c);
        std::vector<char> buffer;
        for (CValueNode* node : nodes) {
            const size_t width = static_cast<size_t>(ValueWidth(node->valueType));
            const size_t count = node->values.size();
            buffer.resize(kPieceValues * width);
            ZrMD5 md5;
            // The width test skips value types that cannot be packed; these keep the digest of no
            // bytes and a byte count of 0.
            for (size_t at = 0; width > 0 && at < count; at += kPieceValues) {
                const size_t n = std::min(kPieceValues, count - at);
                ZrSeriesBytes::Pack(*node, at, n, buffer.data());
                md5.Update(buffer.data(), n * width);
            }
            own.push_back({node->valueType, node->kind, node->name, count, node->text, node->guid, count * width,
                           md5.HexDigest()});
        }
    }
    // The series compared in the server, by their digests: the blobs are
    // not sent.
    std::vector<ZrQueryResult> rows;
    std::vector<ZrQueryResult> series;
    if (!Transaction(
            [&](ZrDBTransaction& t) {
                return t.Query("select *, (select count(*) from tb_chromintegralNew where ChromGuid = ?) "
                               "as integrals from tb_chromatogram where Guid = ?",
                               {guid, guid}, rows)
                    && t.Query("select VarType, MType, VarName, Size, SubVarName, SubDeviceGuid, "
                               "coalesce(length(datas), 0) as bytes, md5(datas) as digest from tb_chromdatas "
                               "where ChromGuid = ?",
                               {guid}, series);
            },
            "谱图存储情况已读出", "谱图存储情况未能读出"))
        return false;
    out = ChromStored();
    out.series = series.size();
    // Each stored row may answer for one series only. Two identical series in memory thus need two
    // rows; with one row stored, the second finds it taken and same stays at 1.
    std::vector<bool> taken(series.size(), false);
    size_t same = 0;
    for (const Series& s : own) {
        for (size_t i = 0; i < series.size(); ++i) {
            const ZrQueryResult& r = series[i];
            // Read as a 64-bit number, as a blob length is not bound to the range of an int. The
            // digest is compared only when there are bytes: a null blob has length 0 by the
            // coalesce, but its md5 is null and no digest.
            const size_t bytes = static_cast<size_t>(std::atoll(r.GetValue("bytes").c_str()));
            if (taken[i] || r.GetValue_Int("VarType") != s.type || r.GetValue_Int("MType") != s.kind
                || r.GetValue("VarName") != s.name
                || std::atoll(r.GetValue("Size").c_str()) != static_cast<long long>(s.size)
                || r.GetValue("SubVarName") != s.text || r.GetValue("SubDeviceGuid") != s.unit || bytes != s.bytes
                || (bytes > 0 && r.GetValue("digest") != s.digest))
                continue;
            taken[i] = true;
            ++same;
            break;
        }
    }
    // Both counts are needed: the first proves that each series of the object is stored, the
    // second that the database has no others.
    out.seriesSame = same == own.size() && series.size() == own.size();
    if (rows.empty())
        return true;
    out.row = true;
    out.finished = rows[0].GetValue_Int("State") == 1;
    out.deleted = rows[0].GetValue_Int("bDel") != 0;
    // The flag in the row and the integral row can exist separately. Either one makes it
    // integrated; only both together make it whole.
    const bool flag = rows[0].GetValue_Int("BIntegral") != 0;
    const bool integral = rows[0].GetValue_Int("integrals") > 0;
    out.integrated = flag || integral;
    out.integralWhole = flag && integral;
    std::vector<IC_Chromatogram*> list;
    FillChroms({rows[0]}, list);
    const std::unique_ptr<IC_Chromatogram> row(list.front());
    // Tells whether the row still matches its own code, which is a separate question from whether
    // it matches the object.
    out.rowIntact = GetCheckCode(row.get()) == rows[0].GetValue("CheckCode");
    // Every field the code covers, the reals also as the record settings
    // store them.
    ZrCSLock peaks(c->GetPeakLock());
    // The code text shows the amounts at two or four decimals, so the six-decimal comparison is
    // added: 1.231 and 1.234 look alike in the text but differ here.
    const auto fieldsSame = [&] {
        return GetCheckCodeText(row.get()) == GetCheckCodeText(c)
            && Fixed(row->m_sampleVol, 6) == Fixed(c->m_sampleVol, 6)
            && Fixed(row->m_mateVol, 6) == Fixed(c->m_mateVol, 6)
            && Fixed(row->m_dilFactor, 6) == Fixed(c->m_dilFactor, 6);
    };
    out.rowSame = fieldsSame();
    // The fields that the end of a run sets are copied from the object into the temporary row, and
    // the comparison is repeated. What still differs then cannot come from an unfinished store.
    // Nothing is written to the database.
    row->m_state = c->m_state.load();
    row->m_endTime = c->m_endTime;
    row->m_fileName = c->m_fileName;
    row->m_lastModifyTime = c->m_lastModifyTime;
    row->m_integrated = c->m_integrated;
    out.rowSameButEnd = out.rowSame || fieldsSame();
    return true;
}

bool ZrDBTool::GetChroms(IC_ChromatogramMgr* mgr)
{
    return ListChroms("select * from tb_chromatogram where State = 1 and bDel = 0 "
                      "order by CreateTime desc",
                      mgr);
}

// The columns of a chromatogram list, each found once by name (ASCII case
// ignored, as ZrQueryResult::GetValue does); -1 for a missing one.
struct ZrDBTool::ChromColumns {
    template <class NameOf>
    ChromColumns(unsigned count, const NameOf& nameOf);
    int name, guid, task, seq, project, sampleName, sampleType, created, ended, modified, state,
        loops, injectVol, injectTime, vial, curIndex, fileName, calibrate, sst, yUnit, yUnitStr,
        integrated, dilFactor, sampleVol, mateVol, istdVol, printTemplate, headers, sampleID, hz,
        del, checkCode;
};

template <class NameOf>
ZrDBTool::ChromColumns::ChromColumns(unsigned count, const NameOf& nameOf)
{
    // A linear search that returns the first match. It runs once per result and not per row, so
    // its cost does not grow with the list.
    const auto column = [&](const char* name) {
        for (unsigned i = 0; i < count; ++i)
            if (strcasecmp(nameOf(i), name) == 0)
                return static_cast<int>(i);
        return -1;
    };
    name = column("Name");
    guid = column("Guid");
    task = column("TaskGuid");
    seq = column("SeqGuid");
    project = column("ProjectGuid");
    sampleName = column("SampleName");
    sampleType = column("SampleType");
    created = column("CreateTime");
    ended = column("EndTime");
    modified = column("LastModifyTime");
    state = column("State");
    loops = column("LoopCount");
    injectVol = column("InjectVol");
    injectTime = column("InjectTime");
    vial = column("VialNum");
    curIndex = column("CurIndex");
    fileName = column("FileName");
    calibrate = column("CalibrateGuid");
    sst = column("SSTGuid");
    yUnit = column("YUnit");
    yUnitStr = column("YUnitStr");
    integrated = column("BIntegral");
    dilFactor = column("DilFactor");
    sampleVol = column("SampleVol");
    mateVol = column("MateVol");
    istdVol = column("ISTDVol");
    printTemplate = column("PrintTemplateGuid");
    headers = column("showheaders");
    sampleID = column("SampleID");
    hz = column("HZ");
    del = column("bDel");
    checkCode = column("CheckCode");
}

// One listed chromatogram of its row's values; its check code is compared
// when it is first used.
template <class ValueAt>
IC_Chromatogram* ZrDBTool::ChromOfRow(const ChromColumns& k, const ValueAt& at)
{
    // Works on any source of values that takes a column number and returns a view. A column number
    // of -1 must give an empty view there, which then reads as an empty text, 0, or the substitute
    // date of StrToTime.
    const auto text = [&at](int column) { return std::string(at(column)); };
    const auto number = [&at](int column) { return IntOf(at(column)); };
    const auto real = [&at](int column) {
        return std::strtod(std::string(at(column)).c_str(), nullptr);
    };
    auto* c = new IC_Chromatogram();
    c->m_name = text(k.name);
    c->m_guid = text(k.guid);
    c->m_taskGuid = text(k.task);
    c->m_seqGuid = text(k.seq);
    c->m_projectGuid = text(k.project);
    c->m_sampleName = text(k.sampleName);
    c->m_sampleType = static_cast<SampleType>(number(k.sampleType));
    c->m_createTime = ZrDBTool::StrToTime(at(k.created));
    c->m_endTime = ZrDBTool::StrToTime(at(k.ended));
    c->m_lastModifyTime = ZrDBTool::StrToTime(at(k.modified));
    c->m_state = number(k.state);
    c->m_loopCount = number(k.loops);
    c->m_injectVol = number(k.injectVol);
    c->m_injectTime = number(k.injectTime);
    c->m_vialNum = number(k.vial);
    c->m_curIndex = number(k.curIndex);
    c->m_fileName = text(k.fileName);
    c->m_calibrateGuid = text(k.calibrate);
    c->m_sstGuid = text(k.sst);
    c->m_yUnit = number(k.yUnit);
    c->m_yUnitStr = text(k.yUnitStr);
    c->m_integrated = number(k.integrated) != 0;
    c->m_dilFactor = real(k.dilFactor);
    c->m_sampleVol = real(k.sampleVol);
    c->m_mateVol = real(k.mateVol);
    c->m_istdVol = real(k.istdVol);
    c->m_printTemplateGuid = text(k.printTemplate);
    c->m_showHeaders = text(k.headers);
    c->m_sampleID = text(k.sampleID);
    c->m_hz = number(k.hz);
    c->m_del = number(k.del);
    // Only hands over the stored code. Not computing an MD5 here keeps long lists fast.
    c->ExpectCheckCode(text(k.checkCode));
    return c;
}

bool ZrDBTool::ListChroms(const std::string& sql, IC_ChromatogramMgr* mgr)
{
    // Each row is read where the client library received it: no copy of
    // its values or column names per row.
    std::vector<IC_Chromatogram*> list;
    std::optional<ChromColumns> columns;
    // The column positions are found at the first row and used for the rest, since the rows of one
    // result share their columns.
    const bool ok = BinaryQuery(sql, {}, [&](const ZrDBRowView& r) {
        if (!columns)
            columns.emplace(r.Count(), [&r](unsigned i) { return r.Name(i); });
        list.push_back(ChromOfRow(*columns, [&r](int i) {
            // The sign is tested before the conversion to unsigned, where -1 would become a huge
            // number.
            return i >= 0 && static_cast<unsigned>(i) < r.Count() ? r.Value(static_cast<unsigned>(i))
                                                                   : std::string_view();
        }));
    });
    // A query can break off after some rows, so the objects built so far are deleted and the
    // manager sees either the whole list or none of it.
    if (!ok) {
        for (IC_Chromatogram* c : list)
            delete c;
        return false;
    }
    mgr->AppendLoaded(list);
    return true;
}

bool ZrDBTool::FillChroms(const std::vector<ZrQueryResult>& rows, std::vector<IC_Chromatogram*>& list)
{
    if (rows.empty())
        return true;
    // Positions come from the first row, so the rows passed in must be from one query.
    const std::vector<std::string>& names = rows.front().names;
    const ChromColumns columns(static_cast<unsigned>(names.size()),
                               [&names](unsigned i) { return names[i].c_str(); });
    list.reserve(list.size() + rows.size());
    for (const ZrQueryResult& r : rows)
        list.push_back(ChromOfRow(columns, [&r](int i) {
            // Tests each row's own sizes, so a row shorter than the first reads as empty at the
            // end and is not read past.
            return i >= 0 && static_cast<size_t>(i) < r.values.size()
                           && static_cast<size_t>(i) < r.names.size()
                       ? std::string_view(r.values[static_cast<size_t>(i)])
                       : std::string_view();
        }));
    return true;
}

// Inserts or updates in one statement, which relies on ChromGuid being a unique key of the table.
// CalcStd is 0 in a new row and is not in the update list, so an existing setting survives.
bool ZrDBTool::UpdateShowRange(const std::string& guid, double rangeMax, double rangeMin,
                               double rangeMaxX, double rangeMinX)
{
    // The values as they are (bound doubles), in the row made when missing.
    return Write("insert into tb_chromatogramext(ChromGuid, RangeMax, RangeMin, CalcStd, "
                 "RangeMaxX, RangeMinX) values(?, ?, ?, 0, ?, ?) on duplicate key update "
                 "RangeMax = values(RangeMax), RangeMin = values(RangeMin), "
                 "RangeMaxX = values(RangeMaxX), RangeMinX = values(RangeMinX)",
                 {guid, rangeMax, rangeMin, rangeMaxX, rangeMinX}, "更新tb_chromatogramext成功",
                 "更新tb_chromatogramext失败");
}

bool ZrDBTool::UpdateCalcStd(const std::string& guid, bool calcStd)
{
    // The counterpart of UpdateShowRange: a new row gets ranges of 0, and an existing row keeps
    // its ranges.
    return Write("insert into tb_chromatogramext(ChromGuid, RangeMax, RangeMin, CalcStd, "
                 "RangeMaxX, RangeMinX) values(?, 0, 0, ?, 0, 0) on duplicate key update "
                 "CalcStd = values(CalcStd)",
                 {guid, calcStd}, "更新tb_chromatogramext成功", "更新tb_chromatogramext失败");
}

bool ZrDBTool::ReadShowRange(IC_Chromatogram* c)
{
    std::vector<ZrQueryResult> rows;
    const std::string sql = "select * from tb_chromatogramext where ChromGuid = ?";
    if (!Query(sql, {c->m_guid}, rows)) {
        ZRLOG(ZrDBTool, kModule, WARNING) << "获取tb_chromatogramext数据失败" << sql;
        return false;
    }
    // A chromatogram without this row keeps the ranges it has, and that is success.
    if (!rows.empty()) {
        c->m_rangeMax = ReadDouble(rows[0], "RangeMax");
        c->m_rangeMin = ReadDouble(rows[0], "RangeMin");
        c->m_rangeMaxX = ReadDouble(rows[0], "RangeMaxX");
        c->m_rangeMinX = ReadDouble(rows[0], "RangeMinX");
        c->m_calcStd = rows[0].GetValue_Int("CalcStd") == 1;
    }
    return true;
}

bool ZrDBTool::UpdateStopInfo(IC_Chromatogram* c, bool keepFinished)
{
    // Set before ChromRow below, so that a row which has to be inserted again already carries the
    // finished state and a code that covers it.
    c->m_state = 1;
    const std::vector<CValueNode*> nodes = c->GetNodes();
    bool inserted = false;
    // The row in case it is found lost. The reals are written at full
    // precision by the update that follows its insert: the object keeps
    // them.
    ZrDBParams start;
    // ChromRow rounds the object's amounts to what the insert stores. For a row known to be
    // missing that is left so; otherwise the insert is only a precaution, and the four amounts are
    // put back afterwards.
    if (c->m_rowMissing) {
        start = ChromRow(c);
    } else {
        // Held around both the saving and the restoring, so nobody holding this lock sees the
        // rounded amounts. ChromRow takes the same lock again on this thread, so it has to allow
        // that.
        ZrCSLock peaks(c->GetPeakLock());
        const double kept[] = {c->m_sampleVol, c->m_dilFactor, c->m_istdVol, c->m_mateVol};
        start = ChromRow(c);
        std::lock_guard owed(c->m_owedLock);
        c->m_sampleVol = kept[0];
        c->m_dilFactor = kept[1];
        c->m_istdVol = kept[2];
        c->m_mateVol = kept[3];
    }
    // What the end of the run sets: the caller's, no one else changes them
    // but the modified time, of which the later stands.
    const std::string fileName = c->m_fileName;
    const std::time_t end = c->m_endTime;
    std::time_t modified = 0;
    {
        // The modification time is changed under the peak lock by the integration, so it is read
        // under it. The file name and the end time belong to the caller and need none.
        ZrCSLock peaks(c->GetPeakLock());
        modified = c->m_lastModifyTime;
    }
    // The blob is the fifth value, index 4 counted from 0; SeriesPieces below is given that index.
    const std::string insert = "insert into tb_chromdatas(ChromGuid, VarType, MType, VarName, "
                               "datas, Size, SubVarName, SubDeviceGuid) "
                               "values(?, ?, ?, ?, ?, ?, ?, ?)";
    OwedWrite owed;
    bool intact = true;
    // The series and the finished row go together or not at all, so a
    // store that fails part way can simply be repeated.
    const bool done = Transaction(
        [&](ZrDBTransaction& t) {
            // Locking the row makes a second store of the chromatogram wait
            // for this one, and a change of the row by another wait for it
            // too, or be committed before it is read; series found stored
            // came with an earlier store whose answer was lost, and are not
            // stored twice. They are counted by the GUID: the row may be gone
            // while they are not.
            std::vector<ZrQueryResult> rows;
            // An aggregate without grouping returns one row even when nothing matches, so a lost
            // chromatogram shows as rowCount 0 and not as an empty result. The series count stands
            // in its own subquery and is right in that case too.
            if (!t.Query("select count(Guid) as rowCount, max(State) as state, (select count(*) from "
                         "tb_chromdatas where ChromGuid = ?) as seriesCount from tb_chromatogram where "
                         "Guid = ? for update",
                         {c->m_guid, c->m_guid}, rows)
                || rows.empty())
                return false;
            // Finished by another store, or from its start (a test
            // chromatogram): its row stays as it stands there.
            const bool rowFinished = keepFinished && rows[0].GetValue_Int("rowCount") == 1
                && rows[0].GetValue_Int("state") == 1;
            // A finished row with series is complete: nothing is written and the store counts as
            // done.
            if (rowFinished && rows[0].GetValue_Int("seriesCount") > 0)
                return true;
            // A row whose insert failed when the run began comes now, and so
            // does one the server lost after it was written (a crash): with
            // the method copy and noise row it lacks.
            inserted = false;
            if (rows[0].GetValue_Int("rowCount") == 0) {
                // The method copy and the noise row may have outlived the chromatogram row. They
                // are counted separately, and WriteChromStart adds only the missing ones, so
                // neither is stored twice.
                std::vector<ZrQueryResult> parts;
                if (!t.Query("select (select count(*) from tb_chrommedmain where ChromGuid = ?) as "
                             "medCount, (select count(*) from tb_noisedrift where ChromGuid = ?) "
                             "as noiseCount",
                             {c->m_guid, c->m_guid}, parts)
                    || parts.empty())
                    return false;
                if (!c->m_rowMissing)
                    ZRLOG(ZrDBTool, kModule, WARNING)
                        << "谱图 " << c->m_guid << " 的记录已丢失，重新插入";
                if (!WriteChromStart(t, c, start, parts[0].GetValue_Int("medCount") == 0,
                                     parts[0].GetValue_Int("noiseCount") == 0))
                    return false;
                inserted = true;
            }
            const bool stored = rows[0].GetValue_Int("seriesCount") > 0;
            std::vector<char> buffer;
            // With series already stored, the loop runs over an empty list. Otherwise each node is
            // locked only for its own insert, and the one buffer serves them in turn.
            for (CValueNode* node : stored ? std::vector<CValueNode*>() : nodes) {
                // The series is sent as it is packed: it must not grow meanwhile.
                ZrCSLock lock(*c);
                const ZrDBPieces pieces = SeriesPieces(*node, 4, buffer);
                // The empty blob only holds the place of the fifth value; its bytes come from the
                // pieces. The size column is taken under the same lock, so it agrees with the
                // bytes sent.
                if (!t.Do(insert,
                          {c->m_guid, node->valueType, node->kind, node->name, ZrDBParam::Blob(nullptr, 0),
                           static_cast<int>(node->values.size()), node->text, node->guid},
                          "新增谱图数据成功", "新增谱图数据失败", &pieces))
                    return false;
            }
            // The store's own columns, and the fields the object owes its
            // row (every one of a row just inserted), read with the row
            // locked: a change of another field stands.
            const OwnColumns own = [&](IC_Chromatogram& row, std::string& assignments, ZrDBParams& values) {
                // Each value goes both into the row copy, from which the code is computed, and
                // into the statement. A value put into only one of them would make the stored code
                // wrong.
                row.m_endTime = end;
                if (rowFinished) {
                    assignments = "EndTime = ?";
                    values = {TimeText(end)};
                    return;
                }
                row.m_fileName = fileName;
                row.m_state = 1;
                // The later time wins: a row modified at 10:05 by someone else keeps 10:05 against
                // the object's 10:00.
                row.m_lastModifyTime = std::max(row.m_lastModifyTime, modified);
                assignments = "FileName = ?, EndTime = ?, State = 1, LastModifyTime = ?";
                values = {fileName, TimeText(end), TimeText(row.m_lastModifyTime)};
            };
            // inserted is passed as all: a row just inserted carries the rounded amounts, and this
            // update brings it to the full set of fields as the object holds them now.
            if (!WriteOwnAndOwed(t, c, own, inserted, owed, intact, "更新谱图完成信息成功", "更新谱图完成信息失败"))
                return false;
            if (rowFinished)
                return true;
            // The closing statement must have reached exactly the one row.
            std::vector<ZrQueryResult> done;
            // An update that matches no row still succeeds as a statement, so the result is
            // counted. Any number but 1 fails the steps and takes the series back with them.
            if (!t.Query("select count(*) as n from tb_chromatogram where Guid = ? and State = 1",
                         {c->m_guid}, done)
                || done.empty())
                return false;
            if (done[0].GetValue_Int("n") != 1) {
                ZRLOG(ZrDBTool, kModule, WARNING)
                    << "更新谱图完成信息失败 (rows: " << done[0].GetValue("n") << ")";
                return false;
            }
            return true;
        },
        "谱图完成信息与数据已存储", "谱图完成信息与数据未存储");
    if (!intact && !c->IsFalsified())
        c->MarkFalsified();
    if (done) {
        // The marks are cleared and the row is declared present only after the commit; after a
        // failure the object still knows what it has to store.
        OwedWritten(c, owed);
        if (inserted)
            c->m_rowMissing = false;
    }
    return done;
}

// The series of one group (detector or the others), description and blob
// from one query; a row whose blob is short is kept without values. Each
// blob is decoded where the client library received it, or, given blobs,
// its bytes are kept there for the caller to decode (Unpack).
bool ZrDBTool::LoadNodes(const std::string& chromGuid, bool detector, std::vector<CValueNode*>& out,
                         std::vector<std::string>* blobs, std::vector<std::string>* damaged)
{
    // The callback reads columns by position, so the select list and the numbers 0 to 6 there
    // belong together: datas is 5 and SubDeviceGuid is 6. Ordering by ID gives the series back in
    // the order of their insertion.
    const std::string sql = std::string("select VarType, VarName, MType, Size, SubVarName, datas, "
                                        "SubDeviceGuid "
                                        "from tb_chromdatas where ChromGuid = ? and MType ")
        + (detector ? "= ?" : "<> ?") + " order by ID";
    std::vector<std::unique_ptr<CValueNode>> nodes;
    const bool ok = BinaryQuery(sql, {chromGuid, kDetector}, [&](const ZrDBRowView& r) {
        auto node = std::make_unique<CValueNode>();
        node->valueType = IntOf(r.Value(0));
        node->name = r.Value(1);
        node->kind = IntOf(r.Value(2));
        node->number = IntOf(r.Value(3));
        node->text = r.Value(4);
        node->guid = r.Value(6);
        // With blobs given, blobs[i] belongs to nodes[i], and decoding is left to the caller.
        // Otherwise the values are decoded here, and the names of unreadable series are collected
        // if wanted.
        if (blobs)
            blobs->emplace_back(r.Value(5));
        else if (!Unpack(r.Value(5), *node, chromGuid) && damaged)
            damaged->push_back(node->name);
        nodes.push_back(std::move(node));
    });
    // Rows that broke off part way are no series of the chromatogram.
    if (!ok) {
        ZRLOG(ZrDBTool, kModule, WARNING) << "获取谱图数据失败" << sql;
        return false;
    }
    // Ownership passes to the caller only here, after a complete read; until then the unique_ptrs
    // free the nodes on any return.
    for (std::unique_ptr<CValueNode>& node : nodes)
        out.push_back(node.release());
    return true;
}

bool ZrDBTool::GetChromDataOther(IC_Chromatogram* c)
{
    std::vector<CValueNode*> nodes;
    std::vector<std::string> damaged;
    if (!LoadNodes(c->m_guid, false, nodes, nullptr, &damaged))
        return false;
    // The nodes are handed over even if one is damaged, as it keeps its description without
    // values. Only the first damaged name is reported.
    c->SetDatasOther(nodes);
    if (!damaged.empty())
        c->MarkDamaged(damaged.front());
    return true;
}

bool ZrDBTool::AddSlopeCurves(const std::string& chromGuid, const std::vector<double>& slope,
                              const std::vector<double>& curve)
{
    // Built before the transaction, so that a repeated attempt writes the same bytes.
    const ZrDBParams row = SlopeRow(chromGuid, slope, curve);
    // Replaced in one transaction: a second store of the curves waits for
    // the first, never meets its row half way.
    return Transaction([&](ZrDBTransaction& t) { return WriteSlopeCurves(t, chromGuid, row); }, "",
                       "新增谱图slope数据失败");
}

bool ZrDBTool::GetSlopeCurves(const std::string& chromGuid, std::vector<double>& slope,
                              std::vector<double>& curve)
{
    const std::string sql = "select Size, datasslope, datascurve from tb_chromdatasslopecurve "
                            "where ChromGuid = ?";
    // The curves are appended to what the vectors hold, so their old sizes are kept, both as the
    // place to copy to and as the sizes to return to after a failure.
    const size_t baseSlope = slope.size();
    const size_t baseCurve = curve.size();
    bool first = true;
    int size = 0;
    bool shortBlob = false;
    // The two series of the first row, copied from where they were received.
    const bool ok = BinaryQuery(sql, {chromGuid}, [&](const ZrDBRowView& r) {
        // Only the first row counts; later rows are passed over without ending the query.
        if (!first)
            return;
        first = false;
        size = IntOf(r.Value(0));
        if (size <= 0)
            return;
        const std::string_view s = r.Value(1);
        const std::string_view k = r.Value(2);
        // A size of 1000 needs 8000 bytes in each blob. Longer blobs are accepted and their rest
        // is ignored; a shorter one is refused before either vector grows.
        const size_t bytes = static_cast<size_t>(size) * 8;
        if (s.size() < bytes || k.size() < bytes) {
            shortBlob = true;
            return;
        }
        slope.resize(baseSlope + size);
        std::memcpy(slope.data() + baseSlope, s.data(), bytes);
        curve.resize(baseCurve + size);
        std::memcpy(curve.data() + baseCurve, k.data(), bytes);
    });
    if (!ok) {
        slope.resize(baseSlope);
        curve.resize(baseCurve);
        ZRLOG(ZrDBTool, kModule, WARNING) << "查询谱图slope数据失败" << sql;
        return false;
    }
    // No row at all and a row of size 0 come out the same: success, with nothing appended.
    // LoadPeaks therefore also checks that the slope is not empty.
    if (size <= 0) {
        ZRLOG(ZrDBTool, kModule, INFO) << "查询谱图slope数据大小成功 size = 0";
        return true;
    }
    if (shortBlob) {
        ZRLOG(ZrDBTool, kModule, WARNING) << "查询谱图slope数据失败: 数据长度不足 " << chromGuid;
        return false;
    }
    ZRLOG(ZrDBTool, kModule, INFO) << "查询谱图slope数据成功";
    return true;
}

// Peaks carry a number of their own (PeakNo, unique within the
// chromatogram) that ties their rows and feature points together, so peaks
// of equal retention time stay apart. Riders' points are stored with
// PeakNo -1 and keyed by their retention time.

bool ZrDBTool::AddPeak(const std::string& chromGuid, ZrPeak* peak)
{
    std::vector<ZrQueryResult> rows;
    // With peaks 0 to 4 stored, this gives 5. With none, max is null, coalesce makes it -1, and
    // the first number is 0.
    if (!Query("select coalesce(max(PeakNo), -1) + 1 as NextNo from tb_peaks where ChromGuid = ?",
                      {chromGuid}, rows) || rows.empty())
        return false;
    const int no = rows[0].GetValue_Int("NextNo");
    ZrDBParams params;
    PeakRowParams(chromGuid, no, peak, params);
    const std::string sql = std::string("insert into tb_peaks(") + kPeakColumns + ") values"
        + ZrDBMarkers(1, 18);
    if (!Write(sql, params, "插入峰成功", "插入峰失败"))
        return false;
    // The peak's row and its points carry the same number and the same rounded time, which is how
    // LoadPeaks and ErasePeak bring them together.
    const double time = PeakTime(peak);
    for (const ZrFPoint& fp : peak->GetFPoints()) {
        ZrDBParams p;
        PointRowParams(chromGuid, no, time, fp, p);
        if (!Write(std::string("insert into tb_peakFPoint(") + kPointColumns + ") values"
                       + ZrDBMarkers(1, 7),
                   p, "插入峰特征点成功", "插入峰特征点失败"))
            return false;
    }
    return true;
}

bool ZrDBTool::AddPeaks(const std::string& chromGuid, const std::vector<ZrPeak*>& peaks)
{
    // Rows are built before the transaction, so its attempts do not touch the peaks again.
    const PeakRows rows = PeakRowsOf(chromGuid, peaks);
    // The old peaks and riders go only when the new ones are in.
    return Transaction([&](ZrDBTransaction& t) { return WritePeaks(t, chromGuid, rows); }, "保存峰数据成功",
                       "保存峰数据失败");
}

bool ZrDBTool::ErasePeak(double retainTime, const std::string& chromGuid)
{
    const std::string t = Fixed(retainTime, 6);
    // The points go first, because their peak numbers are found through tb_peaks by retention
    // time. Riders' points are not hit: they carry -1, which no peak has.
    if (!Write("delete fp from tb_peakFPoint fp join tb_peaks p on p.ChromGuid = fp.ChromGuid "
               "and p.PeakNo = fp.PeakNo where p.ChromGuid = ? and p.RetainTime = ?",
               {chromGuid, t}, "删除峰特征点数据成功", "删除峰特征点数据失败"))
        return false;
    return Write("delete from tb_peaks where ChromGuid = ? and RetainTime = ?", {chromGuid, t},
                 "删除峰成功", "删除峰失败");
}

bool ZrDBTool::AddPeakRiding(double parentRetainTime, const std::string& chromGuid, ZrPeak* rider)
{
    ZrDBParams row;
    // The parent is recorded by its time, so the caller must pass the time under which the peak is
    // stored.
    RiderRowParams(chromGuid, parentRetainTime, rider, row);
    if (!Write(std::string("insert into tb_peakridings(") + kRiderColumns + ") values"
                   + ZrDBMarkers(1, 9),
               row, "插入骑峰成功", "插入骑峰失败"))
        return false;
    const double time = PeakTime(rider);
    for (const ZrFPoint& fp : rider->GetFPoints()) {
        ZrDBParams p;
        PointRowParams(chromGuid, -1, time, fp, p);
        if (!Write(std::string("insert into tb_peakFPoint(") + kPointColumns + ") values"
                       + ZrDBMarkers(1, 7),
                   p, "插入骑峰峰特征点成功", "插入骑峰峰特征点失败"))
            return false;
    }
    return true;
}

bool ZrDBTool::ErasePeakRiding(double retainTime, double parentRetainTime,
                               const std::string& chromGuid)
{
    const std::string t = Fixed(retainTime, 6);
    // Selects by -1 and the rider's time, which keeps the points of a peak with the same time in
    // place.
    if (!Write("delete from tb_peakFPoint where ChromGuid = ? and PeakNo = -1 and RetainTime = ?",
               {chromGuid, t}, "删除峰特征点数据成功", "删除峰特征点数据失败"))
        return false;
    return Write("delete from tb_peakridings where ChromGuid = ? and RetainTime = ? and "
                 "parentRetainTime = ?",
                 {chromGuid, t, Fixed(parentRetainTime, 6)}, "删除骑峰成功", "删除骑峰失败");
}

bool ZrDBTool::AddPeakShape(const std::string& chromGuid, ZrPeakShape* shape)
{
    if (!Write("insert into tb_peakShape(ChromGuid, ShapeGuid, ShapeType, HorzType) values(?, ?, ?, ?)",
               {chromGuid, shape->m_guid, shape->GetType(), shape->m_horzType},
               "插入tb_peakShape数据成功", "插入tb_peakShape数据失败"))
        return false;
    std::vector<ZrPeak*> peaks;
    // The shape lists its own peaks, and one link row is written for each; a shape without peaks
    // gets a row but no links.
    shape->GetPeaks(peaks);
    for (ZrPeak* p : peaks)
        if (!Write("insert into tb_peakShape_peaks(ShapeGuid, RetainTime, PeakRidingType) "
                   "values(?, ?, ?)",
                   {shape->m_guid, Fixed(PeakTime(p), 6), p->RidingType},
                   "插入peakShape_Peaks数据成功", "插入peakShape_Peaks数据失败"))
            return false;
    return true;
}

bool ZrDBTool::AddPeakShapes(const std::string& chromGuid, const std::vector<ZrPeakShape*>& shapes,
                             bool clear)
{
    // Collected before the transaction, as for the peaks; clear decides whether the stored shapes
    // are replaced or added to.
    const ShapeRows rows = ShapeRowsOf(chromGuid, shapes);
    return Transaction([&](ZrDBTransaction& t) { return WritePeakShapes(t, chromGuid, rows, clear); },
                       "保存峰形数据成功", "保存峰形数据失败");
}

bool ZrDBTool::SaveChromIntegral(IC_Chromatogram* c, bool keepOther, bool& otherKept)
{
    otherKept = false;
    c->CheckStoredCode();
    const std::string guid = c->m_guid;
    // The curves, shapes and peaks are turned into rows first, so the transaction works on a fixed
    // copy that each attempt can write again.
    const ZrDBParams slope = SlopeRow(guid, c->m_slope, c->m_curvature);
    const ShapeRows shapes = ShapeRowsOf(guid, c->m_peakShapes);
    const PeakRows peaks = PeakRowsOf(guid, c->m_peaks);
    IntegralInfo* info = c->GetIntegral();
    // Used for the row copy and for the statement alike, so the code covers the time that is
    // stored.
    const std::time_t time = c->m_lastModifyTime;
    const auto change = [time](IC_Chromatogram& r) {
        r.m_integrated = true;
        r.m_lastModifyTime = time;
    };
    bool intact = true;
    int id = -1;
    const bool done = Transaction(
        [&](ZrDBTransaction& t) {
            // Reset for each attempt: the rival integration seen by an attempt that was rolled
            // back may be gone in the next.
            otherKept = false;
            // The row's lock first: another store of the chromatogram's
            // integration waits here until this one is committed whole.
            std::string code;
            if (!RowCheckCode(t, guid, change, code, intact))
                return false;
            // With keepOther, an integration already stored is not replaced. Nothing stored means
            // write; the same integration means success without writing; a different one sets
            // otherKept and fails, which the caller can thus tell from a database error.
            if (keepOther) {
                bool stored = false;
                bool same = false;
                if (!StoredChromIntegralIs(t, guid, info, stored, same))
                    return false;
                // The equal method settings are not enough: the peaks are compared too, in the
                // order of PeakNo, which is the order in which PeakRowsOf numbered them.
                if (stored && same) {
                    std::vector<ZrQueryResult> rows;
                    if (!t.Query(std::string("select ") + kPeakColumns + " from tb_peaks where ChromGuid = ? "
                                 "order by PeakNo", {guid}, rows))
                        return false;
                    same = SameRows(rows, kPeakColumns, peaks.peaks);
                }
                if (stored && !same) {
                    ZRLOG(ZrDBTool, kModule, WARNING)
                        << "谱图 " << guid << " 的积分结果已由他人保存，保留数据库中的积分结果";
                    otherKept = true;
                    return false;
                }
                if (same)
                    return true;
            }
            return WriteSlopeCurves(t, guid, slope) && WritePeakShapes(t, guid, shapes, true)
                && WritePeaks(t, guid, peaks) && WriteChromIntegral(t, guid, info, id)
                && t.Do("update tb_chromatogram set BIntegral = 1, LastModifyTime = ?, CheckCode = ? where Guid = ?",
                        {TimeText(time), code, guid}, "更新谱图积分标志成功", "更新谱图积分标志失败");
        },
        "保存谱图积分结果成功", "保存谱图积分结果未存储");
    if (!intact && !c->IsFalsified())
        c->MarkFalsified();
    // The object is changed only after the commit. id stays -1 when an equal integration was found
    // stored, and the integral then keeps the id it has.
    if (done) {
        c->m_integrated = true;
        if (id > 0)
            info->m_id = id;
    }
    return done;
}

bool ZrDBTool::ErasePeakShape(const std::string& chromGuid, ZrPeakShape* shape)
{
    // Here the order of the two deletes does not matter, as the links are found directly by the
    // shape's GUID and not by a join with this table.
    if (!Write("delete from tb_peakShape where ChromGuid = ? and ShapeGuid = ?",
               {chromGuid, shape->m_guid}, "删除peakShape数据成功", "删除peakShape数据失败"))
        return false;
    return Write("delete from tb_peakShape_peaks where ShapeGuid = ?", {shape->m_guid},
                 "删除peakShape_Peaks数据成功", "删除peakShape_Peaks数据失败");
}

bool ZrDBTool::UpdatePeakShapeHorz(const std::string& shapeGuid, int horzType)
{
    return Write("update tb_peakShape set HorzType = ? where ShapeGuid = ?", {horzType, shapeGuid},
                 "更新peakshape 水平标志成功", "更新peakshape 水平标志失败");
}

bool ZrDBTool::UpdatePeakHorz(double retainTime, const std::string& chromGuid, int horzType)
{
    // The time is bound with six decimals, the form in which PeakRowParams stored it; a less exact
    // text would match no row. Peaks sharing that time are updated together.
    return Write("update tb_peaks set HorzType = ? where ChromGuid = ? and RetainTime = ?",
                 {horzType, chromGuid, Fixed(retainTime, 6)}, "更新peak水平标志成功",
                 "更新peak水平标志失败");
}

bool ZrDBTool::UpdateRidingType(double retainTime, const std::string& chromGuid, int ridingType)
{
    return Write("update tb_peaks set RidingType = ? where ChromGuid = ? and RetainTime = ?",
                 {ridingType, chromGuid, Fixed(retainTime, 6)}, "更新peak骑峰类型成功",
                 "更新peak骑峰类型失败");
}

bool ZrDBTool::UpdateIstdVol(double retainTime, double istdVol, const std::string& chromGuid)
{
    return Write("update tb_peaks set ISTDVol = ? where ChromGuid = ? and RetainTime = ?",
                 {Fixed(istdVol, 6), chromGuid, Fixed(retainTime, 6)}, "更新peak内标量成功",
                 "更新peak内标量失败");
}

bool ZrDBTool::UpdateForceName(double retainTime, const std::string& chromGuid,
                               const std::string& forceName)
{
    // As with the other updates of one peak, true means that the statement ran, even if no peak
    // has this time.
    return Write("update tb_peaks set ForceName = ? where ChromGuid = ? and RetainTime = ?",
                 {forceName, chromGuid, Fixed(retainTime, 6)}, "强制峰命名成功", "强制峰命名失败");
}

namespace {

// The columns a peak is read from, in the order of kPeakFields.
enum PeakField {
    // Indexes kPeakFields, so both lists must keep the same order. F_Count is no field but the
    // size of the arrays; an enumerator added without its name would leave a null pointer in the
    // table.
    F_ChromGuid, F_PeakNo, F_HorzType, F_RidingType, F_bNew, F_bDel, F_Invalid, F_RetainTime,
    F_Height, F_Width, F_WidthHalfHeight, F_Area, F_TheoreticalPlateNumber,
    F_TheoreticalPlateHeight, F_EffectivePlateNumber, F_TargetType, F_ISTDVol, F_ForceName,
    F_Xindex, F_x, F_y, F_type, F_Count
};

constexpr const char* kPeakFields[F_Count] = {
    "ChromGuid", "PeakNo", "HorzType", "RidingType", "bNew", "bDel", "Invalid", "RetainTime",
    "Height", "Width", "WidthHalfHeight", "Area", "TheoreticalPlateNumber",
    "TheoreticalPlateHeight", "EffectivePlateNumber", "TargetType", "ISTDVol", "ForceName",
    "Xindex", "x", "y", "type"};

// A peak row kept as a query result, its values found by name.
struct ResultPeakRow {
    // Offers the same Int, Double and Text as ViewPeakRow, which is what lets ReadPeak and
    // ReadPoint serve both kinds of row. It holds a reference, so the query result must outlive
    // it.
    const ZrQueryResult& row;
    int Int(PeakField f) const { return row.GetValue_Int(kPeakFields[f]); }
    double Double(PeakField f) const { return ZrDBTool::ReadDouble(row, kPeakFields[f]); }
    std::string Text(PeakField f) const { return row.GetValue(kPeakFields[f]); }
};

// A peak row where the client library received it; the fields' positions
// are found once per result, as a query result finds them (first column of
// the name, ASCII case ignored; a missing one reads as empty).
class ViewPeakRow {
public:
    explicit ViewPeakRow(const ZrDBRowView& row) : m_row(&row)
    {
        // Costs one pass over the column names per field, which is why one object is kept for the
        // whole result and only moved from row to row by Visit.
        for (int f = 0; f < F_Count; ++f) {
            m_at[f] = -1;
            for (unsigned i = 0; i < row.Count() && m_at[f] < 0; ++i)
                if (strcasecmp(row.Name(i), kPeakFields[f]) == 0)
                    m_at[f] = static_cast<int>(i);
        }
    }
    // Must be called for each new row before reading; the positions stay valid because the columns
    // of a result do not change. The row is used only while the client library's callback for it
    // runs.
    void Visit(const ZrDBRowView& row) { m_row = &row; }
    std::string_view Value(PeakField f) const
    {
        return m_at[f] < 0 ? std::string_view() : m_row->Value(static_cast<unsigned>(m_at[f]));
    }
    int Int(PeakField f) const { return IntOf(Value(f)); }
    double Double(PeakField f) const
    {
        return std::strtod(std::string(Value(f)).c_str(), nullptr);
    }
    std::string Text(PeakField f) const { return std::string(Value(f)); }

private:
    const ZrDBRowView* m_row;
    int m_at[F_Count];
};

template <typename Row>
void ReadPeak(const Row& row, ZrPeak* peak)
{
    peak->HorzType = row.Int(F_HorzType);
    peak->RidingType = row.Int(F_RidingType);
    peak->bNew = row.Int(F_bNew) == 1;
    peak->bDel = row.Int(F_bDel) == 1;
    peak->Invalid = row.Int(F_Invalid) == 1;
    peak->RetainTime = row.Double(F_RetainTime);
    peak->Height = row.Double(F_Height);
    peak->Width = row.Double(F_Width);
    peak->WidthHalfHeight = row.Double(F_WidthHalfHeight);
    peak->Area = row.Double(F_Area);
    peak->TheoreticalPlateNumber = row.Double(F_TheoreticalPlateNumber);
    peak->TheoreticalPlateHeight = row.Double(F_TheoreticalPlateHeight);
    peak->EffectivePlateNumber = row.Double(F_EffectivePlateNumber);
    peak->SetTargetType(static_cast<TargetType>(row.Int(F_TargetType)));
    peak->ISTDVol = row.Double(F_ISTDVol);
    peak->ForceName = row.Text(F_ForceName);
    // The sign is not stored as such but follows from the height, so a height of 0 counts as
    // positive.
    peak->SetNegative(peak->Height < 0);
}

template <typename Row>
ZrFPoint ReadPoint(const Row& row)
{
    return ZrFPoint(row.Int(F_Xindex), row.Double(F_x), row.Double(F_y),
                    static_cast<ZrFPoint::Type>(row.Int(F_type)));
}

// Peaks with their feature points, one row per point: a peak is made at
// the first row of its number, in row order.
class PeakCollector {
public:
    template <typename Row>
    void Add(const Row& row)
    {
        // The reference goes to the map's own entry, which starts as null for a new number, so
        // assigning it below also registers the peak. Peaks keep the order of their first row, not
        // that of their numbers.
        ZrPeak*& peak = m_byNo[row.Int(F_PeakNo)];
        if (!peak) {
            m_peaks.push_back(std::make_unique<ZrPeak>(row.Text(F_ChromGuid)));
            peak = m_peaks.back().get();
            ReadPeak(row, peak);
        }
        // Runs for each row, the first included: a peak joined with three points comes as three
        // rows, which make one peak with three points.
        peak->AddFPoint(ReadPoint(row));
    }
    void MoveTo(std::vector<ZrPeak*>& peaks)
    {
        // The caller owns the peaks from here on; the map is cleared too, since its pointers
        // belong to peaks given away.
        for (std::unique_ptr<ZrPeak>& p : m_peaks)
            peaks.push_back(p.release());
        m_peaks.clear();
        m_byNo.clear();
    }

private:
    std::map<int, ZrPeak*> m_byNo;
    std::vector<std::unique_ptr<ZrPeak>> m_peaks;
};

}  // namespace

bool ZrDBTool::FillPeak(const ZrQueryResult& row, ZrPeak* peak)
{
    ReadPeak(ResultPeakRow{row}, peak);
    return true;
}

bool ZrDBTool::FillPeaks(const std::vector<ZrQueryResult>& rows, std::vector<ZrPeak*>& peaks)
{
    // Peaks are added behind those already in the list. The rows must contain the point columns as
    // well, since each row is also read as a point.
    PeakCollector collected;
    for (const ZrQueryResult& r : rows)
        collected.Add(ResultPeakRow{r});
    collected.MoveTo(peaks);
    return true;
}

bool ZrDBTool::GetPeakRidings(IC_Chromatogram* c)
{
    // Needs the peaks to be loaded already, as riders are attached to them. The join gives one row
    // per feature point, so a rider without points does not appear.
    std::vector<ZrQueryResult> rows;
    const std::string sql =
        "select distinct p.*, fp.XIndex as Xindex, fp.X as x, fp.Y as y, fp.Type as type "
        "from tb_peakridings p join tb_peakFPoint fp on fp.ChromGuid = p.ChromGuid and "
        "fp.PeakNo = -1 and fp.RetainTime = p.RetainTime where p.ChromGuid = ? "
        "order by p.RetainTime, fp.Type";
    if (!Query(sql, {c->m_guid}, rows)) {
        ZRLOG(ZrDBTool, kModule, WARNING) << "获取骑峰失败" << sql;
        return false;
    }
    for (const ZrQueryResult& r : rows) {
        ZrPeak* parent = nullptr;
        const double parentTime = ReadDouble(r, "ParentRetainTime");
        // The stored parent time is compared with the apex time of each peak, with a tolerance and
        // not exactly. If several peaks match, the last one is taken.
        for (ZrPeak* p : c->m_peaks)
            if (ZrTool::IsDoubleEqual(PeakTime(p), parentTime, 8))
                parent = p;
        // A rider whose parent is not among the peaks is passed over, and the loading goes on.
        if (!parent)
            continue;
        const double time = ReadDouble(r, "RetainTime");
        ZrPeak* rider = nullptr;
        // Looks for the rider made by an earlier row, so that its further rows only add points.
        // Its time is compared within this parent only.
        for (ZrPeak* x : parent->GetAllRidings())
            if (ZrTool::IsDoubleEqual(x->RetainTime, time, 8))
                rider = x;
        if (!rider) {
            rider = new ZrPeak(r.GetValue("ChromGuid"));
            FillPeak(r, rider);
            parent->AddRiding(rider);
        }
        rider->AddFPoint(ReadPoint(ResultPeakRow{r}));
    }
    return true;
}

bool ZrDBTool::GetPeakShapes(IC_Chromatogram* c)
{
    std::vector<ZrQueryResult> rows;
    const std::string sql = "select s.*, p.RetainTime from tb_peakShape s join tb_peakShape_peaks p "
                            "on p.ShapeGuid = s.ShapeGuid where s.ChromGuid = ? order by p.RetainTime";
    if (!Query(sql, {c->m_guid}, rows)) {
        ZRLOG(ZrDBTool, kModule, WARNING) << "获取谱图peakShape失败" << sql;
        return false;
    }
    // One entry per shape GUID. Rows come in the order of retention time, so the peaks of
    // different shapes may alternate, and the map leads each back to its shape.
    std::map<std::string, ZrPeakShape*> made;
    for (const ZrQueryResult& r : rows) {
        const std::string guid = r.GetValue("ShapeGuid");
        const double time = ReadDouble(r, "RetainTime");
        // Found by time among the loaded peaks, so this has to run after them.
        ZrPeak* peak = c->GetPeak(time);
        if (!peak) {
            // A loader changes nothing stored: the link is skipped.
            ZRLOG(ZrDBTool, kModule, WARNING)
                << "峰形 " << guid << " 的峰不存在: " << Fixed(time, 6);
            continue;
        }
        // The shape is made at the first link whose peak exists; a shape with none of its peaks
        // left is not made at all. operator[] inserts a null entry first, which is erased again if
        // the type is unknown.
        ZrPeakShape*& shape = made[guid];
        if (!shape) {
            shape = ZrPeakShape::CreatePeakShape(r.GetValue_Int("ShapeType"));
            if (!shape) {
                made.erase(guid);
                continue;
            }
            shape->m_guid = guid;
            shape->m_horzType = r.GetValue_Int("HorzType");
            c->m_peakShapes.push_back(shape);
        }
        shape->AddPeak(peak);
    }
    return true;
}

bool ZrDBTool::LoadPeaks(IC_Chromatogram* c)
{
    const std::string sql =
        "select distinct p.*, fp.XIndex as Xindex, fp.X as x, fp.Y as y, fp.Type as type "
        "from tb_peaks p join tb_peakFPoint fp on fp.ChromGuid = p.ChromGuid and "
        "fp.PeakNo = p.PeakNo where p.ChromGuid = ? order by p.RetainTime, p.PeakNo, fp.Type";
    // The peaks are read where the rows arrive and handed over only once
    // every row came: a query broken part way leaves the peaks as they were.
    PeakCollector collected;
    std::optional<ViewPeakRow> row;
    // The view object is made at the first row and pointed at each later one, so the columns are
    // looked up once.
    if (!BinaryQuery(sql, {c->m_guid}, [&](const ZrDBRowView& r) {
            if (row)
                row->Visit(r);
            else
                row.emplace(r);
            collected.Add(*row);
        })) {
        ZRLOG(ZrDBTool, kModule, WARNING) << "获取普峰数据失败" << sql;
        c->m_detailsError = "获取普峰数据失败";
        c->m_loadGap = "峰";
        return false;
    }
    // The old peaks are deleted only now, with the new ones complete. Riders and shapes follow
    // because both look for their peaks in m_peaks.
    c->DeletePeaksAndShapes();
    collected.MoveTo(c->m_peaks);
    // What could not be read is never saved over: a save would replace the
    // stored rows by the part that is missing here.
    std::string gap;
    // Failed riders do not end the load: the peaks can be shown, and m_loadGap names what is
    // missing. Failed shapes, by contrast, make the whole load fail.
    if (!GetPeakRidings(c))
        gap = "骑峰";
    if (!GetPeakShapes(c)) {
        c->m_detailsError = "获取谱图peakShape失败";
        c->m_loadGap = "峰形";
        return false;
    }
    // The integral is loaded in any case, as it stands before the &&; only the first gap is kept.
    // An empty gap also clears one left by an earlier load.
    if (!GetChromIntegral(c) && gap.empty())
        gap = "积分方法";
    c->m_loadGap = gap;
    // The results of the noise and the curves are not part of the outcome: without them the load
    // still succeeds.
    GetNoiseDrift(c);
    std::vector<double> slope;
    std::vector<double> curve;
    if (GetSlopeCurves(c->m_guid, slope, curve) && !slope.empty())
        c->SetSlopeCurves(slope, curve);
    return true;
}

bool ZrDBTool::GetPeaks(IC_Chromatogram* chrom)
{
    return LoadPeaks(chrom);
}

namespace {
// Series below this size are decoded on the loading thread.
constexpr size_t kDecodeOnWorkerBytes = 256 * 1024;
}

bool ZrDBTool::GetChromData(IC_Chromatogram* c)
{
    // Its result is not used; a failure there does not stop the series from being read.
    GetChromMed(c);
    std::vector<CValueNode*> nodes;
    std::vector<std::string> blobs;
    if (!LoadNodes(c->m_guid, true, nodes, &blobs)) {
        c->m_detailsError = "获取谱图数据失败";
        c->m_loadGap = "谱图";
        return false;
    }
    // Building the values of long series takes longer than the other rows
    // take to arrive, so they are decoded on a worker meanwhile. The nodes
    // reach the chromatogram once decoded, whatever the rest of the load
    // gives.
    const std::string guid = c->m_guid;
    std::vector<std::string> damaged;
    // Nodes, blobs and damaged are captured by reference, so this function must not touch them or
    // return before the worker is done. The GUID is a copy, because the chromatogram itself is
    // being filled meanwhile.
    auto decode = [&nodes, &blobs, &damaged, guid] {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (!Unpack(blobs[i], *nodes[i], guid))
                damaged.push_back(nodes[i]->name);
    };
    // A short series decodes sooner than a worker starts.
    size_t bytes = 0;
    for (const std::string& blob : blobs)
        bytes += blob.size();
    std::future<void> decoded;
    // The limit is 262144 bytes, or 32768 values of eight bytes; a series of exactly that size
    // already goes to the worker.
    if (bytes < kDecodeOnWorkerBytes) {
        decode();
    } else {
        try {
            // launch::async insists on a thread of its own. If the system has none to give, the
            // exception is caught and the series are decoded here, only more slowly.
            decoded = std::async(std::launch::async, decode);
        } catch (const std::system_error& e) {
            ZRLOG(ZrDBTool, kModule, WARNING) << "谱图数据解码线程未能启动: " << e.what();
            decode();
        }
    }
    const bool peaks = LoadPeaks(c);
    // The display range is read only if the peaks came, so m_detailsError keeps the message of
    // whichever failed first.
    const bool ok = peaks && ReadShowRange(c);
    if (peaks && !ok)
        c->m_detailsError = "获取tb_chromatogramext数据失败";
    // Waits for the worker on both outcomes of the load; from here on nodes and damaged may be
    // used again. The future is valid only if a worker was started.
    if (decoded.valid())
        decoded.get();
    // A finished chromatogram holds its signal as the acquisition wrote it,
    // in reals: without a stored detector series, or with one of another
    // value type, it has lost it.
    const auto notReal = std::find_if(nodes.begin(), nodes.end(), [](const CValueNode* n) {
        return n->valueType != CValueSmart::Type_Double;
    });
    if (c->IsFinished() && (nodes.empty() || notReal != nodes.end())) {
        ZRLOG(ZrDBTool, kModule, WARNING)
            << "谱图 " << c->m_guid << " 没有可读的检测器数据 (rows: " << nodes.size() << ", type: "
            << (notReal != nodes.end() ? (*notReal)->valueType : 0) << ")";
        // Put at the front because only the first name is reported: the lost signal goes before a
        // single unreadable series. With no node to name, the word "detector" stands in.
        damaged.insert(damaged.begin(), nodes.empty() ? std::string("detector") : nodes.front()->name);
    }
    // The nodes are handed over even when the peaks or the range failed, so the curve is there
    // although ok is false.
    for (CValueNode* node : nodes)
        c->AddDataNode(node);
    if (!damaged.empty())
        c->MarkDamaged(damaged.front());
    return ok;
}

bool ZrDBTool::AddNoiseDrift(IC_Chromatogram* c)
{
    // A plain insert, which does not look for a row already present; the later changes go through
    // UpdateNoise and UpdateDrift.
    return Write(kInsertNoiseSql, NoiseDriftRow(c->m_guid, c->m_noiseDrift), "AddNoiseDrift成功",
                 "AddNoiseDrift失败");
}

bool ZrDBTool::GetNoiseDrift(IC_Chromatogram* c)
{
    std::vector<ZrQueryResult> rows;
    const std::string sql = "select * from tb_noisedrift where ChromGuid = ? limit 1";
    if (!Query(sql, {c->m_guid}, rows)) {
        ZRLOG(ZrDBTool, kModule, WARNING) << "获取噪声漂移失败" << sql;
        return false;
    }
    // Without a row the object keeps its values and the read counts as successful; false is only
    // for a failed query.
    if (rows.empty())
        return true;
    const ZrQueryResult& r = rows[0];
    ZrNoiseDriftData& d = c->m_noiseDrift;
    d.NoiseStartIndex = r.GetValue_Int("NoiseStartIndex");
    d.NoiseEndIndex = r.GetValue_Int("NoiseEndIndex");
    d.NoiseP2P = ReadDouble(r, "NoiseP2P");
    d.NoiseAstm = ReadDouble(r, "NoiseAstm");
    d.NoiseSigma6 = ReadDouble(r, "NoiseSigma6");
    d.NoiseName = r.GetValue("NoiseName");
    d.DriftStartIndex = r.GetValue_Int("DriftStartIndex");
    d.DriftEndIndex = r.GetValue_Int("DriftEndIndex");
    d.Drift = ReadDouble(r, "Drift");
    return true;
}

bool ZrDBTool::UpdateNoiseName(const std::string& chromGuid, const std::string& name)
{
    return Write("update tb_noisedrift set NoiseName = ? where ChromGuid = ?", {name, chromGuid},
                 "更新NoiseName成功", "更新NoiseName失败");
}

bool ZrDBTool::UpdateNoise(IC_Chromatogram* c)
{
    // A copy, so that the values bound below come from one reading of the structure.
    const ZrNoiseDriftData d = c->m_noiseDrift;
    // WriteRow and not Write, so a chromatogram without a noise row gives false instead of an
    // update that changes nothing. Only the noise columns are named, which leaves the drift as
    // stored.
    return WriteRow("update tb_noisedrift set NoiseStartIndex = ?, NoiseEndIndex = ?, NoiseP2P = ?, "
                 "NoiseAstm = ?, NoiseSigma6 = ? where ChromGuid = ?",
                 {d.NoiseStartIndex, d.NoiseEndIndex, d.NoiseP2P, d.NoiseAstm, d.NoiseSigma6,
                  c->m_guid},
                 "更新Noise成功", "更新Noise失败");
}

bool ZrDBTool::UpdateDrift(IC_Chromatogram* c)
{
    const ZrNoiseDriftData d = c->m_noiseDrift;
    // The counterpart for the drift: the noise columns stay as they are, and a missing row is
    // again a failure.
    return WriteRow("update tb_noisedrift set DriftStartIndex = ?, DriftEndIndex = ?, Drift = ? "
                 "where ChromGuid = ?",
                 {d.DriftStartIndex, d.DriftEndIndex, d.Drift, c->m_guid},
                 "更新Drift成功", "更新Drift失败");
}
