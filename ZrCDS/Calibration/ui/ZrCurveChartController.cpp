/*
 * Draws a compound's calibration chart from results already stored in it; no fitting takes place
 * here. CreateSeries adds the standard points and a curve computed from the stored coefficients,
 * and derives the axis maxima. InitDiagram then applies those maxima with the titles and legend,
 * so it has to run after CreateSeries. A null compound gives an empty point series and a hidden
 * title.
 */
#include "ZrCDS/Calibration/ui/ZrCurveChartController.h"

#include <QFont>
#include <QMenu>
#include <qcustomplot.h>

#include "ZrCDS/Calibration/IC_CalibrateData.h"
#include "ZrCDS/Calibration/ZrCompoundInfo.h"
#include "ZrCDS/Calibration/ui/CalibrateUiTool.h"
#include "ZrCDS/ZrChromatogram/IC_Chromatogram.h"
#include "ZrCDS/ZrChromatogram/IC_ChromatogramMgr.h"
#include "ZrUI/ZrChart/ZrChartContent.h"
#include "ZrUI/ZrChart/ZrChartControl.h"

ZrCurveChartController::ZrCurveChartController(ZrCompoundInfo* compound, IC_CalibrateData* data)
    : m_pCompound(compound), m_pData(data)
{
    m_bLabelVisible = false;
    m_bMarkVisible = true;
}

ZrCurveChartController::~ZrCurveChartController() = default;

// Joins the given points with straight segments, without markers or labels. It serves both the
// straight-line fit and the point-to-point curve.
void ZrCurveChartController::AddLineSeries(const QString& name,
                                           const std::vector<std::pair<double, double>>& points)
{
    ZrChartSeries* line = m_pSeriesCollection->Add(new ZrChartSeries(1));
    line->SetName(name);
    line->SetStyle(ZrChartSeries::LineStyle);
    line->SetMarkersVisible(false);
    line->SetLabelsVisible(false);
    line->SetThickness(1);
    for (const auto& [x, y] : points)
        line->AddPoint(x, y);
}

ZrChartSeries* ZrCurveChartController::CreateSeries()
{
    if (!m_pSeriesCollection)
        return nullptr;
    // Reset on each build, so a compound without standard points does not inherit the previous
    // range.
    m_dXMax = 0.0;
    m_dYMax = 0.0;
    ZrChartSeries* points = m_pSeriesCollection->Add(new ZrChartSeries(1));
    points->SetName(QStringLiteral("校准曲线"));
    CreatePointStyle(points);
    if (!m_pCompound)
        return points;

    std::vector<ZrCaliPoint> std;
    if (m_pData)
        m_pData->GetStdPoints(m_pCompound, std);
    if (!std.empty()) {
        // Leaves a margin of ten percent: a last point of (10, 5) gives maxima of 11 and 5.5. Just
        // the last point is looked at, so it has to carry the largest x and y for all points to
        // fit.
        m_dXMax = 1.1 * std.back().x;
        m_dYMax = 1.1 * std.back().y;
    }
    for (const ZrCaliPoint& p : std)
        points->AddPoint(p.x, p.y);

    const ZrCompoundInfo& c = *m_pCompound;
    // Fit type 0 is a straight line, 1 a quadratic, 2 a cubic and 3 a line from point to point.
    // Other values draw just the standard points.
    switch (m_pCompound->GetQuantitativeInfo().CurveFitType) {
    case 0: {
        // With a positive b the line starts on the y axis. Otherwise it starts where it crosses
        // the x axis, so that a rising line is not drawn below it: k = 2 and b = -1 give the start
        // (0.5, 0).
        std::pair<double, double> start{0.0, c.b};
        if (c.b <= 0.0) {
            // A flat line below the axis never crosses it: start it at x 0.
            start = c.k != 0.0 ? std::pair<double, double>{-c.b / c.k, 0.0}
                               : std::pair<double, double>{0.0, c.b};
        }
        AddLineSeries(QStringLiteral("拟合曲线"), {start, {m_dXMax, c.k * m_dXMax + c.b}});
        break;
    }
    case 1:
    case 2: {
        const bool cubic = c.GetQuantitativeInfo().CurveFitType == 2;
        // Zeroing the cubic term lets one formula serve both types and keeps a stored k3 out of a
        // quadratic curve.
        const double k3 = cubic ? c.k3 : 0.0, k2 = c.k2, k = c.k, b = c.b;
        ZrChartSeries* curve = m_pSeriesCollection->Add(new ZrChartSeries(1));
        curve->SetName(QStringLiteral("拟合曲线"));
        CreateFastLineStyle(curve);
        // Without standard points the range is empty: no curve is drawn.
        if (m_dXMax > 0.0) {
            // The step is a thousandth of the range, which gives 1001 points; a maximum of 11
            // makes the step 0.011.
            const double step = m_dXMax * kCurveStep;
            const int n = static_cast<int>(1.0 / kCurveStep);
            for (int i = 0; i <= n; ++i) {
                // The last point takes the maximum itself, so rounding in i * step cannot end the
                // curve short of it or beyond it.
                const double x = i == n ? m_dXMax : i * step;
                // Evaluates the polynomial by nested multiplication. With k3 = 0, k2 = 1, k = 2, b
                // = 3 and x = 2 this is (2 + 2) * 2 + 3 = 11.
                curve->AddPoint(x, ((k3 * x + k2) * x + k) * x + b);
            }
        }
        break;
    }
    case 3: {
        // The polyline starts at the origin and then follows the standard points in the order they
        // are delivered.
        std::vector<std::pair<double, double>> polyline{{0.0, 0.0}};
        std::vector<ZrCaliPoint> again;
        if (m_pData)
            m_pData->GetStdPoints(m_pCompound, again);
        for (const ZrCaliPoint& p : again)
            polyline.emplace_back(p.x, p.y);
        AddLineSeries(QStringLiteral("拟合曲线"), polyline);
        break;
    }
    default:
        break;
    }
    return points;
}

void ZrCurveChartController::GetAxisTitle(QString& x, QString& y)
{
    if (!m_pCompound)
        return;
    const QuantitativeInfo& q = m_pCompound->GetQuantitativeInfo();
    // Both axes show ratios here, so no units are added.
    if (q.QuantifyType == 2) {
        x = QStringLiteral("浓度比");
        y = QStringLiteral("响应值比");
    } else {
        const QString concUnit = QStringLiteral("[%1]").arg(QString::fromStdWString(q.Unit));
        // Fallback unit, kept when no chromatogram is available to supply one.
        QString respUnit = QStringLiteral("[μS/cm]");
        IC_Chromatogram* chrom =
            m_pData && !m_pData->ChromGuid.empty()
                ? IC_ChromatogramMgr::GetInstance()->GetChrom(m_pData->ChromGuid, false)
                : nullptr;
        if (chrom) {
            respUnit = calibui::UnitText(q.ResponseBase == 1 ? L"height" : L"area", chrom->GetYUnitStr());
        }
        x = QStringLiteral("浓度") + concUnit;
        y = QStringLiteral("响应值") + respUnit;
    }
    // The weighting is appended to the axis it refers to: 1 and 3 to the response, 2 and 4 to the
    // concentration. A unit of mg/L with method 2 gives 浓度[mg/L][1/C].
    switch (q.WeightMethod) {
    case 1: y += QStringLiteral("[1/A]"); break;
    case 2: x += QStringLiteral("[1/C]"); break;
    case 3: y += QStringLiteral("[1/A2]"); break;
    case 4: x += QStringLiteral("[1/C2]"); break;
    default: break;
    }
}

void ZrCurveChartController::InitDiagram()
{
    if (!m_pChartControl)
        return;
    ZrChartContent* content = m_pChartControl->GetContent();
    ZrChartLegend* legend = content->GetLegend();
    legend->SetVisible(false);
    legend->SetVisible(m_bLegendVisible);
    legend->SetHorizontalAlignment(3);

    ZrChartDiagram* diagram = GetChartDiagram();
    QString x, y;
    GetAxisTitle(x, y);
    SetAxisTitle_(diagram, x, y);

    // The title is created just once; later calls reuse title 0 and replace its text.
    if (content->GetTitleCount() == 0)
        content->AddTitle(QString(), false);
    if (ZrChartTitle* title = content->GetTitle(0)) {
        if (m_pCompound) {
            title->SetText(QString::fromStdWString(m_pCompound->GetEquationAndR()));
            const int fit = m_pCompound->GetQuantitativeInfo().CurveFitType;
            // The equation shows for the same fit types, 0 to 3, for which CreateSeries adds a
            // curve.
            title->SetVisible(fit >= 0 && fit <= 3);
        } else {
            title->SetVisible(false);
        }
        if (title->GetElement())
            title->GetElement()->setFont(QFont(QStringLiteral("Tahoma"), 8));
    }
    if (diagram) {
        for (ZrChartAxis* axis : {diagram->GetAxisX(0), diagram->GetAxisY(0)}) {
            if (!axis)
                continue;
            axis->SetAutoRange(false);
            axis->SetViewAutoRange(true);
        }
        // A curve without standard points shows a plain empty range, 0 to 1.
        if (ZrChartAxis* ax = diagram->GetAxisX(0)) {
            ax->SetMaxValue(m_dXMax > 0.0 ? m_dXMax : 1.0);
            ax->Apply();
        }
        if (ZrChartAxis* ay = diagram->GetAxisY(0)) {
            ay->SetMaxValue(m_dYMax > 0.0 ? m_dYMax : 1.0);
            ay->Apply();
        }
    }
    content->LayoutTitles();
}

bool ZrCurveChartController::CreateRClickMenus(QMenu& menu, QPoint)
{
    // The menu actions capture this, so they must not be triggered after the controller is gone.
    AppendMenuItem(menu, QStringLiteral("复制到剪切板"), [this] { return RClickCopy(); });
    AppendMenuItem2(menu, QStringLiteral("显示响应值"), m_bLabelVisible, [this] { return SetShowLabel(); });
    return true;
}
