// Calibration and summary reports written as PDFs and read back.
#include "ZrCDS/tests/support/CalibTestKit.h"
#include "ZrCDS/tests/support/ReportTestKit.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateData_Chrom.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Calibration/ZrSST.h"
#include "ZrCDS/Report/ZrPrintChrom.h"
#include "ZrCDS/Report/ZrPrintPdfCalibrateData.h"
#include "ZrCDS/Report/ZrPrintPdfChromSummary.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

using reportkit::PdfText;

namespace {

class ReportCalibSummary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        reportkit::EnsureApp();
        ZrPrintTemplateMgr::GetInstance().Reload();
    }
    std::string Out(const std::string& name) const
    {
        return dir.path().toStdString() + "/" + name;
    }

    // A calibrated run whose peaks give numbers of many digits: the
    // compounds (Cl, SO4, NO3 and PO4 unless named otherwise) at 1.5, 3.0,
    // 4.5 and 6.0 min, the first three found, the last not; 2 g made up to
    // 10 mL, diluted 5 times.
    static IC_Chromatogram* WideRun(const std::vector<std::string>& names = {"Cl", "SO4", "NO3", "PO4"})
    {
        IC_Chromatogram* run = calibkit::Chrom("宽表谱图", 0, {{1.5, 1234.5678, 212.25}, {3.0, 6.0, 1.0},
                                                              {4.5, 98765.4321, 9876.5}});
        auto* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
        for (size_t i = 0; i < 4; ++i)
            cal->AddCompound(calibkit::Compound(names.at(i), 1.5 * double(i + 1), 1, {1.0}));
        IC_CalibrateData_Chrom* e =
            calibkit::Entry(run->m_guid, 0, 0, {{1.5, 1234.5678}, {3.0, 6.0}, {4.5, 98765.4321}});
        for (auto [i, y] : {std::pair{0, 2.5}, std::pair{1, 1234.123456}, std::pair{2, 3.25}}) {
            e->GetPeaks()[size_t(i)]->m_name = names.at(size_t(i));
            e->GetPeaks()[size_t(i)]->Y = y;
        }
        cal->GetCaribrateChromsUnknow().push_back(e);
        run->SetCalibrateGuid(cal->m_guid);
        run->UpdateSampleMassicMix(2.0, 10.0, 5.0);
        return run;
    }

    TestDatabase db;
    QTemporaryDir dir;
};

// One table of a report read back from its PDF's words, its rows found by
// their names (in row order, each once in every block of columns, a long
// name wrapped over lines of its column): the words of each row's line (the
// line of its name's last piece) in every block but the leading name, and
// those of every block's caption line but the name column's caption.
// Checks that every block begins with the name column, that its caption
// line stands on the page of its first row, right above it, and that
// nothing goes beyond the page's width.
struct ReadTable {
    size_t blocks = 0;
    std::vector<std::string> captions;
    std::map<std::string, std::vector<std::string>> rows;
};

ReadTable ReadBack(const std::string& pdf, const std::string& nameCaption, const std::vector<std::string>& names)
{
    const std::vector<reportkit::Word> words = reportkit::PdfWords(pdf);
    const double pageWidth = 595, margin = 50;
    for (const reportkit::Word& w : words)
        EXPECT_LE(w.xMax, pageWidth - margin + 0.5) << w.text << " beyond the page's width";
    auto find = [&](const std::string& text) { return reportkit::Occurrences(words, text); };
    // The other words of a word's line, left to right.
    auto lineOf = [&](const reportkit::Word* at) {
        std::vector<const reportkit::Word*> line;
        for (const reportkit::Word& w : words)
            if (w.page == at->page && std::fabs(w.yMax - at->yMax) < 1)
                line.push_back(&w);
        std::sort(line.begin(), line.end(), [](auto* a, auto* b) { return a->xMin < b->xMin; });
        EXPECT_EQ(line.front(), at) << at->text << " does not lead its line";
        std::vector<std::string> texts;
        for (const reportkit::Word* w : line)
            if (w != at)
                texts.push_back(w->text);
        return texts;
    };
    ReadTable table;
    const std::vector<std::vector<const reportkit::Word*>> firsts = reportkit::Wrapped(words, names.at(0));
    table.blocks = firsts.size();
    const std::vector<const reportkit::Word*> nameCaptions = find(nameCaption);
    for (const std::vector<const reportkit::Word*>& pieces : firsts) {
        const reportkit::Word* first = pieces.front();
        const reportkit::Word* caption = nullptr;
        for (const reportkit::Word* c : nameCaptions)
            if (c->page == first->page && c->yMax <= first->yMin + 0.5)
                caption = c;
        if (caption == nullptr) {
            ADD_FAILURE() << "no caption on the page of the row " << first->text << " of page " << first->page;
            continue;
        }
        EXPECT_NEAR(caption->xMin + caption->xMax, first->xMin + first->xMax, 2) << "the name column's caption";
        EXPECT_LT(first->yMin - caption->yMax, 10) << "the caption line right above the first row";
        for (const std::string& text : lineOf(caption))
            table.captions.push_back(text);
    }
    for (const std::string& name : names) {
        const std::vector<std::vector<const reportkit::Word*>> found = reportkit::Wrapped(words, name);
        EXPECT_EQ(found.size(), table.blocks) << name;
        std::vector<std::string>& row = table.rows[name];
        for (const std::vector<const reportkit::Word*>& pieces : found)
            for (const std::string& text : lineOf(pieces.back()))
                row.push_back(text);
    }
    return table;
}

// The texts of a word's line, left to right.
std::vector<std::string> LineTexts(const std::vector<reportkit::Word>& words, const reportkit::Word* at)
{
    std::vector<const reportkit::Word*> line;
    for (const reportkit::Word& w : words)
        if (w.page == at->page && std::fabs(w.yMax - at->yMax) < 1)
            line.push_back(&w);
    std::sort(line.begin(), line.end(), [](auto* a, auto* b) { return a->xMin < b->xMin; });
    std::vector<std::string> texts;
    for (const reportkit::Word* w : line)
        texts.push_back(w->text);
    return texts;
}

}  // namespace

TEST_F(ReportCalibSummary, CalibrationReportListsStandardsByLevelWithNDForMissingPeaks)
{
    IC_CalibrateData cal;
    cal.m_name = "校准一";
    ZrCompoundInfo* a = calibkit::Compound("Cl", 4.0, 3, {1.0, 2.0, 4.0});
    // Levels 3, 1, 2 in that order; the level-2 standard lacks the peak; a
    // level-0 entry is no standard at all.
    struct Std { const char* name; int level; double rt; double area; };
    for (const Std& s : {Std{"std-L3", 3, 4.0, 40.0}, Std{"std-L1", 1, 4.0, 10.0},
                         Std{"std-L2", 2, 9.0, 20.0}, Std{"std-L0", 0, 4.0, 5.0}}) {
        IC_CalibrateData_Chrom* e = calibkit::Entry(s.name, s.level, 1, {{s.rt, s.area}});
        e->m_name = s.name;
        a->AddChrom(e);
    }
    cal.AddCompound(a);
    cal.BCalculate = true;

    ZrPrintPdfCalibrateData report(&cal);
    const std::string pdf = Out("cal.pdf");
    ASSERT_TRUE(report.CreatePdf(pdf));
    const std::string text = PdfText(pdf);
    const size_t l1 = text.find("std-L1"), l2 = text.find("std-L2"), l3 = text.find("std-L3");
    ASSERT_NE(l3, std::string::npos) << text;
    EXPECT_LT(l1, l2);
    EXPECT_LT(l2, l3);
    EXPECT_EQ(text.find("std-L0"), std::string::npos);
    const auto nd = reportkit::LinesWith(text, "std-L2");
    ASSERT_EQ(nd.size(), 1u);
    EXPECT_NE(nd[0].find("ND"), std::string::npos) << nd[0];
    EXPECT_NE(text.find("Cl 校准点信息"), std::string::npos);
    EXPECT_NE(text.find("相关系数：r = "), std::string::npos);
    EXPECT_NE(text.find("校准等级"), std::string::npos);

    // A calibration not calculated: the page header only.
    cal.BCalculate = false;
    ASSERT_TRUE(report.CreatePdf(Out("cal0.pdf")));
    const std::string empty = PdfText(Out("cal0.pdf"));
    EXPECT_EQ(empty.find("校准点信息"), std::string::npos);
    EXPECT_NE(empty.find("OrvelLab"), std::string::npos);
}

// The report of a calibration made from two standards, read back word by
// word: the page header names the calibration (not the selected standard),
// each compound's section (title, points, settings and curve) stays on one
// page, and the curve's axes are labelled on round values a round step
// apart, below the equation.
TEST_F(ReportCalibSummary, CalibrationReportNamesItsCalibrationKeepsSectionsWholeOnRoundTicks)
{
    IC_Chromatogram* std1 = calibkit::Chrom("std1", 1, {});
    IC_Chromatogram* std2 = calibkit::Chrom("std2", 1, {});
    IC_CalibrateData cal;
    cal.m_name = "阴离子校准";
    cal.ChromGuid = std2->m_guid;
    struct Anion { const char* name; double rt, low, high, lowArea, highArea; };
    const Anion anions[] = {{"F", 1.5, 1, 5, 0.3196, 1.598},  {"Cl", 2.6, 2, 10, 0.8792, 4.396},
                            {"NO2", 3.1, 0.4, 2, 0.071, 0.355}, {"Br", 4.4, 3, 15, 1.319, 6.5},
                            {"NO3", 5.2, 5, 25, 1.75, 8.8},     {"PO4", 6.7, 1.5, 7.5, 0.31, 1.55},
                            {"SO4", 8.0, 4, 20, 2.2, 11.0}};
    for (const Anion& a : anions) {
        ZrCompoundInfo* c = calibkit::Compound(a.name, a.rt, 2, {a.low, a.high});
        for (const auto& [chrom, level, area, concent] :
             {std::tuple{std1, 1, a.lowArea, a.low}, std::tuple{std2, 2, a.highArea, a.high}}) {
            IC_CalibrateData_Chrom* e = calibkit::Entry(chrom->m_guid, level, 1, {{a.rt, area}});
            e->m_name = chrom->m_name;
            e->GetPeaks()[0]->Y = concent;
            c->AddChrom(e);
        }
        c->k = a.highArea / a.high;
        c->r = 1.0;
        cal.AddCompound(c);
    }
    cal.BCalculate = true;
    ZrPrintPdfCalibrateData report(&cal);
    const std::string pdf = Out("anions.pdf");
    ASSERT_TRUE(report.CreatePdf(pdf));
    const std::vector<reportkit::Word> words = reportkit::PdfWords(pdf);
    ASSERT_GE(reportkit::PdfPages(pdf), 2) << "sections must meet a page end";

    // The header of every page names the calibration; "std2" stands only
    // in the point tables, once per compound.
    const auto count = [&words](const std::string& text) {
        return int(std::count_if(words.begin(), words.end(), [&](const reportkit::Word& w) { return w.text == text; }));
    };
    EXPECT_EQ(count("std2"), int(std::size(anions)));
    EXPECT_EQ(count("阴离子校准"), reportkit::PdfPages(pdf));

    // Each section: its title, the equation's "y" on the curve and the x
    // axis title below it, on one page.
    const double middle = 595 / 2.0;
    std::vector<const reportkit::Word*> titles, equations, axes;
    for (const reportkit::Word& w : words) {
        if (w.text == "校准点信息")
            titles.push_back(&w);
        else if (w.text == "y" && w.xMin > middle)
            equations.push_back(&w);
        else if (w.text.rfind("浓度", 0) == 0 && w.xMin > middle && axes.size() < equations.size() &&
                 equations.back()->page == w.page && w.yMin > equations.back()->yMax)
            axes.push_back(&w);
    }
    ASSERT_EQ(titles.size(), std::size(anions));
    ASSERT_EQ(equations.size(), std::size(anions));
    ASSERT_EQ(axes.size(), std::size(anions));
    for (size_t i = 0; i < titles.size(); ++i) {
        SCOPED_TRACE(anions[i].name);
        EXPECT_EQ(titles[i]->page, equations[i]->page);
        EXPECT_EQ(titles[i]->page, axes[i]->page);
        EXPECT_LT(titles[i]->yMax, equations[i]->yMin);
        EXPECT_LT(axes[i]->yMax, 842 - 50) << "the curve ends above the bottom margin";

        // The numbers of the curve: the x labels in the row above the axis
        // title, the y labels above them, all below the equation (whose
        // own numbers are in its row).
        std::vector<std::pair<double, const reportkit::Word*>> numbers;
        for (const reportkit::Word& w : words) {
            bool number = false;
            const double value = QString::fromStdString(w.text).toDouble(&number);
            if (number && w.page == axes[i]->page && w.xMin > middle && w.yMin > equations[i]->yMin + 1 &&
                w.yMax <= axes[i]->yMin + 0.5)
                numbers.emplace_back(value, &w);
        }
        double rowTop = -1;
        for (const auto& [value, w] : numbers)
            rowTop = std::max(rowTop, w->yMin);
        std::vector<std::pair<double, double>> xs, ys;  // position, value
        for (const auto& [value, w] : numbers) {
            EXPECT_GE(w->yMin, equations[i]->yMax - 0.5) << w->text << " overlaps the equation";
            if (std::fabs(w->yMin - rowTop) < 2)
                xs.emplace_back(w->xMin, value);
            else
                ys.emplace_back(-w->yMin, value);
        }
        for (auto* axis : {&xs, &ys}) {
            std::sort(axis->begin(), axis->end());
            QStringList shown;
            for (const auto& [at, value] : *axis)
                shown << QString::number(value);
            const std::string labels = shown.join(' ').toStdString();
            ASSERT_GE(axis->size(), 3u) << labels;
            const double step = (*axis)[1].second - (*axis)[0].second;
            ASSERT_GT(step, 0) << labels;
            const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
            EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 ||
                        std::fabs(mantissa - 3) < 1e-6 || std::fabs(mantissa - 5) < 1e-6)
                << labels;
            for (size_t k = 0; k < axis->size(); ++k) {
                EXPECT_NEAR((*axis)[k].second / step, std::round((*axis)[k].second / step), 1e-6) << labels;
                if (k > 0) {
                    EXPECT_NEAR((*axis)[k].second - (*axis)[k - 1].second, step, step * 1e-6) << labels;
                }
            }
        }
    }
}

TEST_F(ReportCalibSummary, SummaryMergedAndGrouped)
{
    std::unique_ptr<IC_Chromatogram> c(reportkit::TwoPeakChrom("汇总谱图"));
    ZrSummaryGrid grid;
    grid.captions = {"谱图", "Cl", "NO3"};
    for (int i = 0; i < 9; ++i)
        grid.records.push_back({"r" + std::to_string(i), std::to_string(i) + ".1",
                                std::to_string(i) + ".2"});
    grid.groups = {"G1", "", "G3"};
    {
        ZrPrintPdfChromSummary merged(c.get(), &grid, 3, true);
        ASSERT_TRUE(merged.CreatePdf(Out("merged.pdf")));
        const std::string text = PdfText(Out("merged.pdf"));
        EXPECT_NE(text.find("汇总表"), std::string::npos);
        for (int i = 0; i <= 3; ++i)
            EXPECT_NE(text.find("r" + std::to_string(i)), std::string::npos) << i;
        EXPECT_EQ(text.find("r4"), std::string::npos);
    }
    ZrPrintPdfChromSummary grouped(c.get(), &grid, 2, false);
    ASSERT_TRUE(grouped.CreatePdf(Out("grouped.pdf")));
    const std::string text = PdfText(Out("grouped.pdf"));
    const size_t g1 = text.find("汇总表(G1)"), g3 = text.find("汇总表(G3)");
    ASSERT_NE(g1, std::string::npos) << text;
    ASSERT_NE(g3, std::string::npos);
    // Group 1: records 0-2; group 2 has no name; group 3: records 6-8.
    EXPECT_LT(g1, text.find("r2"));
    EXPECT_LT(text.find("r2"), g3);
    EXPECT_EQ(text.find("r3"), std::string::npos);
    EXPECT_LT(g3, text.find("r6"));
    EXPECT_NE(text.find("r8"), std::string::npos);
    // Without a chromatogram: the page header only.
    ZrPrintPdfChromSummary none(nullptr, &grid, 2, true);
    ASSERT_TRUE(none.CreatePdf(Out("none.pdf")));
    EXPECT_EQ(PdfText(Out("none.pdf")).find("汇总表"), std::string::npos);
}

TEST_F(ReportCalibSummary, SuitabilitySectionListsTheRunsOfItsResults)
{
    // Two runs of one standard, quantified by a calibration, in one SST.
    IC_Chromatogram* runs[2] = {calibkit::Chrom("run1", 1, {{4.0, 10.0, 2.0}}),
                                calibkit::Chrom("run2", 1, {{4.1, 12.0, 3.0}})};
    auto* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->AddCompound(calibkit::Compound("Cl", 4.0, 1, {1.0}));
    auto* sst = new ZrSST();
    auto* result = new ZrSSTResult();
    result->CompoundName = "Cl";
    for (IC_Chromatogram* c : runs) {
        IC_CalibrateData_Chrom* e = calibkit::Entry(c->m_guid, 0, 0, {{c == runs[0] ? 4.0 : 4.1,
                                                                        c == runs[0] ? 10.0 : 12.0}});
        e->m_name = c->m_name;
        e->GetPeaks()[0]->m_name = "Cl";
        cal->GetCaribrateChromsUnknow().push_back(e);
        result->AddChrom(c->m_guid);
        c->SetCalibrateGuid(cal->m_guid);
        c->SetSSTGuid(sst->m_guid);
        sst->AddChrom(c->m_guid, cal->m_guid);
    }
    sst->AddResult(result);
    ZrSSTManager::GetInstance()->AddSST(sst);

    ZrPrintTempalteSingle tmpl;
    tmpl.Method = tmpl.Chrom = tmpl.Result = tmpl.Calibrate = 0;
    ZrPrintChromSingle report(runs[0]);
    report.UpdateTemplate(&tmpl);
    ASSERT_TRUE(report.CreatePdf(Out("sst.pdf")));
    const std::string text = PdfText(Out("sst.pdf"));
    const size_t title = text.find("SST结果表");
    ASSERT_NE(title, std::string::npos) << text;
    // The header names run1 too: look below the title.
    const size_t r1 = text.find("run1", title), r2 = text.find("run2", title);
    ASSERT_NE(r2, std::string::npos) << text;
    EXPECT_LT(r1, r2);
    for (const char* stat : {"平均值", "SD", "RSD(%)"})
        EXPECT_NE(text.find(stat), std::string::npos) << stat;
    EXPECT_NE(text.find("11"), std::string::npos);  // mean area of 10 and 12
    // Every caption whole on the caption line.
    const std::vector<reportkit::Word> words = reportkit::PdfWords(Out("sst.pdf"));
    const std::vector<const reportkit::Word*> captions = reportkit::Occurrences(words, "谱图名称");
    ASSERT_EQ(captions.size(), 1u) << text;
    EXPECT_EQ(LineTexts(words, captions[0]),
              (std::vector<std::string>{"谱图名称", "保留时间[min]", "峰面积[(μS/cm)*min]", "峰高[μS/cm]", "浓度[mg/L]"}));

    // A run no result lists: the title alone.
    IC_Chromatogram* other = calibkit::Chrom("other", 1, {{4.0, 1.0, 1.0}});
    other->SetSSTGuid(sst->m_guid);
    other->SetCalibrateGuid(cal->m_guid);
    ZrPrintChromSingle alone(other);
    alone.UpdateTemplate(&tmpl);
    ASSERT_TRUE(alone.CreatePdf(Out("sst2.pdf")));
    const std::string text2 = PdfText(Out("sst2.pdf"));
    EXPECT_NE(text2.find("SST结果表"), std::string::npos);
    EXPECT_EQ(text2.find("平均值"), std::string::npos);
    ZrSSTManager::GetInstance()->DelSST(sst);
}

TEST_F(ReportCalibSummary, ResultTableOfACalibratedRunListsCompoundsNotFound)
{
    IC_Chromatogram* run = calibkit::Chrom("run", 0, {{1.5, 10.0, 2.0}, {3.0, 6.0, 1.0}});
    auto* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->AddCompound(calibkit::Compound("Cl", 1.5, 1, {1.0}));
    cal->AddCompound(calibkit::Compound("SO4", 6.0, 1, {1.0}));
    IC_CalibrateData_Chrom* e = calibkit::Entry(run->m_guid, 0, 0, {{1.5, 10.0}});
    e->GetPeaks()[0]->m_name = "Cl";
    e->GetPeaks()[0]->Y = 2.5;
    cal->GetCaribrateChromsUnknow().push_back(e);
    run->SetCalibrateGuid(cal->m_guid);

    ZrPrintTempalteSingle tmpl;
    tmpl.Method = tmpl.Chrom = tmpl.SST = tmpl.Calibrate = 0;
    tmpl.Result = 1 | (1 << 3) | (1 << 4) | (1 << 5);  // name, retention time, concentration
    ZrPrintChromSingle report(run);
    report.UpdateTemplate(&tmpl);
    ASSERT_TRUE(report.CreatePdf(Out("calrun.pdf")));
    const std::string text = PdfText(Out("calrun.pdf"));
    // The common unit is in the header; the 3.0 peak no compound matches is
    // left out; SO4 is listed as not found, after Cl by retention time.
    EXPECT_NE(text.find("浓度[mg/L]"), std::string::npos) << text;
    const auto cl = reportkit::LinesWith(text, "Cl");
    ASSERT_FALSE(cl.empty()) << text;
    EXPECT_NE(cl.back().find("2.5"), std::string::npos) << cl.back();
    EXPECT_EQ(cl.back().find("mg/L"), std::string::npos) << "no unit in the cells";
    const auto so4 = reportkit::LinesWith(text, "SO4");
    ASSERT_EQ(so4.size(), 1u) << text;
    EXPECT_NE(so4[0].find("ND"), std::string::npos);
    EXPECT_LT(text.find("Cl "), text.find("SO4"));
    EXPECT_EQ(text.find("3.000"), std::string::npos);
}

TEST_F(ReportCalibSummary, ResultTableAppliesTheDilutionAndTheSampleAmount)
{
    IC_Chromatogram* run = calibkit::Chrom("diluted", 0, {{1.5, 10.0, 2.0}});
    auto* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->AddCompound(calibkit::Compound("Cl", 1.5, 1, {1.0}));
    IC_CalibrateData_Chrom* e = calibkit::Entry(run->m_guid, 0, 0, {{1.5, 10.0}});
    e->GetPeaks()[0]->m_name = "Cl";
    e->GetPeaks()[0]->Y = 2.5;
    cal->GetCaribrateChromsUnknow().push_back(e);
    run->SetCalibrateGuid(cal->m_guid);
    // 2 g made up to 10 mL, diluted 5 times: 2.5 × 5 = 12.5 mg/L in the
    // sample, 12.5 × 10 / 2 = 62.5 mg/kg.
    run->UpdateSampleMassicMix(2.0, 10.0, 5.0);

    ZrPrintTempalteSingle tmpl;
    tmpl.Method = tmpl.Chrom = tmpl.SST = tmpl.Calibrate = 0;
    // name, retention time, concentration, mass content, dilution
    tmpl.Result = 1 | (1 << 3) | (1 << 4) | (1 << 5) | (1 << 11) | (1 << 12);
    ZrPrintChromSingle report(run);
    report.UpdateTemplate(&tmpl);
    ASSERT_TRUE(report.CreatePdf(Out("diluted.pdf")));
    const std::string text = PdfText(Out("diluted.pdf"));
    auto value = [&](const std::string& caption) {
        return std::atof(reportkit::CellUnder(text, caption, "Cl").c_str());
    };
    EXPECT_DOUBLE_EQ(value("稀释因子"), 5.0) << text;
    EXPECT_DOUBLE_EQ(value("浓度"), 12.5) << text;
    EXPECT_DOUBLE_EQ(value("占比"), 62.5) << text;
    EXPECT_NEAR(value("保留时间"), 1.5, 1e-6) << text;
}

TEST_F(ReportCalibSummary, PeaksTheCalibrationCouldNotQuantifyPrintNoNumber)
{
    // Signal-to-noise table: one peak quantified, one not.
    std::unique_ptr<IC_Chromatogram> chrom(reportkit::TwoPeakChrom("snr"));
    std::vector<ZrPeak*> peaks;
    chrom->GetAllPeaks(peaks);
    ASSERT_EQ(peaks.size(), 2u);
    chrom->GetNoiseDrift().NoiseP2P = 0.01;
    auto* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->AddCompound(calibkit::Compound("Cl", peaks[0]->RetainTime, 1, {1.0}));
    cal->AddCompound(calibkit::Compound("SO4", peaks[1]->RetainTime, 1, {1.0}));
    IC_CalibrateData_Chrom* e = calibkit::Entry(
        chrom->m_guid, 0, 0, {{peaks[0]->RetainTime, 10.0}, {peaks[1]->RetainTime, 6.0}});
    e->GetPeaks()[0]->m_name = "Cl";
    e->GetPeaks()[0]->Y = 2.5;
    e->GetPeaks()[1]->m_name = "SO4";
    e->GetPeaks()[1]->Y = kNotQuantified;
    cal->GetCaribrateChromsUnknow().push_back(e);
    chrom->SetCalibrateGuid(cal->m_guid);

    ZrPrintTempalteSingle tmpl;
    tmpl.Method = tmpl.Chrom = tmpl.SST = tmpl.Calibrate = 0;
    tmpl.Result = 0x4;  // signal-to-noise table only
    ZrPrintChromSingle report(chrom.get());
    report.UpdateTemplate(&tmpl);
    ASSERT_TRUE(report.CreatePdf(Out("snr.pdf")));
    const std::string text = PdfText(Out("snr.pdf"));
    EXPECT_DOUBLE_EQ(std::atof(reportkit::CellUnder(text, "浓度", "Cl").c_str()), 2.5) << text;
    EXPECT_NE(reportkit::CellUnder(text, "最小检测浓度", "Cl"), "--") << text;
    EXPECT_EQ(reportkit::CellUnder(text, "浓度", "SO4"), "NG") << text;
    EXPECT_EQ(reportkit::CellUnder(text, "最小检测浓度", "SO4"), "--") << text;
    EXPECT_EQ(text.find("-1.0"), std::string::npos) << text;

    // Suitability table: the run that was not quantified shows "NG" and
    // the concentration statistics are those of the quantified runs.
    IC_Chromatogram* runs[3] = {calibkit::Chrom("run1", 1, {{4.0, 10.0, 2.0}}),
                                calibkit::Chrom("run2", 1, {{4.0, 12.0, 3.0}}),
                                calibkit::Chrom("run3", 1, {{4.0, 14.0, 4.0}})};
    const double ys[3] = {2.0, kNotQuantified, 4.0};
    auto* sstCal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    sstCal->AddCompound(calibkit::Compound("Cl", 4.0, 1, {1.0}));
    auto* sst = new ZrSST();
    auto* result = new ZrSSTResult();
    result->CompoundName = "Cl";
    for (int i = 0; i < 3; ++i) {
        IC_CalibrateData_Chrom* entry = calibkit::Entry(runs[i]->m_guid, 0, 0, {{4.0, 10.0 + 2 * i}});
        entry->m_name = runs[i]->m_name;
        entry->GetPeaks()[0]->m_name = "Cl";
        entry->GetPeaks()[0]->Y = ys[i];
        sstCal->GetCaribrateChromsUnknow().push_back(entry);
        result->AddChrom(runs[i]->m_guid);
        runs[i]->SetCalibrateGuid(sstCal->m_guid);
        runs[i]->SetSSTGuid(sst->m_guid);
        sst->AddChrom(runs[i]->m_guid, sstCal->m_guid);
    }
    sst->AddResult(result);
    ZrSSTManager::GetInstance()->AddSST(sst);
    ZrPrintTempalteSingle sstTmpl;
    sstTmpl.Method = sstTmpl.Chrom = sstTmpl.Result = sstTmpl.Calibrate = 0;
    ZrPrintChromSingle sstReport(runs[0]);
    sstReport.UpdateTemplate(&sstTmpl);
    ASSERT_TRUE(sstReport.CreatePdf(Out("sst-nq.pdf")));
    const std::string sstText = PdfText(Out("sst-nq.pdf"));
    const size_t title = sstText.find("SST结果表");
    ASSERT_NE(title, std::string::npos) << sstText;
    const std::string table = sstText.substr(title);
    const std::vector<std::string> run2 = reportkit::Cells(reportkit::LinesWith(table, "run2").at(0));
    ASSERT_FALSE(run2.empty()) << table;
    EXPECT_EQ(run2.back(), "NG") << table;
    const std::vector<std::string> mean = reportkit::Cells(reportkit::LinesWith(table, "平均值").at(0));
    ASSERT_FALSE(mean.empty()) << table;
    EXPECT_DOUBLE_EQ(std::atof(mean.back().c_str()), 3.0) << table;  // (2 + 4) / 2
    EXPECT_DOUBLE_EQ(std::atof(mean[2].c_str()), 12.0) << table;     // every area counts
    ZrSSTManager::GetInstance()->DelSST(sst);
}

// The result table of a run with the default columns and with every column
// ticked, read back word by word: each caption and each value stands whole
// on the line of its row, as it does in a table of the name and that
// column alone; the default columns, whose texts fit side by side, make
// one table across the page; a table wider than the page goes on in blocks
// of columns within the page, each beginning with the names, its captions
// on the page of its first row.
TEST_F(ReportCalibSummary, ResultTableShowsEveryNumberAndCaptionWholeInBlocksOfColumns)
{
    IC_Chromatogram* run = WideRun();
    const std::vector<std::string> names{"Cl", "SO4", "NO3", "PO4"};
    const std::string nameCaption = "化合物名称";
    auto report = [&](int result, const std::string& file) {
        ZrPrintTempalteSingle tmpl;
        tmpl.Method = tmpl.Chrom = tmpl.SST = tmpl.Calibrate = 0;
        tmpl.Result = result;
        ZrPrintChromSingle single(run);
        single.UpdateTemplate(&tmpl);
        EXPECT_TRUE(single.CreatePdf(Out(file)));
        return std::pair{Out(file), tmpl.GetItem(PrintPdfItemType_Result)};
    };
    struct Case { const char* name; int result; };
    for (const Case c : {Case{"default columns", 0x1}, Case{"every column", 0x1 | (0x7FFFFF << 3)}}) {
        SCOPED_TRACE(c.name);
        const auto [pdf, flags] = report(c.result, "wide.pdf");
        const ReadTable shown = ReadBack(pdf, nameCaption, names);
        if (c.result != 0x1) {
            EXPECT_GE(shown.blocks, 2u) << "23 columns do not fit one page's width";
        } else {
            EXPECT_EQ(shown.blocks, 1u) << "the default columns fit one page's width";
        }
        // What each ticked column shows beside the names alone.
        ReadTable expected;
        for (int k = 1; k < ZrPrintTempalteSingle::kResultColumnCount; ++k) {
            if (((flags >> (3 + k)) & 1) == 0)
                continue;
            SCOPED_TRACE("column " + std::to_string(k));
            const ReadTable alone = ReadBack(report(0x1 | (1 << 3) | (1 << (3 + k)), "alone.pdf").first,
                                             nameCaption, names);
            ASSERT_EQ(alone.blocks, 1u);
            expected.captions.insert(expected.captions.end(), alone.captions.begin(), alone.captions.end());
            for (const std::string& name : names)
                expected.rows[name].insert(expected.rows[name].end(), alone.rows.at(name).begin(),
                                           alone.rows.at(name).end());
        }
        ASSERT_FALSE(expected.captions.empty());
        EXPECT_EQ(shown.captions, expected.captions);
        for (const std::string& name : names)
            EXPECT_EQ(shown.rows.at(name), expected.rows.at(name)) << name;
        if (HasFailure())
            return;
    }
}

// Names of 44 characters and more, Chinese and Latin: a short name and one
// of these after it.
const char* const kLongNames[] = {"离子色谱法测定生活饮用水及地表水中无机阴离子含量所用有证标准物质第二批复检对照品溶液",
                                  "_certified_reference_material_for_drinking_water_2024"};

// The result table with every column ticked, of compounds with long names,
// read back word by word: each name whole in its column, wrapped over lines
// where it is wider than the other columns of its block leave, and beside
// it every caption and every value whole, as in the table of short names.
TEST_F(ReportCalibSummary, ResultTableKeepsEveryNumberAndCaptionWholeBesideLongNames)
{
    const std::vector<std::string> names{"Cl", "SO4", "NO3", "PO4"};
    auto report = [&](const std::vector<std::string>& shown, const std::string& file) {
        ZrPrintTempalteSingle tmpl;
        tmpl.Method = tmpl.Chrom = tmpl.SST = tmpl.Calibrate = 0;
        tmpl.Result = 0x1 | (0x7FFFFF << 3);
        ZrPrintChromSingle single(WideRun(shown));
        single.UpdateTemplate(&tmpl);
        EXPECT_TRUE(single.CreatePdf(Out(file)));
        return ReadBack(Out(file), "化合物名称", shown);
    };
    const ReadTable expected = report(names, "short.pdf");
    ASSERT_GE(expected.blocks, 2u);
    for (const char* tail : kLongNames) {
        std::vector<std::string> longNames;
        for (const std::string& name : names)
            longNames.push_back(name + tail);
        SCOPED_TRACE(longNames[0]);
        ASSERT_GE(QString::fromStdString(longNames[0]).size(), 44);
        const ReadTable shown = report(longNames, "long.pdf");
        EXPECT_EQ(shown.captions, expected.captions);
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(shown.rows.at(longNames[i]), expected.rows.at(names[i])) << names[i];
    }
}

// The calibration-point table of a chromatogram report, with the source
// sequence column, of standards with long names, read back word by word:
// its captions whole on their line, each standard's name whole in its
// column, and on the line of the name's last piece the standard's
// response, concentration and response factor whole and its level.
TEST_F(ReportCalibSummary, CalibrationPointTableKeepsCaptionsAndNumbersWholeBesideLongNames)
{
    const QRegularExpression whole(QStringLiteral("^[0-9]+\\.[0-9]{6}$"));
    for (const char* tail : kLongNames) {
        const std::vector<std::string> names{std::string("标准一") + tail, std::string("标准二") + tail};
        SCOPED_TRACE(names[0]);
        auto* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
        ZrCompoundInfo* cl = calibkit::Compound("Cl", 4.0, 2, {2.0, 10.0});
        const double areas[2] = {6170.61728, 30853.0864};
        for (int level = 1; level <= 2; ++level) {
            IC_Chromatogram* standard = calibkit::Chrom(names[size_t(level - 1)], 1, {{4.0, areas[level - 1], 1.0}});
            IC_CalibrateData_Chrom* e = calibkit::Entry(standard->m_guid, level, 1, {{4.0, areas[level - 1]}});
            e->m_name = standard->m_name;
            e->GetPeaks()[0]->Y = level == 1 ? 2.0 : 10.0;
            cl->AddChrom(e);
        }
        cl->k = areas[1] / 10.0;
        cl->r = 1.0;
        cal->AddCompound(cl);
        cal->BCalculate = true;
        IC_Chromatogram* sample = calibkit::Chrom("样品", 0, {{4.0, 100.0, 1.0}});
        sample->SetCalibrateGuid(cal->m_guid);

        ZrPrintTempalteSingle tmpl;
        tmpl.Method = tmpl.Chrom = tmpl.SST = tmpl.Result = 0;
        tmpl.Calibrate = 0x3;  // with the source sequence column
        ZrPrintChromSingle report(sample);
        report.UpdateTemplate(&tmpl);
        ASSERT_TRUE(report.CreatePdf(Out("points.pdf")));
        const std::vector<reportkit::Word> words = reportkit::PdfWords(Out("points.pdf"));
        auto lineOf = [&](const reportkit::Word* at) { return LineTexts(words, at); };
        const std::vector<const reportkit::Word*> captions = reportkit::Occurrences(words, "谱图名称");
        ASSERT_EQ(captions.size(), 1u);
        EXPECT_EQ(lineOf(captions[0]), (std::vector<std::string>{"谱图名称", "响应值[(μS/cm)*min]", "浓度[mg/L]",
                                                                 "响应因子", "校准等级", "来源序列"}));
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(i);
            const std::vector<std::vector<const reportkit::Word*>> places = reportkit::Wrapped(words, names[i]);
            ASSERT_EQ(places.size(), 1u);
            EXPECT_GT(places[0].front()->yMin, captions[0]->yMax - 0.5);
            const std::vector<std::string> row = lineOf(places[0].back());
            ASSERT_EQ(row.size(), 5u) << ::testing::PrintToString(row);
            for (size_t k = 1; k < 4; ++k)
                EXPECT_TRUE(whole.match(QString::fromStdString(row[k])).hasMatch()) << row[k];
            EXPECT_EQ(row[4], std::to_string(i + 1));
            EXPECT_DOUBLE_EQ(std::atof(row[1].c_str()), areas[i]);
        }
    }
}

// The signal-to-noise table of a run whose ratios grow wide as the noise
// falls, read back word by word: its captions whole on their line, and on
// each peak's line its retention time, height and ratio whole, and every
// other value a whole number or a dash; its six columns, even with the
// widest ratios, fit side by side in one table across the page.
TEST_F(ReportCalibSummary, SignalToNoiseTableShowsEveryNumberWhole)
{
    IC_Chromatogram* run = WideRun();
    std::vector<ZrPeak*> peaks;
    run->GetAllPeaks(peaks);
    ASSERT_EQ(peaks.size(), 3u);
    const std::vector<std::string> names{"Cl", "SO4", "NO3"};
    const QRegularExpression whole(QStringLiteral("^(-?[0-9]+\\.[0-9]{6}|--|NG)$"));
    auto number = [](double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%.6lf", value);
        return std::string(text);
    };
    for (const double noise : {1e-3, 1e-6}) {
        SCOPED_TRACE(noise);
        run->GetNoiseDrift().NoiseP2P = noise;
        ZrPrintTempalteSingle tmpl;
        tmpl.Method = tmpl.Chrom = tmpl.SST = tmpl.Calibrate = 0;
        tmpl.Result = 0x4;  // the signal-to-noise table only
        ZrPrintChromSingle report(run);
        report.UpdateTemplate(&tmpl);
        const std::string pdf = Out("snr.pdf");
        ASSERT_TRUE(report.CreatePdf(pdf));
        const ReadTable shown = ReadBack(pdf, "化合物名称", names);
        ASSERT_EQ(shown.blocks, 1u);
        EXPECT_EQ(shown.captions,
                  (std::vector<std::string>{"保留时间[min]", "峰高[μS/cm]", "信噪比", "浓度", "最小检测浓度"}));
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            const std::vector<std::string>& cells = shown.rows.at(names[i]);
            ASSERT_EQ(cells.size(), 5u) << ::testing::PrintToString(cells);
            EXPECT_EQ(cells[0], number(peaks[i]->RetainTime));
            EXPECT_EQ(cells[1], number(peaks[i]->Height));
            EXPECT_EQ(cells[2], number(peaks[i]->Height / run->GetNoise()));
            for (const std::string& cell : cells)
                EXPECT_TRUE(whole.match(QString::fromStdString(cell)).hasMatch()) << cell;
        }
        if (HasFailure())
            return;
    }
}
