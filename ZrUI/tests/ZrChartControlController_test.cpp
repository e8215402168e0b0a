// Series, ranges, grid steps and display switches of the chart controller,
// on a real chart control (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <qcustomplot.h>
#include <QMenu>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrUI/ZrChart/ZrChartDiagram.h"
#include "ZrUI/ZrChart/ZrChartPane.h"
#include "ZrUI/ZrChart/ZrChartControlController.h"
#include "ZrUI/ZrChart/ZrChartSeries.h"

namespace {

// Opens the protected menu helpers for the tests.
class MenuController : public ZrChartControlController {
public:
    using ZrChartControlController::AppendMenuItem;
    using ZrChartControlController::AppendMenuItem2;
    using ZrChartControlController::DoRClickMenuFunc;
};

class ChartFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The size comes first, since grid steps and label room depend on the pixel length of the
        // axes.
        chart.resize(600, 400);
        chart.SetController(&ctl);
        // Needs the chart, so it follows SetController. It gives the chart its first series, so
        // the tests can add points at once.
        ctl.CreateChart();
    }
    ZrChartAxis* X() { return chart.GetContent()->GetDiagram()->GetAxisX(0); }
    ZrChartAxis* Y(int i = 0) { return chart.GetContent()->GetDiagram()->GetAxisY(i); }
    // Adds count points of equal value. Their x is left unset: the chart places such points by
    // index, point 999 at 999 / 300 when a unit holds 300 points.
    void AddSamples(int count, double value = 1.0, int series = 0)
    {
        std::vector<ZrPoint> points(count);
        for (int i = 0; i < count; ++i)
            points[i].y = value;
        ctl.AddPoints(points, series);
    }

    MenuController ctl;   // outlives the chart, as an owner's controller does
    ZrChartControl chart;
};

TEST(ZrChartControllerGrid, CalculateGridSpacingPicksOneTwoThreeFiveSteps)
{
    struct Case { double range, pixels, minPixels, step; };
    // The smallest step that keeps lines minPixels apart is range * minPixels / pixels, rounded up
    // to 1, 2, 3 or 5 times a power of ten. So 0.7 over 300 pixels gives 0.07 and then 0.1, 260
    // becomes 300 and 12000 becomes 20000. Without pixels or without a range the step is 1.
    const Case cases[] = {
        {10, 0, 30, 1},        // no pixels
        {10, -5, 30, 1},
        {0, 300, 30, 1},       // nothing to divide
        {1000, 300, 30, 100},
        {0.7, 300, 30, 0.1},
        {0.07, 30, 30, 0.1},   // a = 0.07
        {4, 30, 30, 5},
        {3, 30, 30, 3},
        {1, 30, 30, 1},
        {260, 30, 30, 300},
        {2, 30, 30, 2},
        {0.25, 30, 30, 0.3},
        {0.0004, 30, 30, 0.0005},
        {12000, 30, 30, 20000},
    };
    for (const Case& c : cases) {
        // The tolerance is a fraction of the step, because the steps run from 0.0005 to 20000.
        EXPECT_NEAR(ZrChartControlController::CalculateGridSpacing(c.range, c.pixels, c.minPixels),
                    c.step, c.step * 1e-9)
            << c.range << " over " << c.pixels;
    }
}

TEST_F(ChartFixture, NewChartHasOneSeriesAndAxisZeroToTwo)
{
    // CreateChart has already added this series, so later tests find their own additions at index
    // 1 and up.
    EXPECT_EQ(ctl.GetSeriesCount(), 1);
    EXPECT_EQ(ctl.GetSeries()->GetName(), QStringLiteral("数据处理"));
    EXPECT_EQ(ctl.GetSeries()->m_pointsPerUnit, 300);
    EXPECT_DOUBLE_EQ(X()->GetViewMinValue(), 0.0);
    EXPECT_DOUBLE_EQ(X()->GetViewMaxValue(), 2.0);
    EXPECT_EQ(X()->GetTitle(), QStringLiteral("min"));
    EXPECT_EQ(Y()->GetTitle(), QStringLiteral("mv"));
    // The second axes are there but hidden.
    EXPECT_FALSE(Y(1)->IsVisible());
    EXPECT_FALSE(chart.GetContent()->GetDiagram()->GetAxisX(1)->IsVisible());
}

TEST_F(ChartFixture, FirstPointSetsTheYExtentToItsValueAlone)
{
    ZrPoint p;
    p.y = 7.5;
    ctl.AddPoint(p, 0);
    // The extent starts as -0.1 to 0.5, so the first value has to replace it. Merely widening it
    // would leave the minimum at -0.1.
    EXPECT_DOUBLE_EQ(ctl.m_dYDataMax, 7.5);
    EXPECT_DOUBLE_EQ(ctl.m_dYDataMin, 7.5);
    EXPECT_DOUBLE_EQ(ctl.m_dMinYStep, 0.1);
    // A single value has no height, so the view takes one minimum step on each side: 7.5 + 0.1 and
    // 7.5 - 0.1.
    EXPECT_NEAR(Y()->GetViewMaxValue(), 7.6, 1e-12);
    EXPECT_NEAR(Y()->GetViewMinValue(), 7.4, 1e-12);
    // One point is far from filling the starting range, so the X axis still ends at 2.
    EXPECT_DOUBLE_EQ(X()->GetViewMaxValue(), 2.0);
}

TEST_F(ChartFixture, EqualValuesKeepAMinimumYStep)
{
    ZrPoint p;
    p.y = 3.0;
    for (int i = 0; i < 5; ++i)
        ctl.AddPoint(p, 0);
    // Points added one by one keep the minimum step at 0.1, while the batch below lowers it to
    // 0.0001.
    EXPECT_DOUBLE_EQ(ctl.m_dMinYStep, 0.1);

    ctl.RemoveAll();
    AddSamples(20, 3.0);
    EXPECT_DOUBLE_EQ(ctl.m_dMinYStep, 0.0001);
    // Equal values span nothing. Without a minimum step both ends of the view would coincide and
    // the axis would have no scale.
    EXPECT_GT(Y()->GetViewMaxValue(), Y()->GetViewMinValue());
}

TEST_F(ChartFixture, XAxisEndsAtPointsPerUnitAndSetMaxXHoldsUntilPassed)
{
    AddSamples(1000);
    // The axis ends at the number of points over the points per unit, 1000 / 300, which is one
    // sample past the last point at 999 / 300.
    EXPECT_NEAR(X()->GetMaxValue(), 1000.0 / 300, 1e-12);
    EXPECT_NEAR(X()->GetViewMaxValue(), 1000.0 / 300, 1e-12);
    double x = 0, y = 0;
    ASSERT_TRUE(ctl.GetSeries()->GetPoint(999, x, y));
    EXPECT_NEAR(x, 999.0 / 300, 1e-12);

    // A lower bound for the end of the axis: 2000 points reach 6.67 and leave it at 10, then 4000
    // points reach 13.33 and push it on.
    ctl.SetMaxX(10);
    AddSamples(1000);   // 2000 points: 6.67 units
    EXPECT_DOUBLE_EQ(X()->GetMaxValue(), 10.0);
    EXPECT_DOUBLE_EQ(X()->GetViewMaxValue(), 10.0);
    AddSamples(2000);   // 4000 points: 13.33 units
    EXPECT_NEAR(X()->GetMaxValue(), 4000.0 / 300, 1e-12);
}

TEST_F(ChartFixture, ZoomAtTheEndFollowsNewDataZoomElsewhereStays)
{
    AddSamples(1500);   // 5 units
    // The view ends where the data ends, and that makes it follow. 300 more points move the end
    // from 5 to 6, and the width of 2 is kept, so the view becomes 4 to 6.
    ctl.ReSetX(3, 5);
    EXPECT_DOUBLE_EQ(X()->GetViewMinValue(), 3.0);
    EXPECT_DOUBLE_EQ(X()->GetViewMaxValue(), 5.0);
    AddSamples(300);    // 6 units: the view keeps its width and scrolls
    EXPECT_NEAR(X()->GetViewMinValue(), 4.0, 1e-9);
    EXPECT_NEAR(X()->GetViewMaxValue(), 6.0, 1e-9);

    // This view ends before the data does, so new points extend the range and leave the view
    // alone. The user can study one place while data comes in.
    ctl.ReSetX(1, 2);
    AddSamples(300);    // 7 units: the view stays put
    EXPECT_DOUBLE_EQ(X()->GetViewMinValue(), 1.0);
    EXPECT_DOUBLE_EQ(X()->GetViewMaxValue(), 2.0);
    EXPECT_NEAR(X()->GetMaxValue(), 7.0, 1e-9);
    EXPECT_TRUE(X()->IsScrollBarVisible());

    // Drops the zoom and shows the whole range again, here 0 to 7.
    ctl.SetFullScreen();
    EXPECT_DOUBLE_EQ(X()->GetViewMinValue(), 0.0);
    EXPECT_NEAR(X()->GetViewMaxValue(), 7.0, 1e-9);
}

TEST_F(ChartFixture, ExplicitYRangeThenFullScreenFollowsTheData)
{
    std::vector<ZrPoint> points(10);
    for (int i = 0; i < 10; ++i)
        points[i].y = i;   // 0 .. 9
    ctl.AddPoints(points, 0);
    ctl.ReSetY(-50, 50);
    // A range set by hand switches the automatic range off; SetFullScreenY switches it on again.
    EXPECT_FALSE(ctl.m_bAutoY);
    EXPECT_DOUBLE_EQ(Y()->GetViewMinValue(), -50);
    EXPECT_DOUBLE_EQ(Y()->GetViewMaxValue(), 50);
    ctl.SetFullScreenY();
    EXPECT_TRUE(ctl.m_bAutoY);
    // The bounds are loose on purpose: the view must leave some room outside 0 and 9, but less
    // than 3 units above the data.
    EXPECT_LT(Y()->GetViewMinValue(), 0.0);
    EXPECT_GT(Y()->GetViewMaxValue(), 9.0);
    EXPECT_LT(Y()->GetViewMaxValue(), 12.0);
}

TEST_F(ChartFixture, RollingWindowDropsTheOldestAndShowsTheLastWidth)
{
    // Declared before the chart, so it is destroyed after the chart that uses it.
    ZrChartControlController c;
    ZrChartControl live;
    live.resize(600, 400);
    // Set before CreateChart, so that the axis starts with the width of the window, 0 to 5,
    // instead of 0 to 2.
    c.m_bHistory = true;   // 5 units, 300 points per unit
    live.SetController(&c);
    c.CreateChart();
    ZrChartAxis* x = live.GetContent()->GetDiagram()->GetAxisX(0);
    ZrChartSeries* s = c.GetSeries();

    for (int i = 0; i < 100; ++i)
        c.AddValue(i / 300.0, i % 7, 0, false);
    EXPECT_DOUBLE_EQ(x->GetViewMinValue(), 0.0);
    EXPECT_DOUBLE_EQ(x->GetViewMaxValue(), 5.0);

    // Fills the window exactly: 5 units of 300 points are 1500, and nothing has been dropped yet.
    for (int i = 100; i < 1500; ++i)
        c.AddValue(i / 300.0, i % 7, 0, false);
    EXPECT_EQ(s->GetPointCount(), 1500);

    // One point too many. The oldest, at 0, goes, and the first one left is at 1 / 300. The newest
    // lies at exactly 5, so the view has not moved yet.
    c.AddValue(1500 / 300.0, 1, 0, false);   // the 1,501st
    EXPECT_EQ(s->GetPointCount(), 1500);
    double first = -1, y = 0;
    ASSERT_TRUE(s->GetPoint(0, first, y));
    EXPECT_NEAR(first, 1 / 300.0, 1e-12);
    EXPECT_NEAR(x->GetViewMaxValue(), 5.0, 1e-12);
    EXPECT_NEAR(x->GetViewMinValue(), 0.0, 1e-12);

    for (int i = 1501; i < 4000; ++i)
        c.AddValue(i / 300.0, 1, 0, false);
    EXPECT_EQ(s->GetPointCount(), 1500);
    // The view ends at the newest point, 3999 / 300 = 13.33, and begins 5 units earlier at 8.33.
    EXPECT_NEAR(x->GetViewMaxValue(), 3999 / 300.0, 1e-9);
    EXPECT_NEAR(x->GetViewMinValue(), 3999 / 300.0 - 5, 1e-9);
}

TEST_F(ChartFixture, LiveValuesOnTheSecondAxisWidenItsRange)
{
    // The last argument sends the value to the second Y axis.
    ctl.AddValue(0.1, 10.0, 0, true);
    ctl.AddValue(0.2, -3.0, 0, true);
    // One unit of room beyond the extremes: 10 + 1 and -3 - 1.
    EXPECT_DOUBLE_EQ(Y(1)->GetViewMaxValue(), 11.0);
    EXPECT_DOUBLE_EQ(Y(1)->GetViewMinValue(), -4.0);
    // The primary extent is untouched.
    EXPECT_DOUBLE_EQ(ctl.m_dYDataMax, 0.5);
    EXPECT_DOUBLE_EQ(ctl.m_dYDataMin, -0.1);
}

TEST_F(ChartFixture, YLabelsAreDividedByTheShowRatio)
{
    struct Case { int ratio; const char* text; };
    // The label shows the value over the ratio, so 2500 reads 2.5 at 1000 and 1250 at 2. A ratio
    // of 0 leaves the value as it is, where a plain division would fail.
    const Case cases[] = {{1000, "2.5"}, {1, "2500"}, {0, "2500"}, {2, "1250"}};
    for (const Case& c : cases) {
        ctl.SetYShowRadio(c.ratio);
        EXPECT_EQ(Y()->FormatNumber(2500), QString::fromLatin1(c.text)) << c.ratio;
    }
}

TEST_F(ChartFixture, TicksFallOnMultiplesOfTheStepWithMinorTicksInView)
{
    ctl.ReSetY(-0.05, 0.95);
    // With the automatic step on, the replot would work out its own spacing and overwrite the 0.1.
    Y()->SetGridSpacingAuto(false);
    Y()->SetGridSpacing(0.1);
    chart.replot();
    const QVector<double> major = Y()->GetMajorTicks();
    // The ticks are multiples of the step and do not start at the edge of the view: from -0.05 to
    // 0.95 they are 0, 0.1 and so on up to 0.9.
    ASSERT_EQ(major.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(major[i], i * 0.1, 1e-12);
    // Compared exactly: the tick at zero must be 0 itself, not a tiny remainder of the arithmetic.
    EXPECT_EQ(major[0], 0.0);

    ctl.ReSetY(-5, 25);
    Y()->SetGridSpacing(10);
    // Four minor ticks divide a step of 10 into five parts of 2. The multiples of 10 are left out
    // as they are major ticks, while -4 and -2 before the first and 22 and 24 after the last are
    // still in view.
    Y()->SetMinorCount(4);
    chart.replot();
    const QVector<double> ticks = Y()->GetMinorTicks();
    const std::vector<double> minor(ticks.begin(), ticks.end());
    const std::vector<double> expected = {-4, -2, 2, 4, 6, 8, 12, 14, 16, 18, 22, 24};
    ASSERT_EQ(minor.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(minor[i], expected[i], 1e-9);
}

TEST_F(ChartFixture, AutomaticStepIsWrittenBackAndKeepsLinesApart)
{
    AddSamples(3000);
    // The automatic step depends on the length of the axis in pixels, which is known once the
    // chart is laid out, so the step is read after a replot.
    chart.replot();
    for (ZrChartAxis* axis : {X(), Y()}) {
        const double range = axis->GetViewMaxValue() - axis->GetViewMinValue();
        const int minPixels = axis->IsVertical() ? 30 : 50;
        EXPECT_DOUBLE_EQ(axis->GetGridSpacing(),
                         ZrChartControlController::CalculateGridSpacing(range, axis->GetLength(), minPixels));
        // Turns the step back into pixels: its share of the visible range times the length of the
        // axis. The small allowance is for rounding.
        EXPECT_GE(axis->GetGridSpacing() / range * axis->GetLength(), minPixels - 1e-9);
    }
}

TEST_F(ChartFixture, LabelsShowOnTheCurrentSeriesOnlyAndGridToggles)
{
    ctl.CreateSeriesByName(QStringLiteral("b"), 300);
    ctl.CreateSeriesByName(QStringLiteral("c"), 300);
    // Labels follow the current series, so the first and the third must stay without them.
    ctl.m_nCurSeries = 1;
    ctl.SetLabelVisible(true);
    EXPECT_FALSE(ctl.GetSeries(0)->GetLabelsVisible());
    EXPECT_TRUE(ctl.GetSeries(1)->GetLabelsVisible());
    EXPECT_FALSE(ctl.GetSeries(2)->GetLabelsVisible());
    // This one toggles: the labels were on, so the call turns them off.
    EXPECT_TRUE(ctl.SetShowLabel());
    EXPECT_FALSE(ctl.GetSeries(1)->GetLabelsVisible());

    // The starting state is read and not assumed. One call must flip both axes and a second one
    // bring them back.
    const bool first = X()->IsGridVisible();
    EXPECT_TRUE(ctl.SetGridVisible());
    EXPECT_NE(X()->IsGridVisible(), first);
    EXPECT_NE(Y()->IsGridVisible(), first);
    ctl.SetGridVisible();
    EXPECT_EQ(X()->IsGridVisible(), first);
    EXPECT_EQ(Y()->IsGridVisible(), first);

    ctl.SetShowLegend();
    EXPECT_TRUE(chart.GetContent()->GetLegend()->IsVisible());
}

TEST_F(ChartFixture, OverlaidSeriesAndTheirLegendEntriesHaveDistinctColours)
{
    ctl.CreateSeriesByName(QStringLiteral("blank"), 300);
    ctl.CreateSeriesByName(QStringLiteral("standard"), 300);
    std::vector<ZrPoint> sample(300), blank(300);
    for (int i = 0; i < 300; ++i) {
        sample[i].x = blank[i].x = i / 150.0;
        // A peak of height 5 in the middle of the samples on a base of 1. The other curve ripples
        // by 0.2 around the same base, so the two are drawn close together except at the peak.
        sample[i].y = 1 + 5 * std::exp(-std::pow((i - 150) / 12.0, 2));
        blank[i].y = 1 + 0.2 * std::sin(i / 20.0);
    }
    ctl.AddPoints(sample, 0);
    ctl.AddPoints(blank, 1);
    ctl.SetShowLegend();
    QSet<QRgb> colours;
    for (int i = 0; i < ctl.GetSeriesCount(); ++i)
        colours.insert(ctl.GetSeries(i)->GetGraph()->pen().color().rgb());
    // A set drops duplicates, so its size is 3 only if no two series share a colour.
    EXPECT_EQ(colours.size(), 3);
    // Each colour drawn: both curves and the legend's keys show on screen.
    const QImage shot = chart.grab().toImage();
    if (const char* dir = std::getenv("ORVEL_SCREENSHOT_DIR"))
        shot.save(QString::fromLocal8Bit(dir) + "/chart-series.png");
    // The third series was given no points, so just the first two have a curve to look for.
    for (int i = 0; i < 2; ++i) {
        // Curves are smoothed: count the pixels of the series' hue.
        const QColor colour = ctl.GetSeries(i)->GetGraph()->pen().color();
        int pixels = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                const int dh = std::abs(c.hue() - colour.hue());
                // Hue is an angle, so the shorter way round counts: 355 and 3 differ by 352, which
                // becomes 8. The saturation test comes first because greys have no real hue, and
                // Qt's -1 for them would pass as near red.
                pixels += c.saturation() > 100 && std::min(dh, 360 - dh) < 12;
            }
        }
        EXPECT_GT(pixels, 200) << "series " << i;
    }
}

TEST_F(ChartFixture, AZoomedAxisShowsAScrollBarWhereTheViewLies)
{
    AddSamples(600, 1.0);
    // Pixels of the thumb's colour inside the thumb.
    auto thumbPixels = [&](QRectF& track, QRectF& thumb) {
        // The replot brings the layout up to date, so that the picture and the rectangles belong
        // together.
        chart.replot();
        const QImage shot = chart.grab().toImage();
        if (const char* dir = std::getenv("ORVEL_SCREENSHOT_DIR"))
            shot.save(QString::fromLocal8Bit(dir) + "/chart-scrollbar.png");
        // False means that the axis has no bar now, so there are no rectangles to count in.
        if (!chart.GetContent()->GetDiagram()->GetScrollBarRects(X(), track, thumb))
            return 0;
        int n = 0;
        // Clipped to the picture, so that no pixel outside it is read.
        const QRect inside = thumb.toRect().intersected(shot.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                n += shot.pixel(x, y) == QColor(128, 128, 128).rgb();
        return n;
    };
    QRectF track, thumb;
    EXPECT_EQ(thumbPixels(track, thumb), 0) << "whole range shown: no scroll bar";
    EXPECT_FALSE(X()->IsScrollBarVisible());
    // Without a bar the axis line sits directly on the edge of the pane.
    EXPECT_EQ(X()->GetAxis()->offset(), 0);

    // The second quarter of the range in view.
    const double lo = X()->GetMinValue(), full = X()->GetMaxValue() - lo;
    // The 600 points span 0 to 2, so the view becomes 0.5 to 1. The minimum goes first and stays
    // below the old maximum, so the view is never turned round.
    X()->SetViewMinValue(lo + full / 4);
    X()->SetViewMaxValue(lo + full / 2);
    ASSERT_TRUE(X()->IsScrollBarVisible());
    EXPECT_GT(thumbPixels(track, thumb), 100);
    EXPECT_GT(X()->GetAxis()->offset(), 0) << "room for the bar";
    // A view that starts a quarter of the way in and covers a quarter of the range puts the thumb
    // a quarter along the track, with a quarter of its width. Two pixels allow for rounding.
    EXPECT_NEAR(thumb.left() - track.left(), track.width() / 4, 2);
    EXPECT_NEAR(thumb.width(), track.width() / 4, 2);
    const QRect pane = chart.GetContent()->GetDiagram()->GetPane()->rect();
    EXPECT_GT(track.top(), pane.bottom()) << "below the pane, above the axis line";
}

TEST_F(ChartFixture, ScrollBarsHaveTheirOwnRoomBesideTicksAndLabels)
{
    AddSamples(600, 1.0);
    const double lo = X()->GetMinValue(), full = X()->GetMaxValue() - lo;
    X()->SetViewMinValue(lo + full / 4);
    X()->SetViewMaxValue(lo + full / 2);
    // Y is zoomed as well, so both bars are there at once and their common corner can be checked.
    const double ylo = Y()->GetMinValue(), yfull = Y()->GetMaxValue() - ylo;
    Y()->SetViewMinValue(ylo + yfull / 4);
    Y()->SetViewMaxValue(ylo + yfull / 2);
    chart.replot();
    if (const char* dir = std::getenv("ORVEL_SCREENSHOT_DIR"))
        chart.grab().toImage().save(QString::fromLocal8Bit(dir) + "/chart-scrollbars-room.png");
    ZrChartDiagram* diagram = chart.GetContent()->GetDiagram();
    const QRect pane = diagram->GetPane()->rect();
    for (ZrChartAxis* axis : {X(), Y()}) {
        QRectF track, thumb;
        ASSERT_TRUE(diagram->GetScrollBarRects(axis, track, thumb));
        QCPAxis* a = axis->GetAxis();
        ASSERT_FALSE(a->tickVector().isEmpty());
        // Major and minor ticks can differ in length, and the longer one decides how much room is
        // needed.
        const int inward = std::max(a->tickLengthIn(), a->subTickLengthIn());
        const int outward = std::max(a->tickLengthOut(), a->subTickLengthOut());
        if (axis == X()) {
            // Tick marks run from the axis line up by the inward length; labels lie below.
            const int line = pane.bottom() + a->offset();
            // The offset moves the axis line down from the pane, and the bar has to fit in the gap
            // above the inward ticks.
            EXPECT_LT(track.bottom(), line - inward) << "the bar ends above the tick marks";
            EXPECT_GT(track.top(), pane.bottom());
            EXPECT_LT(track.bottom(), line + outward + a->tickLabelPadding());
        } else {
            // The same layout turned sideways: the offset moves the line to the left, and the bar
            // lies between the ticks and the pane.
            const int line = pane.left() - a->offset();
            EXPECT_GT(track.left(), line + inward) << "the bar starts right of the tick marks";
            EXPECT_LT(track.right(), pane.left());
            // The lowest label's box, left of the axis line, stays clear of the X bar.
            QRectF xTrack, xThumb;
            ASSERT_TRUE(diagram->GetScrollBarRects(X(), xTrack, xThumb));
            // The labels of the Y axis end at this x. The X bar starts to the right of it, so the
            // two cannot overlap even at the lowest label.
            EXPECT_LT(line - outward - a->tickLabelPadding(), xTrack.left());
        }
    }
}

// Point labels that reach 60 pixels over the highest value and 25 under
// the lowest: the automatic range keeps them inside the plot pane as it is
// laid out when shown and after each resize; a range set by the user stays.
TEST(ZrChartControllerLabels, TheAutomaticRangeKeepsTheLabelsPixelsInsideThePane)
{
    struct Labelled : ZrChartControlController {
        void GetLabelPixels(int& above, int& below) override
        {
            // The room the labels need is given in pixels, so the value range that holds it
            // changes with the height of the pane.
            above = 60;
            below = 25;
        }
    } ctl;
    QWidget host;
    ZrChartPane pane;
    pane.SetController(&ctl);
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 600, 400), &host), 1);
    std::vector<ZrPoint> points(900);
    // The angle runs from 0 to 8.99, more than a full turn, so the data comes close to both 10 and
    // -10.
    for (size_t i = 0; i < points.size(); ++i)
        points[i].y = 10 * std::sin(i * 0.01);
    ctl.AddPoints(points, 0);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ZrChartControl* chart = pane.GetChart();
    ZrChartAxis* y = chart->GetContent()->GetDiagram()->GetAxisY(0);
    // A low and a high pane: 60 pixels are a large share of the first and a small one of the
    // second, so a range computed once would fail on one of them.
    for (const QSize size : {QSize(600, 400), QSize(500, 200), QSize(800, 700)}) {
        SCOPED_TRACE(size.height());
        pane.resize(size);
        // Lets the events posted by the resize run, so that the layout and the range are final
        // before they are measured.
        QApplication::processEvents();
        const QRect rect = chart->GetPaneView()->rect();
        // Pixels grow downwards, so the space above the highest value is its pixel position less
        // the top of the pane.
        EXPECT_GE(y->ValueToPixel(ctl.m_dYDataMax) - rect.top(), 60 - 1e-6);
        EXPECT_GE(rect.bottom() - y->ValueToPixel(ctl.m_dYDataMin), 25 - 1e-6);
        // No more room than the labels and a grid step need.
        EXPECT_LT(y->ValueToPixel(ctl.m_dYDataMax) - rect.top(), 120);
    }
    // From here on the range is the user's, and the resize below must not recompute it for the
    // labels.
    ctl.ReSetY(-2, 2);
    pane.resize(600, 300);
    QApplication::processEvents();
    EXPECT_EQ(y->GetViewMinValue(), -2);
    EXPECT_EQ(y->GetViewMaxValue(), 2);
}

TEST_F(ChartFixture, MaxSeriesIsTheLongestAndGettersFallBackToTheFirst)
{
    ctl.CreateSeriesByName(QStringLiteral("b"), 300);
    // The second series is filled first, so the tie below shows that the position decides and not
    // the order of filling.
    AddSamples(5, 1.0, 1);
    AddSamples(5, 1.0, 0);
    EXPECT_EQ(ctl.GetMaxSeries(), ctl.GetSeries(0));   // a tie: the earlier one
    // Six points against five: the second series is now the longest.
    AddSamples(1, 1.0, 1);
    EXPECT_EQ(ctl.GetMaxSeries(), ctl.GetSeries(1));
    // Reading an index that does not exist gives the first series. Adding to such an index does
    // not fall back, so the first series keeps its five points.
    EXPECT_EQ(ctl.GetSeries(7), ctl.GetSeries(0));
    ctl.AddValue(1, 1, 7, false);   // no such series: nothing
    EXPECT_EQ(ctl.GetSeries(0)->GetPointCount(), 5);

    // The added series is gone, and the one that is left starts empty.
    ctl.RemoveAllReCreate();
    EXPECT_EQ(ctl.GetSeriesCount(), 1);
    EXPECT_EQ(ctl.GetSeries()->GetPointCount(), 0);
}

TEST_F(ChartFixture, MenuItemsAreNumberedFromOneAndRunTheirFunction)
{
    QMenu menu;
    std::vector<int> called;
    ctl.AppendMenuItem(menu, QStringLiteral("a"), [&] { called.push_back(1); return true; });
    ctl.AppendMenuItem2(menu, QStringLiteral("b"), true, [&] { called.push_back(2); return true; });
    ctl.AppendMenuItem(menu, QStringLiteral("c"), [&] { called.push_back(3); return true; });
    ASSERT_EQ(menu.actions().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(menu.actions()[i]->data().toInt(), i + 1);
    EXPECT_TRUE(menu.actions()[1]->isChecked());
    EXPECT_FALSE(menu.actions()[0]->isChecked());
    EXPECT_FALSE(menu.actions()[2]->isChecked());

    // Id 2 runs the second function and no other, as the list of calls shows.
    EXPECT_TRUE(ctl.DoRClickMenuFunc(2));
    EXPECT_FALSE(ctl.DoRClickMenuFunc(0));   // a dismissed menu
    EXPECT_EQ(called, std::vector<int>({2}));

    // A copy of the controller keeps the menu and drives the same chart.
    MenuController copy(ctl);
    // The copied functions still refer to the same list, so a call through the copy adds 3 after
    // the 2 from the original.
    EXPECT_TRUE(copy.DoRClickMenuFunc(3));
    EXPECT_EQ(called, std::vector<int>({2, 3}));
    EXPECT_EQ(copy.GetControl(), &chart);
}

}  // namespace
