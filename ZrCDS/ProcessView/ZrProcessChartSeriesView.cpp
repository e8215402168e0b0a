/*
 * Draws a processing series' overlays as one layerable of the plot and answers hit tests and label
 * measurements for them. The child views are a cache of the series' baselines and areas:
 * Invalidate() marks it stale, and Build() refills it when draw() or one of the getters next needs
 * it. Labels are not cached but read from the series each time. Data points become pixels through
 * the graph's axes at the moment of drawing, so a zoom or scroll needs no rebuild.
 */
#include "ZrCDS/ProcessView/ZrProcessChartSeriesView.h"

#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "ZrCDS/ProcessView/ZrProcessChartSeries.h"
#include "ZrCDS/ProcessView/ZrProcessChartSeriesStyle.h"
#include "ZrUI/ZrChart/ZrChartControl.h"

namespace {
QPointF ToPixel(QCPAxis* x, QCPAxis* y, const ZrChartPointD& p)
{
    return QPointF(x->coordToPixel(p.x), y->coordToPixel(p.y));
}
}

void ZrLineView::Draw(QCPPainter* painter, QCPAxis* x, QCPAxis* y,
                      const ZrProcessChartSeriesStyle& style)
{
    // The dashed flag picks the pen of the main lines only; the second group is dotted either way.
    painter->setPen(m_lines.dashed ? style.m_dottedBaseLine : style.m_solidBaseLine);
    for (const auto& line : m_lines.main)
        painter->drawLine(ToPixel(x, y, line.first), ToPixel(x, y, line.second));
    painter->setPen(style.m_dottedBaseLine);
    for (const auto& line : m_lines.dotted)
        painter->drawLine(ToPixel(x, y, line.first), ToPixel(x, y, line.second));
}

bool ZrAreaView::HitTest(double time, double value) const
{
    if (m_area == nullptr || m_area->empty())
        return false;
    // Rejects by time before the contour is built. The first and last points are taken as the
    // bounds, so parts of the polygon outside them never count as a hit.
    if (time < m_area->front().x || time > m_area->back().x)
        return false;
    std::vector<cv::Point2f> contour;
    contour.reserve(m_area->size());
    for (const ZrChartPointD& p : *m_area)
        contour.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    // Without distance measuring the test gives 1 inside, 0 on an edge and -1 outside, so > -1
    // counts the edge as a hit. It works on data values, not pixels, so the zoom does not matter.
    return cv::pointPolygonTest(contour,
                                cv::Point2f(static_cast<float>(time), static_cast<float>(value)),
                                false) > -1;
}

void ZrAreaView::Draw(QCPPainter* painter, QCPAxis* x, QCPAxis* y,
                      const ZrProcessChartSeriesStyle& style)
{
    if (!m_bSelected || m_area == nullptr || m_area->empty())
        return;
    QPolygonF polygon;
    polygon.reserve(static_cast<int>(m_area->size()));
    for (const ZrChartPointD& p : *m_area)
        polygon << ToPixel(x, y, p);
    painter->setPen(QPen(style.m_areaColor));
    painter->setBrush(style.m_areaColor);
    painter->drawPolygon(polygon);
    // Leaves no fill behind for whatever the painter draws next.
    painter->setBrush(Qt::NoBrush);
}

// Layerables of one layer are painted in the order they joined it, so the view, made after its
// graph, comes out on top of the curve if that is on the same layer.
ZrProcessChartSeriesView::ZrProcessChartSeriesView(QCustomPlot* plot, ZrProcessChartSeries* series)
    : QCPLayerable(plot, QStringLiteral("main")), m_series(series)
{
}

ZrProcessChartSeriesView::~ZrProcessChartSeriesView() = default;

const std::vector<std::unique_ptr<ZrLineView>>& ZrProcessChartSeriesView::GetLineViews()
{
    Build();
    return m_lines;
}

const std::vector<std::unique_ptr<ZrAreaView>>& ZrProcessChartSeriesView::GetAreaViews()
{
    Build();
    return m_areas;
}

// The area views keep bare pointers to the series' points, which ClearBaseArea() deletes.
// GetAreaViews() and draw() therefore call this before they touch a view.
void ZrProcessChartSeriesView::Build()
{
    if (!m_bDirty)
        return;
    m_bDirty = false;
    m_lines.clear();
    m_areas.clear();
    for (const auto& line : m_series->GetBaseLines())
        m_lines.push_back(std::make_unique<ZrLineView>(*line));
    // The selection survives a rebuild by position. With m_nSelectArea at 1, the second area
    // pushed makes the size 2, and 2 - 1 == 1 marks it; -1 matches none.
    const int selected = m_series->GetProcessStyle() ? m_series->GetProcessStyle()->m_nSelectArea : -1;
    for (const auto& area : m_series->GetAreas()) {
        m_areas.push_back(std::make_unique<ZrAreaView>(area.get()));
        m_areas.back()->m_bSelected = static_cast<int>(m_areas.size()) - 1 == selected;
    }
}

void ZrProcessChartSeriesView::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    applyAntialiasingHint(painter, true, QCP::aePlottables);
}

QRect ZrProcessChartSeriesView::clipRect() const
{
    QCPGraph* graph = m_series->GetGraph();
    // Keeps overlays outside the visible range from running over the axes and their numbers.
    if (graph && graph->keyAxis())
        return graph->keyAxis()->axisRect()->rect();
    return QCPLayerable::clipRect();
}

void ZrProcessChartSeriesView::draw(QCPPainter* painter)
{
    QCPGraph* graph = m_series->GetGraph();
    ZrProcessChartSeriesStyle* style = m_series->GetProcessStyle();
    if (!graph || !graph->visible() || !style)
        return;
    QCPAxis* x = graph->keyAxis();
    QCPAxis* y = graph->valueAxis();
    Build();
    // Painted from back to front: the fill of the selected area covers the baselines, and the drag
    // rectangle and the labels go on top.
    for (auto& line : m_lines)
        line->Draw(painter, x, y, *style);
    for (auto& area : m_areas)
        area->Draw(painter, x, y, *style);
    DrawRect(painter);
    if (m_series->GetLabelsVisible())
        DrawLabels(painter, x, y);
}

QStringList ZrProcessChartSeriesView::LabelLines(const ZrLabelPoint& label)
{
    const QString text = QString::fromStdWString(label.GetLabelText());
    // Splitting an empty string would give one empty line, so it is caught here and callers can
    // test for an empty list.
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

QRectF ZrProcessChartSeriesView::LabelRect(const QFontMetricsF& fm, const QStringList& lines, int angle,
                                           QPointF at)
{
    qreal width = 0;
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    const qreal height = fm.height() * lines.size();
    // Above the apex, or below it for a peak pointing down.
    const qreal top = angle == 270 ? at.y() + 4 : at.y() - 4 - height;
    return QRectF(at.x() - width / 2, top, width, height);
}

std::vector<QRectF> ZrProcessChartSeriesView::GetLabelRects()
{
    std::vector<QRectF> rects;
    QCPGraph* graph = m_series->GetGraph();
    if (!graph)
        return rects;
    const QFontMetricsF fm(parentPlot()->font());
    for (const auto& label : m_series->GetLabels()) {
        double px = 0, py = 0;
        const QStringList lines = LabelLines(*label);
        // Skipped labels leave no gap, so a position in the result need not match the position in
        // GetLabels().
        if (!lines.isEmpty() && m_series->GetPoint(label->m_point.index, px, py))
            rects.push_back(LabelRect(fm, lines, label->m_angle,
                                      ToPixel(graph->keyAxis(), graph->valueAxis(), {px, py})));
    }
    return rects;
}

void ZrProcessChartSeriesView::DrawLabels(QCPPainter* painter, QCPAxis* x, QCPAxis* y)
{
    // The font the controller measures the labels with when it makes room
    // for them.
    painter->setFont(parentPlot()->font());
    painter->setPen(m_series->GetColor());
    const QFontMetricsF fm(painter->font());
    for (const auto& label : m_series->GetLabels()) {
        double px = 0, py = 0;
        if (!m_series->GetPoint(label->m_point.index, px, py))
            continue;
        const QStringList lines = LabelLines(*label);
        if (lines.isEmpty())
            continue;
        const QPointF at = ToPixel(x, y, {px, py});
        // Uses the same box as GetLabelRects(), so the room measured is the room drawn in. Each
        // line is then centred by itself, and the ascent is added because drawText() takes the
        // baseline, not the top.
        qreal top = LabelRect(fm, lines, label->m_angle, at).top();
        for (const QString& line : lines) {
            painter->drawText(QPointF(at.x() - fm.horizontalAdvance(line) / 2.0, top + fm.ascent()), line);
            top += fm.height();
        }
    }
}

void ZrProcessChartSeriesView::DrawRect(QCPPainter* painter)
{
    auto* chart = qobject_cast<ZrChartControl*>(parentPlot());
    // The cast gives null on a plot that is not a ZrChartControl, which then has no drag
    // rectangle.
    if (!chart || !chart->IsZoomArmed() || !chart->IsRectShown())
        return;
    const QPoint a = chart->GetDragStart(), b = chart->GetDragEnd();
    painter->setPen(QPen(QColor(Qt::gray), 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    // The drag can run in any direction, hence the smaller corner and absolute differences: from
    // (50, 80) to (20, 100) gives a 30 by 20 box at (20, 80).
    painter->drawRect(QRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()),
                            std::abs(a.y() - b.y())));
}
