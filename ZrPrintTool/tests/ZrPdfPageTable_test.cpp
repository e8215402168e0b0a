// Tables of the PDF writer: cells, placement, splitting over pages, keeping
// together, captions, pictures beside tables and footer tables, read back
// from the written files.
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfPageTable.h"
#include "ZrPrintTool/tests/support/PdfTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace pdftest;

namespace {

// Lets the tests tell a picture from the text and grid lines of a table in the rendered page.
constexpr QRgb kRed = 0xFFFF0000;

// The fixture's document already has a page and a font, so a test can place a table at offset 50
// at once. Table builds the rows, one of the writer's table calls lays them out and moves
// m_offset, Finish saves the file, and Rows reads the row positions back from it. Tests that run
// several cases make a writer for each, since a saved document is closed; the fixture's own page
// then stays unused.
class PdfTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        ASSERT_TRUE(tool.Init());
        ASSERT_TRUE(tool.NewPage());
        tool.SetFont(font);
    }

    // Rows "rNNN" | N | N/2 with three columns over the content width,
    // under caption rows "cNa" | "cNb" | "cNc" when there are any.
    std::unique_ptr<ZrPdfPageTable> Table(int rows, ZrDynaPdfTool* writer = nullptr, int captions = 0)
    {
        // A table is bound to its writer when it is made, so a test with a writer of its own has
        // to pass it here and draw with the same one. Three columns over 495 points are 165 each.
        auto table = std::make_unique<ZrPdfPageTable>(writer ? writer : &tool, 3);
        for (int i = 0; i < captions; ++i) {
            // AddRow hands back the row to be filled; the tests never delete the rows and cells
            // they create.
            ZrPdfPageRow* row = table->AddRow(new ZrPdfPageRow);
            for (const char* column : {"a", "b", "c"})
                row->AddCell(new ZrPdfPageCell(Numbered("c%d", i) + column, CellHAlign_Center, CellVAlign_Bottom));
        }
        // Counts rows from the top, so the caption rows have to be the first ones added.
        table->SetCaptionRows(captions);
        for (int i = 0; i < rows; ++i) {
            ZrPdfPageRow* row = table->AddRow(new ZrPdfPageRow);
            // The three cells use the text, integer and double constructors. Row 7 shows r007,
            // 1007 and 3.500000, texts that no other row repeats, which lets Rows match the cells
            // of a row by their text.
            row->AddCell(new ZrPdfPageCell(Numbered("r%03d", i), CellHAlign_Left, CellVAlign_Bottom));
            row->AddCell(new ZrPdfPageCell(1000 + i, CellHAlign_Center, CellVAlign_Bottom));
            row->AddCell(new ZrPdfPageCell(i / 2.0, CellHAlign_Left, CellVAlign_Bottom));
        }
        return table;
    }

    std::string Finish(const std::string& name, bool footer = false)
    {
        return FinishPdf(tool, dir.Path(name), footer);
    }

    // Rows found in the file: page and top of each "rNNN", checking that the
    // row's three cells sit on one line of one page.
    struct RowPlace { int page; double top; };
    std::map<int, RowPlace> Rows(const std::string& pdf)
    {
        // Keyed by row number, so a test can walk the rows in order whatever order the words were
        // read in.
        std::map<int, RowPlace> rows;
        auto words = Words(pdf);
        // emplace keeps the first word of each text and ignores later ones.
        std::map<std::string, Word> byText;
        for (const Word& w : words)
            byText.emplace(w.text, w);
        for (const Word& w : words) {
            int n;
            // The scan would accept r1 or the start of r0001 as well; the length of four leaves
            // just the texts Table makes.
            if (std::sscanf(w.text.c_str(), "r%03d", &n) != 1 || w.text.size() != 4)
                continue;
            EXPECT_EQ(rows.count(n), 0u) << "row " << n << " drawn twice";
            rows[n] = {w.page, w.yMin};
            // The other cells of the row sit on the same line of the same page.
            const std::string others[] = {
                std::to_string(1000 + n), Numbered("%d", n / 2) + (n % 2 ? ".500000" : ".000000")};
            for (const std::string& text : others) {
                auto it = byText.find(text);
                if (it == byText.end()) {
                    // A fatal assertion needs a function returning void, so a missing cell is
                    // reported this way and the search goes on.
                    ADD_FAILURE() << "row " << n << " lacks " << text;
                    continue;
                }
                EXPECT_EQ(it->second.page, w.page) << "row " << n << " torn apart";
                EXPECT_NEAR(it->second.yMin, w.yMin, 1.0) << "row " << n;
            }
        }
        return rows;
    }

    ScratchDir dir;
    // Tables made inside a test are locals, so they are gone before the writer they point to.
    ZrDynaPdfTool tool;
    ZrPdfFont font;
};

TEST_F(PdfTable, CellsShowIntegersDoublesAndChineseTextAsGiven)
{
    struct Case { ZrPdfPageCell* cell; const char* shown; };
    const Case cases[] = {
        {new ZrPdfPageCell(42, CellHAlign_Left, CellVAlign_Bottom), "42"},
        {new ZrPdfPageCell(1.5, CellHAlign_Left, CellVAlign_Bottom), "1.500000"},
        {new ZrPdfPageCell(-3, CellHAlign_Left, CellVAlign_Bottom), "-3"},
        {new ZrPdfPageCell(std::string("氯离子浓度"), CellHAlign_Center, CellVAlign_Bottom), "氯离子浓度"},
    };
    ZrPdfPageTable table(&tool, 1);
    for (const Case& c : cases) {
        // The text is ready from the constructor, before the cell belongs to any row; a double
        // gets six decimals.
        EXPECT_EQ(c.cell->m_text, c.shown);
        ZrPdfPageRow* row = table.AddRow(new ZrPdfPageRow);
        EXPECT_EQ(row->AddCell(c.cell), c.cell);
        // Adding the cell gives it its place: the row's index, the column by order of adding, and
        // a pointer back to the row.
        EXPECT_EQ(c.cell->m_row, row->m_index);
        EXPECT_EQ(c.cell->m_col, 0);
        EXPECT_EQ(c.cell->m_owner, row);
    }
    ASSERT_TRUE(tool.WriteTable(&table, false, 0.0));
    std::string pdf = Finish("cells.pdf");
    auto words = Words(pdf);
    // None of the texts holds a space, so the words correspond one to one to the cells.
    ASSERT_EQ(words.size(), std::size(cases));
    for (size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(words[i].text, cases[i].shown);
}

TEST_F(PdfTable, TableThatFitsIsDrawnOnceAndMovesTheWritingPosition)
{
    auto table = Table(5);
    float height = table->GetHeight();
    EXPECT_GE(height, 5 * 10.0f);
    int before = tool.m_page->m_offset;
    ASSERT_TRUE(tool.WriteTable(table.get(), false, 0.0));
    // The offset is a whole number, so the fraction of the table height is dropped.
    EXPECT_EQ(tool.m_page->m_offset, before + int(height));
    // No rows are left waiting for another page.
    EXPECT_FALSE(table->HaveMore());
    std::string pdf = Finish("fits.pdf");
    EXPECT_EQ(PageCount(pdf), 1);
    auto rows = Rows(pdf);
    ASSERT_EQ(rows.size(), 5u);
    // The text stands about 2 points below the top edge of its cell.
    EXPECT_NEAR(rows[0].top, 50 + 2, 3);
}

TEST_F(PdfTable, TableLongerThanAPageIsSplitWithItsRowsIntact)
{
    // Moves the start of the table to 62, so its first part begins lower than the later ones.
    tool.WriteText(ZrTextAlign_Left, "before the table", font, 12);
    auto table = Table(150);
    ASSERT_TRUE(tool.WriteTable(table.get(), false, 0.0));
    tool.WriteText(ZrTextAlign_Left, "after the table", font, 12);
    std::string pdf = Finish("split.pdf", true);

    int pages = PageCount(pdf);
    // A row is at least 10 points high, so 150 rows need 1500 points or more, while two pages
    // offer at most 2 * 692 = 1384.
    EXPECT_GE(pages, 3);
    auto rows = Rows(pdf);
    ASSERT_EQ(rows.size(), 150u);
    // Comparing each row with the one before it covers both the order down a page and the step to
    // the next page.
    for (int i = 1; i < 150; ++i) {
        const RowPlace& prev = rows[i - 1];
        const RowPlace& cur = rows[i];
        if (cur.page == prev.page) {
            EXPECT_GT(cur.top, prev.top) << "row " << i;
        } else {
            EXPECT_EQ(cur.page, prev.page + 1) << "row " << i;
            // A later part starts at the first writing position of its page.
            EXPECT_NEAR(cur.top, 50 + 2, 3) << "row " << i;
        }
        EXPECT_LT(cur.top, 742) << "row " << i << " below the layout area";
    }
    // The last row stands on the last page, so no empty page follows the table.
    EXPECT_EQ(rows[149].page, pages);
    // Footers were added to every page, text after the table follows it.
    for (int p = 1; p <= pages; ++p)
        EXPECT_NE(PageText(pdf, p).find(Numbered("第%d页", p)), std::string::npos);
    EXPECT_NE(PageText(pdf, pages).find("after the table"), std::string::npos);
}

// A table of two caption rows going on over pages, begun at the top of a
// page and where only its caption rows fit: the caption rows never stand
// at the foot of a page without a row under them, and stand again at the
// top of every page the table goes on to, above the rows left; every row
// is drawn once.
TEST_F(PdfTable, CaptionRowsStandAgainAtTheTopOfEveryPageATableGoesOnTo)
{
    // Measured rather than written as a number, so the cases keep their meaning if the default
    // font or padding changes.
    const double rowHeight = Table(3)->GetHeight() / 3;
    struct Case { const char* name; double room; int firstPage; };
    // Room for two and a half rows holds both caption rows but not a body row under them, so the
    // table has to move to page 2 as a whole.
    for (const Case c : {Case{"at the top", 0, 1}, Case{"caption rows fit alone", 2.5 * rowHeight, 2}}) {
        SCOPED_TRACE(c.name);
        ZrDynaPdfTool writer;
        ASSERT_TRUE(writer.Init());
        ASSERT_TRUE(writer.NewPage());
        // Uses up the page until just the wanted room is left. If rows were 16 points high, the
        // room would be 40 and the offset would move by 692 - 40 = 652.
        if (c.room > 0)
            writer.AddOffSet(writer.m_page->GetLeftHeight() - int(c.room));
        auto table = Table(100, &writer, 2);
        ASSERT_TRUE(writer.WriteTable(table.get(), false, 0.0));
        std::string pdf = FinishPdf(writer, dir.Path("captions.pdf"), false);
        auto rows = Rows(pdf);
        ASSERT_EQ(rows.size(), 100u);
        EXPECT_EQ(rows[0].page, c.firstPage);
        EXPECT_GE(rows[99].page, c.firstPage + 2);
        // The topmost row of every page, and the caption rows above it.
        std::map<int, double> tops;
        for (const auto& [n, place] : rows)
            if (tops.count(place.page) == 0 || place.top < tops[place.page])
                tops[place.page] = place.top;
        auto words = Words(pdf);
        // The first and last column of both caption rows stand for the whole caption.
        for (const char* caption : {"c0a", "c0c", "c1a", "c1c"}) {
            SCOPED_TRACE(caption);
            std::map<int, double> shown;
            for (const Word& w : Find(words, caption))
                shown[w.page] = w.yMin;
            // Equal sizes, together with the lookup of each page below, mean that the captions
            // stand on exactly the pages that have body rows.
            ASSERT_EQ(shown.size(), tops.size());
            for (const auto& [page, top] : tops) {
                ASSERT_EQ(shown.count(page), 1u) << "page " << page;
                EXPECT_LT(shown[page], top) << "page " << page;
                // The upper caption row stands two rows above the first body row and the lower one
                // a single row above it; the third row height is slack.
                EXPECT_GT(shown[page], top - 3 * rowHeight) << "page " << page;
            }
        }
    }
}

TEST_F(PdfTable, KeepTogetherMovesATableThatFitsOnAPageWhole)
{
    struct Case { bool keep; int firstPage; int lastPage; };
    for (const Case c : {Case{true, 2, 2}, Case{false, 1, 2}}) {
        SCOPED_TRACE(c.keep ? "keep together" : "split");
        ZrDynaPdfTool writer;
        ASSERT_TRUE(writer.Init());
        ASSERT_TRUE(writer.NewPage());
        writer.AddOffSet(600);  // 92 points left
        auto table = Table(12, &writer);
        // The two bounds make the case: too high for the 92 points left here, yet lower than the
        // 692 of a fresh page, so keeping it together is possible.
        ASSERT_GT(table->GetHeight(), 92);
        ASSERT_LT(table->GetHeight(), 692);
        ASSERT_TRUE(writer.WriteTable(table.get(), c.keep, 0.0));
        writer.EndPage();
        std::string pdf = dir.Path(c.keep ? "keep.pdf" : "nokeep.pdf");
        ASSERT_TRUE(writer.Output2File(pdf));
        ASSERT_TRUE(writer.ClosePdf());
        auto rows = Rows(pdf);
        ASSERT_EQ(rows.size(), 12u);
        EXPECT_EQ(rows[0].page, c.firstPage);
        EXPECT_EQ(rows[11].page, c.lastPage);
        if (c.keep) {
            // The moved table starts at the top of page 2: 50 plus the 2 points above the text.
            EXPECT_NEAR(rows[0].top, 52, 3);
        }
    }
}

TEST_F(PdfTable, KeptTableTallerThanAPageStartsOnANewPageThenSplits)
{
    tool.WriteText(ZrTextAlign_Left, "intro", font, 12);
    auto table = Table(100);
    // Higher than any page can hold, so keeping it together cannot be honoured.
    ASSERT_GT(table->GetHeight(), tool.GetClientHeight());
    ASSERT_TRUE(tool.WriteTable(table.get(), true, 0.0));
    std::string pdf = Finish("keep-tall.pdf");
    auto rows = Rows(pdf);
    ASSERT_EQ(rows.size(), 100u);
    // The intro stands on page 1, so the table first gets a fresh page of its own and is split
    // only from there on.
    EXPECT_EQ(rows[0].page, 2);
    EXPECT_NEAR(rows[0].top, 52, 3);
    EXPECT_GE(rows[99].page, 3);
}

TEST_F(PdfTable, CaptionAndTableKeptTogetherMoveToANewPage)
{
    tool.AddOffSet(620);  // 72 points left: the table fits, caption and table do not
    auto table = Table(4);
    ASSERT_LT(table->GetHeight(), 72);
    // The table alone would fit in 742 - 670 = 72 points, but not with its 14 point caption. A
    // writer that measured the table by itself would leave the caption on page 1.
    ASSERT_GT(table->GetHeight() + 14, 72);
    ZrPdfFont bold("SimSun", 600 << 20, 12.0);
    ASSERT_TRUE(tool.WriteTable_Text(table.get(), ZrTextAlign_Left, "表1 样品结果", bold, 14, true));
    std::string pdf = Finish("caption.pdf");
    auto words = Words(pdf);
    // The caption reads back as two words, split at its space; the second one is enough to find
    // it.
    auto caption = Find(words, "样品结果");
    ASSERT_EQ(caption.size(), 1u);
    EXPECT_EQ(caption[0].page, 2);
    auto rows = Rows(pdf);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].page, 2);
    EXPECT_GT(rows[0].top, caption[0].yMax - 1);
}

TEST_F(PdfTable, TableWithPictureBesideIt)
{
    std::string picture = dir.Path("eluent.pic");
    WriteRectPicture(picture, 400, 300, kRed);
    // At 240 points wide the table stays within the half of the content left of the picture.
    ZrPdfPageTable table(&tool, 1, 1, 240.0f, 10.0f);
    for (int i = 0; i < 3; ++i)
        table.AddRow(new ZrPdfPageRow)->AddCell(new ZrPdfPageCell(Numbered("r%03d", i), CellHAlign_Left, CellVAlign_Bottom));
    int top = tool.m_page->m_offset;
    ASSERT_TRUE(tool.WriteTable_Image(&table, picture, 0.0));
    // Picture: half the content width, 0.618 of that high, at the page middle.
    EXPECT_EQ(tool.m_page->m_offset, top + 152);
    std::string pdf = Finish("table-image.pdf");
    QRect box = ColourBox(RenderPage(pdf, 1), kRed);
    // Half of 495 is 247 in whole points, so the picture starts at 50 + 247 = 297; 0.618 * 247
    // gives its height of 152. It is higher than the three rows and therefore sets the new offset.
    EXPECT_NEAR(box.x(), 297, 1);
    EXPECT_NEAR(box.y(), top, 1);
    EXPECT_NEAR(box.width(), 247, 2);
    EXPECT_NEAR(box.height(), 152, 2);
    auto words = Words(pdf);
    // Find matches part of a word, so r00 brings back r000, r001 and r002.
    ASSERT_EQ(Find(words, "r00").size(), 3u);
    for (const Word& w : Find(words, "r00"))
        EXPECT_LT(w.xMax, 297);
}

TEST_F(PdfTable, TablesThatCannotBePlacedFailWithLoggedReasonAndDrawNothing)
{
    std::string picture = dir.Path("eluent.pic");
    WriteRectPicture(picture, 400, 300, kRed);
    // Has columns but never gets a row.
    ZrPdfPageTable empty(&tool, 3);
    auto tall = Table(100);
    auto small = Table(2);
    struct Case { const char* what; std::function<bool()> write; };
    // The cases run one after another on the same page. Each must leave offset and page count
    // untouched, or the checks of the next case would fail too.
    const Case cases[] = {
        {"empty, own height", [&] { return tool.WriteTable(&empty, false, 0.0); }},
        {"empty, given height", [&] { return tool.WriteTable(&empty, 100, true); }},
        {"empty with caption", [&] { return tool.WriteTable_Text(&empty, ZrTextAlign_Left, "cap", font, 12, true); }},
        {"empty beside picture", [&] { return tool.WriteTable_Image(&empty, picture, 0.0); }},
        {"empty footer", [&] { return tool.WriteFooterTable(&empty); }},
        {"no table", [&] { return tool.WriteTable(nullptr, false, 0.0); }},
        {"higher than a page beside picture", [&] { return tool.WriteTable_Image(tall.get(), picture, 0.0); }},
        {"missing picture", [&] { return tool.WriteTable_Image(small.get(), dir.Path("none.pic"), 0.0); }},
    };
    // Moves the offset to 150, so a call that wrongly began a page or moved the position would
    // show.
    tool.AddOffSet(100);
    for (const Case& c : cases) {
        size_t mark = ErrorLogSize();
        EXPECT_FALSE(c.write()) << c.what;
        EXPECT_FALSE(ErrorsSince(mark).empty()) << c.what;
        EXPECT_EQ(tool.m_page->m_offset, 150) << c.what;
        EXPECT_EQ(tool.GetPagesCount(), 1) << c.what;
    }
    std::string pdf = Finish("nothing.pdf");
    // The file still has its one page, so it can be saved and shown to be blank.
    EXPECT_TRUE(Words(pdf).empty());
    EXPECT_FALSE(ColourBox(RenderPage(pdf, 1), kRed).isValid());
}

// Longest run of dark pixels in a row of the band [top, bottom).
int LongestDarkRun(const QImage& page, int top, int bottom)
{
    int longest = 0;
    for (int y = top; y < bottom && y < page.height(); ++y) {
        int run = 0;
        for (int x = 0; x < page.width(); ++x) {
            QRgb p = page.pixel(x, y);
            // A lighter pixel ends the run. Letters have gaps between their strokes and give short
            // runs, while a ruled line gives one about as long as the table is wide.
            run = qGray(p) < 160 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

TEST_F(PdfTable, FooterLinesInTheBottomMarginOfEveryPageWithoutLines)
{
    auto table = Table(3);  // bordered body table
    tool.WriteTable(table.get(), false, 0.0);
    tool.NewPage();
    tool.WriteText(ZrTextAlign_Left, "second page", font, 12);
    // Mode, texts, fonts and count have to be set before the document is finished, because that is
    // when the footer is drawn.
    tool.m_footerMode = 1;
    tool.m_footerTexts = {"Orvel 离子色谱 footer one", "审核人：____ footer two"};
    tool.m_footerFonts = {ZrPdfFont("SimSun", 0, 9.0), ZrPdfFont("SimSun", 600 << 20, 9.0)};
    tool.m_footerCount = 2;
    std::string pdf = Finish("footer-table.pdf", true);

    ASSERT_EQ(PageCount(pdf), 2);
    auto words = Words(pdf);
    for (int p = 1; p <= 2; ++p) {
        std::string text = PageText(pdf, p);
        EXPECT_NE(text.find("footer one"), std::string::npos) << text;
        EXPECT_NE(text.find("footer two"), std::string::npos) << text;
        EXPECT_NE(text.find("离子色谱"), std::string::npos) << text;
        for (const Word& w : words) {
            if (w.page == p && w.text.rfind("footer", 0) == 0) {
                // The bottom margin starts at 842 - 50 = 792.
                EXPECT_GE(w.yMin, 792.0) << w.text;
            }
        }
        QImage page = RenderPage(pdf, p);
        // 100 pixels, at one to the point, is far below the 495 of a table line and above what the
        // letters give.
        EXPECT_LT(LongestDarkRun(page, 792, 842), 100) << "lines in the footer of page " << p;
    }
    // The body table does draw lines, so the probe sees them.
    EXPECT_GT(LongestDarkRun(RenderPage(pdf, 1), 50, 120), 400);
}

TEST_F(PdfTable, FooterCountBeyondItsTextsAndFontsStaysInsideTheLists)
{
    tool.WriteText(ZrTextAlign_Left, "body", font, 12);
    tool.m_footerMode = 1;
    tool.m_footerTexts = {"first footer line", "second footer line"};
    tool.m_footerFonts = {ZrPdfFont("SimSun", 0, 9.0)};
    // Five lines are asked for with two texts and one font in the lists. Both texts are drawn, the
    // second without a font of its own, and the log names the count that was asked for.
    tool.m_footerCount = 5;
    std::string pdf = Finish("footer-clamped.pdf", true);
    std::string text = PageText(pdf, 1);
    EXPECT_NE(text.find("first footer line"), std::string::npos) << text;
    EXPECT_NE(text.find("second footer line"), std::string::npos) << text;
    EXPECT_NE(LogText().find("footer of 5 lines"), std::string::npos);
}

TEST_F(PdfTable, NestedTableAndPictureCellsDrawInsideTheirCells)
{
    std::string picture = dir.Path("cell.png");
    WriteRectPng(picture, 100, 50, kRed);
    // The cell below gets just the address of this table, so it has to live until the outer table
    // is drawn; declared first, it is also destroyed last.
    ZrPdfPageTable inner(&tool, 1, 2, 150.0f, 10.0f);
    for (int i = 0; i < 2; ++i) {
        ZrPdfPageRow* row = inner.AddRow(new ZrPdfPageRow);
        row->AddCell(new ZrPdfPageCell(Numbered("in%dA", i), CellHAlign_Left, CellVAlign_Bottom));
        row->AddCell(new ZrPdfPageCell(Numbered("in%dB", i), CellHAlign_Left, CellVAlign_Bottom));
    }
    ZrPdfPageTable outer(&tool, 3);
    ZrPdfPageRow* row = outer.AddRow(new ZrPdfPageRow);
    row->AddCell(new ZrPdfPageCell(std::string("outer"), CellHAlign_Left, CellVAlign_Top));
    row->AddCellTable(new ZrPdfPageCell_Table(&inner, CellHAlign_Left, CellVAlign_Top));
    row->AddCellImage(new ZrPdfPageCell_Image(picture, CellHAlign_Left, CellVAlign_Top));
    // The row grows to its highest cell, here at least the nested table and the 50 points of the
    // picture.
    EXPECT_GE(outer.GetHeight(), inner.GetHeight());
    EXPECT_GE(outer.GetHeight(), 50.0f);
    ASSERT_TRUE(tool.WriteTable(&outer, false, 0.0));
    std::string pdf = Finish("nested.pdf");

    auto words = Words(pdf);
    for (const char* name : {"in0A", "in0B", "in1A", "in1B"}) {
        auto found = Find(words, name);
        ASSERT_EQ(found.size(), 1u) << name;
        // The columns are 165 wide and start at 50, 215 and 380.
        EXPECT_GT(found[0].xMin, 50 + 165) << name;  // in the second column
        EXPECT_LT(found[0].xMax, 50 + 330) << name;
    }
    QRect box = ColourBox(RenderPage(pdf, 1), kRed);
    ASSERT_TRUE(box.isValid());
    EXPECT_GE(box.left(), 50 + 330);  // in the third column
    // The picture is narrower than its column and keeps its own 100 x 50.
    EXPECT_NEAR(box.width(), 100, 2);
    EXPECT_NEAR(box.height(), 50, 2);
}

TEST_F(PdfTable, FontSetForAllRowsAppliesToRowsAddedLater)
{
    ZrPdfPageTable plain(&tool, 2);
    ZrPdfPageTable large(&tool, 2);
    // -1 stands for all rows and all columns. It is set while the table is still empty, so rows
    // added later have to take it up.
    large.SetFont(-1, -1, ZrPdfFont("SimSun", 0, 20.0));
    for (ZrPdfPageTable* t : {&plain, &large})
        for (int i = 0; i < 3; ++i)
            t->AddRow(new ZrPdfPageRow)->AddCell(new ZrPdfPageCell(i, CellHAlign_Left, CellVAlign_Bottom));
    // Each row holds a 20 point line and at least 2 points of padding.
    EXPECT_GE(large.GetHeight(), 3 * 22.0f);
    EXPECT_LT(plain.GetHeight(), 3 * 20.0f);
    // One row set back to the plain font.
    float before = large.GetHeight();
    // Row numbers start at 0, so this is the middle row.
    large.SetFont(1, -1, ZrPdfFont());
    EXPECT_LT(large.GetHeight(), before - 5);
}

TEST_F(PdfTable, TableOfFractionalRowHeightsIsDrawnWholeAtItsOwnHeight)
{
    // Rows of 10.5 + 2 + 4 points: the table's own height truncated is less
    // than the sum of its rows.
    for (bool keep : {false, true}) {
        ZrPdfPageTable table(&tool, 1);
        table.SetFont(-1, -1, ZrPdfFont("SimSun", 0, 10.5));
        for (int i = 0; i < 3; ++i)
            table.AddRow(new ZrPdfPageRow)->AddCell(new ZrPdfPageCell(Numbered("frac%d", i), CellHAlign_Left, CellVAlign_Bottom));
        // Three rows of 16.5 make 49.5, so the table has the fraction this test depends on.
        ASSERT_NE(table.GetHeight(), float(int(table.GetHeight())));
        ASSERT_TRUE(tool.WriteTable(&table, keep, 0.0));
        // If the rows were measured against the truncated 49, the third would not fit and would be
        // left over.
        EXPECT_FALSE(table.HaveMore()) << "keep " << keep;
    }
    std::string pdf = Finish("fractional.pdf");
    // Three rows from each of the two tables.
    EXPECT_EQ(Find(Words(pdf), "frac").size(), 6u);
}

// A column of the unbroken width of its text shows every line of the text
// whole, in plain and bold type; two points narrower, the widest line
// breaks.
TEST_F(PdfTable, AColumnOfTheUnbrokenWidthShowsEveryLineOfItsTextWhole)
{
    const ZrPdfFont bold("SimSun", 600 << ZrPdfFont::kStyleWeightShift, 10.0);
    struct Case { std::string text; ZrPdfFont font; std::vector<std::string> lines; };
    const Case cases[] = {
        {"3.216667", font, {"3.216667"}},
        {"2.067963 mg/L", font, {"2.067963 mg/L"}},
        {"峰面积\n[(μS/cm)*min]", bold, {"峰面积", "[(μS/cm)*min]"}},
        {"保留时间", bold, {"保留时间"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (const double narrower : {0.0, 2.0}) {
            SCOPED_TRACE(c.text + (narrower > 0 ? ", narrower" : ""));
            ZrDynaPdfTool writer;
            ASSERT_TRUE(writer.Init());
            ASSERT_TRUE(writer.NewPage());
            // The width for a text with line breaks is that of its widest line, and it covers what
            // the cell needs around the text.
            const double width = ZrPdfPageTable::UnbrokenWidth(c.text, c.font) - narrower;
            ZrPdfPageTable table(&writer, 1, 1, float(width), 10.0f);
            table.SetFont(-1, -1, c.font);
            table.AddRow(new ZrPdfPageRow)->AddCell(new ZrPdfPageCell(c.text, CellHAlign_Center, CellVAlign_Bottom));
            ASSERT_TRUE(writer.WriteTable(&table, false, 0.0));
            // The words read back, a line of text at a time.
            std::map<int, std::string> lines;
            for (const Word& w : Words(FinishPdf(writer, dir.Path(Numbered("unbroken%d.pdf", n++)), false))) {
                // Words of one line share their lower edge. Rounding it to whole points lets tiny
                // differences fall on the same key, and the map keeps the lines in order down the
                // page.
                std::string& line = lines[int(w.yMax + 0.5)];
                // Words are split at spaces, so the space is put back: 2.067963 and mg/L become
                // one line again.
                line += (line.empty() ? "" : " ") + w.text;
            }
            std::vector<std::string> shown;
            for (const auto& [y, line] : lines)
                shown.push_back(line);
            if (narrower > 0)
                EXPECT_GT(shown.size(), c.lines.size());
            else
                EXPECT_EQ(shown, c.lines);
        }
    }
}

// Columns set to widths of their own, the others sharing what is left of
// the table width equally: read back, each column's texts stand within its
// borders, the grid lines stand at its edges, and a text wider than an
// equal share wraps in an equal column but stands on one line in a column
// set wide enough for it. A width for no column, or below 0, is refused.
TEST_F(PdfTable, ColumnsSetToOwnWidthsAndTheOthersShareTheRest)
{
    const std::string wide = "12345.678901 98765.432109 24680.135790";
    // Wider than an equal share of 165, so it wraps there, but narrower than 300, so it fits on
    // one line in the columns set wide.
    ASSERT_GT(ZrPdfPageTable::UnbrokenWidth(wide, font), 495.0 / 3);
    ASSERT_LT(ZrPdfPageTable::UnbrokenWidth(wide, font), 300.0);
    struct Case { const char* what; std::vector<std::pair<int, float>> set; std::vector<double> edges; size_t wideLines; };
    // The edges follow from the rest: with 300 in the middle the outer columns get (495 - 300) / 2
    // = 97.5 each, and with 60 and 100 outside the middle one gets 495 - 160 = 335.
    const Case cases[] = {
        {"none set", {}, {50, 215, 380, 545}, 2},
        {"the middle set", {{1, 300.0f}}, {50, 147.5, 447.5, 545}, 1},
        {"both outer set", {{0, 60.0f}, {2, 100.0f}}, {50, 110, 445, 545}, 1},
        {"refused", {{3, 100.0f}, {-1, 100.0f}, {0, -5.0f}}, {50, 215, 380, 545}, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZrDynaPdfTool writer;
        ASSERT_TRUE(writer.Init());
        ASSERT_TRUE(writer.NewPage());
        ZrPdfPageTable table(&writer, 3);
        for (const auto& [col, width] : c.set) {
            const size_t mark = ErrorLogSize();
            table.SetColWidth(col, width);
            // Columns run from 0 to 2, so both 3 and -1 name none. A refused width must log an
            // error and leave the equal shares as they were; an accepted one must log nothing.
            const bool refused = col < 0 || col >= 3 || width < 0;
            EXPECT_EQ(!ErrorsSince(mark).empty(), refused) << col << " " << width;
        }
        for (const CellHAlign align : {CellHAlign_Left, CellHAlign_Right}) {
            ZrPdfPageRow* row = table.AddRow(new ZrPdfPageRow);
            for (int col = 0; col < 3; ++col)
                row->AddCell(new ZrPdfPageCell(Numbered(align == CellHAlign_Left ? "left%d" : "right%d", col), align,
                                               CellVAlign_Bottom));
        }
        ZrPdfPageRow* row = table.AddRow(new ZrPdfPageRow);
        // The empty cell holds the first column, so that the wide text lands in the middle one.
        row->AddCell(new ZrPdfPageCell());
        row->AddCell(new ZrPdfPageCell(wide, CellHAlign_Center, CellVAlign_Bottom));
        ASSERT_TRUE(writer.WriteTable(&table, false, 0.0));
        const std::string pdf = FinishPdf(writer, dir.Path(Numbered("widths%d.pdf", n++)), false);
        const std::vector<Word> words = Words(pdf);
        // Compares the whole text, unlike Find, and reports a missing word without ending the
        // test.
        auto word = [&](const std::string& text) {
            for (const Word& w : words)
                if (w.text == text)
                    return w;
            ADD_FAILURE() << text << " not drawn";
            return Word{};
        };
        // Left- and right-aligned texts at their column's edges, in from
        // them by the cell padding.
        for (int col = 0; col < 3; ++col) {
            // The padding is 2 points on either side, so left0 starts at 52 in an equal column and
            // right0 ends at 213.
            EXPECT_NEAR(word(Numbered("left%d", col)).xMin, c.edges[size_t(col)] + 2, 1) << col;
            EXPECT_NEAR(word(Numbered("right%d", col)).xMax, c.edges[size_t(col) + 1] - 2, 1) << col;
        }
        // The wide text within the middle column, on its lines.
        std::set<int> lines;
        for (const Word& w : words)
            if (wide.find(w.text) != std::string::npos) {
                EXPECT_GE(w.xMin, c.edges[1]) << w.text;
                EXPECT_LE(w.xMax, c.edges[2]) << w.text;
                lines.insert(int(w.yMax + 0.5));
            }
        EXPECT_EQ(lines.size(), c.wideLines);
        // Lines down every edge through the first row.
        const QImage page = RenderPage(pdf, 1);
        const Word first = word("left0");
        // Half way down the text of the first row, away from the horizontal lines above and below
        // it.
        const int y = int((first.yMin + first.yMax) / 2);
        for (const double edge : c.edges) {
            int darkest = 255;
            // Looks one pixel to either side, since an edge such as 147.5 falls between pixels.
            // The texts start 2 points in from the edge, so the line is what makes the pixel dark.
            for (int x = int(edge) - 1; x <= int(edge) + 1; ++x)
                darkest = std::min(darkest, qGray(page.pixel(x, y)));
            EXPECT_LT(darkest, 128) << "no line at " << edge;
        }
    }
}

TEST_F(PdfTable, RowHigherThanAPageIsDrawnOnceInsteadOfPagingForever)
{
    std::string text;
    // 6000 characters, enough to fill more than a page at the full width.
    for (int i = 0; i < 600; ++i)
        text += "long text ";
    ZrPdfPageTable table(&tool, 1, 5, 495.0f, 10.0f);
    ZrPdfPageRow* row = table.AddRow(new ZrPdfPageRow);
    row->AddCell(new ZrPdfPageCell(text, CellHAlign_Left, CellVAlign_Top));
    table.AddRow(new ZrPdfPageRow)->AddCell(new ZrPdfPageCell(std::string("next row"), CellHAlign_Left, CellVAlign_Top));
    // The first row alone is what makes the table this high, so moving it to a new page can never
    // make it fit.
    ASSERT_GT(table.GetHeight(), tool.GetClientHeight());
    // Leaves 392 points, so the high row does not start on a fresh page.
    tool.AddOffSet(300);
    ASSERT_TRUE(tool.WriteTable(&table, false, 0.0));
    // A writer that began a page whenever the row did not fit would never finish. Three pages
    // allow one for the start, one for the high row and one for the row after it.
    EXPECT_LE(tool.GetPagesCount(), 3);
    std::string pdf = Finish("tall-row.pdf");
    // Without a page number the text of the whole file is read, so the row may stand on whichever
    // page it reached.
    EXPECT_NE(PageText(pdf).find("next row"), std::string::npos);
}

}  // namespace
