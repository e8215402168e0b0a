/*
 * Draws one compound's calibration chart into a QPicture and saves it to a file. Render fetches
 * the standards, has CurvePoints turn the fit's coefficients into a polyline in data units, and
 * derives the axis ranges from both. AxisTitles picks the texts for the two axes. A local mapping
 * then converts data values into half units of the plot area, through which ticks, curve and
 * standards are placed. The ranges must be settled before anything is mapped, and the painter must
 * be ended before the picture is saved.
 */
#include "ZrCDS/Report/ZrPrintCurvePicture.h"

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Report/ReportLog.h"
#include "ZrCDS/Report/ZrPrintChromPicture.h"
#include "ZrCDS/Report/ZrPrintTemplate.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPicture>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The fitted curve over [0, xMax], as the calibration chart draws it.
QPolygonF CurvePoints(const ZrCompoundInfo& c, const std::vector<ZrCaliPoint>& standards,
                      double xMax)
{
    QPolygonF curve;
    switch (c.GetQuantitativeInfo().CurveFitType) {
    case 0:
        // The line starts where it enters the visible quadrant. With k = 4 and b = -2 that is
        // (0.5, 0) on the x axis; with b = 3 it is (0, 3) on the y axis. The test for k == 0 also
        // keeps the division below from dividing by zero.
        if (c.b > 0.0 || c.k == 0.0)
            curve << QPointF(0.0, c.b);
        else
            curve << QPointF(-c.b / c.k, 0.0);
        curve << QPointF(xMax, c.k * xMax + c.b);
        break;
    case 1:
    case 2: {
        // Without a positive range the thousand steps would all fall on one point, so the curve
        // stays empty and Render draws no line.
        if (xMax <= 0.0)
            break;
        // Type 1 shares the cubic formula with its k3 forced to 0, so a k3 left in the compound
        // does not bend a quadratic curve.
        const double k3 = c.GetQuantitativeInfo().CurveFitType == 2 ? c.k3 : 0.0;
        const int n = 1000;  // the chart's steps of a thousandth
        for (int i = 0; i <= n; ++i) {
            // xMax * i is worked out first, as a double; i / n by itself would be integer division
            // and give 0 until the last step.
            const double x = xMax * i / n;
            curve << QPointF(x, ((k3 * x + c.k2) * x + c.k) * x + c.b);
        }
        break;
    }
    case 3:
        // No formula here: the polyline runs from the origin through the standards in the order
        // they are given.
        curve << QPointF(0.0, 0.0);
        for (const ZrCaliPoint& p : standards)
            curve << QPointF(p.x, p.y);
        break;
    default:
        break;
    }
    return curve;
}

// The calibration chart's axis titles: concentration and response (their
// ratios for an internal standard) with units and the weighting.
void AxisTitles(IC_CalibrateData* data, const ZrCompoundInfo& compound, QString& x, QString& y)
{
    const QuantitativeInfo& q = compound.GetQuantitativeInfo();
    if (q.QuantifyType == 2) {
        x = QStringLiteral("浓度比");
        y = QStringLiteral("响应值比");
    } else {
        // The unit used when the data names no chromatogram or it cannot be found. It carries its
        // own brackets because the response title, unlike the concentration title, adds none.
        std::wstring response = L"[μS/cm]";
        IC_Chromatogram* chrom =
            data != nullptr && !data->ChromGuid.empty()
                ? IC_ChromatogramMgr::GetInstance()->GetChrom(data->ChromGuid, false)
                : nullptr;
        if (chrom != nullptr)
            response = ZrPrintTempalteSingle::GetColumnUnit(q.ResponseBase == 1 ? L"height" : L"area",
                                                          chrom->GetYUnitStr());
        x = QStringLiteral("浓度[%1]").arg(QString::fromStdWString(q.Unit));
        y = QStringLiteral("响应值") + QString::fromStdWString(response);
    }
    // Weighting by response (1 and 3) is noted on the y axis, weighting by concentration (2 and 4)
    // on the x axis. Another value leaves both titles as they are.
    switch (q.WeightMethod) {
    case 1: y += QStringLiteral("[1/A]"); break;
    case 2: x += QStringLiteral("[1/C]"); break;
    case 3: y += QStringLiteral("[1/A2]"); break;
    case 4: x += QStringLiteral("[1/C2]"); break;
    default: break;
    }
}

// Least half units between two ticks of the x axis and of the y axis.
constexpr double kCurveXTickSpacing = 80;
constexpr double kCurveYTickSpacing = 40;

}  // namespace

// Null data is allowed: the chart is then drawn without standards, over an x range of 0 to 1.
bool ZrPrintCurvePicture::Render(IC_CalibrateData* data, ZrCompoundInfo* compound, int width,
                                 int height, const std::string& path)
{
    if (compound == nullptr || width <= 0 || height <= 0)
        return false;
    std::vector<ZrCaliPoint> standards;
    if (data != nullptr)
        data->GetStdPoints(compound, standards);
    // The last standard is taken as the far end of both axes, plus a tenth: a last point of (10,
    // 50) gives 11 and 55. This relies on GetStdPoints returning the standards in ascending order.
    const double xMax = standards.empty() ? 0.0 : 1.1 * standards.back().x;
    const double yTop = standards.empty() ? 0.0 : 1.1 * standards.back().y;
    const QPolygonF curve = CurvePoints(*compound, standards, xMax);

    // Ranges: from 0 (or below, where the curve goes) to the chart's maxima.
    double x0 = 0.0, x1 = xMax > 0.0 ? xMax : 1.0, y0 = 0.0, y1 = yTop;
    // Only the part of the curve inside the x range may lower the axis. The finite test keeps an
    // overflowing fit from pulling y0 to minus infinity.
    for (const QPointF& p : curve)
        if (p.x() >= x0 && p.x() <= x1 && std::isfinite(p.y()))
            y0 = std::min(y0, p.y());
    for (const ZrCaliPoint& p : standards)
        y0 = std::min(y0, p.y);
    // Guards the division in map below. Without standards y0 and y1 can both be 0, which becomes 0
    // to 1.
    if (!(y1 > y0))
        y1 = y0 + 1.0;

    QString xTitle, yTitle;
    AxisTitles(data, *compound, xTitle, yTitle);
    // The equation has a single line of height above the plot, so its line breaks are folded into
    // spaces.
    const QString equation = QString::fromStdWString(compound->GetEquationAndR())
                                 .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                                 .simplified();
    const int fit = compound->GetQuantitativeInfo().CurveFitType;

    // In half units.
    const double w = width * 2.0, h = height * 2.0;
    const double text = ZrPrintChromPicture::kTextSize * 2, line = text * 1.3;
    QPicture picture;
    QPainter painter(&picture);
    ZrPrintChromPicture::UseHalfUnits(painter, width, height);
    const bool titled = fit >= 0 && fit <= 3;
    // The top y label reaches half a line above the plot, under the equation.
    const double left = line + text * 4.5, top = (titled ? line : 0.0) + line / 2 + 4;
    // Below the plot 43 half units remain: 2 of gap and a line for the tick labels, then 2 more
    // and a line for the x title.
    const QRectF area(left, top, w - left - 12, h - top - line * 2 - 4);
    // Maps data values to painter coordinates. The painter's y grows downwards, so y is measured
    // up from the bottom edge: y0 lands there and y1 at the top.
    auto map = [&](double x, double y) {
        return QPointF(area.left() + (x - x0) / (x1 - x0) * area.width(),
                       area.bottom() - (y - y0) / (y1 - y0) * area.height());
    };

    if (titled)
        painter.drawText(QRectF(0, 0, w, line), Qt::AlignCenter, equation);
    painter.setPen(QPen(Qt::black, 1.2));
    painter.drawRect(area);
    // Both axes on round values a round step apart, as the chromatogram's
    // chart. An x label stays right of the y labels and inside the picture.
    const QFontMetricsF metrics(painter.font());
    const ZrPrintChromPicture::RoundTicks xs =
        ZrPrintChromPicture::RoundTicksOver(x0, x1, area.width(), kCurveXTickSpacing);
    for (double x : xs.values) {
        const QString label = QString::number(x, 'f', xs.decimals);
        const double width = metrics.horizontalAdvance(label) + 4;
        QRectF at(map(x, y0).x() - width / 2, area.bottom() + 2, width, line);
        if (at.right() > w)
            at.moveRight(w);
        // Done after the right-hand shift, so the left limit wins if both apply. The label of x =
        // 0, centred on the plot's left edge, is moved to start at that edge.
        if (at.left() < area.left())
            at.moveLeft(area.left());
        painter.drawText(at, Qt::AlignHCenter | Qt::AlignTop, label);
    }
    const ZrPrintChromPicture::RoundTicks ys =
        ZrPrintChromPicture::RoundTicksOver(y0, y1, area.height(), kCurveYTickSpacing);
    for (double y : ys.values)
        painter.drawText(QRectF(line, map(x0, y).y() - line / 2, area.left() - line - 4, line),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(y, 'f', ys.decimals));
    painter.drawText(QRectF(area.left(), h - line, area.width(), line), Qt::AlignCenter,
                     xTitle);
    // The y title is drawn around a shifted origin turned a quarter left, so it reads upwards.
    // Without the restore the clip and the curve would be rotated too.
    painter.save();
    painter.translate(line / 2, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-area.height() / 2, -line / 2, area.height(), line), Qt::AlignCenter,
                     yTitle);
    painter.restore();

    // A fit can leave the y range: with a last standard of (10, 50) the line y = 6x reaches 66 at
    // x = 11, above the top of 55. The clip cuts it at the frame.
    painter.setClipRect(area);
    if (curve.size() > 1) {
        QPolygonF mapped;
        for (const QPointF& p : curve)
            mapped << map(p.x(), p.y());
        painter.setPen(QPen(QColor(200, 0, 0), 1.6));
        painter.drawPolyline(mapped);
    }
    painter.setPen(QPen(QColor(0, 0, 200), 1.2));
    painter.setBrush(QColor(0, 0, 200));
    for (const ZrCaliPoint& p : standards)
        painter.drawEllipse(map(p.x, p.y), 3.0, 3.0);
    // The recording is complete only once the painter has ended, so this has to come before the
    // save.
    painter.end();

    // QSaveFile writes to a temporary file and puts it at path on commit, so a failed save leaves
    // an earlier picture there untouched.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file) || !file.commit()) {
        REPORTLOG(WARNING) << "calibration curve picture " << path << " not written: "
                           << file.errorString().toStdString();
        return false;
    }
    return true;
}
