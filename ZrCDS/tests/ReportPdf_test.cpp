// Chromatogram reports written as real PDFs and read back with pdftotext.
#include "support/ChromTestKit.h"
#include "support/ReportTestKit.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/Report/ZrPrintChrom.h"
#include "ZrCDS/Report/ZrPrintChromPicture.h"
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintPdfItem.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using reportkit::After;
using reportkit::PdfPages;
using reportkit::PdfText;

namespace {

class ReportPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.Ok()) << db.Error();
        reportkit::EnsureApp();
        ZrPrintTemplateMgr::GetInstance().Reload();
        chrom.reset(reportkit::TwoPeakChrom("谱图A"));
        ASSERT_EQ(chrom->GetPeaks().size(), 2u);
        chrom->UpdateSampleID("S-001");
        chrom->UpdateSampleName("样品一");
        tmpl.m_name = "t";
        ZrPrintTemplateItem_Header* h = tmpl.GetHeader();
        h->CorpInfos[0] = "Orvel Lab Ltd";
        h->CorpInfos[1] = "www.orvel.example";
    }

    std::string Out(const std::string& name) const
    {
        return dir.path().toStdString() + "/" + name;
    }

    TestDatabase db;
    QTemporaryDir dir;
    std::unique_ptr<IC_Chromatogram> chrom;
    ZrPrintTempalteSingle tmpl;
};

}  // namespace

TEST_F(ReportPdf, SingleReportHoldsTheSectionsInOrderWithPageFooters)
{
    tmpl.Result = 0x7;  // result table, noise and drift, signal-to-noise
    ASSERT_TRUE(ZrPrintChromPicture::ToImage2(chrom.get(), &tmpl, -1, -1));
    ZrPrintChromSingle report(chrom.get());
    report.UpdateTemplate(&tmpl);
    const std::string pdf = Out("single.pdf");
    ASSERT_TRUE(report.CreatePdf(pdf));
    const std::string text = PdfText(pdf);
    ASSERT_FALSE(text.empty());
    // Header, company lines, file and sample information, result table
    // with the default columns, noise and drift, SNR, then the footer.
    size_t at = After(text, "谱图A", 0);
    for (const char* next : {"Orvel Lab Ltd", "www.orvel.example", "积分参数", "开始采集时间",
                             "样品ID：S-001", "样品名称：样品一", "结果表", "化合物名称",
                             "保留时间[min]", "峰高[μS/cm]", "噪声：", "信噪比", "最小检测浓度",
                             "页 / 共"}) {
        const size_t found = After(text, next, at);
        EXPECT_NE(found, std::string::npos) << next << "\n" << text;
        if (found != std::string::npos)
            at = found;
    }
    // Retention times of both peaks in the result table.
    EXPECT_NE(text.find("1.5"), std::string::npos);
    EXPECT_NE(text.find("3.0"), std::string::npos);
    // Without calibration the concentration and its detection limit are
    // unknown: shown as "--", never "inf" or "nan".
    EXPECT_EQ(text.find("inf"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
}

TEST_F(ReportPdf, CustomFooterLinesAndHeaderTitleChoices)
{
    ZrPrintTemplateItem_Header* h = tmpl.GetHeader();
    h->FooterMode = 1;
    h->FooterCount = 2;
    h->FooterInfos = {"FOOT-ONE", "FOOT-TWO", "FOOT-THREE"};
    h->bUseChromName = 2;
    h->bTime = true;
    ZrPrintChromPicture::ToImage2(chrom.get(), &tmpl, -1, -1);
    ZrPrintChromSingle report(chrom.get());
    report.UpdateTemplate(&tmpl);
    const std::string pdf = Out("footer.pdf");
    ASSERT_TRUE(report.CreatePdf(pdf));
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("FOOT-ONE"), std::string::npos);
    EXPECT_NE(text.find("FOOT-TWO"), std::string::npos);
    EXPECT_EQ(text.find("FOOT-THREE"), std::string::npos);
    EXPECT_EQ(text.find("第1页"), std::string::npos);
    EXPECT_NE(text.find("打印时间："), std::string::npos);
    EXPECT_NE(text.find("S-001"), std::string::npos);
}

TEST_F(ReportPdf, TemplateLineFontCarriesItsWeight)
{
    const ZrPdfFont f = ZrPrintPdf::ToPdfFont({-12, 700, 134, "宋体"});
    EXPECT_EQ(f.m_size, 12);
    EXPECT_EQ(f.m_style, 700 << ZrPdfFont::kStyleWeightShift);
    EXPECT_EQ(f.m_fontName, "SimSun");
}

TEST_F(ReportPdf, SectionsOffGiveHeaderOnly)
{
    tmpl.Method = tmpl.Chrom = tmpl.Result = tmpl.SST = tmpl.Calibrate = 0;
    ZrPrintChromSingle report(chrom.get());
    report.UpdateTemplate(&tmpl);
    const std::string pdf = Out("header.pdf");
    ASSERT_TRUE(report.CreatePdf(pdf));
    EXPECT_TRUE(report.GetItems().empty());
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Orvel Lab Ltd"), std::string::npos);
    EXPECT_EQ(text.find("结果表"), std::string::npos);
    EXPECT_EQ(PdfPages(pdf), 1);
}

TEST_F(ReportPdf, UnknownTemplateGuidUsesTheDefaultTemplate)
{
    chrom->SetPrintTemplateGuid("not a template");
    ZrPrintChromSingle report(chrom.get());
    EXPECT_EQ(report.GetTemplate(), ZrPrintTemplateMgr::GetInstance().GetDefaultTemplate());
}

TEST_F(ReportPdf, MultiReportStartsEachChromatogramOnANewPageWithItsHeader)
{
    std::unique_ptr<IC_Chromatogram> b(reportkit::TwoPeakChrom("谱图B"));
    std::unique_ptr<IC_Chromatogram> c(reportkit::TwoPeakChrom("谱图C"));
    std::vector<IC_Chromatogram*> list{chrom.get(), b.get(), c.get()};
    for (IC_Chromatogram* x : list)
        ZrPrintChromPicture::ToImage2(x, &tmpl, -1, -1);
    ZrPrintChromMulti report(list);
    report.UpdateTemplate(&tmpl);
    const std::string pdf = Out("multi.pdf");
    ASSERT_TRUE(report.CreatePdf(pdf));
    const int pages = PdfPages(pdf);
    ASSERT_GE(pages, 3);
    int newPages = 0;
    for (const ZrPrintPdfItem* item : report.GetItems())
        newPages += dynamic_cast<const ZrPrintPdfItem_NewPage*>(item) != nullptr;
    EXPECT_EQ(newPages, 2);
    const std::string text = PdfText(pdf);
    const size_t a = text.find("谱图A"), bb = text.find("谱图B"), cc = text.find("谱图C");
    ASSERT_NE(cc, std::string::npos);
    EXPECT_LT(a, bb);
    EXPECT_LT(bb, cc);
    // Every page ends with its own footer.
    EXPECT_NE(text.find("第" + std::to_string(pages) + "页 / 共" + std::to_string(pages) + "页"),
              std::string::npos);
}

TEST_F(ReportPdf, PictureReportPlacesPicturesPerPage)
{
    std::vector<std::unique_ptr<IC_Chromatogram>> owned;
    std::vector<IC_Chromatogram*> list;
    for (int i = 0; i < 5; ++i) {
        owned.emplace_back(reportkit::TwoPeakChrom("P" + std::to_string(i)));
        list.push_back(owned.back().get());
    }
    std::string error;
    const std::string pdf = Out("images.pdf");
    ASSERT_TRUE(ZrPrintPdf::DoPrintPdfChromImagesToFile(&tmpl, list, 2, pdf, false, error)) << error;
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChromImagesToFile(&tmpl, list, 0, Out("x.pdf"), false, error));
    EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChromImagesToFile(nullptr, list, 2, Out("x.pdf"), false, error));
    EXPECT_FALSE(std::filesystem::exists(Out("x.pdf")));
    // An existing file is not replaced unless asked.
    EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChromImagesToFile(&tmpl, list, 5, pdf, false, error));
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_TRUE(ZrPrintPdf::DoPrintPdfChromImagesToFile(&tmpl, list, 5, pdf, true, error));
    EXPECT_EQ(PdfPages(pdf), 1);
}

TEST_F(ReportPdf, FolderExportNamesFilesSafelyAndNeverOverwrites)
{
    std::unique_ptr<IC_Chromatogram> b(reportkit::TwoPeakChrom("a/b:c*d?"));
    std::unique_ptr<IC_Chromatogram> same(reportkit::TwoPeakChrom("谱图A"));
    std::vector<IC_Chromatogram*> list{chrom.get(), b.get(), same.get()};
    std::string errors;
    std::vector<std::string> written;
    ASSERT_TRUE(ZrPrintPdf::DoPrintPdfChromsToFolder(&tmpl, list, dir.path().toStdString(),
                                                     errors, &written))
        << errors;
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0], Out("谱图A.pdf"));
    EXPECT_EQ(written[1], Out("a_b_c_d_.pdf"));
    EXPECT_EQ(written[2], Out("谱图A (2).pdf"));
    for (const std::string& f : written)
        EXPECT_GE(PdfPages(f), 1) << f;
    EXPECT_EQ(chrom->GetPrintTemplateGuid(), tmpl.m_guid);
    // The temporary files live in a folder of the user's own.
    struct stat st{};
    ASSERT_EQ(stat(ZrPrintPdf::GetTempFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ReportPdf, BadExportTargetsAreRefusedWithAMessage)
{
    std::vector<IC_Chromatogram*> list{chrom.get()};
    std::vector<IC_Chromatogram*> none;
    std::string errors;
    EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChromsToFolder(&tmpl, none, dir.path().toStdString(), errors));
    EXPECT_EQ(errors, "至少添加一个谱图");
    EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChromsToFolder(&tmpl, list, Out("missing"), errors));
    EXPECT_EQ(errors, "无效的目录，请重新选择");
    const std::string locked = Out("locked");
    ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
    if (access(locked.c_str(), W_OK) != 0) {  // root writes anywhere
        EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChromsToFolder(&tmpl, list, locked, errors));
        EXPECT_TRUE(std::filesystem::is_empty(locked));
    }
    // A one-file export into a folder that does not exist leaves nothing.
    std::string error;
    EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChromsToFile(&tmpl, list, Out("no/dir/x.pdf"), false, error));
    EXPECT_EQ(error, "导出失败");
    // A chromatogram without peaks still gives a report, its tables empty.
    std::unique_ptr<IC_Chromatogram> flat(chromkit::MakeChrom(std::vector<double>(600, 1.0), 5));
    flat->m_name = "flat";
    flat->DoStop();
    ASSERT_TRUE(flat->GetPeaks().empty());
    tmpl.Result = 0x7;
    ZrPrintChromPicture::ToImage2(flat.get(), &tmpl, -1, -1);
    ZrPrintChromSingle report(flat.get());
    report.UpdateTemplate(&tmpl);
    ASSERT_TRUE(report.CreatePdf(Out("flat.pdf")));
    const std::string text = PdfText(Out("flat.pdf"));
    EXPECT_NE(text.find("结果表"), std::string::npos);
    EXPECT_NE(text.find("噪声："), std::string::npos);
}

TEST(ReportFileName, CleansReservedAndControlCharactersAndLength)
{
    struct Case { std::string in, out; };
    for (const Case& c : {Case{"a/b:c*d?e", "a_b_c_d_e"}, Case{"x\\\"<>|y", "x_____y"},
                          Case{"tab\there\n", "tab_here_"}, Case{".", "_"}, Case{"..", "_"},
                          Case{"", "_"}, Case{"谱图 1", "谱图 1"}}) {
        std::string name = c.in;
        ZrPrintPdf::LegitimateFileName(name);
        EXPECT_EQ(name, c.out) << c.in;
    }
    std::string longName;
    for (int i = 0; i < 100; ++i)
        longName += "谱";  // 3 bytes each
    ZrPrintPdf::LegitimateFileName(longName, 4);
    EXPECT_LE(longName.size(), 251u);
    EXPECT_EQ(longName.size() % 3, 0u);
}
