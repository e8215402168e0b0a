// The instrument and run-control commands of the real main frame: enabled
// by state and by rights for an administrator, a user without rights and
// an analyst, and what each opens or does; samples run on the simulator
// from the sequence window, the run messages updating the tree, the task
// table and the run-state labels, pause, resume and stop, a run failure
// handled whichever window is open, the close refused while a sample is
// being analysed and the question whether to close connected instruments.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>
#include <typeinfo>

#include "OrvelLab/ZrFrameDoc/CZrICSeqDoc.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"
#include "OrvelLab/ZrFrameDoc/ZrRibbon.h"
#include "OrvelLab/tests/support/LabFrameTest.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Instrument/ui/IC_TreeInstrumentController.h"
#include "ZrCDS/Instrument/ui/ZrInstrumentOpenDlg.h"
#include "ZrCDS/ProcessView/ZrChromPane.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/tests/support/SampleRunKit.h"
#include "ZrDeviceFamily/ZrMethod_Valve6VQ7Plus.h"
#include "ZrDeviceFamily/ui/ZrVQ7PlusManualDlg.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUI/Report/CEditReport.h"
#include "ZrUI/Tree/CXTPTreeCtrl.h"
#include "ZrUI/tests/support/CellTyping.h"
#include "ZrCDS/ProjectView/CICTaskReportControler.h"
#include "ZrCDS/tests/support/ReasonAnswer.h"
#include "testing/TestDatabase.h"
#include "tools/zrsim/client/ZrSimClient.h"

namespace {

enum Who { ADMIN, NO_RIGHTS, ANALYST };

// Runs the event loop until pred holds or seconds pass.
template <class Pred>
bool PumpFor(Pred pred, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

class RunControl : public LabFrameTest {
protected:
    void TearDown() override
    {
        ZrInstrumentMgr* mgr = ZrInstrumentMgr::GetInstance();
        for (ZrInstrument* i : mgr->GetInstruments())
            for (IC_Seq* s : seqs)
                if (s->GetInstrument() == i)
                    for (IC_Task* t : s->GetTasks())
                        i->StopRun(t, t->State == TASK_RUNNING || t->State == TASK_PAUSE ? TASK_STOP : t->State);
        LabFrameTest::TearDown();
        sim.Stop();
        ZrTick::SetScale(1);
    }

    // The user's role: the user without rights has every mask 0; the
    // analyst may view instruments, methods, projects and sequences and
    // execute nothing.
    void LogInAs(Who who)
    {
        static int n = 0;
        const std::string login = "user" + std::to_string(++n);
        // The login reloads the projects, their sequences with them.
        project = nullptr;
        seqs.clear();
        if (who == ADMIN) {
            LogInRole(ROLE_ADMIN, login);
            return;
        }
        const int role = who == NO_RIGHTS ? ROLE_USER1 : ROLE_OPERATOR;
        for (int module = 0; module < MODULE_COUNT; ++module) {
            const bool views = module == MODULE_INSTRUMENT || module == MODULE_METHOD || module == MODULE_PROJECT ||
                               module == MODULE_SEQ;
            const int mask = who == ANALYST && views ? RIGHT_VIEW : 0;
            ASSERT_TRUE(db.Exec("replace into user_role values (" + std::to_string(role) + "," +
                                std::to_string(module) + "," + std::to_string(mask) + ")"));
        }
        ZrUserTestAccess::Reset();
        LogInRole(role, login);
    }

    // A project with the instrument's sequence of tasks at these vials.
    IC_Seq* AddSeq(const char* name, const std::string& instrument, const std::vector<int>& vials)
    {
        if (project == nullptr) {
            project = new ZrProject();
            project->m_name = "Water";
            EXPECT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
            ZrProjectMgr::GetInstance().SetCurProject(project);
        }
        auto* seq = new IC_Seq(project);
        seq->m_name = name;
        seq->InstrumentGuid = instrument;
        EXPECT_EQ(project->AddSeq(seq), seq);
        for (size_t i = 0; i < vials.size(); ++i) {
            auto* task = new IC_Task(seq);
            task->m_name = std::string(name) + "-t" + std::to_string(i + 1);
            task->VialNum = vials[i];
            task->LoopCount = 1;
            task->InjectTime = kRunMinutes;
            task->InjectVol = 25;
            task->bCheck = true;
            if (!methodGuid.empty())
                task->SetMed(ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(instrument)->GetMed(methodGuid));
            EXPECT_TRUE(seq->AddTask(task));
        }
        seqs.push_back(seq);
        return seq;
    }

    // A stored instrument with a method and no devices.
    std::string StoreInstrument()
    {
        auto* stored = new ZrInstrument;
        stored->m_name = "IC-1";
        ZrInstrumentMgr::GetInstance()->AddInstrument(stored);
        ZrMethod_Analyse* method = stored->CreateAnalyseMed();
        method->m_name = "M";
        stored->AddMed(method);
        methodGuid = method->m_guid;
        return stored->m_guid;
    }

    // The instrument of the scenario on the simulator (by default the
    // sample-run one), stored and loaded as at a start; the frame loads it
    // again.
    std::string StoreSimInstrument(const std::string& scenario = {}, const std::vector<std::string>& modules = {"vq", "as", "eg"})
    {
        ZrDBTool::InstallLoaders();
        ZrDBTool::InstallOpStore();
        EXPECT_TRUE(sim.Start(scenario.empty() ? TestDatabase::SourceDir() + "/tools/zrsim/scenarios/sample-run.json"
                                               : scenario,
                              {"--speed", "60"}))
            << sim.Error();
        EXPECT_TRUE(ZrTick::SetScale(60));
        std::string error;
        ZrInstrument* loaded = runkit::StoreAndLoadInstrument(sim, modules, nullptr, methodGuid, error);
        EXPECT_NE(loaded, nullptr) << error;
        return loaded ? loaded->m_guid : std::string();
    }

    // The sample-run instrument stored and loaded again, for sequences to
    // be added before the frame loads it anew.
    std::string LoadSimInstrument()
    {
        const std::string guid = StoreSimInstrument();
        ClearInstruments();
        EXPECT_TRUE(ZrInstrumentMgr::GetInstance()->LoadData());
        return guid;
    }

    ZrInstrument* Instrument() { return ZrInstrumentMgr::GetInstance()->GetInstruments().front(); }

    // The frame opened on the stored instruments, the first one connected;
    // null when it did not connect.
    ZrInstrument* OpenFrameConnected()
    {
        ClearInstruments();
        OpenFrame();
        ZrInstrument* instrument = Instrument();
        return instrument->ConnectDevice(false) ? instrument : nullptr;
    }

    bool Enabled(int id)
    {
        frame->UpdateCommandUI();
        return frame->GetAction(id)->isEnabled();
    }

    // Runs an enabled command from its control.
    void Press(int id)
    {
        ASSERT_TRUE(Enabled(id)) << id;
        frame->GetAction(id)->trigger();
    }

    int TreeImage(IC_Seq* seq)
    {
        IC_TreeInstrumentController* tree = frame->GetTreeController();
        return tree->GetItemImage(tree->GetSeqItem(seq->GetInstrument(), seq));
    }
    QString RunLabel(int position)
    {
        return qobject_cast<QLabel*>(frame->GetRibbon()->GetControl(ID_TAB_RUN, 14, position))->text();
    }
    QComboBox* ModeBox() { return qobject_cast<QComboBox*>(frame->GetRibbon()->GetControl(ID_TAB_RUN, 13, 1)); }

    // The text the task table shows in the state column of a row.
    static QString StateCell(CZrSeqTaskReportView* view, int row)
    {
        CXTPReportControl& grid = view->GetPane().GetReport();
        QAbstractItemModel* model = grid.model();
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->headerData(column, Qt::Horizontal).toString() == QStringLiteral("状态"))
                return model->data(grid.IndexOf(grid.GetRows()->GetAt(row), column)).toString();
        return QStringLiteral("(no state column)");
    }

    // An administrator's frame with the sample-run instrument connected and
    // its sequence "S-A" of tasks at these vials in the sequence window
    // opened from the tree; null when something failed.
    CZrSeqTaskReportView* OpenSimSequence(const std::vector<int>& vials, IC_Seq*& seq, ZrInstrument*& instrument)
    {
        LogInAs(ADMIN);
        const std::string guid = LoadSimInstrument();
        if (guid.empty())
            return nullptr;
        seq = AddSeq("S-A", guid, vials);
        instrument = OpenFrameConnected();
        if (instrument == nullptr)
            return nullptr;
        OpenFromTree("S-A");
        return frame->GetDocs()->FindSeqTaskView(seq);
    }

    // 运行 pressed on the active frame, until the first task's row runs.
    bool RunFirstTask(CZrSeqTaskReportView* view)
    {
        QApplication::setActiveWindow(frame);
        Press(1623);
        return PumpFor([&] { return StateCell(view, 0).startsWith(QStringLiteral("运行中")); }, 30);
    }

    // The volumes the autosampler was asked to inject (its injection block
    // at 1600: vial, volume, ...) since the frame numbered since.
    std::vector<int> InjectedVolumes(uint64_t since)
    {
        std::vector<int> out;
        for (const ZrSimFrame& f : sim.Frames("as", since))
            if (f.dir == '>' && f.hex.rfind("01100640", 0) == 0 && f.hex.size() >= 22)
                out.push_back(std::stoi(f.hex.substr(18, 4), nullptr, 16));
        return out;
    }
    uint64_t LastFrame(const std::string& id)
    {
        const auto frames = sim.Frames(id);
        return frames.empty() ? 0 : frames.back().seq;
    }
    std::string StoredVolume(IC_Task* task)
    {
        return db.Value("select InjectVol from tb_Task where Guid = '" + task->m_guid + "'");
    }
    // The line editor open in the grid, else a new one on the cell.
    static QLineEdit* CellEditor(CXTPReportControl& grid, int row, int column)
    {
        QLineEdit* open = CellTyping::OpenLineEditor(grid);
        return open ? open : CellTyping::OpenCellEditor(grid, row, column);
    }

    static constexpr int kRunMinutes = 3;
    ZrSimProcess sim;
    std::string methodGuid;
    ZrProject* project = nullptr;  // held by the project manager
    std::vector<IC_Seq*> seqs;
};

TEST_F(RunControl, EachCommandIsEnabledByStateAndRightsAndDoesItsPart)
{
    struct Row {
        int id;
        bool enabled[3];    // administrator, no rights, analyst
        const char* opens;  // the dialog it opens, nullptr: not triggered here
    };
    // Without an instrument window and with the sequence window open where
    // the user may view it. Every pass stores one more instrument: the
    // method and sequence commands ask which one (cancelled here).
    const Row rows[] = {
        {1654, {true, false, false}, "ZrInstrumentNewDlg"},
        {1655, {true, false, true}, "ZrInstrumentOpenDlg"},
        {1656, {true, false, false}, ""},
        {1657, {true, false, false}, ""},
        {1658, {true, false, false}, ""},
        {1659, {true, false, false}, ""},
        {1660, {true, false, false}, ""},
        {1661, {true, false, false}, ""},
        {1662, {true, false, false}, ""},
        {1670, {true, false, false}, ""},
        {1671, {true, true, true}, ""},
        {1663, {true, false, false}, "ZrInstrumentOpenDlg"},
        {1664, {true, false, true}, "ZrInstrumentOpenDlg"},
        {1665, {true, false, false}, "ZrInstrumentOpenDlg"},
        {1667, {true, false, true}, "ZrInstrumentOpenDlg"},
        {1668, {true, false, false}, "ZrInstrumentOpenDlg"},
        {1602, {true, true, true}, nullptr},
        {1603, {true, true, true}, nullptr},
        {1623, {true, false, false}, nullptr},
        {1624, {true, false, false}, "ZrSeqRunSetDlg"},
        {1625, {true, false, false}, nullptr},
        {1626, {false, false, false}, nullptr},
        {1627, {false, false, false}, nullptr},
        {1628, {false, false, false}, nullptr},
        {1632, {true, false, false}, nullptr},
    };
    for (Who who : {NO_RIGHTS, ANALYST, ADMIN}) {
        SCOPED_TRACE(who);
        if (frame) {
            MessageBoxRecorder ok(IDOK);
            delete frame;
            frame = nullptr;
        }
        ClearInstruments();
        LogInAs(who);
        const std::string instrument = StoreInstrument();
        IC_Seq* seq = AddSeq(("S-" + std::to_string(who)).c_str(), instrument, {1, 2});
        ClearInstruments();
        OpenFrame();
        // Without a sequence window every run command is off.
        for (int id : {1623, 1624, 1625, 1626, 1627, 1628, 1632})
            EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_FALSE(ModeBox()->isEnabled());
        {
            MessageBoxRecorder box;
            frame->OnCommand(1623);
            EXPECT_EQ(box.texts, std::vector<QString>{"请切换到序列视图"});
        }
        {
            MessageBoxRecorder box;
            OpenFromTree(seq->m_name.c_str());
            if (who == NO_RIGHTS)
                EXPECT_EQ(box.texts, std::vector<QString>{"没有权限进行序列查看！"});
        }
        EXPECT_EQ(frame->GetDocs()->FindSeqDoc(seq) != nullptr, who != NO_RIGHTS);
        frame->UpdateCommandUI();
        EXPECT_EQ(ModeBox()->isEnabled(), who == ADMIN);

        for (const Row& row : rows) {
            EXPECT_EQ(Enabled(row.id), row.enabled[who]) << row.id;
            if (row.opens == nullptr)
                continue;
            MessageBoxRecorder box;
            const QString opened = Trigger(row.id);
            // A disabled command does nothing; an instrument command without
            // an instrument window says so.
            EXPECT_EQ(opened, QString::fromLatin1(row.enabled[who] ? row.opens : "")) << row.id;
            const bool needsWindow = row.id >= 1656 && row.id <= 1671 && (row.id < 1663 || row.id > 1668);
            EXPECT_EQ(box.texts, row.enabled[who] && needsWindow ? std::vector<QString>{"请先打开仪器"}
                                                                 : std::vector<QString>{})
                << row.id;
        }
        EXPECT_EQ(seq->GetCurTask(), nullptr) << "a cancelled advanced run starts nothing";
    }

    // The administrator's mode box and close-after-sequence box store the
    // change at once.
    IC_Seq* seq = seqs.back();
    EXPECT_EQ(seq->Mode, IC_Seq::SEQ_ACTIVE);
    ModeBox()->setCurrentIndex(1);
    emit ModeBox()->activated(1);
    EXPECT_EQ(seq->Mode, IC_Seq::SEQ_PASSIVE);
    EXPECT_FALSE(seq->IsShutDown());
    Press(1632);
    EXPECT_TRUE(seq->IsShutDown());
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->GetAction(1632)->isChecked());
    const auto stored = db.Rows("select Mode, ShutDown from tb_Seq where Guid = '" + seq->m_guid + "'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0], "1");
    EXPECT_EQ(stored[0][1], "1");

    // A sequence whose tasks all ran starts nothing.
    for (IC_Task* t : seq->GetTasks())
        t->State = TASK_FINISH;
    MessageBoxRecorder box;
    EXPECT_EQ(Trigger(1624), "");
    frame->OnCommand(1623);
    EXPECT_EQ(box.texts, (std::vector<QString>{"没有找到等待状态的任务", "没有找到等待状态的任务"}));
    EXPECT_EQ(seq->GetCurTask(), nullptr);
}

TEST_F(RunControl, SamplesRunFromTheSequenceWindowOnTheSimulator)
{
    LogInAs(ADMIN);
    const std::string guid = LoadSimInstrument();
    ASSERT_FALSE(guid.empty());
    IC_Seq* seq = AddSeq("S-A", guid, {1, 2});
    AddSeq("S-B", guid, {3});
    ClearInstruments();
    OpenFrame();
    ZrInstrument* instrument = Instrument();
    EXPECT_FALSE(instrument->IsConnected());

    // Opening connects the chosen instrument.
    Trigger(1655, [](QDialog* dlg) {
        auto* open = static_cast<ZrInstrumentOpenDlg*>(dlg);
        open->GetController()->CheckRow(0, true);
        dlg->accept();
    });
    ASSERT_TRUE(PumpFor([&] { return instrument->IsConnected(); }, 30));
    EXPECT_EQ(frame->GetRibbon()->CurrentTabId(), ID_TAB_INSTRUMENT);

    OpenFromTree("S-A");
    CZrSeqTaskReportView* view = frame->GetDocs()->FindSeqTaskView(seq);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Enabled(1623));
    IC_Task* first = seq->GetTasks()[0];
    Press(1623);
    // The start reaches the tree and the table; the labels follow.
    ASSERT_TRUE(PumpFor([&] { return first->GetState() == TASK_RUNNING; }, 30));
    ASSERT_TRUE(PumpFor([&] { return TreeImage(seq) == IC_TreeInstrumentController::IMG_RUNNING; }, 10));
    ASSERT_TRUE(PumpFor([&] { return instrument->IsRunning(); }, 60));
    frame->OnTimer();
    EXPECT_NE(RunLabel(1), QString("未连接"));
    EXPECT_FALSE(Enabled(1623));
    EXPECT_TRUE(Enabled(1626));
    EXPECT_TRUE(Enabled(1628));
    // Another sequence of the running instrument has every run command off.
    OpenFromTree("S-B");
    for (int id : {1623, 1624, 1625, 1626, 1627, 1628, 1632})
        EXPECT_FALSE(Enabled(id)) << id;
    OpenFromTree("S-A");

    // The close is refused while a sample is being analysed.
    {
        MessageBoxRecorder box(IDOK);
        EXPECT_FALSE(frame->close());
        EXPECT_EQ(box.texts, std::vector<QString>{"有仪器正在分析样品，不能退出程序！"});
    }

    // Pause and resume while the injection is still acquired.
    Press(1626);
    EXPECT_EQ(first->GetState(), TASK_PAUSE);
    EXPECT_TRUE(Enabled(1627));
    Press(1627);
    EXPECT_EQ(first->GetState(), TASK_RUNNING);
    EXPECT_TRUE(instrument->IsRunning());

    // Stop: the task stopped, the tree marks the sequence stopped.
    Press(1628);
    EXPECT_EQ(first->GetState(), TASK_STOP);
    EXPECT_TRUE(PumpFor([&] { return !instrument->IsRunning(); }, 30));
    EXPECT_TRUE(PumpFor([&] { return TreeImage(seq) == IC_TreeInstrumentController::IMG_STOPPED; }, 10));
    EXPECT_EQ(seq->GetTasks()[1]->GetState(), TASK_WAIT) << "nothing goes on after a stop";
    EXPECT_TRUE(Enabled(1623));
}

// Closing while an instrument is connected but analyses nothing: once the
// close is confirmed, the frame asks whether to close the instruments; OK
// disconnects them, Cancel leaves them connected, and either way the user
// is logged out and the program ends. Cancelling the first question keeps
// all as it was.
TEST_F(RunControl, ClosingWithAConnectedInstrumentAsksWhetherToCloseIt)
{
    LogInAs(ADMIN);
    ASSERT_FALSE(StoreSimInstrument().empty());
    ClearInstruments();
    const QString confirm = QStringLiteral("确定关闭程序？");
    const QString instruments = QStringLiteral("仪器正在运行，退出程序是否关闭仪器？");
    struct Case {
        const char* what;
        std::vector<int> answers;
        std::vector<QString> asked;
        bool closed;
        bool connected;
    };
    const Case cases[] = {
        {"close cancelled", {IDCANCEL}, {confirm}, false, true},
        {"instruments closed", {IDOK, IDOK}, {confirm, instruments}, true, false},
        {"instruments left connected", {IDOK, IDCANCEL}, {confirm, instruments}, true, true},
    };
    auto logouts = [this] { return std::stoi(db.Value("select count(*) from tb_useroperate where Content = '退出登录'")); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenFrame();
        ZrInstrument* instrument = Instrument();
        Trigger(1655, [](QDialog* dlg) {
            static_cast<ZrInstrumentOpenDlg*>(dlg)->GetController()->CheckRow(0, true);
            dlg->accept();
        });
        ASSERT_TRUE(PumpFor([&] { return instrument->IsConnected(); }, 30));
        ASSERT_FALSE(instrument->IsRunning());
        const int before = logouts();
        {
            BoxAnswers answers(c.answers);
            EXPECT_EQ(frame->close(), c.closed);
            EXPECT_EQ(answers.texts, c.asked);
        }
        EXPECT_EQ(frame->isVisible(), !c.closed);
        EXPECT_EQ(instrument->IsConnected(), c.connected);
        EXPECT_EQ(logouts(), before + (c.closed ? 1 : 0));
        MessageBoxRecorder ok(IDOK);
        delete frame;
        frame = nullptr;
    }
}

TEST_F(RunControl, AnEmptyVialGoesOnAndAnotherFailureStopsWhicheverWindowIsOpen)
{
    LogInAs(ADMIN);
    const std::string guid = LoadSimInstrument();
    ASSERT_FALSE(guid.empty());
    IC_Seq* seqA = AddSeq("S-A", guid, {9, 1});
    IC_Seq* seqB = AddSeq("S-B", guid, {2});
    ZrInstrument* instrument = OpenFrameConnected();
    ASSERT_NE(instrument, nullptr);

    // The empty vial of the first task: the table moves on, the second
    // task runs to its end.
    ASSERT_EQ(sim.Command("vial as 9 empty").rfind("ok", 0), 0u);
    OpenFromTree("S-A");
    Press(1623);
    IC_Task* empty = seqA->GetTasks()[0];
    IC_Task* next = seqA->GetTasks()[1];
    ASSERT_TRUE(PumpFor([&] { return next->GetState() == TASK_FINISH; }, 120))
        << empty->GetState() << "/" << empty->m_runState << " " << next->GetState();
    EXPECT_EQ(empty->GetState(), TASK_EXCEPTION);
    EXPECT_EQ(empty->m_runState, 17);
    EXPECT_TRUE(PumpFor([&] { return TreeImage(seqA) == IC_TreeInstrumentController::IMG_FINISHED; }, 10));

    // A refused injection in a sequence no window shows (the window shows
    // the first one): the frame still stops the task.
    ASSERT_EQ(sim.Command("fault as exception=6 fail-write=1600").rfind("ok", 0), 0u);
    IC_Task* failed = seqB->GetTasks()[0];
    ASSERT_TRUE(instrument->StartSeq(seqB));
    ASSERT_TRUE(PumpFor([&] { return failed->m_runState == 16; }, 60)) << failed->m_runState;
    EXPECT_TRUE(PumpFor([&] { return TreeImage(seqB) == IC_TreeInstrumentController::IMG_STOPPED; }, 10));
    EXPECT_TRUE(PumpFor([&] { return !instrument->IsRunning(); }, 30));
    EXPECT_EQ(failed->GetState(), TASK_EXCEPTION);
    EXPECT_EQ(frame->GetDocs()->FindSeqDoc(seqA) != nullptr, true);
}

TEST_F(RunControl, AFailureWhileAManualInjectionIsAskedAnswersTheQuestionBeforeStopping)
{
    LogInAs(ADMIN);
    const std::string scenario = db.AppDir() + "/manual-valve.json";
    std::ofstream(scenario) << R"({"modules":[{"id":"vq","model":"VQ7Plus","transports":[{"tcp":0}]}]})";
    const std::string guid = StoreSimInstrument(scenario, {"vq"});
    ASSERT_FALSE(guid.empty());
    ClearInstruments();
    ASSERT_TRUE(ZrInstrumentMgr::GetInstance()->LoadData());
    // Only the injection is asked, no wash.
    ZrMethod_Analyse* method = ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(guid)->GetMed(methodGuid);
    ASSERT_NE(method, nullptr);
    for (int i = 0; i < method->GetCount(); ++i)
        if (auto* valve = dynamic_cast<ZrMethod_Valve6VQ7Plus*>(method->GetMethodAt(i)))
            valve->m_bWash = 0;
    IC_Seq* seq = AddSeq("S-M", guid, {1});
    ZrInstrument* instrument = OpenFrameConnected();
    ASSERT_NE(instrument, nullptr);
    OpenFromTree("S-M");
    IC_Task* task = seq->GetTasks()[0];

    // The run-state thread waits for the question's answer; meanwhile a
    // poll thread reports a leak. The frame's stop waits for the run-state
    // thread, so it answers the question first.
    bool asked = false;
    std::thread poll;
    OnModal<QDialog>([&](QDialog* shown) {
        auto* dlg = dynamic_cast<ZrVQ7PlusManualDlg*>(shown);
        ASSERT_NE(dlg, nullptr);
        asked = true;
        EXPECT_EQ(dlg->GetMode(), 0);
        poll = std::thread([instrument] { instrument->ExecRun(22); });
    });
    Press(1623);
    ASSERT_TRUE(PumpFor([&] { return asked; }, 60));
    const bool ended = PumpFor(
        [&] {
            return QApplication::activeModalWidget() == nullptr && !instrument->IsRunning() &&
                   task->GetState() != TASK_RUNNING;
        },
        60);
    if (poll.joinable())
        poll.join();
    ASSERT_TRUE(ended) << task->GetState();
    EXPECT_TRUE(task->GetState() == TASK_EXCEPTION || task->GetState() == TASK_STOP) << task->GetState();
    EXPECT_TRUE(PumpFor([&] { return TreeImage(seq) == IC_TreeInstrumentController::IMG_STOPPED; }, 10));
}

TEST_F(RunControl, TheTaskTableShowsEachTasksStateWhileTheSequenceRuns)
{
    IC_Seq* seq = nullptr;
    ZrInstrument* instrument = nullptr;
    CZrSeqTaskReportView* view = OpenSimSequence({1, 2}, seq, instrument);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(StateCell(view, 0), "等待");
    EXPECT_EQ(StateCell(view, 1), "等待");

    // What the cells show as the run goes, read from the table itself.
    Press(1623);
    auto running = [&](int row) { return StateCell(view, row).startsWith(QStringLiteral("运行中")); };
    ASSERT_TRUE(PumpFor([&] { return running(0); }, 30)) << StateCell(view, 0).toStdString();
    EXPECT_EQ(StateCell(view, 1), "等待");
    // The shown run step follows the run (the injection, the acquisition).
    const QString first = StateCell(view, 0);
    EXPECT_TRUE(PumpFor([&] { return running(0) && StateCell(view, 0) != first; }, 60))
        << first.toStdString() << " stayed";
    // The window is busy while the first task ends and the next one
    // starts: the messages of both wait, and then the finished task's
    // row shows its end all the same.
    IC_Task* second = seq->GetTasks()[1];
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (second->GetState() != TASK_RUNNING && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(second->GetState(), TASK_RUNNING);
    ASSERT_TRUE(PumpFor([&] { return running(1); }, 30))
        << StateCell(view, 0).toStdString() << " / " << StateCell(view, 1).toStdString();
    EXPECT_TRUE(PumpFor([&] { return StateCell(view, 0) == "完成"; }, 5)) << StateCell(view, 0).toStdString();
    ASSERT_TRUE(PumpFor([&] { return StateCell(view, 1) == "完成"; }, 120)) << StateCell(view, 1).toStdString();
    EXPECT_EQ(StateCell(view, 0), "完成");
    EXPECT_TRUE(PumpFor([&] { return TreeImage(seq) == IC_TreeInstrumentController::IMG_FINISHED; }, 10));
}

// The chromatogram list of the processing tab shows each run's
// chromatogram under its sequence once the run has stored it, newest
// first, without a refresh; a sequence row the user collapsed stays
// collapsed.
TEST_F(RunControl, TheChromatogramListShowsEachRunsChromatogramOnceStored)
{
    LogInAs(ADMIN);
    const std::string guid = LoadSimInstrument();
    ASSERT_FALSE(guid.empty());
    IC_Seq* seq = AddSeq("S-A", guid, {1, 2});
    AddSeq("S-B", guid, {3});
    ZrInstrument* instrument = OpenFrameConnected();
    ASSERT_NE(instrument, nullptr);
    frame->SelectRibbonTab(ID_TAB_PROCESS);
    ZrChromPane* pane = frame->GetChromPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(frame->GetPane(ID_PANE_CHROM)->isVisible());
    CEditReport& grid = pane->GetListPane().GetReport();
    // The list as sequence name: chromatogram names.
    using Listing = std::vector<std::pair<std::string, std::vector<std::string>>>;
    auto shown = [&grid] {
        Listing out;
        for (int i = 0; i < grid.GetRecords()->GetCount(); ++i) {
            CXTPReportRecord* rec = grid.GetRecords()->GetAt(i);
            out.emplace_back(rec->GetItem(0)->GetCaption(nullptr).toStdString(), std::vector<std::string>());
            for (int r = 0; r < rec->GetChilds()->GetCount(); ++r)
                out.back().second.push_back(rec->GetChilds()->GetAt(r)->GetItem(0)->GetCaption(nullptr).toStdString());
        }
        return out;
    };
    ASSERT_EQ(shown(), (Listing{{"S-B", {}}, {"S-A", {}}}));
    auto seqIndex = [&grid](int i) { return grid.IndexOf(grid.GetRows()->Find(grid.GetRecords()->GetAt(i)), 0); };

    // The names the stored chromatograms of the sequence have, newest first.
    auto stored = [&](size_t count) {
        std::vector<IC_Chromatogram*> chroms;
        IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(chroms, seq->m_guid);
        std::vector<std::string> names;
        for (IC_Chromatogram* c : chroms)
            if (c->IsFinished() && !db.Value("select Guid from tb_chromatogram where Guid = '" + c->m_guid +
                                             "' and State = 1").empty())
                names.push_back(c->m_name);
        return names.size() == count ? names : std::vector<std::string>();
    };
    ASSERT_TRUE(instrument->StartSeq(seq));
    std::vector<std::string> first;
    ASSERT_TRUE(PumpFor([&] { return !(first = stored(1)).empty(); }, 120));
    EXPECT_TRUE(PumpFor([&] { return shown() == Listing{{"S-B", {}}, {"S-A", first}}; }, 10))
        << "listed: " << ::testing::PrintToString(shown());
    EXPECT_TRUE(grid.isExpanded(seqIndex(1)));
    grid.setExpanded(seqIndex(1), false);
    std::vector<std::string> both;
    ASSERT_TRUE(PumpFor([&] { return !(both = stored(2)).empty(); }, 120));
    EXPECT_TRUE(PumpFor([&] { return shown() == Listing{{"S-B", {}}, {"S-A", both}}; }, 10))
        << "listed: " << ::testing::PrintToString(shown());
    EXPECT_EQ(both.back(), first.front());
    EXPECT_FALSE(grid.isExpanded(seqIndex(1)));
}

// 进样体积 typed into the first waiting task's editor and left open (no
// Return), then 运行 or the window's close: 0 and 40 (the loop takes 1-25)
// are refused with the field, the text and the range, nothing starts,
// closes, is stored or sent, the editor open again with the text; 20 is
// asked about, stored with its record and injected as typed.
TEST_F(RunControl, AVolumeLeftInAnOpenEditorIsTakenOrRefusedBeforeTheRunStarts)
{
    IC_Seq* seq = nullptr;
    ZrInstrument* instrument = nullptr;
    CZrSeqTaskReportView* view = OpenSimSequence({1, 2}, seq, instrument);
    ASSERT_NE(view, nullptr);
    QApplication::setActiveWindow(frame);
    CEditReport& grid = view->GetPane().GetReport();
    QMdiSubWindow* window = frame->GetMdiClient()->currentSubWindow();
    IC_Task* first = seq->GetTasks()[0];
    const uint64_t since = LastFrame("as");
    ReasonAnswer reasons(QStringLiteral("换小体积"));
    struct Case {
        const char* text;
        const char* command;
        std::function<void()> fire;
    };
    const Case refused[] = {
        {"0", "运行", [&] { Press(1623); }},
        {"40", "运行", [&] { Press(1623); }},
        {"40", "the window's close", [&] { EXPECT_FALSE(window->close()); }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.text) + " " + c.command);
        QLineEdit* edit = CellEditor(grid, 0, CICTaskRecord::COL_INJECTVOL);
        ASSERT_NE(edit, nullptr);
        CellTyping::Enter(*edit, QString::fromLatin1(c.text), true);
        {
            MessageBoxRecorder boxes;
            c.fire();
            QApplication::processEvents();
            EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("进样体积 %1 不在 1-25 内").arg(c.text)});
        }
        EXPECT_EQ(reasons.asked, 0);
        EXPECT_FALSE(instrument->IsRunning());
        EXPECT_EQ(first->GetState(), TASK_WAIT);
        EXPECT_EQ(first->InjectVol, 25);
        EXPECT_EQ(StoredVolume(first), "25");
        ASSERT_EQ(frame->GetDocs()->FindSeqTaskView(seq), view) << "the window stays";
        QLineEdit* again = CellTyping::OpenLineEditor(grid);
        ASSERT_NE(again, nullptr) << "the editor is open again";
        EXPECT_EQ(again->text(), QString::fromLatin1(c.text));
    }
    EXPECT_TRUE(InjectedVolumes(since).empty());

    QLineEdit* edit = CellEditor(grid, 0, CICTaskRecord::COL_INJECTVOL);
    ASSERT_NE(edit, nullptr);
    CellTyping::Enter(*edit, QStringLiteral("20"), true);
    Press(1623);
    EXPECT_EQ(reasons.asked, 1);
    EXPECT_EQ(StoredVolume(first), "20");
    EXPECT_EQ(db.Value("select concat(OldValue, '>', NewValue, ' ', Reason) from tb_useroperate "
                       "where Content like '序列任务修改进样体积%'"),
              "25>20 换小体积");
    ASSERT_TRUE(PumpFor([&] { return !InjectedVolumes(since).empty(); }, 60));
    EXPECT_EQ(InjectedVolumes(since), std::vector<int>{20});
    Press(1628);
    EXPECT_TRUE(PumpFor([&] { return !instrument->IsRunning(); }, 30));
}

// While the first task runs, 进样体积 of the third is typed into its
// editor and left open: the table's updates as the run goes on (the
// second task starting) leave the editor and its text as they are; taken
// by Return it is asked about and stored, and the third task is injected
// with it.
TEST_F(RunControl, AVolumeTypedWhileTheSequenceRunsStaysInItsEditor)
{
    IC_Seq* seq = nullptr;
    ZrInstrument* instrument = nullptr;
    CZrSeqTaskReportView* view = OpenSimSequence({1, 2, 3}, seq, instrument);
    ASSERT_NE(view, nullptr);
    CEditReport& grid = view->GetPane().GetReport();
    const uint64_t since = LastFrame("as");
    ReasonAnswer reasons(QStringLiteral("第三瓶少进"));
    ASSERT_TRUE(RunFirstTask(view));
    IC_Task* second = seq->GetTasks()[1];
    IC_Task* third = seq->GetTasks()[2];

    QLineEdit* edit = CellTyping::OpenCellEditor(grid, 2, CICTaskRecord::COL_INJECTVOL);
    ASSERT_NE(edit, nullptr);
    CellTyping::Enter(*edit, QStringLiteral("1"), true);
    ASSERT_TRUE(PumpFor([&] { return StateCell(view, 1).startsWith(QStringLiteral("运行中")); }, 120))
        << StateCell(view, 1).toStdString();
    QLineEdit* still = CellTyping::OpenLineEditor(grid);
    ASSERT_EQ(still, edit) << "the editor stays open";
    EXPECT_EQ(still->text(), "1");
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(reasons.asked, 0);
    EXPECT_EQ(StoredVolume(third), "25");

    QTest::keyClicks(still, "5");
    QTest::keyClick(still, Qt::Key_Return);
    ASSERT_TRUE(PumpFor([&] { return StoredVolume(third) == "15"; }, 10));
    EXPECT_EQ(reasons.asked, 1);
    EXPECT_EQ(third->InjectVol, 15);
    ASSERT_TRUE(PumpFor([&] { return InjectedVolumes(since).size() == 3; }, 180));
    EXPECT_EQ(InjectedVolumes(since), (std::vector<int>{25, 25, 15}));
    EXPECT_EQ(second->InjectVol, 25);
}

// While the first task runs, 进样体积 of the next task is typed into its
// editor and left open. When the run comes to that task its editor is ended
// as 运行 ends it: 20 is asked about, stored and injected; 40 (the loop
// takes 1-25) is refused with its box once, nothing is sent and the task
// waits with the editor open again, until the text mended and taken by
// Return is stored and injected: the task still waits while that text's
// reason is asked, the sequence thread asking meanwhile.
TEST_F(RunControl, ANextTasksEditorLeftOpenIsTakenOrHoldsTheTaskBeforeItIsSent)
{
    IC_Seq* seq = nullptr;
    ZrInstrument* instrument = nullptr;
    CZrSeqTaskReportView* view = OpenSimSequence({1, 2, 3}, seq, instrument);
    ASSERT_NE(view, nullptr);
    CEditReport& grid = view->GetPane().GetReport();
    const uint64_t since = LastFrame("as");
    std::optional<ReasonAnswer> reasons(std::in_place, QStringLiteral("下一瓶少进"));
    MessageBoxRecorder boxes;
    ASSERT_TRUE(RunFirstTask(view));
    IC_Task* second = seq->GetTasks()[1];
    IC_Task* third = seq->GetTasks()[2];

    QLineEdit* edit = CellTyping::OpenCellEditor(grid, 1, CICTaskRecord::COL_INJECTVOL);
    ASSERT_NE(edit, nullptr);
    CellTyping::Enter(*edit, QStringLiteral("20"), true);
    ASSERT_TRUE(PumpFor([&] { return StateCell(view, 1).startsWith(QStringLiteral("运行中")); }, 120))
        << StateCell(view, 1).toStdString();
    EXPECT_EQ(reasons->asked, 1);
    EXPECT_EQ(StoredVolume(second), "20");
    EXPECT_EQ(CellTyping::OpenLineEditor(grid), nullptr);
    ASSERT_TRUE(PumpFor([&] { return InjectedVolumes(since).size() == 2; }, 60));
    EXPECT_EQ(InjectedVolumes(since), (std::vector<int>{25, 20}));

    edit = CellTyping::OpenCellEditor(grid, 2, CICTaskRecord::COL_INJECTVOL);
    ASSERT_NE(edit, nullptr);
    CellTyping::Enter(*edit, QStringLiteral("40"), true);
    ASSERT_TRUE(PumpFor([&] { return !boxes.texts.empty(); }, 180));
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("进样体积 40 不在 1-25 内")});
    // The task waits: asked again on the sequence thread's passes, it shows
    // no second box and sends nothing.
    PumpFor([] { return false; }, 3);
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(third->GetState(), TASK_WAIT);
    EXPECT_EQ(InjectedVolumes(since).size(), 2u);
    QLineEdit* again = CellTyping::OpenLineEditor(grid);
    ASSERT_NE(again, nullptr) << "the editor is open again";
    EXPECT_EQ(again->text(), "40");
    EXPECT_EQ(grid.currentIndex().row(), 2);

    // The reason dialog stays up for two seconds: the sequence thread's
    // passes come in while it shows.
    reasons.reset();
    ReasonOutsideCommit slow(grid, QStringLiteral("下一瓶少进"));
    slow.meanwhile = [&] {
        PumpFor([] { return false; }, 2);
        EXPECT_EQ(third->GetState(), TASK_WAIT);
        EXPECT_EQ(InjectedVolumes(since).size(), 2u);
    };
    CellTyping::Enter(*again, QStringLiteral("5"), true);
    QTest::keyClick(again, Qt::Key_Return);
    ASSERT_TRUE(PumpFor([&] { return InjectedVolumes(since).size() == 3; }, 60));
    EXPECT_EQ(InjectedVolumes(since), (std::vector<int>{25, 20, 5}));
    EXPECT_EQ(StoredVolume(third), "5");
    EXPECT_EQ(slow.asked.size(), 1u);
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("进样体积 40 不在 1-25 内")});
}

}  // namespace
