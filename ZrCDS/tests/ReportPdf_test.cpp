// Chromatogram reports written as real PDFs and read back with pdftotext.
#include "support/ChromTestKit.h"
#include "support/ReportTestKit.h"
#include "testing/TestDatabase.h"
#include "ZrCDS/IntegralInfo/IntegralInfo.h"
#include "ZrCDS/Report/ZrPrintChrom.h"
#include "ZrCDS/Report/ZrPrintChromPicture.h"
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintPdfItem.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/Report/ZrPrintTemplateMgr.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"

#include <QDir>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using reportkit::After;
using reportkit::PdfPages;
using reportkit::PdfText;

namespace {

// Fixture for tests that print chromatograms to PDF and read the files back as text, page counts
// or positioned words. SetUp leaves a two-peak chromatogram and a template with two company lines.
// A typical test changes template fields, renders the chart picture, builds a report on the
// chromatogram, hands it the same template and then calls CreatePdf. The export tests call the
// static functions of ZrPrintPdf instead. The ReportChartPicture tests further down need no
// database and examine the chart picture by its pixels or recorded texts.
class ReportPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // database that did not open or on a chromatogram with the wrong number of peaks.
        ASSERT_TRUE(db.Ok()) << db.Error();
        reportkit::EnsureApp();
        // The template manager is one instance shared by the whole process, so it is reloaded for
        // each test once the test's own database is in place.
        ZrPrintTemplateMgr::GetInstance().Reload();
        chrom.reset(reportkit::TwoPeakChrom("谱图A"));
        // Later tests name the peaks at 1.5 and 3.0 minutes and look up their table rows, so a
        // change to the peak count should stop here and not as a puzzling text mismatch.
        ASSERT_EQ(chrom->GetPeaks().size(), 2u);
        chrom->UpdateSampleID("S-001");
        chrom->UpdateSampleName("样品一");
        tmpl.m_name = "t";
        ZrPrintTemplateItem_Header* h = tmpl.GetHeader();
        h->CorpInfos[0] = "Orvel Lab Ltd";
        h->CorpInfos[1] = "www.orvel.example";
    }

    // Builds a path inside the test's temporary folder without creating anything. QTemporaryDir
    // deletes the folder with its contents when the fixture goes, so tests need not remove their
    // files.
    std::string Out(const std::string& name) const
    {
        return dir.path().toStdString() + "/" + name;
    }

    // Members are destroyed in reverse order, so the template and the chromatogram go before the
    // folder, and the database goes last. Keep the database first when adding members.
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
    // Each search starts from the position kept from the previous hit, so the labels must appear
    // in this order and not merely somewhere in the text. A miss leaves that position unchanged,
    // so one absent label does not by itself fail the ones after it.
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
    // These searches cover the whole text and match parts of words. A company line or sample name
    // containing "info", for instance, would trip the "inf" check if added to the fixture.
    EXPECT_EQ(text.find("nan"), std::string::npos);
}

TEST_F(ReportPdf, TheMethodNameIsPrintedOnceWhicheverSectionsNameIt)
{
    // Method and chromatogram sections both on (the default), then the
    // chromatogram section alone, then the method section alone.
    struct Case { int method, chrom; };
    // The fourth pair sets a single bit in each mask, which shows that the name is also printed
    // once when both sections are on but partly filled.
    for (const Case c : {Case{15, 7}, Case{0, 7}, Case{15, 0}, Case{0x2, 0x1}}) {
        SCOPED_TRACE(std::to_string(c.method) + "/" + std::to_string(c.chrom));
        tmpl.Method = c.method;
        tmpl.Chrom = c.chrom;
        ASSERT_TRUE(ZrPrintChromPicture::ToImage2(chrom.get(), &tmpl, -1, -1));
        ZrPrintChromSingle report(chrom.get());
        report.UpdateTemplate(&tmpl);
        // The rounds share one file name, so CreatePdf has to replace the file of the round
        // before; otherwise the text read back would belong to an earlier case.
        const std::string pdf = Out("method-name.pdf");
        ASSERT_TRUE(report.CreatePdf(pdf));
        const std::string text = PdfText(pdf);
        size_t count = 0;
        // Moving on by one byte after a hit is enough, because the label cannot overlap itself.
        // The count tells a repeated label from a single one, which a plain find could not.
        for (size_t at = text.find("色谱方法："); at != std::string::npos; at = text.find("色谱方法：", at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << text;
        // The calibration method must be printed exactly when bit 0 of the chromatogram mask is
        // set: masks 7 and 1 have it, mask 0 does not. The comparison of two booleans therefore
        // fails both on a missing label and on a surplus one.
        EXPECT_EQ((c.chrom & 0x1) != 0, text.find("校准方法：") != std::string::npos);
    }
}

// The time axis of the printed chart, read back from the PDF, is labelled
// on round values a round step apart (1, 2, 3 or 5 times a power of ten)
// as the screen's chart is, from the run's start to its end: no tick lies
// outside the run and none is missing at either end.
TEST_F(ReportPdf, TimeTicksFallOnRoundValuesOverTheRun)
{
    struct Case { int hz; double minutes; };
    // Lengths such as 12.7 and 33.3 minutes end between round values, so the last label has to
    // stop short of the end instead of landing on it. The 0.9 minute run forces a step below one.
    for (const Case c : {Case{5, 5}, Case{10, 12.7}, Case{2, 33.3}, Case{20, 0.9}}) {
        SCOPED_TRACE(std::to_string(c.minutes));
        std::unique_ptr<IC_Chromatogram> run(chromkit::MakeChrom(
            chromkit::Sample(c.hz, c.minutes, [&c](double t) { return chromkit::Gauss(t, 10, c.minutes / 3, 0.05); }),
            c.hz));
        run->m_name = "ticks";
        ASSERT_TRUE(ZrPrintChromPicture::ToImage2(run.get(), &tmpl, -1, -1));
        ZrPrintChromSingle report(run.get());
        report.UpdateTemplate(&tmpl);
        const std::string pdf = Out("ticks.pdf");
        ASSERT_TRUE(report.CreatePdf(pdf));
        const std::vector<reportkit::Word> words = reportkit::PdfWords(pdf);
        // The axis title, and the numbers in the row right above it.
        auto title = std::find_if(words.begin(), words.end(),
                                  [](const reportkit::Word& w) { return w.text.find("时间[min]") != std::string::npos; });
        // The title's page and top edge anchor the search below, so the iterator must be valid
        // before the lambda reads through it.
        ASSERT_NE(title, words.end());
        // Accepts words that parse completely as a number, lie on the title's page and end above
        // its top edge, with 0.5 of slack. Coordinates grow downwards, so "above" means a smaller
        // y.
        auto above = [&title](const reportkit::Word& w) {
            bool number = false;
            QString::fromStdString(w.text).toDouble(&number);
            return number && w.page == title->page && w.yMax <= title->yMin + 0.5;
        };
        // Numbers of the signal axis and of text higher up also pass the filter. The largest top
        // edge picks the row nearest the title, and words within 2 units of it make up the time
        // labels. With no number found the row stays empty and the size check below fails.
        double rowTop = -1;
        for (const reportkit::Word& w : words)
            if (above(w))
                rowTop = std::max(rowTop, w.yMin);
        std::vector<std::pair<double, double>> row;
        for (const reportkit::Word& w : words)
            if (above(w) && std::fabs(w.yMin - rowTop) < 2)
                row.emplace_back(w.xMin, QString::fromStdString(w.text).toDouble());
        // The order of words read from a PDF need not be their order on the page, so sorting by x
        // puts the labels from left to right before differences are taken.
        std::sort(row.begin(), row.end());
        QStringList shown;
        std::vector<double> values;
        for (const auto& [x, value] : row) {
            values.push_back(value);
            shown << QString::number(value);
        }
        const std::string labels = shown.join(' ').toStdString();
        // Two labels have one distance between them, which would agree with itself whatever its
        // size. Three are the fewest that can show an even spacing.
        ASSERT_GE(values.size(), 3u) << labels;
        const double step = values[1] - values[0];
        // The step goes into a logarithm and serves as divisor below, so zero or a negative value
        // must stop the test here.
        ASSERT_GT(step, 0) << labels;
        // Splits the step into a power of ten and a factor: 0.5 gives 0.1 and 5. The small
        // addition guards against rounding: 0.3 - 0.2 comes out just under 0.1 in floating point
        // and could otherwise be read as ten times 0.01, a factor the check below rejects.
        const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        const double mantissa = step / power;
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 ||
                    std::fabs(mantissa - 3) < 1e-6 || std::fabs(mantissa - 5) < 1e-6)
            << labels;
        for (size_t i = 0; i < values.size(); ++i) {
            // Even spacing alone is not enough: 1, 3, 5 are evenly spaced by 2, yet 1 / 2 is no
            // whole number, so they fail. 2, 4, 6 pass.
            EXPECT_NEAR(values[i] / step, std::round(values[i] / step), 1e-6) << labels;
            if (i > 0)
                EXPECT_NEAR(values[i] - values[i - 1], step, step * 1e-6) << labels;
        }
        std::vector<ZrPoint> points;
        run->GetPoints(points);
        ASSERT_FALSE(points.empty());
        // The limits come from the chromatogram's own points and not from the nominal length,
        // since the last sample need not fall exactly on c.minutes.
        const double start = points.front().x, end = points.back().x;
        EXPECT_GE(values.front(), start - 1e-9) << labels;
        // A gap of a full step at either end would mean that one more label had fitted. With a
        // step of 2 and an end at 12.7, a last label of 12 leaves 0.7 and passes, while 10 leaves
        // 2.7 and fails.
        EXPECT_LT(values.front() - start, step) << labels;
        EXPECT_LE(values.back(), end + 1e-9) << labels;
        EXPECT_LT(end - values.back(), step) << labels;
    }
}

TEST_F(ReportPdf, ValuesWithoutMeaningPrintAsDashes)
{
    // The names give each row a key for CellUnder, which finds the cell by column title and row
    // name.
    chrom->UpdatePeakForceName(1.5, "Cl");
    chrom->UpdatePeakForceName(3.0, "SO4");
    IntegralInfo* info = chrom->GetIntegral();
    ASSERT_NE(info, nullptr);
    // Two limits are zero and two are set, so a single report shows both forms: zero prints as
    // "--", while 0.25 prints with six decimals as 0.250000.
    info->Width = 0.0;
    info->MinHeight = 0.25;
    info->MinArea = 0.0;
    info->Slope = 0.005;
    tmpl.Result = 1 | (1 << 3) | (1 << 4) | (1 << 8);  // name, retention time, resolution
    ASSERT_TRUE(ZrPrintChromPicture::ToImage2(chrom.get(), &tmpl, -1, -1));
    ZrPrintChromSingle report(chrom.get());
    report.UpdateTemplate(&tmpl);
    ASSERT_TRUE(report.CreatePdf(Out("dashes.pdf")));
    const std::string text = PdfText(Out("dashes.pdf"));
    // No limit set: "--"; a limit set: its value.
    for (const char* line : {"最小峰宽：--", "最小峰高：0.250000", "最小峰面积：--",
                             "最小斜率：0.005000"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // The first peak is separated from the next; the last has no next.
    EXPECT_GT(std::atof(reportkit::CellUnder(text, "分离度", "Cl").c_str()), 1.0) << text;
    // The bound just above also rejects dashes for the first peak, because atof turns "--" into 0.
    // Here the dashes themselves are expected, so the cell is compared as text.
    EXPECT_EQ(reportkit::CellUnder(text, "分离度", "SO4"), "--") << text;
}

TEST_F(ReportPdf, CustomFooterLinesAndHeaderTitleChoices)
{
    ZrPrintTemplateItem_Header* h = tmpl.GetHeader();
    h->FooterMode = 1;
    // The count decides how many lines are printed, not the size of the list: three lines are
    // given and the third must stay out of the PDF.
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
    // The custom lines take the place of the page numbers and are not added to them, so the
    // page-number footer must be absent.
    EXPECT_EQ(text.find("第1页"), std::string::npos);
    EXPECT_NE(text.find("打印时间："), std::string::npos);
    EXPECT_NE(text.find("S-001"), std::string::npos);
}

TEST_F(ReportPdf, TemplateLineFontCarriesItsWeight)
{
    // The height is given as -12 and comes back as the positive size 12. The weight is packed into
    // the style by a shift, and the Chinese family name is replaced by the Latin one.
    const ZrPdfFont f = ZrPrintPdf::ToPdfFont({-12, 700, 134, "宋体"});
    EXPECT_EQ(f.m_size, 12);
    EXPECT_EQ(f.m_style, 700 << ZrPdfFont::kStyleWeightShift);
    EXPECT_EQ(f.m_fontName, "SimSun");
}

TEST_F(ReportPdf, SectionsOffGiveHeaderOnly)
{
    // No chart picture is rendered first, since the section that would show it is off too.
    tmpl.Method = tmpl.Chrom = tmpl.Result = tmpl.SST = tmpl.Calibrate = 0;
    ZrPrintChromSingle report(chrom.get());
    report.UpdateTemplate(&tmpl);
    const std::string pdf = Out("header.pdf");
    ASSERT_TRUE(report.CreatePdf(pdf));
    // The header text is in the PDF although the item list is empty, so the header is not one of
    // the items. Code that walks GetItems will not meet it.
    EXPECT_TRUE(report.GetItems().empty());
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Orvel Lab Ltd"), std::string::npos);
    EXPECT_EQ(text.find("结果表"), std::string::npos);
    EXPECT_EQ(PdfPages(pdf), 1);
}

TEST_F(ReportPdf, UnknownTemplateGuidUsesTheDefaultTemplate)
{
    chrom->SetPrintTemplateGuid("not a template");
    // UpdateTemplate is deliberately left out: the report has to choose its template from the
    // chromatogram alone, and a guid the manager does not know must lead to the default template.
    ZrPrintChromSingle report(chrom.get());
    EXPECT_EQ(report.GetTemplate(), ZrPrintTemplateMgr::GetInstance().GetDefaultTemplate());
}

TEST_F(ReportPdf, MultiReportStartsEachChromatogramOnANewPageWithItsHeader)
{
    std::unique_ptr<IC_Chromatogram> b(reportkit::TwoPeakChrom("谱图B"));
    std::unique_ptr<IC_Chromatogram> c(reportkit::TwoPeakChrom("谱图C"));
    // The list borrows its pointers; the fixture and the two unique pointers own the
    // chromatograms. The report is declared after them and is therefore destroyed first.
    std::vector<IC_Chromatogram*> list{chrom.get(), b.get(), c.get()};
    for (IC_Chromatogram* x : list)
        ZrPrintChromPicture::ToImage2(x, &tmpl, -1, -1);
    ZrPrintChromMulti report(list);
    report.UpdateTemplate(&tmpl);
    const std::string pdf = Out("multi.pdf");
    ASSERT_TRUE(report.CreatePdf(pdf));
    const int pages = PdfPages(pdf);
    // Three is the lower bound, as a chromatogram may need more than one page. The exact count is
    // used in the footer check at the end.
    ASSERT_GE(pages, 3);
    int newPages = 0;
    for (const ZrPrintPdfItem* item : report.GetItems())
        newPages += dynamic_cast<const ZrPrintPdfItem_NewPage*>(item) != nullptr;
    // Page breaks stand between the chromatograms, so three of them need two; a break before the
    // first would leave an empty page.
    EXPECT_EQ(newPages, 2);
    const std::string text = PdfText(pdf);
    const size_t a = text.find("谱图A"), bb = text.find("谱图B"), cc = text.find("谱图C");
    // Together with the two comparisons this proves that all three names are present: npos is the
    // largest size_t, so neither of the first two can be missing and still lie before a valid
    // position.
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
        // Growing the vector moves the unique pointers but not the chromatograms they own, so the
        // raw pointers gathered in the list stay valid.
        owned.emplace_back(reportkit::TwoPeakChrom("P" + std::to_string(i)));
        list.push_back(owned.back().get());
    }
    std::string error;
    const std::string pdf = Out("images.pdf");
    ASSERT_TRUE(ZrPrintPdf::DoPrintPdfChromImagesToFile(&tmpl, list, 2, pdf, false, error)) << error;
    // Five pictures at two a page fill two pages and start a third.
    EXPECT_EQ(PdfPages(pdf), 3);
    // Zero pictures a page and a null template are both refused before a file appears under the
    // target name, as the existence check after them confirms.
    EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChromImagesToFile(&tmpl, list, 0, Out("x.pdf"), false, error));
    EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChromImagesToFile(nullptr, list, 2, Out("x.pdf"), false, error));
    EXPECT_FALSE(std::filesystem::exists(Out("x.pdf")));
    // An existing file is not replaced unless asked.
    EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChromImagesToFile(&tmpl, list, 5, pdf, false, error));
    // With five pictures a page the report has one page, so a count still at three proves that the
    // refused call left the earlier file alone.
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
    // The paths are returned in the order of the list, which the indexed checks below depend on.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0], Out("谱图A.pdf"));
    // The slash, colon, asterisk and question mark each become one underscore, so the name cannot
    // reach into another folder.
    EXPECT_EQ(written[1], Out("a_b_c_d_.pdf"));
    // The third chromatogram has the same name as the first, so its file gets a number and the one
    // just written survives.
    EXPECT_EQ(written[2], Out("谱图A (2).pdf"));
    for (const std::string& f : written)
        EXPECT_GE(PdfPages(f), 1) << f;
    // The export has a side effect: it stores the template's guid in the chromatogram.
    EXPECT_EQ(chrom->GetPrintTemplateGuid(), tmpl.m_guid);
    // The temporary files live in a folder of the user's own.
    struct stat st{};
    ASSERT_EQ(stat(ZrPrintPdf::GetTempFolder().c_str(), &st), 0);
    // The mask drops the file type bits from st_mode. What remains must be full access for the
    // owner and none for group or others.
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
    // Mode 0500 lets the owner list and enter the folder but not create files in it, so is_empty
    // can still look inside after the refusal.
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

TEST_F(ReportPdf, ReplacingAFileOnAnotherFileSystem)
{
    // The reports are written in the program's temporary folder; the
    // target lies on another file system, where a rename cannot reach.
    QTemporaryDir other(QStringLiteral("/dev/shm/orvel-report-XXXXXX"));
    struct stat a{}, b{};
    // The folder must exist before stat is called on it, or the test would be skipped for the
    // wrong reason. Equal device numbers also lead to a skip, because a rename would then work and
    // the copy across file systems would go untested.
    ASSERT_TRUE(ZrPrintPdf::EnsureTempFolder());
    if (!other.isValid() || stat(ZrPrintPdf::GetTempFolder().c_str(), &a) != 0 ||
        stat(other.path().toStdString().c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string target = other.path().toStdString() + "/report.pdf";
    {
        std::ofstream old(target);
        old << "an older file";
    }
    std::vector<IC_Chromatogram*> list{chrom.get()};
    std::string error;
    // Without the user's consent the older file stays.
    EXPECT_FALSE(ZrPrintPdf::DoPrintPdfChromsToFile(&tmpl, list, target, false, error));
    // "an older file" is 13 bytes long; another size would mean that the refused export had
    // touched it.
    EXPECT_EQ(std::filesystem::file_size(target), 13u);
    ASSERT_TRUE(ZrPrintPdf::DoPrintPdfChromsToFile(&tmpl, list, target, true, error)) << error;
    EXPECT_NE(PdfText(target).find("谱图A"), std::string::npos);
    ASSERT_TRUE(ZrPrintPdf::DoPrintPdfChromImagesToFile(&tmpl, list, 1, target, true, error))
        << error;
    EXPECT_EQ(PdfPages(target), 1);
    // Nothing else is left beside the target or in the temporary folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other.path().toStdString()),
                            std::filesystem::directory_iterator()),
              1);
    // The report's temporary PDF has to be gone once the export has succeeded.
    EXPECT_FALSE(std::filesystem::exists(chrom->GetTempPdfPath()));
}

TEST(ReportFileName, CleansReservedAndControlCharactersAndLength)
{
    struct Case { std::string in, out; };
    // Replacement is one for one: the five reserved characters between x and y give five
    // underscores. An empty name and the two dot names, which stand for folders, become a single
    // underscore, while spaces and Chinese text pass unchanged.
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
    // The name starts at 300 bytes, and the second argument reserves 4, enough for ".pdf" within
    // the usual limit of 255 bytes, which leaves 251.
    ZrPrintPdf::LegitimateFileName(longName, 4);
    EXPECT_LE(longName.size(), 251u);
    // The cut must fall between characters. 83 of them take 249 bytes and an 84th would need 252,
    // so a length that is not a multiple of 3 would mean a split character.
    EXPECT_EQ(longName.size() % 3, 0u);
}

TEST(ReportChartPicture, ThinningKeepsEveryColumnsExtremes)
{
    // 360000 points, one of them a one-point apex; 1000 columns.
    std::vector<ZrPoint> points(360000);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = ZrPoint{int(i), i / 6000.0, std::sin(i * 0.001)};
    // A column spans 360 points, and the sine stays within 1, so these two are the extremes of
    // their columns. Index 123457 is 342 * 360 + 337, so taking each 360th point would miss it.
    points[123457].y = 50.0;
    points[234567].y = -50.0;
    const auto thin = ZrPrintChromPicture::Thin(points, 0.0, 60.0, 1000);
    // At most four points may remain for each of the 1000 columns.
    EXPECT_LE(thin.size(), 4000u);
    // Exact comparison is right here: the points kept must be originals, not averages or
    // interpolated values.
    auto has = [&](double y) {
        return std::any_of(thin.begin(), thin.end(), [&](const ZrPoint& p) { return p.y == y; });
    };
    EXPECT_TRUE(has(50.0));
    EXPECT_TRUE(has(-50.0));
    // Keeping the first and last point makes the thinned line span the whole run.
    EXPECT_EQ(thin.front().index, 0);
    EXPECT_EQ(thin.back().index, int(points.size()) - 1);
    // The points kept within a column must stay in time order, or the drawn line would run
    // backwards.
    EXPECT_TRUE(std::is_sorted(thin.begin(), thin.end(),
                               [](const ZrPoint& a, const ZrPoint& b) { return a.index < b.index; }));
    // Few points are drawn as they are.
    const std::vector<ZrPoint> few(points.begin(), points.begin() + 100);
    EXPECT_EQ(ZrPrintChromPicture::Thin(few, 0.0, 60.0, 1000).size(), 100u);
}

TEST(ReportChartPicture, ANarrowApexReachesTheTopOfThePrintedChart)
{
    reportkit::EnsureApp();
    // One hour at 100 Hz, flat but for a single-point apex.
    std::vector<double> y(360000, 0.0);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = 0.01 * std::sin(i * 0.01);
    // The apex is 1000 times the height of the ripple and one sample wide, so it shows up only if
    // the thinning on the way to the chart keeps it.
    y[123457] = 10.0;
    std::unique_ptr<IC_Chromatogram> chrom(chromkit::MakeChrom(y, 100));
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/chart.pic";
    ASSERT_TRUE(ZrPrintChromPicture::Render(chrom.get(), 0, -1, -1, path));
    QPicture picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(path)));
    // Played back at twice its size; the blue signal's highest pixel.
    QImage image(ZrPrintChromPicture::kDefaultWidth * 2, ZrPrintChromPicture::kDefaultHeight * 2,
                 QImage::Format_RGB32);
    // A new QImage has undefined contents, and stray pixels could pass for the signal.
    image.fill(Qt::white);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.scale(2, 2);
        painter.drawPicture(0, 0, picture);
    }
    // Starting at the image height stands for "not found": if no blue pixel turns up, the value
    // stays there and the final check fails.
    int top = image.height();
    for (int row = 0; row < image.height() && top == image.height(); ++row)
        for (int col = 0; col < image.width(); ++col) {
            const QColor c = image.pixelColor(col, row);
            // The limits admit pixels blended at the edge of the line but exclude white and grey,
            // whose red and green are as strong as their blue.
            if (c.blue() > 120 && c.red() < 100 && c.green() < 100) {
                top = row;
                break;
            }
        }
    // The apex is drawn at the top of the value range, about a tenth of the
    // height down (the room kept for labels); the flat signal lies at the
    // bottom.
    EXPECT_LT(top, image.height() / 4);
}

namespace {

// Records the texts a picture draws and where.
class TextRecorder : public QPaintEngine {
public:
    // With all features claimed, QPainter passes drawing calls to the engine instead of emulating
    // those it lacks, so text arrives as text.
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // The position arrives in the painter's local coordinates. Mapping it through the current
        // transform puts all texts into one system, so that they can be compared by row and
        // column.
        texts.emplace_back(painter()->transform().map(p), item.text());
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<std::pair<QPointF, QString>> texts;
};

// A paint device without pixels: it answers size queries with fixed numbers and leads the drawing
// into the recorder.
class TextDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: case PdmHeight: return 2000;
        case PdmWidthMM: case PdmHeightMM: return 700;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 72;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }
    // Mutable because paintEngine() is const but has to return a pointer through which QPainter
    // changes the engine.
    mutable TextRecorder engine;
};

}  // namespace

// The signal axis of the printed chart is labelled on round values a round
// step apart (1, 2, 3 or 5 times a power of ten), as the screen's chart is.
TEST(ReportChartPicture, SignalTicksFallOnRoundValues)
{
    reportkit::EnsureApp();
    struct Case { double scale, offset; };
    // The scales run from 0.013 to 250 and the offsets are uneven, one of them negative. In the
    // second case the signal goes from 1.799 to about 5.5, so labels taken straight from its range
    // would not be round.
    for (const Case c : {Case{1.0, 0.0}, Case{3.7, 1.799}, Case{0.013, -0.004}, Case{250.0, 12.3}}) {
        SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.offset));
        std::vector<double> y(6000);
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = c.offset + c.scale * (std::exp(-std::pow((double(i) - 2000) / 60, 2)) +
                                         0.6 * std::exp(-std::pow((double(i) - 4000) / 80, 2)));
        std::unique_ptr<IC_Chromatogram> chrom(chromkit::MakeChrom(y, 10));
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/chart.pic";
        ASSERT_TRUE(ZrPrintChromPicture::Render(chrom.get(), 0, -1, -1, path));
        QPicture picture;
        ASSERT_TRUE(picture.load(QString::fromStdString(path)));
        // The recorder keeps adding to its list, so each case needs a new device to keep earlier
        // labels out.
        TextDevice device;
        {
            QPainter painter(&device);
            painter.drawPicture(0, 0, picture);
        }
        // The numbers left of the plot, top to bottom; the time labels are
        // the lowest row of numbers.
        auto number = [](const QString& text) {
            bool ok = false;
            text.trimmed().toDouble(&ok);
            return ok;
        };
        // y grows downwards, so the largest y among the numbers belongs to the time labels. They
        // are left out below because the first of them can also lie near the left edge.
        double timeRow = 0;
        for (const auto& [at, text] : device.engine.texts)
            if (number(text))
                timeRow = std::max(timeRow, at.y());
        std::vector<std::pair<double, QString>> labels;
        for (const auto& [at, text] : device.engine.texts)
            if (at.x() < 46 && at.y() < timeRow - 0.5 && number(text))
                labels.emplace_back(at.y(), text.trimmed());
        // Sorted by y, the labels run from the top down and their values fall. That is why the
        // step and the distances below subtract the later value from the earlier one.
        std::sort(labels.begin(), labels.end());
        ASSERT_GE(labels.size(), 3u);
        QStringList shown;
        std::vector<double> values;
        for (const auto& [at, text] : labels) {
            values.push_back(text.toDouble());
            shown << text;
        }
        const double step = values[0] - values[1];
        ASSERT_GT(step, 0) << shown.join(' ').toStdString();
        const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        const double mantissa = step / power;
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 ||
                    std::fabs(mantissa - 3) < 1e-6 || std::fabs(mantissa - 5) < 1e-6)
            << shown.join(' ').toStdString();
        for (size_t i = 0; i < values.size(); ++i) {
            // The multiple may be zero or negative when the signal dips below zero; std::round
            // treats both signs alike.
            const double k = values[i] / step;
            EXPECT_NEAR(k, std::round(k), 1e-6) << shown.join(' ').toStdString();
            if (i > 0)
                EXPECT_NEAR(values[i - 1] - values[i], step, step * 1e-6) << shown.join(' ').toStdString();
        }
    }
}

// The peaks' labels (name, number, time) stand inside the plot at every
// height the reports draw the chart at, the tallest peak's too: no pixel
// of the labels' colour lies above the plot's frame, and the labels are
// drawn above the apexes.
TEST(ReportChartPicture, PeakLabelsStayInsideThePlotAtEveryHeight)
{
    reportkit::EnsureApp();
    std::unique_ptr<IC_Chromatogram> chrom(reportkit::TwoPeakChrom("labels"));
    ASSERT_FALSE(chrom->GetPeaks().empty());
    for (ZrPeak* peak : chrom->GetPeaks())
        peak->ForceName = "Cl-";
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/chart.pic";
    for (int height : {-1, 180, 120, 90}) {
        SCOPED_TRACE(height);
        ASSERT_TRUE(ZrPrintChromPicture::Render(chrom.get(), 0x8 | 0x10 | 0x20, -1, height, path));
        QPicture picture;
        ASSERT_TRUE(picture.load(QString::fromStdString(path)));
        // Mirrors how Render takes a height that is not positive, so that the image fits the
        // picture exactly.
        const int h = height > 0 ? height : ZrPrintChromPicture::kDefaultHeight;
        QImage image(ZrPrintChromPicture::kDefaultWidth * 2, h * 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.scale(2, 2);
            painter.drawPicture(0, 0, picture);
        }
        // Counts the matching pixels over the full width in the rows from "from" up to but not
        // including "to".
        auto count = [&image](int from, int to, auto is) {
            int n = 0;
            for (int row = from; row < to; ++row)
                for (int col = 0; col < image.width(); ++col)
                    n += is(image.pixelColor(col, row)) ? 1 : 0;
            return n;
        };
        // Red must lead both other channels by more than 40. Pale, blended edges of letters still
        // count, whereas white, grey and black have a lead of zero.
        const auto red = [](const QColor& c) { return c.red() - std::max(c.green(), c.blue()) > 40; };
        const auto blue = [](const QColor& c) { return c.blue() > 120 && c.red() < 100 && c.green() < 100; };
        const auto dark = [](const QColor& c) { return c.red() < 128 && c.green() < 128 && c.blue() < 128; };
        // The frame's top edge: the first row dark across most of the width.
        int frame = -1;
        // Letters and tick marks do not fill half the width, so the first row that does is taken
        // for the frame.
        for (int row = 0; row < image.height() && frame < 0; ++row)
            if (count(row, row + 1, dark) > image.width() / 2)
                frame = row;
        ASSERT_GE(frame, 0);
        // The signal's highest row: the tallest apex.
        int apex = -1;
        for (int row = frame; row < image.height() && apex < 0; ++row)
            if (count(row, row + 1, blue) > 0)
                apex = row;
        // Ensures that there are rows between frame and apex, without which the last count would
        // have nothing to look at.
        ASSERT_GT(apex, frame);
        EXPECT_EQ(count(0, frame, red), 0);
        // Without this check a chart with no labels at all would pass, since it has no red above
        // the frame either.
        EXPECT_GT(count(frame, apex, red), 0);
    }
}
