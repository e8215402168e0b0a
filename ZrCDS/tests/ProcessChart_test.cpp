// Widget test: one QApplication.
// The processing chart: its series draws each peak's baseline, drop lines,
// area and label where the peak lies; the mouse clicks of a manual
// integration command end in the same operation and peaks as the operation
// called directly; zoom, full range and undo to the stored range; label
// switches and the display-range dialog. Chromatograms are stored through
// the store and opened anew from it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QLineEdit>
#include <QFileDialog>
#include <QTimer>
#include <QToolButton>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <sys/resource.h>
#include <fstream>
#include <csignal>
#include <memory>
#include <stack>
#include <string>
#include <vector>

#include "support/ChromOpFixture.h"
#include "support/DialogScript.h"
#include "support/ChromTestKit.h"
#include "ZrCDS/Calibration/ZrSST.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/ProcessView/ZrMultiChromProcessChartController.h"
#include "ZrCDS/ProcessView/ZrProcessChartController.h"
#include "ZrCDS/ProcessView/ZrProcessChartSeries.h"
#include "ZrCDS/ProcessView/ZrProcessChartSeriesStyle.h"
#include "ZrCDS/ProcessView/ZrProcessChartSeriesView.h"
#include "ZrCDS/ProcessView/ZrSetRangeDlg.h"
#include "ZrCDS/ProcessView/ZrSetSeriesColorDlg.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_ChromEvents.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOp.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakShape.h"
#include "ZrCDS/ZrChromatogram/ui/ZrProcessCmd.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrQueueWindow.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/Edit/CEditNumber.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CXTPReportRecord.h"
#include "ZrUI/Report/CXTPReportRecordItem.h"
#include "ZrUI/Report/CXTPReportRow.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartPane.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"
#include "testing/kit/ScratchDir.h"

namespace {

ZrDBTool& Store()
{
    return ZrDBTool::GetInstance();
}

void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
          Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A user's click: the pointer comes to rest, then the button goes down
// and up.
void Click(QWidget* w, QPoint at)
{
    Send(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    Send(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void Drag(QWidget* w, QPoint from, QPoint to)
{
    Send(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Send(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    Send(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void DoubleClick(QWidget* w, QPoint at)
{
    Send(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    Send(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

bool Same(const ZrChartPointD& p, double x, double y)
{
    return std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9;
}

#define EXPECT_AT(p, X, Y)                                                                        \
    EXPECT_TRUE(Same((p), (X), (Y))) << "(" << (p).x << ", " << (p).y << ") not (" << (X) << ", " \
                                     << (Y) << ")"

// The stored chromatogram as the processing view opens it: its row, then
// its details.
std::unique_ptr<IC_Chromatogram> Reopen(const std::string& guid)
{
    std::unique_ptr<IC_Chromatogram> c = chromkit::LoadStored(guid);
    if (c)
        EXPECT_TRUE(c->InitData());
    return c;
}

class ProcessChart : public chromkit::StoreTest {
protected:
    // The chromatogram on the chart of a processing view.
    void Show(IC_Chromatogram* c)
    {
        Close();
        Show(std::make_unique<ZrProcessChartController>(c, true, nullptr));
    }

    void Show(std::unique_ptr<ZrProcessChartController> controller)
    {
        Close();
        ctl = std::move(controller);
        // The view ends the command when the chart loses the focus.
        ctl->m_KillFocusCB = [this](QWidget*) { cmd.reset(); };
        host.resize(900, 500);
        pane = std::make_unique<ZrChartPane>();
        pane->SetController(ctl.get());
        ASSERT_EQ(pane->CreatePaneWnd(QRect(0, 0, 900, 500), &host), 1);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        chart()->SafeReplot();
        ASSERT_TRUE(chart()->BeCanOp());
    }

    void Close()
    {
        cmd.reset();
        pane.reset();
        ctl.reset();
    }
    void TearDown() override { Close(); }

    ZrChartControl* chart() { return pane->GetChart(); }
    ZrChartAxis* X() { return chart()->GetContent()->GetDiagram()->GetAxisX(0); }
    ZrChartAxis* Y() { return chart()->GetContent()->GetDiagram()->GetAxisY(0); }
    ZrProcessChartSeries* Series() { return ctl->GetProcessSeries(); }

    // A pixel inside the plot pane at the time.
    QPoint AtTime(double minutes)
    {
        const QRect r = chart()->GetPaneView()->rect();
        return QPoint(static_cast<int>(std::lround(X()->ValueToPixel(minutes))),
                      r.top() + r.height() / 2);
    }

    // The pane goes before its controller, the command before its chart.
    std::unique_ptr<ZrProcessChartController> ctl;
    QWidget host;
    std::unique_ptr<ZrChartPane> pane;
    std::unique_ptr<ZrProcessCmd> cmd;
};

// The fixture's chromatogram written through the store as a finished run.
void StoreFinished(IC_Chromatogram* c)
{
    c->SetIds("P", "S", "T");
    ASSERT_TRUE(Store().AddChrom(c));
    ASSERT_TRUE(Store().UpdateStopInfo(c));
}

// A stored run of the fixture's signal with its automatic integration.
std::string StoredIntegrated()
{
    std::unique_ptr<IC_Chromatogram> made(chromkit::MakeChrom(chromop::Signal(), chromop::kHz));
    StoreFinished(made.get());
    made->PeakIntegral(false, false);
    EXPECT_TRUE(made->SaveIntegral());
    return made->m_guid;
}

// The fixture's peaks stored, with a back tangent that makes the second
// peak of the group a rider of the first.
std::string StoredWithRider()
{
    chromop::Fixture f;
    IC_Chromatogram* c = f.chrom.get();
    StoreFinished(c);
    IC_ChromOp* op = f.mgr->AddOp(ChromOp_BackTangent, f.At(170), f.At(210));
    EXPECT_TRUE(f.mgr->Do(op));
    EXPECT_TRUE(c->SaveIntegral());
    return c->m_guid;
}

} // namespace

TEST_F(ProcessChart, SeriesDrawBaselinesDropLinesAreasAndLabelsWhereThePeaksAre)
{
    auto c = Reopen(StoredWithRider());
    ASSERT_TRUE(c);
    Show(c.get());
    ZrProcessChartSeries* series = Series();
    ASSERT_NE(series, nullptr);
    std::vector<ZrPeakShape*>& shapes = c->GetPeakShapes();
    ASSERT_EQ(series->GetBaseLines().size(), shapes.size());

    int singles = 0, riders = 0, groups = 0, parents = 0;
    for (size_t i = 0; i < shapes.size(); ++i) {
        ZrFPoint s, e;
        ASSERT_TRUE(shapes[i]->GetStartEnd(s, e));
        const ZrBaseLineLines lines = series->GetBaseLines()[i]->GetLines();
        std::vector<ZrPeak*> peaks;
        shapes[i]->GetPeaks(peaks);
        ASSERT_EQ(lines.main.size(), 1u) << i;
        EXPECT_AT(lines.main[0].first, s.x, s.y);
        EXPECT_AT(lines.main[0].second, e.x, e.y);
        if (shapes[i]->GetType() == 1) {
            // A rider's baseline is dashed, every other one solid.
            EXPECT_EQ(lines.dashed, peaks[0]->IsRidingChild()) << i;
            EXPECT_TRUE(lines.dotted.empty());
            ++(peaks[0]->IsRidingChild() ? riders : singles);
            continue;
        }
        ++groups;
        // One drop line per valley, from the valley to the straight
        // baseline under it.
        ASSERT_EQ(lines.dotted.size(), peaks.size() - 1);
        const double m = (s.y - e.y) / (s.x - e.x);
        for (size_t k = 0; k + 1 < peaks.size(); ++k) {
            ZrFPoint v;
            ASSERT_TRUE(peaks[k]->GetFPoint(ZrFPoint::Valley, v));
            EXPECT_AT(lines.dotted[k].first, v.x, v.y);
            EXPECT_AT(lines.dotted[k].second, v.x, s.y + (v.x - s.x) * m);
        }
    }
    EXPECT_GE(singles, 2);
    EXPECT_EQ(riders, 1);

    // One area per peak of the shapes: from the peak's start to its end
    // (a group's begins and ends on the baseline); a parent's leaves its
    // rider out, following the rider's baseline instead of the curve.
    std::vector<ZrPoint> points;
    c->GetPoints(points);
    size_t area = 0;
    for (ZrPeakShape* shape : shapes) {
        std::vector<ZrPeak*> peaks;
        shape->GetPeaks(peaks);
        for (ZrPeak* peak : peaks) {
            ASSERT_LT(area, series->GetAreas().size());
            const ZrProcessAreaPoints& poly = *series->GetAreas()[area++];
            ZrFPoint s, e;
            peak->GetFPoint(ZrFPoint::Start, s);
            peak->GetEndPoint(e);
            const size_t at = shape->GetType() == 2 ? 1 : 0;
            ASSERT_GT(poly.size(), at + 2);
            EXPECT_AT(poly[at], s.x, s.y);
            EXPECT_AT(poly[poly.size() - 1 - at], e.x, e.y);
            std::vector<ZrPeak*> after = peak->GetRidings(RIDING_BACKWARD);
            if (after.empty())
                continue;
            ++parents;
            ZrFPoint rs, re;
            after[0]->GetFPoint(ZrFPoint::Start, rs);
            after[0]->GetEndPoint(re);
            bool cut = false;
            // Between the peak's own start and end: no curve under the rider
            // (stored times carry six decimals).
            for (size_t k = 1; k + 2 < poly.size(); ++k) {
                if (Same(poly[k], rs.x, rs.y) && Same(poly[k + 1], re.x, re.y))
                    cut = true;
                EXPECT_FALSE(poly[k].x > rs.x + 1e-5 && poly[k].x < re.x - 1e-5)
                    << "a point under the rider at " << poly[k].x;
            }
            EXPECT_TRUE(cut);
        }
    }
    EXPECT_EQ(area, series->GetAreas().size());
    EXPECT_EQ(groups + parents, 1) << "the group became a parent with its rider";

    // A label per peak, riders included, on the curve at the apex.
    std::vector<ZrPeak*> all;
    c->GetAllPeaks(all);
    ASSERT_EQ(series->GetLabels().size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const ZrLabelPoint& label = *series->GetLabels()[i];
        ZrFPoint apex;
        ASSERT_TRUE(all[i]->GetFPoint(ZrFPoint::Apex, apex));
        EXPECT_EQ(label.m_point.index, apex.index);
        double x = 0, y = 0;
        ASSERT_TRUE(series->GetPoint(label.m_point.index, x, y));
        EXPECT_NEAR(x, apex.x, 1e-9);
        EXPECT_NEAR(y, points[apex.index].y, 1e-9);
        EXPECT_EQ(label.m_index, static_cast<int>(i) + 1);
        EXPECT_EQ(label.m_angle, 90);
        // No name: the name line stays off even with the switch on.
        EXPECT_EQ(ctl->GetLabelName(static_cast<int>(i)),
                  QString::asprintf("%d\r\n%.3lf", label.m_index, apex.x));
    }
    EXPECT_EQ(ctl->GetLabelName(-1), QString());
    EXPECT_EQ(ctl->GetLabelName(static_cast<int>(all.size())), QString());
}

// A level baseline runs from the start forward (or back from the end) with
// a dotted connector to the other end; set on a stored shape, the level
// stays in memory until the integration is saved, and comes back with the
// chromatogram.
TEST_F(ProcessChart, LevelBaselinesDrawTheirCornerAndAreStored)
{
    chromop::Fixture f;
    IC_Chromatogram* stored = f.chrom.get();
    StoreFinished(stored);
    ASSERT_TRUE(stored->SaveIntegral());
    int levelled = 0;
    for (ZrPeakShape* shape : stored->GetPeakShapes()) {
        if (shape->GetType() != 2)
            continue;
        ASSERT_TRUE(shape->SetForward() || shape->SetBackward());
        const std::string row = "select HorzType from tb_peakShape where ShapeGuid = '" + shape->m_guid + "'";
        EXPECT_EQ(db.Value(row), "0");
        ASSERT_TRUE(stored->SaveIntegral());
        EXPECT_EQ(db.Value(row), std::to_string(shape->m_horzType));
        ++levelled;
    }
    ASSERT_EQ(levelled, 1);

    auto c = Reopen(stored->m_guid);
    ASSERT_TRUE(c);
    Show(c.get());
    ZrProcessChartSeries* series = Series();
    std::vector<ZrPeakShape*>& shapes = c->GetPeakShapes();
    ASSERT_EQ(series->GetBaseLines().size(), shapes.size());
    int groups = 0;
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (shapes[i]->GetType() != 2)
            continue;
        ++groups;
        const int horz = shapes[i]->m_horzType;
        ASSERT_TRUE(horz == 1 || horz == 2) << "the level came back from the store";
        ZrFPoint s, e;
        shapes[i]->GetStartEnd(s, e);
        const ZrBaseLineLines lines = series->GetBaseLines()[i]->GetLines();
        ASSERT_EQ(lines.main.size(), 1u);
        const double level = horz == 1 ? s.y : e.y;
        if (horz == 1) {
            EXPECT_AT(lines.main[0].first, s.x, s.y);
            EXPECT_AT(lines.main[0].second, e.x, s.y);
            EXPECT_AT(lines.dotted[0].first, e.x, e.y);
        } else {
            EXPECT_AT(lines.main[0].first, s.x, e.y);
            EXPECT_AT(lines.main[0].second, e.x, e.y);
            EXPECT_AT(lines.dotted[0].first, s.x, s.y);
        }
        // Then the drop line of the valley, down to the level.
        ASSERT_EQ(lines.dotted.size(), 2u);
        EXPECT_NEAR(lines.dotted[1].second.y, level, 1e-9);
        // Its areas begin and end on the level.
        std::vector<ZrPeak*> peaks;
        shapes[i]->GetPeaks(peaks);
        size_t first = 0;
        for (size_t k = 0; k < i; ++k) {
            std::vector<ZrPeak*> before;
            shapes[k]->GetPeaks(before);
            first += before.size();
        }
        for (size_t k = 0; k < peaks.size(); ++k) {
            const ZrProcessAreaPoints& poly = *series->GetAreas()[first + k];
            EXPECT_NEAR(poly.front().y, level, 1e-9);
            EXPECT_NEAR(poly.back().y, level, 1e-9);
        }
    }
    EXPECT_EQ(groups, 1);
}

namespace {

// Kinds with the times (minutes) of their clicks; one-click kinds use the
// first only.
struct CmdCase {
    const char* name;
    ChromOpType kind;
    double first, second;
};
const CmdCase kCmdCases[] = {
    {"delete the first peak", ChromOp_DelPeak, 0.55, 1.45},
    {"drop line in the group", ChromOp_VertSplit, 3.6, 2.75},
    {"forward level under the group", ChromOp_HorzForward, 2.55, 3.9},
    {"back tangent over the group", ChromOp_BackTangent, 2.7, 3.6},
    {"added peak over the bump", ChromOp_AddPositive, 1.8, 2.05},
    {"peak start", ChromOp_PeakStart, 0.85, 0},
    {"peak end", ChromOp_PeakEnd, 1.2, 0},
    {"split position", ChromOp_SplitPos, 6.25, 0},
};

bool OneClick(ChromOpType kind)
{
    return kind == ChromOp_PeakStart || kind == ChromOp_PeakEnd || kind == ChromOp_SplitPos;
}

// The click at time t as the chart gives it: a at the data point at or
// before t, b at or after it, the value on the line between them.
void PointsAt(const std::vector<ZrPoint>& points, double t, ZrFPoint& a, ZrFPoint& b)
{
    size_t right = 0;
    while (right < points.size() && points[right].x < t)
        ++right;
    const size_t left = (points[right].x == t || right == 0) ? right : right - 1;
    double v = points[right].y;
    if (left != right) {
        const ZrPoint& p = points[right - 1];
        const ZrPoint& q = points[right];
        const double s = (p.y - q.y) / (p.x - q.x);
        v = s * t + (p.y - p.x * s);
    } else {
        t = points[right].x;
    }
    a = ZrFPoint(static_cast<int>(left), t, v, ZrFPoint::None);
    b = ZrFPoint(static_cast<int>(right), t, v, ZrFPoint::None);
}

// The command's A and B from its clicks, by the rules of the commands.
void Expected(ChromOpType kind, const std::vector<ZrPoint>& points, double t1, double t2,
              ZrFPoint& A, ZrFPoint& B)
{
    ZrFPoint a1, b1, a2, b2;
    PointsAt(points, t1, a1, b1);
    if (kind == ChromOp_PeakStart) {
        A = a1;
        return;
    }
    if (kind == ChromOp_PeakEnd) {
        B = b1;
        return;
    }
    if (kind == ChromOp_SplitPos) {
        A = B = a1;
        return;
    }
    PointsAt(points, t2, a2, b2);
    if (t2 > t1) {
        A = a1;
        B = b2;
    } else {
        A = a2;
        B = b1;
    }
}

// What a chromatogram's integration holds, to compare two of them.
std::string Ops(IC_Chromatogram* c)
{
    std::vector<ZrIntegralOp*> ops;
    c->GetIntegral()->GetChromOpsManual(ops);
    std::string out;
    for (ZrIntegralOp* op : ops)
        out += std::to_string(op->GetType()) + ":" + std::to_string(op->GetPointA().index) + "-"
               + std::to_string(op->GetPointB().index) + " ";
    std::stack<IC_ChromOp*>& done = c->GetChromOpMgr()->GetChromOps();
    if (IC_ChromOp* last = done.empty() ? nullptr : done.top())
        out += "| " + QString::fromStdWString(last->GetName()).toStdString() + " "
               + std::to_string(last->GetPointA().index) + "-"
               + std::to_string(last->GetPointB().index);
    return out;
}

// The integration-parameter panel re-integrates on every change of the
// timed operations.
void ReintegrateOnChange(IC_Chromatogram* c)
{
    auto* listener = new ZrChrom_EventListenerIntegralOpCmd;
    listener->m_callback = [c](ZrEvent*) { c->PeakIntegral(false, false); };
    c->GetEventDispatcher().AddEventListener(listener);
}

} // namespace

TEST_F(ProcessChart, ClicksOfEachCommandGiveTheOperationAndPeaksOfTheDirectCall)
{
    for (const CmdCase& k : kCmdCases) {
        SCOPED_TRACE(k.name);
        // A level or a rider is stored as soon as it is set: every case
        // starts from a chromatogram of its own.
        const std::string guid = StoredIntegrated();
        auto clicked = Reopen(guid);
        auto direct = Reopen(guid);
        ASSERT_EQ(chromop::Table(clicked.get()), chromop::Table(direct.get()));
        ReintegrateOnChange(clicked.get());
        Show(clicked.get());

        std::vector<int> flags;
        auto* seen = new ZrChrom_EventListenerOpCmd;
        seen->m_callback = [&flags](ZrEvent* e) {
            flags.push_back(static_cast<ZrChrom_Event_OpCmd*>(e)->m_flag);
        };
        clicked->GetEventDispatcher().AddEventListener(seen);

        cmd.reset(ZrProcessCmdFactory::CreateCmd(ctl.get(), k.kind));
        ASSERT_NE(cmd, nullptr);
        cmd->Do();
        // Clicks land on whole pixels: the times are the pixels' own.
        const QPoint p1 = AtTime(k.first);
        const double t1 = X()->PixelToValue(p1.x());
        Click(chart(), p1);
        double t2 = 0;
        if (!OneClick(k.kind)) {
            ASSERT_NE(cmd, nullptr) << "one click does not finish a two-point command";
            EXPECT_EQ(chart()->GetCursorType(), ZrChartControl::CursorRight);
            const QPoint p2 = AtTime(k.second);
            t2 = X()->PixelToValue(p2.x());
            Click(chart(), p2);
        }
        EXPECT_EQ(cmd, nullptr) << "the finished command was ended";
        EXPECT_FALSE(chart()->m_bCmdMode);
        EXPECT_EQ(flags, std::vector<int>{1});

        std::vector<ZrPoint> points;
        direct->GetPoints(points);
        ZrFPoint A, B;
        Expected(k.kind, points, t1, t2, A, B);
        direct->AddIntegralOp(k.kind, A, B);
        direct->PeakIntegral(false, false);
        ASSERT_NE(direct->GetChromOpMgr()->AddOp(k.kind, A, B), nullptr);

        EXPECT_EQ(Ops(clicked.get()), Ops(direct.get()));
        EXPECT_EQ(chromop::Table(clicked.get()), chromop::Table(direct.get()));
        // The chart shows the new integration.
        EXPECT_EQ(Series()->GetBaseLines().size(), clicked->GetPeakShapes().size());
        std::vector<ZrPeak*> all;
        clicked->GetAllPeaks(all);
        EXPECT_EQ(Series()->GetLabels().size(), all.size());
        Close();
    }
}

TEST_F(ProcessChart, RightClickEndsACommandWithoutRecordingIt)
{
    auto c = Reopen(StoredIntegrated());
    Show(c.get());
    cmd.reset(ZrProcessCmdFactory::CreateCmd(ctl.get(), ChromOp_DelPeak));
    Click(chart(), AtTime(0.6));
    Send(chart(), QEvent::MouseButtonPress, AtTime(1.4), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(cmd, nullptr);
    EXPECT_EQ(ctl->GetProcessCommand(), nullptr);
    std::vector<ZrIntegralOp*> ops;
    c->GetIntegral()->GetChromOpsManual(ops);
    EXPECT_TRUE(ops.empty());
}

TEST_F(ProcessChart, UndoAndRedoOfTheTimedOperationsRaiseTheirEvent)
{
    auto c = Reopen(StoredIntegrated());
    const std::string before = chromop::Table(c.get());
    ReintegrateOnChange(c.get());
    Show(c.get());
    std::vector<int> kinds;
    auto* seen = new ZrChrom_EventListenerIntegralOpCmd;
    seen->m_callback = [&kinds](ZrEvent* e) {
        kinds.push_back(static_cast<ZrChrom_Event_IntegralOpCmd*>(e)->m_kind);
    };
    c->GetEventDispatcher().AddEventListener(seen);
    int reflushed = 0;
    ctl->m_fnReFlush = [&reflushed] { ++reflushed; };

    ctl->UnDo();   // nothing to undo
    EXPECT_TRUE(kinds.empty());
    cmd.reset(ZrProcessCmdFactory::CreateCmd(ctl.get(), ChromOp_DelPeak));
    Click(chart(), AtTime(0.55));
    Click(chart(), AtTime(1.45));
    const std::string deleted = chromop::Table(c.get());
    ASSERT_NE(deleted, before);
    ctl->UnDo();
    EXPECT_EQ(chromop::Table(c.get()), before);
    ctl->ReDo();
    EXPECT_EQ(chromop::Table(c.get()), deleted);
    EXPECT_EQ(kinds, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(reflushed, 3);
    EXPECT_EQ(Series()->GetBaseLines().size(), c->GetPeakShapes().size());
}

TEST_F(ProcessChart, AClickSelectsThePeakAreaUnderIt)
{
    auto c = Reopen(StoredWithRider());
    Show(c.get());
    ZrProcessChartSeriesStyle* style = Series()->GetProcessStyle();
    ASSERT_EQ(style->GetSelectedArea(), -1);
    // Inside the first area: between its start and apex, just above the
    // baseline.
    const ZrProcessAreaPoints& first = *Series()->GetAreas()[0];
    const double t = (first.front().x + first.back().x) / 2;
    const double y = Y()->ValueToPixel((first.front().y + first.back().y) / 2) - 3;
    Click(chart(), QPoint(static_cast<int>(std::lround(X()->ValueToPixel(t))),
                          static_cast<int>(y)));
    EXPECT_EQ(style->GetSelectedArea(), 0);
    EXPECT_TRUE(Series()->GetView()->GetAreaViews()[0]->m_bSelected);
    // Left of every area: nothing selected.
    Click(chart(), AtTime(0.1));
    EXPECT_EQ(style->GetSelectedArea(), -1);
    EXPECT_FALSE(Series()->GetView()->GetAreaViews()[0]->m_bSelected);
}

TEST_F(ProcessChart, ZoomUndoAndTheStoredRange)
{
    chromop::Fixture f;
    StoreFinished(f.chrom.get());
    auto c = Reopen(f.chrom->m_guid);
    Show(c.get());
    const double fullMin = Y()->GetViewMinValue(), fullMax = Y()->GetViewMaxValue();
    const double xEnd = X()->GetViewMaxValue();
    const QRect r = chart()->GetPaneView()->rect();
    auto in = [&r](double fx, double fy) {
        return QPoint(r.left() + static_cast<int>(fx * r.width()),
                      r.top() + static_cast<int>(fy * r.height()));
    };

    // Two zooms, undone one at a time; the last undo with no stored range
    // shows everything.
    double ax = 0, ay = 0, bx = 0, by = 0;
    chart()->GetSeriesPoint(in(0.2, 0.2), ax, ay);
    chart()->GetSeriesPoint(in(0.6, 0.7), bx, by);
    Drag(chart(), in(0.2, 0.2), in(0.6, 0.7));
    EXPECT_NEAR(X()->GetViewMinValue(), ax, 1e-9);
    EXPECT_NEAR(X()->GetViewMaxValue(), bx, 1e-9);
    EXPECT_NEAR(Y()->GetViewMaxValue(), ay, 1e-9);
    EXPECT_NEAR(Y()->GetViewMinValue(), by, 1e-9);
    chart()->SafeReplot();
    Drag(chart(), in(0.3, 0.3), in(0.5, 0.5));
    const double secondMin = X()->GetViewMinValue();
    chart()->SafeReplot();
    DoubleClick(chart(), in(0.5, 0.5));
    EXPECT_NEAR(X()->GetViewMinValue(), ax, 1e-9);
    EXPECT_NE(X()->GetViewMinValue(), secondMin);
    DoubleClick(chart(), in(0.5, 0.5));
    EXPECT_NEAR(X()->GetViewMinValue(), 0.0, 1e-9);
    EXPECT_NEAR(X()->GetViewMaxValue(), xEnd, 1e-9);
    EXPECT_NEAR(Y()->GetViewMinValue(), fullMin, 1e-9);
    EXPECT_NEAR(Y()->GetViewMaxValue(), fullMax, 1e-9);

    // A typed range (minimum and maximum swapped) is stored and shown.
    ctl->DoSetRange(5, 1, 0, 0);
    EXPECT_NEAR(Y()->GetViewMinValue(), 1, 1e-9);
    EXPECT_NEAR(Y()->GetViewMaxValue(), 5, 1e-9);
    EXPECT_NEAR(X()->GetViewMaxValue(), xEnd, 1e-9);
    double max = 0, min = 0, maxX = 0, minX = 0;
    Reopen(c->m_guid)->GetRange(max, min, maxX, minX);
    EXPECT_EQ(max, 5);
    EXPECT_EQ(min, 1);

    // Undo of a zoom goes back to the stored range; with a display factor
    // it is the same range the typed values showed.
    const int ratios[] = {1, 1000};
    for (int ratio : ratios) {
        SCOPED_TRACE(ratio);
        ctl->m_nYShowRadio = ratio;
        ctl->DoSetRange(1, 5, 0.5, 4);
        const double typedMin = Y()->GetViewMinValue(), typedMax = Y()->GetViewMaxValue();
        EXPECT_NEAR(typedMin, 1.0 * ratio, 1e-9);
        EXPECT_NEAR(typedMax, 5.0 * ratio, 1e-9);
        chart()->SafeReplot();
        Drag(chart(), in(0.3, 0.3), in(0.5, 0.5));
        chart()->SafeReplot();
        DoubleClick(chart(), in(0.4, 0.4));
        EXPECT_NEAR(Y()->GetViewMinValue(), typedMin, 1e-9);
        EXPECT_NEAR(Y()->GetViewMaxValue(), typedMax, 1e-9);
        EXPECT_NEAR(X()->GetViewMinValue(), 0.5, 1e-9);
        EXPECT_NEAR(X()->GetViewMaxValue(), 4, 1e-9);
    }

    // Full range clears the stored range, here and in the store.
    ctl->SetFullScreenYRClick();
    Reopen(c->m_guid)->GetRange(max, min, maxX, minX);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(min, 0);
    EXPECT_FALSE(ctl->IsRangeY());
}

TEST_F(ProcessChart, LabelSwitchesSetEveryLabelAndTheLabelsVisibility)
{
    auto c = Reopen(StoredWithRider());
    Show(c.get());
    ZrProcessChartSeries* series = Series();
    ASSERT_FALSE(series->GetLabels().empty());
    EXPECT_TRUE(series->GetLabelsVisible());
    const ZrLabelPoint& label = *series->GetLabels()[0];
    char time[32];
    std::snprintf(time, sizeof time, "%.3lf", label.m_retainTime);

    struct Step {
        void (ZrProcessChartController::*set)(bool);
        bool on;
        bool visible;
        std::wstring text;
    };
    const std::wstring t = QString::fromLatin1(time).toStdWString();
    const Step steps[] = {
        {&ZrProcessChartController::SetShowLableIndex, false, true, t},
        {&ZrProcessChartController::SetShowLableRetainTime, false, true, L""},
        {&ZrProcessChartController::SetShowLableName, false, false, L""},
        {&ZrProcessChartController::SetShowLableIndex, true, true, L"1"},
        {&ZrProcessChartController::SetShowLableRetainTime, true, true, L"1\r\n" + t},
    };
    for (const Step& s : steps) {
        (ctl.get()->*s.set)(s.on);
        EXPECT_EQ(series->GetLabelsVisible(), s.visible);
        EXPECT_EQ(label.GetLabelText(), s.text);
    }
    // A refill keeps the switches.
    ctl->ReFlushBaseArea();
    EXPECT_EQ(series->GetLabels()[0]->GetLabelText(), L"1\r\n" + t);

    // The menu offers the switches, checked as they are.
    QMenu menu;
    ASSERT_TRUE(ctl->CreateRClickMenus(menu, QPoint()));
    QStringList texts;
    for (QAction* a : menu.actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts.mid(0, 4), (QStringList{"名称", "保留时间", "峰序号", "显示栅格"}));
    EXPECT_FALSE(menu.actions()[0]->isChecked());
    EXPECT_TRUE(menu.actions()[1]->isChecked());
}

// Every peak's label stands inside the plot pane, the tallest peak's too
// (it reaches the top of the automatic range): the range leaves room for
// the tallest label in the pane's pixels as laid out, at every size of the
// pane, on the processing chart and on the processing window's. A range
// the user typed stays as typed.
TEST_F(ProcessChart, EveryLabelLiesInsideThePlotPaneAtEverySize)
{
    chromop::Fixture f;
    for (ZrPeak* peak : f.chrom->GetPeaks())
        peak->ForceName = "Cl-";
    StoreFinished(f.chrom.get());
    for (bool window : {false, true}) {
        SCOPED_TRACE(window ? "processing window" : "processing chart");
        QFile::remove(QString::fromStdString(ZrTool::GetApplicationPath() + "/processSetInfo.ini"));
        if (window)
            Show(std::make_unique<ZrMultiChromProcessChartController>(f.chrom.get(), nullptr));
        else
            Show(f.chrom.get());
        ASSERT_EQ(ctl->GetLabelName(0).count(QStringLiteral("\r\n")), 2);   // three lines
        for (const QSize size : {QSize(900, 500), QSize(700, 330), QSize(900, 250), QSize(600, 700)}) {
            SCOPED_TRACE(size.height());
            pane->resize(size);
            QApplication::processEvents();
            const QRectF inside(chart()->GetPaneView()->rect());
            const std::vector<QRectF> labels = Series()->GetView()->GetLabelRects();
            ASSERT_EQ(labels.size(), f.chrom->GetPeaks().size());
            for (const QRectF& label : labels) {
                EXPECT_TRUE(inside.contains(label))
                    << "label (" << label.left() << ", " << label.top() << ", " << label.width() << " x "
                    << label.height() << ") outside the pane from " << inside.top() << " to "
                    << inside.bottom();
            }
        }
        ctl->DoSetRange(2, 5, 0, 0);
        pane->resize(800, 400);
        QApplication::processEvents();
        EXPECT_EQ(Y()->GetViewMinValue(), 2);
        EXPECT_EQ(Y()->GetViewMaxValue(), 5);
        ctl->SetFullScreenYRClick();
    }
}

TEST_F(ProcessChart, RangeDialogSetsTheShownAndStoredRange)
{
    chromop::Fixture f;
    StoreFinished(f.chrom.get());
    auto c = Reopen(f.chrom->m_guid);
    Show(c.get());
    const double xEnd = X()->GetViewMaxValue();
    ASSERT_TRUE(ctl->SetRangeY());
    ZrSetRangeDlg* dlg = ctl->GetRangeDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    auto field = [dlg](const char* id) { return dlg->findChild<CEditNumber*>(id); };
    ASSERT_NE(field("1134"), nullptr);
    EXPECT_EQ(field("1134")->text(), "0.00");
    // Minimum above maximum: the chart swaps them.
    field("1134")->setText("2.50");
    field("1003")->setText("7.25");
    field("1135")->setText("6.00");
    field("1005")->setText("1.00");
    QTest::mouseClick(dlg->findChild<QPushButton*>("1001"), Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_NEAR(Y()->GetViewMinValue(), 2.5, 1e-9);
    EXPECT_NEAR(Y()->GetViewMaxValue(), 7.25, 1e-9);
    EXPECT_NEAR(X()->GetViewMinValue(), 1, 1e-9);
    EXPECT_NEAR(X()->GetViewMaxValue(), 6, 1e-9);

    // The stored range comes back with the chromatogram, on its chart and
    // in the dialog.
    auto again = Reopen(c->m_guid);
    double max = 0, min = 0, maxX = 0, minX = 0;
    again->GetRange(max, min, maxX, minX);
    EXPECT_EQ(max, 7.25);
    EXPECT_EQ(min, 2.5);
    EXPECT_EQ(maxX, 6);
    EXPECT_EQ(minX, 1);
    ctl->UpdateChrom(again.get());
    c.reset();
    ctl->UpdateRange();
    EXPECT_EQ(field("1134")->text(), "7.25");
    EXPECT_EQ(field("1005")->text(), "1.00");
    chart()->SafeReplot();
    EXPECT_NEAR(Y()->GetViewMaxValue(), 7.25, 1e-9);
    EXPECT_NEAR(X()->GetViewMaxValue(), 6, 1e-9);

    // All four 0: the whole chromatogram.
    for (const char* id : {"1134", "1003", "1135", "1005"})
        field(id)->setText("0");
    dlg->OnSet();
    EXPECT_NEAR(X()->GetViewMinValue(), 0, 1e-9);
    EXPECT_NEAR(X()->GetViewMaxValue(), xEnd, 1e-9);
    EXPECT_FALSE(ctl->IsRangeY());
}

TEST_F(ProcessChart, ColourDialogColoursOnlyTheChosenSeriesLine)
{
    auto c = Reopen(StoredIntegrated());
    Show(c.get());
    ZrProcessChartSeries* first = Series();
    ZrProcessChartSeries* second = ctl->CreateSeries(QStringLiteral("second"), chromop::kPpm);
    ASSERT_NE(second, nullptr);
    const QColor firstColour = first->GetGraph()->pen().color();

    ZrSetSeriesColorDlg dlg(chart()->GetContent()->GetSeries(), chart());
    dlg.show();
    CEditReport& grid = dlg.GetPane().GetReport();
    ASSERT_EQ(grid.GetRecords()->GetCount(), 2);
    EXPECT_EQ(grid.GetRecords()->GetAt(1)->GetItem(0)->GetCaption(nullptr), "second");
    EXPECT_EQ(grid.GetRecords()->GetAt(1)->GetItem(1)->GetBackgroundColor(), second->GetColor());

    // The "..." button of the second row's colour cell, answered in the
    // colour dialog.
    const QColor chosen(10, 200, 30);
    grid.setFocus();
    grid.setCurrentIndex(grid.IndexOf(grid.GetRows()->GetAt(1), 1));
    QTest::keyClick(&grid, Qt::Key_F2);
    QToolButton* button = nullptr;
    for (QToolButton* b : grid.viewport()->findChildren<QToolButton*>("InplaceButton"))
        button = b->isVisible() ? b : button;
    ASSERT_NE(button, nullptr);
    bool answered = false;
    std::function<void()> answer = [&] {
        if (auto* colours = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            colours->setCurrentColor(chosen);
            colours->accept();
            answered = true;
        } else {
            QTimer::singleShot(5, answer);
        }
    };
    QTimer::singleShot(0, answer);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(second->GetColor(), chosen);
    EXPECT_EQ(second->GetGraph()->pen().color(), chosen);
    EXPECT_EQ(first->GetGraph()->pen().color(), firstColour);
    EXPECT_EQ(grid.GetRecords()->GetAt(1)->GetItem(1)->GetBackgroundColor(), chosen);

    // "刷新" lists the chart's series as they are now.
    ctl->CreateSeries(QStringLiteral("third"), chromop::kPpm);
    CXTPControlButton* refresh = dlg.GetPane().GetToolBar().FindButton(111);
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->GetCaption(), "刷新");
    refresh->Execute();
    ASSERT_EQ(grid.GetRecords()->GetCount(), 3);
    EXPECT_EQ(grid.GetRecords()->GetAt(1)->GetItem(1)->GetBackgroundColor(), chosen);
}

// Several stored chromatograms on one chart: every one a series of its
// own colour with its baselines, the current one with the labels; the
// others follow show-all. The label switches are kept for the next chart.
TEST_F(ProcessChart, TheProcessingWindowsChartOfOneChromatogramShowsItsPeakLabels)
{
    // No settings: every label switch is on.
    QFile::remove(QString::fromStdString(ZrTool::GetApplicationPath() + "/processSetInfo.ini"));
    auto c = Reopen(StoredWithRider());
    Show(std::make_unique<ZrMultiChromProcessChartController>(c.get(), nullptr));
    ASSERT_EQ(ctl->GetSeriesCount(), 1);
    ZrProcessChartSeries* series = Series();
    ASSERT_NE(series, nullptr);
    ASSERT_FALSE(series->GetLabels().empty());
    EXPECT_TRUE(series->GetLabelsVisible());
    EXPECT_EQ(series->GetLabels()[0]->GetLabelText().substr(0, 3), L"1\r\n");
}

TEST_F(ProcessChart, OverlapShowsEveryChromatogramAndKeepsTheLabelSwitches)
{
    std::vector<std::unique_ptr<IC_Chromatogram>> opened;
    std::vector<IC_Chromatogram*> list;
    for (int i = 0; i < 3; ++i) {
        opened.push_back(Reopen(StoredIntegrated()));
        opened.back()->UpdateName("chrom " + std::to_string(i));
        list.push_back(opened.back().get());
    }
    auto make = [&list]() {
        auto multi = std::make_unique<ZrMultiChromProcessChartController>(list[1], nullptr);
        multi->SetOveLap(true, list);
        return multi;
    };
    // No settings yet: the defaults.
    const QString ini = QString::fromStdString(ZrTool::GetApplicationPath() + "/processSetInfo.ini");
    QFile::remove(ini);
    auto first = make();
    EXPECT_EQ(first->GetIniPath(), ini.toStdString());
    ZrMultiChromProcessChartController* multi = first.get();
    Show(std::move(first));

    ASSERT_EQ(ctl->GetSeriesCount(), 3);
    std::vector<QColor> colours;
    for (int i = 0; i < 3; ++i) {
        auto* series = dynamic_cast<ZrProcessChartSeries*>(ctl->GetSeries(i));
        ASSERT_NE(series, nullptr);
        EXPECT_EQ(series->GetName().toStdString(), list[i]->m_name);
        EXPECT_EQ(series->GetBaseLines().size(), list[i]->GetPeakShapes().size());
        EXPECT_EQ(series->GetLabels().empty(), i != 1) << i;
        EXPECT_EQ(series->GetLabelsVisible(), i == 1) << i;
        EXPECT_TRUE(series->GetGraph()->visible()) << "overlap shows all";
        EXPECT_EQ(multi->GetChrom(i), list[i]);
        for (const QColor& c : colours)
            EXPECT_NE(series->GetGraph()->pen().color(), c) << i;
        colours.push_back(series->GetGraph()->pen().color());
    }
    EXPECT_EQ(multi->GetChrom(3), nullptr);
    EXPECT_EQ(ctl->m_nCurSeries, 1);

    ASSERT_TRUE(multi->SetShowCur());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ctl->GetSeries(i)->GetGraph()->visible(), i == 1) << i;

    // The name switch off is written; the next chart reads it back.
    multi->SetShowLableName(false);
    EXPECT_EQ(ZrTool::GetIniInt("ProcessView", "bShowName", "1", multi->GetIniPath()), 0);
    Show(make());
    EXPECT_FALSE(ctl->m_bShowName);
    EXPECT_TRUE(ctl->m_bShowRetainTime);
    EXPECT_TRUE(ctl->m_bLabelVisible);
    multi = static_cast<ZrMultiChromProcessChartController*>(ctl.get());
    multi->SetShowLableRetainTime(false);
    multi->SetShowLableIndex(false);
    Show(make());
    EXPECT_FALSE(ctl->m_bLabelVisible);
    EXPECT_FALSE(ctl->GetSeries(1)->GetLabelsVisible());
    QFile::remove(ini);
}

namespace {

// The readout window: reads the point while the message is handled.
class ReadoutBox : public ZrWindowReceiver {
public:
    ReadoutBox() : hwnd(ZrCreateWindowHandle(this)) {}
    ~ReadoutBox() override { ZrDestroyWindowHandle(hwnd); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_CHART_CURSOR)
            seen.push_back({*reinterpret_cast<const QPointF*>(wParam), lParam});
        return 0;
    }
    void MessagesPending() override {}
    HWND hwnd;
    std::vector<std::pair<QPointF, LPARAM>> seen;
};

} // namespace

TEST_F(ProcessChart, PointerReadoutGoesToTheReadoutWindow)
{
    auto c = Reopen(StoredIntegrated());
    ReadoutBox box;
    Show(std::make_unique<ZrProcessChartController>(c.get(), box.hwnd));
    const QPoint inside = AtTime(2.0);
    // The point is the controller's own: each message is read as it comes.
    Send(chart(), QEvent::MouseMove, inside, Qt::NoButton, Qt::NoButton);
    ZrDispatchMessages(box.hwnd);
    Send(chart(), QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton);
    ZrDispatchMessages(box.hwnd);
    ASSERT_EQ(box.seen.size(), 2u);
    double t = 0, v = 0;
    chart()->GetSeriesPoint(inside, t, v);
    EXPECT_NEAR(box.seen[0].first.x(), t, 1e-9);
    EXPECT_NEAR(box.seen[0].first.y(), v, 1e-9);
    EXPECT_EQ(box.seen[0].second, 1);
    EXPECT_EQ(box.seen[1].second, 0);
}

// The chromatograms of the current chromatogram's suitability test on one
// chart: a series each in the order of their GUID text (a GUID without a
// chromatogram takes no number), the current one with the labels and the
// only one shown until show-all; a double click on a legend entry asks the
// frame to open that entry's chromatogram.
TEST_F(ProcessChart, SuitabilityModeShowsTheTestsChromatogramsInGuidOrder)
{
    std::vector<std::string> guids;
    for (int i = 0; i < 3; ++i)
        guids.push_back(StoredIntegrated());
    std::sort(guids.begin(), guids.end());
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    ASSERT_TRUE(mgr->Reload());
    std::vector<IC_Chromatogram*> chroms;
    for (size_t i = 0; i < guids.size(); ++i) {
        // Only the current one was opened before; the chart loads the
        // others' details itself.
        IC_Chromatogram* c = mgr->GetChrom(guids[i], i == 1);
        ASSERT_NE(c, nullptr);
        c->UpdateName("sst " + std::to_string(i));
        chroms.push_back(c);
    }
    ZrSSTManager::GetInstance();
    auto* sst = new ZrSST;
    sst->m_name = "chart SST";
    for (IC_Chromatogram* c : chroms) {
        c->SetSSTGuid(sst->m_guid);
        sst->AddChrom(c->m_guid, "cal");
    }
    // Sorts between the first two: skipped without a number.
    sst->AddChrom(guids[0] + "0", "cal");
    ZrSSTManager::GetInstance()->AddSST(sst);
    ZrQueueWindow frame;
    ZrProjectMgr::GetInstance().SetMainWnd(frame.GetHwnd());
    struct Restore {
        ~Restore() { ZrProjectMgr::GetInstance().SetMainWnd(nullptr); }
    } restore;

    const QString ini = QString::fromStdString(ZrTool::GetApplicationPath() + "/processSetInfo.ini");
    QFile::remove(ini);
    auto made = std::make_unique<ZrMultiChromProcessChartController>(chroms[1], nullptr);
    ZrMultiChromProcessChartController* multi = made.get();
    EXPECT_EQ(multi->GetSST(), sst);
    Show(std::move(made));

    auto check = [&](size_t current, bool all) {
        ASSERT_EQ(ctl->GetSeriesCount(), 3);
        EXPECT_EQ(ctl->m_nCurSeries, int(current));
        for (size_t i = 0; i < chroms.size(); ++i) {
            auto* series = dynamic_cast<ZrProcessChartSeries*>(ctl->GetSeries(int(i)));
            ASSERT_NE(series, nullptr);
            std::vector<ZrPoint> points;
            chroms[i]->GetPoints(points);
            EXPECT_EQ(series->GetName().toStdString(), chroms[i]->m_name);
            EXPECT_EQ(series->GetGraph()->data()->size(), int(points.size())) << i;
            EXPECT_EQ(series->GetBaseLines().size(), chroms[i]->GetPeakShapes().size()) << i;
            EXPECT_EQ(series->GetLabels().empty(), i != current) << i;
            EXPECT_EQ(series->GetGraph()->visible(), all || i == current) << i;
            EXPECT_EQ(multi->GetChrom(int(i)), chroms[i]);
        }
        EXPECT_EQ(multi->GetChrom(3), nullptr);
    };
    check(1, false);
    ASSERT_TRUE(multi->SetShowCur());
    check(1, true);

    // The third legend entry, double-clicked.
    const QRect legend = chart()->GetContent()->GetLegend()->GetRect();
    ASSERT_TRUE(legend.isValid());
    DoubleClick(chart(), QPoint(legend.center().x(), legend.top() + legend.height() * 5 / 6));
    UINT msg = 0;
    WPARAM w = 0;
    LPARAM l = 0;
    ASSERT_TRUE(frame.WaitMessage(msg, w, l, 0));
    EXPECT_EQ(msg, WM_OPEN_CHROM_PROCESS);
    EXPECT_EQ(reinterpret_cast<IC_Chromatogram*>(w), chroms[2]);

    // Another current chromatogram of the test: the chart is built anew
    // around it, show-all kept.
    multi->UpdateChrom(chroms[0]);
    check(0, true);
    ASSERT_TRUE(multi->SetShowCur());
    check(0, false);

    Close();
    EXPECT_TRUE(ZrSSTManager::GetInstance()->DelSST(sst));
    QFile::remove(ini);
}

// The display range is stored as typed, to the last digit, and comes back
// so; a store that refuses it is told and the chart shows what is stored.
TEST_F(ProcessChart, TheDisplayRangeIsStoredExactlyAndARefusedStoreIsTold)
{
    chromop::Fixture f;
    StoreFinished(f.chrom.get());
    auto c = Reopen(f.chrom->m_guid);
    Show(c.get());
    {
        MessageBoxRecorder boxes;
        ctl->DoSetRange(1.23456789, 5.987654321, 0.125, 4.0000001);
        EXPECT_TRUE(boxes.texts.empty());
    }
    double max = 0, min = 0, maxX = 0, minX = 0;
    Reopen(c->m_guid)->GetRange(max, min, maxX, minX);
    EXPECT_EQ(max, 5.987654321);
    EXPECT_EQ(min, 1.23456789);
    EXPECT_EQ(maxX, 4.0000001);
    EXPECT_EQ(minX, 0.125);

    ASSERT_TRUE(db.Exec("create trigger refuse_ranges before update on tb_chromatogramext for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    {
        // After each refused store the chart shows the stored range.
        const double ratio = std::max(c->GetYShowRadio(), 1);
        auto showsStored = [&] {
            EXPECT_NEAR(Y()->GetViewMinValue(), 1.23456789 * ratio, 1e-9);
            EXPECT_NEAR(Y()->GetViewMaxValue(), 5.987654321 * ratio, 1e-9);
        };
        MessageBoxRecorder boxes;
        ctl->DoSetRange(2, 3, 0, 0);
        showsStored();
        ctl->SetFullScreenYRClick();
        showsStored();
        EXPECT_EQ(boxes.texts, (std::vector<QString>{QStringLiteral("显示量程保存失败"),
                                                     QStringLiteral("显示量程保存失败")}));
    }
    Reopen(c->m_guid)->GetRange(max, min, maxX, minX);
    EXPECT_EQ(max, 5.987654321);
    EXPECT_EQ(min, 1.23456789);
    // The shown chromatogram keeps what its row holds.
    double shownMax = 0, shownMin = 0, shownMaxX = 0, shownMinX = 0;
    c->GetRange(shownMax, shownMin, shownMaxX, shownMinX);
    EXPECT_EQ(shownMax, max);
    EXPECT_EQ(shownMin, min);
    EXPECT_EQ(shownMaxX, maxX);
    EXPECT_EQ(shownMinX, minX);
}

// "导出到txt" writes every point; a file that cannot be written (here: the
// process may write no more than 64 bytes, as on a full disk) is told.
TEST_F(ProcessChart, TextExportWritesEveryPointAndTellsAFailedWrite)
{
    chromop::Fixture f;
    StoreFinished(f.chrom.get());
    auto c = Reopen(f.chrom->m_guid);
    Show(c.get());
    ScratchDir dir;
    auto exportAs = [&](const QString& name) {
        OnNextDialog<QFileDialog>([&dir, name](QFileDialog& dlg) {
            dlg.setDirectory(QString::fromStdString(dir.Path()));
            dlg.findChild<QLineEdit*>("fileNameEdit")->setText(name);
            static_cast<QDialog&>(dlg).accept();
        });
        return ctl->Export2Txt();
    };
    std::vector<ZrPoint> points;
    c->GetPoints(points);
    ASSERT_GT(points.size(), 10u);
    {
        MessageBoxRecorder boxes;
        EXPECT_TRUE(exportAs("good.txt"));
        EXPECT_TRUE(boxes.texts.empty());
    }
    std::ifstream in(dir.File("good.txt"));
    size_t lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    EXPECT_EQ(lines, points.size());

    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 64;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    std::vector<QString> said;
    {
        MessageBoxRecorder boxes;
        OnNextDialog<QFileDialog>([&dir, &small](QFileDialog& dlg) {
            dlg.setDirectory(QString::fromStdString(dir.Path()));
            dlg.findChild<QLineEdit*>("fileNameEdit")->setText("full.txt");
            setrlimit(RLIMIT_FSIZE, &small);
            static_cast<QDialog&>(dlg).accept();
        });
        ctl->Export2Txt();
        setrlimit(RLIMIT_FSIZE, &previous);
        said = boxes.texts;
    }
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(said, std::vector<QString>{QStringLiteral("导出失败")});
}
