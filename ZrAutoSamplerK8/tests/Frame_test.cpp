// The autosampler programs' frame and connection settings on the simulated
// ASK8 and ASK4 over a pseudo-terminal: the settings dialog finds the
// autosampler on its port and keeps the port for the next start, the
// frame's commands follow the connection and the run, a run that fails
// shows its state, and the frame refuses to close while renames are queued.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include "ZrAutoSamplerK8/src/CLogReportController.h"
#include "ZrAutoSamplerK8/src/CMainFrame.h"
#include "ZrAutoSamplerK8/src/ZrASModel.h"
#include "ZrAutoSamplerK8/src/ZrASSequenceTable.h"
#include "ZrAutoSamplerK8/src/ZrSetPortDlg.h"
#include "ZrDeviceFamily/ZrFamilyFactory.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrDevicePlus/tests/support/UiTestApp.h"
#include "ZrPipe/CPipeAddress.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUI/HW/HWTool.h"
#include "ZrUI/tests/support/ZrUITestHooks.h"

#include "testing/kit/TempAppFolder.h"
#include "testing/sim/SimFixture.h"

#include <chrono>
#include <thread>

namespace {
// A sequence's sample view as the frame sees it: the proxy of its document
// and a table of samples handed out in order.
class SampleView : public QWidget, public ZrASSequenceTable {
public:
    SampleView(ZrASProxy* proxy, const QString& title) : m_proxy(proxy) { setWindowTitle(title); }

    ZrASProxy* GetProxy() const override { return m_proxy; }
    void AddSample() override { calls.push_back("AddSample"); }
    void InsertSample() override { calls.push_back("InsertSample"); }
    void DeleteSamples() override { calls.push_back("DeleteSamples"); }
    void ClearSamples() override { calls.push_back("ClearSamples"); }
    void LoadOrSaveList(bool load) override { calls.push_back(load ? "Load" : "Save"); }
    ZrASSample* GetNextSample() override
    {
        for (auto& s : samples)
            if (s->runState == ZrASSample_Waiting && s->check)
                return current = s.get();
        return nullptr;
    }
    void SetCurrentRunState(int state) override
    {
        calls.push_back("SetCurrentRunState " + std::to_string(state));
        if (current)
            current->runState = state == 3 ? ZrASSample_Waiting : state;
    }
    void RefreshCurrentRow() override
    {
        ++refreshes;
        if (current)
            rowTexts.push_back(ZrASRunStateText(*current));
    }

    template <class Sample>
    Sample* Add(const char* vial, int injections, int minutes)
    {
        auto s = std::make_unique<Sample>();
        s->samNo = vial;
        s->loopCount = injections;
        s->injectTime = minutes;
        s->channel = m_proxy->GetChannel();
        samples.push_back(std::move(s));
        return static_cast<Sample*>(samples.back().get());
    }

    std::vector<std::unique_ptr<ZrASSample>> samples;
    ZrASSample* current = nullptr;
    std::vector<std::string> calls;
    std::vector<std::wstring> rowTexts;
    int refreshes = 0;

private:
    ZrASProxy* m_proxy;
};

// The port of the list's entry chosen.
int ChosenPort(QComboBox* box)
{
    auto* address = reinterpret_cast<CPipeAddress*>(box->currentData().value<quintptr>());
    return address ? std::atoi(address->m_address.c_str()) : -1;
}

void ChoosePort(QDialog* dlg, int port)
{
    auto* box = dlg->findChild<QComboBox*>(QString::number(ZrASK8RWConfigDlg::IDC_PORT));
    ASSERT_NE(box, nullptr);
    for (int i = 0; i < box->count(); ++i) {
        box->setCurrentIndex(i);
        if (ChosenPort(box) == port)
            return;
    }
    FAIL() << "port " << port << " not listed";
}

void Click(QWidget* dlg, int id)
{
    auto* button = dlg->findChild<QAbstractButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// Hands the next modal dialog to answer once it shows.
void AnswerModal(std::function<void(QWidget*)> answer)
{
    QTimer::singleShot(0, [answer] {
        QWidget* dlg = nullptr;
        for (int i = 0; i < 200 && !(dlg = QApplication::activeModalWidget()); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_NE(dlg, nullptr);
        answer(dlg);
    });
}

// Answers the connection settings: chooses the port, connects, then OK or
// Cancel.
void AnswerSettings(int port, bool ok)
{
    AnswerModal([port, ok](QWidget* dlg) {
        ChoosePort(static_cast<QDialog*>(dlg), port);
        Click(dlg, ZrASK8RWConfigDlg::IDC_CONNECT);
        Click(dlg, ok ? IDOK : IDCANCEL);
    });
}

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

    // The program's frame over the model with one sample view per sequence.
    template <class Model>
    void OpenFrame()
    {
        model = std::make_unique<Model>();
        frame = std::make_unique<CMainFrame>(*model);
        ASSERT_TRUE(frame->Create());
        for (ZrASProxy* proxy : model->GetSequenceProxies()) {
            auto* view = new SampleView(proxy, proxy->GetChannel() == 2 ? "序列B" : "序列A");
            views.push_back(view);
            frame->AddSequenceView(view);
        }
        frame->show();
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
    std::vector<int> InjectedVials()
    {
        std::vector<int> out;
        for (const ZrSimFrame& f : Frames("m"))
            if (f.dir == '>' && f.hex.rfind("011006400008", 0) == 0)
                out.push_back(std::stoi(f.hex.substr(14, 4), nullptr, 16));
        return out;
    }

    TempAppFolder app{"orvel-as-frame"};
    std::unique_ptr<ZrASModel> model;
    std::unique_ptr<CMainFrame> frame;
    std::vector<SampleView*> views;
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
    OpenFrame<ZrASK8Model>();
    SampleView* view = views.at(0);
    ZrASProxy* proxy = view->GetProxy();
    EXPECT_EQ(frame->GetMdiArea()->subWindowList().size(), 1);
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
        {"settings with OK: connected",
         [&] {
             AnswerSettings(9, true);
             frame->OnCommand(1520);
             ASSERT_TRUE(RunUntil([&] { return model->GetSet().GetModule()->IsConnected(); }, 30, false));
         },
         all, {"连接端口成功"}, {}},
        {"run without a waiting sample", [&] { frame->OnCommand(1515); }, all, {"没有可执行的任务。"}, {}},
        {"run two samples, the second on the first's end",
         [&] {
             first = view->Add<ZrASK8Sample>("12", 1, 1);
             second = view->Add<ZrASK8Sample>("75", 1, 1);
             frame->OnCommand(1515);
             ASSERT_TRUE(RunUntil([&] { return first->runState == ZrASSample_Finished; }));
             ASSERT_TRUE(RunUntil([&] { return second->runState == ZrASSample_Finished; }));
         },
         all, {}, {"进样 正在运行..."}},
        {"wash", [&] { frame->OnCommand(1514); }, all, {}, {"水洗针"}},
        {"a long run shows its vial and time and stops on initialise",
         [&] {
             auto* s = view->Add<ZrASK8Sample>("75", 3, 10);
             frame->OnCommand(1515);
             ASSERT_TRUE(RunUntil([&] { return s->runCode == ZrASRun_Acquiring; }));
             frame->OnTimer();
             EXPECT_EQ(frame->GetLabel(1524)->text(), "L15(1/3)");
             EXPECT_EQ(frame->GetLabel(1526)->text().size(), 5);
             EXPECT_FALSE(frame->GetLabel(1522)->text().isEmpty());
             EXPECT_EQ(Enabled(), running);
             frame->OnCommand(1513);
             EXPECT_EQ(proxy->GetContextCode(), ZrASContext_Finished);
             EXPECT_EQ(s->runState, ZrASSample_Waiting);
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
             view->calls.clear();
             for (int id : {1505, 1507, 1508, 1509, 1511, 1510, 1506})
                 frame->OnCommand(id);
             EXPECT_EQ(view->calls, (std::vector<std::string>{"AddSample", "InsertSample", "DeleteSamples",
                                                              "ClearSamples", "Load", "Save"}));
         },
         idle, {}, {}},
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
    EXPECT_GT(view->refreshes, 0);
}

TEST_F(ASFrame, AFailedRunShowsItsStateAndLetsTheUserRunAgain)
{
    const struct {
        const char* fault;
        const wchar_t* row;
        bool connected;   // after the fault
    } cases[] = {
        {"noanswer on-write=1600", L"运行中-掉线", false},
        // A fault reported while waiting for the start is the
        // autosampler's exception, whatever its kind.
        {"empty vial=6", L"运行中-进样器进样异常", true},
        {"as-error=18201 next-inject", L"运行中-进样器进样异常", true},
    };
    MessageBoxRecorder boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        StartOn("ASK4", 9);
        OpenFrame<ZrASK4Model>();
        SampleView* view = views.at(0);
        AnswerSettings(9, true);
        frame->OnCommand(1520);
        ASSERT_TRUE(RunUntil([&] { return model->GetSet().GetModule()->IsConnected(); }, 30, false));
        ZrASK4Sample* s = view->Add<ZrASK4Sample>("6", 2, 1);
        SimOk(std::string("fault m ") + c.fault);
        frame->OnCommand(1515);
        ASSERT_TRUE(RunUntil([&] { return view->GetProxy()->GetContextCode() == ZrASContext_Failed; }));
        QApplication::processEvents();
        ASSERT_FALSE(view->rowTexts.empty());
        EXPECT_EQ(view->rowTexts.back(), c.row);
        EXPECT_EQ(s->runState, ZrASSample_Running);
        // Nothing hangs: the run can be started again while the
        // autosampler answers, and the frame closes.
        EXPECT_EQ(Enabled().find("1515") != std::string::npos, c.connected);
        EXPECT_TRUE(frame->close());
        frame.reset();
        model->StopProxies();
        model->GetSet().GetModule()->CloseDevice();
        views.clear();
        StopSim();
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
