/*
 * Draws a chromatogram's chart and its eluent gradient as QPicture files for the PDF report.
 * ToImage2 makes sure the temp folder exists, then calls Render for the signal curve, baselines
 * and peak labels, and RenderEluentOf for the gradient. Render takes its axis values from
 * RoundTicksOver and reduces dense curves with Thin before drawing. Both drawings are recorded in
 * memory first and written through QSaveFile, so a failed write does not leave half a file.
 */
#include "ZrCDS/Report/ZrPrintChromPicture.h"

#include "ZrCDS/Instrument/ZrMethod_Analyse.h"
#include "ZrCDS/Report/ReportLog.h"
#include "ZrCDS/Report/ZrPrintPdf.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/ZrPeak.h"
#include "ZrDevicePlus/SubDevice/ZrMethod_Eluent.h"
#include "ZrPrintTool/ZrDynapdf/ZrDynaPdfTool.h"
#include "ZrUI/ZrChart/ZrChartControlController.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPicture>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace {

// Bits of the template's Chrom value; they combine, so 0x28 labels a peak with its name and its
// time.
constexpr int kLabelName = 0x8;
constexpr int kLabelIndex = 0x10;
constexpr int kLabelTime = 0x20;
constexpr int kNoAxisTitles = 0x80;
// Units between a peak's apex and its label, and above the label.
constexpr double kLabelGap = 2;
// Least units between two ticks of the signal axis and of the time axis.
constexpr double kYTickSpacing = 40;
constexpr double kXTickSpacing = 50;

// Joins the chosen parts with spaces: name "A", index 0 and time 3.5 with all three bits set give
// "A 1 3.500". Empty parts are removed so that an unnamed peak gets no stray space, and without
// any bit the label is empty.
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

// Returns the whole multiples of a round step that lie within the range, with the decimals to
// print them. upper must be greater than lower, which Render ensures by widening an empty range.
ZrPrintChromPicture::RoundTicks ZrPrintChromPicture::RoundTicksOver(double lower, double upper,
                                                                    double length, double spacing)
{
    RoundTicks ticks;
    const double step = ZrChartControlController::CalculateGridSpacing(upper - lower, length, spacing);
    // A step of 0.5 gives 1 decimal and a step of 2 gives 0. The small term keeps rounding noise
    // in the logarithm from adding a decimal.
    ticks.decimals = std::max(0, int(std::ceil(-std::log10(step) - 1e-9)));
    // From 0.3 to 2.2 with step 0.5, first is 1 and last is 4, giving 0.5, 1, 1.5 and 2. The
    // tolerance keeps a tick that falls on either end of the range.
    const long long first = (long long)std::ceil(lower / step - 1e-9);
    const long long last = (long long)std::floor(upper / step + 1e-9);
    // Multiplying by k avoids the error that repeated adding would build up. At most 100 ticks are
    // produced.
    for (long long k = first; k <= last && k - first < 100; ++k)
        ticks.values.push_back(k == 0 ? 0.0 : k * step);
    return ticks;
}

// Reduces the curve to at most four points for each run of neighbours in one pixel column, which
// keeps narrow peaks that plain skipping would lose. A curve of up to four points per column, or
// an empty x range, is returned unchanged.
std::vector<ZrPoint> ZrPrintChromPicture::Thin(const std::vector<ZrPoint>& points, double minX,
                                               double maxX, int columns)
{
    if (columns < 1 || maxX <= minX || points.size() <= size_t(columns) * 4)
        return points;
    std::vector<ZrPoint> out;
    out.reserve(size_t(columns) * 4);
    // Columns per unit of x: 500 columns over 0 to 10 give 50, so x = 0.03 falls in column 1. x =
    // 10 would give 500 and is clamped to 499.
    const double perColumn = columns / (maxX - minX);
    auto columnOf = [&](double x) {
        return std::clamp(int((x - minX) * perColumn), 0, columns - 1);
    };
    size_t first = 0;
    while (first < points.size()) {
        const int column = columnOf(points[first].x);
        size_t last = first, low = first, high = first;
        while (last + 1 < points.size() && columnOf(points[last + 1].x) == column) {
            ++last;
            if (points[last].y < points[low].y)
                low = last;
            if (points[last].y > points[high].y)
                high = last;
        }
        // First, lowest, highest and last, in the order they were taken.
        size_t keep[4] = {first, std::min(low, high), std::max(low, high), last};
        // The four indexes never decrease, so comparing with the previous one is enough to drop
        // repeats. For y values 5, 7, 9, 4 the indexes are 0, 2, 3, 3 and the points 5, 9, 4
        // remain.
        for (int i = 0; i < 4; ++i)
            if (i == 0 || keep[i] != keep[i - 1])
                out.push_back(points[keep[i]]);
        first = last + 1;
    }
    return out;
}

// A template that is not for single chromatograms gives flags 0: no peak labels, but axis titles.
// The result speaks for the chart only; a missing eluent picture does not make it false.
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
    // The calibration curves are drawn by the calibration section itself.
    RenderEluentOf(chrom);
    return ok;
}

// The ground is filled before scaling, in full units; everything drawn afterwards uses doubled
// coordinates. This allows text in half-unit steps although setPixelSize takes an int: a size of
// 7.5 is set as 15.
void ZrPrintChromPicture::UseHalfUnits(QPainter& painter, double width, double height)
{
    painter.fillRect(QRectF(0, 0, width, height), Qt::white);
    painter.scale(0.5, 0.5);
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(int(std::lround(kTextSize * 2)));
    painter.setFont(font);
}

// Expects i from 0 to 4. The first label starts at its tick and the last ends at it, so neither
// sticks out past the plot; the others are centred.
void ZrPrintChromPicture::DrawXTick(QPainter& painter, double x, double top, double height,
                                    const QString& text, int i)
{
    const double width = height * 8;
    if (i == 0)
        painter.drawText(QRectF(x, top, width, height), Qt::AlignLeft | Qt::AlignTop, text);
    else if (i == 4)
        painter.drawText(QRectF(x - width, top, width, height), Qt::AlignRight | Qt::AlignTop, text);
    else
        painter.drawText(QRectF(x - width / 2, top, width, height), Qt::AlignHCenter | Qt::AlignTop,
                         text);
}

bool ZrPrintChromPicture::RenderEluentOf(IC_Chromatogram* chrom)
{
    if (chrom == nullptr)
        return false;
    const std::string path = chrom->GetTempEluentJpgPath();
    if (RenderEluent(chrom->GetAnalyseMed(), path))
        return true;
    // No gradient to draw: an older picture must not stand in for it.
    std::error_code ec;
    // The error_code form keeps a file that does not exist from raising an exception.
    std::filesystem::remove(path, ec);
    return false;
}

// Uses the first eluent method found in the analysis method and plots only the selected gradient
// rows. False means there is no such method or the file could not be written.
bool ZrPrintChromPicture::RenderEluent(ZrMethod_Analyse* method, const std::string& path)
{
    if (method == nullptr)
        return false;
    ZrMethod_Eluent* eluent = nullptr;
    for (int i = 0; i < method->GetCount() && eluent == nullptr; ++i)
        eluent = dynamic_cast<ZrMethod_Eluent*>(method->GetMethodAt(i));
    if (eluent == nullptr)
        return false;
    const GradParam& grad = eluent->GetGrad();
    QPolygonF points;
    for (int i = 0; i < grad.GetCount(); ++i)
        if (grad.IsSelected(i))
            points << QPointF(grad.GetTime(i), grad.GetConc(i));
    // Starting at 1 keeps the divisions below valid when all times or concentrations are zero.
    double maxT = 1, maxC = 1;
    for (const QPointF& p : points) {
        maxT = std::max(maxT, p.x());
        maxC = std::max(maxC, p.y());
    }
    // Headroom above the curve: a highest concentration of 40 makes the axis end at 44, with
    // labels at 0, 11, 22, 33 and 44.
    maxC *= 1.1;
    // Drawn at the size the page places it.
    ZrDynaPdfTool page;
    // Doubled to match the halved scale that UseHalfUnits sets.
    const double w = page.GetTableImageWidth() * 2.0, h = page.GetTableImageHeight() * 2.0;
    const double text = kTextSize * 2, line = text * 1.3;
    // Four text heights on the left hold the concentration labels, and two lines below hold the
    // time labels and the caption.
    const QRectF plot(text * 4, 8, w - text * 4 - 12, h - 8 - line * 2 - 4);
    QPicture picture;
    QPainter painter(&picture);
    UseHalfUnits(painter, w / 2, h / 2);
    painter.setPen(QPen(Qt::black, 1.2));
    painter.drawRect(plot);
    for (int i = 0; i <= 4; ++i) {
        const double x = plot.left() + plot.width() * i / 4;
        const double y = plot.bottom() - plot.height() * i / 4;
        DrawXTick(painter, x, plot.bottom() + 2, line, QString::number(maxT * i / 4, 'f', 1), i);
        painter.drawText(QRectF(0, y - line / 2, plot.left() - 4, line),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(maxC * i / 4, 'f', 1));
    }
    painter.drawText(QRectF(plot.left(), h - line, plot.width(), line), Qt::AlignCenter,
                     QStringLiteral("时间(min) / 浓度(mM)"));
    QPolygonF curve;
    for (const QPointF& p : points)
        curve << QPointF(plot.left() + p.x() / maxT * plot.width(),
                         plot.bottom() - p.y() / maxC * plot.height());
    painter.setPen(QPen(QColor(0, 120, 0), 2.0));
    painter.drawPolyline(curve);
    // The recording must be ended before the picture is saved.
    painter.end();
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file) || !file.commit()) {
        REPORTLOG(WARNING) << "eluent picture " << path << " not written";
        return false;
    }
    return true;
}

// Draws in a fixed order: ground, frame, axes, curve, then baselines and labels on top. A width or
// height of zero or less takes the default size.
bool ZrPrintChromPicture::Render(IC_Chromatogram* chrom, int flags, int width, int height,
                                 const std::string& path)
{
    if (chrom == nullptr)
        return false;
    const int w = width > 0 ? width : kDefaultWidth;
    const int h = height > 0 ? height : kDefaultHeight;
    std::vector<ZrPoint> points;
    chrom->GetPoints(points);

    // Without points these ranges still give an empty chart with axes.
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
    // A single point or a flat signal would make map divide by zero, so the range becomes one
    // unit: a constant 5 is shown from 5 up.
    if (maxX <= minX)
        maxX = minX + 1;
    if (maxY <= minY)
        maxY = minY + 1;

    // Without titles the plot gains 12 units on the left and 12 at the bottom; the right and top
    // margins stay at 8.
    const bool titles = (flags & kNoAxisTitles) == 0;
    const QRectF plot(titles ? 48 : 36, 8, w - (titles ? 56 : 44), h - (titles ? 40 : 28));
    // The report places the default size at the writing width (495 of
    // 595): 9 units print at about 7.5 points.
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(9);
    const QFontMetricsF fm(font);
    // Room above the highest peak: a share of the range, and at least its
    // label's height in the plot's units, whatever the picture's height.
    const bool labelled = (flags & (kLabelName | kLabelIndex | kLabelTime)) != 0;
    const double labelHeight = labelled ? fm.height() + 2 * kLabelGap : 0;
    // Adding room also shrinks the scale, hence the divisor without the label. With a range of 100
    // and a label of 15, a plot 60 high needs 100 * 15 / 45 = 33.3, while one 150 high needs 11.1
    // and the 12 percent share wins. The height test keeps the divisor above zero.
    double room = (maxY - minY) * 0.12;
    if (labelHeight > 0 && plot.height() > labelHeight)
        room = std::max(room, (maxY - minY) * labelHeight / (plot.height() - labelHeight));
    maxY += room;
    // Data to picture coordinates; y is subtracted from the bottom because the painter's y axis
    // points down.
    auto map = [&](double x, double y) {
        return QPointF(plot.left() + (x - minX) / (maxX - minX) * plot.width(),
                       plot.bottom() - (y - minY) / (maxY - minY) * plot.height());
    };

    QPicture picture;
    QPainter painter(&picture);
    // The ground makes the picture's bounds its size: the page scales the
    // bounds, and text alone does not count in them.
    painter.fillRect(QRectF(0, 0, w, h), Qt::white);
    painter.setClipRect(QRectF(0, 0, w, h));
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 0.6));
    painter.drawRect(plot);
    // Both axes on round values, a round step apart as on screen. A time
    // label stays under the plot: one at either end ends at its edge.
    const RoundTicks times = RoundTicksOver(minX, maxX, plot.width(), kXTickSpacing);
    for (double value : times.values) {
        const QString text = QString::number(value, 'f', times.decimals);
        const double width = fm.horizontalAdvance(text) + 2;
        QRectF label(map(value, minY).x() - width / 2, plot.bottom() + 2, width, 12);
        if (label.right() > plot.right())
            label.moveRight(plot.right());
        // Tested last, so a label too wide for the plot still starts at its left edge.
        if (label.left() < plot.left())
            label.moveLeft(plot.left());
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, text);
    }
    const RoundTicks signal = RoundTicksOver(minY, maxY, plot.height(), kYTickSpacing);
    for (double value : signal.values) {
        const QPointF py = map(minX, value);
        painter.drawText(QRectF(0, py.y() - 5, plot.left() - 3, 10), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(value, 'f', signal.decimals));
    }
    if (titles) {
        painter.drawText(QRectF(plot.left(), h - 12, plot.width(), 12), Qt::AlignCenter,
                         QStringLiteral("时间[min]"));
        // The turned coordinates serve this one title; without the restore the curve and peaks
        // would be drawn rotated too.
        painter.save();
        painter.translate(8, plot.center().y());
        painter.rotate(-90);
        painter.drawText(QRectF(-60, -6, 120, 12), Qt::AlignCenter,
                         QString::fromStdWString(ZrPrintTempalteSingle::GetColumnUnit(L"height", chrom->GetYUnitStr())));
        painter.restore();
    }

    if (points.size() > 1) {
        // The picture is placed about as wide as drawn (points), so one
        // column of the printer's device pixels is 72 / 600 of a unit.
        const int columns = std::max(1, int(std::ceil(plot.width() * kPrintDpi / 72.0)));
        // A plot 439 wide at 600 dpi gives 3659 columns, so curves of up to 14636 points are drawn
        // in full.
        QPolygonF line;
        for (const ZrPoint& p : Thin(points, minX, maxX, columns))
            line << map(p.x, p.y);
        painter.setPen(QPen(QColor(0, 0, 200), 0.8));
        painter.drawPolyline(line);
    }

    std::vector<ZrPeak*> peaks;
    chrom->GetAllPeaks(peaks);
    painter.setPen(QPen(QColor(200, 0, 0), 0.6));
    for (size_t i = 0; i < peaks.size(); ++i) {
        ZrPeak* peak = peaks[i];
        // The baseline needs both start and end, the label only the apex, so a peak missing one of
        // them still shows the other.
        ZrFPoint start, apex, end;
        if (peak->GetFPoint(ZrFPoint::Start, start) && peak->GetEndPoint(end))
            painter.drawLine(map(start.x, start.y), map(end.x, end.y));
        const QString label = Label(chrom, peak, int(i), flags);
        if (!label.isEmpty() && peak->GetFPoint(ZrFPoint::Apex, apex)) {
            // The label box ends kLabelGap above the apex; the room added to maxY holds its height
            // plus a gap on both sides.
            const QPointF at = map(apex.x, apex.y);
            painter.drawText(QRectF(at.x() - 40, at.y() - kLabelGap - fm.height(), 80, fm.height()),
                             Qt::AlignCenter, label);
        }
    }
    painter.end();

    // commit puts the finished file in place of an earlier one; if any step fails, the earlier
    // file stays.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file) || !file.commit()) {
        REPORTLOG(WARNING) << "chart picture " << path << " not written: "
                           << file.errorString().toStdString();
        return false;
    }
    return true;
}
