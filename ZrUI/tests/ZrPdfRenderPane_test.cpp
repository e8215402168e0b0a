// The PDF preview: page panes placed by the scroll position, pages rendered
// once each by the render thread, the size message to the parent.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "ZrUI/Preview/ZrPdfRenderPage.h"
#include "ZrUI/Preview/ZrPdfRenderPane.h"
#include "ZrUI/ZrWnd/ZrWndBinding.h"
#include "ZrUI/ZrWnd/ZrWndMessages.h"
#include "ZrUI/tests/support/WaitRendered.h"

namespace {

// Any two of these colours differ by at least 180 in some channel, far beyond the tolerance of 40
// in CloseTo, so a page cannot pass for its neighbour.
const QColor kPageColors[] = {QColor(220, 0, 0), QColor(0, 180, 0), QColor(0, 0, 220)};

// A PDF whose page n is filled with the n-th colour (cycling).
QString WritePdf(const QTemporaryDir& dir, const QString& name, int pages)
{
    const QString path = dir.filePath(name);
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch one unit is one point, so an A4 page is 595 x 842 units and the filled
    // rectangle below covers it.
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    // The writer starts with its first page open, so a new page is begun only from the second
    // round on.
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        p.fillRect(QRect(0, 0, 595, 842), kPageColors[i % 3]);
    }
    // Ending the painter completes the PDF, so the file can be opened as soon as the path is
    // returned.
    p.end();
    return path;
}

// The parent window of the panes under test. It keeps each size message in order of arrival, with
// the width in the first value and the total height in the second.
struct Host {
    QWidget widget;
    std::vector<std::pair<WPARAM, LPARAM>> sizes;
    Host()
    {
        widget.resize(620, 900);
        ZrWndBinding::Of(&widget)->SetHandler(WM_PDF_PAGES_SIZE, [this](WPARAM w, LPARAM l) -> LRESULT {
            sizes.emplace_back(w, l);
            return 0;
        });
        widget.show();
    }
    // Waits up to about ten seconds (1000 rounds of 10 ms) while events are processed. The count
    // runs from the creation of the host, so a second document is awaited with 2, not 1.
    bool WaitSizes(std::size_t n)
    {
        for (int i = 0; i < 1000 && sizes.size() < n; ++i)
            QTest::qWait(10);
        return sizes.size() >= n;
    }
};

bool CloseTo(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// The folder and the host are members, so they outlive the pane that each test body creates.
class PreviewFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Host host;
};

TEST_F(PreviewFixture, ThreePagesAreShownAndRenderedPageByPage)
{
    ZrPdfRenderPane pane(WritePdf(dir, "three.pdf", 3));
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 600, 880), &host.widget), 1);
    ASSERT_TRUE(host.WaitSizes(1));
    EXPECT_EQ(host.sizes[0].first, 595u);
    // Each page takes 844 of the total height, its own 842 and 2 more: 3 * 844 = 2532.
    EXPECT_EQ(host.sizes[0].second, 2532);
    const auto& pages = pane.GetPagePanes();
    ASSERT_EQ(pages.size(), 3u);

    EXPECT_TRUE(pages[0]->isVisible());
    // At scroll position 0 the first page lies at -1, the second at -1 + 844 = 843, and the third
    // would start at 1687, below the pane's height of 880.
    EXPECT_EQ(pages[0]->geometry(), QRect(0, -1, 595, 842));
    EXPECT_EQ(pages[1]->y(), 843);
    EXPECT_FALSE(pages[2]->isVisible());
    // The image is made on the render thread, so it may be read only after this wait.
    ASSERT_TRUE(WaitRendered(pages[0]));
    EXPECT_TRUE(CloseTo(pages[0]->GetRenderPage()->GetImage().pixelColor(300, 400), kPageColors[0]));

    // A page counts 842 in scroll positions, though the panes are placed 844 apart: at 842 the
    // second page is at 0 and the third at 844, still inside the 880 high pane.
    pane.UpdateScrollPos(842, 0);
    EXPECT_FALSE(pages[0]->isVisible());
    EXPECT_EQ(pages[1]->y(), 0);
    EXPECT_EQ(pages[2]->y(), 844);
    std::vector<ZrPdfRenderPagePane*> visible;
    pane.GetRenderPages(visible);
    EXPECT_EQ(visible, (std::vector<ZrPdfRenderPagePane*>{pages[1], pages[2]}));
    ASSERT_TRUE(WaitRendered(pages[1]));
    ASSERT_TRUE(WaitRendered(pages[2]));
    EXPECT_TRUE(CloseTo(pages[1]->GetRenderPage()->GetImage().pixelColor(300, 400), kPageColors[1]));
    EXPECT_TRUE(CloseTo(pages[2]->GetRenderPage()->GetImage().pixelColor(300, 400), kPageColors[2]));
    EXPECT_EQ(pages[2]->GetRenderPage()->GetImage().size(), QSize(595, 842));

    // Inside the last page it is shown alone; beyond it nothing changes.
    pane.UpdateScrollPos(2 * 842 + 100, 0);
    EXPECT_FALSE(pages[1]->isVisible());
    EXPECT_EQ(pages[2]->y(), -100);
    // The vector still holds two panes from the call above; a result of one shows that the call
    // replaces the content instead of adding to it.
    pane.GetRenderPages(visible);
    EXPECT_EQ(visible, (std::vector<ZrPdfRenderPagePane*>{pages[2]}));
    // Position 2526 would belong to a fourth page, so the last valid placement stays.
    pane.UpdateScrollPos(3 * 842, 0);
    pane.GetRenderPages(visible);
    EXPECT_EQ(visible, (std::vector<ZrPdfRenderPagePane*>{pages[2]}));
}

TEST_F(PreviewFixture, PagesAreImportedOnceOnFirstUse)
{
    ZrPdfRenderPane pane(WritePdf(dir, "six.pdf", 6));
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 600, 880), &host.widget), 1);
    // Pages are numbered from 1, so 0 and 7 both lie outside a document of six and give -1.
    EXPECT_EQ(pane.GetRenderPageObj(0), -1);
    EXPECT_EQ(pane.GetRenderPageObj(7), -1);
    const int imports = pane.GetImportCount();
    EXPECT_EQ(imports, 6);
    EXPECT_TRUE(pane.IsPageAvailable(5));
    // Page 5 gives object 4, as the objects are numbered from 0. Asking twice returns the same
    // object and leaves the import count as it was.
    EXPECT_EQ(pane.GetRenderPageObj(5), 4);
    EXPECT_EQ(pane.GetRenderPageObj(5), 4);
    EXPECT_EQ(pane.GetImportCount(), imports);
}

TEST_F(PreviewFixture, AtMostFiveHundredPagesArePreviewed)
{
    ZrPdfRenderPane pane(WritePdf(dir, "long.pdf", 800));
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 600, 880), &host.widget), 1);
    ASSERT_TRUE(host.WaitSizes(1));
    // Only the 500 previewed pages count towards the height: 500 * 844 = 422000.
    EXPECT_EQ(host.sizes[0].second, 422000);
    EXPECT_EQ(pane.GetPagePanes().size(), 500u);
    EXPECT_EQ(pane.GetMaxCount(), 500);
    // Five units into the last previewed page, whose index is 499; no pane follows it, so it is
    // visible alone.
    pane.UpdateScrollPos(499 * 842 + 5, 0);
    std::vector<ZrPdfRenderPagePane*> visible;
    pane.GetRenderPages(visible);
    ASSERT_EQ(visible.size(), 1u);
    ASSERT_TRUE(WaitRendered(visible[0]));
    EXPECT_EQ(visible[0]->GetRenderPage()->GetPage(), 499);
}

TEST_F(PreviewFixture, AnotherDocumentReplacesThePagePanes)
{
    ZrPdfRenderPane pane(WritePdf(dir, "three.pdf", 3));
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 600, 880), &host.widget), 1);
    // The guarded pointer turns null when the pane is deleted, which shows that the old panes are
    // gone by the time FlushPdf returns.
    QPointer<ZrPdfRenderPagePane> old = pane.GetPagePanes()[0];
    pane.FlushPdf(WritePdf(dir, "two.pdf", 2));
    EXPECT_TRUE(old.isNull());
    ASSERT_EQ(pane.GetPagePanes().size(), 2u);
    EXPECT_FALSE(pane.IsPageAvailable(3));
    // The first document sent one message and this one sends the second, hence the wait for two
    // and the look at index 1.
    ASSERT_TRUE(host.WaitSizes(2));
    EXPECT_EQ(host.sizes[1].second, 2 * 844);
    ASSERT_TRUE(WaitRendered(pane.GetPagePanes()[0]));

    // A file that is no PDF leaves the preview empty.
    pane.FlushPdf(dir.filePath("missing.pdf"));
    EXPECT_TRUE(pane.GetPagePanes().empty());
}

}  // namespace
