// The instrument's run-time window on the real main frame: opened from the
// instrument tree once per instrument with its column of run-time panels
// and three tabs; the live chart draws the points of real runs on the
// simulator and starts again at each injection; the panels follow the
// simulated modules; the window closes with its instrument.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWheelEvent>
#include <fstream>
#include <unistd.h>

#include "OrvelLab/ZrFrameDoc/CZrRunTimeView.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"
#include "OrvelLab/ZrFrameDoc/ZrRibbon.h"
#include "OrvelLab/tests/support/LabFrameTest.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Instrument/ui/IC_TreeInstrumentController.h"
#include "ZrCDS/Instrument/ui/ZrInstrumentPropertyDlg.h"
#include "ZrDevicePlus/ui/ZrInstrumentGridController.h"
#include "ZrUI/PropertyGrid/CXTPPropertyGrid.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/ProjectView/ZrSeqQueueDlg.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ValueRead.h"
#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrDeviceFamily/ZrModelInfo.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrDevicePlus/SubDevice/ZrSubDeviceState.h"
#include "ZrDevicePlus/SubDevice/ZrSubDevice_Detector.h"
#include "ZrDevicePlus/ZrFactoryMgr.h"
#include "ZrDevicePlus/ZrModuleFactory.h"
#include "ZrDevicePlus/ui/ZrRuntimeDlg.h"
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartDiagram.h"
#include "ZrUI/ZrChart/ZrChartSeries.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "tools/zrsim/client/ZrSimClient.h"

namespace {

// The simulator and the process clock run this many times faster.
constexpr double kSpeed = 60;

class RunTimeView : public LabFrameTest {
protected:
    void SetUp() override
    {
        LabFrameTest::SetUp();
        LogInRole(ROLE_ADMIN, "lab-admin");
        OpenFrame();
    }
    void TearDown() override
    {
        if (instrument && seq)
            for (IC_Task* task : seq->GetTasks())
                instrument->StopRun(task, TASK_STOP);
        // The frame and its windows go before the instrument, the devices
        // before the simulator.
        LabFrameTest::TearDown();
        seq.reset();
        sim.Stop();
        if (!scenario.empty())
            unlink(scenario.c_str());
        ZrTick::SetScale(1);
    }

    // A VQ7 and an ASK3 on the simulator whose injection starts the
    // detector's run buffer, added to the instrument tree as a new
    // instrument is, and connected.
    void BuildInstrument()
    {
        char name[] = "/tmp/zrsim-rtview-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        scenario = name;
        std::ofstream(scenario)
            << R"({"modules":[{"id":"vq","model":"VQ7","transports":[{"tcp":0}]},)"
               R"({"id":"as","model":"ASK3","transports":[{"tcp":0}]}],)"
               R"("wiring":[{"from":"as.signalA","to":"vq.detector","kind":"start_buffer"}],)"
               R"("compounds":[{"name":"Cl-","rt_min":0.5,"sigma_min":0.02,"tau_min":0.01,"response":0.6}],)"
               R"("samples":{"s":{"Cl-":2.0}}})";
        ASSERT_TRUE(sim.Start(scenario, {"--speed", "60"})) << sim.Error();
        ASSERT_TRUE(ZrTick::SetScale(kSpeed));
        ZrRegisterFamilyModels();
        instrument = new ZrInstrument;
        instrument->m_name = "IC-Live";
        instrument->Init(frame->GetSafeHwnd());
        for (const char* id : {"vq", "as"}) {
            const ZrModelInfo* info = ZrFindModelByName(sim.Module(id)->model);
            ASSERT_NE(info, nullptr) << id;
            ZrModuleFactory* factory = ZrFactoryMgr::GetInstance()->CreateFactory(info->typeId);
            ASSERT_NE(factory, nullptr);
            ZrDevice* device = factory->CreateDevice(0);
            device->m_name = id;
            for (const ZrUnitInfo& u : info->units) {
                const GUID iface = ZrTool::GetGuid(u.iface);
                device->AddSubDevice(factory->CreateSubDevice(device, &iface));
            }
            auto* config = dynamic_cast<ZrFamilyRWConfig*>(device->GetRWConfig());
            ASSERT_NE(config, nullptr);
            device->SetConnType(1);
            CTCPPipeConfig tcp;
            tcp.m_ip.ScanNoPortA("127.0.0.1");
            tcp.m_ip.SetPort2(static_cast<unsigned short>(sim.Module(id)->tcp));
            config->GetTcp(0)->CopyFrom(tcp);
            instrument->AddDevice(device);
        }
        ZrInstrumentMgr::GetInstance()->GetInstruments().push_back(instrument);
        frame->GetTreeController()->AddMachineUI(instrument);
        ASSERT_TRUE(instrument->ConnectDevice(false));
        std::vector<ZrSubDevice*> units;
        instrument->GetSubDeviceProxys(units);
        ASSERT_TRUE(Pump([&] {
            return std::all_of(units.begin(), units.end(), [](ZrSubDevice* u) {
                return u->GetState() == nullptr || u->GetState()->GetHWFound() == HWFound_Yes;
            });
        }, 60));
        method = instrument->CreateAnalyseMed();
        method->m_name = "M";
        instrument->AddMed(method);
        seq = std::make_unique<IC_Seq>(nullptr);
        seq->m_name = "S";
        seq->InstrumentGuid = instrument->m_guid;
    }

    IC_Task* AddTask(int vial)
    {
        auto* task = new IC_Task(seq.get());
        task->m_name = "T" + std::to_string(seq->GetCount() + 1);
        task->SetMed(method);
        task->InjectTime = 1;
        task->LoopCount = 1;
        task->VialNum = vial;
        seq->AddTask(task);
        return task;
    }

    // Runs the user-interface thread until pred holds.
    template <class Pred>
    static bool Pump(Pred pred, int seconds = 30)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    // Opens the instrument through the tree's open command.
    void OpenFromTree()
    {
        IC_TreeInstrumentController* tree = frame->GetTreeController();
        ASSERT_TRUE(tree->OpenMachine(tree->GetInstrumentItem(instrument)));
        QApplication::processEvents();
    }

    QList<QMdiSubWindow*> Windows() { return frame->GetMdiClient()->subWindowList(); }
    CZrInstrumentRunTimeViewNew* View()
    {
        CZrInstrumentDoc* doc = frame->GetDocs()->FindInstrumentDoc(instrument);
        return doc ? qobject_cast<CZrInstrumentRunTimeViewNew*>(doc->GetFirstView()) : nullptr;
    }
    ZrChartSeries* Live() { return View()->GetCollectController()->GetSeries(0); }
    QString Title(int index)
    {
        return View()->GetCollectController()->GetControl()->GetContent()->GetTitle(index)->GetText();
    }
    // The detector values of the chromatogram the instrument acquired last.
    std::vector<double> RunValues()
    {
        std::vector<double> out;
        IC_Chromatogram* chrom = instrument->GetRunChrom();
        CValueNode* node = chrom ? chrom->GetDetectorNode() : nullptr;
        std::vector<ZrValueSmart> values;
        if (node && chrom->CopyNodeValues(node, values))
            for (const ZrValueSmart& v : values)
                out.push_back(ValueAsDouble(v));
        return out;
    }
    int PointsPerRun()
    {
        std::vector<ZrSubDevice_Detector*> detectors;
        instrument->GetDetectorDevices(detectors);
        auto* part = dynamic_cast<ZrMethod_Detector*>(method->GetMethod(*detectors.front()->GetInterfaceCLSID()));
        return part ? 60 * part->GetHZ() : -1;
    }

    ZrSimProcess sim;
    std::string scenario;
    ZrInstrument* instrument = nullptr;  // the manager's
    ZrMethod_Analyse* method = nullptr;  // the instrument's
    std::unique_ptr<IC_Seq> seq;
};

TEST_F(RunTimeView, OpensOncePerInstrumentWithItsPanelsTabsAndChart)
{
    BuildInstrument();
    ASSERT_FALSE(HasFatalFailure());
    frame->SelectRibbonTab(ID_TAB_SYSTEM);
    OpenFromTree();
    ASSERT_EQ(Windows().size(), 1);
    QMdiSubWindow* window = Windows()[0];
    EXPECT_EQ(window->windowTitle(), QString("IC-Live"));
    EXPECT_EQ(frame->GetRibbon()->CurrentTabId(), ID_TAB_INSTRUMENT);
    CZrInstrumentRunTimeViewNew* view = View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window->widget(), view);

    // Caption, a panel per monitored sub-device in order, the three tabs.
    auto* caption = view->findChild<QLabel*>("1075");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QString("仪器实时状态"));
    std::vector<ZrSubDevice*> units;
    instrument->GetSubDeviceProxys(units);
    std::vector<ZrSubDevice*> shown;
    for (ZrRuntimeDlg* dlg : view->GetRuntimeDlgs())
        shown.push_back(dlg->GetSubDevice());
    std::vector<ZrSubDevice*> monitored;
    for (ZrSubDevice* unit : units)
        if (unit->IsShowMonitor())
            monitored.push_back(unit);
    EXPECT_FALSE(shown.empty());
    EXPECT_TRUE(std::includes(monitored.begin(), monitored.end(), shown.begin(), shown.end(),
                              [&](ZrSubDevice* a, ZrSubDevice* b) {
                                  return instrument->GetSubDeviceIndex(a) < instrument->GetSubDeviceIndex(b);
                              }));
    EXPECT_EQ(view->GetColumn().GetWnds().size(), shown.size());
    ZrTabControl& tabs = view->GetTabPane().GetTabCtrl();
    ASSERT_EQ(tabs.GetItemCount(), 3);
    EXPECT_EQ(tabs.GetItemCaption(0), QString("实时采集"));
    EXPECT_EQ(tabs.GetItemCaption(1), QString("实时检测"));
    EXPECT_EQ(tabs.GetItemCaption(2), QString("队列"));
    ASSERT_NE(view->GetTabController()->GetQueueDlg(), nullptr);
    // The first tab's page shows, the others wait behind their tabs.
    EXPECT_FALSE(view->GetTabController()->GetCollectPane().isHidden());
    EXPECT_TRUE(view->GetTabController()->GetQueueDlg()->isHidden());
    // The caption has the large font; panels and tabs keep the view's.
    EXPECT_EQ(caption->font().pixelSize(), 24);
    EXPECT_EQ(view->GetRuntimeDlgs().front()->font().toString(), view->font().toString());
    EXPECT_EQ(view->GetTabController()->GetQueueDlg()->font().toString(), view->font().toString());

    // The live chart: its series and its three titles.
    ASSERT_NE(Live(), nullptr);
    EXPECT_EQ(Live()->GetName(), QString("数据采集"));
    EXPECT_EQ(Live()->GetPointCount(), 0);
    EXPECT_EQ(Title(0), QString("运行信息："));
    EXPECT_EQ(Title(1), QString("噪声"));
    EXPECT_EQ(Title(2), QString("数据采集"));

    // Laid out: caption line, the column and the tabs beside it.
    window->resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(view->GetColumn().geometry().topLeft(), QPoint(10, 30));
    const int reserve = view->GetColumn().width() - view->GetColumnWidth();
    EXPECT_TRUE(reserve == 0 || reserve == 20) << reserve;
    EXPECT_EQ(reserve == 20, view->GetColumn().GetTotalHeight() > view->height() - 30);
    EXPECT_EQ(view->GetTabPane().geometry().left(), view->GetColumnWidth() + reserve + 15);

    // The property window: made once, shown at every call.
    view->ShowInstrumentProperty();
    ZrInstrumentPropertyDlg* property = view->GetPropertyDlg();
    ASSERT_NE(property, nullptr);
    EXPECT_TRUE(property->isVisible());
    property->hide();
    view->ShowInstrumentProperty();
    EXPECT_EQ(view->GetPropertyDlg(), property);
    EXPECT_TRUE(property->isVisible());

    // A column taller than the window: a strip 20 pixels wider that
    // scrolls by the wheel's delta, kept inside the range.
    window->resize(1000, 200);
    QApplication::processEvents();
    CPaneWndRT& column = view->GetColumn();
    if (column.GetTotalHeight() > view->height() - 30) {
        EXPECT_EQ(column.width(), view->GetColumnWidth() + 20);
        QWheelEvent down(QPointF(5, 5), column.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&column, &down);
        const int max = column.GetTotalHeight() - column.height();
        EXPECT_EQ(column.GetScrollPos(), std::min(120, max));
        column.ScrollBy(-10000);
        EXPECT_EQ(column.GetScrollPos(), 0);
        column.ScrollBy(CPaneWndRT::kScrollStep);
        EXPECT_EQ(column.GetScrollPos(), 5);
        EXPECT_EQ(column.GetWnds().front()->y(), -5);
    } else {
        ADD_FAILURE() << "the column fits in 170 pixels";
    }

    // Opening it again activates the same window.
    OpenFromTree();
    EXPECT_EQ(Windows().size(), 1);
    EXPECT_EQ(View(), view);
    EXPECT_EQ(frame->GetDocs()->OpenOrActivateInstrument(nullptr), frame->GetDocs()->FindInstrumentDoc(instrument));

    // Closing the window forgets it; a project change keeps an open one.
    window->close();
    QApplication::processEvents();
    EXPECT_TRUE(Windows().isEmpty());
    EXPECT_EQ(frame->GetDocs()->FindInstrumentDoc(instrument), nullptr);
    OpenFromTree();
    ASSERT_EQ(Windows().size(), 1);
    frame->GetDocs()->CloseDocsOnProjectChange();
    EXPECT_EQ(Windows().size(), 1);
}

// The column's panels and the curve of the chosen sub-device follow the
// simulated modules.
TEST_F(RunTimeView, PanelsAndSubDeviceCurveFollowTheModules)
{
    BuildInstrument();
    ASSERT_FALSE(HasFatalFailure());
    OpenFromTree();
    CZrInstrumentRunTimeViewNew* view = View();
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->GetRuntimeDlgs().empty());
    auto colour = [](ZrRuntimeDlg* dlg) { return dlg->StatusColor(); };
    // Connected and found: every panel green or yellow, none red.
    EXPECT_TRUE(Pump([&] {
        for (ZrRuntimeDlg* dlg : view->GetRuntimeDlgs())
            if (colour(dlg) != ZrRuntimeDlg::kGreen && colour(dlg) != ZrRuntimeDlg::kYellow)
                return false;
        return true;
    }));

    // The first sub-device's curve is shown and grows with the poll.
    ZrChartControlController* shown = view->GetTabController()->GetShownController();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(Pump([&] { return shown->GetSeries(0) && shown->GetSeries(0)->GetPointCount() > 2; }));

    // Clicking another panel shows that sub-device's curve instead.
    ZrRuntimeDlg* other = nullptr;
    for (ZrRuntimeDlg* dlg : view->GetRuntimeDlgs())
        if (view->GetTabController()->GetSubDevicePanes().GetPage(instrument->GetSubDeviceIndex(dlg->GetSubDevice())) &&
            dlg->GetSubDevice() != view->GetRuntimeDlgs().front()->GetSubDevice())
            other = dlg;
    if (other) {
        QTest::mouseClick(other, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_NE(view->GetTabController()->GetShownController(), shown);
        EXPECT_EQ(view->GetTabController()->GetSubDevicePanes().GetCurrentKey(),
                  instrument->GetSubDeviceIndex(other->GetSubDevice()));
    }

    // A leaking pump turns its panel red.
    EXPECT_EQ(sim.Command("fault vq leak").rfind("ok", 0), 0u);
    EXPECT_TRUE(Pump([&] {
        for (ZrRuntimeDlg* dlg : view->GetRuntimeDlgs())
            if (colour(dlg) == ZrRuntimeDlg::kRed)
                return true;
        return false;
    }));
}

// Two injections on the simulator: the live chart gets every point of the
// running injection, starts again at the next one's trigger and draws the
// second run from its first point.
TEST_F(RunTimeView, LiveChartDrawsEveryPointOfEachInjection)
{
    BuildInstrument();
    ASSERT_FALSE(HasFatalFailure());
    OpenFromTree();
    ASSERT_NE(View(), nullptr);
    const int perRun = PointsPerRun();
    ASSERT_GT(perRun, 0);
    AddTask(1);
    AddTask(2);
    ASSERT_TRUE(instrument->StartSeq(seq.get()));

    // The first run, drawn as it is acquired.
    IC_Task* first = seq->GetTasks()[0];
    int drawnDuring = 0;
    QString runTitle;
    ASSERT_TRUE(Pump([&] {
        if (first->State == TASK_RUNNING && Live()->GetPointCount() > 0)
            drawnDuring = std::max(drawnDuring, Live()->GetPointCount());
        if (Title(0).startsWith(QString("序列：")))
            runTitle = Title(0);
        return first->State == TASK_FINISH;
    }, 120)) << "task state " << first->State << ", run state " << first->m_runState << ", drawn " << drawnDuring;
    EXPECT_GT(drawnDuring, 0) << "points arrive while the run acquires";
    // The timer's run information: sequence, sample, vial and time left.
    EXPECT_TRUE(runTitle.startsWith(QString("序列：S    样品：T1    瓶号："))) << runTitle.toStdString();
    EXPECT_TRUE(runTitle.contains(QString("    剩余时间: "))) << runTitle.toStdString();
    const std::vector<double> firstRun = RunValues();
    ASSERT_EQ(static_cast<int>(firstRun.size()), perRun);

    ASSERT_TRUE(Pump([&] { return seq->GetState() == IC_Seq::SEQ_FINISHED; }, 120));
    // The last points reach the chart and the window after the run's end.
    Pump([&] {
        return static_cast<int>(RunValues().size()) >= perRun && Live()->GetPointCount() >= perRun &&
               View()->GetDrawnPoints() >= perRun;
    }, 60);
    const std::vector<double> secondRun = RunValues();
    ASSERT_EQ(static_cast<int>(secondRun.size()), perRun);

    // The chart holds the second run only, every point from the first.
    ASSERT_EQ(Live()->GetPointCount(), perRun);
    EXPECT_EQ(View()->GetDrawnPoints(), perRun);
    for (int i : {0, 1, perRun / 2, perRun - 1}) {
        double x = 0, y = 0;
        ASSERT_TRUE(Live()->GetPoint(i, x, y)) << i;
        EXPECT_DOUBLE_EQ(y, secondRun[i]) << i;
        EXPECT_NEAR(x, static_cast<double>(i) / instrument->GetRadio(), 1e-9) << i;
    }
    // The last point's title and a noise of the window's points.
    EXPECT_TRUE(Title(2).startsWith(QString::asprintf("%.3lfmin, ", (perRun - 1.0) / instrument->GetRadio())))
        << Title(2).toStdString();
    EXPECT_TRUE(Title(1).startsWith(QString("噪声："))) << Title(1).toStdString();
    EXPECT_EQ(static_cast<int>(View()->GetInstrumentDoc()->GetNoisePoints().size()), perRun);
}

// The eluent gradient and background curves; a trigger while nothing
// runs empties the live curve and hides the gradient; the noise
// window keeps counting in steps of five over the last 300 points.
TEST_F(RunTimeView, TriggerWithoutRunClearsAndNoiseFollowsTheWindow)
{
    BuildInstrument();
    ASSERT_FALSE(HasFatalFailure());
    OpenFromTree();
    CZrInstrumentRunTimeViewNew* view = View();
    ASSERT_NE(view, nullptr);
    ZrCollectChartController* chart = view->GetCollectController();
    for (int i = 0; i < 5; ++i)
        chart->ZrChartControlController::AddPoint(ZrPoint{i, i / 60.0, 1.0 * i}, 0);
    ASSERT_EQ(Live()->GetPointCount(), 5);
    // A gradient of two selected steps out of three on the second axis; a
    // background curve goes with the background, the gradient stays.
    ZrMethod_Eluent eluent;
    eluent.m_eluentMode = 1;
    eluent.GetGrad().Resize(3);
    eluent.GetGrad().SetRow(0, 0.0, 10.0);
    eluent.GetGrad().SetRow(1, 5.0, 35.5);
    eluent.GetGrad().SetRow(2, 8.0, 90.0);
    eluent.GetGrad().SetSelected(0, true);
    eluent.GetGrad().SetSelected(1, true);
    chart->SetEluentMethod(&eluent);
    chart->ShowGradient();
    ASSERT_TRUE(chart->IsGradientShown());
    ASSERT_EQ(chart->GetSeriesCount(), 2);
    EXPECT_EQ(chart->GetSeries(1)->GetName(), QString("淋洗液梯度曲线"));
    EXPECT_EQ(chart->GetSeries(1)->GetPointCount(), 2);
    ZrChartAxis* second = chart->GetControl()->GetContent()->GetDiagram()->GetAxisY(1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsVisible());
    EXPECT_DOUBLE_EQ(second->GetAxis()->range().upper, 36.0);
    chart->ZrProcessChartController::CreateSeries(QStringLiteral("earlier"), 300);
    ASSERT_EQ(chart->GetSeriesCount(), 3);
    chart->RemoveBackgroundChroms();
    ASSERT_EQ(chart->GetSeriesCount(), 2);
    EXPECT_EQ(chart->GetSeries(1)->GetName(), QString("淋洗液梯度曲线"));

    const HWND hwnd = ZrWndBinding::HwndOf(view);
    EXPECT_EQ(SendMessage(hwnd, WM_DETECTOR_TRIGGER, 0, 0), 0);
    EXPECT_EQ(Live()->GetPointCount(), 0);
    EXPECT_FALSE(chart->IsGradientShown());
    EXPECT_EQ(chart->GetEluentMethod(), nullptr);
    EXPECT_EQ(chart->GetSeriesCount(), 1);
    EXPECT_FALSE(second->IsVisible());

    CZrInstrumentDoc* doc = view->GetInstrumentDoc();
    // A straight line with one spike: the spread is seen once computed.
    for (int i = 0; i < 12; ++i)
        doc->AddNoisePoint(ZrPoint{i, i / 60.0, i == 7 ? 1.0 + i : 1.0 * i});
    const double at10 = doc->GetNoisePP();
    EXPECT_GT(at10, 0.0);
    doc->AddNoisePoint(ZrPoint{12, 12 / 60.0, 100.0});
    EXPECT_EQ(doc->GetNoisePP(), at10) << "unchanged between computations";
    doc->ClearNoiseWindow();
    for (int i = 0; i < 305; ++i)
        doc->AddNoisePoint(ZrPoint{i, i / 60.0, 0.5 * i});
    EXPECT_EQ(doc->GetNoiseStart(), 5);
    EXPECT_NEAR(doc->GetNoisePP(), 0.0, 1e-9) << "a straight line has no noise";
}

// The frame's background, control and modify commands act on the active
// run-time window; without one they ask for an instrument window or do
// nothing. Modifying the instrument closes its window while its dialog is
// open; cancelled, the window comes back.
TEST_F(RunTimeView, TheFramesInstrumentCommandsActOnTheActiveWindow)
{
    BuildInstrument();
    ASSERT_FALSE(HasFatalFailure());
    {
        MessageBoxRecorder box;
        EXPECT_EQ(Trigger(ID_BACKGROUND_OPEN), "");
        EXPECT_EQ(Trigger(1670), "");
        EXPECT_EQ(box.texts, std::vector<QString>{"请先打开仪器"});
    }
    OpenFromTree();
    CZrInstrumentRunTimeViewNew* view = View();
    ASSERT_NE(view, nullptr);
    ZrCollectChartController* chart = view->GetCollectController();

    // An earlier curve behind the live one: a cancelled choice keeps it,
    // closing the background removes it and keeps the live curve.
    chart->ZrProcessChartController::CreateSeries(QStringLiteral("earlier"), 300);
    ASSERT_EQ(chart->GetSeriesCount(), 2);
    EXPECT_EQ(Trigger(ID_BACKGROUND_OPEN), "IC_ChromChooseDlg");
    EXPECT_EQ(chart->GetSeriesCount(), 2);
    EXPECT_EQ(Trigger(ID_BACKGROUND_CLOSE), "");
    ASSERT_EQ(chart->GetSeriesCount(), 1);
    EXPECT_EQ(chart->GetSeries(0)->GetName(), QString("数据采集"));

    // The instrument control window of the view.
    EXPECT_EQ(view->GetPropertyDlg(), nullptr);
    EXPECT_EQ(Trigger(1670), "");
    ASSERT_NE(view->GetPropertyDlg(), nullptr);
    EXPECT_TRUE(view->GetPropertyDlg()->isVisible());

    bool closedMeanwhile = false;
    {
        MessageBoxRecorder ok(IDOK);
        const QString opened = Trigger(1656, [&](QDialog* dlg) {
            closedMeanwhile = frame->GetDocs()->FindInstrumentDoc(instrument) == nullptr;
            dlg->reject();
        });
        EXPECT_FALSE(opened.isEmpty()) << "the modify dialog";
        EXPECT_EQ(ok.texts, std::vector<QString>{"仪器已运行，点击修改会关闭仪器，确定继续吗？"});
    }
    EXPECT_TRUE(closedMeanwhile);
    EXPECT_EQ(Windows().size(), 1);
    EXPECT_NE(View(), nullptr);
    EXPECT_EQ(frame->GetRibbon()->CurrentTabId(), ID_TAB_INSTRUMENT);

    // The automatic-start progress reaches the caption of the window.
    const struct {
        int status;
        const char* caption;
    } states[] = {
        {1, "仪器实时状态 自动开启中... "}, {2, "仪器实时状态 自动开启完毕 "}, {3, "仪器实时状态 自启动失败 "},
        {4, "仪器实时状态  "},              {5, "仪器实时状态 定时开机中... "}, {9, "仪器实时状态  "},
    };
    for (const auto& state : states) {
        EXPECT_EQ(SendMessage(frame->GetSafeHwnd(), WM_AUTOSTART_STATE, reinterpret_cast<WPARAM>(instrument),
                              state.status),
                  0);
        auto* caption = View()->findChild<QLabel*>("1075");
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QString::fromUtf8(state.caption)) << state.status;
    }
}

// The suppressor current typed into the instrument control window's cell
// and left there (no Return), then a command of the frame (故障查询): a
// text that is no whole number is refused with its box and the command
// goes no further (no dialog), the cell keeping its value; a whole number
// is taken by the cell first, then the command goes on.
TEST_F(RunTimeView, ACellLeftTypedInTheControlWindowIsTakenOrRefusedByAFrameCommand)
{
    BuildInstrument();
    ASSERT_FALSE(HasFatalFailure());
    OpenFromTree();
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(Trigger(1670), "");
    ZrInstrumentPropertyDlg* control = View()->GetPropertyDlg();
    ASSERT_NE(control, nullptr);
    std::vector<ZrSubDevice*> units;
    instrument->GetSubDeviceByType(static_cast<ZrMachineType>(17), units);
    ASSERT_FALSE(units.empty());
    CXTPPropertyGridItem* current = nullptr;
    for (CZrSubDeviceGridItemController* c : control->GetController()->GetItemControllers())
        if (c->GetSubDevice() == units.front())
            for (int i = 0; i < c->GetCategory()->GetChildCount(); ++i)
                if (static_cast<int>(c->GetCategory()->GetChild(i)->GetItemData()) == 1045)
                    current = c->GetCategory()->GetChild(i);
    ASSERT_NE(current, nullptr);
    const QString kept = current->GetValue();
    control->GetPane().m_grid.SelectItem(current);
    CXTPPropertyGridInplaceEdit& edit = current->GetInplaceEdit();
    ASSERT_TRUE(edit.isVisible());
    struct Case {
        const char* typed;
        const char* opens;   // the command's dialog, "" when it stopped
        std::vector<QString> boxes;
        QString value;       // the cell's after
    };
    const Case cases[] = {
        {"7a", "", {QStringLiteral("抑制器电流 \"7a\" 不是整数")}, kept},
        {"60", "ZrExceptionViewDlg", {}, QStringLiteral("60")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        MessageBoxRecorder boxes;
        EXPECT_EQ(Trigger(1671), QString::fromLatin1(c.opens));
        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_EQ(current->GetValue(), c.value);
    }
}

}  // namespace
