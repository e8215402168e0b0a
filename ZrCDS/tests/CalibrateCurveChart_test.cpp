// The calibration curve chart and the editor's split between tabs and chart.
#include <gtest/gtest.h>

#include <QWidget>
#include <qcustomplot.h>

#include "support/CalibTestKit.h"
#include "ZrDevicePlus/tests/support/UiTestApp.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/ui/CZrCalibrateView.h"
#include "ZrCDS/Calibration/ui/ZrCurveChartController.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrUI/ZrChart/ZrChartPane.h"

using calibkit::Compound;
using calibkit::Entry;

namespace {

// Compound "A" at 4 min with standard points (1, 3) and (5, 9).
struct Curve {
    calibkit::Messages boxes;
    IC_CalibrateData cal;
    // Has no delete in this struct: the compound is handed to cal through AddCompound, and the
    // tests change its coefficients through this pointer afterwards.
    ZrCompoundInfo* a;
    // Declared before pane, so pane is destroyed first and host never goes while the pane placed
    // in it still exists.
    QWidget host;
    ZrChartPane_Image pane;
    std::unique_ptr<ZrCurveChartController> chart;

    // The tests use fit 0 for a straight line, 1 for a quadratic and 3 for point to point;
    // quantify 2 selects the internal standard. With standards false the compound keeps its two
    // level concentrations but has no records to plot.
    explicit Curve(int fit, int weight = 0, int quantify = 1, bool standards = true)
    {
        a = Compound("A", 4.0, 2, {1, 5});
        if (standards) {
            a->AddChrom(Entry("c1", 1, 1, {{4.0, 3}}));
            a->AddChrom(Entry("c2", 2, 1, {{4.0, 9}}));
        }
        cal.AddCompound(a);
        cal.Calc();   // identifies the records; the curve's settings follow
        a->GetQuantitativeInfo().CurveFitType = fit;
        a->GetQuantitativeInfo().WeightMethod = weight;
        a->GetQuantitativeInfo().QuantifyType = quantify;
        chart = std::make_unique<ZrCurveChartController>(a, &cal);
        host.resize(600, 400);
        pane.SetController(chart.get());
        pane.CreatePaneWnd(QRect(0, 0, 600, 400), &host);
        // Builds the series, axes and titles from the compound as it stands now. A test that
        // changes k, b or the compound later has to call this again before it reads the chart.
        chart->RemoveAllReCreate();
    }
    // Index 0 holds the standard points and index 1 the fitted curve.
    ZrChartSeries* Series(int i) { return pane.GetChart()->GetContent()->GetSeries()->GetAt(i); }
    ZrChartDiagram* Diagram() { return pane.GetChart()->GetContent()->GetDiagram(); }
    // Copies a series out as (x, y) pairs, so a whole curve can be compared at once. A null series
    // gives an empty vector, because the loop condition tests s first.
    std::vector<std::pair<double, double>> Points(int i)
    {
        std::vector<std::pair<double, double>> out;
        ZrChartSeries* s = Series(i);
        for (int k = 0; s && k < s->GetPointCount(); ++k) {
            double x = 0, y = 0;
            s->GetPoint(k, x, y);
            out.emplace_back(x, y);
        }
        return out;
    }
};

}  // namespace

// The line starts where it enters the visible quadrant. For y = 2x - 1 that is the zero crossing
// (0.5, 0), for y = 2x + 3 the intercept (0, 3). A slope of 0 has no crossing, so y = -1 starts at
// (0, -1).
TEST(ZrCurveChartController, LinearLineAxesAndTitlesFollowTheFit)
{
    struct Case {
        double k, b;
        std::pair<double, double> start;
    };
    // Maxima 5.5 and 9.9 from the last point (5, 9).
    const Case cases[] = {{2, -1, {0.5, 0}}, {2, 0, {0, 0}}, {2, 3, {0, 3}}, {0, -1, {0, -1}}};
    for (const Case& c : cases) {
        Curve curve(0);
        // Replaces the coefficients from Calc, so the drawn line need not pass through the
        // standards, while the axis maxima still come from the points.
        curve.a->k = c.k;
        curve.a->b = c.b;
        curve.chart->RemoveAllReCreate();
        EXPECT_DOUBLE_EQ(curve.chart->GetXMax(), 5.5);
        EXPECT_NEAR(curve.chart->GetYMax(), 9.9, 1e-12);
        EXPECT_EQ(curve.Series(0)->GetName(), QStringLiteral("校准曲线"));
        EXPECT_EQ(curve.Points(0), (std::vector<std::pair<double, double>>{{1, 3}, {5, 9}}));
        const auto line = curve.Points(1);
        ASSERT_EQ(line.size(), 2u) << c.k << " " << c.b;
        EXPECT_NEAR(line[0].first, c.start.first, 1e-12);
        EXPECT_NEAR(line[0].second, c.start.second, 1e-12);
        EXPECT_NEAR(line[1].first, 5.5, 1e-12);
        // The line runs to the x maximum and is not cut at the y maximum: 2 * 5.5 - 1 = 10 lies
        // above 9.9.
        EXPECT_NEAR(line[1].second, c.k * 5.5 + c.b, 1e-12);
        EXPECT_DOUBLE_EQ(curve.Diagram()->GetAxisX(0)->GetMaxValue(), 5.5);
        EXPECT_NEAR(curve.Diagram()->GetAxisY(0)->GetMaxValue(), 9.9, 1e-12);
        EXPECT_EQ(curve.Diagram()->GetAxisX(0)->GetTitle(), QStringLiteral("浓度[mg/L]"));
        EXPECT_EQ(curve.Diagram()->GetAxisY(0)->GetTitle(), QStringLiteral("响应值[μS/cm]"));
        ZrChartTitle* title = curve.pane.GetChart()->GetContent()->GetTitle(0);
        EXPECT_TRUE(title->IsVisible());
        EXPECT_EQ(title->GetText(), QString::fromStdWString(curve.a->GetEquationAndR()));
    }
}

TEST(ZrCurveChartController, QuadraticCurveIsSampledOverTheXRange)
{
    Curve curve(1);
    curve.a->k2 = 0.5;
    curve.a->k = 1;
    curve.a->b = 0.25;
    curve.chart->RemoveAllReCreate();
    const auto points = curve.Points(1);
    // 1000 equal steps of 0.0055 from 0 to 5.5 give 1001 points, so index 500 lies at 2.75.
    ASSERT_EQ(points.size(), 1001u);
    EXPECT_DOUBLE_EQ(points.front().first, 0.0);
    EXPECT_DOUBLE_EQ(points.front().second, 0.25);
    EXPECT_NEAR(points[500].first, 2.75, 1e-12);
    EXPECT_NEAR(points.back().first, 5.5, 1e-12);
    EXPECT_NEAR(points.back().second, 0.5 * 5.5 * 5.5 + 5.5 + 0.25, 1e-9);
}

TEST(ZrCurveChartController, PointToPointStartsAtTheOriginAndWeightsMarkTheTitles)
{
    Curve p2p(3, 1);
    // The origin is put in front of the two standards, although no standard was measured there.
    EXPECT_EQ(p2p.Points(2 - 1), (std::vector<std::pair<double, double>>{{0, 0}, {1, 3}, {5, 9}}));
    // The weighting is shown on the axis it concerns: 1/A on the response here, 1/C2 on the
    // concentration below.
    EXPECT_EQ(p2p.Diagram()->GetAxisY(0)->GetTitle(), QStringLiteral("响应值[μS/cm][1/A]"));

    // The internal standard's axes carry no units, only the weighting.
    Curve istd(0, 4, 2);
    EXPECT_EQ(istd.Diagram()->GetAxisX(0)->GetTitle(), QStringLiteral("浓度比[1/C2]"));
    EXPECT_EQ(istd.Diagram()->GetAxisY(0)->GetTitle(), QStringLiteral("响应值比"));
    ASSERT_EQ(istd.Points(1).size(), 2u);

    Curve none(0);
    none.chart->SetCompound(nullptr);
    none.chart->RemoveAllReCreate();
    // Without a compound only the empty standard series is left; no curve series is added.
    EXPECT_EQ(none.pane.GetChart()->GetContent()->GetSeries()->GetCount(), 1);
    EXPECT_EQ(none.Series(0)->GetPointCount(), 0);
    EXPECT_FALSE(none.pane.GetChart()->GetContent()->GetTitle(0)->IsVisible());
    EXPECT_TRUE(none.Diagram()->GetAxisX(0)->GetTitle().isEmpty());
}

// A curve without standards (a new calibration) shows its axes from 0 to 1
// with plain labels, not a range of a few 1e-13.
TEST(ZrCurveChartController, AnEmptyCurveShowsAPlainRange)
{
    for (int fit : {0, 1, 3}) {
        SCOPED_TRACE(fit);
        Curve empty(fit, 0, 1, false);
        empty.host.show();
        // QCustomPlot works out its ticks and their labels during a replot, so tickVectorLabels is
        // read only after this.
        empty.pane.GetChart()->replot();
        for (ZrChartAxis* axis : {empty.Diagram()->GetAxisX(0), empty.Diagram()->GetAxisY(0)}) {
            QCPAxis* shown = axis->GetAxis();
            EXPECT_DOUBLE_EQ(shown->range().lower, 0.0);
            EXPECT_DOUBLE_EQ(shown->range().upper, 1.0);
            const QVector<QString> labels = shown->tickVectorLabels();
            EXPECT_FALSE(labels.isEmpty());
            // An e in a label would mean scientific notation, as in 1e-13.
            for (const QString& label : labels)
                EXPECT_FALSE(label.contains('e')) << label.toStdString();
        }
    }
}

// The chart is 1.618 times as wide as the pane is high, but at most half the pane. At height 400
// that would be 647, so 500 is taken; at height 200 it is 323.6. Both widths are cut to whole
// pixels, 323 and 676, which add up to 999.
TEST(CZrCalibrateView, ChartTakesGoldenRatioWidthUpToHalfThePane)
{
    struct Case {
        int w, h, tabWidth, chartX, chartWidth;
    };
    const Case cases[] = {{1000, 400, 500, 500, 500}, {1000, 200, 676, 676, 323}};
    for (const Case& c : cases) {
        QWidget host;
        host.resize(c.w, c.h);
        CZrCalibrateView view(nullptr, OPEN_VIEW, {});
        ASSERT_EQ(view.CreatePaneWnd(QRect(0, 0, c.w, c.h), &host), 1);
        view.resize(c.w, c.h);
        // Lays out the two panes directly; host is not shown, and Qt holds back resize events for
        // hidden widgets.
        view.Resize(c.w, c.h);
        EXPECT_EQ(view.GetTabPane().geometry(), QRect(0, 0, c.tabWidth, c.h)) << c.h;
        EXPECT_EQ(view.GetChartPane().geometry(), QRect(c.chartX, 0, c.chartWidth, c.h)) << c.h;
    }
}
