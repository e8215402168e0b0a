/*
 * Turns writer fonts into Qt fonts, breaks text into measured lines, and draws text blocks and
 * picture files onto a painter. ToQFont and LinePitch are the base: WrapText measures with the Qt
 * font, and both TextBlockHeight and DrawTextBlock multiply its line count by the pitch, so a
 * block takes the height measured for it as long as text, font and width are the same. A picture
 * is loaded first, as a recording or as an image, and Draw then fits either kind into a target
 * rectangle.
 */
#include "ZrPrintTool/ZrDynapdf/ZrPdfDraw.h"

#include "ZrPrintTool/ZrDynapdf/ZrPdfThin.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <utility>

namespace ZrPdfDraw {
namespace {

// Pages and pictures are QPicture recordings, whose fonts resolve at the
// default screen resolution; the pages are recorded scaled to points, so a
// font of s points is given the point size that makes it s units high there.
double PictureDpi()
{
    // Probed once, on first use, and kept; 96 is used when the probe reports no resolution.
    static const double dpi = [] {
        QPicture probe;
        int value = probe.logicalDpiY();
        return value > 0 ? double(value) : 96.0;
    }();
    return dpi;
}

QStringList FamiliesFor(const std::string& name)
{
    // Chinese Windows fonts and their stand-ins. The serif stand-in maps each
    // ideograph to one character only, so text copied out of a PDF is exact.
    static const std::pair<const char*, bool> kChinese[] = {
        {"SimSun", true},          {"\xE5\xAE\x8B\xE4\xBD\x93", true},  // 宋体
        {"NSimSun", true},         {"\xE6\x96\xB0\xE5\xAE\x8B\xE4\xBD\x93", true},  // 新宋体
        {"SimHei", false},         {"\xE9\xBB\x91\xE4\xBD\x93", false},  // 黑体
        {"Microsoft YaHei", false}, {"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91", false},
    };
    QString wanted = QString::fromUtf8(name).trimmed();
    QStringList families;
    for (const auto& [windowsName, serif] : kChinese) {
        if (wanted.compare(QString::fromUtf8(windowsName), Qt::CaseInsensitive) == 0) {
            families << QString::fromLatin1(serif ? SerifFamily() : SansFamily());
            break;
        }
    }
    if (families.isEmpty() && !wanted.isEmpty())
        families << wanted;
    families << QString::fromLatin1(SerifFamily()) << QStringLiteral("Noto Serif CJK SC");
    families.removeDuplicates();
    return families;
}

}  // namespace

const char* SerifFamily() { return "AR PL UMing CN"; }
const char* SansFamily() { return "WenQuanYi Zen Hei"; }

QFont ToQFont(const ZrPdfFont& font)
{
    QFont q;
    q.setFamilies(FamiliesFor(font.m_fontName));
    double size = font.m_size > 0 ? font.m_size : 10.0;
    // At 96 dpi a size of 10 becomes 7.5 points, which Qt turns back into 7.5 * 96 / 72 = 10 units
    // on the page.
    q.setPointSizeF(size * 72.0 / PictureDpi());
    // Ten bits of weight: 600 << 20 gives 600 here. Zero means no weight was given, and then the
    // bold bit decides.
    int weight = (font.m_style >> ZrPdfFont::kStyleWeightShift) & 0x3FF;
    if (weight > 0)
        q.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    else if (font.m_style & ZrPdfFont::kStyleBold)
        q.setWeight(QFont::Bold);
    q.setItalic((font.m_style & ZrPdfFont::kStyleItalic) != 0);
    q.setHintingPreference(QFont::PreferNoHinting);
    return q;
}

double LinePitch(const ZrPdfFont& font)
{
    return (font.m_size > 0 ? font.m_size : 10.0) + 2.0;
}

// Empty text gives no lines at all, but an empty paragraph gives an empty line: "a\n\nb" yields
// three, so blank lines keep their height. QTextLayout is used just to find the breaks; the caller
// places the lines itself.
std::vector<Line> WrapText(const QString& text, const QFont& font, double width)
{
    std::vector<Line> lines;
    if (text.isEmpty())
        return lines;
    QFontMetricsF metrics(font);
    QString plain = text;
    // With carriage returns gone, CRLF text splits just like LF text.
    plain.remove(QLatin1Char('\r'));
    const QStringList paragraphs = plain.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            lines.push_back({QString(), 0.0});
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                     : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The huge width keeps an unwrapped paragraph on one line.
            line.setLineWidth(width > 0 ? width : 1.0e7);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            // Spaces at the break must not count in the width, or centred and right-aligned lines
            // would sit too far left.
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
            lines.push_back({part, metrics.horizontalAdvance(part)});
        }
        layout.endLayout();
    }
    return lines;
}

double TextBlockHeight(const QString& text, const ZrPdfFont& font, double width)
{
    return double(WrapText(text, ToQFont(font), width).size()) * LinePitch(font);
}

// The text starts at the top of rect and may run past its bottom, since the height of rect is not
// looked at. A width of 0 turns wrapping off. Alignments other than centre and right start at the
// left edge.
double DrawTextBlock(QPainter* painter, const QRectF& rect, int align, const QString& text,
                     const ZrPdfFont& font)
{
    QFont q = ToQFont(font);
    std::vector<Line> lines = WrapText(text, q, rect.width());
    if (lines.empty())
        return 0.0;
    // drawText places text by its baseline. With a pitch of 12, ascent 9 and descent 2, the
    // baseline lies (12 - 11) / 2 + 9 = 9.5 below the top of the line.
    QFontMetricsF metrics(q);
    double pitch = LinePitch(font);
    // The glyph box centred in the line.
    double baseline = (pitch - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    painter->save();
    painter->setFont(q);
    painter->setPen(Qt::black);
    double y = rect.top();
    for (const Line& line : lines) {
        double x = rect.left();
        if (align == ZrTextAlign_Center)
            x += (rect.width() - line.width) / 2;
        else if (align == ZrTextAlign_Right)
            x += rect.width() - line.width;
        if (!line.text.isEmpty())
            painter->drawText(QPointF(x, y + baseline), line.text);
        y += pitch;
    }
    painter->restore();
    return double(lines.size()) * pitch;
}

}  // namespace ZrPdfDraw

namespace {

// Checks the signature at the start of the file, so ordinary images are not handed to QPicture.
bool IsPictureFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayLiteral("QPIC");
}

}  // namespace

// The old content is dropped first, so after a failure the object is null. error may be null.
bool ZrPdfPicture::Load(const std::string& path, std::string* error)
{
    m_picture.reset();
    m_image = QImage();
    QString file = QString::fromUtf8(path);
    QFileInfo info(file);
    if (path.empty() || !info.isFile()) {
        if (error)
            *error = "no picture file \"" + path + "\"";
        return false;
    }
    auto picture = std::make_shared<QPicture>();
    if (IsPictureFile(file) && picture->load(file)) {
        // Draw divides by the size of the bounds, so a recording without extent is refused here.
        if (picture->boundingRect().isEmpty()) {
            if (error)
                *error = "picture \"" + path + "\" is empty";
            return false;
        }
        m_picture = std::move(picture);
        return true;
    }
    QImage image;
    if (image.load(file) && !image.isNull()) {
        m_image = std::move(image);
        return true;
    }
    if (error)
        *error = "\"" + path + "\" is neither a picture nor an image";
    return false;
}

QRectF ZrPdfPicture::Bounds() const
{
    if (m_picture)
        return QRectF(m_picture->boundingRect());
    if (!m_image.isNull())
        return QRectF(QPointF(0, 0), QSizeF(m_image.size()));
    return QRectF();
}

void ZrPdfPicture::Draw(QPainter* painter, const QRectF& target) const
{
    QRectF bounds = Bounds();
    if (bounds.isEmpty() || target.isEmpty())
        return;
    painter->save();
    if (m_picture) {
        // The last transform applies first: bounds move to the origin, are scaled, then move to
        // the target. With bounds (10,10) 200x100 and target (50,60) 100x50, the corner (210,110)
        // becomes (200,100), then (100,50), then (150,110). Width and height scale separately, so
        // the caller keeps the proportions.
        painter->translate(target.topLeft());
        painter->scale(target.width() / bounds.width(), target.height() / bounds.height());
        painter->translate(-bounds.topLeft());
        ZrPdfThin::DrawPicture(*painter, *m_picture);
    } else {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, m_image);
    }
    painter->restore();
}
