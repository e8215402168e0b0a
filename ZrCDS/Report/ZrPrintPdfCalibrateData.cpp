/*
 * Lays out the calibration sections of PDF reports and the SST result tables.
 * ZrPrintPdfCalibrateData queues one item, whose Draw runs ZrPrintCalibrateWriter over the
 * compounds of a calculated calibration; ZrPrintPdfItem_Calibrate runs the same writer for the
 * calibration a chromatogram refers to. The writer builds a compound's point table and settings
 * table, measures both, settles the page, then draws them with the curve. Both Draw methods hold
 * the calibration's lock across the whole loop, since the writer works on raw pointers into it.
 * ZrPrintPdfItem_SST builds its own tables under the locks of the calibrations involved.
 */
#include "ZrCDS/Report/ZrPrintPdfCalibrateData.h"

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/IC_CalibrateData_Chrom.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Calibration/ZrSST.h"
#include "ZrCDS/Report/ZrPrintCurvePicture.h"
#include "ZrCDS/Report/ZrPrintPdfColumnBlocks.h"
#include "ZrCDS/Report/ZrPrintPdfHelper_Chrom.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "ZrTool/ZrTool/ZrTool.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace {

std::string Utf8(const std::wstring& text)
{
    return ZrTool::WideToUTF8(text.c_str());
}

ZrPdfPageCell* Cell(const std::string& text, bool left = false)
{
    return new ZrPdfPageCell(text, left ? CellHAlign_Left : CellHAlign_Center, CellVAlign_Bottom);
}

// Here column picks the format that ZrResultColumnInfo applies: callers pass 7 for areas, 8 for
// heights, 5 for concentrations and 16 for response factors. NaN and infinity come out as "--", so
// callers may divide first and leave the zero cases to this test.
std::string Decimals(double value, int column)
{
    if (!std::isfinite(value))
        return "--";
    return ZrResultColumnInfo::GetInstance()->FormatValue(value, column);
}

}  // namespace

// The report form wins over the column request: with report and seqColumn both true, m_seqColumn
// is false and the point table keeps five columns. The calibration is held by raw pointer and must
// outlive the writer.
ZrPrintCalibrateWriter::ZrPrintCalibrateWriter(IC_CalibrateData* data, bool report,
                                               bool seqColumn)
    : m_data(data), m_report(report), m_seqColumn(seqColumn && !report), m_bold(ZrPrintPdf::BoldFont(10)), m_text(ZrPrintPdf::TextFont())
{
}

std::vector<IC_CalibrateData_Chrom*> ZrPrintCalibrateWriter::Standards(ZrCompoundInfo* compound)
{
    std::vector<IC_CalibrateData_Chrom*> list;
    for (IC_CalibrateData_Chrom* e : compound->GetChroms())
        if (e != nullptr && e->CalibrateLevel > 0)
            list.push_back(e);
    // The stable sort keeps standards of one level in the order the compound lists them: levels 2,
    // 1, 0, 1 give the second entry, the fourth, then the first.
    std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) {
        return a->CalibrateLevel < b->CalibrateLevel;
    });
    return list;
}

ZrPrintPdfTextTable ZrPrintCalibrateWriter::PointsTable(ZrCompoundInfo* compound,
                                                        const std::wstring& signalUnit)
{
    // A ResponseBase of 1 means peak height; other values fall to area. This flag decides the
    // unit, the value read and its format below, so the three stay in step.
    const bool height = compound->GetQuantitativeInfo().ResponseBase == 1;
    const std::wstring unit =
        ZrPrintTempalteSingle::GetColumnUnit(height ? L"height" : L"area", signalUnit);
    ZrPrintPdfTextTable table{compound->m_name + " 校准点信息", {}, 1, CellHAlign_Left};
    // This reference is good only until the next row is added, because growing table.rows may move
    // the rows; the header is therefore finished before the loop.
    std::vector<std::string>& header = table.rows.emplace_back();
    header = {"谱图名称", "响应值" + Utf8(unit), "浓度[" + compound->GetQuantitativeInfo().GetUnit() + "]",
              "响应因子", "校准等级"};
    if (m_seqColumn)
        header.push_back("来源序列");
    for (IC_CalibrateData_Chrom* e : Standards(compound)) {
        IC_CalibrateData_Chrom_Peak* p = m_data->GetCalibratePeak_Qualitative(compound, e);
        if (p == nullptr && !m_report)
            continue;
        std::vector<std::string>& row = table.rows.emplace_back();
        row.push_back(e->m_name);
        if (p == nullptr) {
            // Three fillers stand for response, concentration and factor, so the level and the
            // sequence name still land under their captions.
            row.insert(row.end(), 3, "ND");
        } else {
            const double response = height ? p->Height : p->Area;
            const double concent = compound->GetStdConcent(e);
            row.push_back(Decimals(response, height ? 8 : 7));
            if (concent == kNotQuantified) {
                // Without a standard concentration the response still shows, and "NG" takes both
                // cells that depend on the concentration.
                row.insert(row.end(), 2, "NG");
            } else {
                row.push_back(Decimals(concent, 5));
                // The factor is concentration over response: 10 at a response of 2000 gives 0.005.
                // A response of 0 gives infinity or NaN, which Decimals prints as "--".
                row.push_back(Decimals(concent / response, 16));
            }
        }
        row.push_back(std::to_string(e->CalibrateLevel));
        if (m_seqColumn)
            row.push_back(ZrPrintPdfHelper_Chrom::SeqNameOf(e->m_guid));
    }
    return table;
}

std::unique_ptr<ZrPdfPageTable> ZrPrintCalibrateWriter::MethodTable(ZrDynaPdfTool* tool,
                                                                    ZrCompoundInfo* compound)
{
    const QuantitativeInfo& q = compound->GetQuantitativeInfo();
    const std::vector<std::string> lines{
        "定量方法：" + q.GetMethodStr(),        "响应基础：" + q.GetResponseStr(),
        "峰类型：" + compound->GetTargetTypeName(), "拟合类型：" + q.GetFitStr(),
        "原点方式：" + q.GetOriginStr(),        "权重方法：" + q.GetWeightStr(),
        "方程式：" + Utf8(compound->GetEquation()),
        "相关系数：r = " + ZrPrintPdfHelper_Chrom::Number(compound->r)};
    auto table = std::make_unique<ZrPdfPageTable>(tool, int(lines.size()), 1,
                                                  tool->GetClientWidth() / 2.0f, 0);
    table->SetNoBorder();
    table->SetNoGrid();
    table->SetFont(-1, -1, m_text);
    for (const std::string& line : lines)
        table->AddRow(new ZrPdfPageRow())->AddCell(Cell(line, true));
    return table;
}

void ZrPrintCalibrateWriter::Write(ZrDynaPdfTool* tool, ZrCompoundInfo* compound,
                                   const std::wstring& signalUnit)
{
    // The tables are built before anything is drawn, because the page decision below needs their
    // heights. The count of 6 or 5 must match the cells PointsTable puts in its header, and column
    // 0, the standards' names, is the one repeated when the table is split.
    const ZrPrintPdfColumnBlocks points(tool, {PointsTable(compound, signalUnit)},
                                        m_seqColumn ? 6 : 5, 0);
    std::unique_ptr<ZrPdfPageTable> method = MethodTable(tool, compound);
    // A compound's section starts on a new page rather than break, unless
    // it is higher than what a page holds.
    constexpr int kTitle = 12, kGap = 5;
    // The height needed is the point table with its title, then the taller of settings and
    // picture, since those two stand side by side, plus the gap. With 150 for the points, 96 for
    // the settings and 120 for the picture that is 150 + 120 + 5 = 275.
    const double section = points.Height(kTitle) +
                           std::max<double>(method->GetHeight(), tool->GetTableImageHeight()) + kGap;
    // With 260 left, a section of 275 moves to a new page. The OnFreshPage test keeps a section
    // taller than a page from leaving a blank page in front of it.
    if (tool->m_page && section > tool->m_page->GetLeftHeight() && !tool->OnFreshPage())
        tool->NewPage();
    // The title stays with the caption row and the first standard.
    points.Write(m_bold, kTitle, 2);

    // The curve is drawn afresh at the size the page gives it; without it
    // the settings stand alone, never beside an older picture.
    const std::string picture = m_data->GetTempJpgPath(compound);
    if (ZrPrintPdf::EnsureTempFolder() &&
        ZrPrintCurvePicture::Render(m_data, compound, tool->GetTableImageWidth(),
                                    tool->GetTableImageHeight(), picture)) {
        tool->WriteTable_Image(method.get(), picture, method->GetHeight());
    } else {
        // The error_code overload does not throw, so a picture that does not exist is no obstacle
        // here.
        std::error_code ec;
        std::filesystem::remove(picture, ec);
        tool->WriteTable(method.get(), false, 0);
    }
    tool->AddOffSet(kGap);
}

bool ZrPrintPdfItem_CalibrateEx::Draw()
{
    ZrDynaPdfTool* tool = m_owner->GetTool();
    if (tool == nullptr || m_data == nullptr || !m_data->BCalculate)
        return false;
    // The editor's Done and the run-end quantitation wait meanwhile.
    std::lock_guard calibration(m_data->GetLock());
    IC_Chromatogram* sel = m_data->GetSelChrom();
    const std::wstring signal = sel != nullptr ? sel->GetYUnitStr() : std::wstring();
    ZrPrintCalibrateWriter writer(m_data, true);
    for (ZrCompoundInfo* compound : m_data->GetCompunds())
        writer.Write(tool, compound, signal);
    return true;
}

ZrPrintPdfItem* ZrPrintPdfCalibrateData::CreatePdfHeaderItem()
{
    // A null calibration and a missing selection both leave sel null, and the header then falls
    // back to m_defaultHeader, a member that lives as long as this object.
    IC_Chromatogram* sel = m_data != nullptr ? m_data->GetSelChrom() : nullptr;
    const ZrPrintTemplateItem_Header* header = &m_defaultHeader;
    if (sel != nullptr)
        header = ZrPrintTemplateMgr::GetInstance()
                     .GetPrintTemplate(sel->GetPrintTemplateGuid())
                     ->GetHeader();
    // The report is the calibration's, whichever standard is selected.
    return new ZrPrintPdfItem_Header(this, sel, header, m_data != nullptr ? m_data->m_name : std::string());
}

void ZrPrintPdfCalibrateData::FillItems()
{
    SetHeaderItem(CreatePdfHeaderItem());
    ClearItems();
    AddPdfItem(new ZrPrintPdfItem_CalibrateEx(this, m_data));
}

bool ZrPrintPdfItem_Calibrate::Draw()
{
    ZrDynaPdfTool* tool = m_owner->GetTool();
    // Bit 0x1 of m_flags turns the section on and bit 0x2 adds the source-sequence column, so 0x3
    // gives both and 0x2 alone draws nothing.
    if (tool == nullptr || m_chrom == nullptr || (m_flags & 0x1) == 0 ||
        m_chrom->GetCalibrateGuid().empty())
        return false;
    IC_CalibrateData* data =
        IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(m_chrom->GetCalibrateGuid());
    if (data == nullptr)
        return false;
    std::lock_guard calibration(data->GetLock());
    // The flag is read under the lock, so it describes the same state as the compounds drawn after
    // it.
    if (!data->BCalculate)
        return false;
    ZrPrintCalibrateWriter writer(data, false, (m_flags & 0x2) != 0);
    for (ZrCompoundInfo* compound : data->GetCompunds())
        writer.Write(tool, compound, m_chrom->GetYUnitStr());
    return true;
}

bool ZrPrintPdfItem_SST::Draw()
{
    ZrDynaPdfTool* tool = m_owner->GetTool();
    if (tool == nullptr || m_chrom == nullptr || m_flags == 0)
        return false;
    ZrSST* sst = ZrSSTManager::GetInstance()->GetSST(m_chrom->GetSSTGuid());
    if (sst == nullptr)
        return false;
    std::vector<ZrSSTResult*> results;
    sst->GetSSTResults(results);
    if (results.empty())
        return false;
    const ZrPdfFont title = ZrPrintPdf::BoldFont(12), bold = ZrPrintPdf::BoldFont(10);
    tool->SetFont(title);
    tool->WriteText(ZrTextAlign_Left, "SST结果表", title, 14);
    // Each run's record comes from the calibration it was quantified with.
    const ZrOrderedLocks locks = sst->LockCalibrations();
    const std::wstring signal = m_chrom->GetYUnitStr();
    for (ZrSSTResult* r : results) {
        const auto& guids = r->ChromGuids;
        // A result is printed when it has been calculated and lists this chromatogram among its
        // runs; its table then covers the other listed runs too.
        if (r->IsCalc == 0 || std::find(guids.begin(), guids.end(), m_chrom->m_guid) == guids.end())
            continue;
        std::vector<IC_Chromatogram*> chroms;
        r->GetChroms(chroms);
        // The unit of the compound in this run's calibration, else in the
        // first listed run's that has it.
        ZrCompoundInfo* compound = nullptr;
        if (IC_CalibrateData* own = sst->GetChromCalibrateData(m_chrom->m_guid))
            compound = own->GetCompoundByName(r->CompoundName);
        // The loop does nothing when the run's own calibration had the compound, and otherwise
        // stops at the first calibration that knows it. With none found, the caption falls back to
        // mg/L.
        for (size_t i = 0; compound == nullptr && i < chroms.size(); ++i)
            if (IC_CalibrateData* cal = sst->GetChromCalibrateData(chroms[i]->m_guid))
                compound = cal->GetCompoundByName(r->CompoundName);
        ZrPrintPdfTextTable table{r->CompoundName, {}, 1};
        table.rows.push_back(
            {"谱图名称", "保留时间[min]", "峰面积" + Utf8(ZrPrintTempalteSingle::GetColumnUnit(L"area", signal)),
             "峰高" + Utf8(ZrPrintTempalteSingle::GetColumnUnit(L"height", signal)),
             "浓度[" + (compound != nullptr ? compound->GetQuantitativeInfo().GetUnit() : std::string("mg/L")) +
                 "]"});
        const int decimals[4] = {1, 7, 8, 5};
        std::vector<double> values[4];
        int runs = 0;
        for (IC_Chromatogram* c : chroms) {
            IC_CalibrateData_Chrom* entry = sst->GetChromEntry(c->m_guid);
            IC_CalibrateData_Chrom_Peak* p =
                entry != nullptr ? entry->GetPeakByName(r->CompoundName) : nullptr;
            // A run without this compound's peak gets no row and does not count in runs.
            if (p == nullptr)
                continue;
            // A run the calibration could not quantify has no concentration:
            // "NG", and it stays out of the concentration statistics.
            const double v[4] = {p->RetainTime, p->Area, p->Height, p->Y};
            std::vector<std::string>& row = table.rows.emplace_back(1, entry->m_name);
            for (int i = 0; i < 4; ++i) {
                if (i == 3 && !IsQuantified(v[i])) {
                    row.push_back("NG");
                    continue;
                }
                // One NaN would spoil the average and SD of its column, so non-finite values are
                // shown as "--" but not collected.
                if (std::isfinite(v[i]))
                    values[i].push_back(v[i]);
                row.push_back(Decimals(v[i], decimals[i]));
            }
            ++runs;
        }
        const char* const names[3] = {"平均值", "SD", "RSD(%)"};
        for (int s = 0; s < 3; ++s) {
            std::vector<std::string>& row = table.rows.emplace_back(1, names[s]);
            for (int i = 0; i < 4; ++i) {
                // "NG" needs rows in the table of which none was quantified. With no rows at all
                // the statistics are NaN and print as "--".
                if (i == 3 && runs > 0 && values[i].empty()) {
                    row.push_back("NG");
                    continue;
                }
                const double mean = values[i].empty() ? NAN : ZrTool::CalcAvg(values[i]);
                const double sd = values[i].empty() ? NAN : ZrTool::CalcSd(values[i]);
                // RSD is SD over mean in percent: an SD of 1 at a mean of 50 gives 2. A mean of 0
                // gives a non-finite result, printed as "--".
                const double v = s == 0 ? mean : s == 1 ? sd : sd / mean * 100.0;
                row.push_back(Decimals(v, decimals[i]));
            }
        }
        // The table stays whole on one page with its title when it can.
        ZrPrintPdfColumnBlocks(tool, {table}, 5, 0).Write(bold, 12, table.rows.size());
    }
    return true;
}
