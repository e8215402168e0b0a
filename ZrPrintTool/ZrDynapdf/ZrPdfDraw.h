#pragma once
// Drawing helpers of the PDF writer (internal): fonts, wrapped text blocks
// and pictures, all in points.
#include "ZrPrintTool/ZrDynapdf/ZrPdfFont.h"

#include <QFont>
#include <QImage>
#include <QPicture>
#include <QRectF>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace ZrPdfDraw {

// The Qt font of a writer font; its pixel size in points is the font size.
QFont ToQFont(const ZrPdfFont& font);
// The CJK families that stand in for the system's Chinese fonts.
const char* SerifFamily();
const char* SansFamily();

struct Line {
    QString text;
    double width;
};
// Lines of text wrapped at width: at spaces in Latin text, between
// characters in Chinese text, anywhere in a word longer than a line.
// Line feeds begin new lines. Width <= 0: no wrapping.
std::vector<Line> WrapText(const QString& text, const QFont& font, double width);
// Distance between lines of a font: its size plus 2.
double LinePitch(const ZrPdfFont& font);
// Draws wrapped lines from the top of rect; answers the height they take.
double DrawTextBlock(QPainter* painter, const QRectF& rect, int align, const QString& text,
                     const ZrPdfFont& font);
// Height of the wrapped text in rect's width.
double TextBlockHeight(const QString& text, const ZrPdfFont& font, double width);

}  // namespace ZrPdfDraw

// A picture file: a QPicture (vector) or any image Qt reads (PNG).
class ZrPdfPicture {
public:
    bool Load(const std::string& path, std::string* error);
    bool IsNull() const { return !m_picture && m_image.isNull(); }
    // The logical bounds: the picture's bounding rectangle, or the image in
    // pixels.
    QRectF Bounds() const;
    // Draws the picture scaled into target.
    void Draw(QPainter* painter, const QRectF& target) const;

private:
    std::shared_ptr<QPicture> m_picture;
    QImage m_image;
};
