// Widget test: one QApplication.
// A compound the calibration could not quantify: "NG" in every column
// derived from its concentration, on the result table, the summary, the
// suitability page and the PDFs, and the suitability figures of its
// concentration are those of the quantified runs only, stored and loaded
// back so.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ZrSST.h"
#include "ZrCDS/Calibration/ui/ZrProcessSSTWnd.h"
#include "ZrCDS/ProcessView/ZrChromResultReportController.h"
#include "ZrCDS/ProcessView/ZrChromSummaryExportDlg.h"
#include "ZrCDS/ProcessView/ZrChromSummaryReportController.h"
#include "ZrCDS/ProcessView/ZrProcessSummaryWnd.h"
#include "ZrCDS/ProcessView/ZrSummaryThread.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/Report/ZrPrintChrom.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "support/CalibTestKit.h"
#include "support/ChromTestKit.h"
#include "support/ReportTestKit.h"

namespace {

// Catalogue columns derived from the concentration.
struct Column {
    // Item index in a result table record. Summary records hold the same column two items further
    // on, so the summary check adds 2.
    int index;
    // Selects the expected value in ExpectCell(); a column whose key has no entry there makes
    // values.at() throw.
    const char* key;
    const char* caption;   // in the PDF's result table
};
// The order matters: the summary PDF check picks these entries by position to match the order of
// its cells.
const Column kDerived[] = {
    {5, "cententul", "浓度"}, {3, "massicmix", "占比"}, {16, "responsefactor", "响应因子"}};

// The number at the start of a cell ("25.000000 mg/L" gives 25); false
// when the cell does not start with one.
bool LeadingNumber(const QString& cell, double& value)
{
    // Text such as "NG" leaves ok false, so it is told apart from a real 0.
    bool ok = false;
    value = cell.section(' ', 0, 0).toDouble(&ok);
    return ok;
}

// Three runs, each with three compounds, cover the cases: chloride is quantified in every run,
// fluoride in none, and nitrate in run-a and run-c but not in run-b. Expected() works out the same
// results independently of the calibration code.
class NotQuantified : public chromkit::StoreTest {
protected:
    void SetUp() override
    {
        chromkit::StoreTest::SetUp();
        reportkit::EnsureApp();
        ZrPrintTemplateMgr::GetInstance().Reload();
        ASSERT_TRUE(dir.isValid());
        // Column settings are held by a singleton, so it is pointed at the temporary directory
        // before a test saves a header choice.
        ZrResultColumnInfo::GetInstance()->SetFile(dir.path().toStdString() + "/processSetInfo.ini");
        // Chloride on a line, nitrate on a parabola that no response
        // below 8.5 reaches, fluoride on a curve without slope.
        cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
        cal->m_name = "阴离子";
        for (auto [compound, rt, k] : {std::tuple{"氯离子", 1.5, 2.0}, std::tuple{"硝酸根", 3.0, 0.0},
                                       std::tuple{"氟离子", 4.5, 0.0}}) {
            ZrCompoundInfo* c = calibkit::Compound(compound, rt, 1, {1.0});
            // The response is k * y + b, so with k 2 and b 0 chloride's area of 10 gives 5. With k
            // 0 the fluoride line stays at 0 and no concentration explains its area of 6.
            c->k = k;
            c->b = 0;
            cal->AddCompound(c);
        }
        ZrCompoundInfo* nitrate = cal->GetCompoundByName("硝酸根");
        nitrate->GetQuantitativeInfo().CurveFitType = 1;
        // Together with b this makes the response y * y + 8.5. Area 9 gives the root of 0.5, about
        // 0.7071, and area 10 the root of 1.5, about 1.2247; area 8 would need the root of -0.5.
        nitrate->k2 = 1;
        nitrate->b = 8.5;
        cal->BCalculate = true;
        // Chloride (area 10) and fluoride (area 6) in every run, nitrate
        // areas 9, 8 and 10: run-b's nitrate is not quantified.
        for (int i = 0; i < 3; ++i) {
            IC_Chromatogram* c = calibkit::Chrom(std::string("run-") + char('a' + i), 0,
                                                 {{1.5, 10, 2}, {3.0, kNitrate[i], 1}, {4.5, 6, 1}});
            c->SetCreateTime(1700000000 + i);
            // 2 g made up to 10 mL, diluted 5 times.
            c->UpdateSampleMassicMix(2.0, 10.0, 5.0);
            runs.push_back(c);
        }
        calibkit::CurrentSeq(runs);
        for (IC_Chromatogram* c : runs)
            EXPECT_TRUE(ZrDBTool::GetInstance().AddChrom(c));
        for (IC_Chromatogram* c : runs)
            c->SetCalibrateGuid(cal->m_guid);
        // Comes last, since the curves, peak areas and sample amounts set above must be in place
        // for the concentrations that the tests expect.
        EXPECT_TRUE(cal->CalcUnstd(runs, true));
        frame = std::make_unique<QWidget>();
        // The frame plays the main window: the message carries a chromatogram pointer in its first
        // parameter, and the second is passed on unchanged. Rows are counted even when there is no
        // summary to take them.
        ZrWndBinding::Of(frame.get())->SetHandler(WM_SUMMARY_RECORD, [this](WPARAM w, LPARAM l) -> LRESULT {
            ++handed;
            if (summary)
                summary->GetSummaryController()->AddSummaryRecord(reinterpret_cast<IC_Chromatogram*>(w), l);
            return 0;
        });
        ZrProjectMgr::GetInstance().SetMainWnd(ZrWndBinding::HwndOf(frame.get()));
    }

    void TearDown() override
    {
        // The summary goes first because the frame's handler uses it. The project manager then
        // drops the window handle before the frame behind it is destroyed.
        summary.reset();
        ZrProjectMgr::GetInstance().SetMainWnd(nullptr);
        frame.reset();
    }

    // Whether the compound is quantified in the run; when it is, the
    // record's concentration y and the response it comes from.
    static bool Expected(const std::string& compound, size_t run, double& y, double& response)
    {
        // The response is set even when the result is false, while y is then left untouched. A
        // name other than the first two is treated as fluoride.
        response = compound == "氯离子" ? 10 : compound == "硝酸根" ? kNitrate[run] : 6;
        if (compound == "氯离子")
            y = response / 2;
        else if (compound == "硝酸根" && response >= 8.5)
            y = std::sqrt(response - 8.5);
        else
            return false;
        return true;
    }

    // Checks one cell: "NG" when not quantified, else the derived value.
    void ExpectCell(const QString& cell, const Column& column, const std::string& compound, size_t run,
                    const std::string& where)
    {
        double y = 0, response = 0;
        const std::string what = where + " " + runs[run]->m_name + " " + compound + " " + column.key;
        if (!Expected(compound, run, y, response)) {
            EXPECT_EQ(cell, QStringLiteral("NG")) << what;
            return;
        }
        // Diluted 5 times, 10 mL for 2 g.
        const std::map<std::string, double> values{
            {"cententul", y * 5}, {"massicmix", y * 5 * 10 / 2}, {"responsefactor", y / response}};
        // For chloride y is 5 and the response 10, so the three values are 5 * 5 = 25, 25 * 10 / 2
        // = 125 and 5 / 10 = 0.5.
        double shown = 0;
        // A failed assertion leaves only this helper, so the caller still checks its remaining
        // cells.
        ASSERT_TRUE(LeadingNumber(cell, shown)) << cell.toStdString() << " " << what;
        EXPECT_NEAR(shown, values.at(column.key), 1e-6) << what;
    }

    // Rows reach the summary as window messages, so its records may be read only after this has
    // returned true.
    bool SettleSummary() { return reportkit::SettleSummary(summary->GetSummaryController(), handed); }

    std::string Out(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    QTemporaryDir dir;
    // Only the middle area lies below the parabola's lowest response of 8.5. The areas average 9,
    // a figure the suitability test relies on, so changing one means changing the expected figures
    // too.
    static constexpr double kNitrate[3] = {9, 8, 10};
    IC_CalibrateData* cal = nullptr;
    // The position in this list is the run number that Expected() and ExpectCell() take.
    std::vector<IC_Chromatogram*> runs;
    std::unique_ptr<QWidget> frame;
    std::unique_ptr<ZrProcessSummaryWnd> summary;
    int handed = 0;  // rows the main window handed on
};

}  // namespace

TEST_F(NotQuantified, ResultTableSummaryAndPdfShowNGInEveryDerivedColumn)
{
    // In order of retention time (1.5, 3.0, 4.5), so the row number in the result table also picks
    // the compound.
    const char* const compounds[] = {"氯离子", "硝酸根", "氟离子"};
    for (size_t run = 0; run < runs.size(); ++run) {
        // The result table: rows in retention order.
        QWidget host;
        // The grid outlives its controller.
        CEditReportPane pane;
        ZrChromResultReportController controller(runs[run]);
        pane.SetController(&controller);
        ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 1600, 400), &host), 1);
        CEditReport& grid = *controller.GetEditReport();
        ASSERT_EQ(grid.GetRows()->GetCount(), 3);
        for (int row = 0; row < 3; ++row)
            for (const Column& column : kDerived) {
                CXTPReportRecord* rec = grid.GetRows()->GetAt(row)->GetRecord();
                const QString cell = rec->GetItem(column.index)->GetCaption(grid.GetColumns()->Find(column.index));
                ExpectCell(cell, column, compounds[row], run, "result table");
            }
        // Locals are destroyed in reverse order, so the controller goes before the pane; the pane
        // has to let go of it here.
        pane.SetController(nullptr);

        // The PDF's result table: name and the derived columns.
        ZrPrintTempalteSingle tmpl;
        // With the other sections off, a compound name can be found only in the result table,
        // which keeps the lookup by caption and name unambiguous.
        tmpl.Method = tmpl.Chrom = tmpl.SST = tmpl.Calibrate = 0;
        tmpl.Result = 1 | (1 << 3) | (1 << 5) | (1 << 11) | (1 << 21);
        ZrPrintChromSingle report(runs[run]);
        report.UpdateTemplate(&tmpl);
        const std::string pdf = Out(runs[run]->m_name + ".pdf");
        ASSERT_TRUE(report.CreatePdf(pdf));
        const std::string text = reportkit::PdfText(pdf);
        for (const char* compound : compounds)
            for (const Column& column : kDerived)
                ExpectCell(QString::fromStdString(reportkit::CellUnder(text, column.caption, compound)), column,
                           compound, run, "pdf");
    }

    // The summary of nitrate over the sequence, and its PDF export.
    ZrResultColumnInfo::GetInstance()->SaveSummaryHeaders("00010100000000001000000");
    summary = std::make_unique<ZrProcessSummaryWnd>(runs[0], nullptr);
    summary->CreateWnd(nullptr);
    // The first load must finish before the compound is switched, or its late rows could mix with
    // those of nitrate.
    ASSERT_TRUE(SettleSummary());
    summary->UpdateChromPeak("硝酸根");
    ASSERT_TRUE(SettleSummary());
    CXTPReportRecords* records = summary->GetSummaryController()->GetEditReport()->GetRecords();
    ASSERT_EQ(records->GetCount(), 3);
    for (int i = 0; i < records->GetCount(); ++i) {
        auto* rec = dynamic_cast<ZrChromSummaryRecord*>(records->GetAt(i));
        ASSERT_NE(rec, nullptr);
        // The records need not arrive in the order of the runs, so each is matched by its
        // chromatogram pointer. An unknown pointer gives index 3, which the next assertion
        // rejects.
        const size_t run = size_t(std::find(runs.begin(), runs.end(), rec->GetChrom()) - runs.begin());
        ASSERT_LT(run, runs.size());
        for (const Column& column : kDerived)
            ExpectCell(rec->GetItem(column.index + 2)->GetCaption(nullptr), column, "硝酸根", run, "summary");
    }
    ZrChromSummaryExportDlg dlg(runs[0], summary->GetSummaryController());
    // Builds the dialog's contents without showing it, so that the compound list can be read and
    // ticked.
    dlg.EnsureInitDialog();
    CEditReport* choices = dlg.GetCompoundController()->GetEditReport();
    for (int row = 0; row < choices->GetRows()->GetCount(); ++row) {
        CXTPReportRecord* rec = choices->GetRows()->GetAt(row)->GetRecord();
        bool nitrate = false;
        // Every item is searched, so the check does not depend on which column holds the name.
        for (int item = 0; item < rec->GetItemCount(); ++item)
            nitrate = nitrate || rec->GetItem(item)->GetCaption(nullptr) == QStringLiteral("硝酸根");
        // Called for the other compounds as well, with false, so that a tick set beforehand cannot
        // add them to the export.
        choices->ToggleCheck(choices->GetRows()->GetAt(row), choices->GetColumns()->GetAt(0), nitrate);
    }
    const std::string out = Out("汇总.pdf");
    // Takes the place of the file dialog, which would otherwise wait for a user. The lambda refers
    // to out, so out must live until OnOK() has returned.
    dlg.m_choosePath = [&](const QString&) { return QString::fromStdString(out); };
    {
        calibkit::Messages messages;
        dlg.OnOK();
        EXPECT_EQ(messages.texts, std::vector<std::string>{"导出成功"});
    }
    const std::string text = reportkit::PdfText(out);
    for (size_t run = 0; run < runs.size(); ++run) {
        const std::vector<std::string> lines = reportkit::LinesWith(text, runs[run]->m_name);
        ASSERT_FALSE(lines.empty()) << text;
        const std::vector<std::string> cells = reportkit::Cells(lines.back());
        // Also protects the index below: with fewer than three cells the unsigned size() - 3 would
        // wrap around.
        ASSERT_GE(cells.size(), 3u) << lines.back();
        // The cells end with the three derived columns in catalogue order.
        const Column* order[] = {&kDerived[1], &kDerived[0], &kDerived[2]};
        // With five cells, for example, this reads cells 2, 3 and 4 as share, concentration and
        // response factor.
        for (int k = 0; k < 3; ++k)
            ExpectCell(QString::fromStdString(cells[cells.size() - 3 + k]), *order[k], "硝酸根", run, "summary pdf");
    }
    // Searches the whole text, so a negative marker printed as a number is caught outside the
    // compared cells too.
    EXPECT_EQ(text.find("-1."), std::string::npos) << text;
}

TEST_F(NotQuantified, SuitabilityFiguresTakeTheQuantifiedRunsOnlyAndSurviveAReload)
{
    ZrSSTManager::GetInstance();   // loads the stored tests before this one is stored
    auto* sst = new ZrSST;
    sst->m_name = "NG测试";
    for (IC_Chromatogram* c : runs) {
        c->SetSSTGuid(sst->m_guid);
        // The link is made both ways: the run holds the test's guid, and the test holds the run's
        // guid with the calibration to use.
        sst->AddChrom(c->m_guid, cal->m_guid);
    }
    // Follows the loop so that the figures cover all three runs.
    sst->Init();
    ZrSSTManager::GetInstance()->AddSST(sst);

    // Nitrate: the records of run-a and run-c (run-b not quantified);
    // fluoride: none.
    struct Figures {
        const char* compound;
        double mean, sd;
    };
    // Nitrate's two valid concentrations, about 0.7071 and 1.2247, have a mean of 0.9659 and a
    // sample deviation of 0.5176 / 1.4142 = 0.3660. Counting run-b as 0 would pull the mean down
    // to about 0.644.
    const double a = std::sqrt(0.5), c = std::sqrt(1.5);
    const Figures figures[] = {
        {"氯离子", 5, 0}, {"硝酸根", (a + c) / 2, (c - a) / std::sqrt(2.0)}, {"氟离子", kNotQuantified, kNotQuantified}};
    std::vector<ZrSST*> loaded;
    ASSERT_TRUE(ZrDBTool::GetInstance().GetSSTs(loaded));
    // Takes ownership of the loaded copies, while the plain pointers in loaded stay usable until
    // the test ends.
    std::vector<std::unique_ptr<ZrSST>> owned(loaded.begin(), loaded.end());
    auto stored = std::find_if(loaded.begin(), loaded.end(), [&](ZrSST* s) { return s->m_guid == sst->m_guid; });
    ASSERT_NE(stored, loaded.end());
    std::vector<ZrSSTResult*> before, after;
    sst->GetSSTResults(before);
    (*stored)->GetSSTResults(after);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(after.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Figures& f = figures[i];
        // The freshly calculated result and the reloaded one must meet the same figures, so a
        // marker lost in storage fails here.
        for (ZrSSTResult* r : {before[i], after[i]}) {
            EXPECT_EQ(r->CompoundName, f.compound);
            EXPECT_NEAR(r->AvgConcent, f.mean, 1e-6) << f.compound;
            // Despite its name, the field is compared with the standard deviation itself, not with
            // a percentage of the mean.
            EXPECT_NEAR(r->RSDConcent, f.sd, 1e-6) << f.compound;
            // Areas do not depend on quantification: nitrate gives (9 + 8 + 10) / 3 = 9, whereas
            // leaving out run-b would give 9.5.
            EXPECT_NEAR(r->AvgArea, f.compound == std::string("硝酸根") ? 9 : f.compound == std::string("氟离子") ? 6 : 10,
                        1e-9)
                << "every area counts";
        }
    }

    // The page: the chromatograms of each compound and its figures.
    QWidget host;
    ZrProcessSSTWnd page(runs[0], &host);
    page.CreateWnd(&host);
    host.show();
    page.resize(1000, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QString format = QStringLiteral("%.6lf");
    // Fetched once, but its cells are read again after each change of focus, when they show the
    // figures of the newly focused compound.
    CXTPReportRecords* stats = page.GetResultController()->GetEditReport()->GetRecords();
    for (int i = 0; i < 3; ++i) {
        const Figures& f = figures[i];
        CEditReport& compounds = *page.GetCompoundController()->GetEditReport();
        // Focusing a compound is what makes the page show its chromatograms and figures, so it has
        // to come before the reads below.
        compounds.SetFocusedRow(compounds.GetRows()->GetAt(i));
        CXTPReportRecords* rows = page.GetChromController()->GetEditReport()->GetRecords();
        ASSERT_EQ(rows->GetCount(), 3) << f.compound;
        for (int r = 0; r < 3; ++r) {
            double y = 0, response = 0;
            // The page shows the concentration before dilution, so y is compared as it is:
            // 0.707107 for nitrate in run-a, not five times that.
            const bool quantified = Expected(f.compound, size_t(r), y, response);
            EXPECT_EQ(rows->GetAt(r)->GetItem(6)->GetCaption(nullptr),
                      quantified ? QString::asprintf("%.6lf", y) : QStringLiteral("NG"))
                << f.compound << " " << r;
        }
        // An exact comparison works because the marker was copied into the table of figures and
        // never calculated.
        const bool none = f.mean == kNotQuantified;
        const QString mean = stats->GetAt(0)->GetItem(6)->GetCaption(nullptr);
        const QString sd = stats->GetAt(1)->GetItem(6)->GetCaption(nullptr);
        const QString rsd = stats->GetAt(2)->GetItem(6)->GetCaption(nullptr);
        if (none) {
            EXPECT_EQ(mean, QStringLiteral("NG")) << f.compound;
            EXPECT_EQ(sd, QStringLiteral("NG")) << f.compound;
        } else {
            EXPECT_NEAR(mean.toDouble(), f.mean, 1e-6) << f.compound;
            EXPECT_NEAR(sd.toDouble(), f.sd, 1e-6) << f.compound;
        }
        if (none)
            EXPECT_EQ(rsd, QStringLiteral("NG")) << f.compound;
    }
    const QString copied = page.GetCopyText();
    EXPECT_FALSE(copied.contains(QStringLiteral("-1.0"))) << copied.toStdString();
    // The loop left fluoride focused, yet nitrate's row is expected here, so the copied text must
    // cover more than the focused compound.
    EXPECT_TRUE(copied.contains(QStringLiteral("run-b\t3.000000\t8.000000\t1.000000\tNG\r\n"))) << copied.toStdString();

    // The PDF's suitability tables.
    ZrPrintTempalteSingle tmpl;
    // SST is the one section not switched off here, the reverse of the result table check.
    tmpl.Method = tmpl.Chrom = tmpl.Result = tmpl.Calibrate = 0;
    ZrPrintChromSingle report(runs[0]);
    report.UpdateTemplate(&tmpl);
    ASSERT_TRUE(report.CreatePdf(Out("sst.pdf")));
    const std::string text = reportkit::PdfText(Out("sst.pdf"));
    const size_t title = text.find("SST结果表");
    ASSERT_NE(title, std::string::npos) << text;
    // Cutting at the title keeps run names printed earlier in the report out of the line counts
    // below.
    const std::string tables = text.substr(title);
    const std::vector<std::string> lines = reportkit::LinesWith(tables, "run-b");
    ASSERT_EQ(lines.size(), 3u) << tables;   // one line per compound table
    // The tables follow the order chloride, nitrate, fluoride, with the concentration in the last
    // cell. atof() turns "NG" into 0, so a wrongly unquantified chloride fails against 5.
    EXPECT_NEAR(std::atof(reportkit::Cells(lines[0]).back().c_str()), 5, 1e-9) << tables;
    EXPECT_EQ(reportkit::Cells(lines[1]).back(), "NG") << tables;
    EXPECT_EQ(reportkit::Cells(lines[2]).back(), "NG") << tables;
    const std::vector<std::string> means = reportkit::LinesWith(tables, "平均值");
    ASSERT_EQ(means.size(), 3u) << tables;
    EXPECT_NEAR(std::atof(reportkit::Cells(means[1]).back().c_str()), figures[1].mean, 1e-5) << tables;
    EXPECT_EQ(reportkit::Cells(means[2]).back(), "NG") << tables;
    EXPECT_EQ(tables.find("-1."), std::string::npos) << tables;
    // The manager is a singleton that outlives this test, so the entry is taken out again; sst
    // must not be used afterwards.
    ZrSSTManager::GetInstance()->DelSST(sst);
}
