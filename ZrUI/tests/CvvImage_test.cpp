// The image holder and the image pane.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "ZrUI/Image/CImagePane.h"
#include "ZrUI/Image/CvvImage.h"

namespace {

// A picture whose pixel (x, y) is red x, green y, blue 7.
QString WriteGradient(const QTemporaryDir& dir, int w, int h)
{
    // The coordinates are colour values, so neither side may exceed 256: a channel holds 0 to 255.
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, QColor(x, y, 7));
    // The size is part of the name, so two pictures in one directory do not overwrite each other;
    // PNG keeps the pixels exactly.
    const QString path = dir.filePath(QStringLiteral("gradient_%1x%2.png").arg(w).arg(h));
    image.save(path);
    return path;
}

// Channels are in the holder's order: blue, green, red.
QColor PixelOf(const CvvImage& img, int x, int y)
{
    // Reads channels 0 to 2, so the image needs at least three of them.
    return QColor(img.GetPixel(x, y, 2), img.GetPixel(x, y, 1), img.GetPixel(x, y, 0));
}

TEST(CvvImage, CreateAcceptsOnlyItsSizesAndDepths)
{
    struct Case { int w, h, bpp, origin; bool ok; int channels; };
    // Accepted depths give bpp / 8 channels: 1, 3 or 4. The refused rows fail by a depth of 16, a
    // width of 10000, a negative height and an origin of 2, and each leaves a holder with no
    // channels.
    const Case cases[] = {
        {640, 480, 24, 0, true, 3}, {640, 480, 8, 1, true, 1}, {16, 16, 32, 0, true, 4},
        {640, 480, 16, 0, false, 0}, {10000, 10, 8, 0, false, 0}, {10, -1, 8, 0, false, 0},
        {10, 10, 8, 2, false, 0},
    };
    for (const Case& c : cases) {
        CvvImage img;
        EXPECT_EQ(img.Create(c.w, c.h, c.bpp, c.origin), c.ok) << c.w << "x" << c.h << " " << c.bpp;
        EXPECT_EQ(img.Channels(), c.channels);
    }
    CvvImage img;
    ASSERT_TRUE(img.Create(640, 480, 24, 0));
    // The low byte 0x33 goes to channel 0. It is read again after the second Create, which asks
    // for the same size and depth with another origin: a newly made image would not hold it.
    img.Fill(0x00112233);
    ASSERT_TRUE(img.Create(640, 480, 24, 1));   // the same image is kept
    EXPECT_EQ(img.GetPixel(5, 5, 0), 0x33);
    EXPECT_EQ(img.GetOrigin(), 1);
    ASSERT_TRUE(img.Create(320, 240, 24, 0));   // another size: a new one
    EXPECT_EQ(img.Width(), 320);
}

TEST(CvvImage, FillSetsTheChannelsInOrder)
{
    CvvImage img;
    ASSERT_TRUE(img.Create(4, 3, 24, 0));
    // 255 shifted by 16 is 0x00FF0000, which sets the third channel, red, and leaves the first two
    // at 0.
    img.Fill(255 << 16);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(img.GetPixel(x, y, 0), 0);
            EXPECT_EQ(img.GetPixel(x, y, 1), 0);
            EXPECT_EQ(img.GetPixel(x, y, 2), 255);
        }
}

TEST(CvvImage, LoadConvertsByTheColourArgument)
{
    QTemporaryDir dir;
    const QString colour = WriteGradient(dir, 20, 10);
    QImage greyImage(8, 8, QImage::Format_Grayscale8);
    greyImage.fill(90);
    const QString grey = dir.filePath("grey.png");
    greyImage.save(grey);
    struct Case { QString path; int colour; int bpp; };
    // Argument 0 makes one grey channel, 1 makes three channels even from a grey file, and -1
    // keeps what the file has: 24 bits for the gradient, 8 for the grey picture.
    const Case cases[] = {{colour, 0, 8}, {colour, 1, 24}, {colour, -1, 24}, {grey, -1, 8}, {grey, 1, 24}};
    for (const Case& c : cases) {
        CvvImage img;
        ASSERT_TRUE(img.Load(c.path.toUtf8().constData(), c.colour));
        EXPECT_EQ(img.Bpp(), c.bpp) << c.colour;
    }
    CvvImage img;
    // After a failed load the holder is empty with a depth of 0, and the same object can load
    // another file.
    EXPECT_FALSE(img.Load(dir.filePath("none.png").toUtf8().constData(), 1));
    EXPECT_EQ(img.Bpp(), 0);
    ASSERT_TRUE(img.Load(colour.toUtf8().constData(), 1));
    // Three different channel values at a point with x unlike y, so exchanged channels or
    // exchanged axes would both show.
    EXPECT_EQ(PixelOf(img, 13, 4), QColor(13, 4, 7));
}

TEST(CvvImage, LoadRectClipsToThePicture)
{
    QTemporaryDir dir;
    const QByteArray path = WriteGradient(dir, 100, 100).toUtf8();
    struct Case { int x, y, w, h; bool ok; QRect source; };
    // The rectangle is cut at the picture's edges. From -10 with a width of 50, 10 columns fall
    // away and 40 remain; from 80 with a width of 50, only 20 columns are left before 100.
    const Case cases[] = {
        {-10, -10, 50, 50, true, QRect(0, 0, 40, 40)},
        {10, 20, 30, 30, true, QRect(10, 20, 30, 30)},
        {80, 90, 50, 50, true, QRect(80, 90, 20, 10)},
        {5, 5, 0, 10, true, QRect(0, 0, 100, 100)},   // zero width: the whole picture
        {0, 0, -1, 10, false, QRect()},
        {100, 0, 10, 10, false, QRect()},               // starts outside
        {-60, 0, 50, 10, false, QRect()},               // ends before the origin
    };
    for (const Case& c : cases) {
        CvvImage img;
        EXPECT_EQ(img.LoadRect(path.constData(), 1, c.x, c.y, c.w, c.h), c.ok) << c.x << "," << c.y;
        if (!c.ok)
            continue;
        EXPECT_EQ(QSize(img.Width(), img.Height()), c.source.size()) << c.x << "," << c.y;
        // A gradient pixel carries its own position as colour, so the first pixel of the result
        // tells where the cut began.
        EXPECT_EQ(PixelOf(img, 0, 0), QColor(c.source.x(), c.source.y(), 7));
    }
    CvvImage byRect;
    // A QRect made of two points includes both, so 10 to 39 is 30 columns wide.
    ASSERT_TRUE(byRect.LoadRect(path.constData(), 1, QRect(QPoint(10, 20), QPoint(39, 49))));
    EXPECT_EQ(byRect.Width(), 30);
}

TEST(CvvImage, BitmapsOfAnyRowStrideAreTakenPixelByPixel)
{
    // Five pixels of three bytes: each row is padded to 16 bytes.
    QImage bitmap(5, 3, QImage::Format_RGB888);
    // Makes sure the padding is really there. A copy that took 15 bytes per row would be off by
    // one byte from the second row on.
    ASSERT_GT(bitmap.bytesPerLine(), 15);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            bitmap.setPixelColor(x, y, QColor(40 * x, 60 * y, 200));
    CvvImage img;
    img.LoadHDC2(bitmap);
    ASSERT_EQ(img.Bpp(), 24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(PixelOf(img, x, y), QColor(40 * x, 60 * y, 200)) << x << "," << y;

    QImage device(7, 2, QImage::Format_ARGB32);
    device.fill(QColor(1, 2, 3));
    QPainter p(&device);
    CvvImage fromPainter;
    // Size and pixels come from the painter's device; the far corner (6, 1) shows that the whole 7
    // x 2 picture was taken.
    fromPainter.LoadHDC(&p);
    p.end();
    EXPECT_EQ(fromPainter.Width(), 7);
    EXPECT_EQ(PixelOf(fromPainter, 6, 1), QColor(1, 2, 3));
}

TEST(CvvImage, DrawingIntoAReversedRectangleEqualsTheNormalOne)
{
    CvvImage img;
    ASSERT_TRUE(img.Create(3, 2, 24, 0));
    img.Fill(0x0000FF00);
    auto draw = [&](QRect r) {
        QImage target(40, 30, QImage::Format_RGB32);
        target.fill(Qt::white);
        QPainter p(&target);
        img.DrawToHDC(&p, &r);
        return target;
    };
    const QImage normal = draw(QRect(QPoint(5, 4), QPoint(24, 19)));
    // With the corners exchanged the QRect has a width of 5 - 24 + 1 = -18, so drawing has to put
    // the edges in order to cover the same 20 x 16 pixels.
    const QImage reversed = draw(QRect(QPoint(24, 19), QPoint(5, 4)));
    EXPECT_EQ(normal, reversed);
    EXPECT_EQ(normal.pixelColor(10, 10), QColor(0, 255, 0));
    EXPECT_EQ(normal.pixelColor(1, 1), QColor(Qt::white));
}

TEST(CvvImage, SaveReportsWhetherTheFileWasWritten)
{
    QTemporaryDir dir;
    CvvImage img;
    // Nothing was created yet, so there is no picture to write and Save returns false.
    EXPECT_FALSE(img.Save(dir.filePath("empty.png").toUtf8().constData()));
    ASSERT_TRUE(img.Create(8, 8, 24, 0));
    img.Fill(0x000000FF);   // the first channel: blue
    // The directory "missing" does not exist, and Save reports failure instead of making it.
    EXPECT_FALSE(img.Save(dir.filePath("missing/blue.png").toUtf8().constData()));
    ASSERT_TRUE(img.Save(dir.filePath("blue.png").toUtf8().constData()));
    CvvImage back;
    ASSERT_TRUE(back.Load(dir.filePath("blue.png").toUtf8().constData(), 1));
    EXPECT_EQ(PixelOf(back, 3, 3), QColor(0, 0, 255));
}

TEST(CImagePane, ShowsTheImageStretchedToThePane)
{
    QTemporaryDir dir;
    QImage two(2, 1, QImage::Format_RGB888);
    two.setPixelColor(0, 0, QColor(255, 0, 0));
    two.setPixelColor(1, 0, QColor(0, 0, 255));
    const QString path = dir.filePath("two.png");
    two.save(path);

    QWidget host;
    CImagePane pane;
    ASSERT_EQ(pane.CreatePaneWnd(QRect(0, 0, 200, 100), &host), 1);
    // An image without a picture is given first; the pane has to take it and still show the file
    // that follows.
    CvvImage img;
    pane.UpdateImage(&img);
    pane.UpdateImage(path.toStdString());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage shot = pane.grab().toImage();
    // Stretched a hundredfold, the centres of the two source pixels lie at 50 and 150. The samples
    // at 40 and 160 lie outside them, so smoothing between the two colours cannot reach them.
    EXPECT_EQ(shot.pixelColor(40, 50), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(160, 50), QColor(0, 0, 255));
}

}  // namespace
