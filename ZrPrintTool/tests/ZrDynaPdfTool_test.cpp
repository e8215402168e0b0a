// The PDF writer's page layout, footers, pictures, output and printing, read
// back from the written files.
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfDocument.h"
#include "ZrPrintTool/tests/support/PdfTestSupport.h"

#include <QPdfWriter>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace pdftest;

namespace {

// Test pictures are filled with this opaque red, so that ColourBox can find where a picture landed
// on a rendered page.
constexpr QRgb kRed = 0xFFFF0000;

// Each test gets its own scratch folder and a writer whose document is open but has no page yet,
// so a test begins a page before it writes. Writing moves m_offset down the page; EndPage,
// Output2File and ClosePdf, in that order, put the file on disk, where it is read back as words,
// as page text or as a rendered image. Positions are in points from the top left corner of the
// page.
class PdfWriter : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a writer without
    // a document.
    void SetUp() override
    {
        EnsureApp();
        ASSERT_TRUE(tool.Init());
    }

    // Ends the document the usual way and answers the file written.
    std::string Finish(const std::string& name, bool footer)
    {
        // A closed document takes no further output file, so a test calls this once, after its
        // last drawing call.
        return FinishPdf(tool, dir.Path(name), footer);
    }

    // Members are destroyed in reverse order, so the folder is still there while the writer is
    // torn down.
    ScratchDir dir;
    ZrDynaPdfTool tool;
    ZrPdfFont font;
};

TEST_F(PdfWriter, PageGeometryOfA4)
{
    // A margin of 50 points on each side leaves 595 - 100 = 495 across and 842 - 100 = 742 down.
    // The positions expected in the other tests are worked out from these numbers.
    EXPECT_EQ(tool.GetPageWidth(), 595);
    EXPECT_EQ(tool.GetPageHeight(), 842);
    EXPECT_EQ(tool.GetClientWidth(), 495);
    EXPECT_EQ(tool.GetClientHeight(), 742);
}

TEST_F(PdfWriter, NewPageStartsBelowTheTopMarginAndTheHeaderRoom)
{
    struct Case { bool header; int offset; };
    for (const Case c : {Case{false, 50}, Case{true, 70}}) {
        // Set before NewPage, because the starting offset is fixed when the page begins; the
        // header takes 20 points more, 70 instead of 50.
        tool.m_bHeader = c.header;
        ASSERT_TRUE(tool.NewPage());
        EXPECT_EQ(tool.m_page->m_offset, c.offset) << "header " << c.header;
        // The offset counts from the top edge of the paper, yet the room left is the content
        // height less that offset: 742 - 50 = 692 on a fresh page, 742 - 70 = 672 under a header.
        // Layout therefore ends at y = 742, 100 points above the paper's bottom edge.
        EXPECT_EQ(tool.m_page->GetLeftHeight(), 742 - c.offset);
    }
    EXPECT_EQ(tool.m_pageCount, 2);
    EXPECT_EQ(tool.GetPagesCount(), 2);
}

TEST_F(PdfWriter, TextFlowsDownAndOntoNewPagesInOrder)
{
    int hookCalls = 0;
    // Set before the first NewPage, so the page begun by hand is counted along with the automatic
    // one.
    tool.m_onNewPage = [&] { ++hookCalls; };
    ASSERT_TRUE(tool.NewPage());
    ASSERT_TRUE(tool.SetFont(font));
    // Where each line must land: a block that does not fit the room left
    // begins a page.
    struct Place { int page; int top; };
    std::vector<Place> expected;
    int page = 1, offset = 50;
    for (int i = 0; i < 100; ++i) {
        // The last offset that still takes a 12 point line is 730. Lines start at 50, 62, 74 and
        // so on, so 57 lines fit on page 1; the next would start at 734 with 8 points left and
        // goes to page 2 with the other 42.
        if (742 - offset < 12) {
            ++page;
            offset = 50;
        }
        expected.push_back({page, offset});
        offset += 12;
        ASSERT_TRUE(tool.WriteText(ZrTextAlign_Left, Numbered("line%03d", i), font, 12));
    }
    std::string pdf = Finish("flow.pdf", false);

    EXPECT_EQ(PageCount(pdf), page);
    EXPECT_EQ(hookCalls, page);
    auto words = Words(pdf);
    // The texts hold no spaces, so each line reads back as one word; a lost line or a stray footer
    // would change the count.
    ASSERT_EQ(words.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        const Word& w = words[size_t(i)];
        EXPECT_EQ(w.text, Numbered("line%03d", i));
        EXPECT_EQ(w.page, expected[size_t(i)].page) << w.text;
        // One point of slack on either side of the 12 point block the word was written in.
        EXPECT_GE(w.yMin, expected[size_t(i)].top - 1) << w.text;
        EXPECT_LE(w.yMax, expected[size_t(i)].top + 13) << w.text;
        EXPECT_NEAR(w.xMin, 50, 1.5) << w.text;
    }
}

TEST_F(PdfWriter, PageNumberFootersOnEveryPageRightAligned)
{
    // The first page is begun outside the loop, which adds pages 2 and 3 only.
    ASSERT_TRUE(tool.NewPage());
    for (int i = 1; i <= 3; ++i) {
        if (i > 1) {
            ASSERT_TRUE(tool.NewPage());
        }
        ASSERT_TRUE(tool.WriteText(ZrTextAlign_Left, Numbered("body%d", i), font, 12));
    }
    std::string pdf = Finish("footer.pdf", true);

    ASSERT_EQ(PageCount(pdf), 3);
    auto words = Words(pdf);
    for (int i = 1; i <= 3; ++i) {
        std::string text = PageText(pdf, i);
        // Page 1 already names the total of 3, so the footers can be drawn only once the last page
        // exists.
        std::string footer = Numbered("第%d页", i) + " / 共3页";
        EXPECT_NE(text.find(footer), std::string::npos) << "page " << i << ":\n" << text;
        EXPECT_NE(text.find(Numbered("body%d", i)), std::string::npos);
        for (const Word& w : Find(words, "共3页")) {
            if (w.page != i)
                continue;
            // The band starts at 842 - 50 = 792; one point is allowed for rounding.
            EXPECT_GE(w.yMin, 791.0);           // in the band 50 points above the bottom
            EXPECT_LE(w.yMax, 810.0);
            // The right edge of the content is 50 + 495 = 545.
            EXPECT_NEAR(w.xMax, 545.0, 3.0);    // right-aligned to the content width
        }
        // One footer per page over the whole file. Without this count the loop above would pass
        // untested if no such word were read back.
        EXPECT_EQ(Find(words, "共3页").size(), 3u);
    }
}

TEST_F(PdfWriter, FlushWithoutFooterLeavesThePagesAlone)
{
    ASSERT_TRUE(tool.NewPage());
    ASSERT_TRUE(tool.WriteText(ZrTextAlign_Left, "only text", font, 12));
    std::string pdf = Finish("nofooter.pdf", false);
    std::string text = PageText(pdf, 1);
    // The body text is plain ASCII, so this one character can come only from a page number footer.
    EXPECT_EQ(text.find("页"), std::string::npos) << text;
    EXPECT_NE(text.find("only text"), std::string::npos);
}

TEST_F(PdfWriter, HookRunsForAutomaticPageBreaksAndKeepsItsHeaderFirst)
{
    ZrPdfFont big("SimSun", 600 << 20, 20.0);
    // The hook draws through the same writer, and for automatic breaks it does so in the middle of
    // a WriteText call for a row. m_pageCount must already include the new page when it runs, and
    // the header's 22 points push the first row down to 72.
    tool.m_onNewPage = [&] {
        tool.SetFont(big);
        tool.WriteText(ZrTextAlign_Center, Numbered("HEADER%d", tool.m_pageCount), big, 22);
    };
    ASSERT_TRUE(tool.NewPage());
    // The hook has just left the header font as the current one, so the body font is set again
    // after NewPage.
    tool.SetFont(font);
    for (int i = 0; i < 120; ++i)
        ASSERT_TRUE(tool.WriteText(ZrTextAlign_Left, Numbered("row%03d", i), font, 12));
    std::string pdf = Finish("hook.pdf", false);

    int pages = PageCount(pdf);
    // Rows start at 72 and the last fitting offset is 730, which gives 55 rows a page: 120 rows
    // need 55 + 55 + 10, three pages.
    ASSERT_GE(pages, 3);
    auto words = Words(pdf);
    for (int p = 1; p <= pages; ++p) {
        std::vector<Word> onPage;
        for (const Word& w : words)
            if (w.page == p)
                onPage.push_back(w);
        ASSERT_FALSE(onPage.empty());
        // Relies on the words of a page being read back in the order they were drawn.
        EXPECT_EQ(onPage.front().text, Numbered("HEADER%d", p));
        // The body text after a break is in its own font again, not the
        // header's.
        for (const Word& w : onPage) {
            if (w.text.rfind("row", 0) == 0) {
                // A word left in the 20 point header font would be higher than this bound.
                EXPECT_LT(w.yMax - w.yMin, 15.0) << w.text << " on page " << p;
            }
        }
    }
}

TEST_F(PdfWriter, ChineseTextIsExtractableExactly)
{
    // 文人口日月 have look-alike code points among the Unicode Kangxi radicals, so a wrong
    // glyph-to-text mapping could look right on the page and still read back differently. The
    // search below compares bytes and would miss such a text.
    const std::string text = "样品名称：氯离子 文人口日月 浓度（mg/L）";
    ASSERT_TRUE(tool.NewPage());
    ZrPdfFont song("宋体", 0, 12.0);
    tool.SetFont(song);
    ASSERT_TRUE(tool.WriteText(ZrTextAlign_Left, text, song, 14));
    std::string pdf = Finish("chinese.pdf", true);
    std::string read = PageText(pdf, 1);
    EXPECT_NE(read.find(text), std::string::npos) << read;
    EXPECT_NE(read.find("第1页 / 共1页"), std::string::npos) << read;
}

TEST_F(PdfWriter, LongTextWrapsAtSpacesAndBetweenChineseCharacters)
{
    std::string latin;
    std::set<std::string> latinWords;
    for (int i = 0; i < 60; ++i) {
        std::string word = Numbered("word%02d", i) + "abc";
        // The number makes each word different, so the set compared at the end shows which word
        // was broken or lost.
        latinWords.insert(word);
        latin += (i ? " " : "") + word;
    }
    std::string chinese;
    // 96 characters without a space, so line breaks can fall only between characters.
    for (int i = 0; i < 8; ++i)
        chinese += "离子色谱分析样品检测报告";
    ASSERT_TRUE(tool.NewPage());
    tool.SetFont(font);
    // The caller gives the height of the whole block: eight lines of 12 points. Two such blocks
    // end at 50 + 96 + 96 = 242, well inside the first page.
    ASSERT_TRUE(tool.WriteText(ZrTextAlign_Left, latin, font, 12 * 8));
    ASSERT_TRUE(tool.WriteText(ZrTextAlign_Left, chinese, font, 12 * 8));
    std::string pdf = Finish("wrap.pdf", false);

    auto words = Words(pdf);
    std::set<std::string> found;
    std::set<double> latinLines;
    std::string chineseRead;
    std::set<double> chineseLines;
    for (const Word& w : words) {
        EXPECT_LE(w.xMax, 546.0) << w.text;  // within the content width
        if (w.text.rfind("word", 0) == 0) {
            found.insert(w.text);
            // Words of one line share their top, so the number of distinct tops is the number of
            // lines.
            latinLines.insert(w.yMin);
        } else {
            chineseRead += w.text;
            chineseLines.insert(w.yMin);
        }
    }
    EXPECT_EQ(found, latinWords);  // every word whole: broken at spaces only
    EXPECT_GE(latinLines.size(), 3u);
    EXPECT_EQ(chineseRead, chinese);  // nothing lost or reordered
    EXPECT_GE(chineseLines.size(), 2u);
}

TEST_F(PdfWriter, PictureScaledToTheContentWidthAndTheRoomLeft)
{
    struct Case { int before; int page; QRect box; };
    // The width is filled first: 367 * 495 / 595 = 305. After 400 points the offset is 450 and 742
    // - 450 = 292 is left, so the height decides and the width becomes 595 * 292 / 367 = 473; the
    // picture still starts at x = 50. After 500 points 192 is left, too little, and page 2 begins.
    const Case cases[] = {
        {0, 1, QRect(50, 50, 495, 305)},    // 595 x 367 fills the width: 495 x 305
        {400, 1, QRect(50, 450, 473, 292)}, // 292 left: shrunk to the room
        {500, 2, QRect(50, 50, 495, 305)},  // under 210 left: a new page first
    };
    for (const char* kind : {"pic", "png"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + " after " + std::to_string(c.before));
            // Each case closes its document, so it needs a writer of its own.
            ZrDynaPdfTool writer;
            ASSERT_TRUE(writer.Init());
            std::string picture = dir.Path(std::string("chart.") + kind);
            if (std::string(kind) == "pic")
                WriteRectPicture(picture, 595, 367, kRed);
            else
                WriteRectPng(picture, 595, 367, kRed);
            ASSERT_TRUE(writer.NewPage());
            writer.AddOffSet(c.before);
            ASSERT_TRUE(writer.WriteImage(ZrTextAlign_Center, picture, 595, 367));
            // The writing position ends at the picture's lower edge, for example 50 + 305 = 355.
            EXPECT_EQ(writer.m_page->m_offset, c.box.y() + c.box.height());
            EXPECT_EQ(writer.GetPagesCount(), c.page);
            writer.EndPage();
            std::string pdf = dir.Path(std::string("picture-") + kind + ".pdf");
            ASSERT_TRUE(writer.Output2File(pdf));
            ASSERT_TRUE(writer.ClosePdf());
            // The page is rendered at one pixel to the point, so pixel boxes compare directly with
            // layout positions.
            QRect box = ColourBox(RenderPage(pdf, c.page), kRed);
            EXPECT_NEAR(box.x(), c.box.x(), 1);
            EXPECT_NEAR(box.y(), c.box.y(), 1);
            EXPECT_NEAR(box.width(), c.box.width(), 2);
            EXPECT_NEAR(box.height(), c.box.height(), 2);
        }
    }
}

TEST_F(PdfWriter, FixedPictureTakesItsSizeWithoutPageBreak)
{
    std::string picture = dir.Path("fixed.pic");
    WriteRectPicture(picture, 300, 100, kRed);
    ASSERT_TRUE(tool.NewPage());
    tool.AddOffSet(600);  // 92 left, yet no new page
    // 300 x 100 is drawn as 200 x 80: the given size counts, not the picture's proportions. The
    // offset goes from 650 to 730.
    ASSERT_TRUE(tool.WriteImageByFixed(ZrTextAlign_Left, picture, 200, 80));
    EXPECT_EQ(tool.GetPagesCount(), 1);
    EXPECT_EQ(tool.m_page->m_offset, 730);
    std::string pdf = Finish("fixed.pdf", false);
    QRect box = ColourBox(RenderPage(pdf, 1), kRed);
    EXPECT_NEAR(box.x(), 50, 1);
    EXPECT_NEAR(box.y(), 650, 1);
    EXPECT_NEAR(box.width(), 200, 2);
    EXPECT_NEAR(box.height(), 80, 2);
}

// Bad input: a false answer and a logged reason, never a crash or a partial
// file under the final name.

TEST_F(PdfWriter, UnwritableOutputPathFailsWithLoggedReason)
{
    ASSERT_TRUE(tool.NewPage());
    ASSERT_TRUE(tool.WriteText(ZrTextAlign_Left, "text", font, 12));
    tool.EndPage();
    // A missing folder at the root, a missing folder under a writable one, and /proc, where even
    // root cannot create a file.
    const std::string paths[] = {"/nonexistent-zrprint/report.pdf",
                                 dir.Path("no/such/folder/report.pdf"), "/proc/report.pdf"};
    for (const std::string& path : paths) {
        // The log keeps growing, so the size taken before the call separates this call's errors
        // from earlier ones.
        size_t mark = ErrorLogSize();
        EXPECT_FALSE(tool.Output2File(path)) << path;
        EXPECT_NE(ErrorsSince(mark).find(path), std::string::npos) << path;
    }
    size_t mark = ErrorLogSize();
    EXPECT_FALSE(tool.Output2File(""));
    EXPECT_FALSE(ErrorsSince(mark).empty());
    // Nothing named: closing reports the document was not saved.
    size_t logged = LogText().size();
    EXPECT_FALSE(tool.ClosePdf());
    EXPECT_NE(LogText().substr(logged).find("not saved"), std::string::npos);
}

TEST_F(PdfWriter, MissingOrBrokenPictureFailsWithLoggedReasonAndDrawsNothing)
{
    std::string broken = dir.Path("broken.pic");
    WriteAll(broken, "not a picture at all");
    ASSERT_TRUE(tool.NewPage());
    // With 92 points left a good picture would begin a new page. The page count staying at 1 shows
    // that the picture is checked before any page break.
    tool.AddOffSet(600);
    for (const std::string& path : {dir.Path("missing.pic"), broken}) {
        size_t mark = ErrorLogSize();
        EXPECT_FALSE(tool.WriteImage(ZrTextAlign_Left, path, 595, 367)) << path;
        EXPECT_FALSE(tool.WriteImageByFixed(ZrTextAlign_Left, path, 10, 10)) << path;
        EXPECT_NE(ErrorsSince(mark).find(path), std::string::npos) << path;
        EXPECT_EQ(tool.m_page->m_offset, 650);
        EXPECT_EQ(tool.GetPagesCount(), 1);
    }
}

TEST_F(PdfWriter, FailedCloseKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    std::string path = dir.Path("report.pdf");
    WriteAll(path, "old report");
    // No pages: nothing valid to write.
    ASSERT_TRUE(tool.Output2File(path));
    // Taken after Output2File, so the error found below comes from the close.
    size_t mark = ErrorLogSize();
    EXPECT_FALSE(tool.ClosePdf());
    EXPECT_NE(ErrorsSince(mark).find("no pages"), std::string::npos);
    EXPECT_EQ(ReadAll(path), "old report");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"report.pdf"});
}

TEST_F(PdfWriter, ClosedDocumentLiesUnderItsFinalNameOnly)
{
    std::string path = dir.Path("report.pdf");
    WriteAll(path, "old report");
    ASSERT_TRUE(tool.NewPage());
    ASSERT_TRUE(tool.WriteText(ZrTextAlign_Left, "new report", font, 12));
    tool.EndPage();
    ASSERT_TRUE(tool.Output2File(path));
    // Until the close the old file stays as it was.
    EXPECT_EQ(ReadAll(path), "old report");
    ASSERT_TRUE(tool.ClosePdf());
    // The folder lists exactly one file, so the new report replaced the old one and nothing else
    // was left beside it.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"report.pdf"});
    EXPECT_NE(PageText(path, 1).find("new report"), std::string::npos);
}

TEST_F(PdfWriter, OperationsWithoutDocumentOrPageFail)
{
    // Without Init there is no document; the fixture's writer further down has a document but no
    // page.
    ZrDynaPdfTool fresh;
    EXPECT_FALSE(fresh.Output2File(dir.Path("a.pdf")));
    EXPECT_FALSE(fresh.NewPage());
    EXPECT_FALSE(fresh.Flush());
    EXPECT_TRUE(dir.Files().empty());

    size_t mark = ErrorLogSize();
    EXPECT_FALSE(tool.WriteText(ZrTextAlign_Left, "x", font, 12));
    EXPECT_FALSE(tool.AddOffSet(10));
    EXPECT_FALSE(ErrorsSince(mark).empty());

    // A closed document takes no output file.
    ASSERT_TRUE(tool.NewPage());
    tool.EndPage();
    ASSERT_TRUE(tool.Output2File(dir.Path("b.pdf")));
    ASSERT_TRUE(tool.ClosePdf());
    EXPECT_FALSE(tool.Output2File(dir.Path("c.pdf")));
}

TEST_F(PdfWriter, ClosingAWriterThatHoldsNoDocumentIsNoError)
{
    // Never opened, and closed again after its report was saved (as a
    // report writer releases its writer at the end).
    ZrDynaPdfTool fresh;
    // One mark covers all the closes below, so none of them may log an error.
    size_t mark = ErrorLogSize();
    EXPECT_TRUE(fresh.ClosePdf());
    ASSERT_TRUE(tool.NewPage());
    ASSERT_TRUE(tool.WriteText(ZrTextAlign_Left, "report", font, 12));
    tool.EndPage();
    ASSERT_TRUE(tool.Output2File(dir.Path("report.pdf")));
    ASSERT_TRUE(tool.ClosePdf());
    EXPECT_TRUE(tool.ClosePdf());
    EXPECT_EQ(ErrorsSince(mark), "");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"report.pdf"});
}

TEST_F(PdfWriter, WrittenReportIsOpenedAndPrinted)
{
    ASSERT_TRUE(tool.NewPage());
    for (int i = 1; i <= 3; ++i) {
        if (i > 1)
            tool.NewPage();
        tool.WriteText(ZrTextAlign_Left, Numbered("printed page %d", i), font, 12);
    }
    std::string report = Finish("report.pdf", true);

    // Init is not called here: OpenPdf alone makes the writer ready to print.
    ZrDynaPdfTool printer;
    ASSERT_TRUE(printer.OpenPdf(report));
    EXPECT_EQ(printer.m_pageCount, 3);
    EXPECT_TRUE(printer.TestOpen());
    ASSERT_NE(printer.GetPdf(), nullptr);
    EXPECT_EQ(printer.GetPdf()->ImportFile(), report);
    // The answer is false even though the file is open, so it cannot serve as a test of success;
    // the call still takes the pages in, as the next test shows.
    EXPECT_FALSE(printer.DoPrintPrev());
    // Closing keeps the opened file for the preview and for printing.
    EXPECT_TRUE(printer.ClosePdf());
    ASSERT_NE(printer.GetPdf()->ImportDocument(), nullptr);
    EXPECT_EQ(printer.GetPdf()->GetInPageCount(), 3);

    std::string printed = dir.Path("printed.pdf");
    {
        // Lives in its own block because the file is complete only after the QPdfWriter is
        // destroyed.
        QPdfWriter device(QString::fromStdString(printed));
        device.setResolution(150);
        ASSERT_TRUE(printer.DoPrint(&device, "report"));
    }
    EXPECT_EQ(PageCount(printed), 3);
    QImage page = RenderPage(printed, 2);
    // The tolerance of 100 lets the grey edges of smoothed letters count as black.
    EXPECT_TRUE(ColourBox(page, 0xFF000000, 100).isValid()) << "page printed blank";
}

TEST_F(PdfWriter, PagesTakenFromAnOpenedFileCountAsTheDocumentsPages)
{
    ASSERT_TRUE(tool.NewPage());
    tool.NewPage();
    std::string report = Finish("two.pdf", false);

    ZrDynaPdfTool printer;
    ASSERT_TRUE(printer.OpenPdf(report));
    // m_pageCount gives the pages of an opened file at once, while GetPagesCount counts the pages
    // taken into the document.
    EXPECT_EQ(printer.GetPagesCount(), 0);  // opened, nothing taken in yet
    printer.DoPrintPrev();
    EXPECT_EQ(printer.GetPagesCount(), 2);
    EXPECT_TRUE(printer.ClosePdf());
    EXPECT_EQ(printer.GetPagesCount(), 2);  // the imported document stays
}

TEST_F(PdfWriter, DocumentStillBeingWrittenPrintsAsVectorPages)
{
    ASSERT_TRUE(tool.NewPage());
    tool.WriteText(ZrTextAlign_Left, "first printed", font, 12);
    ASSERT_TRUE(tool.NewPage());
    tool.WriteText(ZrTextAlign_Left, "second printed", font, 12);
    tool.EndPage();
    tool.m_bFooter = true;
    // Draws the footers into the finished pages; the document is then printed without ever being
    // saved.
    ASSERT_TRUE(tool.Flush());
    std::string printed = dir.Path("printed.pdf");
    {
        QPdfWriter device(QString::fromStdString(printed));
        device.setResolution(300);
        // With no device margins, a position on the page is the same position on the printed
        // sheet.
        device.setPageMargins(QMarginsF(0, 0, 0, 0));
        ASSERT_TRUE(tool.DoPrint(&device, "direct"));
    }
    ASSERT_EQ(PageCount(printed), 2);
    // Text can be read back only if the page was printed as text; a page printed as a picture
    // would have none.
    EXPECT_NE(PageText(printed, 2).find("second printed"), std::string::npos);
    EXPECT_NE(PageText(printed, 2).find("第2页 / 共2页"), std::string::npos);
    auto first = Find(Words(printed), "first");
    ASSERT_EQ(first.size(), 1u);
    // At 300 dots per inch 50 points are about 208 dots, which read back as 50 points again.
    EXPECT_NEAR(first[0].xMin, 50, 3);  // same place at the printer's resolution
}

TEST_F(PdfWriter, OpeningAMissingOrBrokenPdfFailsWithLoggedReason)
{
    std::string broken = dir.Path("broken.pdf");
    // Starts like a PDF but holds no objects or page tree, so a check of the first bytes alone
    // would not refuse it.
    WriteAll(broken, "%PDF-1.4 nothing else");
    for (const std::string& path : {dir.Path("missing.pdf"), broken}) {
        ZrDynaPdfTool printer;
        size_t mark = ErrorLogSize();
        EXPECT_FALSE(printer.OpenPdf(path)) << path;
        EXPECT_NE(ErrorsSince(mark).find(path), std::string::npos) << path;
        EXPECT_EQ(printer.m_pageCount, 0);
        // Nothing is open, so the call has to refuse before it touches the null device.
        EXPECT_FALSE(printer.DoPrint(nullptr, "x"));
    }
}

}  // namespace
