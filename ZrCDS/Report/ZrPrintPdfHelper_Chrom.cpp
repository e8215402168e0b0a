/*
 * Writes the sections of a chromatogram's PDF report, one helper class per section, from the page
 * header to the signal-to-noise table. The helpers share the fonts, the caption writers and the
 * borderless two-column table of ZrPrintPdfHelper_Chrom. Where its data is missing, a section
 * returns false and draws nothing, except that method captions are printed with an empty name. The
 * result and signal-to-noise sections first gather their rows as text, then leave column widths
 * and page breaks to ZrPrintPdfColumnBlocks.
 */
#include "ZrCDS/Report/ZrPrintPdfHelper_Chrom.h"

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/IC_CalibrateData_Chrom.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralOp.h"
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintPdfColumnBlocks.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrDevicePlus/ui/ZrPrintPdfHelper.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "ZrTool/ZrTool/ZrMathUtil.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>

namespace {

std::string Utf8(const std::wstring& text)
{
    return ZrTool::WideToUTF8(text.c_str());
}

// printf into a string of any length.
template <class... Args>
std::string Format(const char* format, Args... args)
{
    // The first pass writes nothing and returns the length; the second fills a buffer with one
    // extra place for the terminating null, which resize then cuts off. For "%.2f" and 3.14159
    // that is a length of 4, a buffer of 5 and the text "3.14". The arguments go to a C variadic
    // call, so their types must match the format.
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0)
        return {};
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(size_t(n));
    return out;
}

ZrPdfPageCell* Cell(const std::string& text, bool left = false)
{
    return new ZrPdfPageCell(text, left ? CellHAlign_Left : CellHAlign_Center, CellVAlign_Bottom);
}

// Rows kept on one page with their table's caption row: all of them.
constexpr size_t kWholeTable = std::numeric_limits<size_t>::max();

// True for values that round to 0 at eight decimals: 4e-9 counts as zero, 6e-9 does not. NaN
// compares false and so does not count as zero.
bool ZeroAt8(double value)
{
    return std::fabs(value) < 0.5e-8;
}

// Null stands for three cases alike: no chromatogram, no calibration GUID, or a manager that
// returns none. Callers then go on without calibration values.
IC_CalibrateData* CalibrationOf(IC_Chromatogram* c)
{
    if (c == nullptr || c->GetCalibrateGuid().empty())
        return nullptr;
    return IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(c->GetCalibrateGuid());
}

}  // namespace

ZrPrintPdfHelper_Chrom::ZrPrintPdfHelper_Chrom(IC_Chromatogram* chrom)
    : m_chrom(chrom),
      m_titleFont(ZrPrintPdf::BoldFont(12)),
      m_subTitleFont(ZrPrintPdf::BoldFont(10)),
      m_textFont(ZrPrintPdf::TextFont())
{
}

// The format must take exactly one double. Non-finite values are caught first, since printf would
// print them as "nan" or "inf".
std::string ZrPrintPdfHelper_Chrom::Number(double value, const char* format)
{
    if (!std::isfinite(value))
        return "--";
    return Format(format, value);
}

// An empty GUID skips the database query, and the name stays empty.
std::string ZrPrintPdfHelper_Chrom::SeqNameOf(const std::string& chromGuid)
{
    std::string name;
    if (!chromGuid.empty())
        ZrDBTool::GetInstance().GetSeqNameByChrom(name, chromGuid);
    return name;
}

void ZrPrintPdfHelper_Chrom::WriteTitle(ZrDynaPdfTool* tool, const std::string& text)
{
    tool->SetFont(m_titleFont);
    tool->WriteText(ZrTextAlign_Left, text, m_titleFont, 14);
}

void ZrPrintPdfHelper_Chrom::WriteSubTitle(ZrDynaPdfTool* tool, const std::string& text)
{
    tool->SetFont(m_subTitleFont);
    tool->WriteText(ZrTextAlign_Left, text, m_subTitleFont, 12);
}

void ZrPrintPdfHelper_Chrom::WriteSubText(ZrDynaPdfTool* tool, const std::string& text)
{
    tool->SetFont(m_textFont);
    tool->WriteText(ZrTextAlign_Left, text, m_textFont, 12);
}

// The table is a local object that WriteTable gets by address, so it is lent for the call, unlike
// the rows and cells, which are allocated with new and handed over.
void ZrPrintPdfHelper_Chrom::WritePairs(
    ZrDynaPdfTool* tool, const std::vector<std::pair<std::string, std::string>>& rows)
{
    ZrPdfPageTable table(tool, 2);
    table.SetNoBorder();
    table.SetNoGrid();
    table.SetFont(-1, -1, ZrPrintPdf::TextFont());
    for (const auto& [a, b] : rows) {
        auto* row = table.AddRow(new ZrPdfPageRow());
        row->AddCell(Cell(a, true));
        row->AddCell(Cell(b, true));
    }
    tool->WriteTable(&table, false, table.GetHeight());
}

bool ZrPrintPdfHelper_Header::Write(ZrDynaPdfTool* tool)
{
    ZrPdfPageTable table(tool, 2);
    table.SetNoBorder();
    table.SetNoGrid();
    table.SetFont(-1, -1, m_textFont);
    auto* row = table.AddRow(new ZrPdfPageRow());
    // Without the print time the title is the row's first cell and so moves to the left column.
    if (m_printTime) {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        char buf[64];
        // The doubled backslashes print as single ones between year, month and day.
        std::strftime(buf, sizeof buf, "%Y\\%m\\%d %H:%M", &t);
        row->AddCell(Cell(std::string("打印时间：") + buf, true));
    }
    row->AddCell(Cell(m_title, true));
    tool->WriteTable(&table, false, 0);
    return true;
}

bool ZrPrintPdfHelper_HeaderCorp::Write(ZrDynaPdfTool* tool)
{
    if (m_header == nullptr)
        return false;
    // The count and the two lists are separate values, so the smallest bounds the loop: a count of
    // 4 with 4 texts and 3 fonts prints 3 rows. A negative count ends at the test below.
    const int n = std::min({m_header->CorpCount, int(m_header->CorpInfos.size()),
                            int(m_header->CorpFonts.size())});
    if (n <= 0)
        return false;
    ZrPdfPageTable table(tool, 1);
    if (!m_header->bGrid)
        table.SetNoGrid();
    table.SetFont(-1, -1, m_textFont);
    for (int i = 0; i < n; ++i) {
        auto* row = table.AddRow(new ZrPdfPageRow());
        row->AddCell(Cell(m_header->CorpInfos[i]));
        table.SetFont(i, -1, ZrPrintPdf::ToPdfFont(m_header->CorpFonts[i]));
    }
    tool->WriteTable(&table, false, 0);
    return true;
}

bool ZrPrintPdfHelper_ChromMed_Analyse::Write(ZrDynaPdfTool* tool)
{
    // A null method still prints the caption, with nothing after it, and counts as written.
    WriteSubTitle(tool, "色谱方法：" + (m_method != nullptr ? m_method->m_name : std::string()));
    return true;
}

bool ZrPrintPdfHelper_ChromMed_Analyse::WriteBasic(ZrDynaPdfTool* tool)
{
    WriteSubTitle(tool, "基本信息");
    WriteSubText(tool, "色谱柱：" + (m_method != nullptr ? m_method->m_columnParam : std::string()));
    WriteSubText(tool, "流动相：" + (m_method != nullptr ? m_method->m_mobilePhase : std::string()));
    return true;
}

bool ZrPrintPdfHelper_ChromMed_Analyse::WriteSubDevices(
    ZrDynaPdfTool* tool, std::vector<std::unique_ptr<ZrPrintPdfHelper>>& keep)
{
    if (m_method == nullptr)
        return false;
    const std::string picture = m_chrom != nullptr ? m_chrom->GetTempEluentJpgPath() : std::string();
    bool any = false;
    for (int i = 0; i < m_method->GetCount(); ++i) {
        // Two GUIDs take part: the device GUID finds the factory, while the sub-device GUID picks
        // the part of the method and goes to the writer with it.
        const GUID iface = m_method->GetModuleSubDeviceGuid(i);
        ZrMethod* part = m_method->GetMethod(iface);
        ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(
            ZrTool::FormatGuid(m_method->GetModuleDeviceGuid(i)));
        // A module without a factory or without a PDF writer is passed over, and the rest still
        // print.
        if (factory == nullptr)
            continue;
        std::unique_ptr<ZrPrintPdfHelper> writer(factory->CreatePdfHelper(&iface, part, picture));
        if (!writer)
            continue;
        writer->Do(tool);
        // Ownership moves to the caller's list, so the writer outlives this method. The return
        // value tells whether at least one writer ran.
        keep.push_back(std::move(writer));
        any = true;
    }
    return any;
}

bool ZrPrintPdfHelper_ChromChromFile::Write(ZrDynaPdfTool* tool)
{
    if (m_chrom == nullptr)
        return false;
    if (m_withMethod)
        WriteSubTitle(tool, "色谱方法：" + (m_method != nullptr ? m_method->m_name : std::string()));
    IC_CalibrateData* cal = CalibrationOf(m_chrom);
    WriteSubTitle(tool, "校准方法：" + (cal != nullptr ? cal->m_name : std::string()));
    WritePairs(tool, {{"开始采集时间：" + m_chrom->GetStartTimeStr(),
                       "采集结束时间：" + m_chrom->GetEndTimeStr()}});
    tool->AddOffSet(5);
    return true;
}

bool ZrPrintPdfHelper_ChromChromSample::Write(ZrDynaPdfTool* tool)
{
    if (m_chrom == nullptr)
        return false;
    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back("样品ID：" + m_chrom->GetSampleID(), "样品名称：" + m_chrom->GetSampleName());
    // Bit 0x100 adds the row of weight and final volume, and bit 0x40 below adds the source
    // sequence; the sample and injection rows do not depend on the flags.
    if (m_flags & 0x100)
        rows.emplace_back("重量[g]：" + Number(m_chrom->GetMassic(), "%.4f"),
                          "定容体积[mL]：" + Number(m_chrom->GetMateVol(), "%.4f"));
    rows.emplace_back("进样体积[μL]：" + std::to_string(m_chrom->GetVol()),
                      "稀释因子：" +
                          ZrResultColumnInfo::GetInstance()->FormatValue(m_chrom->GetDilute(), 4));
    if (m_flags & 0x40)
        rows.emplace_back("来源序列：" + SeqNameOf(m_chrom->m_guid), std::string());
    WritePairs(tool, rows);
    tool->AddOffSet(5);
    return true;
}

bool ZrPrintPdfHelper_ChromChromImage::Write(ZrDynaPdfTool* tool)
{
    if (m_chrom == nullptr)
        return false;
    tool->WriteImage(ZrTextAlign_Center, m_chrom->GetTempJpgPath(), 595, 367);
    tool->AddOffSet(5);
    return true;
}

bool ZrPrintPdfHelper_ChromMed_Integral::Write(ZrDynaPdfTool* tool)
{
    IntegralInfo* info = m_chrom != nullptr ? m_chrom->GetIntegral() : nullptr;
    if (info == nullptr)
        return false;
    // A minimum of 0 sets no limit.
    auto limit = [](const char* caption, double value) {
        // A stored 0 prints as "--" and 0.05 as "0.050000". NaN is not zero for ZeroAt8, but
        // Number turns it into "--" as well.
        return caption + (ZeroAt8(value) ? std::string("--") : Number(value, "%.6lf"));
    };
    WriteSubTitle(tool, "积分参数");
    WriteSubText(tool, limit("最小峰宽：", info->Width));
    WriteSubText(tool, limit("最小峰高：", info->MinHeight));
    WriteSubText(tool, limit("最小峰面积：", info->MinArea));
    WriteSubText(tool, limit("最小斜率：", info->Slope));
    return true;
}

bool ZrPrintPdfHelper_ChromMed_Integral::WriteRangeOps(ZrDynaPdfTool* tool)
{
    return WriteOps(tool, false);
}

bool ZrPrintPdfHelper_ChromMed_Integral::WriteManualOps(ZrDynaPdfTool* tool)
{
    return WriteOps(tool, true);
}

// Range and manual operations share this table; the flag picks the list and the first caption.
bool ZrPrintPdfHelper_ChromMed_Integral::WriteOps(ZrDynaPdfTool* tool, bool manual)
{
    IntegralInfo* info = m_chrom != nullptr ? m_chrom->GetIntegral() : nullptr;
    if (info == nullptr)
        return false;
    std::vector<ZrIntegralOp*> ops;
    if (manual)
        info->GetChromOpsManual(ops);
    else
        info->GetChromOpsRange(ops);
    // Tested before the table is built, so a run without such operations prints no bare caption
    // row.
    if (ops.empty())
        return false;
    ZrPdfPageTable table(tool, 3);
    table.SetNoBorder();
    table.SetFont(-1, -1, m_textFont);
    auto* header = table.AddRow(new ZrPdfPageRow());
    for (const char* caption : {manual ? "手动积分操作" : "积分区间操作", "时间A", "时间B"})
        header->AddCell(Cell(caption, true));
    table.SetFont(0, -1, m_subTitleFont);
    for (ZrIntegralOp* op : ops) {
        auto* row = table.AddRow(new ZrPdfPageRow());
        row->AddCell(Cell(ZrIntegralOp::GetTypeName(op->GetType()), true));
        row->AddCell(new ZrPdfPageCell(op->GetPointA().x, CellHAlign_Center, CellVAlign_Bottom));
        row->AddCell(new ZrPdfPageCell(op->GetPointB().x, CellHAlign_Center, CellVAlign_Bottom));
    }
    tool->WriteTable(&table, false, table.GetHeight());
    return true;
}

bool ZrPrintPdfHelper_Result::Write(ZrDynaPdfTool* tool)
{
    if (m_chrom == nullptr)
        return false;
    const auto columns = ZrPrintTempalteSingle::GetCheckedResultColumns(m_flags);
    if (columns.empty())
        return false;
    IC_CalibrateData* cal = CalibrationOf(m_chrom);
    const std::wstring signal = m_chrom->GetYUnitStr();

    std::vector<std::unique_ptr<ZrPeakResult>> results;
    std::vector<ZrPeak*> peaks;
    m_chrom->GetAllPeaks(peaks);
    for (ZrPeak* peak : peaks) {
        IC_CalibrateData_Chrom_Peak* calPeak =
            cal != nullptr ? cal->GetCalibrateChromPeak(m_chrom->m_guid, peak) : nullptr;
        // With a calibration, a peak that has no record in it is left out of the table; without
        // one, every peak gets a row from its own values.
        if (cal != nullptr && calPeak == nullptr)
            continue;
        auto r = std::make_unique<ZrPeakResult>();
        if (calPeak != nullptr) {
            r->SetResult(peak, calPeak, m_chrom->GetDilute(), m_chrom->GetMateVol(),
                         m_chrom->GetMassic());
        } else {
            r->SetPeak(peak);
            r->m_dilution = m_chrom->GetDilute();
        }
        // The name must be filled before the search for missing compounds below, which matches
        // rows to compounds by name alone.
        if (r->m_name.empty())
            r->m_name = m_chrom->GetPeakName(peak);
        results.push_back(std::move(r));
    }
    // The concentration unit of the header: the compounds' common unit,
    // none when two compounds differ.
    std::wstring concUnit;
    if (cal != nullptr) {
        for (ZrCompoundInfo* compound : cal->GetCompunds()) {
            const std::wstring unit = compound->GetQuantitativeInfo().Unit;
            // Compounds without a unit do not count against the common one: "", "mg/L", "mg/L"
            // give "mg/L". At "mg/L", "g/L" the unit is cleared and the loop must end, or a third
            // compound would set it again.
            if (concUnit.empty()) {
                concUnit = unit;
            } else if (!unit.empty() && unit != concUnit) {
                concUnit.clear();
                break;
            }
        }
        // Calibrated compounds that no peak of this run matches: not found.
        for (ZrCompoundInfo* compound : cal->GetCompunds()) {
            // Rows added by this loop are searched too, so two missing compounds of the same name
            // give one row.
            const bool found = std::any_of(results.begin(), results.end(), [&](const auto& r) {
                return r->m_name == compound->m_name;
            });
            if (found)
                continue;
            auto r = std::make_unique<ZrPeakResult>();
            r->m_name = compound->m_name;
            // The calibration's retention time lets the sort below put the row where the peak
            // would be expected.
            r->m_retentionTime = compound->RetainTime;
            r->m_notDetected = true;
            results.push_back(std::move(r));
        }
        for (auto& r : results) {
            // With no common unit for the caption, the rows are told to show their own. Rows of
            // compounds not found get no unit here.
            r->m_showUnit = concUnit.empty();
            if (!r->m_notDetected)
                if (ZrCompoundInfo* c = cal->GetCompoundByName(r->m_name))
                    r->m_unit = c->GetQuantitativeInfo().Unit;
        }
    }
    // Sorting comes after the missing compounds are added, so they fall in among the peaks. At
    // equal times the stable sort keeps a found peak ahead of a missing compound.
    std::stable_sort(results.begin(), results.end(), [](const auto& a, const auto& b) {
        return a->m_retentionTime < b->m_retentionTime;
    });

    ZrPrintPdfTextTable table{"结果表", {}, 1};
    std::vector<std::string>& captions = table.rows.emplace_back();
    int nameColumn = -1;
    for (const auto& [key, caption] : columns) {
        // The size before the push is the index this caption will get: with "name" as the third
        // key it is 2. It stays -1 when the name column is not chosen, and then no column is
        // repeated in further blocks.
        if (key == L"name" && nameColumn < 0)
            nameColumn = int(captions.size());
        // The concentration takes the common unit found above; the other captions get theirs from
        // the column key and the signal unit.
        captions.push_back(Utf8(caption + (key == L"cententul"
                                               ? (concUnit.empty() ? L"" : L"[" + concUnit + L"]")
                                               : ZrPrintTempalteSingle::GetColumnUnit(key, signal))));
    }
    for (const auto& r : results) {
        std::vector<std::string>& row = table.rows.emplace_back();
        for (const auto& [key, caption] : columns) {
            // The last peak has no next peak to be separated from.
            const bool noResolution =
                key == L"degreeofseq" && !r->m_notDetected && ZeroAt8(r->m_separation);
            row.push_back(noResolution ? std::string("--") : Utf8(r->GetValueText(key)));
        }
    }
    // The table stays whole on one page when it can.
    ZrPrintPdfColumnBlocks(tool, {table}, columns.size(), nameColumn).Write(m_titleFont, 16, kWholeTable);
    return true;
}

bool ZrPrintPdfHelper_NoiseDrift::Write(ZrDynaPdfTool* tool)
{
    if (m_chrom == nullptr)
        return false;
    const ZrNoiseDriftData data = m_chrom->GetNoiseDrift();
    // GetHZ times 60 is the number of points per minute, so an index divided by it is a time: at
    // 10 Hz that is 600, and index 1500 lies at 2.5 minutes. A rate of 0 or less gives a time of 0
    // instead of a division by zero.
    const double perMinute = m_chrom->GetHZ() > 0 ? m_chrom->GetHZ() * 60.0 : 0.0;
    auto minutes = [&](int index) { return perMinute > 0 ? index / perMinute : 0.0; };
    const double noise = data.GetNoise();
    std::vector<std::pair<std::string, std::string>> rows;
    // A noise of zero is shown as no value, and its time range is dashed out with it.
    if (ZeroAt8(noise))
        rows.emplace_back("噪声：--", "时间区间：--");
    else
        rows.emplace_back(Format("噪声：%.6lf", noise),
                          Format("时间区间：%.6lf ~ %.6lf", minutes(data.NoiseStartIndex),
                                 minutes(data.NoiseEndIndex)));
    // The zero test uses the magnitude, so a negative drift is still printed.
    if (ZeroAt8(data.Drift))
        rows.emplace_back("漂移：--", "时间区间：--");
    else
        rows.emplace_back(Format("漂移：%.6lf", data.Drift),
                          Format("时间区间：%.6lf ~ %.6lf", minutes(data.DriftStartIndex),
                                 minutes(data.DriftEndIndex)));
    WritePairs(tool, rows);
    tool->AddOffSet(5);
    return true;
}

bool ZrPrintPdfHelper_SNR::Write(ZrDynaPdfTool* tool)
{
    if (m_chrom == nullptr)
        return false;
    auto caption = [](const wchar_t* key) { return ZrPrintTempalteSingle::GetColumnCaption(key); };
    ZrPrintPdfTextTable table{"信噪比", {}, 1};
    // These six captions set the order of the texts in the rows below, and their number must match
    // the 6 given to ZrPrintPdfColumnBlocks.
    table.rows.push_back(
        {Utf8(caption(L"name")), Utf8(caption(L"retentiontime")),
         Utf8(caption(L"height") + ZrPrintTempalteSingle::GetColumnUnit(L"height", m_chrom->GetYUnitStr())),
         Utf8(caption(L"SNR")), Utf8(caption(L"cententul")), Utf8(caption(L"mincententul"))});

    const double noise = m_chrom->GetNoise();
    std::vector<ZrPeak*> peaks;
    m_chrom->GetAllPeaks(peaks);
    for (ZrPeak* peak : peaks) {
        ZrFPoint apex;
        const double rt = peak->GetFPoint(ZrFPoint::Apex, apex) ? apex.x : 0.0;
        // Without noise the ratio is undefined: shown as "--".
        const double snr = ZeroAt8(noise) ? NAN : peak->Height / noise;
        // A peak the calibration could not quantify has no concentration.
        double y = 0.0;
        // Both texts start as "--" and are replaced as far as the data goes: the concentration
        // needs GetConcent to succeed, and the minimum needs that and a noise other than zero.
        std::string concent = "--", qmin = "--";
        if (m_chrom->GetConcent(peak, y)) {
            concent = Number(y);
            if (!ZeroAt8(noise))
                qmin = Number(ZrMathUtil::CalcQMin(noise, peak->Height, y, m_chrom->GetVol()));
        } else if (IC_CalibrateData* cal = m_chrom->GetCalibrateData()) {
            // Identified but not quantified: "NG", as in the result table.
            IC_CalibrateData_Chrom_Peak* record = cal->GetCalibrateChromPeak(m_chrom->m_guid, peak);
            // A peak without a record keeps "--"; a record without a quantified value turns the
            // concentration to "NG", while the minimum stays "--".
            if (record != nullptr && !IsQuantified(record->Y))
                concent = "NG";
        }
        table.rows.push_back({m_chrom->GetPeakName(peak), Number(rt), Number(peak->Height), Number(snr),
                              concent, qmin});
    }
    // The table stays whole on one page when it can; its name column leads.
    ZrPrintPdfColumnBlocks(tool, {table}, 6, 0).Write(m_titleFont, 16, kWholeTable);
    return true;
}
