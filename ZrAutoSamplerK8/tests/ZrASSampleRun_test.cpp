// Widget test: one QApplication.
// Sample sequences run from the program's frame on the simulated ASK8 and
// ASK4 (sequences A and B of the ten-port valve, the one sequence of the
// six-port valve): the injections in the simulator's frame log in table
// order, the run state in the table and the frame's run-state display, the
// next sample started on WM_SAMPLE_FINISH and the finished list saved; a
// program killed after a load or during an acquisition, started again; and
// changes in a folder that cannot be written, said at once, written again
// later or asked for at close (also after their sequence window closed),
// started again.
#include "support/ASFrameRun.h"
#include "support/ASModal.h"

#include "ZrAutoSamplerK8/src/ZrASEditMedDlg.h"
#include "ZrUI/Report/CXTPToolBar.h"

#include <QPointer>

#include "testing/kit/FileText.h"
#include "testing/kit/WaitFor.h"
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
TEST_F(ASFrameRun, Ask8SequenceRunsItsSamplesOneAfterTheOther)
{
    ZrASK8_DataMgr& store = ZrASK8_DataMgr::GetInstance();
    store.NewMethod()->channel = 1;
    OpenFrame<ZrASK8Model>("ASK8");
    ASSERT_EQ(frame->GetMdiArea()->subWindowList().size(), 1);
    auto& view = Activate<CZrAutoSamplerK8View>(0);
    EXPECT_EQ(view.windowTitle(), "序列A");
    AddSamples(view, {{"61", 2}, {"12", 1}});
    RunSequence(view);

    EXPECT_EQ(Injections(), (std::vector<std::pair<int, int>>{{61, 1}, {61, 1}, {12, 1}}));
    for (const char* vial : {"L1(1/2)", "L1(2/2)", "R12(1/1)"})
        EXPECT_TRUE(vials.count(vial)) << vial;
    ExpectTimes();
    for (const char* text : {"运行中-等待采集", "运行中-正在采集"}) {
        EXPECT_TRUE(cells.count(text)) << text;
        EXPECT_TRUE(states.count(text)) << text;
    }
    const auto saved = Saved<ZrASK8Sample>(store, 1);
    ASSERT_EQ(saved.size(), 2u);
    for (const auto& s : saved)
        EXPECT_EQ(s->runState, ZrASSample_Finished);

    // Without a database the audit of the device commands is the log's.
    std::string logs;
    for (const auto& file : std::filesystem::directory_iterator(app.Path() + "/log"))
        logs += ReadAll(file.path().string());
    for (const char* line : {"审计追踪：打开设备", "审计追踪：ASK8ASK8进样 61", "审计追踪：ASK8ASK8进样 12"})
        EXPECT_NE(logs.find(line), std::string::npos) << line;
    for (const char* line : {"审计追踪条目未能保存", "no section [db]"})
        EXPECT_EQ(logs.find(line), std::string::npos) << line;
}

// Both sequences of the ten-port valve, one after the other, each on its
// channel; the six-port valve's one sequence is in the frame tests.
TEST_F(ASFrameRun, Ask4SequencesAAndBRunOnTheirChannels)
{
    app.WriteFile("setinfo.ini", "[Valve]\nValve=10\n");
    ZrASK4_DataMgr& store = ZrASK4_DataMgr::GetInstance();
    store.NewMethod();
    OpenFrame<ZrASK4Model>("ASK4");
    ASSERT_EQ(frame->GetMdiArea()->subWindowList().size(), 2);
    struct Case {
        int tab;
        int channel;
        const char* title;
    };
    for (Case c : {Case{0, 1, "序列A"}, Case{1, 2, "序列B"}}) {
        SCOPED_TRACE(c.title);
        states.clear();
        vials.clear();
        remains.clear();
        cells.clear();
        const size_t before = Injections().size();
        auto& view = Activate<CZrAutoSamplerK4View>(c.tab);
        EXPECT_EQ(view.windowTitle(), c.title);
        AddSamples(view, {{"3", 2}, {"9", 1}});
        RunSequence(view);
        const auto all = Injections();
        ASSERT_EQ(all.size(), before + 3);
        EXPECT_EQ(std::vector(all.begin() + before, all.end()),
                  (std::vector<std::pair<int, int>>{{3, c.channel}, {3, c.channel}, {9, c.channel}}));
        for (const char* vial : {"3(1/2)", "3(2/2)", "9(1/1)"})
            EXPECT_TRUE(vials.count(vial)) << vial;
        ExpectTimes();
        EXPECT_TRUE(cells.count("运行中-正在采集"));
        EXPECT_TRUE(SawEnding(states, "]运行中-正在采集"));
        const auto saved = Saved<ZrASK4Sample>(store, c.channel);
        ASSERT_EQ(saved.size(), 2u);
        EXPECT_EQ(saved[1]->runState, ZrASSample_Finished);
        EXPECT_EQ(saved[0]->channel, c.channel);
        // The autosampler's lock is handed back for the next sequence.
        auto* set = dynamic_cast<ZrASK4DeviceSet*>(&model->GetSet());
        ASSERT_TRUE(RunUntil([&] {
            return dynamic_cast<ZrSubDevice_ASK4*>(set->GetSubDevice())->GetState()->GetLockOwner() == 0;
        }));
    }
}

// The program in a process of its own (started by the tests below with
// ORVEL_AS_STEPS), its frame over the application folder, with its output
// in outFile.
void StartCopy(const std::string& steps, const std::string& outFile, pid_t& pid)
{
    // posix_spawn, not QProcess: ThreadSanitizer takes QProcess's start (a
    // clone sharing this process's memory until the exec) for a fork, and
    // no longer sees this thread's locks from then on.
    std::string self = QCoreApplication::applicationFilePath().toStdString();
    std::string filter = "--gtest_filter=ASKilledProgram.DISABLED_DrivesItsFrame";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    std::vector<std::string> vars = {"ORVEL_AS_STEPS=" + steps};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ORVEL_AS_STEPS=", 15) != 0)
            vars.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(rc, 0) << std::strerror(rc);
}

// The program in its own process: with "show" it prints the names of its
// table's rows ("@rows " and the names, each followed by ',') and of its
// methods ("@methods ..."), and the boxes its start showed ("@boxes ...",
// each followed by '|'), and ends. Otherwise it is the program that gets
// killed: it loads "seq/loaded.json" with 加载序列 and prints "@load";
// with "run" it then connects on COM9 through 仪器设置, runs, and prints
// "@run" once the first sample acquires. Then it waits to be killed.
TEST(ASKilledProgram, DISABLED_DrivesItsFrame)
{
    const QString steps = qEnvironmentVariable("ORVEL_AS_STEPS");
    if (steps.isEmpty())
        GTEST_SKIP() << "started by the test of a killed program";
    ZrRegisterFamilyModels();
    MessageBoxRecorder boxes;
    ZrASK8Model model;
    CMainFrame frame(model);
    ASSERT_TRUE(frame.Create());
    for (ZrASProxy* proxy : model.GetSequenceProxies())
        frame.AddSequenceView(model.CreateSequenceView(proxy));
    frame.show();
    ZrASSequenceTable* table = frame.GetActiveTable();
    ASSERT_NE(table, nullptr);
    if (steps == "show") {
        std::string out = "@rows ";
        for (const auto& s : dynamic_cast<CZrAutoSamplerK8View*>(table)->GetTable()->GetSamples())
            out += s->samName + ",";
        out += "\n@methods ";
        for (const auto& m : ZrASK8_DataMgr::GetInstance().m_meds)
            out += m->name + ",";
        out += "\n@boxes ";
        for (const QString& text : boxes.texts)
            out += text.toStdString() + "|";
        std::cout << out << std::endl;
        return;
    }
    auto until = [](const std::function<bool()>& pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!pred() && std::chrono::steady_clock::now() < end)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return pred();
    };
    AnswerFile("loaded.json");
    frame.OnCommand(CMainFrame::ID_LOAD_LIST);
    std::cout << "@load" << std::endl;
    if (steps.contains("run")) {
        AnswerSettings(9, true);
        frame.OnCommand(CMainFrame::ID_SETTINGS);
        ASSERT_TRUE(until([&] { return model.GetSet().GetModule()->IsConnected(); }));
        frame.OnCommand(CMainFrame::ID_RUN);
        ASSERT_TRUE(until([&] {
            const ZrASSample* s = table->GetCurrentSample();
            return s && s->runCode == ZrASRun_Acquiring;
        }));
        std::cout << "@run" << std::endl;
    }
    until([] { return false; });
}

// 加载序列, then the program killed; 运行, then the program killed while
// its first sample acquires. Started again, the table holds the list as
// loaded, the sample that was acquiring shows 异常, and 运行 goes on with
// the next sample: nothing is injected twice.
TEST_F(ASFrameRun, AProgramKilledAfterALoadOrMidRunShowsTheListAsLoadedAndNoSampleRunsTwice)
{
    ZrASK8_DataMgr methods(app.Path());
    methods.NewMethod()->channel = 1;
    ASSERT_TRUE(methods.WriteMethods());
    auto list = [](std::vector<std::pair<const char*, const char*>> rows) {
        ZrASSampleList<ZrASK8Sample> out;
        for (const auto& [vial, name] : rows) {
            auto s = std::make_unique<ZrASK8Sample>();
            ZrASApplyMethod(*s, *ZrASK8_DataMgr::GetInstance().m_meds.at(0), 1);
            s->samNo = vial;
            s->samName = name;
            out.push_back(std::move(s));
        }
        return out;
    };
    std::filesystem::create_directories(app.Path() + "/seq");
    StartOn("ASK8");
    const struct {
        const char* steps;
        std::vector<QString> states;
        std::vector<std::pair<int, int>> injections;  // after 运行 in the started program
    } cases[] = {
        {"load", {"等待", "等待", "等待"}, {}},
        {"load run", {"异常", "等待", "等待"}, {{12, 1}, {13, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        const std::string before = ZrASK8_DataMgr::GetInstance().GetAutoListFile(1);
        ASSERT_TRUE(ZrASSaveList(before, list({{"30", "旧1"}, {"31", "旧2"}})));
        ASSERT_TRUE(ZrASSaveList(app.Path() + "/seq/loaded.json", list({{"12", "新1"}, {"13", "新2"}, {"14", "新3"}})));
        const std::string outFile = app.Path() + "/copy.out";
        pid_t pid = 0;
        ASSERT_NO_FATAL_FAILURE(StartCopy(c.steps, outFile, pid));
        const std::string steps = c.steps;
        const std::string marker = "@" + steps.substr(steps.rfind(' ') + 1);
        std::string out;
        bool ended = false;
        EXPECT_TRUE(RunUntil([&] {
            out = ReadAll(outFile);
            ended = waitpid(pid, nullptr, WNOHANG) == pid;
            return out.find(marker) != std::string::npos || ended;
        }, 120));
        if (!ended) {
            ::kill(pid, SIGKILL);
            ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
        }
        ASSERT_NE(out.find(marker), std::string::npos) << out;

        const bool run = !c.injections.empty();
        OpenFrameOnSim<ZrASK8Model>(run);
        auto& view = Activate<CZrAutoSamplerK8View>(0);
        GridUse g{view.GetPane().GetReport()};
        std::vector<QString> names, states;
        for (int i = 0; i < g.Rows(); ++i) {
            names.push_back(g.Cell(i, ZrASSampleColumns<ZrASK8Sample>::NAME));
            states.push_back(g.Cell(i, ZrASSampleColumns<ZrASK8Sample>::STATE));
        }
        EXPECT_EQ(names, (std::vector<QString>{"新1", "新2", "新3"}));
        EXPECT_EQ(states, c.states);
        if (run) {
            MessageBoxRecorder boxes;
            frame->OnCommand(CMainFrame::ID_RUN);
            EXPECT_TRUE(RunUntil([&] { return Injections().size() >= c.injections.size(); }));
            EXPECT_EQ(Injections(), c.injections);
        }
        frame.reset();
        model->StopProxies();
        model->GetSet().GetModule()->CloseDevice();
    }
}
// The program's folder made one it cannot write (immutable, which needs the
// superuser, who writes any folder whatever its mode), and writable again;
// writable at the end.
class FolderLock {
public:
    explicit FolderLock(const std::string& path) : m_folder("'" + path + "'") {}
    ~FolderLock() { Unlock(); }
    bool Lock() const { return std::system(((geteuid() == 0 ? "chattr +i " : "chmod 500 ") + m_folder).c_str()) == 0; }
    bool Unlock() const { return std::system(("chattr -i " + m_folder + " 2>/dev/null; chmod 700 " + m_folder).c_str()) == 0; }

private:
    std::string m_folder;
};

// The method editor, opened with 方法编辑, closed with OK: with add, after
// a new method made with its "新建".
void EditMethods(CMainFrame& frame, bool add)
{
    AnswerModal([add](QWidget* w) {
        auto* dlg = dynamic_cast<ZrASK8_EditMedDlg*>(w);
        ASSERT_NE(dlg, nullptr);
        CXTPToolBar& bar = dlg->GetPane().GetToolBar();
        for (int i = 0; add && i < bar.GetButtonCount(); ++i)
            if (bar.GetButton(i)->GetCaption() == QStringLiteral("新建"))
                bar.GetButton(i)->Execute();
        static_cast<QDialog*>(dlg)->accept();
    });
    frame.OnCommand(CMainFrame::ID_EDIT_METHOD);
}

// The program started again in its own process: what it shows ("show").
std::string ShownAtStart(const std::string& outFile)
{
    pid_t pid = 0;
    StartCopy("show", outFile, pid);
    if (::testing::Test::HasFatalFailure())
        return {};
    int status = -1;
    EXPECT_TRUE(WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 120));
    if (status == -1) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return ReadAll(outFile);
}

// One ASK8 method written to folder, with its log folder, as a program
// that ran there leaves them.
void WriteOneMethod(const std::string& folder)
{
    ZrASK8_DataMgr methods(folder);
    methods.NewMethod()->channel = 1;
    ASSERT_TRUE(methods.WriteMethods());
    std::filesystem::create_directories(folder + "/log");
}

// The program's folder cannot be written: a row added with 新增 and a
// method made in the method editor are said at once not to be saved, and
// where. Once the folder can be written again, the next change saves them
// with it, and the program started again shows them all.
TEST_F(ASFrameRun, AChangeThatCannotBeWrittenIsSaidAtOnceWithWhere)
{
    ASSERT_NO_FATAL_FAILURE(WriteOneMethod(app.Path()));
    FolderLock folder(app.Path());
    ASSERT_TRUE(folder.Lock());

    MessageBoxRecorder boxes;
    OpenFrameOnSim<ZrASK8Model>(false);
    frame->OnCommand(CMainFrame::ID_ADD);
    EditMethods(*frame, true);
    const std::string list = ZrASK8_DataMgr::GetInstance().GetAutoListFile(1);
    const std::string file = ZrASK8_DataMgr::GetInstance().GetMethodFile();
    EXPECT_EQ(boxes.texts, (std::vector<QString>{QString::fromStdString("序列未保存，无法写入：" + list),
                                                 QString::fromStdString("方法未保存，无法写入：" + file)}));
    EXPECT_FALSE(std::filesystem::exists(list));

    ASSERT_TRUE(folder.Unlock());
    boxes.texts.clear();
    frame->OnCommand(CMainFrame::ID_ADD);
    EditMethods(*frame, true);
    EXPECT_TRUE(boxes.texts.empty());
    frame.reset();
    model->StopProxies();

    // Started again.
    const std::string out = ShownAtStart(app.Path() + "/copy.out");
    EXPECT_NE(out.find("@rows 样品1,样品2,\n"), std::string::npos) << out;
    EXPECT_NE(out.find("@methods 方法名称1,方法名称2,方法名称3,\n"), std::string::npos) << out;
    EXPECT_NE(out.find("@boxes \n"), std::string::npos) << out;
}

// What could not be written is kept and tried again: when the method
// editor closes, even without a change, and when the program is closed.
// While the folder still cannot be written, the close asks first, naming
// the files: Cancel keeps the program open, OK lets it close. Started
// again, the program shows what the later tries wrote.
TEST_F(ASFrameRun, AChangeThatCouldNotBeWrittenIsWrittenAtCloseOrAskedFor)
{
    ASSERT_NO_FATAL_FAILURE(WriteOneMethod(app.Path()));
    FolderLock folder(app.Path());
    const std::string list = ZrASK8_DataMgr::GetInstance().GetAutoListFile(1);
    const std::string file = ZrASK8_DataMgr::GetInstance().GetMethodFile();
    const QString listUnsaved = QString::fromStdString("序列未保存，无法写入：" + list);
    const QString methodsUnsaved = QString::fromStdString("方法未保存，无法写入：" + file);
    const QString question = QStringLiteral("\n确定退出吗，未保存的更改将丢失！");

    ASSERT_TRUE(folder.Lock());
    {
        BoxAnswers boxes({IDOK, IDOK, IDCANCEL});
        OpenFrameOnSim<ZrASK8Model>(false);
        frame->OnCommand(CMainFrame::ID_ADD);
        EditMethods(*frame, true);
        EXPECT_FALSE(frame->close());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(boxes.texts, (std::vector<QString>{listUnsaved, methodsUnsaved,
                                                     listUnsaved + "\n" + methodsUnsaved + question}));
    }
    ASSERT_TRUE(folder.Unlock());
    {
        MessageBoxRecorder boxes;
        EditMethods(*frame, false);
        ZrASK8_DataMgr written(app.Path());
        ASSERT_TRUE(written.ReadMethods());
        EXPECT_EQ(written.m_meds.size(), 2u) << "written as the editor closed";
        EXPECT_FALSE(std::filesystem::exists(list));
        EXPECT_TRUE(frame->close());
        EXPECT_TRUE(boxes.texts.empty());
    }
    frame.reset();
    model->StopProxies();
    std::string out = ShownAtStart(app.Path() + "/copy.out");
    EXPECT_NE(out.find("@rows 样品1,\n"), std::string::npos) << out;
    EXPECT_NE(out.find("@methods 方法名称1,方法名称2,\n"), std::string::npos) << out;

    // The user lets the program close without the row it could not write.
    ASSERT_TRUE(folder.Lock());
    {
        MessageBoxRecorder boxes;
        OpenFrameOnSim<ZrASK8Model>(false);
        frame->OnCommand(CMainFrame::ID_ADD);
        EXPECT_TRUE(frame->close());
        EXPECT_EQ(boxes.texts, (std::vector<QString>{listUnsaved, listUnsaved + question}));
    }
    frame.reset();
    model->StopProxies();
    ASSERT_TRUE(folder.Unlock());
    out = ShownAtStart(app.Path() + "/copy.out");
    EXPECT_NE(out.find("@rows 样品1,\n"), std::string::npos) << out;
}

// A row added with 新增 in a folder the program cannot write, then the
// sequence window closed with its close button: the change stays known.
// The program's close tries the list again and, while the folder still
// cannot be written, asks, naming it: Cancel keeps the program open. Once
// the folder can be written, the close writes the list, and the program
// started again shows the row.
TEST_F(ASFrameRun, AListNotWrittenIsAskedAboutAtTheCloseAfterItsWindowClosed)
{
    ASSERT_NO_FATAL_FAILURE(WriteOneMethod(app.Path()));
    FolderLock folder(app.Path());
    const std::string list = ZrASK8_DataMgr::GetInstance().GetAutoListFile(1);
    const QString listUnsaved = QString::fromStdString("序列未保存，无法写入：" + list);
    const QString question = QStringLiteral("\n确定退出吗，未保存的更改将丢失！");

    ASSERT_TRUE(folder.Lock());
    {
        BoxAnswers boxes({IDOK, IDCANCEL});
        OpenFrameOnSim<ZrASK8Model>(false);
        frame->OnCommand(CMainFrame::ID_ADD);
        ASSERT_EQ(frame->GetMdiArea()->subWindowList().size(), 1);
        QMdiSubWindow* window = frame->GetMdiArea()->subWindowList().at(0);
        const QPointer<QWidget> view = window->widget();
        EXPECT_TRUE(window->close());
        // Gone with the event loop's deletions.
        ASSERT_TRUE(WaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return view.isNull();
        }));
        EXPECT_FALSE(frame->close());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(boxes.texts, (std::vector<QString>{listUnsaved, listUnsaved + question}));
    }
    EXPECT_FALSE(std::filesystem::exists(list));
    ASSERT_TRUE(folder.Unlock());
    {
        MessageBoxRecorder boxes;
        EXPECT_TRUE(frame->close());
        EXPECT_TRUE(boxes.texts.empty());
    }
    frame.reset();
    model->StopProxies();
    const std::string out = ShownAtStart(app.Path() + "/copy.out");
    EXPECT_NE(out.find("@rows 样品1,\n"), std::string::npos) << out;
}
} // namespace
