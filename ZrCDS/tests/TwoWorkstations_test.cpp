// Two workstations on one database: the test starts this program twice
// more, each copy a workstation of its own (its user, its simulator, its
// instrument) that runs a sequence of two standards at the same time as
// the other; the second then loads the chromatogram list afresh and finds
// the first one's chromatograms. What both left behind is checked here:
// every chromatogram once under its own sequence, check codes valid, each
// task's audit trail whole and written by its own workstation's user.
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "support/ChromTestKit.h"
#include "support/ReportTestKit.h"
#include "support/SampleRunFixture.h"
#include "support/SampleRunKit.h"
#include "testing/kit/FileText.h"
#include "testing/kit/WaitFor.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <set>

namespace {

// Set for the copies the test starts: the shared folder, the database and
// the workstation's name.
constexpr const char* kDirVar = "ORVEL_TWO_WS_DIR";
constexpr const char* kDbVar = "ORVEL_TWO_WS_DB";
constexpr const char* kNameVar = "ORVEL_TWO_WS_NAME";
constexpr const char* kWorker = "TwoWorkstations.OneWorkstationRunsItsSequence";

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

class TwoWorkstations : public SampleRunFixture {
protected:

};

// One workstation; runs only as a copy started by the test below.
TEST_F(TwoWorkstations, OneWorkstationRunsItsSequence)
{
    const std::string dir = Env(kDirVar), name = Env(kNameVar);
    if (dir.empty())
        GTEST_SKIP() << "a workstation of the two-workstation test";
    // This copy's own database stays unused: the pool serves the shared one.
    db.SetIni("dbname", Env(kDbVar));

    ZrUserInfo user;
    user.m_userName = "analyst-" + name;
    user.m_name = "Analyst " + name;
    user.m_pwd = "run-pass-1";
    user.m_roleType = ROLE_ADMIN;
    ASSERT_TRUE(ZrUserDBTool::GetInstance().AddUser(&user));
    ASSERT_TRUE(ZrUserInfoMgr::GetInstance()->LogIn(user.m_userName, "run-pass-1"));

    StartSimFile(TestDatabase::SourceDir() + "/tools/zrsim/scenarios/sample-run.json", {"--speed", "60"});
    ASSERT_TRUE(ZrTick::SetScale(60));
    mainWnd = std::make_unique<ZrQueueWindow>();
    std::string methodGuid, error;
    instrument_ = runkit::StoreAndLoadInstrument(Process(), {"vq", "as", "eg"}, mainWnd->GetHwnd(), methodGuid, error);
    ASSERT_NE(instrument_, nullptr) << error;

    auto* project = new ZrProject();
    project->m_name = "项目 " + name;
    ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
    seq = new IC_Seq(project);
    seq->m_name = "序列";  // the same name on both workstations
    seq->InstrumentGuid = instrument_->m_guid;
    ASSERT_EQ(project->AddSeq(seq), seq);
    for (int vial : {1, 2}) {
        auto* task = new IC_Task(seq);
        task->m_name = "标样" + std::to_string(vial);
        task->SampleID = "ID-" + std::to_string(vial);
        task->VialNum = vial;
        task->SampleType = SAMPLE_STD;
        task->LoopCount = 1;
        task->InjectTime = 1;
        task->InjectVol = 25;
        task->bCheck = true;
        task->SetMed(instrument_->GetMed(methodGuid));
        ASSERT_TRUE(seq->AddTask(task));
    }

    ASSERT_TRUE(instrument_->StartSeq(seq));
    ASSERT_TRUE(WaitFor([&] { return !Posted(WM_SEQ_FINISH).empty() || !Posted(WM_TASK_EXCEPTION).empty(); }, 300));
    ASSERT_TRUE(Posted(WM_TASK_EXCEPTION).empty());
    std::ofstream(dir + "/" + name + ".seq") << seq->m_guid;
    std::ofstream(dir + "/" + name + ".done") << "1";
    if (name != "B")
        return;

    // The second: a fresh load of the lists after the first has finished.
    const std::string first = dir + "/A.done";
    ASSERT_TRUE(WaitFor([&] { return std::ifstream(first).good(); }, 300));
    const std::string firstSeq = ReadAll(dir + "/A.seq");
    ZrProjectMgr::GetInstance().Reload();
    ASSERT_TRUE(IC_ChromatogramMgr::GetInstance()->Reload());
    std::vector<IC_Chromatogram*> seen;
    IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(seen, firstSeq);
    std::ofstream(dir + "/B.seen") << seen.size();
}

TEST_F(TwoWorkstations, RunSequencesAtOnceOnOneServerWithoutMixingThem)
{
    if (!Env(kDirVar).empty())
        GTEST_SKIP() << "the copies run only their own workstation";
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const std::string dir = shared.path().toStdString();

    QProcess copies[2];
    const char* names[2] = {"A", "B"};
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kDirVar, QString::fromStdString(dir));
        env.insert(kDbVar, QString::fromStdString(db.Name()));
        env.insert(kNameVar, names[i]);
        copies[i].setProcessEnvironment(env);
        copies[i].setProcessChannelMode(QProcess::ForwardedChannels);
        copies[i].start(QCoreApplication::applicationFilePath(),
                        {QString("--gtest_filter=") + kWorker});
        ASSERT_TRUE(copies[i].waitForStarted());
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(copies[i].waitForFinished(600000)) << names[i];
        EXPECT_EQ(copies[i].exitStatus(), QProcess::NormalExit) << names[i];
        EXPECT_EQ(copies[i].exitCode(), 0) << names[i];
    }
    ASSERT_FALSE(HasFailure());

    std::map<std::string, std::string> seqOf;  // workstation -> sequence
    for (const char* n : names)
        seqOf[n] = ReadAll(dir + "/" + std::string(n) + ".seq");
    ASSERT_NE(seqOf["A"], seqOf["B"]);
    EXPECT_EQ(ReadAll(dir + "/B.seen"), "2") << "the second workstation lists the first one's chromatograms";

    EXPECT_EQ(db.Value("select count(*) from tb_chromatogram"), "4");
    std::set<std::string> instruments;
    for (const char* n : names) {
        SCOPED_TRACE(n);
        const std::string seqGuid = seqOf[n];
        const std::string user = std::string("Analyst ") + n;  // the full name
        instruments.insert(db.Value("select InstrumentGuid from tb_seq where Guid = '" + seqGuid + "'"));
        // One chromatogram per task, each under its own task of this sequence.
        const auto tasks = db.Rows("select Guid from tb_task where SeqGuid = '" + seqGuid + "'");
        ASSERT_EQ(tasks.size(), 2u);
        for (const auto& task : tasks) {
            const auto chroms = db.Rows("select Guid, SeqGuid from tb_chromatogram where TaskGuid = '" + task[0] + "'");
            ASSERT_EQ(chroms.size(), 1u);
            EXPECT_EQ(chroms[0][1], seqGuid);
            auto stored = chromkit::LoadStored(chroms[0][0]);
            ASSERT_NE(stored, nullptr);
            EXPECT_FALSE(stored->IsFalsified());
            EXPECT_TRUE(stored->IsFinished());
            // The task's audit trail: every run state once, in order, by
            // this workstation's user.
            const auto trail = db.Rows("select Content, UserName from tb_useroperate where ClassGuid = '" + task[0] +
                                       "' order by ID");
            const auto expected = runkit::FinishedTrail(1);
            ASSERT_EQ(trail.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_NE(trail[i][0].find(expected[i]), std::string::npos) << i << ": " << trail[i][0];
                EXPECT_EQ(trail[i][1], user) << i;
            }
        }
    }
    EXPECT_EQ(instruments.size(), 2u) << "each sequence ran on its own workstation's instrument";
}

}  // namespace
