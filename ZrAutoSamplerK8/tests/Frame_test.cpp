// The autosampler programs' frame and connection settings on the simulated
// ASK8 and ASK4 over a pseudo-terminal: the settings dialog finds the
// autosampler on its port and keeps the port for the next start, the
// frame's commands follow the connection and the run and reach the
// sequences' sample tables, the method editor's new method reaches the
// tables, a run that fails shows its state, the frame refuses to close
// while renames are queued, a vial picked on the tray is the one injected,
// numbers the autosampler cannot hold are refused with their range, a
// number left in a cell's open editor is taken or refused before 运行 or a
// close goes on, 水洗针 says why it was not done, and a lost line is logged
// without a database.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include "ZrAutoSamplerK8/src/CLogReportController.h"
#include "ZrAutoSamplerK8/src/CMainFrame.h"
#include "ZrAutoSamplerK8/src/ZrASModel.h"
#include "ZrAutoSamplerK8/src/ZrASEditMedDlg.h"
#include "ZrAutoSamplerK8/src/ZrASSampleView.h"
#include "ZrAutoSamplerK8/src/ZrSetPortDlg.h"
#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrPipe/CPipeAddress.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrTool/platform/ZrWindow.h"
#include "ZrUI/HW/HWTool.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "ZrUI/Tray/HoleWnd.h"
#include "ZrUI/Tray/TrayWnd.h"
#include "ZrUI/Tray/TrayWndDlg.h"
#include "ZrUI/Tray/TrayWndLR.h"
#include "ZrUI/tests/support/CellTyping.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

#include "testing/kit/FileText.h"
#include "testing/kit/TempAppFolder.h"
#include "testing/sim/SimFixture.h"

#include "support/ASModal.h"
#include "support/ASQtApp.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <thread>
#include <tuple>

namespace {
class ASFrame : public SimFixture {
protected:
    void SetUp() override
    {
        app.LinkRuntimeLibraries();
        ZrTick::SetScale(60);
        ZrRegisterFamilyModels();
    }
    void TearDown() override
    {
        frame.reset();
        if (model) {
            model->StopProxies();
            model->GetSet().GetModule()->CloseDevice();
        }
        ZrTick::SetScale(1);
        SimFixture::TearDown();
    }

    void StartOn(const std::string& simModel, int port)
    {
        StartSim(R"({"modules":[{"id":"m","model":")" + simModel + R"(","transports":[{"pty":""}]}]})");
        MapPort("m", port);
    }

    // The program's frame over the model with the sample view of each
    // sequence, as the program opens them.
    template <class Model>
    void OpenFrame()
    {
        model = std::make_unique<Model>();
        frame = std::make_unique<CMainFrame>(*model);
        ASSERT_TRUE(frame->Create());
        for (ZrASProxy* proxy : model->GetSequenceProxies()) {
            QWidget* view = model->CreateSequenceView(proxy);
            ASSERT_NE(view, nullptr);
            views.push_back(view);
            frame->AddSequenceView(view);
        }
        frame->show();
    }
    // Connects the module through the settings dialog.
    void ConnectBySettings()
    {
        AnswerSettings(9, true);
        frame->OnCommand(1520);
        ASSERT_TRUE(RunUntil([&] { return model->GetSet().GetModule()->IsConnected(); }, 30, false));
    }

    template <class View>
    View& ViewAt(size_t i)
    {
        auto* view = dynamic_cast<View*>(views.at(i));
        EXPECT_NE(view, nullptr);
        return *view;
    }
    // The program, its unit and the simulator ended, for the next one.
    void EndProgram()
    {
        frame.reset();
        model->StopProxies();
        model->GetSet().GetModule()->CloseDevice();
        views.clear();
        StopSim();
    }
    // run with the first sequence's view of the ASK8 program (k8) or the
    // ASK4 program, a new method in its store, connected to the simulator;
    // the program ended after.
    template <class Run>
    void OnConnectedProgram(bool k8, Run run)
    {
        StartOn(k8 ? "ASK8" : "ASK4", 9);
        if (k8) {
            ZrASK8_DataMgr::GetInstance().NewMethod()->channel = 1;
            OpenFrame<ZrASK8Model>();
            ConnectBySettings();
            run(ViewAt<CZrAutoSamplerK8View>(0));
        } else {
            ZrASK4_DataMgr::GetInstance().NewMethod();
            OpenFrame<ZrASK4Model>();
            ConnectBySettings();
            run(ViewAt<CZrAutoSamplerK4View>(0));
        }
        EndProgram();
    }
    template <class View>
    static GridUse Grid(View& view)
    {
        return GridUse{view.GetPane().GetReport()};
    }
    // A sample added with the frame's "新增" on the active view, with the
    // vial, injection count and time typed into its cells.
    template <class View>
    auto* AddSample(View& view, const char* vial, int injections, int minutes)
    {
        using C = ZrASSampleColumns<std::remove_pointer_t<decltype(view.GetTable()->GetCurrentSample())>>;
        GridUse g = Grid(view);
        const int row = g.Rows();
        frame->OnCommand(1505);
        EXPECT_EQ(g.Rows(), row + 1);
        g.Edit(row, C::VIAL, vial);
        g.Edit(row, C::COUNT, QString::number(injections));
        g.Edit(row, C::TIME, QString::number(minutes));
        return view.GetTable()->GetSamples().at(row).get();
    }
    // The run-state cell of the sample's row.
    template <class View, class Sample>
    QString StateCell(View& view, const Sample* sample)
    {
        using C = ZrASSampleColumns<Sample>;
        const auto& samples = view.GetTable()->GetSamples();
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i].get() == sample)
                return Grid(view).Cell(static_cast<int>(i), C::STATE);
        return QString();
    }
    // Runs the frame's messages and, when advance is set, moves the
    // simulated clock on a second, until pred holds.
    template <class Pred>
    bool RunUntil(Pred pred, int seconds = 60, bool advance = true)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (advance)
                SimOk("advance 1");
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // The commands enabled now, of those that depend on the connection.
    std::string Enabled()
    {
        frame->UpdateCommands();
        std::string out;
        for (int id : {1520, 1519, 1512, 1505, 1513, 1514, 1515, 1517})
            if (frame->GetAction(id)->isEnabled())
                out += (out.empty() ? "" : " ") + std::to_string(id);
        return out;
    }
    QStringList LogLines()
    {
        QStringList out;
        QTableWidget* grid = frame->GetLog()->GetGrid();
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->item(r, 0)->text();
        return out;
    }
    // The word at index of each frame the unit received that starts with head.
    std::vector<int> Words(const char* head, int index)
    {
        std::vector<int> out;
        for (const ZrSimFrame& f : Frames("m"))
            if (f.dir == '>' && f.hex.rfind(head, 0) == 0)
                out.push_back(std::stoi(f.hex.substr(14 + 4 * index, 4), nullptr, 16));
        return out;
    }
    std::vector<int> InjectedVials()
    {
        std::vector<int> out;
        for (const ZrSimFrame& f : Frames("m"))
            if (f.dir == '>' && f.hex.rfind("011006400008", 0) == 0)
                out.push_back(std::stoi(f.hex.substr(14, 4), nullptr, 16));
        return out;
    }

    // The boxes shown, one a line.
    static std::string Texts(const MessageBoxRecorder& boxes)
    {
        return QStringList(boxes.texts.begin(), boxes.texts.end()).join('\n').toStdString();
    }

    TempAppFolder app{"orvel-as-frame"};
    std::unique_ptr<ZrASModel> model;
    std::unique_ptr<CMainFrame> frame;
    std::vector<QWidget*> views;
};
} // namespace

TEST_F(ASFrame, SettingsDialogFindsTheAutosamplerAndTheNextStartReadsItsPort)
{
    struct Case {
        const char* model;
        const char* onPort;
        bool found;
    };
    const Case cases[] = {
        {"ASK8", "ASK8", true},
        {"ASK8", "VQ7", false},
        {"ASK4", "ASK4", true},
        {"ASK4", "VQ7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " program, " + c.onPort + " on the port");
        app.RemoveFile("setinfo.ini");
        StartOn(c.onPort, 9);
        const bool k8 = std::string(c.model) == "ASK8";
        std::unique_ptr<ZrASDeviceSet> set;
        std::unique_ptr<ZrASK8RWConfigDlg> dlg;
        ZrASK8_DataMgr store8(app.Path());
        ZrASK4_DataMgr store4(app.Path());
        store8.ReadSettings();
        store4.ReadSettings();
        if (k8) {
            set = std::make_unique<ZrASK8DeviceSet>();
            dlg = std::make_unique<ZrSetPortDlg>(set->GetModule(), store8);
        } else {
            set = std::make_unique<ZrASK4DeviceSet>();
            dlg = std::make_unique<ZrASK4SetPortDlg>(set->GetModule(), store4);
        }
        dlg->EnsureInitDialog();
        dlg->show();
        EXPECT_TRUE(dlg->windowTitle().startsWith(QStringLiteral("连接设置")));
        EXPECT_EQ(dlg->GetSerialConfig()->m_nBaudRate, 115200);
        // The stored port (none yet: 1) is preselected.
        EXPECT_EQ(ChosenPort(dlg->findChild<QComboBox*>("166")), 1);
        ChoosePort(dlg.get(), 9);

        MessageBoxRecorder boxes;
        Click(dlg.get(), ZrASK8RWConfigDlg::IDC_CONNECT);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], c.found ? QStringLiteral("连接端口成功") : QStringLiteral("连接端口失败"));
        ZrASK8_DataMgr next(app.Path());
        next.ReadSettings();
        // ASK8 keeps the port found at once, ASK4 on OK.
        EXPECT_EQ(next.m_port, c.found && k8 ? 9 : 1);
        if (!k8) {
            Click(dlg.get(), ZrASK4SetPortDlg::IDC_VALVE10);
            ASSERT_EQ(boxes.texts.size(), 2u);
            EXPECT_EQ(boxes.texts[1], QStringLiteral("修改后，需要重新打开软件才能生效"));
            Click(dlg.get(), IDOK);
            ZrASK4_DataMgr after(app.Path());
            after.ReadSettings();
            EXPECT_EQ(after.m_port, c.found ? 9 : 1);
            EXPECT_EQ(after.m_valveType, 10);
            // The next start preselects it.
            ZrASK4SetPortDlg again(set->GetModule(), after);
            again.EnsureInitDialog();
            EXPECT_EQ(ChosenPort(again.findChild<QComboBox*>("166")), c.found ? 9 : 1);
            EXPECT_TRUE(again.findChild<QRadioButton*>("1001")->isChecked());
        }
        dlg.reset();
        set.reset();
        StopSim();
    }
}

TEST_F(ASFrame, CommandsFollowTheConnectionAndTheRun)
{
    StartOn("ASK8", 9);
    ZrASK8_DataMgr::GetInstance().NewMethod()->channel = 1;
    OpenFrame<ZrASK8Model>();
    auto& view = ViewAt<CZrAutoSamplerK8View>(0);
    ZrASProxy* proxy = view.GetProxy();
    EXPECT_EQ(proxy, model->GetSequenceProxies().at(0));
    EXPECT_EQ(frame->GetMdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(frame->GetMdiArea()->subWindowList().at(0)->windowTitle(), "序列A");
    MessageBoxRecorder boxes;

    struct Step {
        const char* what;
        std::function<void()> act;
        std::string enabled;    // after the step
        QStringList boxes;      // shown by the step
        QStringList logLines;   // added by the step
    };
    const std::string all = "1520 1519 1512 1505 1513 1514 1515 1517";
    const std::string idle = "1520 1519 1512 1505";
    const std::string running = "1520 1519 1512 1505 1513";
    ZrASK8Sample* first = nullptr;
    ZrASK8Sample* second = nullptr;
    const Step steps[] = {
        {"started with the module closed", [] {}, idle, {}, {}},
        {"settings cancelled: still closed",
         [&] {
             AnswerSettings(9, false);
             frame->OnCommand(1520);
         },
         idle, {"连接端口成功"}, {}},
        {"settings with OK: connected", [&] { ConnectBySettings(); }, all, {"连接端口成功"}, {}},
        {"run without a waiting sample", [&] { frame->OnCommand(1515); }, all, {"没有可执行的任务。"}, {}},
        {"run two samples, the second on the first's end",
         [&] {
             first = AddSample(view, "12", 1, 1);
             second = AddSample(view, "75", 1, 1);
             frame->OnCommand(1515);
             ASSERT_TRUE(RunUntil([&] { return first->runState == ZrASSample_Finished; }));
             ASSERT_TRUE(RunUntil([&] { return second->runState == ZrASSample_Finished; }));
             EXPECT_EQ(StateCell(view, first), "结束");
             ASSERT_TRUE(RunUntil([&] { return StateCell(view, second) == "结束"; }, 10, false));
             // The run ends on the program's clock; the autosampler washes
             // its needle after the injection on its own: the next command
             // waits until it is idle.
             ASSERT_TRUE(RunUntil([&] { return proxy->IsReadyRun(); }));
         },
         all, {}, {"进样 正在运行..."}},
        {"wash", [&] { frame->OnCommand(1514); }, all, {}, {"水洗针"}},
        {"a long run shows its vial and time and stops on initialise",
         [&] {
             auto* s = AddSample(view, "75", 3, 10);
             frame->OnCommand(1515);
             ASSERT_TRUE(RunUntil([&] { return s->runCode == ZrASRun_Acquiring; }));
             // The state message reaches the table's row.
             ASSERT_TRUE(RunUntil([&] { return StateCell(view, s) == "运行中-正在采集"; }, 10, false));
             frame->OnTimer();
             EXPECT_EQ(frame->GetLabel(1524)->text(), "L15(1/3)");
             EXPECT_EQ(frame->GetLabel(1526)->text().size(), 5);
             EXPECT_FALSE(frame->GetLabel(1522)->text().isEmpty());
             EXPECT_EQ(Enabled(), running);
             frame->OnCommand(1513);
             EXPECT_EQ(proxy->GetContextCode(), ZrASContext_Finished);
             EXPECT_EQ(s->runState, ZrASSample_Waiting);
             EXPECT_EQ(StateCell(view, s), "等待");
         },
         all, {}, {"进样 正在运行...", "初始化"}},
        {"settings while connected, cancelled: closed",
         [&] {
             AnswerSettings(9, false);
             frame->OnCommand(1520);
             ASSERT_TRUE(RunUntil([&] { return !model->GetSet().GetModule()->IsConnected(); }, 30, false));
         },
         idle, {"连接端口成功"}, {}},
        {"sequence commands go to the table",
         [&] {
             GridUse g = Grid(view);
             frame->OnCommand(1505);
             EXPECT_EQ(g.Rows(), 4);
             // Inserted before the focused (last) row.
             frame->OnCommand(1507);
             ASSERT_EQ(g.Rows(), 5);
             EXPECT_EQ(g.Cell(3, ZrASSampleColumns<ZrASK8Sample>::NAME), "样品5");
             AnswerFile("mine");
             frame->OnCommand(1510);
             g.Select({4});
             frame->OnCommand(1508);
             EXPECT_EQ(g.Rows(), 4);
             frame->OnCommand(1509);
             EXPECT_EQ(g.Rows(), 0);
             AnswerFile("mine.json");
             frame->OnCommand(1511);
             EXPECT_EQ(g.Rows(), 5);
             frame->OnCommand(1506);
             EXPECT_EQ(g.Rows(), 5);
         },
         idle, {"确定删除吗，删除后不可撤销！", "确定清空吗，清空后不可撤销！"}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        boxes.texts.clear();
        const QStringList before = LogLines();
        step.act();
        EXPECT_EQ(Enabled(), step.enabled);
        EXPECT_EQ(QStringList(boxes.texts.begin(), boxes.texts.end()), step.boxes);
        EXPECT_EQ(LogLines().mid(before.size()), step.logLines);
    }
    EXPECT_EQ(InjectedVials(), (std::vector<int>{12, 75, 75}));
}

TEST_F(ASFrame, Ask4SixPortSequenceRunsItsSamplesOneAfterTheOther)
{
    StartOn("ASK4", 9);
    ZrASK4_DataMgr::GetInstance().NewMethod();
    OpenFrame<ZrASK4Model>();
    // The six-port valve (the default) has one sequence.
    ASSERT_EQ(frame->GetMdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(frame->GetMdiArea()->subWindowList().at(0)->windowTitle(), "序列");
    auto& view = ViewAt<CZrAutoSamplerK4View>(0);
    ZrASProxy* proxy = view.GetProxy();
    EXPECT_EQ(proxy, dynamic_cast<ZrASK4DeviceSet&>(model->GetSet()).GetProxyAB());
    MessageBoxRecorder boxes;
    ConnectBySettings();
    std::vector<ZrASK4Sample*> samples;
    for (const char* vial : {"3", "5", "9"})
        samples.push_back(AddSample(view, vial, 1, 1));
    boxes.texts.clear();
    frame->OnCommand(1515);
    std::set<QString> vials;
    ASSERT_TRUE(RunUntil([&] {
        frame->OnTimer();
        vials.insert(frame->GetLabel(1524)->text());
        // Never two at once, and in table order.
        for (size_t i = 0; i < samples.size(); ++i) {
            if (samples[i]->runState != ZrASSample_Running)
                continue;
            for (size_t j = i + 1; j < samples.size(); ++j)
                EXPECT_EQ(samples[j]->runState, ZrASSample_Waiting);
        }
        return samples.back()->runState == ZrASSample_Finished;
    }));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(InjectedVials(), (std::vector<int>{3, 5, 9}));
    for (const char* vial : {"3(1/1)", "5(1/1)", "9(1/1)"})
        EXPECT_TRUE(vials.count(vial)) << vial;
    for (ZrASK4Sample* s : samples)
        EXPECT_TRUE(RunUntil([&] { return StateCell(view, s) == "结束"; }, 10, false));

    // A finish message that was under way for a sample no longer current
    // starts nothing.
    ZrASK4Sample* waiting = AddSample(view, "11", 1, 1);
    PostMessage(frame->GetHwnd(), WM_SAMPLE_FINISH, reinterpret_cast<WPARAM>(samples[0]),
                reinterpret_cast<LPARAM>(proxy));
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(waiting->runState, ZrASSample_Waiting);
    EXPECT_EQ(StateCell(view, waiting), "等待");
    EXPECT_EQ(InjectedVials().size(), 3u);
}

TEST_F(ASFrame, MethodEditorCommandAddsAMethodThatTheTablesOffer)
{
    app.WriteFile("setinfo.ini", "[Valve]\nValve=10\n");
    ZrASK4_DataMgr& store = ZrASK4_DataMgr::GetInstance();
    store.NewMethod();
    OpenFrame<ZrASK4Model>();
    ASSERT_EQ(views.size(), 2u);
    auto offers = [&](size_t i, const QString& name) {
        auto& view = ViewAt<CZrAutoSamplerK4View>(i);
        CXTPReportColumn* column = Grid(view).grid.GetColumns()->GetAt(ZrASSampleColumns<ZrASK4Sample>::MED);
        return column->GetEditOptions()->FindConstraint(name) != nullptr;
    };
    const QString added = QStringLiteral("方法名称2");
    EXPECT_TRUE(offers(0, QStringLiteral("方法名称1")));
    EXPECT_FALSE(offers(0, added));

    bool opened = false;
    AnswerModal([&](QWidget* w) {
        auto* dlg = dynamic_cast<ZrASK4_EditMedDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        opened = true;
        CXTPToolBar& bar = dlg->GetPane().GetToolBar();
        for (int i = 0; i < bar.GetButtonCount(); ++i)
            if (bar.GetButton(i)->GetCaption() == QStringLiteral("新建"))
                bar.GetButton(i)->Execute();
        static_cast<QDialog*>(dlg)->accept();
    });
    frame->OnCommand(1512);
    EXPECT_TRUE(opened);
    ASSERT_EQ(store.m_meds.size(), 2u);
    EXPECT_EQ(store.m_meds[1]->name, added.toStdString());
    for (size_t i = 0; i < views.size(); ++i)
        EXPECT_TRUE(offers(i, added)) << i;
    // The editor wrote the method file on closing.
    ZrASK4_DataMgr fresh(app.Path());
    ASSERT_TRUE(fresh.ReadMethods());
    EXPECT_EQ(fresh.m_meds.size(), 2u);
}

TEST_F(ASFrame, AFailedRunShowsItsStateAndLetsTheUserRunAgain)
{
    const struct {
        const char* fault;
        const char* row;
        bool connected;   // after the fault
    } cases[] = {
        {"noanswer on-write=1600", "异常-掉线", false},
        // A fault reported while waiting for the start is the
        // autosampler's exception, whatever its kind.
        {"empty vial=6", "异常-进样器进样异常", true},
        {"as-error=18201 next-inject", "异常-进样器进样异常", true},
    };
    ZrASK4_DataMgr::GetInstance().NewMethod();
    MessageBoxRecorder boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        StartOn("ASK4", 9);
        OpenFrame<ZrASK4Model>();
        auto& view = ViewAt<CZrAutoSamplerK4View>(0);
        ConnectBySettings();
        // The sample of the case before was saved as waiting.
        frame->OnCommand(1509);
        ASSERT_EQ(view.GetTable()->GetSamples().size(), 0u);
        ZrASK4Sample* s = AddSample(view, "6", 2, 1);
        SimOk(std::string("fault m ") + c.fault);
        frame->OnCommand(1515);
        ASSERT_TRUE(RunUntil([&] { return view.GetProxy()->GetContextCode() == ZrASContext_Failed; }));
        EXPECT_TRUE(RunUntil([&] { return StateCell(view, s) == c.row; }, 10, false))
            << StateCell(view, s).toStdString();
        EXPECT_EQ(s->runState, ZrASSample_Exception);
        // Nothing hangs: the run can be started again while the
        // autosampler answers, and the frame closes. The line closes
        // just after the run has failed on its loss.
        EXPECT_TRUE(RunUntil([&] { return (Enabled().find("1515") != std::string::npos) == c.connected; }, 10, false))
            << Enabled();
        EXPECT_TRUE(frame->close());
        EndProgram();
    }
}

TEST_F(ASFrame, CloseIsRefusedWhileRenamesArePending)
{
    OpenFrame<ZrASK8Model>();
    MessageBoxRecorder boxes;
    HWTool& tool = HWTool::GetInstance();
    ChangeNameInfo info;
    info.name = "sample";
    tool.AddChangeName(info);
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(QStringList(boxes.texts.begin(), boxes.texts.end()),
              QStringList{QStringLiteral("后台正在尝试修改谱图名字，不能退出程序！")});
    tool.EraseChangeName();
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST_F(ASFrame, WorkstationPathSwitchIsKeptForTheNextStart)
{
    OpenFrame<ZrASK8Model>();
    QAction* path = frame->GetAction(1519);
    EXPECT_FALSE(path->isChecked());
    AnswerModal([](QWidget* dlg) {
        dlg->findChild<QLineEdit*>()->setText("/opt/hw/program/HW.exe");
        static_cast<QDialog*>(dlg)->accept();
    });
    frame->OnCommand(1519);
    EXPECT_TRUE(path->isChecked());
    EXPECT_TRUE(HWTool::GetInstance().BeSetHWPath());

    // A fresh frame starts with the mark set and the path kept.
    frame.reset();
    views.clear();
    OpenFrame<ZrASK8Model>();
    path = frame->GetAction(1519);
    EXPECT_TRUE(path->isChecked());
    EXPECT_EQ(HWTool::GetInstance().GetHWPath(), "/opt/hw/program/HW.exe");
    frame->OnCommand(1519);
    EXPECT_FALSE(path->isChecked());
    EXPECT_FALSE(HWTool::GetInstance().BeSetHWPath());
    EXPECT_TRUE(frame->close());
}

// An unreadable method file is moved aside when the program reads it, and
// the frame tells where it went.
TEST_F(ASFrame, AnUnreadableMethodFileIsMovedAsideAndTheUserToldWhere)
{
    app.WriteFile("ZrMed.json", "[{\"MedName\": ");
    MessageBoxRecorder boxes;
    OpenFrame<ZrASK8Model>();
    const std::string kept = app.Path() + "/ZrMed.json.unreadable";
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("文件格式错误"))) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].endsWith(QString::fromStdString("原文件已另存为 " + kept)))
        << boxes.texts[0].toStdString();
    EXPECT_EQ(ReadAll(kept), "[{\"MedName\": ");
    EXPECT_TRUE(ZrASK8_DataMgr::GetInstance().m_meds.empty());
}

// A method file holding a number the autosampler cannot hold is set aside
// when the program reads it, as an unreadable one is, and the frame says
// which number and where the file went.
TEST_F(ASFrame, AMethodFileWithANumberTheAutosamplerCannotHoldIsMovedAside)
{
    const std::string kept = app.Path() + "/ZrMed.json.unreadable";
    const struct {
        bool k8;
        const char* file;
        const char* said;
    } cases[] = {
        {true, "[{\"MedName\": \"a\", \"RingVol\": 25}, {\"MedName\": \"b\", \"RingVol\": 99999}]",
         "(第2行 定量环体积 99999 不在 0-65535 内)"},
        {false, "[{\"MedName\": \"a\", \"InjectVol\": 25.5}]", "(第1行 定量环体积 25.5 不是整数)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        app.WriteFile("ZrMed.json", c.file);
        app.RemoveFile("ZrMed.json.unreadable");
        MessageBoxRecorder boxes;
        if (c.k8)
            OpenFrame<ZrASK8Model>();
        else
            OpenFrame<ZrASK4Model>();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0].toStdString(), "文件数值超出范围：" + app.Path() + "/ZrMed.json " + c.said +
                                                    "；原文件已另存为 " + kept);
        EXPECT_EQ(ReadAll(kept), c.file);
        EXPECT_TRUE(c.k8 ? ZrASK8_DataMgr::GetInstance().m_meds.empty() : ZrASK4_DataMgr::GetInstance().m_meds.empty());
        frame.reset();
        model.reset();
        views.clear();
    }
}

// The first start at the frame's own size: every button and label of the
// ribbon shows its whole caption and none lies over another, and the log
// pane's two columns fill it.
TEST_F(ASFrame, TheFirstStartShowsEveryCaptionWhole)
{
    for (bool k8 : {true, false}) {
        SCOPED_TRACE(k8 ? "ASK8" : "ASK4");
        if (k8)
            OpenFrame<ZrASK8Model>();
        else
            OpenFrame<ZrASK4Model>();
        QApplication::processEvents();
        std::vector<QWidget*> controls;
        for (QToolButton* b : frame->menuWidget()->findChildren<QToolButton*>())
            if (b->defaultAction()) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
                controls.push_back(b);
            }
        for (int id : {1521, 1522, 1523, 1524, 1525, 1526}) {
            QLabel* label = frame->GetLabel(id);
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << id;
            controls.push_back(label);
        }
        EXPECT_EQ(controls.size(), 20u);
        for (size_t i = 0; i < controls.size(); ++i) {
            const QRect a(controls[i]->mapTo(frame.get(), QPoint()), controls[i]->size());
            EXPECT_TRUE(frame->rect().contains(a)) << controls[i]->objectName().toStdString();
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const QRect b(controls[j]->mapTo(frame.get(), QPoint()), controls[j]->size());
                EXPECT_FALSE(a.intersects(b))
                    << controls[i]->objectName().toStdString() << " " << controls[j]->objectName().toStdString();
            }
        }
        QTableWidget* log = frame->GetLog()->GetGrid();
        const int columns = log->columnWidth(0) + log->columnWidth(1);
        EXPECT_GE(columns, log->viewport()->width() - 2);
        EXPECT_GE(log->columnWidth(1), log->fontMetrics().horizontalAdvance("0000-00-00 00:00:00"));
        frame.reset();
        model.reset();
        views.clear();
    }
}

// What the user types into the sample table and what a loaded list holds
// is refused outside what the table can store, with the range; a list that
// is no JSON says why in the program's language; a list that cannot be
// saved says so and where.
TEST_F(ASFrame, RefusalsSayWhyAndWhereInTheProgramsLanguage)
{
    using C = ZrASSampleColumns<ZrASK8Sample>;
    ZrASK8_DataMgr::GetInstance().NewMethod();
    OpenFrame<ZrASK8Model>();
    auto& view = ViewAt<CZrAutoSamplerK8View>(0);
    GridUse g = Grid(view);
    ZrASK8Sample* sample = AddSample(view, "3", 1, 10);
    const struct {
        int column;
        const char* typed;
        const char* shown;
        const char* box;  // "" when taken
    } cells[] = {
        {C::VOLUME, "99999", "25", "进样体积 99999 不在 1-500 内"},
        {C::VOLUME, "0", "25", "进样体积 0 不在 1-500 内"},
        {C::VOLUME, "500", "500", ""},
        {C::TIME, "121", "10", "进样时间 121 不在 1-120 内"},
        {C::TIME, "0", "10", "进样时间 0 不在 1-120 内"},
        {C::TIME, "120", "120", ""},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(std::to_string(c.column) + " " + c.typed);
        MessageBoxRecorder boxes;
        g.Edit(0, c.column, c.typed);
        EXPECT_EQ(g.Cell(0, c.column), c.shown);
        EXPECT_EQ(Texts(boxes), c.box);
    }
    EXPECT_EQ(sample->injectVol, 500);
    EXPECT_EQ(sample->injectTime, 120);

    // Lists loaded with 加载序列: the second row is at fault.
    const std::string seq = app.Path() + "/seq/";
    std::filesystem::create_directories(seq);
    auto withSecond = [&](const std::string& name, const std::function<void(ZrASK8Sample&)>& set) {
        ZrASSampleList<ZrASK8Sample> list;
        for (int i = 0; i < 2; ++i) {
            list.push_back(std::make_unique<ZrASK8Sample>());
            list[i]->samNo = std::to_string(i + 1);
        }
        set(*list[1]);
        ASSERT_TRUE(ZrASSaveList(seq + name, list));
    };
    const struct {
        const char* name;
        std::function<void()> write;
        std::string box;
    } lists[] = {
        {"volume.json", [&] { withSecond("volume.json", [](ZrASK8Sample& s) { s.injectVol = 99999; }); },
         "文件数值超出范围：" + seq + "volume.json (第2行 进样体积 99999 不在 1-500 内)"},
        {"state5.json", [&] { withSecond("state5.json", [](ZrASK8Sample& s) { s.runState = 5; }); },
         "文件数值超出范围：" + seq + "state5.json (第2行 运行状态 5 不是 0、1、2 或 6)"},
        {"state-3.json", [&] { withSecond("state-3.json", [](ZrASK8Sample& s) { s.runState = -3; }); },
         "文件数值超出范围：" + seq + "state-3.json (第2行 运行状态 -3 不是 0、1、2 或 6)"},
        {"cut.json", [&] { app.WriteFile("seq/cut.json", "[{\"SamNo\": \"1\"} {\"SamNo\": \"2\"}]"); },
         "文件格式错误：" + seq + "cut.json (数组元素后缺少逗号或“]”，第 16 字节处)"},
        {"nul.json", [&] { app.WriteFile("seq/nul.json", std::string(64, '\0')); },
         "文件格式错误：" + seq + "nul.json (文件为空，第 0 字节处)"},
        {"object.json", [&] { app.WriteFile("seq/object.json", "{\"SamNo\": \"1\"}"); },
         "文件格式错误：" + seq + "object.json (不是 JSON 数组)"},
    };
    for (const auto& c : lists) {
        SCOPED_TRACE(c.name);
        c.write();
        MessageBoxRecorder boxes;
        AnswerFile(c.name);
        frame->OnCommand(CMainFrame::ID_LOAD_LIST);
        EXPECT_EQ(Texts(boxes), c.box);
        ASSERT_EQ(view.GetTable()->GetSamples().size(), 1u);
        EXPECT_EQ(view.GetTable()->GetSamples()[0].get(), sample);
    }

    // 保存序列 to a place that takes no file.
    MessageBoxRecorder boxes;
    AnswerModal([](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile("/sys/orvel-seq.json");
        static_cast<QDialog*>(dialog)->accept();
    });
    frame->OnCommand(CMainFrame::ID_SAVE_LIST);
    EXPECT_EQ(Texts(boxes), "保存序列失败，无法写入：/sys/orvel-seq.json");
}

// 初始化 that the autosampler refuses while it injects says it is busy;
// one it does not answer points to the line.
TEST_F(ASFrame, InitialiseSaysWhetherTheAutosamplerRefusedOrDidNotAnswer)
{
    ZrASK8_DataMgr::GetInstance().NewMethod()->channel = 1;
    const struct {
        const char* what;
        bool injecting;
        const char* fault;
        const char* boxes;
    } cases[] = {
        {"busy injecting", true, "", "当前正在进样中，继续初始化吗？\n初始化失败：自动进样器正忙，拒绝了初始化命令，请稍后再试。"},
        {"no answer", false, "fault m noanswer fail-write=1609", "初始化失败，请检查线路，重新连接端口。"},
    };
    MessageBoxRecorder boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartOn("ASK8", 9);
        OpenFrame<ZrASK8Model>();
        auto& view = ViewAt<CZrAutoSamplerK8View>(0);
        ConnectBySettings();
        if (c.injecting) {
            AddSample(view, "12", 1, 10);
            frame->OnCommand(CMainFrame::ID_RUN);
            ASSERT_TRUE(RunUntil([&] { return model->GetRunState() == model->InjectingState(); }));
        }
        if (*c.fault)
            SimOk(c.fault);
        boxes.texts.clear();
        frame->OnCommand(CMainFrame::ID_INIT);
        EXPECT_EQ(Texts(boxes), c.boxes);
        EndProgram();
    }
}

// 水洗针 refused by an autosampler that is washing says it is busy; one it
// does not answer points to the line.
TEST_F(ASFrame, WashSaysWhetherTheAutosamplerRefusedOrDidNotAnswer)
{
    const struct {
        const char* model;
        bool washing;
        const char* fault;
        const char* boxes;
    } cases[] = {
        {"ASK8", true, "", "水洗针失败：自动进样器正忙，拒绝了水洗针命令，请稍后再试。"},
        {"ASK8", false, "fault m noanswer fail-write=1603", "命令执行失败，请检查线路，重新连接端口"},
        {"ASK4", true, "", "水洗针失败：自动进样器正忙，拒绝了水洗针命令，请稍后再试。"},
        {"ASK4", false, "fault m noanswer fail-write=1603", "命令执行失败，请检查线路，重新连接端口"},
    };
    MessageBoxRecorder boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.washing ? " washing" : " not answering"));
        StartOn(c.model, 9);
        if (std::string(c.model) == "ASK8")
            OpenFrame<ZrASK8Model>();
        else
            OpenFrame<ZrASK4Model>();
        ConnectBySettings();
        if (c.washing) {
            frame->OnCommand(CMainFrame::ID_WASH);
            ASSERT_TRUE(RunUntil([&] { return model->GetRunState() == model->WashingState(); }, 10, false));
        }
        if (*c.fault)
            SimOk(c.fault);
        boxes.texts.clear();
        const QStringList before = LogLines();
        frame->OnCommand(CMainFrame::ID_WASH);
        EXPECT_EQ(Texts(boxes), c.boxes);
        EXPECT_EQ(LogLines(), before) << "no 水洗针 line for a wash not done";
        EndProgram();
    }
}

// Without a database, an autosampler that stops answering, idle or during
// a run, has its fault record in the program's log, without an error.
TEST_F(ASFrame, ALostLineIsRecordedInTheProgramsLogWithoutAnError)
{
    ZrASK8_DataMgr::GetInstance().NewMethod()->channel = 1;
    auto logs = [&] {
        std::string text;
        for (const auto& file : std::filesystem::directory_iterator(app.Path() + "/log"))
            text += ReadAll(file.path().string());
        return text;
    };
    auto count = [](const std::string& text, const std::string& line) {
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    };
    const std::string record = "异常记录：" + ZrASK8DeviceSet::GetInstance().GetModule()->m_name + " 掉线";
    MessageBoxRecorder boxes;
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "during a run" : "idle");
        StartOn("ASK8", 9);
        OpenFrame<ZrASK8Model>();
        auto& view = ViewAt<CZrAutoSamplerK8View>(0);
        ConnectBySettings();
        if (running) {
            ZrASK8Sample* s = AddSample(view, "12", 1, 10);
            frame->OnCommand(CMainFrame::ID_RUN);
            ASSERT_TRUE(RunUntil([&] { return s->runCode == ZrASRun_Acquiring; }));
        }
        const size_t before = count(logs(), record);
        SimOk("fault m noanswer now");
        ZrDevice* module = model->GetSet().GetModule();
        // The loss is marked before its record is written: wait for the record.
        EXPECT_TRUE(RunUntil([&] { return count(logs(), record) > before; }, 30, false)) << logs();
        EXPECT_TRUE(module->GetException()->IsDisconn());
        const std::string text = logs();
        for (const char* line : {"no section [db]", "no database connection to hand out", "插入失败"})
            EXPECT_EQ(text.find(line), std::string::npos) << line;
        frame.reset();
        model->StopProxies();
        module->CloseDevice();
        views.clear();
        StopSim();
    }
}

namespace {
// A click of the user's on a cell of the grid: press and release.
void ClickCell(CEditReport& grid, int row, int column)
{
    const QPoint at = grid.visualRect(grid.IndexOf(grid.GetRows()->GetAt(row), column)).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &e);
    }
}

// A click on the centre of the tray's hole of that number.
bool ClickHole(TrayWndDlg& tray, int number)
{
    for (TrayWnd* side : {&tray.GetTrayPane()->GetLeftTray(), &tray.GetTrayPane()->GetRightTray()})
        for (HoleWnd* hole : side->GetHoles())
            if (hole->GetNumber() == number) {
                const QPointF at(hole->GetCenter());
                QMouseEvent press(QEvent::MouseButtonPress, at, hole->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(hole, &press);
                return true;
            }
    return false;
}
} // namespace

// A row's vial picked on the tray while the cell's editor is open: the
// editor does not put the old vial back when the user clicks elsewhere,
// and 运行 injects the vial picked.
TEST_F(ASFrame, TheVialPickedOnTheTrayIsTheOneInjected)
{
    ZrASK8_DataMgr::GetInstance().NewMethod()->channel = 1;
    ZrASK4_DataMgr::GetInstance().NewMethod();
    MessageBoxRecorder boxes;
    auto pick = [&](auto& view) {
        using Sample = std::remove_pointer_t<decltype(view.GetTable()->GetCurrentSample())>;
        using C = ZrASSampleColumns<Sample>;
        Sample* sample = AddSample(view, "4", 1, 1);
        GridUse g = Grid(view);
        // The row is the focused one: a click on its vial cell opens the
        // cell's editor (after the double-click time) and the tray.
        ClickCell(g.grid, 0, C::VIAL);
        ASSERT_TRUE(RunUntil([&] { return g.grid.IsEditing(); }, 10, false));
        TrayWndDlg* tray = view.GetTable()->GetTrayWnd();
        ASSERT_NE(tray, nullptr);
        ASSERT_TRUE(tray->isVisible());
        ASSERT_TRUE(ClickHole(*tray, 12));
        ClickCell(g.grid, 0, C::NAME);
        RunUntil([] { return false; }, 1, false);
        EXPECT_FALSE(g.grid.IsEditing() && g.grid.currentIndex().column() == C::VIAL);
        EXPECT_EQ(g.Cell(0, C::VIAL), "12");
        EXPECT_EQ(sample->samNo, "12");
        ZrASSampleList<Sample> saved;
        std::string message;
        ASSERT_TRUE(ZrASLoadList(view.GetTable()->GetAutoListFile(), saved, message)) << message;
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0]->samNo, "12");
        boxes.texts.clear();
        frame->OnCommand(CMainFrame::ID_RUN);
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_TRUE(RunUntil([&] { return !InjectedVials().empty(); }));
        EXPECT_EQ(InjectedVials(), std::vector<int>{12});
    };
    for (bool k8 : {true, false}) {
        SCOPED_TRACE(k8 ? "ASK8" : "ASK4");
        StartOn(k8 ? "ASK8" : "ASK4", 9);
        if (k8)
            OpenFrame<ZrASK8Model>();
        else
            OpenFrame<ZrASK4Model>();
        ConnectBySettings();
        if (k8)
            pick(ViewAt<CZrAutoSamplerK8View>(0));
        else
            pick(ViewAt<CZrAutoSamplerK4View>(0));
        EndProgram();
    }
}

// Numbers the autosampler cannot hold are refused in the method editor
// and in a list loaded with 加载序列, each with its field, value and
// range (the ASK4 sample's "InjectVol" is its loop volume); a list value
// of the wrong kind is refused with the value as read; the run sends the
// unit what the editor took, never a value cut to its register.
TEST_F(ASFrame, NumbersTheAutosamplerCannotHoldAreRefusedInTheEditorAndInALoadedList)
{
    // The editor's row of the first method: each edit with what it says.
    struct Edit {
        int column;
        const char* typed;
        const char* box;  // "" when taken
    };
    auto editMethod = [&](std::vector<Edit> edits) {
        std::vector<std::string> said;
        AnswerModal([&](QWidget* w) {
            auto* dlg = dynamic_cast<ZrDialog*>(w);
            ASSERT_NE(dlg, nullptr);
            CEditReport* grid = dlg->findChild<CEditReport*>();
            ASSERT_NE(grid, nullptr);
            GridUse g{*grid};
            for (const Edit& e : edits) {
                MessageBoxRecorder boxes;
                g.Edit(0, e.column, QString::fromUtf8(e.typed));
                said.push_back(Texts(boxes));
            }
            static_cast<QDialog*>(dlg)->accept();
        });
        frame->OnCommand(CMainFrame::ID_EDIT_METHOD);
        ASSERT_EQ(said.size(), edits.size());
        for (size_t i = 0; i < edits.size(); ++i)
            EXPECT_EQ(said[i], edits[i].box) << edits[i].typed;
    };
    // Lists whose one sample, the added one, holds a value as written in
    // the file: each is refused with what it says, and the table kept.
    struct Listed {
        const char* key;
        const char* written;
        const char* said;
    };
    auto loadLists = [&](auto& view, const auto* added, std::vector<Listed> lists) {
        using Sample = std::remove_cvref_t<decltype(*added)>;
        const std::string seq = app.Path() + "/seq/";
        std::filesystem::create_directories(seq);
        for (const Listed& c : lists) {
            SCOPED_TRACE(std::string(c.key) + " " + c.written);
            ZrASSampleList<Sample> list;
            list.push_back(std::make_unique<Sample>(*added));
            ASSERT_TRUE(ZrASSaveList(seq + "odd.json", list));
            const std::regex value("\"" + std::string(c.key) + "\"\\s*:\\s*([^,}\\s]+)");
            std::string text = ReadAll(seq + "odd.json");
            std::smatch found;
            ASSERT_TRUE(std::regex_search(text, found, value));
            text.replace(found.position(1), found.length(1), c.written);
            WriteAll(seq + "odd.json", text);
            MessageBoxRecorder boxes;
            AnswerFile("odd.json");
            frame->OnCommand(CMainFrame::ID_LOAD_LIST);
            EXPECT_EQ(Texts(boxes), "文件数值超出范围：" + seq + "odd.json (第1行 " + c.said + ")");
            ASSERT_EQ(view.GetTable()->GetSamples().size(), 1u);
            ASSERT_EQ(view.GetTable()->GetSamples()[0].get(), added);
        }
    };
    MessageBoxRecorder boxes;
    {
        SCOPED_TRACE("ASK8");
        ZrASK8_DataMgr::GetInstance().NewMethod()->channel = 1;
        StartOn("ASK8", 9);
        OpenFrame<ZrASK8Model>();
        auto& view = ViewAt<CZrAutoSamplerK8View>(0);
        ConnectBySettings();
        editMethod({
            {8, "65535", ""},
            {8, "99999", "定量环体积 99999 不在 0-65535 内"},
            {3, "99999", "前增量 99999 不在 0-65535 内"},
            {4, "65536", "后增量 65536 不在 0-65535 内"},
            {9, "70000", "管路体积 70000 不在 0-65535 内"},
            {5, "7000", "吸样倍数 7000 不在 0-6553.5 内"},
        });
        const ZrASK8Med& method = *ZrASK8_DataMgr::GetInstance().m_meds.at(0);
        EXPECT_EQ(method.ringVol, 65535);
        EXPECT_EQ(method.prevVol, 20);
        EXPECT_EQ(method.backVol, 10);
        EXPECT_EQ(method.tubVol, 150);
        EXPECT_FLOAT_EQ(method.multiple, 3.0f);
        ZrASK8Sample* sample = AddSample(view, "12", 1, 1);
        boxes.texts.clear();
        frame->OnCommand(CMainFrame::ID_RUN);
        EXPECT_TRUE(boxes.texts.empty());
        ASSERT_TRUE(RunUntil([&] { return sample->runState == ZrASSample_Finished; }));
        EXPECT_EQ(Words("0110064A", 5), std::vector<int>{65535}) << "the loop volume of the method block";
        EXPECT_EQ(Words("011006400008", 1), std::vector<int>{25}) << "the injection volume";

        loadLists(view, sample, {
            {"RingVol", "99999", "定量环体积 99999 不在 0-65535 内"},
            {"PrevVol", "99999", "前增量 99999 不在 0-65535 内"},
            {"TubVol", "-5", "管路体积 -5 不在 0-65535 内"},
            {"Multiple", "\"3\"", "吸样倍数 \"3\" 不是数字"},
            {"InjectVol", "\"abc\"", "进样体积 \"abc\" 不是整数"},
            {"InjectVol", "4294967321", "进样体积 4294967321 不在 1-500 内"},
            {"InjectVol", "25.7", "进样体积 25.7 不是整数"},
            {"Channel", "3", "进样通道 3 不在 0-2 内"},
            {"SamNo", "12", "进样盘编号 12 不是文本"},
            {"bCheck", "\"yes\"", "选择 \"yes\" 不是 true 或 false"},
            {"bCheck", "1", "选择 1 不是 true 或 false"},
        });

        EndProgram();
    }
    {
        SCOPED_TRACE("ASK4");
        ZrASK4_DataMgr::GetInstance().NewMethod();
        StartOn("ASK4", 9);
        OpenFrame<ZrASK4Model>();
        auto& view = ViewAt<CZrAutoSamplerK4View>(0);
        ConnectBySettings();
        editMethod({
            {5, "500", ""},
            {5, "99999", "定量环体积 99999 不在 10-500 内"},
            {5, "9", "定量环体积 9 不在 10-500 内"},
        });
        ZrASK4Sample* sample = AddSample(view, "7", 1, 1);
        loadLists(view, sample, {
            {"InjectVol", "5", "定量环体积 5 不在 10-500 内"},
            {"InjectVol", "501", "定量环体积 501 不在 10-500 内"},
        });
        boxes.texts.clear();
        frame->OnCommand(CMainFrame::ID_RUN);
        EXPECT_TRUE(boxes.texts.empty());
        ASSERT_TRUE(RunUntil([&] { return !InjectedVials().empty(); }));
        EXPECT_EQ(Words("011006400008", 1), std::vector<int>{500}) << "the injection volume";
    }
}

// Keys typed into the cells' editors (Ctrl+A, then the keys; or the text
// set whole) of the method editor and the sample table: a number is taken
// as typed, or refused with what was typed and the range while the cell
// keeps its value; the method file holds what was taken and 运行 sends it.
TEST_F(ASFrame, ANumberTypedIntoACellIsTheOneSentOrRefusedWithAWord)
{
    struct Typed {
        int column;
        const char* text;
        bool keys;
        const char* box;  // "" when taken, or when no key was
    };
    auto type = [&](CEditReport& grid, const std::vector<Typed>& typed) {
        for (const Typed& t : typed) {
            SCOPED_TRACE(std::string(t.keys ? "typed " : "set ") + t.text + " in column " + std::to_string(t.column));
            MessageBoxRecorder boxes;
            ASSERT_TRUE(CellTyping::Type(grid, 0, t.column, QString::fromUtf8(t.text), t.keys));
            EXPECT_EQ(Texts(boxes), t.box);
        }
    };
    auto editMethod = [&](const std::vector<Typed>& typed) {
        bool typedAll = false;
        AnswerModal([&](QWidget* w) {
            auto* grid = w->findChild<CEditReport*>();
            EXPECT_NE(grid, nullptr);
            if (grid)
                type(*grid, typed);
            typedAll = grid != nullptr;
            static_cast<QDialog*>(w)->accept();
        });
        frame->OnCommand(CMainFrame::ID_EDIT_METHOD);
        EXPECT_TRUE(typedAll);
    };
    MessageBoxRecorder boxes;
    {
        SCOPED_TRACE("ASK8");
        using C = ZrASSampleColumns<ZrASK8Sample>;
        ZrASK8_DataMgr& store = ZrASK8_DataMgr::GetInstance();
        store.NewMethod()->channel = 1;
        StartOn("ASK8", 9);
        OpenFrame<ZrASK8Model>();
        auto& view = ViewAt<CZrAutoSamplerK8View>(0);
        ConnectBySettings();
        editMethod({
            {8, "-5", true, "定量环体积 -5 不在 0-65535 内"},
            {3, "25.7", true, "前增量 \"25.7\" 不是 0-65535 内的整数"},
            {4, "abc", true, ""},
            {9, "", true, "管路体积 \"\" 不是 0-65535 内的整数"},
            {5, "2.55", true, "吸样倍数 \"2.55\" 不是 0-6553.5 内的数字（至多 1 位小数）"},
            {3, "1e3", false, "前增量 \"1e3\" 不是 0-65535 内的整数"},
            {4, "12x3", false, "后增量 \"12x3\" 不是 0-65535 内的整数"},
            {8, "100", true, ""},
            {5, "2.5", true, ""},
        });
        const ZrASK8Med& method = *store.m_meds.at(0);
        EXPECT_EQ(method.ringVol, 100);
        EXPECT_EQ(method.prevVol, 20);
        EXPECT_EQ(method.backVol, 10);
        EXPECT_EQ(method.tubVol, 150);
        EXPECT_FLOAT_EQ(method.multiple, 2.5f);
        ZrASK8_DataMgr fresh(std::filesystem::path(store.GetMethodFile()).parent_path().string());
        ASSERT_TRUE(fresh.ReadMethods());
        ASSERT_EQ(fresh.m_meds.size(), 1u);
        EXPECT_TRUE(*fresh.m_meds[0] == method);

        ZrASK8Sample* sample = AddSample(view, "12", 1, 1);
        type(Grid(view).grid, {
            {C::VOLUME, "25.7", true, "进样体积 \"25.7\" 不是 1-500 内的整数"},
            {C::VOLUME, "abc", true, ""},
            {C::VOLUME, "1e3", false, "进样体积 \"1e3\" 不是 1-500 内的整数"},
            {C::VOLUME, "30", true, ""},
            {C::TIME, "1.5", true, "进样时间 \"1.5\" 不是 1-120 内的整数"},
        });
        EXPECT_EQ(Grid(view).Cell(0, C::VOLUME), "30");
        EXPECT_EQ(Grid(view).Cell(0, C::TIME), "1");
        EXPECT_EQ(sample->injectVol, 30);
        EXPECT_EQ(sample->injectTime, 1);
        boxes.texts.clear();
        frame->OnCommand(CMainFrame::ID_RUN);
        EXPECT_TRUE(boxes.texts.empty());
        ASSERT_TRUE(RunUntil([&] { return sample->runState == ZrASSample_Finished; }));
        EXPECT_EQ(Words("011006400008", 1), std::vector<int>{30}) << "the injection volume";
        const struct {
            int index;
            int value;
            const char* word;
        } block[] = {{5, 100, "loop volume"}, {12, 20, "before"}, {13, 10, "after"}, {14, 25, "multiple x 10"},
                     {15, 150, "tube volume"}};
        for (const auto& b : block)
            EXPECT_EQ(Words("0110064A", b.index), std::vector<int>{b.value}) << "the method block's " << b.word;

        EndProgram();
    }
    {
        SCOPED_TRACE("ASK4");
        using C = ZrASSampleColumns<ZrASK4Sample>;
        ZrASK4_DataMgr::GetInstance().NewMethod();
        StartOn("ASK4", 9);
        OpenFrame<ZrASK4Model>();
        auto& view = ViewAt<CZrAutoSamplerK4View>(0);
        ConnectBySettings();
        editMethod({
            {5, "-5", true, "定量环体积 -5 不在 10-500 内"},
            {5, "25.7", true, "定量环体积 \"25.7\" 不是 10-500 内的整数"},
            {5, "abc", true, ""},
            {5, "300", true, ""},
        });
        EXPECT_EQ(ZrASK4_DataMgr::GetInstance().m_meds.at(0)->injectVol, 300);
        ZrASK4Sample* sample = AddSample(view, "7", 1, 1);
        type(Grid(view).grid, {
            {C::TIME, "1.5", true, "进样时间 \"1.5\" 不是 1-120 内的整数"},
            {C::TIME, "2", true, ""},
        });
        EXPECT_EQ(sample->injectTime, 2);
        boxes.texts.clear();
        frame->OnCommand(CMainFrame::ID_RUN);
        EXPECT_TRUE(boxes.texts.empty());
        ASSERT_TRUE(RunUntil([&] { return !InjectedVials().empty(); }));
        EXPECT_EQ(Words("011006400008", 1), std::vector<int>{300}) << "the injection volume";
    }
}

// A number typed into a sample's cell, its editor left open, then 运行
// pressed (the button does not take the focus): a text the cell refuses is
// said while the run's state comes in, nothing runs and the editor is open
// again with the text for the user to mend; mended, 运行 sends what the
// cell then shows, and the list holds it.
TEST_F(ASFrame, RunTakesOrRefusesTheNumberLeftInAnOpenCellEditor)
{
    struct Case {
        bool k8;
        const char* refused;
        const char* box;
        const char* taken;
    };
    const Case cases[] = {
        {true, "25.7", "进样体积 \"25.7\" 不是 1-500 内的整数", "300"},
        {false, "1.5", "进样时间 \"1.5\" 不是 1-120 内的整数", "5"},
    };
    MessageBoxRecorder others;  // the connection's
    auto run = [&](auto& view, int column, const Case& c) {
        using Sample = std::remove_pointer_t<decltype(view.GetTable()->GetCurrentSample())>;
        Sample* sample = AddSample(view, "12", 1, 1);
        CEditReport& grid = Grid(view).grid;
        const QString before = Grid(view).Cell(0, column);
        QLineEdit* edit = CellTyping::OpenCellEditor(grid, 0, column);
        ASSERT_NE(edit, nullptr);
        CellTyping::Enter(*edit, QString::fromUtf8(c.refused), true);
        {
            // The box is read while the run engine's state message comes in.
            ReadBoxes boxes([&] { return grid.IsEditing(); }, [&] {
                PostMessage(frame->GetHwnd(), WM_SAMPLER_STATE, reinterpret_cast<WPARAM>(view.GetProxy()), 0);
            });
            frame->GetAction(CMainFrame::ID_RUN)->trigger();
            EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(c.box)});
            EXPECT_EQ(boxes.seen, std::vector<bool>{false}) << "no editor open while the box shows";
        }
        EXPECT_EQ(sample->runState, ZrASSample_Waiting);
        EXPECT_EQ(view.GetTable()->GetCurrentSample(), nullptr) << "nothing runs";
        EXPECT_EQ(Grid(view).Cell(0, column), before);
        QLineEdit* again = CellTyping::OpenLineEditor(grid);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->text(), QString::fromUtf8(c.refused));

        MessageBoxRecorder boxes;
        CellTyping::Enter(*again, QString::fromUtf8(c.taken), true);
        frame->GetAction(CMainFrame::ID_RUN)->trigger();
        EXPECT_TRUE(boxes.texts.empty()) << Texts(boxes);
        EXPECT_FALSE(grid.IsEditing());
        EXPECT_EQ(Grid(view).Cell(0, column), QString::fromUtf8(c.taken));
        EXPECT_EQ(sample->runState, ZrASSample_Running);
        if (c.k8) {
            ASSERT_TRUE(RunUntil([&] { return !InjectedVials().empty(); }));
            EXPECT_EQ(Words("011006400008", 1), std::vector<int>{300}) << "the injection volume";
        } else {
            EXPECT_EQ(sample->injectTime, 5);
            EXPECT_GT(sample->remainSeconds.load(), 4 * 60) << "a run of five minutes";
        }
        ZrASSampleList<Sample> saved;
        std::string message;
        ASSERT_TRUE(ZrASLoadList(view.GetTable()->GetAutoListFile(), saved, message)) << message;
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(c.k8 ? saved[0]->injectVol : saved[0]->injectTime, QString::fromUtf8(c.taken).toInt());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k8 ? "ASK8" : "ASK4");
        const int column = c.k8 ? ZrASSampleColumns<ZrASK8Sample>::VOLUME : ZrASSampleColumns<ZrASK4Sample>::TIME;
        OnConnectedProgram(c.k8, [&](auto& view) { run(view, column, c); });
    }
}

// A vial typed into 进样盘编号 that is not on the tray: Return keeps the
// cell's vial and says why once the editor is closed; left in the open
// editor, 运行 says why, runs nothing and opens the editor again with the
// text. Mended, 运行 injects the vial typed and the list holds it.
TEST_F(ASFrame, AVialOffTheTrayIsRefusedWithItsRangeWhereverItsEditorEnds)
{
    MessageBoxRecorder others;  // the connection's
    auto run = [&](auto& view) {
        using Sample = std::remove_pointer_t<decltype(view.GetTable()->GetCurrentSample())>;
        const int vial = ZrASSampleColumns<Sample>::VIAL;
        Sample* sample = AddSample(view, "12", 1, 1);
        CEditReport& grid = Grid(view).grid;
        {
            MessageBoxRecorder boxes;
            ASSERT_TRUE(CellTyping::Type(grid, 0, vial, QStringLiteral("0")));
            ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.empty(); }));
            EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("进样盘编号 \"0\" 不在 1-120 内")});
            EXPECT_EQ(Grid(view).Cell(0, vial), "12");
            EXPECT_EQ(sample->samNo, "12");
        }
        for (const char* refused : {"121", "R5", "1.5"}) {
            SCOPED_TRACE(refused);
            QLineEdit* edit = CellTyping::OpenCellEditor(grid, 0, vial);
            ASSERT_NE(edit, nullptr);
            CellTyping::Enter(*edit, QString::fromUtf8(refused), true);
            {
                MessageBoxRecorder boxes;
                frame->GetAction(CMainFrame::ID_RUN)->trigger();
                EXPECT_EQ(boxes.texts,
                          std::vector<QString>{QStringLiteral("进样盘编号 \"%1\" 不在 1-120 内").arg(refused)});
            }
            EXPECT_EQ(view.GetTable()->GetCurrentSample(), nullptr) << "nothing runs";
            EXPECT_EQ(sample->samNo, "12");
            QLineEdit* again = CellTyping::OpenLineEditor(grid);
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->text(), QString::fromUtf8(refused));
            QTest::keyClick(again, Qt::Key_Escape);
            ASSERT_TRUE(PumpUntil([&] { return !grid.IsEditing(); }));
        }
        QLineEdit* edit = CellTyping::OpenCellEditor(grid, 0, vial);
        ASSERT_NE(edit, nullptr);
        CellTyping::Enter(*edit, QStringLiteral("120"), true);
        MessageBoxRecorder boxes;
        frame->GetAction(CMainFrame::ID_RUN)->trigger();
        EXPECT_TRUE(boxes.texts.empty()) << Texts(boxes);
        EXPECT_EQ(Grid(view).Cell(0, vial), "120");
        EXPECT_EQ(sample->runState, ZrASSample_Running);
        ASSERT_TRUE(RunUntil([&] { return !InjectedVials().empty(); }));
        EXPECT_EQ(InjectedVials(), std::vector<int>{120});
        ZrASSampleList<Sample> saved;
        std::string message;
        ASSERT_TRUE(ZrASLoadList(view.GetTable()->GetAutoListFile(), saved, message)) << message;
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0]->samNo, "120");
    };
    for (bool k8 : {true, false}) {
        SCOPED_TRACE(k8 ? "ASK8" : "ASK4");
        OnConnectedProgram(k8, run);
    }
}

// 300 typed into 定量环体积 of the method editor, its editor left open,
// then the editor closed with the title bar's button: the method and its
// file take 300. A text the cell refuses is said, by the close and by the
// tool bar's 新建 and 删除, and the editor stays as it is, the cell's
// editor open again with the text, until it is mended.
TEST_F(ASFrame, TheMethodEditorsCloseTakesOrRefusesTheNumberLeftInAnOpenCellEditor)
{
    struct Case {
        bool k8;
        int column;
        const char* refused;
        const char* box;
    };
    const Case cases[] = {
        {true, 8, "-5", "定量环体积 -5 不在 0-65535 内"},
        {false, 5, "9", "定量环体积 9 不在 10-500 内"},
    };
    MessageBoxRecorder others;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k8 ? "ASK8" : "ASK4");
        if (c.k8)
            ZrASK8_DataMgr::GetInstance().NewMethod()->channel = 1;
        else
            ZrASK4_DataMgr::GetInstance().NewMethod();
        StartOn(c.k8 ? "ASK8" : "ASK4", 9);
        if (c.k8)
            OpenFrame<ZrASK8Model>();
        else
            OpenFrame<ZrASK4Model>();
        std::vector<QString> said;
        int refusedKeptOpen = 0;
        bool closed = false;
        AnswerModal([&](QWidget* w) {
            CEditReport* grid = w->findChild<CEditReport*>();
            CXTPToolBar* bar = w->findChild<CXTPToolBar*>();
            ASSERT_TRUE(grid && bar);
            auto button = [bar](const char* caption) {
                for (int i = 0; i < bar->GetButtonCount(); ++i)
                    if (bar->GetButton(i)->GetCaption() == QString::fromUtf8(caption))
                        return bar->GetButton(i);
                return static_cast<CXTPControlButton*>(nullptr);
            };
            ASSERT_TRUE(button("新建") && button("删除"));
            const std::function<void()> refusing[] = {
                [w] { w->close(); }, [&] { button("新建")->Execute(); }, [&] { button("删除")->Execute(); }};
            QLineEdit* edit = CellTyping::OpenCellEditor(*grid, 0, c.column);
            for (const auto& act : refusing) {
                ASSERT_NE(edit, nullptr);
                CellTyping::Enter(*edit, QString::fromUtf8(c.refused), true);
                MessageBoxRecorder boxes;
                act();
                said.insert(said.end(), boxes.texts.begin(), boxes.texts.end());
                edit = CellTyping::OpenLineEditor(*grid);
                refusedKeptOpen += w->isVisible() && grid->GetRows()->GetCount() == 1 && edit &&
                                   edit->text() == QString::fromUtf8(c.refused);
            }
            ASSERT_NE(edit, nullptr);
            CellTyping::Enter(*edit, QStringLiteral("300"), true);
            w->close();
            closed = !w->isVisible();
        });
        frame->OnCommand(CMainFrame::ID_EDIT_METHOD);
        EXPECT_EQ(said, std::vector<QString>(3, QString::fromUtf8(c.box)));
        EXPECT_EQ(refusedKeptOpen, 3);
        EXPECT_TRUE(closed);
        // The loop volume of the method, and of the method file read fresh.
        auto loopVolumes = [](auto& store, auto&& volume) {
            std::remove_reference_t<decltype(store)> fresh(
                std::filesystem::path(store.GetMethodFile()).parent_path().string());
            EXPECT_TRUE(fresh.ReadMethods());
            return std::vector<int>{volume(*store.m_meds.at(0)), fresh.m_meds.empty() ? -1 : volume(*fresh.m_meds[0])};
        };
        if (c.k8)
            EXPECT_EQ(loopVolumes(ZrASK8_DataMgr::GetInstance(), [](const ZrASK8Med& m) { return m.ringVol; }),
                      (std::vector<int>{300, 300}));
        else
            EXPECT_EQ(loopVolumes(ZrASK4_DataMgr::GetInstance(), [](const ZrASK4Med& m) { return m.injectVol; }),
                      (std::vector<int>{300, 300}));
        frame.reset();
        views.clear();
        StopSim();
    }
}

// A number typed into a sample's cell, its editor left open, then the
// sequence window or the program closed with its close button: a text the
// cell refuses is said and the window stays, the editor open again with
// the text; mended, the close takes it and the list holds it.
TEST_F(ASFrame, TheClosesTakeOrRefuseTheNumberLeftInAnOpenCellEditor)
{
    using C = ZrASSampleColumns<ZrASK8Sample>;
    MessageBoxRecorder others;
    struct Case {
        const char* name;
        std::function<bool()> close;
    };
    const Case cases[] = {
        {"the sequence window", [&] { return frame->GetMdiArea()->subWindowList().at(0)->close(); }},
        {"the program", [&] { return frame->close(); }},
    };
    ZrASK8_DataMgr& store = ZrASK8_DataMgr::GetInstance();
    store.NewMethod()->channel = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(store.GetAutoListFile(1));
        OpenFrame<ZrASK8Model>();
        auto& view = ViewAt<CZrAutoSamplerK8View>(0);
        AddSample(view, "12", 1, 1);
        CEditReport& grid = Grid(view).grid;
        QLineEdit* edit = CellTyping::OpenCellEditor(grid, 0, C::TIME);
        ASSERT_NE(edit, nullptr);
        CellTyping::Enter(*edit, QStringLiteral("1.5"), true);
        {
            MessageBoxRecorder boxes;
            EXPECT_FALSE(c.close());
            EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("进样时间 \"1.5\" 不是 1-120 内的整数")});
        }
        QLineEdit* again = CellTyping::OpenLineEditor(grid);
        ASSERT_NE(again, nullptr) << "the editor is open again";
        EXPECT_EQ(again->text(), "1.5");
        CellTyping::Enter(*again, QStringLiteral("7"), true);
        {
            MessageBoxRecorder boxes;
            EXPECT_TRUE(c.close());
            EXPECT_TRUE(boxes.texts.empty()) << Texts(boxes);
        }
        ZrASSampleList<ZrASK8Sample> saved;
        std::string message;
        ASSERT_TRUE(ZrASLoadList(store.GetAutoListFile(1), saved, message)) << message;
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0]->injectTime, 7);
        frame.reset();
        views.clear();
    }
}

// Two samples run one after the other. While the first runs, keys are
// typed into a cell of the second and its editor left open: the run's
// state messages leave the editor open with the text and store nothing.
// When the first ends, the open editor is ended as 运行 ends it: a text the
// cell takes is the one sent, and the list holds it; a refused text is
// said, nothing is sent and the run waits, the editor open again with the
// text, until the user mends it and presses Return, then the run goes on.
TEST_F(ASFrame, ARunsMessagesLeaveTheNextRowsEditorOpenAndItsSampleTakesOrWaitsForItsText)
{
    struct Case {
        bool k8;
        const char* half;   // typed while the first runs
        const char* rest;   // typed after its state messages
        const char* refused;
        const char* box;
        const char* mended;
    };
    const Case cases[] = {
        {true, "3", "00", "25.7", "进样体积 \"25.7\" 不是 1-500 内的整数", "30"},
        {false, "1", "2", "1.5", "进样时间 \"1.5\" 不是 1-120 内的整数", "5"},
    };
    MessageBoxRecorder others;  // the connection's
    auto run = [&](auto& view, const Case& c, bool refuse) {
        using Sample = std::remove_pointer_t<decltype(view.GetTable()->GetCurrentSample())>;
        using C = ZrASSampleColumns<Sample>;
        constexpr bool k8 = std::is_same_v<Sample, ZrASK8Sample>;
        constexpr int column = k8 ? C::VOLUME : C::TIME;
        auto value = [](const Sample* s) {
            if constexpr (k8)
                return s->injectVol;
            else
                return s->injectTime;
        };
        auto listed = [&] {
            ZrASSampleList<Sample> saved;
            std::string message;
            EXPECT_TRUE(ZrASLoadList(view.GetTable()->GetAutoListFile(), saved, message)) << message;
            return saved.size() == 2 ? value(saved[1].get()) : -1;
        };
        frame->OnCommand(CMainFrame::ID_CLEAR);  // the last program's list
        Sample* first = AddSample(view, "12", 1, 3);
        Sample* second = AddSample(view, "13", 1, 1);
        const int before = value(second);
        CEditReport& grid = Grid(view).grid;
        frame->OnCommand(CMainFrame::ID_RUN);
        ASSERT_EQ(view.GetTable()->GetCurrentSample(), first);
        QLineEdit* edit = CellTyping::OpenCellEditor(grid, 1, column);
        ASSERT_NE(edit, nullptr);
        CellTyping::Enter(*edit, QString::fromUtf8(c.half), true);
        const QString acquiring = QString::fromStdWString(ZrASRunCodeText(ZrASRun_Acquiring));
        ASSERT_TRUE(RunUntil([&] { return StateCell(view, first).contains(acquiring); }));
        EXPECT_EQ(CellTyping::OpenLineEditor(grid), edit) << "the editor stays open";
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.half));
        EXPECT_EQ(value(second), before);
        EXPECT_EQ(listed(), before);
        QString sent;
        if (!refuse) {
            QTest::keyClicks(edit, QString::fromUtf8(c.rest));
            sent = QString::fromUtf8(c.half) + QString::fromUtf8(c.rest);
        } else {
            CellTyping::Enter(*edit, QString::fromUtf8(c.refused), true);
            MessageBoxRecorder boxes;
            ASSERT_TRUE(RunUntil([&] { return !boxes.texts.empty(); }));
            EXPECT_EQ(boxes.texts, std::vector<QString>{QString::fromUtf8(c.box)});
            EXPECT_EQ(first->runState, ZrASSample_Finished);
            QLineEdit* again = CellTyping::OpenLineEditor(grid);
            ASSERT_NE(again, nullptr) << "the editor open again";
            EXPECT_EQ(again->text(), QString::fromUtf8(c.refused));
            frame->OnTimer();
            EXPECT_EQ(second->runState, ZrASSample_Waiting) << "nothing runs while the editor is open";
            EXPECT_EQ(view.GetTable()->GetCurrentSample(), first);
            CellTyping::Enter(*again, QString::fromUtf8(c.mended), true);
            QTest::keyClick(again, Qt::Key_Return);
            sent = QString::fromUtf8(c.mended);
        }
        ASSERT_TRUE(RunUntil([&] { return second->runState == ZrASSample_Running; }));
        EXPECT_FALSE(grid.IsEditing());
        EXPECT_EQ(Grid(view).Cell(1, column), sent);
        EXPECT_EQ(value(second), sent.toInt());
        EXPECT_EQ(listed(), sent.toInt());
        if constexpr (k8) {
            ASSERT_TRUE(RunUntil([&] { return InjectedVials().size() == 2; }));
            EXPECT_EQ(InjectedVials(), (std::vector<int>{12, 13}));
            EXPECT_EQ(Words("011006400008", 1), (std::vector<int>{before, sent.toInt()})) << "the injection volumes";
        } else {
            EXPECT_GT(second->remainSeconds.load(), (sent.toInt() - 1) * 60) << "a run of the time sent";
        }
    };
    for (const Case& c : cases)
        for (bool refuse : {false, true}) {
            SCOPED_TRACE(std::string(c.k8 ? "ASK8" : "ASK4") + (refuse ? ", refused" : ", taken"));
            OnConnectedProgram(c.k8, [&](auto& view) { run(view, c, refuse); });
        }
}

// A number typed into 定量环体积 of the method editor that the cell
// refuses, its editor left open, then the tool bar's 新建 or 删除 clicked
// with the mouse (the click takes the focus from the editor): the click is
// refused with the one box, no method is added or deleted, and the cell's
// editor is open again with the text until it is mended.
TEST_F(ASFrame, TheMethodEditorsButtonsClickedWithARefusedNumberLeftOpenAreRefused)
{
    // The loop volume's column of each program's method editor, a number it refuses, and what it says.
    const std::tuple<bool, int, const char*, const char*> cases[] = {
        {true, 8, "-5", "定量环体积 -5 不在 0-65535 内"}, {false, 5, "9", "定量环体积 9 不在 10-500 内"}};
    MessageBoxRecorder others;  // the connection's
    for (const auto& [k8, column, refused, box] : cases) {
        SCOPED_TRACE(k8 ? "ASK8" : "ASK4");
        std::vector<std::string> said;
        std::vector<bool> keptOpen;
        auto click = [&](QWidget* w, CEditReport& grid, CXTPToolBar& bar, const char* caption) {
            QWidget* button = nullptr;
            for (int i = 0; i < bar.GetButtonCount(); ++i)
                if (bar.GetButton(i)->GetCaption() == QString::fromUtf8(caption))
                    button = bar.widgetForAction(bar.GetButton(i)->GetAction());
            ASSERT_NE(button, nullptr) << caption;
            QLineEdit* edit = CellTyping::OpenCellEditor(grid, 0, column);
            ASSERT_NE(edit, nullptr);
            CellTyping::Enter(*edit, QString::fromUtf8(refused), true);
            MessageBoxRecorder boxes;
            // Through the window, as the desktop delivers it: the press
            // gives the focus to the pane under the tool bar.
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              button->mapTo(w, button->rect().center()));
            ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.empty() && grid.IsEditing(); }));
            said.push_back(Texts(boxes));
            edit = CellTyping::OpenLineEditor(grid);
            keptOpen.push_back(grid.GetRows()->GetCount() == 1 && edit && edit->text() == QString::fromUtf8(refused)
                               && grid.currentIndex().column() == column);
            if (edit)
                QTest::keyClick(edit, Qt::Key_Escape);
            ASSERT_TRUE(PumpUntil([&] { return !grid.IsEditing(); }));
        };
        OnConnectedProgram(k8, [&](auto&) {
            AnswerModal([&](QWidget* w) {
                CEditReport* grid = w->findChild<CEditReport*>();
                CXTPToolBar* bar = w->findChild<CXTPToolBar*>();
                EXPECT_TRUE(grid && bar);
                for (const char* caption : {"新建", "删除"})
                    if (grid && bar)
                        click(w, *grid, *bar, caption);
                static_cast<QDialog*>(w)->done(QDialog::Rejected);
            });
            frame->OnCommand(CMainFrame::ID_EDIT_METHOD);
            EXPECT_EQ(said, std::vector<std::string>(2, box));
            EXPECT_EQ(keptOpen, std::vector<bool>(2, true));
            EXPECT_EQ(k8 ? ZrASK8_DataMgr::GetInstance().m_meds.size() : ZrASK4_DataMgr::GetInstance().m_meds.size(), 1u);
        });
    }
}

// A vial off the tray typed into 进样盘编号 while the tray is shown, then
// Return: the box that refuses it is kept on top as the tray is, with its
// range and its button shown. Typed again, then a hole of the tray clicked
// (the tray's window takes the focus): the editor stays open until the
// pick, which says why the text is not taken and makes the hole the cell's
// vial, no editor opened again over it.
TEST_F(ASFrame, AVialOffTheTrayIsSaidOverTheTrayAndAHolePickedAfterItIsTheVial)
{
    using C = ZrASSampleColumns<ZrASK8Sample>;
    ZrASK8_DataMgr::GetInstance().NewMethod()->channel = 1;
    OpenFrame<ZrASK8Model>();
    auto& view = ViewAt<CZrAutoSamplerK8View>(0);
    ZrASK8Sample* sample = AddSample(view, "12", 1, 1);
    CEditReport& grid = Grid(view).grid;
    TrayWndDlg* tray = nullptr;
    auto typeOffTheTray = [&] {
        ClickCell(grid, 0, C::VIAL);
        EXPECT_TRUE(RunUntil([&] { return grid.IsEditing(); }, 10, false));
        tray = view.GetTable()->GetTrayWnd();
        EXPECT_TRUE(tray && tray->isVisible());
        QLineEdit* edit = CellTyping::OpenLineEditor(grid);
        if (edit)
            CellTyping::Enter(*edit, QStringLiteral("0"), true);
        return edit;
    };
    QLineEdit* edit = typeOffTheTray();
    ASSERT_TRUE(edit && tray);
    // Return commits once the event loop is back; the box is answered from its own loop.
    QTest::keyClick(edit, Qt::Key_Return);
    bool answered = false;
    AnswerModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->text(), QStringLiteral("进样盘编号 \"0\" 不在 1-120 内"));
        EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint) << "over the tray";
        EXPECT_TRUE(tray->windowFlags() & Qt::WindowStaysOnTopHint);
        ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
        EXPECT_TRUE(box->button(QMessageBox::Ok)->isVisible());
        box->button(QMessageBox::Ok)->click();
        answered = true;
    });
    ASSERT_TRUE(RunUntil([&] { return answered; }, 20, false));
    EXPECT_EQ(Grid(view).Cell(0, C::VIAL), "12");

    edit = typeOffTheTray();
    ASSERT_TRUE(edit && tray);
    frame->activateWindow();
    ASSERT_TRUE(RunUntil([&] { return QApplication::focusWidget() == edit; }, 10, false));
    MessageBoxRecorder boxes;
    // The desktop gives the tray's window the focus as it is clicked.
    tray->activateWindow();
    ASSERT_TRUE(RunUntil([&] { return QApplication::activeWindow() == tray; }, 10, false));
    EXPECT_EQ(CellTyping::OpenLineEditor(grid), edit) << "the editor stays open";
    EXPECT_EQ(edit->text(), "0");
    ASSERT_TRUE(ClickHole(*tray, 40));
    ASSERT_TRUE(RunUntil([&] { return !boxes.texts.empty(); }, 10, false));
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("进样盘编号 \"0\" 不在 1-120 内")});
    EXPECT_FALSE(grid.IsEditing()) << "no editor over the pick";
    EXPECT_EQ(Grid(view).Cell(0, C::VIAL), "40");
    EXPECT_EQ(sample->samNo, "40");
}

// An empty 进样盘编号 is refused as any vial off the tray: typed (F2,
// Ctrl+A, BackSpace, Return) the cell keeps its vial and says why; in a
// list loaded with 加载序列 the list is refused and the table kept.
TEST_F(ASFrame, AnEmptyVialIsRefusedTypedAndInALoadedList)
{
    const std::string seq = app.Path() + "/seq/";
    std::filesystem::create_directories(seq);
    auto check = [&](auto& view) {
        using Sample = std::remove_pointer_t<decltype(view.GetTable()->GetCurrentSample())>;
        const int vial = ZrASSampleColumns<Sample>::VIAL;
        Sample* sample = AddSample(view, "12", 1, 1);
        {
            MessageBoxRecorder boxes;
            ASSERT_TRUE(CellTyping::Type(Grid(view).grid, 0, vial, QString()));
            ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.empty(); }));
            EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("进样盘编号 \"\" 不在 1-120 内")});
        }
        EXPECT_EQ(Grid(view).Cell(0, vial), "12");
        EXPECT_EQ(sample->samNo, "12");
        ZrASSampleList<Sample> list;
        std::string message;
        ASSERT_TRUE(ZrASLoadList(view.GetTable()->GetAutoListFile(), list, message)) << message;
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->samNo, "12");
        list[0]->samNo.clear();
        ASSERT_TRUE(ZrASSaveList(seq + "empty.json", list));
        MessageBoxRecorder boxes;
        AnswerFile("empty.json");
        frame->OnCommand(CMainFrame::ID_LOAD_LIST);
        EXPECT_EQ(Texts(boxes), "文件数值超出范围：" + seq + "empty.json (第1行 进样盘编号 \"\" 不在 1-120 内)");
        ASSERT_EQ(view.GetTable()->GetSamples().size(), 1u);
        EXPECT_EQ(view.GetTable()->GetSamples()[0].get(), sample);
    };
    for (bool k8 : {true, false}) {
        SCOPED_TRACE(k8 ? "ASK8" : "ASK4");
        if (k8) {
            ZrASK8_DataMgr::GetInstance().NewMethod()->channel = 1;
            OpenFrame<ZrASK8Model>();
            check(ViewAt<CZrAutoSamplerK8View>(0));
        } else {
            ZrASK4_DataMgr::GetInstance().NewMethod();
            OpenFrame<ZrASK4Model>();
            check(ViewAt<CZrAutoSamplerK4View>(0));
        }
        frame.reset();
        views.clear();
    }
}
