// A run whose store the database refused is kept in a file, and the
// workstation's next start (its frame) takes it back and stores it. One
// copy of this program ends the run and is killed; the next copy starts the
// workstation on the same database and application folder.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "OrvelLab/ZrFrameDoc/CZrICChromDoc.h"
#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/tests/support/LabFrameTest.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/IntegralInfo/ZrIntegralMgr.h"
#include "ZrCDS/ProcessView/IntegralParameter_DlgProcess.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrCDS/tests/support/ChromTestKit.h"
#include "ZrCDS/tests/support/ReasonAnswer.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrUI/Report/CXTPToolBar.h"
#include "testing/kit/AppDirScope.h"
#include "testing/kit/WaitFor.h"

namespace {

// Set for the copies the tests start: the test's application folder, the
// folder the test and the copy share, what the copy does ("run", "start"
// or "save"), and whether the kept chromatogram is changed (by a run) or
// integrated and saved in its processing window (by a start).
constexpr const char* kAppVar = "ORVEL_KEPT_START_APP";
constexpr const char* kDirVar = "ORVEL_KEPT_START_DIR";
constexpr const char* kPhaseVar = "ORVEL_KEPT_START_PHASE";
constexpr const char* kChangeVar = "ORVEL_KEPT_START_CHANGE";
constexpr const char* kWorker = "KeptStart.ACopyOfTheTestsBelow";

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// Waits up to ms, the copy's events running meanwhile.
bool Settle(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QTest::qWait(20);
    return done();
}

class KeptStart : public LabFrameTest {
protected:
    // The copy of this program in that phase, run to its end; whileOpen
    // runs once a starting copy has opened its frame, and the copy goes on
    // when it returns.
    void Copy(const char* phase, bool change = false, const std::function<void()>& whileOpen = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kAppVar, QString::fromStdString(db.AppDir()));
        env.insert(kDirVar, shared.path());
        env.insert(kPhaseVar, phase);
        env.insert(kChangeVar, change ? "1" : "0");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=") + kWorker});
        ASSERT_TRUE(p.waitForStarted());
        if (whileOpen) {
            ASSERT_TRUE(WaitFor([&] { return Exists(Dir() + "/open") || p.state() == QProcess::NotRunning; }, 120));
            whileOpen();
            std::ofstream(Dir() + "/back") << 1;
        }
        ASSERT_TRUE(p.waitForFinished(300000));
        if (std::string(phase) == "save") {
            EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        } else if (std::string(phase) == "import") {
            // Killed, or ended as a workstation closes: nothing retried.
            EXPECT_EQ(p.exitStatus(), change ? QProcess::CrashExit : QProcess::NormalExit);
            std::ifstream(Dir() + "/kept") >> guid;
            ASSERT_FALSE(guid.empty());
            ASSERT_TRUE(Exists(KeptFile()));
        } else if (std::string(phase) == "run") {
            // Killed right after the change: nothing was closed or retried.
            EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
            std::ifstream(Dir() + "/kept") >> guid >> method >> series >> lockedAtKill;
            ASSERT_FALSE(guid.empty());
            ASSERT_TRUE(Exists(KeptFile()));
        } else {
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 0);
            std::ifstream(Dir() + "/pending") >> pending;
            std::ifstream listedFile(Dir() + "/listed");
            std::getline(listedFile, listed);
            std::getline(listedFile, listedShown);
            std::getline(listedFile, listedData);
            std::ifstream shownFile(Dir() + "/shown");
            for (std::string line; std::getline(shownFile, line);)
                shown.push_back(line);
        }
    }
    std::string Dir() const { return shared.path().toStdString(); }
    std::string KeptFile() const { return db.AppDir() + "/PendingChrom/" + guid + ".chrom"; }
    void Refuse(const std::string& table)
    {
        ASSERT_TRUE(db.Exec("create trigger refuse_" + table + " before insert on " + table +
                            " for each row signal sqlstate '45000' set message_text = 'refused by the test'"));
    }
    void Allow(const std::string& table) { ASSERT_TRUE(db.Exec("drop trigger refuse_" + table)); }
    std::string Count(const std::string& table)
    {
        return db.Value("select count(*) from " + table + " where ChromGuid = '" + guid + "'");
    }
    // The method the stored integration names.
    std::string StoredMethod() { return db.Value("select Guid from tb_chromintegralNew where ChromGuid = '" + guid + "'"); }

    QTemporaryDir shared;
    // Of the kept run: its GUID, its integration method and its series.
    std::string guid;
    std::string method;
    size_t series = 0;
    // Its file was locked by the run's workstation when it was killed.
    int lockedAtKill = -1;
    // Of the start: chromatograms still kept at its end, its message boxes.
    size_t pending = 99;
    std::vector<std::string> shown;
    // The kept run in its list at the start's end: its name, and whether it
    // shows falsified with its display range ("0 max min maxX minX").
    std::string listed;
    std::string listedShown;
    // Its detector points once its details are loaded, and whether it
    // shows falsified then ("1500 0").
    std::string listedData;
};

}  // namespace

// The copy. "run": a sample with its library integration method ends while
// the database refuses part of its store; with a change, it is renamed and
// its sample name and amounts set while it waits; then it is killed.
// "start": the workstation starts, and its frame takes the kept run back;
// once the test has done what it does while the frame is open, the copy
// waits for the store and tells what is still kept and what it showed.
// "save": the workstation starts, the kept run's integration is saved in
// its window and the run renamed before any retry; then it is killed.
// "close": the workstation starts and ends once the test has done what it
// does while the frame is open: its frame goes, then its database pool.
TEST_F(KeptStart, ACopyOfTheTestsBelow)
{
    const std::string dir = Env(kDirVar);
    if (dir.empty())
        GTEST_SKIP() << "a copy the tests below start";
    AppDirScope app(Env(kAppVar));
    ZrDBPool_MySql::Release();
    ZrDBTool::InstallLoaders();
    if (Env(kPhaseVar) == "run") {
        IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
        IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
        IntegralInfo* method = ZrIntegralMgr::GetInstance()->AddIntegral("阴离子积分");
        ASSERT_NE(method, nullptr);
        auto* project = new ZrProject();
        project->m_name = "水质" + std::to_string(::getpid());
        ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
        auto* seq = new IC_Seq(project);
        seq->m_name = "批次";
        ASSERT_EQ(project->AddSeq(seq), seq);
        auto* task = new IC_Task(seq);
        task->m_name = "样品1";
        task->IntegralGuid = method->m_guid;
        ASSERT_TRUE(seq->AddTask(task));
        IC_Chromatogram* c = mgr->CreateChromatogram(task);
        ASSERT_NE(c, nullptr);
        const GUID detector = ZrTool::NewGuid();
        for (double v : chromkit::Sample(c->GetHZ(), 3, [](double t) {
                 return chromkit::Gauss(t, 10, 1.0, 0.05) + chromkit::Gauss(t, 6, 2.0, 0.05);
             })) {
            ZrValueSmart value(v);
            c->AddCollectData(kDetectorMachineType, CValueSmart::Type_Double, "detector", value, detector);
        }
        c->DoStop();
        ASSERT_EQ(mgr->GetPendingCount(), 1u);
        if (Env(kChangeVar) == "1") {
            c->UpdateName("改名后");
            c->UpdateSampleName("改后样品");
            c->UpdateSampleMassicMix(2.5, 3.5, 4.5);
        }
        // Another open of the file meets the lock of the workstation's own.
        const std::string path = IC_ChromatogramMgr::GetKeptFolder() + "/" + c->m_guid + ".chrom";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0)
            ::close(fd);
        {
            std::ofstream out(dir + "/kept");
            out << c->m_guid << ' ' << method->m_guid << ' ' << c->GetNodes().size() << ' ' << locked << '\n';
        }
        std::raise(SIGKILL);
    }
    if (Env(kPhaseVar) == "import") {
        // A test trace of 1500 points imported into a sequence while the
        // store refuses its series; its values as imported go to the test.
        IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
        IC_ChromatogramMgr::SetStoreRetryMs(3600 * 1000);
        auto* project = new ZrProject();
        project->m_name = "水质" + std::to_string(::getpid());
        ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
        auto* seq = new IC_Seq(project);
        seq->m_name = "导入";
        ASSERT_EQ(project->AddSeq(seq), seq);
        const std::string trace = dir + "/trace.txt";
        {
            std::ofstream out(trace);
            out.precision(17);
            const std::vector<double> y = chromkit::Sample(5, 5, [](double t) { return chromkit::Gauss(t, 10, 2.0, 0.05); });
            for (size_t i = 0; i < y.size(); ++i)
                out << i << '\t' << y[i] * 1000.0 << '\n';
        }
        ASSERT_TRUE(seq->ImportTest({trace}));
        std::vector<IC_Chromatogram*> imported;
        mgr->GetChromsBySeq(imported, seq->m_guid);
        ASSERT_EQ(imported.size(), 1u);
        ASSERT_EQ(mgr->GetPendingCount(), 1u);
        std::vector<ZrValueSmart> values;
        imported[0]->CopyNodeValues(imported[0]->GetDetectorNode(), values);
        {
            std::ofstream out(dir + "/values");
            out.precision(17);
            for (const ZrValueSmart& v : values)
                out << v.value.doubleValue << '\n';
        }
        std::ofstream(dir + "/kept") << imported[0]->m_guid << '\n';
        if (Env(kChangeVar) == "1")
            std::raise(SIGKILL);
        return;
    }
    const bool save = Env(kPhaseVar) == "save";
    IC_ChromatogramMgr::SetStoreRetryMs(save ? 3600 * 1000 : 200);
    LogInRole(ROLE_ADMIN, "chemist" + std::to_string(::getpid()));
    // The frame's creation takes the kept run back.
    OpenFrame();
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    if (Env(kChangeVar) == "1") {
        // The user opens the kept run, adds an integration window and saves.
        std::string keptGuid;
        std::ifstream(dir + "/kept") >> keptGuid;
        IC_Chromatogram* c = mgr->GetChrom(keptGuid, false);
        ASSERT_NE(c, nullptr);
        frame->OpenChromProcess(c);
        QApplication::processEvents();
        CZrSplitChildFrame_Process* window = frame->GetActiveProcessFrame();
        ASSERT_NE(window, nullptr);
        ZrProcessTabController* tabs = window->GetTabView()->GetTabs();
        tabs->SetCurSel(ZrProcessTabController::kIntegral);
        tabs->GetIntegral()->GetTablePane().GetToolBar().FindButton(111)->Execute();
        ReasonAnswer reasons;
        frame->OnCommand(ID_PROCESS_SAVE);
        ASSERT_EQ(reasons.asked, 1);
        if (save) {
            c->UpdateName("改名后");
            std::raise(SIGKILL);
        }
    }
    std::ofstream(dir + "/open") << 1;
    Settle([&] { return Exists(dir + "/back"); }, 60000);
    if (Env(kPhaseVar) == "close")
        return;
    // A run that waits is still kept after many retries.
    Settle([&] { return mgr->GetPendingCount() == 0; }, 5000);
    QApplication::processEvents();
    std::ofstream(dir + "/pending") << mgr->GetPendingCount();
    {
        std::string keptGuid;
        std::ifstream(dir + "/kept") >> keptGuid;
        IC_Chromatogram* c = mgr->GetChrom(keptGuid, false);
        std::ofstream listed(dir + "/listed");
        if (c != nullptr) {
            double max = 0;
            double min = 0;
            double maxX = 0;
            double minX = 0;
            c->GetRange(max, min, maxX, minX);
            listed << c->m_name << '\n'
                   << c->IsFalsified() << ' ' << max << ' ' << min << ' ' << maxX << ' ' << minX << '\n';
            c->InitData();
            std::vector<ZrValueSmart> points;
            if (c->GetDetectorNode() != nullptr)
                c->CopyNodeValues(c->GetDetectorNode(), points);
            listed << points.size() << ' ' << c->IsFalsified() << '\n';
        }
    }
    std::ofstream out(dir + "/shown");
    for (const QString& text : boxes.texts)
        out << text.toStdString() << '\n';
}

// A rename, a sample name and amounts given while the run waits for its
// store are in its file when the program is killed: the next start stores
// the run with them.
TEST_F(KeptStart, AChangeWhileTheRunWaitsOutlivesAKill)
{
    if (!Env(kDirVar).empty())
        GTEST_SKIP() << "the copies run only their own part";
    // The run's row is refused from its start to its end.
    Refuse("tb_chromatogram");
    Copy("run", true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(db.Value("select count(*) from tb_chromatogram where Guid = '" + guid + "'"), "0");
    // Written anew for each change, the file stayed the workstation's.
    EXPECT_EQ(lockedAtKill, 1);
    Allow("tb_chromatogram");
    Copy("start", false, [] {});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(pending, 0u);
    EXPECT_FALSE(Exists(KeptFile()));
    const auto row = db.Rows("select Name, SampleName, SampleVol, MateVol, DilFactor from tb_chromatogram "
                             "where Guid = '" + guid + "'");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0], (std::vector<std::string>{"改名后", "改后样品", "2.5", "3.5", "4.5"}));
    auto stored = chromkit::LoadStored(guid);
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->IsFalsified());
    EXPECT_EQ(StoredMethod(), method);
}

// The run's integration was refused, and so was every change of its row
// made while it waited (a rename, a sample name, amounts): the run and its
// file took them. Killed, only the file holds them: the next start stores
// the integration and the changes before the file goes.
TEST_F(KeptStart, ARowChangeOnlyTheFileHoldsIsStoredAtTheNextStart)
{
    if (!Env(kDirVar).empty())
        GTEST_SKIP() << "the copies run only their own part";
    Refuse("tb_peaks");
    ASSERT_TRUE(db.Exec("create trigger refuse_changes before update on tb_chromatogram for each row begin "
                        "if NEW.Name <> OLD.Name or NEW.SampleName <> OLD.SampleName or NEW.SampleVol <> OLD.SampleVol "
                        "then signal sqlstate '45000' set message_text = 'refused by the test'; end if; end"));
    Copy("run", true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(db.Exec("drop trigger refuse_changes"));
    Allow("tb_peaks");
    ASSERT_EQ(db.Value("select concat(State, Name = '改名后') from tb_chromatogram where Guid = '" + guid + "'"), "10");
    Copy("start", false, [] {});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(pending, 0u);
    EXPECT_FALSE(Exists(KeptFile()));
    const auto row = db.Rows("select Name, SampleName, SampleVol, MateVol, DilFactor from tb_chromatogram "
                             "where Guid = '" + guid + "'");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0], (std::vector<std::string>{"改名后", "改后样品", "2.5", "3.5", "4.5"}));
    EXPECT_NE(Count("tb_peaks"), "0");
    EXPECT_EQ(StoredMethod(), method);
    auto stored = chromkit::LoadStored(guid);
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->IsFalsified());
}

// The run's stop information went in, its integration did not, and then
// the server lost the row (its series stayed): the next start writes the
// row again and the series once.
TEST_F(KeptStart, SeriesLeftWhenTheRowWasLostAreNotStoredTwice)
{
    if (!Env(kDirVar).empty())
        GTEST_SKIP() << "the copies run only their own part";
    Refuse("tb_peaks");
    Copy("run");
    ASSERT_FALSE(HasFatalFailure());
    Allow("tb_peaks");
    ASSERT_EQ(Count("tb_chromdatas"), std::to_string(series));
    ASSERT_TRUE(db.Exec("delete from tb_chromatogram where Guid = '" + guid + "'"));
    Copy("start", false, [] {});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(db.Value("select count(*) from tb_chromatogram where Guid = '" + guid + "'"), "1");
    EXPECT_EQ(Count("tb_chromdatas"), std::to_string(series));
    EXPECT_NE(Count("tb_peaks"), "0");
}

// The run's integration method is gone from the store at the next start:
// deleted since, or not readable while the workstation starts. The run is
// stored without an integration, the user is told, and it is integrated
// with its own method once that can be read, never with another.
TEST_F(KeptStart, ARunWhoseMethodIsNotFoundWaitsForItsOwnMethod)
{
    if (!Env(kDirVar).empty())
        GTEST_SKIP() << "the copies run only their own part";
    struct Case {
        const char* away;
        const char* back;
        bool integrated;
    };
    const Case cases[] = {
        {"delete from tb_integralinfo", "", false},
        {"rename table tb_integralinfo to tb_integralinfo_away", "rename table tb_integralinfo_away to tb_integralinfo",
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.away);
        ASSERT_TRUE(db.Exec("delete from tb_integralinfo"));
        std::filesystem::remove_all(db.AppDir() + "/PendingChrom");
        std::filesystem::remove_all(Dir());
        std::filesystem::create_directory(Dir());
        shown.clear();
        Refuse("tb_peaks");
        Copy("run");
        ASSERT_FALSE(HasFatalFailure());
        Allow("tb_peaks");
        ASSERT_TRUE(db.Exec(k.away));
        Copy("start", false, [&] {
            // The run is stored meanwhile, not integrated.
            EXPECT_TRUE(WaitFor([&] { return db.Value("select State from tb_chromatogram where Guid = '" + guid + "'")
                                             == "1"; }, 60));
            EXPECT_EQ(Count("tb_chromintegralNew"), "0");
            if (*k.back) {
                EXPECT_TRUE(db.Exec(k.back));
            }
        });
        ASSERT_FALSE(HasFatalFailure());
        bool told = false;
        for (const std::string& text : shown)
            told = told || text.find("积分方法未找到") != std::string::npos;
        EXPECT_TRUE(told);
        if (k.integrated) {
            EXPECT_EQ(pending, 0u);
            EXPECT_EQ(StoredMethod(), method);
            EXPECT_NE(Count("tb_peaks"), "0");
            EXPECT_FALSE(Exists(KeptFile()));
        } else {
            EXPECT_EQ(pending, 1u);
            EXPECT_EQ(Count("tb_chromintegralNew"), "0");
            EXPECT_EQ(Count("tb_peaks"), "0");
            EXPECT_TRUE(Exists(KeptFile())) << "it still waits";
        }
    }
}

// The workstation ends while a store retry of the run, which waits for its
// method, waits on the database: the retry ends before the frame and the
// database pool go, not on them, and the run waits in its file for the next
// start.
TEST_F(KeptStart, AWorkstationEndingWhileARetryWaitsOnTheDatabaseEndsTheRetryFirst)
{
    if (!Env(kDirVar).empty())
        GTEST_SKIP() << "the copies run only their own part";
    Refuse("tb_peaks");
    Copy("run");
    ASSERT_FALSE(HasFatalFailure());
    Allow("tb_peaks");
    ASSERT_TRUE(db.Exec("delete from tb_integralinfo"));
    // A retry held by the lock below gives up after this.
    db.SetIni("readTimeout", "5");
    Copy("close", false, [&] {
        ASSERT_TRUE(WaitFor([&] { return db.Value("select State from tb_chromatogram where Guid = '" + guid + "'")
                                         == "1"; }, 60));
        ASSERT_TRUE(db.Exec("lock tables tb_chromatogram write"));
        EXPECT_TRUE(WaitFor([&] {
            return db.Value("select count(*) from information_schema.processlist where db = '" + db.Name() +
                            "' and info like 'select *, (select count(*) from tb_chromintegralNew%'") != "0";
        }, 60)) << "a retry waits on the table";
    });
    EXPECT_TRUE(db.Exec("unlock tables"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Exists(KeptFile()));
    EXPECT_EQ(Count("tb_chromintegralNew"), "0");
}

// The run waits for its own method at the next start, and the user
// integrates it in its window meanwhile and saves: once the method can be
// read again, the saved integration stays; the method does not replace it.
TEST_F(KeptStart, AnIntegrationSavedWhileTheRunWaitsForItsMethodStays)
{
    if (!Env(kDirVar).empty())
        GTEST_SKIP() << "the copies run only their own part";
    Refuse("tb_peaks");
    Copy("run");
    ASSERT_FALSE(HasFatalFailure());
    Allow("tb_peaks");
    ASSERT_TRUE(db.Exec("rename table tb_integralinfo to tb_integralinfo_away"));
    std::string saved;
    Copy("start", true, [&] {
        saved = StoredMethod();
        EXPECT_EQ(Count("tb_chromintegralop"), "1") << "the window's save is stored";
        EXPECT_TRUE(db.Exec("rename table tb_integralinfo_away to tb_integralinfo"));
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(pending, 0u);
    EXPECT_FALSE(Exists(KeptFile()));
    EXPECT_EQ(Count("tb_chromintegralop"), "1");
    EXPECT_EQ(StoredMethod(), saved);
    EXPECT_NE(StoredMethod(), method);
}

// The run waits for its own method at the next start; the user saves its
// integration in its window and renames it, and the workstation dies before
// the retry. The start after, whose list cannot be read, takes the saved
// integration back, not a method's, and stores it with the new name once
// the store is back.
TEST_F(KeptStart, AnIntegrationSavedThenRenamedOutlivesAKill)
{
    if (!Env(kDirVar).empty())
        GTEST_SKIP() << "the copies run only their own part";
    Refuse("tb_peaks");
    Copy("run");
    ASSERT_FALSE(HasFatalFailure());
    Allow("tb_peaks");
    ASSERT_TRUE(db.Exec("rename table tb_integralinfo to tb_integralinfo_away"));
    Copy("save", true);
    ASSERT_FALSE(HasFatalFailure());
    const std::string saved = StoredMethod();
    ASSERT_EQ(Count("tb_chromintegralop"), "1") << "the window's save is stored";
    ASSERT_TRUE(Exists(KeptFile()));
    ASSERT_TRUE(db.Exec("rename table tb_integralinfo_away to tb_integralinfo"));
    ASSERT_TRUE(db.Exec("rename table tb_chromatogram to tb_chromatogram_away"));
    Copy("start", false, [&] { EXPECT_TRUE(db.Exec("rename table tb_chromatogram_away to tb_chromatogram")); });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(pending, 0u);
    EXPECT_FALSE(Exists(KeptFile()));
    EXPECT_EQ(Count("tb_chromintegralop"), "1");
    EXPECT_EQ(StoredMethod(), saved);
    EXPECT_NE(StoredMethod(), method);
    EXPECT_EQ(db.Value("select Name from tb_chromatogram where Guid = '" + guid + "'"), "改名后");
}

// The run's row was finished, its integration was not stored, and the
// workstation died. Meanwhile another workstation, which lists the run,
// renames it and sets its display range, or the row is changed outside the
// program. The next start stores the integration (or waits for its method),
// and the run it lists is the one the store holds: its name, its display
// range, and the falsified mark of a row changed outside the program, not
// the file's values.
TEST_F(KeptStart, WhatTheStoreHoldsOfTheRunIsWhatTheStartLists)
{
    if (!Env(kDirVar).empty())
        GTEST_SKIP() << "the copies run only their own part";
    struct Case {
        const char* what;
        std::function<void()> change;
        bool methodAway;  // at the start, so the run waits for it
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"renamed and its range set at another workstation",
         [this] {
             auto other = chromkit::LoadStored(guid);
             ASSERT_NE(other, nullptr);
             ASSERT_TRUE(other->UpdateName("他处改名"));
             ASSERT_TRUE(other->SetRange(9.5, 1.5, 8.5, 2.5));
         },
         false, "他处改名", "0 9.5 1.5 8.5 2.5"},
        {"its row changed outside the program, its method not found",
         [this] { ASSERT_TRUE(db.Exec("update tb_chromatogram set Name = 'outside' where Guid = '" + guid + "'")); },
         true, "outside", "1 0 0 0 0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::filesystem::remove_all(db.AppDir() + "/PendingChrom");
        std::filesystem::remove_all(Dir());
        std::filesystem::create_directory(Dir());
        Refuse("tb_peaks");
        Copy("run");
        ASSERT_FALSE(HasFatalFailure());
        Allow("tb_peaks");
        k.change();
        ASSERT_FALSE(HasFatalFailure());
        if (k.methodAway) {
            ASSERT_TRUE(db.Exec("rename table tb_integralinfo to tb_integralinfo_away"));
        }
        Copy("start", false, [] {});
        if (k.methodAway) {
            ASSERT_TRUE(db.Exec("rename table tb_integralinfo_away to tb_integralinfo"));
        }
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(pending, k.methodAway ? 1u : 0u);
        EXPECT_EQ(Exists(KeptFile()), k.methodAway);
        EXPECT_EQ(StoredMethod(), k.methodAway ? "" : method);
        EXPECT_EQ(Count("tb_peaks") != "0", !k.methodAway);
        EXPECT_EQ(db.Value("select Name from tb_chromatogram where Guid = '" + guid + "'"), k.name);
        EXPECT_EQ(listed, k.name);
        EXPECT_EQ(listedShown, k.shown);
        auto stored = chromkit::LoadStored(guid);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->IsFalsified(), k.shown[0] == '1');
    }
}

// A test trace imported while the store refuses its series: its row is
// finished from the start and listed as such at the next start, but the
// store holds no series of it. Whether the workstation was killed or
// closed, the next start stores the file's series and only then lets the
// file go; the list shows the run with all its points.
TEST_F(KeptStart, AnImportWhoseSeriesWereRefusedIsStoredAtTheNextStart)
{
    if (!Env(kDirVar).empty())
        GTEST_SKIP() << "the copies run only their own part";
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "closed");
        std::filesystem::remove_all(db.AppDir() + "/PendingChrom");
        std::filesystem::remove_all(Dir());
        std::filesystem::create_directory(Dir());
        shown.clear();
        Refuse("tb_chromdatas");
        Copy("import", killed);
        ASSERT_FALSE(HasFatalFailure());
        Allow("tb_chromdatas");
        ASSERT_EQ(db.Value("select State from tb_chromatogram where Guid = '" + guid + "'"), "1");
        ASSERT_EQ(Count("tb_chromdatas"), "0");
        std::vector<double> imported;
        {
            std::ifstream in(Dir() + "/values");
            for (double v; in >> v;)
                imported.push_back(v);
        }
        ASSERT_EQ(imported.size(), 1500u);

        Copy("start", false, [] {});
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(pending, 0u);
        EXPECT_EQ(shown, std::vector<std::string>{});
        EXPECT_FALSE(Exists(KeptFile()));
        EXPECT_EQ(Count("tb_chromdatas"), "1");
        EXPECT_EQ(listedData, "1500 0");
        ZrDBTool::InstallLoaders();
        auto stored = chromkit::LoadStored(guid);
        ASSERT_NE(stored, nullptr);
        ASSERT_TRUE(stored->InitData()) << stored->GetDetailsError();
        EXPECT_FALSE(stored->IsFalsified());
        ASSERT_NE(stored->GetDetectorNode(), nullptr);
        std::vector<ZrValueSmart> values;
        stored->CopyNodeValues(stored->GetDetectorNode(), values);
        std::vector<double> points;
        for (const ZrValueSmart& v : values)
            points.push_back(v.value.doubleValue);
        EXPECT_EQ(points, imported);
    }
}
