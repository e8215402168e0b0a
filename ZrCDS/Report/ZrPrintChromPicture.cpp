#include "ZrCDS/Report/ZrPrintChromPicture.h"

#include "ZrCDS/Report/ReportLog.h"
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"

#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr int kLabelName = 0x8;
constexpr int kLabelIndex = 0x10;
constexpr int kLabelTime = 0x20;
constexpr int kNoAxisTitles = 0x80;

QString Label(IC_Chromatogram* chrom, ZrPeak* peak, int index, int flags)
{
    QStringList parts;
    if (flags & kLabelName)
        parts << QString::fromStdString(chrom->GetPeakName(peak));
    if (flags & kLabelIndex)
        parts << QString::number(index + 1);
    if (flags & kLabelTime)
        parts << QString::number(peak->get_retentiontime(), 'f', 3);
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

}  // namespace

bool ZrPrintChromPicture::ToImage2(IC_Chromatogram* chrom, ZrPrintTemplate* t, int width,
                                   int height)
{
    if (chrom == nullptr)
        return false;
    auto* single = dynamic_cast<ZrPrintTempalteSingle*>(t);
    const int flags = single != nullptr ? single->Chrom : 0;
    if (!ZrPrintPdf::EnsureTempFolder())
        return false;
    const bool ok = Render(chrom, flags, width, height, chrom->GetTempJpgPath());
    if (SidePictures())
        SidePictures()(chrom);
    return ok;
}

std::function<void(IC_Chromatogram*)>& ZrPrintChromPicture::SidePictures()
{
    static std::function<void(IC_Chromatogram*)> draw;
    return draw;
}

bool ZrPrintChromPicture::Render(IC_Chromatogram* chrom, int flags, int width, int height,
                                 const std::string& path)
{
    if (chrom == nullptr)
        return false;
    const int w = width > 0 ? width : kDefaultWidth;
    const int h = height > 0 ? height : kDefaultHeight;
    std::vector<ZrPoint> points;
    chrom->GetPoints(points);

    double minX = 0, maxX = 1, minY = 0, maxY = 1;
    if (!points.empty()) {
        minX = maxX = points.front().x;
        minY = maxY = points.front().y;
        for (const ZrPoint& p : points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    if (maxX <= minX)
        maxX = minX + 1;
    if (maxY <= minY)
        maxY = minY + 1;
    // Room above the highest peak for its label.
    maxY += (maxY - minY) * 0.12;

    const bool titles = (flags & kNoAxisTitles) == 0;
    const QRectF plot(titles ? 48 : 36, 8, w - (titles ? 56 : 44), h - (titles ? 40 : 28));
    auto map = [&](double x, double y) {
        return QPointF(plot.left() + (x - minX) / (maxX - minX) * plot.width(),
                       plot.bottom() - (y - minY) / (maxY - minY) * plot.height());
    };

    QPicture picture;
    QPainter painter(&picture);
    painter.setClipRect(QRectF(0, 0, w, h));
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(8);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 0.6));
    painter.drawRect(plot);
    for (int i = 0; i <= 4; ++i) {
        const double x = minX + (maxX - minX) * i / 4;
        double y = minY + (maxY - minY) * i / 4;
        if (std::fabs(y) < (maxY - minY) * 1e-9)
            y = 0;
        const QPointF px = map(x, minY), py = map(minX, y);
        painter.drawText(QRectF(px.x() - 20, plot.bottom() + 2, 40, 10), Qt::AlignCenter,
                         QString::number(x, 'f', 2));
        painter.drawText(QRectF(0, py.y() - 5, plot.left() - 3, 10),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(y, 'g', 4));
    }
    if (titles) {
        painter.drawText(QRectF(plot.left(), h - 12, plot.width(), 12), Qt::AlignCenter,
                         QStringLiteral("时间[min]"));
        painter.save();
        painter.translate(8, plot.center().y());
        painter.rotate(-90);
        painter.drawText(QRectF(-60, -6, 120, 12), Qt::AlignCenter,
                         QString::fromStdWString(ZrPrintTempalteSingle::GetColumnUnit(L"height", chrom->GetYUnitStr())));
        painter.restore();
    }

    if (points.size() > 1) {
        QPolygonF line;
        // One vertex per horizontal half point is all the page can show.
        const size_t step = std::max<size_t>(1, points.size() / size_t(w * 2));
        for (size_t i = 0; i < points.size(); i += step)
            line << map(points[i].x, points[i].y);
        painter.setPen(QPen(QColor(0, 0, 200), 0.8));
        painter.drawPolyline(line);
    }

    std::vector<ZrPeak*> peaks;
    chrom->GetAllPeaks(peaks);
    painter.setPen(QPen(QColor(200, 0, 0), 0.6));
    for (size_t i = 0; i < peaks.size(); ++i) {
        ZrPeak* peak = peaks[i];
        ZrFPoint start, apex, end;
        if (peak->GetFPoint(ZrFPoint::Start, start) && peak->GetEndPoint(end))
            painter.drawLine(map(start.x, start.y), map(end.x, end.y));
        const QString label = Label(chrom, peak, int(i), flags);
        if (!label.isEmpty() && peak->GetFPoint(ZrFPoint::Apex, apex)) {
            const QPointF at = map(apex.x, apex.y);
            painter.drawText(QRectF(at.x() - 40, at.y() - 12, 80, 10), Qt::AlignCenter, label);
        }
    }
    painter.end();

    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file) || !file.commit()) {
        REPORTLOG(WARNING) << "chart picture " << path << " not written: "
                           << file.errorString().toStdString();
        return false;
    }
    return true;
}
