/*
 * Keeps a curve's name and look in its own members and puts them on a plot graph that exists only
 * between Attach and Detach. The style setters store first and then restyle the graph if there is
 * one, so they work before Attach as well. Points live in the graph alone: without one, added
 * points are dropped, and detaching loses those it held. Nothing here replots, so changes show at
 * the plot's next replot.
 */
#include "ZrUI/ZrChart/ZrChartSeries.h"

#include <qcustomplot.h>

// A curve that can also write each visible point's value beside it.
class ZrChartGraph : public QCPGraph {
public:
    ZrChartGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}
    bool m_labels = false;

protected:
    void draw(QCPPainter* painter) override
    {
        QCPGraph::draw(painter);
        if (!m_labels || !keyAxis() || !valueAxis() || data()->isEmpty())
            return;
        const QCPRange keys = keyAxis()->range();
        // Both searches take in one point beyond each edge of the view, where there is one, and
        // those count towards the limit.
        auto begin = data()->findBegin(keys.lower);
        auto end = data()->findEnd(keys.upper);
        // Labels on a dense curve only cover each other.
        const int kMaxLabels = 2000;
        if (end - begin > kMaxLabels)
            return;
        painter->setPen(pen().color());
        const QFontMetrics fm(painter->font());
        for (auto it = begin; it != end; ++it) {
            const QPointF p = coordsToPixels(it->key, it->value);
            const QString text = QString::number(it->value, 'g', 6);
            painter->drawText(QPointF(p.x() - fm.horizontalAdvance(text) / 2.0, p.y() - 4), text);
        }
    }
};

ZrChartSeries::ZrChartSeries() = default;

ZrChartSeries::ZrChartSeries(int pointsPerUnit) : m_pointsPerUnit(pointsPerUnit) {}

ZrChartSeries::~ZrChartSeries()
{
    Detach();
}

void ZrChartSeries::Attach(QCustomPlot* plot, QCPAxis* keyAxis, QCPAxis* valueAxis)
{
    // The old curve goes first, so a call with a null argument still leaves the series detached.
    Detach();
    if (!plot || !keyAxis || !valueAxis)
        return;
    m_plot = plot;
    m_graph = new ZrChartGraph(keyAxis, valueAxis);  // the plot owns it
    m_graph->setName(m_name);
    m_graph->setAdaptiveSampling(true);
    ApplyStyle();
    OnGraphChanged();
}

void ZrChartSeries::Detach()
{
    if (m_plot && m_graph && m_plot->hasPlottable(m_graph))
        m_plot->removeGraph(m_graph);
    // Noted before the pointer is cleared, so that the hook runs only when there was a curve. From
    // the destructor the call reaches this class's empty version, not an override.
    const bool had = m_graph != nullptr;
    m_graph = nullptr;
    m_plot = nullptr;
    if (had)
        OnGraphChanged();
}

QCPGraph* ZrChartSeries::GetGraph() const
{
    return m_graph;
}

void ZrChartSeries::SetName(const QString& name)
{
    m_name = name;
    if (m_graph)
        m_graph->setName(name);
}

int ZrChartSeries::GetPointCount() const
{
    return m_graph ? m_graph->data()->size() : 0;
}

void ZrChartSeries::AddPoint(double x, double y)
{
    if (m_graph)
        m_graph->addData(x, y);
}

void ZrChartSeries::AddPoints(const double* xs, const double* ys, int count)
{
    if (!m_graph || count <= 0)
        return;
    QVector<QCPGraphData> points(count);
    for (int i = 0; i < count; ++i)
        points[i] = QCPGraphData(xs[i], ys[i]);
    // Positions only grow, so the new points are already in key order.
    const bool sorted = std::is_sorted(xs, xs + count) &&
                        (m_graph->data()->isEmpty() || (m_graph->data()->constEnd() - 1)->key <= xs[0]);
    // True spares the container a sort. After a last key of 2.0, keys 2.0 and 2.5 pass as sorted,
    // while 1.9 and 2.5 do not.
    m_graph->data()->add(points, sorted);
}

void ZrChartSeries::RemoveFirstPoint()
{
    // Of points that share the smallest key, one goes per call.
    if (m_graph && !m_graph->data()->isEmpty())
        m_graph->data()->remove(m_graph->data()->constBegin()->key);
}

void ZrChartSeries::RemoveAllPoints()
{
    if (m_graph)
        m_graph->data()->clear();
}

// The index follows key order, not the order of adding: after x 3 and then x 1, index 0 gives 1.
// On false, x and y are left as they were.
bool ZrChartSeries::GetPoint(int index, double& x, double& y) const
{
    if (!m_graph || index < 0 || index >= m_graph->data()->size())
        return false;
    auto it = m_graph->data()->at(index);
    x = it->key;
    y = it->value;
    return true;
}

void ZrChartSeries::SetStyle(StyleType style)
{
    m_style = style;
    ApplyStyle();
}

void ZrChartSeries::SetMarkersVisible(bool visible)
{
    m_markersVisible = visible;
    ApplyStyle();
}

void ZrChartSeries::SetLabelsVisible(bool visible)
{
    m_labelsVisible = visible;
    ApplyStyle();
}

void ZrChartSeries::SetAntialiasing(bool on)
{
    m_antialiasing = on;
    ApplyStyle();
}

void ZrChartSeries::SetThickness(int thickness)
{
    m_thickness = thickness;
    ApplyStyle();
}

void ZrChartSeries::SetColor(const QColor& color)
{
    m_color = color;
    ApplyStyle();
}

// Not remembered: without a curve it does nothing, and the next Attach uses the axis it is given.
void ZrChartSeries::SetValueAxis(QCPAxis* axis)
{
    if (m_graph && axis)
        m_graph->setValueAxis(axis);
}

void ZrChartSeries::ApplyStyle()
{
    if (!m_graph)
        return;
    // Starting from the graph's own pen keeps its present colour while m_color is invalid.
    QPen pen = m_graph->pen();
    if (m_color.isValid())
        pen.setColor(m_color);
    pen.setWidth(m_thickness);
    m_graph->setPen(pen);
    m_graph->setAntialiased(m_antialiasing);
    // PointStyle has no line, so without markers at most the value labels are drawn.
    m_graph->setLineStyle(m_style == PointStyle ? QCPGraph::lsNone : QCPGraph::lsLine);
    if (HasMarkers() && m_markersVisible)
        m_graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 5));
    else
        m_graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    m_graph->m_labels = m_labelsVisible && DrawsValueLabels();
}
