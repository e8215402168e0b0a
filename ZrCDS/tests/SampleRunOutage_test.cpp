// Widget test: one QApplication.
// A sample run that loses a peer in the middle of an injection: the
// simulator killed outright, or the database server restarted. The run is
// the one of the end-to-end sample run (the instrument loaded from the
// store, the process clock scaled); the process clock stands still while
// the peer goes away, so that the outage falls inside the acquisition
// however slow the machine is.
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/StateContext/ZrStateContext.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDBTool/db/ZrDBPool_MySql.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrDevicePlus/ZrDeviceException.h"
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrTool/platform/ZrTick.h"
#include "support/ChromTestKit.h"
#include "support/ReportTestKit.h"
#include "support/SampleRunFixture.h"
#include "support/SampleRunKit.h"
#include "testing/TestServer.h"
#include "testing/kit/AppDirScope.h"
#include "testing/kit/WaitFor.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

constexpr double kSpeed = 60;
// Long enough that the run is still acquiring when the test thread first
// looks, on a slow machine too; the clock stands still after that.
constexpr int kRunMinutes = 10;
// The process clock "standing still": a second of it takes a week.
constexpr double kStill = 1.0 / (7 * 24 * 3600);

// Set for the workstation copies the kept-injections test starts: the
// folder the test and the copy share, the application folder of the
// test's server, and what the copy does ("run" or "start").
constexpr const char* kKeptDirVar = "ORVEL_KEPT_DIR";
constexpr const char* kKeptAppVar = "ORVEL_KEPT_APP";
constexpr const char* kKeptPhaseVar = "ORVEL_KEPT_PHASE";
constexpr const char* kKeptWorker = "SampleRunOutage.AWorkstationOfTheKeptInjectionsTest";

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

class SampleRunOutage : public SampleRunFixture {
protected:
    void TearDown() override
    {
        ZrTick::SetScale(1);
        IC_ChromatogramMgr::SetStoreRetryMs(10000);
        SampleRunFixture::TearDown();
        if (server) {
            ZrDBPool_MySql::Release();
            appDir.reset();
            server.reset();
        }
    }

    // Stores everything on a MariaDB server of the test's own, which the
    // test may stop and start (the shared one must never be).
    void UsePrivateServer()
    {
        server.emplace();
        ASSERT_TRUE(server->Ok()) << server->Error();
        ASSERT_TRUE(server->Load()) << server->Error();
        appDir.emplace(server->AppDir());
        ZrDBPool_MySql::Release();
    }

    // The instrument of the sample run, a project and a sequence with one
    // task of two injections of the first standard.
    void Prepare()
    {
        StartSimFile(TestDatabase::SourceDir() + "/tools/zrsim/scenarios/sample-run.json", {"--speed", "60"});
        ASSERT_TRUE(ZrTick::SetScale(kSpeed));
        mainWnd = std::make_unique<ZrQueueWindow>();
        std::string methodGuid, error;
        instrument_ = runkit::StoreAndLoadInstrument(Process(), {"vq", "as", "eg"}, mainWnd->GetHwnd(), methodGuid,
                                                     error);
        ASSERT_NE(instrument_, nullptr) << error;
        ZrMethod_Analyse* method = instrument_->GetMed(methodGuid);

        auto* project = new ZrProject();
        project->m_name = "水质";
        ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
        seq = new IC_Seq(project);
        seq->m_name = "批次";
        seq->InstrumentGuid = instrument_->m_guid;
        ASSERT_EQ(project->AddSeq(seq), seq);
        task = new IC_Task(seq);
        task->m_name = "标样1";
        task->VialNum = 1;
        task->SampleType = SAMPLE_STD;
        task->LoopCount = 2;
        task->InjectTime = kRunMinutes;
        task->InjectVol = 25;
        task->SetMed(method);
        ASSERT_TRUE(seq->AddTask(task));
    }

    // Starts the sequence and stops the process clock once the injection
    // is done and the run waits for its start or acquires; true when the
    // run is acquiring then.
    bool StartAndHoldTheRun()
    {
        if (!instrument_->StartSeq(seq))
            return false;
        if (!WaitFor([&] {
                KeepFrames();
                return task->m_runState >= 6 || !Posted(WM_TASK_EXCEPTION).empty();
            }, 120))
            return false;
        ZrTick::SetScale(kStill);
        const int state = task->m_runState;
        EXPECT_TRUE(state >= 6 && state <= 8) << "run state " << state << " when the clock stopped";
        return state >= 6 && state <= 8 &&
               WaitFor([&] {
                   KeepFrames();
                   return task->m_runState == 8 && Collected() >= 100;
               }, 120);
    }

    // Detector points the running injection holds.
    size_t Collected()
    {
        IC_Chromatogram* chrom = instrument_->GetRunChrom();
        std::vector<ZrValueSmart> values;
        if (chrom == nullptr || chrom->GetDetectorNode() == nullptr)
            return 0;
        chrom->CopyNodeValues(chrom->GetDetectorNode(), values);
        return values.size();
    }

    // Points of the detector's current run buffer in the simulator.
    size_t SimPointCount()
    {
        const std::vector<uint16_t> n = Process().Registers("vq", 6300, 2);
        return n.size() == 2 ? static_cast<size_t>(n[0]) << 16 | n[1] : 0;
    }

    // Lets the held run go on and waits for the sequence's end; no task
    // may have failed on the way.
    void RunToTheEnd()
    {
        ZrTick::SetScale(kSpeed);
        ASSERT_TRUE(WaitFor([&] {
            KeepFrames();
            return !Posted(WM_SEQ_FINISH).empty() || !Posted(WM_TASK_EXCEPTION).empty();
        }, 300));
        KeepFrames();
        EXPECT_TRUE(Posted(WM_TASK_EXCEPTION).empty()) << Posted(WM_TASK_EXCEPTION).front();
    }

    void KeepFrames()
    {
        for (ZrSimFrame& f : Frames("vq", lastFrame)) {
            lastFrame = f.seq;
            frames.push_back(std::move(f));
        }
    }

    // The stored chromatograms of the sequence, oldest first.
    std::vector<IC_Chromatogram*> Chroms()
    {
        std::vector<IC_Chromatogram*> chroms;
        IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(chroms, seq->m_guid);
        std::reverse(chroms.begin(), chroms.end());
        return chroms;
    }

    // The stored detector points of a chromatogram, loaded anew with its
    // check code; empty (and a failure) when it does not load whole.
    std::vector<double> StoredPoints(const std::string& guid)
    {
        auto stored = chromkit::LoadStored(guid);
        EXPECT_NE(stored, nullptr);
        if (stored == nullptr)
            return {};
        EXPECT_FALSE(stored->IsFalsified());
        EXPECT_TRUE(stored->IsFinished());
        EXPECT_TRUE(stored->InitData());
        std::vector<ZrValueSmart> values;
        if (CValueNode* node = stored->GetDetectorNode())
            stored->CopyNodeValues(node, values);
        std::vector<double> out;
        for (const ZrValueSmart& v : values)
            out.push_back(v.type == CValueSmart::Type_Double ? v.value.doubleValue : -1e300);
        return out;
    }

    // A count of the chromatogram's rows in a table, asked through the pool
    // (the private server's database when the test uses one).
    std::string Rows(const std::string& table, const std::string& column, const std::string& guid)
    {
        std::vector<ZrQueryResult> rows;
        if (!ZrDBPool_MySql::GetInstance().Query("select count(*) as n from " + table + " where " + column + " = ?",
                                                 {guid}, rows) || rows.empty())
            return "failed";
        return rows[0].GetValue("n");
    }

    int RunPoints(IC_Chromatogram* chrom) const { return kRunMinutes * 60 * chrom->GetHZ(); }

    std::optional<TestServer> server;
    std::optional<AppDirScope> appDir;
    IC_Task* task = nullptr;
    std::vector<ZrSimFrame> frames;
    uint64_t lastFrame = 0;
};

}  // namespace

TEST_F(SampleRunOutage, KillingTheSimulatorEndsTheRunWithOfflineAndKeepsThePoints)
{
    Prepare();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(StartAndHoldTheRun());

    // The simulator's clock stops too, so no point comes after the last
    // frames are read; the host takes every point there is, then the
    // simulator dies.
    SimOk("speed 0.000000001");
    const size_t simCount = SimPointCount();
    ASSERT_GT(simCount, 0u);
    ASSERT_TRUE(WaitFor([&] { return Collected() >= simCount; }, 60));
    KeepFrames();
    const auto simRuns = runkit::SimRunPoints(frames);
    ASSERT_EQ(simRuns.size(), 1u);
    ASSERT_EQ(simRuns[0].size(), simCount);
    ASSERT_EQ(::kill(Process().Pid(), SIGKILL), 0);

    // Every device finds its peer gone before the run may end.
    auto online = [&] {
        std::string names;
        for (ZrDevice* d : instrument_->GetDevices())
            if (d->GetException() == nullptr || !d->GetException()->IsDisconn())
                names += d->m_name + " ";
        return names;
    };
    ASSERT_TRUE(WaitFor([&] { return online().empty(); }, 120)) << "still online: " << online();
    ZrTick::SetScale(kSpeed);
    ASSERT_TRUE(WaitFor([&] { return !Posted(WM_TASK_EXCEPTION).empty(); }, 300));
    // The run-state thread tells the windows first and marks the run failed
    // last, once the task's state and record are set.
    ASSERT_TRUE(WaitFor([&] { return instrument_->GetStateContext()->GetCode() == ZrStateContext::CODE_FAILED; }, 60));
    EXPECT_EQ(Posted(WM_TASK_EXCEPTION), std::vector<LPARAM>{21});
    EXPECT_EQ(task->m_runState, 21);
    EXPECT_EQ(task->CurIndex, 1);
    EXPECT_TRUE(Posted(WM_SEQ_FINISH).empty());

    // The main window stops a failed run; the injection's chromatogram
    // stays as it was stored.
    instrument_->StopRun(task, TASK_EXCEPTION);
    EXPECT_EQ(task->GetState(), TASK_EXCEPTION);
    const auto chroms = Chroms();
    ASSERT_EQ(chroms.size(), 1u);
    const std::vector<double> stored = StoredPoints(chroms[0]->m_guid);
    EXPECT_LT(stored.size(), static_cast<size_t>(RunPoints(chroms[0])));
    ASSERT_EQ(stored.size(), simCount);
    EXPECT_TRUE(stored == simRuns[0]);
    EXPECT_EQ(db.Value("select count(*) from tb_chromdatas where ChromGuid = '" + chroms[0]->m_guid + "'"),
              std::to_string(chroms[0]->GetNodes().size()));
}

TEST_F(SampleRunOutage, RestartingTheDatabaseServerLosesNoPoint)
{
    UsePrivateServer();
    ASSERT_FALSE(HasFatalFailure());
    Prepare();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(StartAndHoldTheRun());

    ASSERT_TRUE(server->Stop()) << server->Error();
    ASSERT_TRUE(server->Start()) << server->Error();
    RunToTheEnd();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(task->GetState(), TASK_FINISH);

    const auto chroms = Chroms();
    const auto simRuns = runkit::SimRunPoints(frames);
    ASSERT_EQ(chroms.size(), 2u);
    ASSERT_EQ(simRuns.size(), 2u);
    for (size_t run = 0; run < chroms.size(); ++run) {
        SCOPED_TRACE(run);
        const std::vector<double> stored = StoredPoints(chroms[run]->m_guid);
        const size_t n = static_cast<size_t>(RunPoints(chroms[run]));
        ASSERT_EQ(stored.size(), n);
        ASSERT_GE(simRuns[run].size(), n);
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), simRuns[run].begin()));
        EXPECT_FALSE(chroms[run]->GetPeaks().empty());
    }
}


TEST_F(SampleRunOutage, InjectionsEndingWhileTheDatabaseServerIsDownAreStoredOnceItIsBack)
{
    UsePrivateServer();
    ASSERT_FALSE(HasFatalFailure());
    Prepare();
    ASSERT_FALSE(HasFatalFailure());
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    IC_ChromatogramMgr::SetStoreRetryMs(200);
    ASSERT_TRUE(StartAndHoldTheRun());

    // Both injections end, and the second begins, while the server is down.
    ASSERT_TRUE(server->Stop()) << server->Error();
    RunToTheEnd();
    ASSERT_FALSE(HasFatalFailure());
    const auto chroms = Chroms();
    ASSERT_EQ(chroms.size(), 2u);
    EXPECT_EQ(mgr->GetPendingCount(), 2u);
    for (IC_Chromatogram* chrom : chroms)
        EXPECT_FALSE(chrom->GetPeaks().empty());

    ASSERT_TRUE(server->Start()) << server->Error();
    ASSERT_TRUE(WaitFor([&] { return mgr->GetPendingCount() == 0; }, 300));

    const auto simRuns = runkit::SimRunPoints(frames);
    ASSERT_EQ(simRuns.size(), 2u);
    for (size_t run = 0; run < chroms.size(); ++run) {
        SCOPED_TRACE(run);
        const std::string guid = chroms[run]->m_guid;
        const std::vector<double> stored = StoredPoints(guid);
        const size_t n = static_cast<size_t>(RunPoints(chroms[run]));
        ASSERT_EQ(stored.size(), n);
        ASSERT_GE(simRuns[run].size(), n);
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), simRuns[run].begin()));
        EXPECT_EQ(Rows("tb_chromatogram", "Guid", guid), "1");
        EXPECT_EQ(Rows("tb_chromdatas", "ChromGuid", guid), std::to_string(chroms[run]->GetNodes().size()));
        EXPECT_EQ(Rows("tb_peaks", "ChromGuid", guid), std::to_string(chroms[run]->GetPeaks().size()));
        auto row = chromkit::LoadStored(guid);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->IsIntegral());
    }
}

// A workstation of the test below, run only as a copy it starts. "run":
// the sequence's injections end while the server is down; what the
// simulator sent is written down, and the copy waits to be killed. "start":
// the next start, which takes the chromatogram list into use.
TEST_F(SampleRunOutage, AWorkstationOfTheKeptInjectionsTest)
{
    const std::string dir = Env(kKeptDirVar);
    if (dir.empty())
        GTEST_SKIP() << "a workstation of the kept-injections test";
    appDir.emplace(Env(kKeptAppVar));
    ZrDBPool_MySql::Release();
    if (Env(kKeptPhaseVar) == "start") {
        IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
        ASSERT_TRUE(WaitFor([&] { return mgr->GetPendingCount() == 0; }, 300));
        return;
    }
    Prepare();
    ASSERT_FALSE(HasFatalFailure());
    std::ofstream(dir + "/sim.pid") << Process().Pid();
    ASSERT_TRUE(StartAndHoldTheRun());
    std::ofstream(dir + "/held") << 1;
    ASSERT_TRUE(WaitFor([&] { return Exists(dir + "/stopped"); }, 300));
    RunToTheEnd();
    ASSERT_FALSE(HasFatalFailure());
    const auto chroms = Chroms();
    ASSERT_EQ(chroms.size(), 2u);
    ASSERT_EQ(IC_ChromatogramMgr::GetInstance()->GetPendingCount(), 2u);
    const auto simRuns = runkit::SimRunPoints(frames);
    ASSERT_EQ(simRuns.size(), 2u);
    {
        // Per line: GUID, number of series, then the detector points sent.
        std::ofstream out(dir + "/expected.tmp");
        for (size_t run = 0; run < chroms.size(); ++run) {
            const size_t n = static_cast<size_t>(RunPoints(chroms[run]));
            ASSERT_GE(simRuns[run].size(), n);
            out << chroms[run]->m_guid << ' ' << chroms[run]->GetNodes().size();
            char value[40];
            for (size_t i = 0; i < n; ++i) {
                std::snprintf(value, sizeof value, " %.17g", simRuns[run][i]);
                out << value;
            }
            out << '\n';
        }
    }
    std::filesystem::rename(dir + "/expected.tmp", dir + "/expected");
    // Killed here: the program never gets to close.
    WaitFor([] { return false; }, 600);
}

// Injections that end while the server is down outlive a workstation that
// is killed before the server is back: the next start stores each of them
// once, every point as the simulator sent it, with its integration; a file
// left behind by a store that had finished stores nothing twice.
TEST_F(SampleRunOutage, InjectionsKeptWhenTheProgramIsKilledAreStoredAtTheNextStart)
{
    if (!Env(kKeptDirVar).empty())
        GTEST_SKIP() << "the copies run only their own part";
    UsePrivateServer();
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const std::string dir = shared.path().toStdString();
    const std::string kept = server->AppDir() + "/PendingChrom";
    auto copy = [&](QProcess& p, const char* phase) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kKeptDirVar, QString::fromStdString(dir));
        env.insert(kKeptAppVar, QString::fromStdString(server->AppDir()));
        env.insert(kKeptPhaseVar, phase);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=") + kKeptWorker});
        return p.waitForStarted();
    };
    auto startAgain = [&] {
        QProcess next;
        ASSERT_TRUE(copy(next, "start"));
        ASSERT_TRUE(next.waitForFinished(600000));
        EXPECT_EQ(next.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(next.exitCode(), 0);
    };

    QProcess running;
    ASSERT_TRUE(copy(running, "run"));
    ASSERT_TRUE(WaitFor([&] { return Exists(dir + "/held") || running.state() == QProcess::NotRunning; }, 300));
    ASSERT_TRUE(Exists(dir + "/held"));
    ASSERT_TRUE(server->Stop()) << server->Error();
    std::ofstream(dir + "/stopped") << 1;
    const bool ended = WaitFor([&] { return Exists(dir + "/expected") || running.state() == QProcess::NotRunning; }, 600);
    running.kill();
    running.waitForFinished(30000);
    pid_t sim = 0;
    std::ifstream(dir + "/sim.pid") >> sim;
    if (sim > 0)
        ::kill(sim, SIGKILL);
    ASSERT_TRUE(ended && Exists(dir + "/expected"));

    struct Expected {
        std::string guid;
        size_t series = 0;
        std::vector<double> points;
    };
    std::vector<Expected> expected;
    std::ifstream in(dir + "/expected");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        Expected e;
        fields >> e.guid >> e.series;
        for (double v; fields >> v;)
            e.points.push_back(v);
        expected.push_back(std::move(e));
    }
    ASSERT_EQ(expected.size(), 2u);
    for (const Expected& e : expected)
        ASSERT_TRUE(Exists(kept + "/" + e.guid + ".chrom")) << e.guid;
    // A copy of one file, as a store that finished before the file went
    // would leave it.
    const std::string stale = dir + "/stale.chrom";
    std::filesystem::copy_file(kept + "/" + expected[0].guid + ".chrom", stale);

    ASSERT_TRUE(server->Start()) << server->Error();
    startAgain();
    ASSERT_FALSE(HasFatalFailure());
    auto counts = [&](const std::string& guid) {
        return Rows("tb_chromatogram", "Guid", guid) + " " + Rows("tb_chromdatas", "ChromGuid", guid) + " " +
               Rows("tb_peaks", "ChromGuid", guid) + " " + Rows("tb_chromintegralNew", "ChromGuid", guid);
    };
    std::vector<std::string> stored;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.guid);
        EXPECT_FALSE(Exists(kept + "/" + e.guid + ".chrom")) << "the file goes once its chromatogram is stored";
        EXPECT_EQ(Rows("tb_chromatogram", "Guid", e.guid), "1");
        EXPECT_EQ(Rows("tb_chromdatas", "ChromGuid", e.guid), std::to_string(e.series));
        EXPECT_EQ(StoredPoints(e.guid), e.points);
        auto row = chromkit::LoadStored(e.guid);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->IsIntegral());
        EXPECT_NE(Rows("tb_peaks", "ChromGuid", e.guid), "0");
        stored.push_back(counts(e.guid));
    }

    // The stale file at the next start: removed, nothing stored again.
    std::filesystem::copy_file(stale, kept + "/" + expected[0].guid + ".chrom");
    startAgain();
    EXPECT_FALSE(Exists(kept + "/" + expected[0].guid + ".chrom"));
    EXPECT_EQ(counts(expected[0].guid), stored[0]);
    EXPECT_EQ(StoredPoints(expected[0].guid), expected[0].points);
}
