// Widget test: one QApplication.
// A suitability test whose runs were quantified with different
// calibrations: the page, its copy text and the PDF's suitability table
// read each run's record in the calibration that run was quantified with,
// whatever calibration the chromatogram on the page has now.
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ZrSST.h"
#include "ZrCDS/Calibration/ui/ZrProcessSSTWnd.h"
#include "ZrCDS/Report/ZrPrintChrom.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrUI/Report/CEditReport.h"
#include "support/CalibTestKit.h"
#include "support/ChromTestKit.h"
#include "support/ReportTestKit.h"

namespace {

// The one compound in all three calibrations, so the suitability test has a single result, read
// below as GetResult(0).
const char kCompound[] = "氯离子";

// What the page's chromatogram does to its calibration after the test was made.
enum class Now { Kept, Requantified, Detached };

// One way of changing the page's run after the test was made. The page index counts in kRuns
// order, which is also the order of the fixture's runs.
struct Case {
    const char* name;
    const char* what;
    size_t page;   // the run the page and the report are made for
    Now now;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Kept takes run-c, whose slope of 4 differs from the 2 of the other runs: if the page's
// calibration were applied to all rows, run-a would show 10 / 4 = 2.5 instead of 5. The other two
// cases take run-a and change its calibration afterwards.
const Case kCases[] = {
    {"Kept", "the page's run keeps its calibration", 2, Now::Kept},
    {"Requantified", "the page's run is quantified again with a third calibration", 0, Now::Requantified},
    {"Detached", "the page's run has no calibration any more", 0, Now::Detached},
};

// One run: its peak, and the slope of the line it was quantified with.
struct Run {
    const char* name;
    double area, height, slope;
};
// run-a and run-b with the first calibration (slope 2), run-c with the
// second (slope 4).
const Run kRuns[] = {{"run-a", 10, 2, 2}, {"run-b", 14, 3, 2}, {"run-c", 18, 4, 4}};
// The peak time in all runs and the compound's time in all calibrations. As it does not vary, its
// expected SD and RSD are 0.
const double kRetention = 1.5;

// Needs at least one value; an empty vector would give 0 / 0, which is not a number.
double Mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return sum / double(v.size());
}

// Sample standard deviation with n - 1 below the line, so it needs two values or more. For the
// areas 10, 14 and 18 the mean is 14, the squares add up to 32, and the root of 32 / 2 is 4.
double Sd(const std::vector<double>& v)
{
    const double m = Mean(v);
    double sum = 0;
    for (double x : v)
        sum += (x - m) * (x - m);
    return std::sqrt(sum / double(v.size() - 1));
}

// The four figures of the table: retention time, area, height, concentration.
struct Figures {
    double values[3][4];    // per run, in kRuns order
    double mean[4], sd[4], rsd[4];
};

// Works the table out from kRuns alone, so no change made to the page's run can reach the expected
// figures. The concentrations are 10 / 2 = 5, 14 / 2 = 7 and 18 / 4 = 4.5, with mean 5.5 and SD
// about 1.3229.
Figures Expected()
{
    Figures f{};
    std::vector<double> columns[4];
    for (size_t i = 0; i < 3; ++i) {
        const Run& r = kRuns[i];
        const double row[4] = {kRetention, r.area, r.height, r.area / r.slope};
        for (int k = 0; k < 4; ++k) {
            f.values[i][k] = row[k];
            columns[k].push_back(row[k]);
        }
    }
    for (int k = 0; k < 4; ++k) {
        f.mean[k] = Mean(columns[k]);
        f.sd[k] = Sd(columns[k]);
        // RSD is a percentage of the mean, so a column's mean must not be 0. For the areas it is 4
        // / 14 * 100, about 28.57.
        f.rsd[k] = f.sd[k] / f.mean[k] * 100.0;
    }
    return f;
}

// A straight line through the origin: with b at 0, the concentration is the area divided by the
// slope, as Expected() computes it.
ZrCompoundInfo* Line(double slope, const wchar_t* unit)
{
    ZrCompoundInfo* c = calibkit::Compound(kCompound, kRetention, 1, {1.0});
    c->k = slope;
    c->b = 0;
    c->GetQuantitativeInfo().Unit = unit;
    return c;
}

// Stores three runs quantified with two calibrations and makes one suitability test of them. The
// third calibration is ready but unused until a case requantifies the page's run.
class SSTRunCalibrations : public chromkit::StoreTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        chromkit::StoreTest::SetUp();
        reportkit::EnsureApp();
        ZrPrintTemplateMgr::GetInstance().Reload();
        ASSERT_TRUE(dir.isValid());
        // The column settings go to a file in the temporary directory, so the test neither reads
        // nor changes those of the application.
        ZrResultColumnInfo::GetInstance()->SetFile(dir.path().toStdString() + "/processSetInfo.ini");
        ZrSSTManager::GetInstance();   // loads the stored tests before this one is stored
        first = MakeCalibration("阴离子一", 2, L"mmol/L");
        second = MakeCalibration("阴离子二", 4, L"mmol/L");
        // Both slope and unit differ from the first two, so a figure or a unit taken from this
        // calibration shows up in the checks: run-a would read 10 / 8 = 1.25 instead of 5.
        third = MakeCalibration("阴离子三", 8, L"ppm");
        for (size_t i = 0; i < 3; ++i) {
            IC_Chromatogram* c =
                calibkit::Chrom(kRuns[i].name, 0, {{kRetention, kRuns[i].area, kRuns[i].height, "", 0.0}});
            // Creation times rise by one second per run, so ordering by time agrees with kRuns
            // order, which the row checks rely on.
            c->SetCreateTime(1700000000 + std::time_t(i));
            runs.push_back(c);
        }
        calibkit::CurrentSeq(runs);
        for (IC_Chromatogram* c : runs)
            ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(c));
        ASSERT_TRUE(first->CalcUnstd({runs[0], runs[1]}, true));
        ASSERT_TRUE(second->CalcUnstd({runs[2]}, true));
        // Quantifying leaves the calibration's guid on the run. The loop below copies that guid
        // into the test, so it has to be right by then.
        ASSERT_EQ(runs[2]->GetCalibrateGuid(), second->m_guid);

        // As the workstation's command makes a test of the chosen runs.
        std::vector<IC_Chromatogram*> usable;
        ZrSST::GetSSTChrom(runs, usable);
        ASSERT_EQ(usable.size(), 3u);
        // The manager is given this object in AddSST below; the fixture keeps a plain pointer for
        // the checks and for TearDown.
        sst = new ZrSST;
        sst->m_name = "两种校准";
        for (IC_Chromatogram* c : usable) {
            c->SetSSTGuid(sst->m_guid);
            // Pairs the run with the calibration it has at this moment. A later change to the
            // run's own calibration guid leaves this pair alone, and the test depends on that.
            sst->AddChrom(c->m_guid, c->GetCalibrateGuid());
        }
        sst->Init();
        ZrSSTManager::GetInstance()->AddSST(sst);
    }

    void TearDown() override { ZrSSTManager::GetInstance()->DelSST(sst); }

    // The slope is set by hand and Calc() is not called, so the calculated flag is set here
    // directly.
    static IC_CalibrateData* MakeCalibration(const std::string& name, double slope, const wchar_t* unit)
    {
        IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
        cal->m_name = name;
        cal->AddCompound(Line(slope, unit));
        cal->BCalculate = true;
        return cal;
    }

    std::string Out(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    QTemporaryDir dir;
    IC_CalibrateData* first = nullptr;
    IC_CalibrateData* second = nullptr;
    IC_CalibrateData* third = nullptr;
    std::vector<IC_Chromatogram*> runs;
    ZrSST* sst = nullptr;
};

}  // namespace

// Changes the page's run as the case says, then compares the same expected figures with the stored
// results, the page, the copy text and the PDF. All of them must agree in each case.
TEST_P(SSTRunCalibrations, PageCopyAndPdfShowEachRunFromItsOwnCalibration)
{
    const Case& c = GetParam();
    SCOPED_TRACE(c.what);
    IC_Chromatogram* chrom = runs[c.page];
    if (c.now == Now::Requantified) {
        ASSERT_TRUE(third->CalcUnstd({chrom}, true));
        ASSERT_EQ(chrom->GetCalibrateGuid(), third->m_guid);
    } else if (c.now == Now::Detached) {
        // An empty guid takes the calibration off the run.
        ASSERT_TRUE(chrom->SetCalibrateGuid(""));
    }
    const Figures f = Expected();
    // Wide enough for figures that were rounded to six decimals when stored or shown, and far
    // below the difference another slope would make.
    const double tolerance = 1e-5;

    // The stored figures, read back as after a restart.
    std::vector<ZrSST*> loaded;
    ASSERT_TRUE(ZrDBTool::GetInstance().GetSSTs(loaded));
    // Takes over the loaded objects at once, so they are freed even when a later assertion leaves
    // the test.
    std::vector<std::unique_ptr<ZrSST>> owned(loaded.begin(), loaded.end());
    ZrSST* stored = nullptr;
    for (ZrSST* s : loaded)
        if (s->m_guid == sst->m_guid)
            stored = s;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetChromCalibrate(), sst->GetChromCalibrate());
    ASSERT_NE(stored->GetResult(0), nullptr);
    for (ZrSSTResult* r : {sst->GetResult(0), stored->GetResult(0)}) {
        const double means[4] = {r->AvgRetainTime, r->AvgArea, r->AvgHeight, r->AvgConcent};
        // The members named RSD are compared with the plain standard deviation. The percentage is
        // checked further down, in the page, the copy text and the PDF.
        const double sds[4] = {r->RSDRetainTime, r->RSDArea, r->RSDHeight, r->RSDConcent};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(means[k], f.mean[k], tolerance) << k;
            EXPECT_NEAR(sds[k], f.sd[k], tolerance) << k;
        }
    }

    // The page: one row per run, then mean, SD and RSD.
    QWidget host;
    ZrProcessSSTWnd page(chrom, &host);
    page.CreateWnd(&host);
    host.show();
    page.resize(1000, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    CXTPReportRecords* rows = page.GetChromController()->GetEditReport()->GetRecords();
    ASSERT_EQ(rows->GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows->GetAt(i)->GetItem(1)->GetCaption(nullptr), QString::fromUtf8(kRuns[i].name));
        // The four figures stand in columns 3 to 6, in the order of Figures; the statistics rows
        // below use the same columns.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(rows->GetAt(i)->GetItem(3 + k)->GetCaption(nullptr).toDouble(), f.values[i][k], tolerance)
                << "page " << kRuns[i].name << " column " << k;
    }
    CXTPReportRecords* stats = page.GetResultController()->GetEditReport()->GetRecords();
    ASSERT_EQ(stats->GetCount(), 3);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(stats->GetAt(0)->GetItem(3 + k)->GetCaption(nullptr).toDouble(), f.mean[k], tolerance) << k;
        EXPECT_NEAR(stats->GetAt(1)->GetItem(3 + k)->GetCaption(nullptr).toDouble(), f.sd[k], tolerance) << k;
        EXPECT_NEAR(stats->GetAt(2)->GetItem(3 + k)->GetCaption(nullptr).toDouble(), f.rsd[k], tolerance) << k;
    }

    // The copy text: compound, header, the runs, mean, SD, RSD.
    const QString copied = page.GetCopyText();
    const QStringList lines = copied.split("\r\n");
    // Compound, header, three runs and three statistics make eight lines; splitting after the
    // final line break adds an empty ninth.
    EXPECT_EQ(lines.size(), 9) << copied.toStdString();   // the last line ends the text
    EXPECT_EQ(lines.value(0), QString::fromUtf8(kCompound));
    // Compares the whole first cell, so "SD" does not also match "RSD(%)". A failed ASSERT leaves
    // just this lambda, and the remaining labels are still checked.
    auto expectLine = [&](const QString& label, const double (&v)[4]) {
        std::vector<QStringList> found;
        for (const QString& line : lines)
            if (line.section('\t', 0, 0) == label)
                found.push_back(line.split('\t'));
        ASSERT_EQ(found.size(), 1u) << label.toStdString() << "\n" << copied.toStdString();
        ASSERT_EQ(found[0].size(), 5) << copied.toStdString();
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(found[0][1 + k].toDouble(), v[k], tolerance) << label.toStdString() << " " << k;
    };
    for (int i = 0; i < 3; ++i)
        expectLine(QString::fromUtf8(kRuns[i].name), f.values[i]);
    expectLine(QStringLiteral("平均值"), f.mean);
    expectLine(QStringLiteral("SD"), f.sd);
    expectLine(QStringLiteral("RSD(%)"), f.rsd);

    // The PDF's suitability table, read back from the file.
    ZrPrintTempalteSingle tmpl;
    // These four sections are set to 0; the suitability table is still printed, as the search for
    // its title confirms.
    tmpl.Method = tmpl.Chrom = tmpl.Result = tmpl.Calibrate = 0;
    ZrPrintChromSingle report(chrom);
    report.UpdateTemplate(&tmpl);
    ASSERT_TRUE(report.CreatePdf(Out("sst.pdf")));
    const std::string text = reportkit::PdfText(Out("sst.pdf"));
    const size_t title = text.find("SST结果表");
    ASSERT_NE(title, std::string::npos) << text;
    // Drops the text before the title, so a run name or unit printed earlier cannot satisfy or
    // upset the checks.
    const std::string table = text.substr(title);
    // The concentration unit of the compound in the calibrations the runs were quantified with.
    EXPECT_NE(table.find("mmol/L"), std::string::npos) << table;
    // This unit belongs to the third calibration alone. In the Requantified case it would mean the
    // heading followed the run's present calibration.
    EXPECT_EQ(table.find("ppm"), std::string::npos) << table;
    // LinesWith narrows the lines by label, then the first cell must equal it, which again keeps
    // "SD" apart from "RSD(%)". The check for empty cells comes before the first one is read.
    auto expectPdf = [&](const std::string& label, const double (&v)[4]) {
        std::vector<std::vector<std::string>> found;
        for (const std::string& line : reportkit::LinesWith(table, label))
            if (std::vector<std::string> cells = reportkit::Cells(line); !cells.empty() && cells[0] == label)
                found.push_back(cells);
        ASSERT_EQ(found.size(), 1u) << label << "\n" << table;
        ASSERT_EQ(found[0].size(), 5u) << label << "\n" << table;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(std::atof(found[0][1 + k].c_str()), v[k], tolerance) << label << "\n" << table;
    };
    for (int i = 0; i < 3; ++i)
        expectPdf(kRuns[i].name, f.values[i]);
    expectPdf("平均值", f.mean);
    expectPdf("SD", f.sd);
    expectPdf("RSD(%)", f.rsd);
}

// The case name becomes part of the test name, so names in kCases must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SSTRunCalibrations, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
