#pragma once
#include <QImage>
#include <QRect>
#include <memory>

class QPainter;
namespace cv {
class Mat;
}

// Holds one 8-bit picture (OpenCV matrix): loads, converts, fills and saves
// it, and draws it with a QPainter. Copies share the pixels (counted).
//
// The colour argument: > 0 loads or converts to 3 channels (or more),
// 0 to one grey channel, < 0 keeps what the source has.
class CvvImage {
public:
    CvvImage();
    CvvImage(const CvvImage& other);
    CvvImage& operator=(const CvvImage& other);
    virtual ~CvvImage();

    // bitsPerPixel 8, 24 or 32; width and height 0 to 9999; origin 0
    // (top-left) or 1 (bottom-left). Keeps an image of equal size and depth.
    virtual bool Create(int width, int height, int bitsPerPixel, int origin);
    virtual bool Load(const char* path, int colour);
    // A negative width or height fails; a zero one means the whole picture.
    virtual bool LoadRect(const char* path, int colour, const QRect& rect);
    virtual bool LoadRect(const char* path, int colour, int x, int y, int width, int height);
    virtual bool Save(const char* path);
    virtual void CopyOf(const cv::Mat* image, int colour);
    virtual void CopyOf(CvvImage& image, int colour);
    virtual void Destroy();
    // Sets every pixel to (bits 0-7, 8-15, 16-23, 24-31) in channel order.
    virtual void Fill(int colour);
    // Draws width x height pixels from (fromX, fromY) of the image at (x, y).
    virtual void Show(QPainter* painter, int x, int y, int width, int height, int fromX, int fromY);
    // Shows the picture in a window of its own; not available here.
    virtual void Show(const char* windowName);
    // Draws the image stretched into destination (normalised first).
    virtual void DrawToHDC(QPainter* painter, const QRect* destination);
    // Takes the picture of the device the painter draws on (an image or pixmap).
    virtual void LoadHDC(QPainter* painter);
    // Takes a 32-bit bitmap as a 3-channel picture.
    virtual void LoadHDC2(const QImage& bitmap);

    cv::Mat* GetImage();
    int Width() const;
    int Height() const;
    int Bpp() const;
    int Channels() const;
    int GetOrigin() const { return m_origin; }
    // One channel of one pixel; -1 outside the picture.
    int GetPixel(int x, int y, int channel) const;
    // The picture as a QImage sharing nothing with the holder (top row first).
    QImage ToQImage() const;

private:
    std::unique_ptr<cv::Mat> m_img;
    int m_origin = 0;
};
