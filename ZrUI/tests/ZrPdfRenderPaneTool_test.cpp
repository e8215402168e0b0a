// Preview of a report written by the system's PDF writer, page by page.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "ZrUI/Preview/ZrPdfRenderPage.h"
#include "ZrUI/Preview/ZrPdfRenderPaneTool.h"
#include "ZrUI/tests/support/WaitRendered.h"

namespace {

// Looks at every second pixel of every second row, about a quarter of the image, and counts those
// with a grey value under 128. The result serves only to compare pages of the same size.
int DarkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

TEST(ZrPdfRenderPaneTool, PagesOfAWrittenReportArePreviewedOneByOne)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("report.pdf").toStdString();
    {
        ZrDynaPdfTool writer;
        ASSERT_TRUE(writer.Init());
        ZrPdfFont big("SimSun", 0, 40);
        // Page n gets 3n lines, so the pages hold 3, 6 and 9 lines and their ink can be ranked.
        for (int page = 1; page <= 3; ++page) {
            ASSERT_TRUE(writer.NewPage());
            for (int line = 0; line < page * 3; ++line)
                ASSERT_TRUE(writer.WriteText(ZrTextAlign_Left, "第" + std::to_string(page) + "页 ████████", big, 60));
        }
        // The last page is ended before the flush, and the file is written before the document is
        // closed.
        writer.EndPage();
        ASSERT_TRUE(writer.Flush());
        ASSERT_TRUE(writer.Output2File(path));
        ASSERT_TRUE(writer.ClosePdf());
    }
    // Declared before the pane, so it is destroyed after it.
    ZrDynaPdfTool opened;
    ASSERT_TRUE(opened.OpenPdf(path));
    ASSERT_EQ(opened.m_pageCount, 3);

    QWidget host;
    host.resize(620, 900);
    host.show();
    ZrPdfRenderPane pane;
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 600, 880), &host), 1);
    EXPECT_TRUE(pane.GetPagePanes().empty());   // nothing opened yet
    ZrPdfRenderFlush(pane, &opened);
    const auto& pages = pane.GetPagePanes();
    ASSERT_EQ(static_cast<int>(pages.size()), opened.m_pageCount);

    std::vector<int> ink;
    for (int i = 0; i < 3; ++i) {
        // Scrolls page i to the top of the pane before waiting for its image; page heights are
        // taken from the pane, not assumed.
        pane.UpdateScrollPos(i * pane.GetPageHeight(), 0);
        ASSERT_TRUE(WaitRendered(pages[i])) << "page " << i + 1;
        ink.push_back(DarkPixels(pages[i]->GetRenderPage()->GetImage()));
    }
    // Each page carries more text than the one before.
    EXPECT_GT(ink[0], 0);
    EXPECT_GT(ink[1], ink[0]);
    EXPECT_GT(ink[2], ink[1]);
}

}  // namespace
