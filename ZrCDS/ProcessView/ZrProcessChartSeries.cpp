/*
 * Stores the overlays of a processing series and keeps the view that draws them in step. Changes
 * to the baselines, areas, labels or style end in Changed(), which only marks the view stale; the
 * view rebuilds itself at its next use. A change of graph replaces the view altogether.
 */
#include "ZrCDS/ProcessView/ZrProcessChartSeries.h"

#include <qcustomplot.h>

#include "ZrCDS/ProcessView/ZrProcessChartSeriesStyle.h"
#include "ZrCDS/ProcessView/ZrProcessChartSeriesView.h"

ZrProcessChartSeries::ZrProcessChartSeries() = default;

ZrProcessChartSeries::ZrProcessChartSeries(int pointsPerMinute) : ZrChartSeries(pointsPerMinute) {}

ZrProcessChartSeries::~ZrProcessChartSeries()
{
    // The view leaves the plot before the base takes the curve off.
    m_view.reset();
}

void ZrProcessChartSeries::AddPointsBaseCollection(ZrProcessBaseLineCollection* line)
{
    if (line == nullptr)
        return;
    m_baseLines.emplace_back(line);
    Changed();
}

void ZrProcessChartSeries::AddPointsAreaCollection(ZrProcessAreaPoints* area)
{
    if (area == nullptr)
        return;
    m_areas.emplace_back(area);
    Changed();
}

void ZrProcessChartSeries::AddLablePoint(ZrLabelPoint* label)
{
    if (label == nullptr)
        return;
    m_labels.emplace_back(label);
    Changed();
}

void ZrProcessChartSeries::ClearBaseArea()
{
    m_baseLines.clear();
    m_areas.clear();
    m_labels.clear();
    Changed();
}

void ZrProcessChartSeries::SetProcessStyle(std::unique_ptr<ZrProcessChartSeriesStyle> style)
{
    m_style = std::move(style);
    // A null style is accepted; the view then draws none of the overlays.
    if (m_style)
        m_style->SetSeries(this);
    Changed();
}

void ZrProcessChartSeries::OnGraphChanged()
{
    // Dropped first, so a series without a graph has no view left. A new view starts dirty and
    // picks up the overlays already stored.
    m_view.reset();
    if (QCPGraph* graph = GetGraph())
        m_view = std::make_unique<ZrProcessChartSeriesView>(graph->parentPlot(), this);
}

void ZrProcessChartSeries::Changed()
{
    if (m_view)
        m_view->Invalidate();
}
