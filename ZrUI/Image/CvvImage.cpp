/*
 * Keeps one 8-bit picture in an OpenCV matrix and moves it between files, other matrices and Qt
 * painting. Files are decoded by OpenCV and pass through CopyOf, which brings depth and channel
 * count into a form that Create accepts. Drawing goes the other way, through ToQImage, which turns
 * the rows top first. The origin only records which row comes first in memory, so code that
 * replaces the pixels has to set it as well.
 */
#include "ZrUI/Image/CvvImage.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ZrTool/ZrTool/ZrLog.h"

namespace {

// A view of the matrix as a QImage, rows at the matrix' own stride.
QImage ImageView(const cv::Mat& m)
{
    // The QImage only borrows the matrix memory and must not outlive it. Four channels are read as
    // blue, green, red and an ignored fourth byte. Two channels have no matching format and give a
    // null image.
    switch (m.channels()) {
    case 1:
        return QImage(m.data, m.cols, m.rows, static_cast<qsizetype>(m.step), QImage::Format_Grayscale8);
    case 3:
        return QImage(m.data, m.cols, m.rows, static_cast<qsizetype>(m.step), QImage::Format_BGR888);
    case 4:
        return QImage(m.data, m.cols, m.rows, static_cast<qsizetype>(m.step), QImage::Format_RGB32);
    default:
        return QImage();
    }
}

}  // namespace

CvvImage::CvvImage() : m_img(std::make_unique<cv::Mat>()) {}

CvvImage::CvvImage(const CvvImage& other)
    : m_img(std::make_unique<cv::Mat>(*other.m_img)), m_origin(other.m_origin)
{
}

CvvImage& CvvImage::operator=(const CvvImage& other)
{
    if (this != &other) {
        *m_img = *other.m_img;
        m_origin = other.m_origin;
    }
    return *this;
}

CvvImage::~CvvImage() = default;

bool CvvImage::Create(int width, int height, int bitsPerPixel, int origin)
{
    // A width or height of 0 passes this check but still ends in false, since the matrix stays
    // empty.
    if ((bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) || width < 0 ||
        width > 9999 || height < 0 || height > 9999 || (origin != 0 && origin != 1))
        return false;
    const int channels = bitsPerPixel / 8;
    // A matrix that already fits is kept with its old pixels. If a copied holder shares them,
    // whatever is written next shows up there too; a different size or channel count gets memory
    // of its own.
    if (!m_img->empty() &&
        (m_img->cols != width || m_img->rows != height || m_img->channels() != channels))
        Destroy();
    if (m_img->empty())
        m_img->create(height, width, CV_8UC(channels));
    m_origin = origin;
    return !m_img->empty();
}

void CvvImage::CopyOf(const cv::Mat* image, int colour)
{
    if (!image || image->empty())
        return;
    // This copy of the header holds a reference to the pixels, so they survive the Destroy in
    // Create even when image is this holder's own matrix.
    cv::Mat src = *image;
    // 16-bit values are scaled down, for example 32768 becomes 128; 65535 rounds to 256 and is
    // clipped to 255. Other depths keep their values, clipped to 0-255. The conversion goes to new
    // memory, so the caller's matrix stays as it was.
    if (src.depth() != CV_8U)
        src.convertTo(src, CV_8U, src.depth() == CV_16U ? 1.0 / 256 : 1.0);
    const bool grey = colour == 0 || (colour < 0 && src.channels() == 1);
    // With colour 1 a grey source grows to 3 channels, while a 4-channel source keeps its 4. With
    // colour -1 a grey source stays at 1.
    const int channels = grey ? 1 : std::max(src.channels(), 3);
    if (!Create(src.cols, src.rows, channels * 8, m_origin))
        return;
    if (src.channels() == channels) {
        src.copyTo(*m_img);
    } else if (channels == 1) {
        cv::cvtColor(src, *m_img, src.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    } else {
        cv::cvtColor(src, *m_img, channels == 4 ? cv::COLOR_GRAY2BGRA : cv::COLOR_GRAY2BGR);
    }
}

void CvvImage::CopyOf(CvvImage& image, int colour)
{
    if (!image.m_img->empty()) {
        // Rows are copied in their stored order, so the origin must come along, and before the
        // call, because CopyOf passes m_origin on to Create.
        m_origin = image.m_origin;
        CopyOf(image.m_img.get(), colour);
    }
}

static int ReadFlags(int colour)
{
    if (colour > 0)
        return cv::IMREAD_COLOR;
    if (colour == 0)
        return cv::IMREAD_GRAYSCALE;
    return cv::IMREAD_UNCHANGED;
}

bool CvvImage::Load(const char* path, int colour)
{
    if (!path)
        return false;
    cv::Mat loaded = cv::imread(path, ReadFlags(colour));
    // imread reports failure by an empty matrix, not by an exception. Leaving here keeps the
    // picture and origin held so far.
    if (loaded.empty()) {
        ZRLOG(CvvImage, "CvvImage", WARNING) << "picture not loaded: " << path;
        return false;
    }
    // imread delivers the top row first.
    m_origin = 0;
    CopyOf(&loaded, colour);
    return true;
}

bool CvvImage::LoadRect(const char* path, int colour, const QRect& rect)
{
    return LoadRect(path, colour, rect.left(), rect.top(), rect.width(), rect.height());
}

bool CvvImage::LoadRect(const char* path, int colour, int x, int y, int width, int height)
{
    if (width < 0 || height < 0 || !path)
        return false;
    cv::Mat loaded = cv::imread(path, ReadFlags(colour));
    if (loaded.empty()) {
        ZRLOG(CvvImage, "CvvImage", WARNING) << "picture not loaded: " << path;
        return false;
    }
    // One zero side is enough to select the whole picture; x and y are then ignored.
    if (width == 0 || height == 0) {
        x = 0;
        y = 0;
        width = loaded.cols;
        height = loaded.rows;
    }
    // Rectangles wholly outside are refused before clipping, so at least one pixel remains
    // afterwards and cv::Rect stays within the matrix.
    if (x >= loaded.cols || y >= loaded.rows || x + width <= 0 || y + height <= 0)
        return false;
    // Cuts off the part left of the picture: x = -10 with width 50 becomes x = 0 with width 40.
    // The same is done for y, and the far sides are cut below.
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    width = std::min(width, loaded.cols - x);
    height = std::min(height, loaded.rows - y);
    cv::Mat region = loaded(cv::Rect(x, y, width, height));
    m_origin = 0;
    CopyOf(&region, colour);
    return true;
}

bool CvvImage::Save(const char* path)
{
    if (m_img->empty() || !path)
        return false;
    bool written = false;
    // imwrite can fail in two ways, by an exception, such as for an unknown file extension, or by
    // returning false. Callers get false for both.
    try {
        written = cv::imwrite(path, *m_img);
    } catch (const cv::Exception& e) {
        ZRLOG(CvvImage, "CvvImage", ERROR) << "picture not saved: " << path << ": " << e.what();
        return false;
    }
    if (!written)
        ZRLOG(CvvImage, "CvvImage", ERROR) << "picture not saved: " << path;
    return written;
}

void CvvImage::Destroy()
{
    // Gives up only this holder's reference; copies that share the pixels keep them.
    m_img->release();
}

void CvvImage::Fill(int colour)
{
    if (m_img->empty())
        return;
    // Unsigned, so that a negative colour shifts without sign bits. 0x00FF8040 gives channel 0 the
    // value 64, channel 1 128, channel 2 255 and channel 3 0; a grey picture uses the lowest byte
    // alone.
    const unsigned c = static_cast<unsigned>(colour);
    m_img->setTo(cv::Scalar(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, (c >> 24) & 0xFF));
}

void CvvImage::Show(QPainter* painter, int x, int y, int width, int height, int fromX, int fromY)
{
    if (!painter || m_img->empty() || m_img->depth() != CV_8U)
        return;
    const QImage whole = ToQImage();
    // The start is pulled into the picture, then the size is cut to what is left. In a picture 100
    // pixels wide fromX = 150 becomes 99, which leaves one column. The coordinates count from the
    // top row, whatever the origin.
    fromY = std::clamp(fromY, 0, whole.height() - 1);
    fromX = std::clamp(fromX, 0, whole.width() - 1);
    const int lines = std::max(0, std::min(height, whole.height() - fromY));
    const int cols = std::max(0, std::min(width, whole.width() - fromX));
    if (lines == 0 || cols == 0)
        return;
    painter->drawImage(QPoint(x, y), whole, QRect(fromX, fromY, cols, lines));
}

void CvvImage::Show(const char* windowName)
{
    ZRLOG(CvvImage, "CvvImage", INFO) << "no picture window on this system: " << (windowName ? windowName : "");
}

void CvvImage::DrawToHDC(QPainter* painter, const QRect* destination)
{
    if (!painter || !destination || m_img->empty() || m_img->depth() != CV_8U)
        return;
    // Smaller coordinate first, whichever corners the caller gave.
    const QRect dst(QPoint(std::min(destination->left(), destination->right()),
                           std::min(destination->top(), destination->bottom())),
                    QPoint(std::max(destination->left(), destination->right()),
                           std::max(destination->top(), destination->bottom())));
    const QImage image = ToQImage();
    // At equal size the pixels are drawn one to one, without the scaling below.
    if (dst.size() == image.size()) {
        Show(painter, dst.left(), dst.top(), dst.width(), dst.height(), 0, 0);
        return;
    }
    painter->save();
    // Smoothing is switched on only when the picture gets narrower; otherwise enlarged pixels keep
    // hard edges. The hint belongs to the caller's painter, hence the save and restore around it.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, dst.width() < image.width());
    painter->drawImage(dst, image);
    painter->restore();
}

void CvvImage::LoadHDC(QPainter* painter)
{
    if (!painter || !painter->device())
        return;
    QPaintDevice* device = painter->device();
    // The device type must be checked before each cast. Other devices, such as widgets, leave the
    // held picture unchanged.
    if (device->devType() == QInternal::Image)
        LoadHDC2(*static_cast<QImage*>(device));
    else if (device->devType() == QInternal::Pixmap)
        LoadHDC2(static_cast<QPixmap*>(device)->toImage());
}

void CvvImage::LoadHDC2(const QImage& bitmap)
{
    if (bitmap.isNull())
        return;
    // Row by row at the bitmap's own stride.
    const QImage bgra = bitmap.convertToFormat(QImage::Format_RGB32);
    cv::Mat temp(bgra.height(), bgra.width(), CV_8UC4);
    for (int row = 0; row < bgra.height(); ++row)
        std::memcpy(temp.ptr(row), bgra.constScanLine(row), static_cast<std::size_t>(bgra.width()) * 4);
    // The result goes into a new matrix that replaces the held one, so copies sharing the old
    // pixels are not touched.
    cv::Mat bgr;
    cv::cvtColor(temp, bgr, cv::COLOR_BGRA2BGR);
    *m_img = bgr;
    m_origin = 0;
}

cv::Mat* CvvImage::GetImage()
{
    return m_img.get();
}

int CvvImage::Width() const
{
    return m_img->empty() ? 0 : m_img->cols;
}

int CvvImage::Height() const
{
    return m_img->empty() ? 0 : m_img->rows;
}

int CvvImage::Bpp() const
{
    return m_img->empty() ? 0 : m_img->channels() * 8;
}

int CvvImage::Channels() const
{
    return m_img->empty() ? 0 : m_img->channels();
}

int CvvImage::GetPixel(int x, int y, int channel) const
{
    if (m_img->empty() || x < 0 || y < 0 || x >= m_img->cols || y >= m_img->rows || channel < 0 ||
        channel >= m_img->channels())
        return -1;
    // Channels lie side by side within a row: x = 2 and channel 1 of a 3-channel picture is byte
    // 7.
    return m_img->ptr<unsigned char>(y)[x * m_img->channels() + channel];
}

QImage CvvImage::ToQImage() const
{
    if (m_img->empty())
        return QImage();
    // The deep copy is needed because the view points into the matrix, which may change or go away
    // while the QImage is still in use.
    QImage image = ImageView(*m_img).copy();
    if (m_origin == 1)
        image = image.mirrored(false, true);
    return image;
}
