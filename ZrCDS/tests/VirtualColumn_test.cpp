// Widget test: one QApplication.
// The virtual column: each quantity predicted by the least-squares line
// through the library rows against the eluent concentration (checked
// against a fit written here), the result table, the simulated peaks and
// the refusal of concentrations outside the rows.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/CalibTestKit.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/ProcessView/ZrColumnDlg.h"
#include "ZrDevicePlus/ZrColumnInfo.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/ZrChart/ZrChartSeries.h"

namespace {

// One library row: the eluent concentration in mM, then the retention time in minutes, the peak
// height and its width at half height. The braced rows below rely on this field order.
struct Row {
    double conc, rt, height, width;
};

// The straight line y = a + b x through the points by least squares,
// evaluated at x.
double Fit(const std::vector<Row>& rows, double Row::*y, double x)
{
    // Sums for the closed-form slope and intercept. The rows need at least two different
    // concentrations, otherwise the divisor of b is zero. For kChloride and rt: n 3, sx 60, sy
    // 12.5, sxx 1400, sxy 235, so b = -45 / 600 = -0.075, a = 5.6667, and the value at 20 is
    // 4.1667.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Row& r : rows) {
        n += 1;
        sx += r.conc;
        // The member pointer picks the quantity, so one function fits rt, height and width alike.
        sy += r.*y;
        sxx += r.conc * r.conc;
        sxy += r.conc * (r.*y);
    }
    const double b = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double a = (sy - b * sx) / n;
    return a + b * x;
}

std::vector<std::unique_ptr<tagZrVirtualCompuund>> Records(const std::string& name, const std::vector<Row>& rows)
{
    std::vector<std::unique_ptr<tagZrVirtualCompuund>> out;
    for (const Row& r : rows) {
        auto rec = std::make_unique<tagZrVirtualCompuund>();
        rec->Name = name;
        rec->ColumnName = "ICSAC-5";
        rec->MobilePhase = "KOH";
        rec->EluentConcentration = r.conc;
        rec->RetentionTime = r.rt;
        rec->Height = r.height;
        rec->HalfWidth = r.width;
        out.push_back(std::move(rec));
    }
    return out;
}

// The pointers are borrowed: the list passed in keeps ownership and must outlive their use, which
// is why the tests hold it in a named variable.
std::vector<tagZrVirtualCompuund*> Plain(const std::vector<std::unique_ptr<tagZrVirtualCompuund>>& list)
{
    std::vector<tagZrVirtualCompuund*> out;
    for (const auto& r : list)
        out.push_back(r.get());
    return out;
}

// The last tail sample of a peak: the first after the apex sample whose
// Gaussian value falls below 0.0001.
long TailEnd(double rt, double height, double width)
{
    // Turns the full width at half height into the Gaussian's standard deviation, width / 2.3548.
    const double sigma = width / (2 * std::sqrt(2 * std::log(2.0)));
    // Samples lie 300 to the minute, and adding 0.5 rounds to the nearest one. Chloride at 20 mM
    // has its apex at sample 1250; with height 16.333 and width 0.17 the loop stops at sample
    // 1357, the first value below 0.0001.
    long e = long(rt * 300 + 0.5);
    double g = 0;
    do {
        ++e;
        const double t = e / 300.0 - rt;
        g = height * std::exp(-t * t / (2 * sigma * sigma));
    } while (g >= 0.0001);
    return e;
}

// The concentrations of each of the three sets average 20, so the line at 20 gives the plain mean
// of each quantity. Sulfate covers only 15 to 25, narrower than the other two, and the refusal
// test at 27 depends on that.
const std::vector<Row> kChloride = {{10, 5.0, 20, 0.20}, {20, 4.0, 16, 0.16}, {30, 3.5, 13, 0.15}};
const std::vector<Row> kFluoride = {{10, 2.6, 30, 0.10}, {20, 2.2, 28, 0.09}, {30, 2.0, 27, 0.09}};
const std::vector<Row> kSulfate = {{15, 9.0, 10, 0.40}, {25, 7.5, 9, 0.30}};

}  // namespace

TEST(ZrColumnDlg, PredictionIsTheRegressionLineOfEachQuantity)
{
    struct Case {
        const char* what;
        std::vector<Row> rows;
        double conc;
    };
    // The last case repeats a concentration: both rows at 10 must count in the fit. Its retention
    // line is 6.05 - 0.085 x, which gives 5.03 at 12.
    const Case cases[] = {
        {"three rows, between two", kChloride, 20},
        {"three rows, off the rows", kChloride, 17.5},
        {"two rows at one end", kSulfate, 15},
        {"two rows at one concentration", {{10, 5.0, 20, 0.2}, {10, 5.4, 22, 0.3}, {30, 3.5, 13, 0.1}}, 12},
    };
    for (const Case& c : cases) {
        auto records = Records("Cl", c.rows);
        // The unique_ptr takes ownership of the returned object; the records stay with the local
        // list.
        std::unique_ptr<ZrVirtualCompoundInfo> info(ZrColumnDlg::GetCompoundInfoByEluentConc(Plain(records), c.conc));
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(info->Name, "Cl") << c.what;
        EXPECT_NEAR(info->RetentionTime, Fit(c.rows, &Row::rt, c.conc), 1e-9) << c.what;
        EXPECT_NEAR(info->Height, Fit(c.rows, &Row::height, c.conc), 1e-9) << c.what;
        EXPECT_NEAR(info->HalfWidth, Fit(c.rows, &Row::width, c.conc), 1e-9) << c.what;
    }
    // 5.0, 4.0 and 3.5 min at 10, 20 and 30 mM: the line gives 4.1667 at 20.
    auto cl = Records("Cl", kChloride);
    std::unique_ptr<ZrVirtualCompoundInfo> at20(ZrColumnDlg::GetCompoundInfoByEluentConc(Plain(cl), 20));
    EXPECT_NEAR(at20->RetentionTime, 25.0 / 6, 1e-12);
    // One row makes no line.
    auto one = Records("Cl", {{10, 5.0, 20, 0.2}});
    // With a single row the slope would be 0 / 0, so a null result is expected instead of a
    // prediction.
    EXPECT_EQ(ZrColumnDlg::GetCompoundInfoByEluentConc(Plain(one), 10), nullptr);
}

// Fills the compound table before each test builds its dialog. The dialog is local to the test
// body, so it is destroyed before the database member.
class VirtualColumnDlg : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        Add("ICSAC-5", "KOH", "F-", kFluoride);
        Add("ICSAC-5", "KOH", "Cl-", kChloride);
        Add("ICSAC-5", "KOH", "SO4", kSulfate);
        // A second column with another mobile phase: it must stay out of the first list and appear
        // only after the switch to the cation columns.
        Add("ICSCC-1", "MSA", "Na+", {{5, 4.0, 10, 0.2}, {10, 3.0, 9, 0.2}});
    }
    void Add(const std::string& column, const std::string& mobile, const std::string& name,
             const std::vector<Row>& rows)
    {
        // std::to_string writes six decimals. Rows need to fit in that, because the expected
        // values are computed from the unrounded numbers in memory.
        for (const Row& r : rows)
            ASSERT_TRUE(db.Exec("insert into tb_colCompound(Name, ColumnName, MobilePhase, EluentConcentration, "
                                "Height, HalfWidth, RetentionTime) values('" + name + "', '" + column + "', '" +
                                mobile + "', " + std::to_string(r.conc) + ", " + std::to_string(r.height) + ", " +
                                std::to_string(r.width) + ", " + std::to_string(r.rt) + ")"))
                << db.LastError();
    }
    static void CheckAll(ZrColumnDlg& dlg)
    {
        CXTPCheckListBox& list = dlg.GetCheckListPane().m_checkList;
        for (int i = 0; i < list.GetCount(); ++i)
            list.SetCheck(i, 1);
    }
    // The concentration must be set before the click that starts the prediction. The tests read
    // messages and results as soon as this returns.
    static void Run(ZrColumnDlg& dlg, double conc)
    {
        dlg.GetConcentration()->SetDValue(conc);
        dlg.findChild<QPushButton*>("1032")->click();
    }

    TestDatabase db;
};

TEST_F(VirtualColumnDlg, SimulatesTheCheckedCompoundsSortedByRetentionTime)
{
    calibkit::Messages boxes;
    ZrColumnDlg dlg;
    dlg.EnsureInitDialog();
    ASSERT_EQ(dlg.GetCombo()->count(), 1);
    EXPECT_EQ(dlg.GetCombo()->currentText(), "ICSAC-5");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1056")->text(), "KOH");
    CXTPCheckListBox& list = dlg.GetCheckListPane().m_checkList;
    // Eight stored KOH rows give three entries: a compound is listed once, not once per
    // concentration.
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetText(0), "F-");
    CheckAll(dlg);
    // 20 mM lies inside the range of all three compounds, and it puts their apexes on whole
    // samples: 680, 1250 and 2475. An apex between samples could miss the 1e-3 tolerance on the
    // peak position below.
    Run(dlg, 20);
    EXPECT_TRUE(boxes.texts.empty());

    // Expected peaks, by retention time: F-, Cl-, SO4.
    const std::vector<Row>* rows[] = {&kFluoride, &kChloride, &kSulfate};
    const char* names[] = {"F-", "Cl-", "SO4"};
    CEditReport* grid = dlg.GetResultController()->GetEditReport();
    ASSERT_EQ(grid->GetRecords()->GetCount(), 3);
    long lastTail = 0;
    for (int k = 0; k < 3; ++k) {
        const double rt = Fit(*rows[k], &Row::rt, 20);
        const double h = Fit(*rows[k], &Row::height, 20);
        const double w = Fit(*rows[k], &Row::width, 20);
        CXTPReportRecord* rec = grid->GetRecords()->GetAt(k);
        EXPECT_EQ(rec->GetItem(0)->GetCaption(nullptr), QString::number(k + 1));
        EXPECT_EQ(rec->GetItem(1)->GetCaption(nullptr), names[k]);
        EXPECT_EQ(rec->GetItem(2)->GetCaption(nullptr), QString::asprintf("%.3lf", rt));
        EXPECT_EQ(rec->GetItem(3)->GetCaption(nullptr), QString::asprintf("%.6lf", h));
        EXPECT_EQ(rec->GetItem(4)->GetCaption(nullptr), QString::asprintf("%.6lf", w));

        // The drawn peak: highest at the apex, both ends on the 0.5 baseline.
        ZrChartSeries* s = dlg.GetChartController()->GetSeries(k + 1);
        // Series 0 is the baseline, so peak k is drawn in series k + 1.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetName(), names[k]);
        double x = 0, y = 0, top = -1, topX = 0;
        for (int i = 0; i < s->GetPointCount(); ++i) {
            s->GetPoint(i, x, y);
            if (y > top) {
                top = y;
                topX = x;
            }
        }
        EXPECT_NEAR(top, h + 0.5, 1e-3) << names[k];
        EXPECT_NEAR(topX, rt, 1e-3) << names[k];
        s->GetPoint(0, x, y);
        // The ends must equal the baseline itself. Chloride's Gaussian is still about 0.00008 at
        // its last sample, and adding that would fail this comparison.
        EXPECT_DOUBLE_EQ(y, 0.5);
        s->GetPoint(s->GetPointCount() - 1, x, y);
        EXPECT_DOUBLE_EQ(y, 0.5);
        const long tail = TailEnd(rt, h, w);
        EXPECT_NEAR(x, tail / 300.0, 1e-9) << names[k];
        // Sulfate ends last, at sample 2689. Integer division makes 2689 / 3000 * 3000 zero, so
        // 3001 baseline points are expected, 0 to 10 minutes with both ends.
        lastTail = std::max(lastTail, tail);
        ASSERT_GT(int(dlg.GetChartController()->GetLabels().size()), k);
        EXPECT_EQ(dlg.GetChartController()->GetLabels()[k].Number, k + 1);
    }
    // The baseline runs to the next whole 10 minutes beyond the last tail.
    EXPECT_EQ(dlg.GetChartController()->GetSeries(0)->GetPointCount(), int(lastTail / 3000 * 3000 + 3001));
}

TEST_F(VirtualColumnDlg, ConcentrationsOutsideTheRowsAreRefusedByName)
{
    calibkit::Messages boxes;
    ZrColumnDlg dlg;
    dlg.EnsureInitDialog();
    CheckAll(dlg);
    // 27 mM: F- and Cl- (10 to 30) are predicted, SO4 (15 to 25) not.
    Run(dlg, 27);
    // One message names the refused compound, while the other two are still predicted.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"\"SO4\"所选流动相浓度不在虚拟范围内"}));
    EXPECT_EQ(dlg.GetResultController()->GetInfos().size(), 2u);
    // Cleared so that the next comparison sees the second run's message alone.
    boxes.texts.clear();
    Run(dlg, 35);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"\"F-\",\"Cl-\",\"SO4\"所选流动相浓度不在虚拟范围内"}));
    // The two results of the run at 27 mM must not remain after a run that predicts nothing.
    EXPECT_TRUE(dlg.GetResultController()->GetInfos().empty());

    // The cation columns list their own compounds.
    dlg.findChild<QRadioButton*>("1023")->click();
    EXPECT_EQ(dlg.GetCombo()->currentText(), "ICSCC-1");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1056")->text(), "MSA");
    ASSERT_EQ(dlg.GetCheckListPane().m_checkList.GetCount(), 1);
    EXPECT_EQ(dlg.GetCheckListPane().m_checkList.GetText(0), "Na+");
}
