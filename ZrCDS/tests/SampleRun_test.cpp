// Widget test: one QApplication.
// The road of one sample run, end to end and headless: a logged-in user, an
// instrument (VQ7, ASK3 and an external eluent generator) loaded from the
// store, a sequence of two standards at two levels and one sample run on the
// simulator with the process clock scaled; then what the run left behind:
// run states, messages, stored chromatograms with their check code, raw
// points and peaks, the calibration, the sample's concentrations, the
// automatic PDF reports and the audit trail.
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Instrument/ZrInstrumentMessages.h"
#include "ZrCDS/Instrument/ZrInstrumentMgr.h"
#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/IC_Task.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrCDS/ZrChromatogram/ZrPeakResult.h"
#include "ZrCDS/ZrDBTool/ZrDBTool.h"
#include "ZrDevicePlus/SubDevice/ZrMethod.h"
#include "ZrDevicePlus/ZrDevice.h"
#include "ZrTool/ZrTool/CValueNode.h"
#include "ZrTool/ZrTool/ZrTool.h"
#include "ZrTool/platform/ZrTick.h"
#include "ZrUser/DBTool/ZrUserDBTool.h"
#include "ZrUser/ZrUser/ZrAuditTrailMgr.h"
#include "ZrUser/ZrUser/ZrSystemSetup.h"
#include "ZrUser/ZrUser/ZrUserInfoMgr.h"
#include "support/CalibTestKit.h"
#include "support/ChromTestKit.h"
#include "support/ReportTestKit.h"
#include "support/SampleRunFixture.h"
#include "support/SampleRunKit.h"
#include "testing/kit/WaitFor.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace {

constexpr double kSpeed = 60;
constexpr int kRunMinutes = 2;

struct Compound {
    const char* name;
    double rt;  // minutes
    double std1, std2, sample;
};

// The compounds and samples of the scenario "sample-run.json".
const Compound kCompounds[] = {
    {"F-", 0.40, 1.0, 3.0, 1.7},
    {"Cl-", 0.90, 2.0, 6.0, 4.1},
    {"SO4--", 1.50, 3.0, 9.0, 5.2},
};

std::string ScenarioPath()
{
    return TestDatabase::SourceDir() + "/tools/zrsim/scenarios/sample-run.json";
}

double Amount(const Compound& c, int vial)
{
    return vial == 1 ? c.std1 : vial == 2 ? c.std2 : c.sample;
}

class SampleRun : public SampleRunFixture {
protected:
    void SetUp() override
    {
        SampleRunFixture::SetUp();
        ASSERT_TRUE(pdfRoot.isValid());
    }

    void LogIn()
    {
        ZrUserInfo user;
        user.m_userName = "analyst";
        user.m_name = "Analyst";
        user.m_pwd = "run-pass-1";
        user.m_roleType = ROLE_ADMIN;
        ASSERT_TRUE(ZrUserDBTool::GetInstance().AddUser(&user));
        ASSERT_TRUE(ZrUserInfoMgr::GetInstance()->LogIn("analyst", "run-pass-1"));
    }

    // The instrument as the instrument dialog stores it, then loaded back
    // by the instrument manager as the workstation does at start.
    void StoreAndLoadInstrument()
    {
        StartSimFile(ScenarioPath(), {"--speed", "60"});
        ASSERT_TRUE(ZrTick::SetScale(kSpeed));
        mainWnd = std::make_unique<ZrQueueWindow>();
        std::string error;
        instrument_ = runkit::StoreAndLoadInstrument(Process(), {"vq", "as", "eg"}, mainWnd->GetHwnd(), methodGuid, error);
        ASSERT_NE(instrument_, nullptr) << error;
        method_ = instrument_->GetMed(methodGuid);
        ASSERT_NE(method_, nullptr);
    }

    IC_Task* AddTask(const std::string& name, int vial, int type, int loops, bool checked)
    {
        auto* task = new IC_Task(seq);
        task->m_name = name;
        task->SampleID = "ID-" + name;
        task->VialNum = vial;
        task->SampleType = type;
        task->LoopCount = loops;
        task->InjectTime = kRunMinutes;
        task->InjectVol = 25;
        task->bCheck = checked;
        task->SetMed(method_);
        EXPECT_TRUE(seq->AddTask(task));
        return task;
    }

    // Waits for the n-th WM_SEQ_FINISH, keeping the simulator's frames.
    bool WaitSeqFinish(size_t n)
    {
        return WaitFor(
            [&] {
                KeepFrames();
                return Posted(WM_SEQ_FINISH).size() >= n || !Posted(WM_TASK_EXCEPTION).empty();
            },
            300);
    }

    // The failures posted so far with every trail entry, for a message.
    std::string Failures()
    {
        std::string out;
        for (LPARAM code : Posted(WM_TASK_EXCEPTION))
            out += "code " + std::to_string(code) + "\n";
        for (ZrAuditTrail* entry : ZrAuditTrailMgr::GetInstance()->GetTrails())
            out += entry->Content + "\n";
        return out;
    }

    void KeepFrames()
    {
        for (ZrSimFrame& f : Frames("vq", lastFrame)) {
            lastFrame = f.seq;
            frames.push_back(std::move(f));
        }
    }

    // The task's audit-trail texts, in order.
    static std::vector<std::string> TaskTrail(const std::string& taskGuid)
    {
        std::vector<std::string> out;
        for (ZrAuditTrail* entry : ZrAuditTrailMgr::GetInstance()->GetTrails())
            if (entry->ClassGuid == taskGuid && entry->Type == 2)
                out.push_back(entry->Content);
        return out;
    }

    static std::string PeakTimes(IC_Chromatogram* chrom)
    {
        std::string out;
        for (ZrPeak* p : chrom->GetPeaks())
            out += std::to_string(p->RetainTime) + "/" + std::to_string(p->Area) + " ";
        return out;
    }

    // The peak nearest to the time, or null.
    static ZrPeak* PeakAt(IC_Chromatogram* chrom, double rt)
    {
        ZrPeak* best = nullptr;
        for (ZrPeak* p : chrom->GetPeaks())
            if (best == nullptr || std::fabs(p->RetainTime - rt) < std::fabs(best->RetainTime - rt))
                best = p;
        return best;
    }

    QTemporaryDir pdfRoot;
    ZrMethod_Analyse* method_ = nullptr;
    std::string methodGuid;
    std::vector<ZrSimFrame> frames;
    uint64_t lastFrame = 0;
};

}  // namespace

TEST_F(SampleRun, StandardsCalibrationAndSampleFromInjectionToReport)
{
    LogIn();
    const std::string pdfFolder = pdfRoot.path().toStdString();
    ASSERT_TRUE(ZrSystemSetup::GetInstance().SaveSystemSetup({{"bAutoPDF", "1"}, {"PDFPath", pdfFolder}}));
    StoreAndLoadInstrument();

    auto* project = new ZrProject();
    project->m_name = "水质";
    ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
    seq = new IC_Seq(project);
    seq->m_name = "批次/1";
    seq->InstrumentGuid = instrument_->m_guid;
    ASSERT_EQ(project->AddSeq(seq), seq);

    // The sample waits (unchecked) until the standards are calibrated.
    IC_Task* std1 = AddTask("标样1", 1, SAMPLE_STD, 1, true);
    IC_Task* std2 = AddTask("标样2", 2, SAMPLE_STD, 2, true);
    IC_Task* sample = AddTask("水样", 3, SAMPLE_UNKNOWN, 1, false);

    ASSERT_TRUE(instrument_->StartSeq(seq));
    ASSERT_TRUE(WaitSeqFinish(1));
    ASSERT_TRUE(Posted(WM_TASK_EXCEPTION).empty()) << Failures();
    EXPECT_EQ(std1->GetState(), TASK_FINISH);
    EXPECT_EQ(std2->GetState(), TASK_FINISH);
    EXPECT_EQ(sample->GetState(), TASK_WAIT);

    std::vector<IC_Chromatogram*> standards;
    IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(standards, seq->m_guid);
    std::reverse(standards.begin(), standards.end());
    ASSERT_EQ(standards.size(), 3u);

    // The calibration of the standards, as the calibration window builds it
    // (asking nothing when every compound is found).
    calibkit::Messages boxes;
    IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
    cal->m_name = "阴离子标准";
    for (const Compound& c : kCompounds) {
        auto* compound = new ZrCompoundInfo;
        compound->m_name = c.name;
        compound->RetainTime = c.rt;
        compound->SetLevelCount(2);
        compound->Concents = {c.std1, c.std2};
        for (IC_Chromatogram* chrom : standards) {
            const int level = chrom->GetTaskGuid() == std1->m_guid ? 1 : 2;
            IC_CalibrateData_Chrom* entry = compound->CreateCalibrateChrom(chrom, level);
            ASSERT_NE(entry, nullptr) << c.name << " in " << chrom->m_name << ": " << PeakTimes(chrom) << Failures();
            compound->AddChrom(entry);
        }
        cal->AddCompound(compound);
    }
    ASSERT_TRUE(cal->Calc()) << cal->GetLastError();
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    for (ZrCompoundInfo* compound : cal->GetCompunds())
        EXPECT_GT(compound->r, 0.999) << compound->m_name;
    ASSERT_TRUE(cal->Save());

    ASSERT_TRUE(sample->UpdateCalibrateGuid(cal->m_guid));
    sample->bCheck = true;
    ASSERT_TRUE(sample->Update_Sql(0));
    ASSERT_TRUE(instrument_->StartSeq(seq));
    ASSERT_TRUE(WaitSeqFinish(2));
    ASSERT_TRUE(Posted(WM_TASK_EXCEPTION).empty()) << Failures();
    KeepFrames();
    EXPECT_EQ(sample->GetState(), TASK_FINISH);
    // The sequence is marked finished just after its end is posted.
    EXPECT_TRUE(WaitFor([&] { return seq->GetState() == IC_Seq::SEQ_FINISHED; })) << seq->GetState();
    EXPECT_EQ(Posted(WM_TASK_START).size(), 3u);

    // Run states: every state of every injection, in order, once.
    for (IC_Task* task : {std1, std2, sample}) {
        const auto trail = TaskTrail(task->m_guid);
        const auto expected = runkit::FinishedTrail(task->LoopCount);
        ASSERT_EQ(trail.size(), expected.size()) << task->m_name;
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NE(trail[i].find(expected[i]), std::string::npos) << task->m_name << " " << i << ": " << trail[i];
        // The stored records of the trail, in the same order.
        const auto rows = db.Rows("select Content from tb_useroperate where ClassGuid = '" + task->m_guid +
                                  "' order by ID");
        ASSERT_EQ(rows.size(), trail.size()) << task->m_name;
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i][0], trail[i]);
    }

    std::vector<IC_Chromatogram*> chroms;
    IC_ChromatogramMgr::GetInstance()->GetChromsBySeq(chroms, seq->m_guid);
    std::reverse(chroms.begin(), chroms.end());
    ASSERT_EQ(chroms.size(), 4u);
    const auto simRuns = runkit::SimRunPoints(frames);
    ASSERT_EQ(simRuns.size(), chroms.size());

    std::map<std::string, double> areaPerAmount;
    for (size_t run = 0; run < chroms.size(); ++run) {
        IC_Chromatogram* chrom = chroms[run];
        SCOPED_TRACE(chrom->m_name);
        const int vial = std::stoi(chrom->GetPos());
        const double point = 1.0 / (chrom->GetHZ() * 60.0);

        // Peaks at the compounds' retention times, areas in proportion to
        // the injected amounts.
        ASSERT_EQ(chrom->GetPeaks().size(), std::size(kCompounds)) << PeakTimes(chrom);
        for (const Compound& c : kCompounds) {
            ZrPeak* peak = PeakAt(chrom, c.rt);
            ASSERT_NE(peak, nullptr);
            EXPECT_LE(std::fabs(peak->RetainTime - c.rt), point) << c.name;
            const double perAmount = peak->Area / Amount(c, vial);
            auto [it, first] = areaPerAmount.emplace(c.name, perAmount);
            if (!first) {
                EXPECT_NEAR(perAmount / it->second, 1.0, 0.01) << c.name;
            }
        }

        // The stored row loads with a valid check code; its raw points are
        // the simulator's, point for point; its method copy came along.
        auto stored = chromkit::LoadStored(chrom->m_guid);
        ASSERT_NE(stored, nullptr);
        EXPECT_FALSE(stored->IsFalsified());
        EXPECT_TRUE(stored->IsFinished());
        EXPECT_TRUE(stored->IsIntegral());
        ASSERT_TRUE(stored->InitData());
        CValueNode* node = stored->GetDetectorNode();
        ASSERT_NE(node, nullptr);
        std::vector<ZrValueSmart> values;
        ASSERT_TRUE(stored->CopyNodeValues(node, values));
        ASSERT_EQ(values.size(), static_cast<size_t>(kRunMinutes * 60 * chrom->GetHZ()));
        // The simulator's buffer runs on until the acquisition stops; the
        // run keeps its first run time x rate points.
        ASSERT_GE(simRuns[run].size(), values.size());
        size_t differ = 0;
        for (size_t i = 0; i < values.size(); ++i)
            differ += values[i].type != CValueSmart::Type_Double || values[i].value.doubleValue != simRuns[run][i];
        EXPECT_EQ(differ, 0u);
        EXPECT_EQ(stored->GetPeaks().size(), chrom->GetPeaks().size());
        ASSERT_NE(stored->GetAnalyseMed(), nullptr);
        EXPECT_EQ(stored->GetAnalyseMed()->m_guid, methodGuid);
        EXPECT_EQ(stored->GetAnalyseMed()->GetCount(), method_->GetCount());

        // The automatic report names the chromatogram and holds its peaks.
        std::string seqFolder = seq->m_name;
        ZrPrintPdf::LegitimateFileName(seqFolder);
        std::string file = chrom->m_name;
        ZrPrintPdf::LegitimateFileName(file);
        const std::string pdf = pdfFolder + "/" + seqFolder + "/" + file + ".pdf";
        ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
        const std::string text = reportkit::PdfText(pdf);
        EXPECT_NE(text.find(chrom->m_name), std::string::npos) << text;
        EXPECT_NE(text.find("结果表"), std::string::npos);
        for (ZrPeak* peak : chrom->GetPeaks()) {
            ZrPeakResult result;
            result.SetPeak(peak);
            const std::string rt = ZrTool::WideToUTF8(result.GetValueText(L"retentiontime").c_str());
            EXPECT_NE(text.find(rt), std::string::npos) << rt << "\n" << text;
        }
        if (vial == 3) {
            for (const Compound& c : kCompounds)
                EXPECT_NE(text.find(c.name), std::string::npos) << c.name;
        }
    }

    // The sample, quantified at the end of its run against its task's
    // calibration: the scenario's concentrations within 2 %.
    IC_Chromatogram* sampleChrom = chroms.back();
    EXPECT_EQ(sampleChrom->GetCalibrateGuid(), cal->m_guid);
    for (const Compound& c : kCompounds) {
        IC_CalibrateData_Chrom_Peak* found = cal->GetCalibrateChromPeakByName(sampleChrom->m_guid, c.name);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_NEAR(found->Y / c.sample, 1.0, 0.02) << c.name << " " << found->Y;
    }
    // Its results were stored with the calibration.
    EXPECT_EQ(db.Value("select group_concat(distinct ChromGuid) from tb_calibratechromUnknow where CalibrateGuid = '" +
                       cal->m_guid + "'"),
              sampleChrom->m_guid);

    // Choosing the calibration again with reprocessing quantifies the task's
    // chromatogram anew and stores the results.
    ASSERT_TRUE(db.Exec("delete from tb_calibratechrompeakUnknow"));
    ASSERT_TRUE(db.Exec("delete from tb_calibratechromUnknow"));
    ASSERT_TRUE(sample->UpdateCalibrateGuid(cal->m_guid, true));
    EXPECT_EQ(db.Value("select group_concat(distinct ChromGuid) from tb_calibratechromUnknow"), sampleChrom->m_guid);
    EXPECT_EQ(db.Value("select CalibrateGuid from tb_Task where Guid = '" + sample->m_guid + "'"), cal->m_guid);
}
