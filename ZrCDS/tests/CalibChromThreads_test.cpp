// Widget test: one QApplication.
// Chromatograms and calibrations shared by threads: the run-end thread
// (DoStop, DoCalibrate), the store-retry thread (SaveIntegral and the
// automatic report) and report writers against the user-interface thread's
// edits, re-integrations and deletes, many rounds each.
#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/IC_CalibrateDataMgr.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrUser/ZrUser/ZrSystemSetup.h"
#include "support/CalibTestKit.h"
#include "support/ChromTestKit.h"
#include "support/ReportTestKit.h"
#include "testing/TestDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class CalibChromThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        reportkit::EnsureApp();
        ASSERT_TRUE(root.isValid());
        project = new ZrProject();
        project->m_name = "P";
        ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
        seq = new IC_Seq(project);
        seq->m_name = "S";
        ASSERT_EQ(project->AddSeq(seq), seq);
    }

    void TearDown() override { IC_ChromatogramMgr::SetStoreRetryMs(10000); }

    // A two-peak injection the manager holds, acquired but not yet ended.
    IC_Chromatogram* Acquired(const std::string& name)
    {
        IC_Chromatogram* chrom = chromkit::MakeChrom(chromkit::Sample(5, 5, [](double t) {
            return 0.001 * t + chromkit::Gauss(t, 10, 1.5, 0.05) + chromkit::Gauss(t, 6, 3.0, 0.05);
        }), 5);
        chrom->m_name = name;
        chrom->SetIds(project->m_guid, seq->m_guid, "T");
        IC_ChromatogramMgr::GetInstance()->AppendChrom(chrom);
        return chrom;
    }

    // A stored, calculated calibration of two compounds at the chromatogram's
    // peak times.
    IC_CalibrateData* Calibration()
    {
        IC_CalibrateData* cal = IC_CalibrateDataMgr::GetInstance()->CreateCalibrateData();
        for (auto [name, rt] : {std::pair{"CmpAlpha", 1.5}, std::pair{"CmpBeta", 3.0}}) {
            ZrCompoundInfo* c = calibkit::Compound(name, rt, 2, {1, 2});
            c->AddChrom(calibkit::Entry(std::string(name) + "-1", 1, 1, {{.rt = rt, .area = 3}}));
            c->AddChrom(calibkit::Entry(std::string(name) + "-2", 2, 1, {{.rt = rt, .area = 5}}));
            cal->AddCompound(c);
        }
        EXPECT_TRUE(cal->Calc()) << cal->GetLastError();
        return cal;
    }

    std::string Count(const std::string& table, const std::string& where)
    {
        return db.Value("select count(*) from " + table + " where " + where);
    }

    TestDatabase db;
    QTemporaryDir root;
    ZrProject* project = nullptr;  // the manager's
    IC_Seq* seq = nullptr;         // the project's
};

// Waits, pumping nothing, until done() or the limit; false at the limit.
template <class Done>
bool WaitFor(Done done, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

// The run-end thread ends injections while the user-interface thread waits
// for each to show as finished: a finished chromatogram already holds the
// peaks of its integration.
TEST_F(CalibChromThreads, AFinishedChromatogramAlreadyHoldsItsPeaks)
{
    for (int round = 0; round < 20; ++round) {
        IC_Chromatogram* chrom = Acquired("F" + std::to_string(round));
        std::thread runEnd([chrom] { chrom->DoStop(); });
        ASSERT_TRUE(WaitFor([chrom] { return chrom->IsFinished(); })) << round;
        size_t seen = 0;
        {
            const ZrOrderedLocks locks = LockForReading({chrom});
            seen = chrom->GetPeaks().size();
        }
        runEnd.join();
        EXPECT_EQ(chrom->GetPeaks().size(), 2u) << round;
        EXPECT_EQ(seen, chrom->GetPeaks().size()) << "round " << round << ": finished before its peaks";
    }
}

// The store-retry thread stores kept integrations and writes their reports
// while the user-interface thread integrates the same chromatograms again
// and again: every store holds one whole peak list.
TEST_F(CalibChromThreads, TheStoreRetryStoresWholePeakListsWhileTheUserReintegrates)
{
    const std::string pdfRoot = root.path().toStdString();
    ASSERT_TRUE(ZrSystemSetup::GetInstance().SaveSystemSetup({{"bAutoPDF", "1"}, {"PDFPath", pdfRoot}}));
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    IC_ChromatogramMgr::SetStoreRetryMs(1);
    constexpr int kRounds = 15;
    for (int round = 0; round < kRounds; ++round) {
        IC_Chromatogram* chrom = Acquired("R" + std::to_string(round));
        ASSERT_TRUE(db.Exec("create trigger refuse_peaks before insert on tb_peaks for each row "
                            "signal sqlstate '45000' set message_text = 'refused by the test'"));
        chrom->DoStop();
        ASSERT_EQ(mgr->GetPendingCount(), 1u) << round;
        ASSERT_TRUE(db.Exec("drop trigger refuse_peaks"));
        // The retry thread stores it now; the user re-integrates meanwhile.
        int integrations = 0;
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (mgr->GetPendingCount() != 0 && Clock::now() < end) {
            chrom->PeakIntegral(true, true);
            ++integrations;
        }
        ASSERT_EQ(mgr->GetPendingCount(), 0u) << round;
        EXPECT_EQ(Count("tb_peaks", "ChromGuid = '" + chrom->m_guid + "'"), "2")
            << "round " << round << " after " << integrations << " integrations";
        EXPECT_EQ(Count("tb_peakShape", "ChromGuid = '" + chrom->m_guid + "'"),
                  std::to_string(chrom->GetPeakShapes().size()))
            << round;
        EXPECT_TRUE(std::filesystem::exists(pdfRoot + "/S/" + chrom->m_name + ".pdf")) << round;
    }
}

// The run-end thread quantifies against a calibration while the user
// deletes it: the calibration stays readable, and once deleted it has no
// stored results and takes no more.
TEST_F(CalibChromThreads, ADeletedCalibrationStaysReadableAndStoresNoMoreResults)
{
    IC_CalibrateDataMgr* mgr = IC_CalibrateDataMgr::GetInstance();
    for (int round = 0; round < 20; ++round) {
        IC_CalibrateData* cal = Calibration();
        ASSERT_GE(cal->m_id, 0);
        IC_Chromatogram* chrom = reportkit::TwoPeakChrom("Q" + std::to_string(round));
        chrom->SetCalibrateGuid(cal->m_guid);
        IC_ChromatogramMgr::GetInstance()->AppendChrom(chrom);
        std::atomic<bool> stop{false};
        std::atomic<int> quantified{0};
        std::thread runEnd([&] {
            while (!stop) {
                chrom->DoCalibrate(true);
                ++quantified;
            }
        });
        ASSERT_TRUE(WaitFor([&] { return quantified > 2; }));
        ASSERT_TRUE(mgr->DeleteCalibrateData(cal)) << round;
        const int atDelete = quantified;
        ASSERT_TRUE(WaitFor([&] { return quantified > atDelete + 2; }));
        stop = true;
        runEnd.join();
        EXPECT_EQ(mgr->GetCalibrateData(cal->m_guid), nullptr);
        EXPECT_TRUE(cal->IsDeleted());
        EXPECT_EQ(cal->CopyCompounds().size(), 2u);
        EXPECT_EQ(Count("tb_calibratechromUnknow", "CalibrateGuid = '" + cal->m_guid + "'"), "0")
            << "round " << round << ": results stored after the delete";
        EXPECT_EQ(Count("tb_calibrate", "Guid = '" + cal->m_guid + "'"), "0") << round;
        // Stored again, it would come back with the next start.
        EXPECT_FALSE(cal->Save());
    }
}

// Report writers read a calibration's compounds while the editor's Done
// replaces them and the run-end thread quantifies: every report lists every
// compound.
TEST_F(CalibChromThreads, ReportsListEveryCompoundWhileTheEditorReplacesThem)
{
    IC_CalibrateData* cal = Calibration();
    IC_Chromatogram* chrom = reportkit::TwoPeakChrom("Rep");
    chrom->SetIds(project->m_guid, seq->m_guid, "T");
    chrom->SetCalibrateGuid(cal->m_guid);
    IC_ChromatogramMgr::GetInstance()->AppendChrom(chrom);
    chrom->DoCalibrate(true);
    ZrPrintTemplate* t = ZrPrintTemplateMgr::GetInstance().GetDefaultTemplate();
    ASSERT_NE(t, nullptr);

    std::atomic<bool> stop{false};
    std::thread runEnd([&] {
        while (!stop)
            chrom->DoCalibrate(false);
    });
    constexpr int kReports = 12;
    std::vector<std::string> texts(kReports);
    std::atomic<int> written{0};
    std::thread writer([&] {
        for (int i = 0; i < kReports; ++i) {
            const std::string folder = root.path().toStdString() + "/r" + std::to_string(i);
            std::filesystem::create_directories(folder);
            std::vector<IC_Chromatogram*> list{chrom};
            std::string errors;
            std::vector<std::string> files;
            if (ZrPrintPdf::DoPrintPdfChromsToFolder(t, list, folder, errors, &files) && !files.empty())
                texts[i] = reportkit::PdfText(files.front());
            ++written;
        }
    });
    int replaced = 0;
    while (written < kReports) {
        // What the editor's Done does with its edited copies.
        std::vector<ZrCompoundInfo*> edited;
        for (ZrCompoundInfo* c : cal->CopyCompounds()) {
            auto* copy = new ZrCompoundInfo;
            copy->CopyFrom(c);
            edited.push_back(copy);
        }
        cal->ReplaceCompounds(edited);
        for (ZrCompoundInfo* c : edited)
            delete c;
        ++replaced;
    }
    writer.join();
    stop = true;
    runEnd.join();
    EXPECT_GT(replaced, 0);
    ASSERT_EQ(cal->CopyCompounds().size(), 2u);
    for (int i = 0; i < kReports; ++i) {
        EXPECT_NE(texts[i].find("CmpAlpha"), std::string::npos) << i << ":\n" << texts[i];
        EXPECT_NE(texts[i].find("CmpBeta"), std::string::npos) << i;
    }
}
