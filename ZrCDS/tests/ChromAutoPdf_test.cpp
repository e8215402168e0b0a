// Widget test: one QApplication.
// The automatic PDF report at the end of a run: where it goes, names that
// cannot leave the report folder, reports of one name that never replace
// each other, and the settings and folders that keep it from being written.
#include "ZrCDS/Project/IC_Seq.h"
#include "ZrCDS/Project/ZrProject.h"
#include "ZrCDS/Project/ZrProjectMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrUser/ZrUser/ZrSystemSetup.h"
#include "support/ChromTestKit.h"
#include "support/ReportTestKit.h"
#include "testing/TestDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

class ChromAutoPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        reportkit::EnsureApp();
        ASSERT_TRUE(root.isValid());
        project = new ZrProject();
        project->m_name = "P";
        ASSERT_TRUE(ZrProjectMgr::GetInstance().AddProject(project));
    }

    IC_Seq* Seq(const std::string& name)
    {
        auto* seq = new IC_Seq(project);
        seq->m_name = name;
        EXPECT_EQ(project->AddSeq(seq), seq);
        return seq;
    }

    std::unique_ptr<IC_Chromatogram> Chrom(const std::string& name, IC_Seq* seq)
    {
        std::unique_ptr<IC_Chromatogram> chrom(reportkit::TwoPeakChrom(name));
        chrom->SetIds(project->m_guid, seq ? seq->m_guid : "NO-SUCH-SEQ", "T");
        return chrom;
    }

    // A one-peak chromatogram the manager holds, as a run leaves it.
    IC_Chromatogram* Listed(const std::string& name, IC_Seq* seq)
    {
        IC_Chromatogram* chrom = chromkit::MakeChrom(
            chromkit::Sample(5, 5, [](double t) { return 0.001 * t + chromkit::Gauss(t, 10, 1.5, 0.05); }), 5);
        chrom->m_name = name;
        chrom->SetIds(project->m_guid, seq->m_guid, "T");
        IC_ChromatogramMgr::GetInstance()->AppendChrom(chrom);
        return chrom;
    }

    void Settings(bool on, const std::string& folder)
    {
        ASSERT_TRUE(ZrSystemSetup::GetInstance().SaveSystemSetup({{"bAutoPDF", on ? "1" : "0"}, {"PDFPath", folder}}));
    }

    TestDatabase db;
    QTemporaryDir root;
    ZrProject* project = nullptr;  // the manager's
};

}  // namespace

TEST_F(ChromAutoPdf, ReportsGoIntoTheSequenceFolderAndNeverLeaveTheRoot)
{
    const std::string pdfRoot = root.path().toStdString();
    Settings(true, pdfRoot);
    struct Case {
        const char* seq;
        const char* chrom;
        const char* file;  // under the root
    };
    const Case cases[] = {
        {"Seq/1", "C1", "Seq_1/C1.pdf"},
        {"..", "C2", "_/C2.pdf"},
        {"a:b", "../x", "a_b/.._x.pdf"},
    };
    for (const Case& c : cases) {
        auto chrom = Chrom(c.chrom, Seq(c.seq));
        const std::string written = chrom->AutoExportPDF();
        EXPECT_EQ(written, pdfRoot + "/" + c.file) << c.seq;
        ASSERT_TRUE(std::filesystem::exists(pdfRoot + "/" + c.file)) << c.file;
        EXPECT_NE(reportkit::PdfText(written).find(c.chrom), std::string::npos) << c.file;
    }
    // Nothing was written outside the root.
    EXPECT_FALSE(std::filesystem::exists(root.path().toStdString() + "/../C2.pdf"));
}

TEST_F(ChromAutoPdf, ASecondReportOfOneNameKeepsTheFirst)
{
    const std::string pdfRoot = root.path().toStdString();
    Settings(true, pdfRoot);
    IC_Seq* seq = Seq("S");
    auto first = Chrom("Same", seq);
    auto second = Chrom("Same", seq);
    EXPECT_EQ(first->AutoExportPDF(), pdfRoot + "/S/Same.pdf");
    EXPECT_EQ(second->AutoExportPDF(), pdfRoot + "/S/Same (2).pdf");
    EXPECT_TRUE(std::filesystem::exists(pdfRoot + "/S/Same.pdf"));
}

TEST_F(ChromAutoPdf, NothingIsWrittenWithoutSettingFolderOrSequence)
{
    const std::string pdfRoot = root.path().toStdString();
    IC_Seq* seq = Seq("S");
    Settings(false, pdfRoot);
    EXPECT_EQ(Chrom("Off", seq)->AutoExportPDF(), "");
    Settings(true, pdfRoot + "/missing");
    EXPECT_EQ(Chrom("NoFolder", seq)->AutoExportPDF(), "");
    EXPECT_FALSE(std::filesystem::exists(pdfRoot + "/missing"));
    Settings(true, pdfRoot);
    EXPECT_EQ(Chrom("NoSeq", nullptr)->AutoExportPDF(), "");
    EXPECT_TRUE(std::filesystem::is_empty(pdfRoot));
}

// A run whose end the database refused: the report waits until the
// chromatogram is stored, and is written once.
TEST_F(ChromAutoPdf, TheReportOfAChromatogramStoredLaterFollowsItsStoreOnce)
{
    const std::string pdfRoot = root.path().toStdString();
    Settings(true, pdfRoot);
    IC_Seq* seq = Seq("S");
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    IC_Chromatogram* chrom = Listed("Late", seq);

    ASSERT_TRUE(db.Exec("create trigger refuse_chromdatas before insert on tb_chromdatas for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    chrom->DoStop();
    EXPECT_EQ(mgr->GetPendingCount(), 1u);
    EXPECT_FALSE(std::filesystem::exists(pdfRoot + "/S"));
    ASSERT_TRUE(db.Exec("drop trigger refuse_chromdatas"));

    EXPECT_TRUE(mgr->StorePending());
    EXPECT_TRUE(mgr->StorePending());
    EXPECT_TRUE(std::filesystem::exists(pdfRoot + "/S/Late.pdf"));
    EXPECT_FALSE(std::filesystem::exists(pdfRoot + "/S/Late (2).pdf"));
}

// The series stored but the peaks refused: no report of peaks the database
// does not hold; the integration and the report follow on the retry, once.
TEST_F(ChromAutoPdf, ARefusedIntegrationStoreHoldsTheReportUntilItIsStored)
{
    const std::string pdfRoot = root.path().toStdString();
    Settings(true, pdfRoot);
    IC_Seq* seq = Seq("S");
    IC_ChromatogramMgr* mgr = IC_ChromatogramMgr::GetInstance();
    IC_Chromatogram* chrom = Listed("PeaksLate", seq);

    ASSERT_TRUE(db.Exec("create trigger refuse_peaks before insert on tb_peaks for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    chrom->DoStop();
    ASSERT_FALSE(chrom->GetPeaks().empty());
    EXPECT_FALSE(chrom->SaveIntegral());
    EXPECT_EQ(mgr->GetPendingCount(), 1u);
    EXPECT_FALSE(std::filesystem::exists(pdfRoot + "/S"));
    EXPECT_FALSE(mgr->StorePending());
    EXPECT_EQ(mgr->GetPendingCount(), 1u);
    ASSERT_TRUE(db.Exec("drop trigger refuse_peaks"));

    EXPECT_TRUE(mgr->StorePending());
    EXPECT_EQ(mgr->GetPendingCount(), 0u);
    EXPECT_EQ(db.Value("select count(*) from tb_peaks where ChromGuid = '" + chrom->m_guid + "'"),
              std::to_string(chrom->GetPeaks().size()));
    EXPECT_TRUE(std::filesystem::exists(pdfRoot + "/S/PeaksLate.pdf"));
    EXPECT_FALSE(std::filesystem::exists(pdfRoot + "/S/PeaksLate (2).pdf"));
}

// Nobody acts here: a print template the chromatogram's row refused is
// logged and the export answers failure; the chromatogram keeps the
// template its row holds. With the row taking it, the export answers its file.
TEST_F(ChromAutoPdf, ATemplateTheRowRefusedMakesTheExportFail)
{
    const std::string pdfRoot = root.path().toStdString();
    Settings(true, pdfRoot);
    auto chrom = Chrom("Refused", Seq("S"));
    const std::string held = "select PrintTemplateGuid from tb_chromatogram where Guid = '" + chrom->m_guid + "'";
    ASSERT_TRUE(db.Exec("create trigger refuse_template before update on tb_chromatogram for each row "
                        "signal sqlstate '45000' set message_text = 'refused by the test'"));
    EXPECT_EQ(chrom->AutoExportPDF(), "");
    ASSERT_TRUE(db.Exec("drop trigger refuse_template"));
    EXPECT_EQ(chrom->GetPrintTemplateGuid(), db.Value(held));
    const std::string written = chrom->AutoExportPDF();
    EXPECT_FALSE(written.empty());
    EXPECT_TRUE(std::filesystem::exists(written));
    EXPECT_EQ(db.Value(held), chrom->GetPrintTemplateGuid());
    EXPECT_FALSE(chrom->GetPrintTemplateGuid().empty());
}
