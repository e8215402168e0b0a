// The demo set-up: the program demo-seed fills a fresh database and a second
// run makes nothing twice; then, on the real main frame with the
// simulator's demo scenario, the demo instrument connects, its sequence is
// opened from the instrument tree and started with the frame's run
// command, the first chromatogram gets the scenario's peaks and the
// sequence runs to its end.
#include <QAction>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTest>

#include <cmath>

#include "OrvelLab/ZrFrameDoc/OrvelLabIds.h"
#include "OrvelLab/ZrFrameDoc/ZrLabDocs.h"
#include "OrvelLab/tests/support/LabFrameTest.h"
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrDeviceFamily/ZrFamilyRWConfig.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUI/Tree/CXTPTreeCtrl.h"
#include "testing/sim/SimFixture.h"
#include "testing/kit/Folders.h"
#include "tools/demoseed/ZrDemoSeed.h"

namespace {

std::string DemoScenario()
{
    return TestDatabase::SourceDir() + "/tools/zrsim/scenarios/demo.json";
}

class DemoSeed : public LabFrameTest {
protected:
    void TearDown() override
    {
        if (instrument && seq)
            for (IC_Task* task : seq->GetTasks())
                if (task->State == TASK_RUNNING)
                    instrument->StopRun(task, TASK_STOP);
        if (instrument)
            instrument->DisConnectDevice();
        LabFrameTest::TearDown();
        sim.Stop();
        ZrTick::SetScale(1);
    }

    // The program as scripts/run calls it, on this test's application folder.
    QString RunProgram(int& status)
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVEL_APP_DIR", QString::fromStdString(db.AppDir()));
        program.setProcessEnvironment(env);
        program.start(QString::fromStdString(testkit::BinDir() + "/demo-seed"), {QString::fromStdString(DemoScenario())});
        EXPECT_TRUE(program.waitForFinished(60000));
        status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        return QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    }

    // Rows of each table the seed writes.
    std::string Counts()
    {
        std::string out;
        for (const char* table : {"tb_Instrument", "tb_Device", "tb_serialconfig", "tb_AnalyseMed", "tb_calibrate",
                                  "tb_calibrateCompoundInfo", "tb_ProjectNew", "tb_Seq", "tb_Task"})
            out += std::string(table) + "=" + db.Value(std::string("select count(*) from ") + table) + " ";
        return out;
    }

    // Runs the event loop until pred holds or seconds pass.
    template <class Pred>
    static bool PumpFor(int seconds, Pred pred)
    {
        QElapsedTimer clock;
        clock.start();
        while (!pred() && clock.elapsed() < seconds * 1000)
            QTest::qWait(20);
        return pred();
    }

    ZrSimProcess sim;
    ZrInstrument* instrument = nullptr;  // the manager's
    IC_Seq* seq = nullptr;               // the project's
};

TEST(DemoScenario, GivesTheCompoundsAtTheStandardsLevelsAndTheFilledVials)
{
    demoseed::Scenario scenario;
    std::string error;
    ASSERT_TRUE(demoseed::ReadScenario(DemoScenario(), scenario, error)) << error;
    ASSERT_EQ(scenario.vials.size(), 3u) << "the empty vial 9 holds no sample";
    EXPECT_EQ(scenario.vials[0].number, 1);
    EXPECT_TRUE(scenario.vials[0].standard);
    EXPECT_EQ(scenario.vials[1].sample, "std2");
    EXPECT_TRUE(scenario.vials[1].standard);
    EXPECT_EQ(scenario.vials[2].number, 3);
    EXPECT_FALSE(scenario.vials[2].standard);
    ASSERT_EQ(scenario.compounds.size(), 4u);
    EXPECT_EQ(scenario.compounds[3].name, "SO4--");
    EXPECT_DOUBLE_EQ(scenario.compounds[3].rt, 9.30);
    EXPECT_EQ(scenario.compounds[3].levels, (std::vector<double>{3.0, 6.0}));

    EXPECT_FALSE(demoseed::ReadScenario(DemoScenario() + ".none", scenario, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(DemoSeed, SeedsOnceAndTheSequenceRunsWithPeaksInEachChromatogram)
{
    LogInRole(ROLE_ADMIN, "lab-admin");

    // The program seeds a fresh database; its second run changes nothing.
    int status = -1;
    const QString said = RunProgram(status);
    ASSERT_EQ(status, 0) << said.toStdString();
    EXPECT_TRUE(said.contains(demoseed::kInstrumentName)) << said.toStdString();
    const std::string seeded = Counts();
    EXPECT_EQ(seeded,
              "tb_Instrument=1 tb_Device=3 tb_serialconfig=3 tb_AnalyseMed=1 tb_calibrate=1 "
              "tb_calibrateCompoundInfo=4 tb_ProjectNew=1 tb_Seq=1 tb_Task=3 ");
    const QString again = RunProgram(status);
    EXPECT_EQ(status, 0) << again.toStdString();
    EXPECT_TRUE(again.isEmpty()) << again.toStdString();
    EXPECT_EQ(Counts(), seeded);

    // Seeding in this process finds every part by its name.
    ZrProjectMgr::GetInstance().Reload();
    demoseed::Scenario scenario;
    demoseed::Result result;
    std::string error;
    ASSERT_TRUE(demoseed::ReadScenario(DemoScenario(), scenario, error)) << error;
    ASSERT_TRUE(demoseed::Seed(scenario, demoseed::DemoModules(), result, error)) << error;
    EXPECT_EQ(result.made, 0);
    EXPECT_EQ(Counts(), seeded);
    EXPECT_FALSE(result.seqGuid.empty());
    EXPECT_EQ(db.Value("select group_concat(Com order by Com) from tb_serialconfig"), "11,12,13");

    // The calibration as stored: the compounds at the standards' amounts.
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->GetCalibrateData(result.calibrationGuid);
    ASSERT_NE(cal, nullptr);
    ASSERT_EQ(cal->GetCompunds().size(), 4u);
    EXPECT_EQ(cal->GetCompunds()[1]->m_name, "Cl-");
    EXPECT_NEAR(cal->GetCompunds()[1]->RetainTime, 5.10, 1e-9);
    EXPECT_EQ(cal->GetCompunds()[1]->Concents, (std::vector<double>{2.0, 4.0}));

    // The workstation starts on the demo project with the simulator's
    // demo modules on COM11-13, the process clock scaled.
    ASSERT_TRUE(sim.Start(DemoScenario(), {"--speed", "60"})) << sim.Error();
    ASSERT_TRUE(ZrTick::SetScale(60));
    std::map<int, std::string> ports;
    for (const demoseed::Module& m : demoseed::DemoModules())
        for (const ZrSimModule& s : sim.Modules())
            if (s.model == m.model)
                ports[m.com] = s.pty;
    ASSERT_EQ(ports.size(), 3u);
    SimFixture::WritePortMap(db.AppDir(), ports);
    ClearInstruments();
    ZrProjectMgr::GetInstance().Reload();
    OpenFrame();
    ASSERT_NE(ZrProjectMgr::GetInstance().GetCurProject(), nullptr);
    EXPECT_EQ(ZrProjectMgr::GetInstance().GetCurProject()->m_guid, result.projectGuid);
    instrument = ZrInstrumentMgr::GetInstance()->GetInstrumentByGuid(result.instrumentGuid);
    ASSERT_NE(instrument, nullptr);
    seq = ZrProjectMgr::GetInstance().GetSeq(result.seqGuid);
    ASSERT_NE(seq, nullptr);
    ASSERT_EQ(seq->GetTasks().size(), 3u);
    for (IC_Task* task : seq->GetTasks())
        EXPECT_EQ(task->CalibrateGuid, result.calibrationGuid) << task->m_name;

    // The sequence opens from the instrument tree.
    auto* tree = frame->GetPane(ID_PANE_INSTRUMENT)->findChild<CXTPTreeCtrl*>("1011");
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    const auto found = tree->findItems(demoseed::kSeqName, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree->scrollToItem(found[0]);
    QApplication::processEvents();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(found[0]).center());
    QApplication::processEvents();
    ASSERT_NE(frame->GetDocs()->FindSeqDoc(seq), nullptr);

    // Connected and started with the run command of the sequence window,
    // as the user starts it: the first task runs on the simulator and its
    // chromatogram gets a peak at each compound's retention time.
    ASSERT_TRUE(instrument->ConnectDevice(false));
    frame->UpdateCommandUI();
    QAction* run = frame->GetAction(1623);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->isEnabled());
    run->trigger();
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front().toStdString();
    IC_Task* first = seq->GetTasks()[0];
    std::vector<IC_Chromatogram*> chroms;
    auto firstDone = [&] {
        chroms.clear();
        IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(chroms, seq->m_guid);
        for (IC_Chromatogram* c : chroms)
            if (c->GetTaskGuid() == first->m_guid && c->IsFinished() && !c->GetPeaks().empty())
                return true;
        return false;
    };
    ASSERT_TRUE(PumpFor(120, firstDone)) << "task state " << first->State << ", chromatograms " << chroms.size();
    IC_Chromatogram* chrom = nullptr;
    for (IC_Chromatogram* c : chroms)
        if (c->GetTaskGuid() == first->m_guid)
            chrom = c;
    ASSERT_NE(chrom, nullptr);
    auto peaksAtCompounds = [&](IC_Chromatogram* c) {
        for (const demoseed::Compound& compound : scenario.compounds) {
            bool near = false;
            for (ZrPeak* p : c->GetPeaks())
                near = near || std::fabs(p->RetainTime - compound.rt) < 0.05;
            EXPECT_TRUE(near) << compound.name << " in " << c->m_name;
        }
    };
    peaksAtCompounds(chrom);

    // The rest of the sequence runs to its end as the user would leave it:
    // the second standard and the sample, each with its peaks.
    auto over = [&] {
        for (IC_Task* task : seq->GetTasks())
            if (task->State != TASK_FINISH && task->State != TASK_EXCEPTION)
                return false;
        return true;
    };
    ASSERT_TRUE(PumpFor(150, over));
    for (IC_Task* task : seq->GetTasks())
        EXPECT_EQ(task->State, TASK_FINISH) << task->m_name;
    chroms.clear();
    IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(chroms, seq->m_guid);
    ASSERT_EQ(chroms.size(), 3u);
    for (IC_Chromatogram* c : chroms) {
        EXPECT_TRUE(c->IsFinished()) << c->m_name;
        peaksAtCompounds(c);
    }
}

}  // namespace
