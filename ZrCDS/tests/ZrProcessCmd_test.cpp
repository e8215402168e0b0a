// Widget test: one QApplication.
// Chart commands of manual integration, their finishing by the processing
// chart, the operation event and the operation table, on real widgets of
// the offscreen platform.
#include <gtest/gtest.h>

#include <QMenu>
#include <memory>
#include <string>
#include <vector>

#include "support/ChromTestKit.h"
#include "ZrCDS/ZrChromatogram/IC_ChromEvents.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOpMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ui/ZrChromOpReportController.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/ProcessView/ZrProcessChartController.h"
#include "ZrCDS/ZrChromatogram/IC_ChromOp.h"
#include "ZrCDS/ZrChromatogram/ui/ZrProcessCmd.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Report/CEditReportPane.h"
#include "ZrUI/Report/CXTPReportColumn.h"
#include "ZrUI/ZrChart/ZrChartControl.h"

namespace {

// The smallest host a command can work on. A command enters itself in current when it is created
// and clears it when it is destroyed, so the host must outlive its commands; current does not own
// them.
class Host : public ZrProcessCmdHost {
public:
    ZrChartControl* GetChartControl() override { return &chart; }
    ZrProcessCmd* GetProcessCommand() override { return current; }
    void SetProcessCommand(ZrProcessCmd* cmd) override { current = cmd; }

    ZrChartControl chart;
    ZrProcessCmd* current = nullptr;
};

// A click as the chart controller hands it on: a at the data point at or
// before the clicked time, b at or after it (1 point per minute here).
struct Click {
    double time;
};

ZrFPoint Near(double t)
{
    const int i = static_cast<int>(t);
    return ZrFPoint(i, t, 1.0, ZrFPoint::None);
}

// Rounds up except on a data point: 20.6 gives 21, but 20.0 stays 20, or the range would grow by a
// point.
ZrFPoint Far(double t)
{
    const int i = static_cast<int>(t) + (t == static_cast<int>(t) ? 0 : 1);
    return ZrFPoint(i, t, 1.0, ZrFPoint::None);
}

// True once the command has all its clicks, so the first of two answers false.
bool Send(ZrProcessCmd* cmd, double t)
{
    ZrFPoint a = Near(t), b = Far(t);
    return cmd->Click(a, b);
}

} // namespace

TEST(ZrProcessCmd, TwoClicksGiveAnOrderedPairCoveringBoth)
{
    struct Case {
        double first, second;
        int aIndex, bIndex;
        double aTime, bTime;
    };
    const Case cases[] = {
        {10.4, 20.6, 10, 21, 10.4, 20.6}, // left to right
        {20.6, 10.4, 10, 21, 10.4, 20.6}, // right to left: the same
        {15.5, 15.5, 15, 16, 15.5, 15.5}, // same time: taken as right to left
        {10.0, 20.0, 10, 20, 10.0, 20.0}, // on data points
    };
    for (const Case& c : cases) {
        Host host;
        // Declared after host and so destroyed first, also when an ASSERT leaves the test early.
        std::unique_ptr<ZrProcessCmd> cmd(
            ZrProcessCmdFactory::CreateCmd(&host, ChromOp_VertSplit));
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(host.current, cmd.get());
        EXPECT_TRUE(host.chart.m_bCmdMode);
        EXPECT_TRUE(host.chart.m_bSnap);
        EXPECT_EQ(host.chart.GetCursorType(), ZrChartControl::CursorLeft);
        EXPECT_FALSE(Send(cmd.get(), c.first));
        EXPECT_EQ(host.chart.GetCursorType(), ZrChartControl::CursorRight);
        ASSERT_TRUE(Send(cmd.get(), c.second)) << c.first;
        // A takes the lower neighbour of the earlier time and B the upper neighbour of the later
        // one. For 20.6 then 10.4 that is 10 and 21; merely swapping the points picked in click
        // order would give 11 and 20, a range that misses both clicks.
        EXPECT_EQ(cmd->A.index, c.aIndex) << c.first;
        EXPECT_EQ(cmd->B.index, c.bIndex) << c.first;
        EXPECT_DOUBLE_EQ(cmd->A.x, c.aTime);
        EXPECT_DOUBLE_EQ(cmd->B.x, c.bTime);

        // The destructor gives the chart back: no current command, no command mode, no snapping.
        cmd.reset();
        EXPECT_EQ(host.current, nullptr);
        EXPECT_FALSE(host.chart.m_bCmdMode);
        EXPECT_FALSE(host.chart.m_bSnap);
    }
}

TEST(ZrProcessCmd, FactoryKindsAndOneClickCommands)
{
    Host host;
    struct Kind {
        ChromOpType type;
        int kind;
        int cursor;
    };
    // The first cursor depends on what is picked: 2 for a peak end, 3 for a split position,
    // otherwise 1, which is CursorLeft.
    const Kind kinds[] = {
        {ChromOp_DelPeak, 1, 1},      {ChromOp_ValleySplit, 2, 1},  {ChromOp_VertSplit, 3, 1},
        {ChromOp_HorzForward, 4, 1},  {ChromOp_HorzBackward, 5, 1}, {ChromOp_FrontTangent, 6, 1},
        {ChromOp_BackTangent, 7, 1},  {ChromOp_PeakStart, 11, 1},   {ChromOp_PeakEnd, 12, 2},
        {ChromOp_SplitPos, 13, 3},    {ChromOp_AddPositive, 14, 1}, {ChromOp_AddNegative, 15, 1},
    };
    for (const Kind& k : kinds) {
        std::unique_ptr<ZrProcessCmd> cmd(ZrProcessCmdFactory::CreateCmd(&host, k.type));
        ASSERT_NE(cmd, nullptr) << k.kind;
        EXPECT_EQ(cmd->GetKind(), k.kind);
        EXPECT_EQ(host.chart.GetCursorType(), k.cursor) << k.kind;
    }
    // The negative-peak, forced-name and solvent tools have no operation:
    // they must not turn into a deletion of the range.
    for (ChromOpType type : {ChromOp_ConvertNegative, ChromOp_ClipNegative,
                             ChromOp_DiscardNegative, ChromOp_ForceName, ChromOp_Solvent,
                             ChromOp_None, ChromOp_Filter})
        EXPECT_EQ(ZrProcessCmdFactory::CreateCmd(&host, type), nullptr) << type;

    // A single click completes it and fills A alone, with the point before the time; B keeps index
    // 0.
    ZrProcessCmd_PeakStart start(&host);
    EXPECT_TRUE(Send(&start, 5.5));
    EXPECT_EQ(start.A.index, 5);
    EXPECT_EQ(start.B.index, 0);
    ZrProcessCmd_PeakEnd end(&host);
    EXPECT_TRUE(Send(&end, 5.5));
    EXPECT_EQ(end.B.index, 6);
    EXPECT_EQ(end.A.index, 0); // stays empty
    // One position serves as both ends, so A and B both take the lower neighbour 5.
    ZrProcessCmd_PeakSeprationPos pos(&host);
    EXPECT_TRUE(Send(&pos, 5.5));
    EXPECT_EQ(pos.A.index, 5);
    EXPECT_EQ(pos.B.index, 5);
    // A range pick has a kind of its own, apart from the operations, and carries the caller's
    // number through unchanged.
    ZrProcessCmd_Integral range(&host, 2);
    EXPECT_EQ(range.GetKind(), 1000);
    EXPECT_EQ(range.GetValue(), 2);
}

namespace {

// A command finished on the processing chart of a stored chromatogram.
class FinishedCommand : public chromkit::StoreTest {
protected:
    void SetUp() override
    {
        chromkit::StoreTest::SetUp();
        std::unique_ptr<IC_Chromatogram> made(
            chromkit::MakeChrom(std::vector<double>(20, 0.0), 1));
        ASSERT_TRUE(ZrDBTool::GetInstance().AddChrom(made.get()));
        ASSERT_TRUE(ZrDBTool::GetInstance().UpdateStopInfo(made.get()));
        // The tests work on the copy read back from the store, not on the saved object, which is
        // freed at the end of SetUp.
        chrom = chromkit::LoadStored(made->m_guid);
        ASSERT_TRUE(chrom && chrom->InitData());
        ctl = std::make_unique<ZrProcessChartController>(chrom.get(), nullptr);
        chart.SetController(ctl.get());
        ctl->CreateChart();
        // The processing view ends the command when the chart loses the focus.
        ctl->m_KillFocusCB = [this](QWidget*) { cmd.reset(); };
        auto* integral = new ZrChrom_EventListenerIntegralOpCmd;
        integral->m_callback = [this](ZrEvent* e) {
            // The event arrives as its base class; the cast holds only because this listener type
            // is paired with this event type.
            auto* ev = static_cast<ZrChrom_Event_IntegralOpCmd*>(e);
            seen.push_back("integral " + std::to_string(ev->m_kind) + " "
                           + std::to_string(ev->m_op->GetType()));
        };
        chrom->GetEventDispatcher().AddEventListener(integral);
        auto* op = new ZrChrom_EventListenerOpCmd;
        op->m_callback = [this](ZrEvent* e) {
            auto* ev = static_cast<ZrChrom_Event_OpCmd*>(e);
            ops.push_back(ev->m_op);
            seen.push_back("op " + std::to_string(ev->m_flag));
        };
        chrom->GetEventDispatcher().AddEventListener(op);
    }
    void TearDown() override
    {
        // The command's destructor calls its host, so it has to go before ctl. ctl in turn was
        // built on chrom, which is destroyed with the fixture afterwards.
        cmd.reset();
        ctl.reset();
    }

    // The command's clicks, then what the chart does with a complete one.
    void Finish(ChromOpType type, std::initializer_list<double> times)
    {
        // The previous CommandDone has already emptied cmd. Were an old command still there, reset
        // would destroy it after the new one had registered, and its destructor would clear the
        // host's entry.
        cmd.reset(ZrProcessCmdFactory::CreateCmd(ctl.get(), type));
        ASSERT_NE(cmd, nullptr);
        bool complete = false;
        for (double t : times)
            complete = Send(cmd.get(), t);
        ASSERT_TRUE(complete);
        // This ends in the focus callback set up above, which resets cmd, so the command must not
        // be used afterwards.
        ctl->CommandDone();
    }

    std::unique_ptr<IC_Chromatogram> chrom;
    std::unique_ptr<ZrProcessChartController> ctl;
    ZrChartControl chart;
    std::unique_ptr<ZrProcessCmd> cmd;
    std::vector<std::string> seen;
    std::vector<IC_ChromOp*> ops;
};

} // namespace

TEST_F(FinishedCommand, BecomesTheTimedAndTheManualOperation)
{
    // Peak end picked at 5.5 min: the operation moves the end of the peak
    // before the point and uses B only.
    Finish(ChromOp_PeakEnd, {5.5});
    EXPECT_EQ(cmd, nullptr) << "the finished command was ended";
    EXPECT_EQ(ctl->GetProcessCommand(), nullptr);
    // The integral event comes first and carries type 12, the peak end; the event of the manual
    // operation follows it.
    EXPECT_EQ(seen, (std::vector<std::string>{"integral 1 12", "op 1"}));
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0]->GetName(), L"峰终点");
    // The command left A empty. The operation takes B, 5.5 rounded up to 6, for both points;
    // otherwise A would be index 0.
    EXPECT_EQ(ops[0]->GetPointA().index, 6);
    EXPECT_EQ(ops[0]->GetPointB().index, 6);
    ASSERT_FALSE(chrom->GetChromOpMgr()->GetChromOps().empty());
    EXPECT_EQ(chrom->GetChromOpMgr()->GetChromOps().top(), ops[0]);

    // Clicked from right to left: 3.7 is cut to 3 and 12.2 rises to 13.
    Finish(ChromOp_BackTangent, {12.2, 3.7});
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[1]->GetName(), L"后切线");
    EXPECT_EQ(ops[1]->GetPointA().index, 3);
    EXPECT_EQ(ops[1]->GetPointB().index, 13);

    // Both are timed operations of the chromatogram's integration, in order.
    std::vector<ZrIntegralOp*> timed;
    chrom->GetIntegral()->GetChromOpsManual(timed);
    ASSERT_EQ(timed.size(), 2u);
    EXPECT_EQ(timed[0]->GetType(), ChromOp_PeakEnd);
    EXPECT_EQ(timed[1]->GetType(), ChromOp_BackTangent);
    EXPECT_EQ(timed[1]->GetPointA().index, 3);
    EXPECT_EQ(timed[1]->GetPointB().index, 13);
}

TEST_F(FinishedCommand, ARangePickGoesToItsTakerOnly)
{
    ZrProcessCmd* picked = nullptr;
    ctl->m_fnCmdDone = [&picked](ZrProcessCmd* c) { picked = c; };
    cmd.reset(new ZrProcessCmd_Integral(ctl.get(), 1));
    // The address is kept for the comparison only, as CommandDone ends the command.
    ZrProcessCmd* range = cmd.get();
    Send(range, 2.5);
    ASSERT_TRUE(Send(range, 7.5));
    ctl->CommandDone();
    EXPECT_EQ(picked, range);
    EXPECT_EQ(cmd, nullptr);
    EXPECT_TRUE(seen.empty());
    std::vector<ZrIntegralOp*> timed;
    chrom->GetIntegral()->GetChromOpsManual(timed);
    EXPECT_TRUE(timed.empty());
}

namespace {

class OpTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        chrom.reset(chromkit::MakeChrom(std::vector<double>(20, 0.0), 1));
        mgr = std::make_unique<IC_ChromOpMgr>(chrom.get());
        ctrl = std::make_unique<ZrChromOpReportController>(mgr.get());
        host.resize(600, 300);
        pane.SetController(ctrl.get());
        ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 580, 280), &host), 1);
        grid = &pane.m_report;
    }

    IC_ChromOp* Add(ChromOpType type, int a, int b)
    {
        // Points lie a second apart here: index 90 is 90 / 60 = 1.5 min. AddOp also places the
        // operation on the done stack, which the undo and the refill below build on.
        return mgr->AddOp(type, ZrFPoint(a, a / 60.0, 0, ZrFPoint::None),
                          ZrFPoint(b, b / 60.0, 0, ZrFPoint::None));
    }

    QString Cell(int row, int col)
    {
        return grid->GetRecords()->GetAt(row)->GetItem(col)->GetCaption(nullptr);
    }

    std::unique_ptr<IC_Chromatogram> chrom;
    std::unique_ptr<IC_ChromOpMgr> mgr;
    std::unique_ptr<ZrChromOpReportController> ctrl;
    QWidget host;
    // Declared after ctrl and after host, the widget it is created on, so it is destroyed before
    // both.
    CEditReportPane pane;
    CEditReport* grid = nullptr;
};

} // namespace

TEST_F(OpTable, ColumnsRowsAndUndo)
{
    ASSERT_EQ(grid->GetColumns()->GetCount(), 6);
    const char* captions[] = {"序号", "操作名称", "时间A", "时间B", "命令状态", "操作时间"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(grid->GetColumns()->GetAt(i)->GetCaption(), QString::fromUtf8(captions[i]));
    EXPECT_EQ(grid->GetColumns()->GetAt(0)->GetAlignment(), DT_CENTER);
    EXPECT_EQ(grid->GetColumns()->GetAt(1)->GetAlignment(), DT_LEFT);
    EXPECT_EQ(grid->GetRecords()->GetCount(), 0);

    IC_ChromOp* first = Add(ChromOp_DelPeak, 30, 90);
    ctrl->Do(first);
    ctrl->Do(Add(ChromOp_ValleySplit, 60, 120));
    IC_ChromOp* third = Add(ChromOp_VertSplit, 6, 9);
    // Its validity test fails on a chromatogram without peaks.
    EXPECT_FALSE(mgr->Do(third));
    // A refused operation still gets its row, with the refusal in the state column.
    ctrl->Do(third);
    ASSERT_EQ(grid->GetRecords()->GetCount(), 3);
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(Cell(0, 1), "删除峰");
    EXPECT_EQ(Cell(0, 2), "0.500000");
    EXPECT_EQ(Cell(0, 3), "1.500000");
    EXPECT_EQ(Cell(0, 4), "OK");
    // The row's own operation time (the operations may straddle a second).
    EXPECT_EQ(Cell(0, 5), QString::fromStdWString(first->GetOpTime()));
    EXPECT_EQ(Cell(2, 4), "操作无效");

    // The manager takes the operation off its stack and the table drops its last row; both steps
    // are needed to keep them in line.
    ctrl->UnDo(mgr->UnDo());
    ASSERT_EQ(grid->GetRecords()->GetCount(), 2);
    ctrl->Do(Add(ChromOp_HorzForward, 6, 9));
    ASSERT_EQ(grid->GetRecords()->GetCount(), 3);
    // The number follows the row count, so 3 is given again after the undo.
    EXPECT_EQ(Cell(2, 0), "3");
    EXPECT_EQ(Cell(2, 1), "水平向前");

    // A refill mirrors the done stack, oldest first.
    ctrl->UpdateChromOpMgr(mgr.get());
    // Still 3 and not 6: a refill replaces the old rows instead of adding to them.
    ASSERT_EQ(grid->GetRecords()->GetCount(), 3);
    EXPECT_EQ(Cell(0, 1), "删除峰");
    EXPECT_EQ(Cell(2, 1), "水平向前");

    QMenu menu;
    // The answer is true although no entry is added, so an empty menu is not a failure.
    EXPECT_TRUE(ctrl->CreateRClickMenus(menu, QPoint()));
    EXPECT_TRUE(menu.isEmpty());

    // A null operation still removes the last row, which is what ends this loop.
    while (grid->GetRecords()->GetCount() > 0)
        ctrl->UnDo(nullptr);
    ctrl->UnDo(nullptr); // nothing left: no harm
    EXPECT_EQ(grid->GetRecords()->GetCount(), 0);
}
