// Polylines thinned inside the PDF writer: the points kept per column, and
// pages read back at 600 dpi against the same picture drawn unthinned.
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "ZrPrintTool/ZrDynapdf/ZrPdfThin.h"
#include "ZrPrintTool/tests/support/PdfTestSupport.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace pdftest;

namespace {

TEST(PdfThin, KeepsFirstLowestHighestAndLastOfEachColumnInOrder)
{
    struct Case {
        const char* name;
        std::vector<QPointF> points;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"one point", {{0.5, 1}}, {0}},
        {"one per column", {{0.5, 1}, {1.5, 9}, {2.5, 3}}, {0, 1, 2}},
        {"rising in one column", {{0.1, 1}, {0.2, 2}, {0.3, 3}, {0.4, 4}}, {0, 3}},
        {"high before low", {{0.1, 5}, {0.2, 9}, {0.3, 7}, {0.4, 1}, {0.5, 4}, {0.6, 5}}, {0, 1, 3, 5}},
        {"narrow spike", {{0.1, 5}, {0.2, 5}, {0.3, -80}, {0.4, 5}, {1.1, 5}, {1.2, 5}}, {0, 2, 3, 4, 5}},
        {"back into a column", {{0.1, 1}, {1.1, 2}, {0.9, 3}, {0.8, 4}}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZrPdfThin::KeptPoints(c.points.data(), int(c.points.size()), QTransform(), 1.0),
                  c.kept)
            << c.name;
    }
    // Columns are those of the device: a scale of 10 makes 0.1 a column.
    const std::vector<QPointF> scaled = {{0.01, 1}, {0.02, 2}, {0.03, 3}, {0.11, 1}, {0.12, 2}};
    EXPECT_EQ(ZrPdfThin::KeptPoints(scaled.data(), 5, QTransform::fromScale(10, 10), 1.0),
              (std::vector<int>{0, 2, 3, 4}));
}

// Kept points are rounded to whole multiples of a grid step: mapped back
// through the transform, each lies within a sixteenth of a column of where
// it was, whatever the transform's scale, rotation or shear.
TEST(PdfThin, GridPointsStayWithinASixteenthOfAColumn)
{
    struct Case {
        const char* name;
        QTransform toDevice;
    };
    const Case cases[] = {
        {"identity", QTransform()},
        {"page of a picture", QTransform(0.61875, 0, 0, 0.6395, 25.25, 55.6)},
        {"flipped and wide", QTransform(8.3, 0, 0, -0.02, -300, 900)},
        {"rotated", QTransform().rotate(30).scale(3, 0.5)},
        {"sheared", QTransform().shear(0.7, -0.2).scale(0.1, 0.1)},
    };
    std::vector<QPointF> points;
    for (int i = 0; i < 5000; ++i)
        points.emplace_back(13.7 + i * 0.0173, 200 * std::sin(i * 0.37) + 0.001 * i);
    const double column = 0.12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double scale = ZrPdfThin::GridScale(c.toDevice, column);
        ASSERT_GT(scale, 0);
        const QTransform back = QTransform::fromScale(1 / scale, 1 / scale) * c.toDevice;
        double worst = 0;
        std::vector<QPointF> grid;
        for (size_t i = 0; i < points.size(); ++i) {
            ASSERT_TRUE(ZrPdfThin::OnGrid(points.data(), {int(i)}, scale, grid));
            ASSERT_EQ(grid.size(), 1u);
            EXPECT_EQ(grid[0].x(), std::round(grid[0].x()));
            EXPECT_EQ(grid[0].y(), std::round(grid[0].y()));
            const QPointF moved = back.map(grid[0]) - c.toDevice.map(points[i]);
            worst = std::max({worst, std::abs(moved.x()), std::abs(moved.y())});
        }
        EXPECT_LE(worst, column / 16 + 1e-9);
    }
    // Points that fall on one grid point are drawn once; a line stays a line.
    const std::vector<QPointF> close = {{1.0, 1.0}, {1.0001, 1.0}, {1.0002, 1.0001}, {5, 5}};
    std::vector<QPointF> grid;
    ASSERT_TRUE(ZrPdfThin::OnGrid(close.data(), {0, 1, 2, 3}, 10, grid));
    EXPECT_EQ(grid, (std::vector<QPointF>{{10, 10}, {50, 50}}));
    ASSERT_TRUE(ZrPdfThin::OnGrid(close.data(), {0, 1}, 10, grid));
    EXPECT_EQ(grid.size(), 2u);
    // Without a grid the points are drawn as they are.
    EXPECT_EQ(ZrPdfThin::GridScale(QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1), column), 0);
    EXPECT_FALSE(ZrPdfThin::OnGrid(close.data(), {3}, 1e9, grid));
}

// A 595 x 367 picture: white paper under a polyline.
void WriteCurvePicture(const std::string& path, const QPolygonF& curve, double penWidth,
                       Qt::PenStyle style = Qt::SolidLine)
{
    QPicture picture;
    QPainter p(&picture);
    p.fillRect(QRectF(0, 0, 595, 367), Qt::white);
    p.setPen(QPen(QBrush(Qt::blue), penWidth, style));
    p.drawPolyline(curve);
    p.end();
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
}

QPolygonF Chromatogram(int points)
{
    QPolygonF curve;
    for (int i = 0; i < points; ++i) {
        double t = double(i) / points;
        double y = 0.05 * t + 0.004 * std::sin(i * 0.7);
        for (int k = 1; k <= 6; ++k)
            y += (0.2 + 0.1 * k) * std::exp(-std::pow((t - k / 7.0) / 0.008, 2));
        curve << QPointF(10 + 575 * t, 20 + 330 * (1.0 - y));
    }
    return curve;
}

// A gently waving line with one point far above it.
QPolygonF Spike(int points, int at, double top)
{
    QPolygonF curve;
    for (int i = 0; i < points; ++i)
        curve << QPointF(10 + 575.0 * i / points, i == at ? top : 300 + 2 * std::sin(i * 0.01));
    return curve;
}

// The picture where the writer puts it on an empty page, recorded into a
// page in points and played onto a PDF page as the writer does, polylines
// as they are.
void WriteUnthinnedPdf(const std::string& picture, const std::string& pdf)
{
    QPicture source;
    ASSERT_TRUE(source.load(QString::fromStdString(picture)));
    const QRectF bounds(source.boundingRect());
    QPicture page;
    QPainter recorder(&page);
    const double scale = page.logicalDpiY() / 72.0;
    recorder.scale(scale, scale);
    recorder.translate(50, 50);
    recorder.scale(495 / bounds.width(), 305 / bounds.height());
    recorder.translate(-bounds.topLeft());
    recorder.drawPicture(QPointF(0, 0), source);
    recorder.end();
    QPdfWriter writer(QString::fromStdString(pdf));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    p.drawPicture(QPointF(0, 0), page);
    p.end();
}

// The picture's area of page 1 rendered by poppler at 600 dpi, in grey.
QImage Render600(const std::string& pdf)
{
    const QString out = QString::fromStdString(pdf) + QStringLiteral("-600");
    const int code = QProcess::execute(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-gray"),
         QStringLiteral("-singlefile"), QStringLiteral("-x"), QStringLiteral("400"),
         QStringLiteral("-y"), QStringLiteral("400"), QStringLiteral("-W"), QStringLiteral("4160"),
         QStringLiteral("-H"), QStringLiteral("2580"), QString::fromStdString(pdf), out});
    if (code != 0)
        return QImage();
    return QImage(out + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

// Topmost row holding a dark pixel, -1 for none.
int TopInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (line[x] < 160)
                return y;
    }
    return -1;
}

long Ink(const QImage& image)
{
    long ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            ink += line[x] < 160;
    }
    return ink;
}

// Pixels of one image whose grey lies outside the greys of the other at the
// same place and one pixel around it: an edge moved by less than a pixel at
// 600 dpi does not count.
long Unmatched(const QImage& one, const QImage& other)
{
    long count = 0;
    for (int y = 1; y + 1 < one.height(); ++y) {
        const uchar* line = one.constScanLine(y);
        for (int x = 1; x + 1 < one.width(); ++x) {
            int low = 255, high = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const uchar* near = other.constScanLine(y + dy);
                for (int dx = -1; dx <= 1; ++dx) {
                    low = std::min(low, int(near[x + dx]));
                    high = std::max(high, int(near[x + dx]));
                }
            }
            count += int(line[x]) < low - 32 || int(line[x]) > high + 32;
        }
    }
    return count;
}

class PdfThinPage : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
    ScratchDir dir;
};

TEST_F(PdfThinPage, ThinnedCurveLooksTheSameAt600DpiAndKeepsANarrowSpike)
{
    struct Case {
        const char* name;
        QPolygonF curve;
        double pen;
        double maxBytes;   // of the writer's page
        double maxMoved;   // share of the ink moved by more than a pixel
        Qt::PenStyle style = Qt::SolidLine;
    };
    const Case cases[] = {
        {"chromatogram", Chromatogram(100000), 0.8, 80e3, 0.01},
        {"spike", Spike(100000, 61728, 40), 0.5, 50e3, 0.001},
        {"hairline", Chromatogram(100000), 0, 80e3, 0.01},
        // A dash pattern follows every segment's length: drawn as it is.
        {"dashed", Spike(100000, 61728, 40), 1.5, 2e6, 0.001, Qt::DashLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string picture = dir.Path(std::string(c.name) + ".pic");
        WriteCurvePicture(picture, c.curve, c.pen, c.style);
        const std::string plain = dir.Path(std::string(c.name) + "-plain.pdf");
        WriteUnthinnedPdf(picture, plain);

        ZrDynaPdfTool tool;
        ASSERT_TRUE(tool.Init());
        ASSERT_TRUE(tool.NewPage());
        ASSERT_TRUE(tool.WriteImage(ZrTextAlign_Center, picture, 595, 367));
        const std::string written = FinishPdf(tool, dir.Path(std::string(c.name) + ".pdf"), false);
        const double bytes = double(QFileInfo(QString::fromStdString(written)).size());
        EXPECT_LT(bytes, c.maxBytes);
        if (c.style == Qt::SolidLine) {
            EXPECT_LT(bytes * 3, double(QFileInfo(QString::fromStdString(plain)).size()));
        }

        const QImage expected = Render600(plain);
        const QImage actual = Render600(written);
        ASSERT_FALSE(expected.isNull());
        ASSERT_EQ(actual.size(), expected.size());
        const long ink = Ink(expected);
        ASSERT_GT(ink, 10000);
        const long differing = Unmatched(actual, expected) + Unmatched(expected, actual);
        EXPECT_LT(double(differing), c.maxMoved * double(ink)) << differing << " of " << ink;
        // The highest point of the line, the spike's top in the second case,
        // at 50 + top * 305 / 367 points, less half the pen.
        EXPECT_NEAR(TopInk(actual), TopInk(expected), 1);
        if (std::string(c.name) == "spike") {
            EXPECT_NEAR(TopInk(actual) + 400, (50 + 40 * 305.0 / 367) * 600 / 72, 4);
        }
    }
}

}  // namespace
