// Real-time charts of sub-devices: the ring buffer drawn oldest first, one
// point per refresh, the 30-minute window, the set-point lines of the
// eluent generator and the decade scale of the second chart kind; and a
// pump chart following the simulated pump.
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceProtocol.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/ui/ZrChartControlController_SubDevice.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartControl.h"
#include "ZrUI/ZrChart/ZrChartDiagram.h"
#include "ZrUI/ZrChart/ZrChartSeries.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "testing/kit/WaitFor.h"

#include "support/InstrumentOnSim.h"
#include "support/UiTestApp.h"

namespace {
// Builds a chart for one unit of a simulated instrument, the way the factory of the unit's device
// provides it. The fixture owns both controller and chart, while tests work with the raw pointer
// that Chart returns.
class RTCharts : public InstrumentOnSim {
protected:
    // Picks the controller by the unit's interface id and returns null if it is not a C, in which
    // case no chart is made. The returned pointer stays valid until the next Chart call or
    // TearDown.
    template <class C = ZrChartControlController_SubDevice>
    C* Chart(ZrSubDevice* unit)
    {
        ZrModuleFactory* factory =
            ZrFactoryMgr::GetInstance()->CreateFactory(ZrTool::FormatGuid(unit->GetDevice()->GetIID()));
        controller.reset(factory->CreateRTChartController(unit->GetInterfaceCLSID(), unit));
        auto* c = dynamic_cast<C*>(controller.get());
        if (!c)
            return nullptr;
        chart = std::make_unique<ZrChartControl>();
        chart->resize(600, 300);
        chart->SetController(c);
        c->CreateChart();
        return c;
    }
    // Copies series 0 out as (minutes, value) pairs. The result is a snapshot, so tests have to
    // call this again after an update. A missing series reads as no points.
    std::vector<std::pair<double, double>> Points()
    {
        std::vector<std::pair<double, double>> out;
        ZrChartSeries* s = controller->GetSeries(0);
        for (int i = 0; s && i < s->GetPointCount(); ++i) {
            double x = 0, y = 0;
            s->GetPoint(i, x, y);
            out.emplace_back(x, y);
        }
        return out;
    }
    void TearDown() override
    {
        // The chart was given a bare pointer to the controller and therefore goes first. Both go
        // before the base class takes down the instrument whose unit the controller was created
        // for.
        chart.reset();
        controller.reset();
        InstrumentOnSim::TearDown();
    }

    // Declared before chart, so that implicit destruction, which runs in reverse order, also
    // removes the chart first.
    std::unique_ptr<ZrChartControlController> controller;
    std::unique_ptr<ZrChartControl> chart;
};
}

TEST_F(RTCharts, RefillDrawsTheBufferAndUpdatesContinueIt)
{
    Build({{"vq", "VQ7"}});
    auto* pump = Unit(0, ZrUnitKind::Pump);
    auto* c = Chart(pump);
    ASSERT_NE(c, nullptr);
    // One poll every 100 ms makes 600 points a minute. This number converts a point's index to its
    // x value in minutes.
    EXPECT_EQ(c->GetRadio(), 600);  // 100 ms polls
    EXPECT_EQ(c->GetXTitle(), QStringLiteral("30min"));

    // Before the first poll there is no buffer: nothing is drawn.
    c->ReFill();
    c->UpdateState(0, 0);
    EXPECT_TRUE(Points().empty());

    // The buffer exists from here on, so this has to come before the first Push.
    pump->InitRTData();
    for (int i = 0; i < 10; ++i)
        pump->GetRTBuffer().Push(i * 1.5);
    c->ReFill();
    auto points = Points();
    ASSERT_EQ(points.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        // Point i sits at i/600 minutes; the last of the ten, i = 9, is therefore at 0.015.
        EXPECT_DOUBLE_EQ(points[i].first, i / 600.0);
        EXPECT_DOUBLE_EQ(points[i].second, i * 1.5);
    }
    EXPECT_DOUBLE_EQ(points.back().first, 0.015);
    // One push followed by one UpdateState adds one point. It continues at index 10, right behind
    // the refilled ones, instead of starting again at zero.
    pump->GetRTBuffer().Push(99);
    c->UpdateState(0, 0);
    points = Points();
    ASSERT_EQ(points.size(), 11u);
    EXPECT_DOUBLE_EQ(points.back().first, 10 / 600.0);
    EXPECT_DOUBLE_EQ(points.back().second, 99);
}

TEST_F(RTCharts, FullBufferIsDrawnFromTheWritePositionOn)
{
    Build({{"vq", "VQ7"}});
    auto* pump = Unit(0, ZrUnitKind::Pump);
    auto* c = Chart(pump);
    ASSERT_NE(c, nullptr);
    pump->InitRTData();
    const int capacity = pump->GetRTBuffer().GetCapacity();
    // 30 minutes at 600 points each give 18000 slots.
    ASSERT_EQ(capacity, 30 * 600);
    // The values 0 to 18004 go in. The last five wrap round and overwrite slots 0 to 4, which
    // leaves 5 as the oldest value and 18004 as the newest.
    for (int i = 0; i < capacity + 5; ++i)
        pump->GetRTBuffer().Push(i);
    c->ReFill();
    EXPECT_EQ(c->GetPointCount(), capacity);
    const auto points = Points();
    ASSERT_EQ(static_cast<int>(points.size()), capacity);
    EXPECT_DOUBLE_EQ(points.front().second, 5);  // slot 5, the oldest
    EXPECT_DOUBLE_EQ(points.back().second, capacity + 4);
    // Time is counted from the oldest point drawn, not from the first value ever pushed: 17999/600
    // is just under 30 minutes.
    EXPECT_DOUBLE_EQ(points.back().first, (capacity - 1) / 600.0);

    // The window holds 30 minutes: a new point drops the oldest.
    pump->GetRTBuffer().Push(-1);
    c->UpdateState(0, 0);
    const auto after = Points();
    EXPECT_EQ(static_cast<int>(after.size()), capacity);
    EXPECT_DOUBLE_EQ(after.back().second, -1);
    // The -1 took the slot of value 5, so 6 is now the oldest.
    EXPECT_DOUBLE_EQ(after.front().second, 6);
}

TEST_F(RTCharts, UpdatesTakeTheNewestValueAfterTheBufferWrapped)
{
    // A chart shown on a part-filled buffer that then wraps still adds the
    // newest value, not the last slot.
    Build({{"vq", "VQ7"}});
    auto* pump = Unit(0, ZrUnitKind::Pump);
    auto* c = Chart(pump);
    ASSERT_NE(c, nullptr);
    pump->InitRTData();
    const int capacity = pump->GetRTBuffer().GetCapacity();
    // 17999 values leave exactly one slot free, so the next push fills the buffer and the one
    // after it wraps to slot 0.
    for (int i = 0; i < capacity - 1; ++i)
        pump->GetRTBuffer().Push(1);
    c->UpdateState(0, 0);
    pump->GetRTBuffer().Push(2);   // fills the last slot
    pump->GetRTBuffer().Push(42);  // overwrites slot 0
    // Two values arrived since the last update, yet the refresh takes just the newest. Reading the
    // last slot instead would give 2.
    c->UpdateState(0, 0);
    EXPECT_DOUBLE_EQ(Points().back().second, 42);
}

TEST_F(RTCharts, PumpChartFollowsTheSimulatedFlowUnderItsTitle)
{
    Build({{"vq", "VQ7"}});
    auto* pump = Unit(0, ZrUnitKind::Pump);
    // The buffer the chart draws holds the flow: its title says so.
    EXPECT_EQ(pump->GetChartTitle(), L"流速：");
    auto* c = Chart(pump);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(controller->GetSeries(0)->GetName(), QStringLiteral("流速："));
    // The raw 2500 set here has to reach the chart as 2.5, so the value is divided by 1000 on its
    // way into the buffer.
    SimOk("set vq 6107 2500");
    SimOk("set vq 6109 120");
    ASSERT_TRUE(Device(0)->StartDevice());
    // Samples arrive in the background, so the test waits for three of them before it stops the
    // device; the size check below depends on that.
    ASSERT_TRUE(WaitFor([&] { return pump->GetRTBuffer().GetCount() >= 3; }));
    Device(0)->StopDevice();
    c->ReFill();
    const auto points = Points();
    ASSERT_GE(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points.back().second, 2.5);
}

TEST_F(RTCharts, PumpAndDetectorChartsShowTheirUnitAndTimeTicks)
{
    Build({{"vq", "VQ7"}});
    struct Kind {
        ZrUnitKind kind;
        const char* unit;
        const char* shot;
    };
    // Both kinds run through the same checks, and k.shot doubles as the label that tells which one
    // failed.
    for (const Kind& k : {Kind{ZrUnitKind::Pump, "mL/min", "runtime-chart-pump.png"},
                          Kind{ZrUnitKind::Detector, "μS/cm", "runtime-chart-detector.png"}}) {
        ZrSubDevice* unit = Unit(0, k.kind);
        auto* c = Chart(unit);
        ASSERT_NE(c, nullptr) << k.shot;
        EXPECT_EQ(c->GetYTitle(), QString::fromUtf8(k.unit));
        unit->InitRTData();
        // For the pump's 600 points a minute this is five minutes of a slow wave between 0.5 and
        // 1.5.
        for (int i = 0; i < 3000; ++i)
            unit->GetRTBuffer().Push(1.0 + 0.5 * std::sin(i / 200.0));
        c->ReFill();
        chart->show();
        // QCustomPlot works out tick positions and labels during a replot, so the axes are read
        // after it.
        chart->replot();
        ZrChartDiagram* diagram = chart->GetContent()->GetDiagram();
        QCPAxis* y = diagram->GetAxisY(0)->GetAxis();
        EXPECT_EQ(y->label(), QString::fromUtf8(k.unit)) << "the Y title drawn";
        QCPAxis* x = diagram->GetAxisX(0)->GetAxis();
        EXPECT_TRUE(x->visible());
        EXPECT_TRUE(x->ticks());
        EXPECT_GE(x->tickVector().size(), 3) << "time ticks over the 30 minutes";
        // Each tick mark is drawn: dark pixels just above the axis line.
        const QImage shot = chart->grab().toImage();
        // Pictures are written when this variable names a directory; the checks themselves do not
        // depend on it.
        if (const char* dir = std::getenv("ORVEL_SCREENSHOT_DIR"))
            shot.save(QString::fromLocal8Bit(dir) + "/" + k.shot);
        // The axis line lies below the plot area by the axis offset. Image rows count downwards,
        // so subtracting from lineY moves up into the area where the tick marks are.
        const int lineY = x->axisRect()->bottom() + x->offset();
        int drawn = 0;
        for (double v : x->tickVector()) {
            const int px = static_cast<int>(std::lround(x->coordToPixel(v)));
            bool dark = false;
            // One pixel to either side absorbs rounding of the tick position. The rows start two
            // above the axis line so that the line itself is not taken for a tick, and the clamp
            // keeps ticks at the border inside the image.
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = 2; dy <= 4; ++dy)
                    dark = dark || QColor(shot.pixel(std::clamp(px + dx, 0, shot.width() - 1), lineY - dy)).value() < 128;
            drawn += dark;
        }
        EXPECT_EQ(drawn, x->tickVector().size()) << k.shot;
        // Cleared in the same order as in TearDown, because the next Chart call replaces the
        // controller before it builds a new chart.
        chart.reset();
        controller.reset();
    }
}

TEST_F(RTCharts, EluentLineFollowsMethodAndGenerator)
{
    Build({{"eg", "EluentExt"}});
    auto* eluent = Unit(0, ZrUnitKind::EluentExt);
    auto* c = Chart<ZrChartControlController_Eluent>(eluent);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(controller->GetSeries(0)->GetName(), QStringLiteral("浓度"));
    EXPECT_EQ(c->GetYTitle(), QStringLiteral("mM"));
    ASSERT_EQ(c->GetLineCount(), 1);

    auto* method = dynamic_cast<ZrMethod_Eluent*>(eluent->GetMethod());
    ASSERT_NE(method, nullptr);
    // Mode 1 hides the set-point line; mode 0 shows it at the method's concentration.
    // UpdateLineObject has to be called after each change to carry the method over to the chart.
    method->m_eluentMode = 1;
    c->UpdateLineObject();
    EXPECT_FALSE(c->IsLineVisible(0));
    method->m_eluentMode = 0;
    method->m_eluentConc = 25;
    c->UpdateLineObject();
    EXPECT_TRUE(c->IsLineVisible(0));
    EXPECT_DOUBLE_EQ(c->GetLineValue(0), 25);
    // Looks past the controller at the item really drawn: a horizontal line is placed by the y of
    // its first point.
    auto* line = qobject_cast<QCPItemStraightLine*>(chart->item(0));
    ASSERT_NE(line, nullptr);
    EXPECT_DOUBLE_EQ(line->point1->coords().y(), 25);
    EXPECT_EQ(line->pen().style(), Qt::DashLine);

    // The generator's own set concentration moves it.
    SimOk("set eg 8502 187");
    // The state has to be loaded from the simulated generator first. UpdateLineObject_V then takes
    // its value, where the raw 187 stands for 18.7, in place of the method's 25.
    ASSERT_TRUE(eluent->OpenCommunication());
    ASSERT_EQ(eluent->GetProtocol()->CmdLoadState(0), LOADSTATE_LOADED);
    c->UpdateLineObject_V();
    EXPECT_DOUBLE_EQ(c->GetLineValue(0), 18.7);
}

TEST(BCGChartSubDevice, YAxisFollowsByDecades)
{
    struct Case {
        double max, step, value, wantMax, wantStep;
    };
    // The step stays a tenth of the maximum. 57 does not fit under 10 and moves the maximum to
    // 100; 0.5 is below a tenth of 100 and brings it down to 1, while 20 is not and leaves it
    // alone.
    const Case cases[] = {
        {1000, 100, 5000, 1000, 100},  // never rescales upwards from 1000
        {10, 1, 57, 100, 10},
        {1, 0.1, 3, 10, 1},
        {100, 10, 0.5, 1, 0.1},        // falls to the decade of the value
        {100, 10, 20, 100, 10},        // a tenth or more of the maximum: kept
        {10, 1, 2000, 10, 1},          // beyond 1000: kept
    };
    for (const Case& c : cases) {
        // The controller works here without a unit; the starting scale is written straight into
        // its fields.
        ZrBCGChartController_SubDevice chart(nullptr);
        chart.m_dYMax = c.max;
        chart.m_dYStep = c.step;
        chart.UpdateXY(0, c.value);
        EXPECT_DOUBLE_EQ(chart.m_dYMax, c.wantMax) << c.max << " " << c.value;
        EXPECT_DOUBLE_EQ(chart.m_dYStep, c.wantStep) << c.max << " " << c.value;
    }
}
